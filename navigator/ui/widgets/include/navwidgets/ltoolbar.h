// Tool bars of picture buttons. A tool bar is described first (button
// names, tips, places, kinds), then created in a window; its buttons are
// found by name to be enabled, shown, toggled and given call-backs. Each
// button shows its tip as balloon help and, while the pointer is on it, in
// the main window's status bar.
#pragma once

#include <initializer_list>

#include <navbase/gstring.h>
#include <views/vbars.h>

#include <string>

class LStatBtn : public VBitMapButton {
public:
    LStatBtn(int x, int y, VBitMaps *bitmaps, short kind, VWindow *parent, long style, const char *name = nullptr);
    ~LStatBtn() override;
    LStatBtn(const LStatBtn &) = delete;
    LStatBtn &operator=(const LStatBtn &) = delete;
    void setTip(const char *text);
    void uponRightClick(VObject *target, method m);
    int mouseEnter(int) override;
    int mouseExit(int) override;
    int rmouseDn(int, int) override;
    void toggle() override;
    // Lit while the pointer is on it (outside a modal window's reach: never).
    bool lit() const { return lit_; }
    void light(bool on);

    VWindow *parent;

private:
    VControlHelp *help_ = nullptr;
    VObject *rightTarget_ = nullptr;
    method rightMethod_ = nullptr;
    bool lit_ = false;
};

// The button whose pointer exit was held back while a report or a new view
// opened over it; reset_LastLStatBtn lets the exit happen.
extern LStatBtn *LastLStatBtn;
void reset_LastLStatBtn();

class LToolBarButton {
public:
    LToolBarButton(const char *name, const GString *prompt, const GString *altern, int x, int y, int toggles);
    ~LToolBarButton();
    LToolBarButton(const LToolBarButton &) = delete;
    LToolBarButton &operator=(const LToolBarButton &) = delete;
    void setup_data();
    void create(VWindow *parent);
    void set_callback(VObject *target, method m);
    void set_right_callback(VObject *target, method m);
    void set_enabled(int on);
    void set_next_state();
    void toggle();
    void hide();
    void show();
    void set_orig_prompt();
    void set_altern_prompt();

    const char *name;
    std::string prompt, altern_prompt;
    int x, y;
    VBitMaps *bitmaps = nullptr;
    int toggles;
    int enabled = 1;
    int next_state = 0;
    LStatBtn *button = nullptr;
    VWindow *parent = nullptr;
};

class LToolBar {
public:
    enum { MaxButtons = 100 };
    LToolBar();
    virtual ~LToolBar();
    LToolBar(const LToolBar &) = delete;
    LToolBar &operator=(const LToolBar &) = delete;
    // Describes the buttons (subclasses) and loads their pictures (base).
    virtual void setup_data();
    // Places the tool bar in its parent: across the top by default.
    virtual void attach();

    void b_add(const char *name, const GString *prompt, int x, int y, int toggles);
    void b_add(const char *name, const GString *prompt, const GString *altern, int x, int y, int toggles);
    void b_add(const char *name, const GString *prompt, int toggles) { b_add(name, prompt, 0, 0, toggles); }
    void b_add(const char *name, const GString *prompt, const GString *altern, int toggles)
    {
        b_add(name, prompt, altern, 0, 0, toggles);
    }
    void create(VWindow *parent);
    LToolBarButton *button(const char *name) const;
    // Binds the buttons of the names to the target's methods; a name the
    // bar lacks is skipped.
    struct Binding {
        const char *name;
        method m;
    };
    void bind(VObject *target, std::initializer_list<Binding> bindings);
    LToolBarButton *button_at(int i) const { return i >= 0 && i < count ? buttons[i] : nullptr; }
    void set_all_buttons_enabled(int on);
    void set_all_buttons_next_state_enabled(int on);
    // Names ended by "" (or null).
    void set_buttons_next_state_disabled(const char *name, ...);
    void set_all_buttons_next_state();
    void create_buttons();
    void delete_buttons();
    int is_hidden() const;
    void hide();
    void show();
    VToolBar *window() const { return toolbar; }

    VFrame frame{0, 0, 360, 34};
    int count = 0;
    int auto_place = 0;
    LToolBarButton *buttons[MaxButtons] = {};
    VToolBar *toolbar = nullptr;
    VWindow *parent = nullptr;
};

// A text of the string tables as a C string: table 0 titles, 1 texts, 2
// messages. A key the tables lack reads as the key itself, so a missing
// translation shows rather than leaving a blank.
const GString *table_text(int table, const char *key);
std::string table_string(int table, const char *key);
// A string-table text (or any GString) as a C++ string; empty for null.
std::string table_string_of(const GString *text);
// A format of the string tables with its positional places ("%1#s" to
// "%4#s") filled from `a` to `d`: a name goes where the sentence puts it,
// in whatever order a translation needs. Without the tables, the key and
// the arguments given after it.
std::string table_format(int table, const char *key, const std::string &a = {}, const std::string &b = {},
                         const std::string &c = {}, const std::string &d = {});
