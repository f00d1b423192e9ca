// The preferences dialog of the navigator's drawn views (how a view
// scrolls and its layout numbers) and, in its reveal kinds, the list of
// what was hidden in a view with the choice of one to reveal. Settings live
// in the user's profile in a section named after the view; the static
// getters are how the views' canvases read them.
#pragma once

#include <views/vdialog.h>

#include <functional>
#include <string>
#include <vector>

class GString;
class ApplicationDatabase;

class ViewPreferences : public VDialog {
    V_DECLARE_CLASS(ViewPreferences)
public:
    // The ten kinds: preferences of the reference tree, creation tree,
    // ordered objects and class views and of the three replays, and the
    // three reveal dialogs.
    enum Kind {
        ReferenceView = 1,
        CreationView = 2,
        OrderedView = 3,
        ClassView = 4,
        ReferenceReplay = 5,
        CreationReplay = 6,
        OrderedReplay = 7,
        RevealReference = 8,
        RevealCreation = 9,
        RevealOrdered = 10,
    };
    // What the dialog tells its opener: a view's settings were saved (the
    // view re-reads them), and the reveal of one hidden thing (the view
    // index 0-2 and the hidden record's description).
    struct Hooks {
        std::function<void(int kind)> saved;
        std::function<void(int view, const char *key)> reveal;
        // The main window's save of every preference (the reference
        // choices among them), after the engine has them.
        std::function<void()> savePreferences;
    };

    // The main window's save of every preference, for dialogs whose opener
    // supplies none of its own (the main window sets it while it exists).
    static std::function<void()> &mainSavePreferences();

    ViewPreferences() = default;
    ViewPreferences(VWindow *view, int kind, const char *section, ApplicationDatabase *db = nullptr, Hooks hooks = {});
    ~ViewPreferences() override;

    // Before each opening: the controls from the profile, the hidden list
    // from the engine.
    void setup();
    // Runs modally, then hides.
    void doModal();
    long okPressed(VObject &);
    long applyPressed(VObject &);
    long cancelPressed(VObject &);
    int enterHit() override;

    void getsettings();
    // 1 when every value passed its check.
    int savesettings();
    void get_hidden_objects();
    void get_hidden_classes();
    void reveal_objects();
    int ok_to_setup() const;
    void enable_scrolling_increment(int on);

    long noscrolling_click(VObject &);
    long jumpscrolling_click(VObject &);
    long smoothscrolling_click(VObject &);
    long firstref_click(VObject &);
    long lastref_click(VObject &);
    long normal_click(VObject &);
    long maximum_click(VObject &);
    long move_click(VObject &);

    // The limits of the layout values for a section (inclusive).
    static int check_deltay(int value, const char *section);
    static int check_deltax(int value, const char *section);
    static int check_thinggy(int value, const char *section);

    // What the views read. A number that is not one, or is out of its
    // limits, reads as the default.
    static int get_scroll_method(const char *section);
    static int get_scroll_amount(const char *section);
    static int get_cobjheight(const char *section);
    static int get_deltax(const char *section);
    static int get_deltay(const char *section);
    static int get_maxstack(const char *section);

    bool loaded() const { return loaded_; }
    int kind() const { return kind_; }
    const char *section() const { return section_.c_str(); }
    int ok_pressed = 0;
    int layout_changed = 0;
    int scroll_method = 0;
    int scroll_amount = 30;
    const std::vector<std::string> &revealKeys() const { return keys_; }
    // The controls, for the views and the tests (null when missing).
    VCheckBox *scrollBox[3] = {nullptr, nullptr, nullptr};
    VTextBox *incrementLabel = nullptr;
    VEditLine *incrementEdit = nullptr;
    VTextBox *layoutLabel[3] = {nullptr, nullptr, nullptr};
    VEditLine *layoutEdit[3] = {nullptr, nullptr, nullptr};
    VRadioButton *firstRef = nullptr, *lastRef = nullptr, *normalLevel = nullptr, *maximumLevel = nullptr;
    VCheckBox *moveRef = nullptr;
    VTextBox *hiddenLabel = nullptr;
    VComboBox *hiddenList = nullptr;
    VButton *okButton = nullptr, *applyButton = nullptr, *cancelButton = nullptr;

private:
    bool preferenceKind() const { return kind_ >= ReferenceView && kind_ <= OrderedReplay; }
    bool revealKind() const { return kind_ >= RevealReference && kind_ <= RevealOrdered; }
    bool classSection() const;
    void findControls();
    void chooseScroll(int which);
    bool checkLayout(int i, const char *key, const char *title);
    void show_error(VEditLine *field, const char *titleKey, const GString &message);

    VWindow *view_ = nullptr;
    ApplicationDatabase *db_ = nullptr;
    Hooks hooks_;
    int kind_ = 0;
    std::string section_;
    bool loaded_ = false;
    int layout_[3] = {0, 0, 0};
    int enterCount_ = 0;
    int lastCheck_ = 1;
    bool blankPending_ = true;
    std::vector<std::string> keys_, lines_;
};

extern VClass ViewPreferencesCls;
