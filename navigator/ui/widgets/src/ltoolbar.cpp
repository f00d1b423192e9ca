/*
 * Provides the tool bars of bitmap buttons, their status-line prompts and tips, and the text
 * lookups that labels are taken from. A LToolBar first collects LToolBarButton descriptions
 * through b_add, loads their bitmaps in setup_data and makes the widgets in create; callbacks can
 * be bound only after that. Each description then drives an LStatBtn, which lights up and sets the
 * status bar while the pointer is over it. The global LastLStatBtn remembers a button whose light
 * was left on because a window opened over it.
 */
#include "navwidgets/ltoolbar.h"
#include "navwidgets/cbars.h"
#include "navwidgets/rsfile.h"

#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <Xm/Xm.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>

// Null, or the single button still lit after the pointer left it. reset_LastLStatBtn clears it.
LStatBtn *LastLStatBtn = nullptr;

namespace {
std::string narrow(const GString *g)
{
    if (!g)
        return "";
    char *c = g->chstr();
    std::string s = c ? c : "";
    // The text from chstr() is an array this function has to free, so it is copied first. A null
    // GString gives an empty string.
    delete[] c;
    return s;
}
}  // namespace

// Never returns null: a text missing from the tables is replaced by its key, which then shows up
// on the screen. The replacement is kept in a static map, so the pointer stays valid and repeated
// lookups share one object. The table number plays no part there, as the replacement is the same
// for every table.
const GString *table_text(int table, const char *key)
{
    if (const GString *g = GStringTables::GetGString(table, key))
        return g;
    static std::map<std::string, std::unique_ptr<GString>> missing;
    auto &slot = missing[key ? key : ""];
    if (!slot)
        slot = std::make_unique<GString>(key ? key : "");
    return slot.get();
}

std::string table_string(int table, const char *key) { return narrow(table_text(table, key)); }

std::string table_string_of(const GString *text) { return narrow(text); }

std::string table_format(int table, const char *key, const std::string &a, const std::string &b,
                         const std::string &c, const std::string &d)
{
    const GString *format = GStringTables::GetGString(table, key);
    if (!format) {
        // Without the tables: the key, and still the names it was given.
        std::string text = key ? key : "";
        // The first name follows a colon and later ones a comma; empty names are skipped. Key K
        // with a = x, b empty and c = y gives "K: x, y".
        const char *sep = ": ";
        for (const std::string *arg : {&a, &b, &c, &d})
            if (!arg->empty())
                text += sep + *arg, sep = ", ";
        return text;
    }
    GString out;
    out.gsprintf(format, a.c_str(), b.c_str(), c.c_str(), d.c_str());
    return narrow(&out);
}

// The status-tip button.

LStatBtn::LStatBtn(int x, int y, VBitMaps *bitmaps, short kind, VWindow *parent_, long style, const char *name)
    : VBitMapButton(VRatio(x), VRatio(y), bitmaps, kind, parent_, style, 4, 0, name), parent(parent_)
{
}

LStatBtn::~LStatBtn()
{
    // Clears the global pointer before the button goes, or the next reset would call into a
    // deleted object. The help is deleted afterwards because the reset still runs mouseExit on
    // this button.
    if (LastLStatBtn == this)
        reset_LastLStatBtn();
    delete help_;
}

void LStatBtn::setTip(const char *text)
{
    // The help object is made with the first tip and reused for later ones, such as when the
    // prompt is switched.
    if (!help_)
        help_ = new VControlHelp(parent);
    setControlHelp(help_);
    setControlHelpMsg(text, this);
}

void LStatBtn::uponRightClick(VObject *target, method m)
{
    // A null target or method leaves an earlier callback in place; it does not remove it.
    if (!target || !m)
        return;
    rightTarget_ = target, rightMethod_ = m;
}

int LStatBtn::rmouseDn(int, int)
{
    if (rightTarget_ && rightMethod_)
        rightTarget_->perform(rightMethod_, *this);
    return 1;
}

void LStatBtn::light(bool on)
{
    lit_ = on;
    if (!widget_)
        return;
    // A lit button stands out: a raised, thicker frame.
    XtVaSetValues(widget_, XmNshadowThickness, (Dimension)(on ? 3 : 2), NULL);
}

int LStatBtn::mouseEnter(int)
{
    if (controlbars && controlbars->statusbar)
        controlbars->statusbar->set_caption(prompt().gets());
    if (LastLStatBtn)
        reset_LastLStatBtn();
    VWindow *modal = notifier.currentModal();
    // While a modal window is open, only the buttons inside it light up.
    if (!modal || is_sub_window(this, modal))
        light(true);
    return 0;
}

int LStatBtn::mouseExit(int)
{
    if (controlbars && controlbars->statusbar)
        controlbars->statusbar->set_caption("");
    if (widget_)
        VControlHelp::dismiss(widget_);
    VWindow *modal = notifier.currentModal();
    if (noticedAppViewCreation || (modal && modal->isA(&VReportCls))) {
        // The exit came from a window opening over the button: it stays lit
        // until that window has gone.
        LastLStatBtn = this;
        return 0;
    }
    light(false);
    return 0;
}

void LStatBtn::toggle()
{
    // Push buttons have no second state, so the call leaves them unchanged.
    if (kind() == TwoState)
        setStartSequence(!startSequence());
}

void reset_LastLStatBtn()
{
    // The flag and the pointer are cleared before mouseExit runs. With the flag still set,
    // mouseExit would take the window for open, keep the light on and store the button again.
    noticedAppViewCreation = 0;
    if (LStatBtn *b = LastLStatBtn) {
        LastLStatBtn = nullptr;
        b->mouseExit(0);
    }
}

// Button descriptions.

LToolBarButton::LToolBarButton(const char *name_, const GString *prompt_, const GString *altern, int x_, int y_,
                               int toggles_)
    : name(name_), prompt(narrow(prompt_)), altern_prompt(narrow(altern)), x(x_), y(y_), toggles(toggles_)
{
}

LToolBarButton::~LToolBarButton() { delete bitmaps; }

// Loads the button's bitmap, looked up by the button's name, and must run before create(), which
// passes it to the widget. The file is held only between access and deaccess, and an earlier
// bitmap is freed, so loading can be repeated.
void LToolBarButton::setup_data()
{
    RSFile *file = RSFiles::access(main_data_file);
    delete bitmaps;
    bitmaps = file->get_bitmap(name);
    RSFiles::deaccess(file);
}

void LToolBarButton::create(VWindow *parent_)
{
    parent = parent_;
    short kind = toggles ? VBitMapButton::TwoState : VBitMapButton::Push;
    // Named as it is made: the widget keeps the name it is created with,
    // and resources (a user's colours for one button) address it by that.
    button = new LStatBtn(x, y, bitmaps, kind, parent, StyleNoAutoDefault, name);
    set_orig_prompt();
}

void LToolBarButton::set_callback(VObject *target, method m)
{
    // Before create() there is no widget, and the callback is dropped rather than kept for later.
    if (button)
        button->uponClick(target, m);
}

void LToolBarButton::set_right_callback(VObject *target, method m)
{
    if (button)
        button->uponRightClick(target, m);
}

void LToolBarButton::set_enabled(int on)
{
    enabled = on;
    if (button)
        button->enable(on != 0);
}

void LToolBarButton::set_next_state()
{
    set_enabled(next_state);
    // The planned state is used up once applied. Unless it is set again, the next call disables
    // the button.
    next_state = 0;
}

void LToolBarButton::toggle()
{
    if (button)
        button->toggle();
}

void LToolBarButton::hide()
{
    if (button)
        button->hide();
}

void LToolBarButton::show()
{
    if (button)
        button->show(1);
}

// The same text goes to the tip and to the prompt that mouseEnter writes to the status bar, so the
// two agree.
void LToolBarButton::set_orig_prompt()
{
    if (!button)
        return;
    button->setTip(prompt.c_str());
    button->prompt().puts(prompt.c_str());
}

void LToolBarButton::set_altern_prompt()
{
    if (!button)
        return;
    button->setTip(altern_prompt.c_str());
    button->prompt().puts(altern_prompt.c_str());
}

// Tool bars.

LToolBar::LToolBar() = default;

LToolBar::~LToolBar()
{
    delete_buttons();
    delete toolbar;
}

void LToolBar::b_add(const char *name, const GString *prompt, int x, int y, int toggles)
{
    b_add(name, prompt, nullptr, x, y, toggles);
}

// The name is kept as a pointer and must outlive the button. A button beyond MaxButtons is
// reported and not added.
void LToolBar::b_add(const char *name, const GString *prompt, const GString *altern, int x, int y, int toggles)
{
    if (count >= MaxButtons) {
        report_fault("ltoolbar", __LINE__, "button %s: a tool bar holds %d buttons", name, MaxButtons);
        return;
    }
    buttons[count++] = new LToolBarButton(name, prompt, altern, x, y, toggles);
}

void LToolBar::setup_data()
{
    for (int i = 0; i < count; i++)
        buttons[i]->setup_data();
}

void LToolBar::create(VWindow *parent_)
{
    parent = parent_;
    toolbar = new VToolBar(frame, parent, StyleDefault);
    if (controlbars && controlbars->background)
        toolbar->setBackground(controlbars->background, 0);
    // Needs the tool bar just made, as does create_buttons, which uses it as the parent of each
    // button.
    attach();
    create_buttons();
    if (auto_place)
        toolbar->setAutoPlace(1, 2);
}

void LToolBar::attach()
{
    if (!toolbar)
        return;
    toolbar->attachWin(AttachLeft, AttachFrame, 0);
    toolbar->attachWin(AttachRight, AttachFrame, 0);
    toolbar->attachWin(AttachTop, AttachFrame, 0);
}

void LToolBar::create_buttons()
{
    for (int i = 0; i < count; i++)
        buttons[i]->create(toolbar);
}

void LToolBar::delete_buttons()
{
    for (int i = 0; i < count; i++) {
        delete buttons[i];
        buttons[i] = nullptr;
    }
    count = 0;
}

LToolBarButton *LToolBar::button(const char *name) const
{
    for (int i = 0; name && i < count; i++)
        if (strcmp(buttons[i]->name, name) == 0)
            return buttons[i];
    return nullptr;
}

void LToolBar::bind(VObject *target, std::initializer_list<Binding> bindings)
{
    // Names without a button on this bar are skipped, so one list of bindings can serve bars with
    // different buttons.
    for (const Binding &b : bindings)
        if (LToolBarButton *found = button(b.name))
            found->set_callback(target, b.m);
}

void LToolBar::set_all_buttons_enabled(int on)
{
    for (int i = 0; i < count; i++)
        buttons[i]->set_enabled(on);
}

// First step of changing many buttons at once: plan all of them on, name the exceptions, then
// apply. With buttons A, B and C, passing 1 here, then disabling B, then calling
// set_all_buttons_next_state leaves A and C enabled and B disabled, without switching B on in
// between.
void LToolBar::set_all_buttons_next_state_enabled(int on)
{
    for (int i = 0; i < count; i++)
        buttons[i]->next_state = on;
}

void LToolBar::set_buttons_next_state_disabled(const char *name, ...)
{
    va_list ap;
    va_start(ap, name);
    // The names must end with a null char pointer or an empty string, since nothing else stops the
    // reading of arguments. Names not on the bar are skipped.
    for (const char *n = name; n && *n; n = va_arg(ap, const char *))
        if (LToolBarButton *b = button(n))
            b->next_state = 0;
    va_end(ap);
}

void LToolBar::set_all_buttons_next_state()
{
    for (int i = 0; i < count; i++)
        buttons[i]->set_next_state();
}

// A bar that has not been created counts as hidden.
int LToolBar::is_hidden() const { return !toolbar || toolbar->isHidden() ? 1 : 0; }

void LToolBar::hide()
{
    if (toolbar)
        toolbar->hide();
}

void LToolBar::show()
{
    if (toolbar)
        toolbar->show(1);
}
