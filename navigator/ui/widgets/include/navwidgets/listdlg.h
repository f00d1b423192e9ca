// Dialogs that ask for one line of a sorted list: the list-choice dialog
// (a name and the object added with it) and the class list dialog (a class
// of the application). Both search their list through the find dialog.
#pragma once

#include "navwidgets/listbox.h"

#include <functional>
#include <string>
#include <vector>

class ListDialog : public VObject {
public:
    explicit ListDialog(VWindow *owner);
    ~ListDialog() override;
    ListDialog(const ListDialog &) = delete;
    ListDialog &operator=(const ListDialog &) = delete;
    void updating_listbox(int on);
    // A missing text, or an object added before, adds nothing.
    void addto_listbox(const char *text, VObject *object = nullptr);
    // Runs modally until a choice or a cancel.
    void show();
    const char *selected_text() const { return chosen_ ? selected_.c_str() : nullptr; }
    VObject *selected_object() const { return selected_object_; }
    long okPressed(VObject &);
    long processclick(VObject &);
    long findPressed(VObject &);
    long repeatFindPressed(VObject &);
    long cancelPressed(VObject &);
    static void getsize(int *w, int *h);

    VDialog *dialog;
    VPushButton *ok_button, *find_button, *repeat_find_button, *cancel_button;
    QRKListBox *list;

private:
    struct Line {
        std::string text;
        VObject *object;
    };
    std::vector<Line> lines_;
    VObject *selected_object_ = nullptr;
    std::string selected_;
    bool chosen_ = false;
};

// The classes of the loaded application, in the engine's order; no value
// when nothing is loaded. Set by the application's start-up.
using ClassNamesSource = std::function<bool(std::vector<std::string> &names)>;
void set_class_names_source(ClassNamesSource source);

class ClassListDialog : public VDialog {
    V_DECLARE_CLASS(ClassListDialog)
public:
    ClassListDialog() = default;
    // Builds, fills and runs the dialog at the pointer; when it returns
    // the user has closed it.
    ClassListDialog(VWindow *parent, VObject *mainview);
    ~ClassListDialog() override;
    // The chosen class (the dialog's), or null.
    const char *selected_class() const { return chosen_ ? selected_.c_str() : nullptr; }
    long okPressed(VObject &);
    long findPressed(VObject &);
    long repeatFindPressed(VObject &);
    long cancelPressed(VObject &);
    long processclick(VObject &);
    void insertString(const char *name);
    static void getsize(int *w, int *h);

    VWindow *parent = nullptr;
    VObject *mainview = nullptr;
    VPushButton *ok_button = nullptr, *find_button = nullptr, *repeat_find_button = nullptr, *cancel_button = nullptr;
    QRKListBox *list = nullptr;

private:
    void setup_buttons();
    void setup_classlist();
    void choose();
    std::string selected_;
    bool chosen_ = false;
};
