// The data browser: one data item of the program under test, one line per
// element ("type name = value"). This holds the browser's modification in
// place: the value typed, the replace mode by kind, the engine's reply
// written back into the line; and the rule that nothing is sent without the
// engine's id of the data.
#pragma once

#include <views/vdialog.h>
#include <views/vwindow.h>

#include <functional>
#include <string>
#include <vector>

class ModelDatabase;

class DataView : public VAppView {
    V_DECLARE_CLASS(DataView)
public:
    enum Kind { DV_OBJECT = 0, DV_AUTO = 1, DV_PARAMETERS = 2, DV_EXPRESSION = 3 };
    struct Element {
        std::string name;   // what the engine knows the element by
        std::string line;   // what the list shows
    };
    // Finds the engine's id of the automatics of the browser's call (0 when
    // the call is on no stack any more).
    using AutosId = std::function<int()>;

    DataView() : VAppView(false) {}
    DataView(ModelDatabase *db, int kind, int toplevel, int dataid, const char *header, const VFrame &frame,
             AutosId autosId = nullptr);

    void setElements(const std::vector<Element> &elements);
    const std::vector<Element> &elements() const { return elements_; }
    // Changes the value of the element of list line `line` to what `text`
    // holds after its first "="; the line then shows the engine's value.
    // Answers whether the engine was asked.
    bool modifyitem(int line, const char *text);
    // The id of the automatics when it is not known yet; 0 (with the
    // warning) when they cannot be found.
    int get_autos_id();

    static int replaceMode(int kind, int toplevel);
    static std::string newValue(const char *text);
    static std::string rebuiltLine(const std::string &line, const char *value);

    int kind() const { return kind_; }
    int dataid() const { return dataid_; }
    VListBox *listbox() const { return listbox_; }

private:
    ModelDatabase *db_ = nullptr;
    int kind_ = DV_OBJECT;
    int toplevel_ = 0;
    int dataid_ = 0;
    AutosId autosId_;
    VTextBox *header_ = nullptr;
    VListBox *listbox_ = nullptr;
    std::vector<Element> elements_;
};

extern VClass DataViewCls;
