/*
 * Builds and runs the bars around a window: toolbar, ribbons, status line and console list, with
 * the dialog that sets the toolbar's delay range. A ControlBars object owns them and puts itself
 * in the global controlbars, through which the call-backs and the slider reach the parts.
 * setup_data() must run before create(), because the status line is created from the frame set
 * there. The two toggles end in attach_console(), which fits the console between the bars still
 * shown. Values accepted by the delay dialog go to the toolbar and, for the limits, to the
 * profile.
 */
#include "navwidgets/cbars.h"
#include "navwidgets/panel.h"

#include <navkit/navkit.h>
#include <views/vnotifier.h>
#include <views/vprint.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Names the ControlBars constructed last and goes back to null in its destructor, so the
// call-backs test it before use.
ControlBars *controlbars = nullptr;

V_DEFINE_CLASS(MVCallBacks, VDialog)
V_DEFINE_CLASS(DelayDialog, VDialog)

namespace {
// The delay dialog's archive binds its buttons by these names.
struct Registrations {
    // Runs during static initialisation, through the registrations object, so the names are bound
    // before a ControlBars made later loads the dialog.
    Registrations()
    {
        MVCallBacksCls.addMethod("set_range", methodOf(MVCallBacks, set_range));
        DelayDialogCls.addMethod("ok", methodOf(DelayDialog, ok));
        DelayDialogCls.addMethod("cancel", methodOf(DelayDialog, cancel));
    }
} registrations;

// A whole decimal number with nothing after its digits; empty reads as 0.
bool readNumber(const char *text, long *value)
{
    // strtol reports overflow through errno and leaves an old value there on success, so it is
    // cleared first.
    errno = 0;
    char *end = nullptr;
    long v = strtol(text ? text : "", &end, 10);
    // "12" gives 12, while "12ms" stops at the m and is refused with *value untouched. A sign
    // passes: "-5" gives -5, which is why ok() tests the minimum for being negative.
    if (errno || (end && *end))
        return false;
    *value = v;
    return true;
}
}  // namespace

// The result sits in one shared buffer, made at the first call and kept from then on. The next
// call overwrites it, so use or copy the text before that, and do not delete it.
char *lltoa(long value)
{
    static char *buffer = nullptr;
    if (!buffer)
        buffer = new char[128];
    snprintf(buffer, 128, "%ld", value);
    return buffer;
}

// The status line.

MVStatusBar::MVStatusBar() = default;

MVStatusBar::~MVStatusBar() { delete status; }

void MVStatusBar::setup_data()
{
    // The font face may be null, so it is tested before strcmp. Only an exact "gothic" in Japanese
    // gives the height of 28.
    bool gothic = vizo_for_japanese() && uniglobal_vizo_fontface && strcmp(uniglobal_vizo_fontface, "gothic") == 0;
    frame = VFrame(0, 120, 150, gothic ? 28 : 24);
}

void MVStatusBar::create(VWindow *parent_)
{
    parent = parent_;
    set_motif_resource(114);
    status = new StatusBar(frame, parent);
    status->putText(" ");
    attach();
}

void MVStatusBar::attach()
{
    // There is no attachment at the top, so nothing here stretches the line in height.
    status->attachWin(AttachLeft, AttachFrame, 0);
    status->attachWin(AttachRight, AttachFrame, 0);
    status->attachWin(AttachBottom, AttachFrame, 0);
}

void MVStatusBar::set_caption(const char *text)
{
    if (status)
        status->putText(text ? text : "");
}

void MVStatusBar::hide()
{
    if (status)
        status->hide();
    // The flag is set even where no window exists yet, so the wish is recorded before create()
    // too.
    hidden = 1;
}

void MVStatusBar::show()
{
    if (status)
        status->show(1);
    hidden = 0;
}

// The console.

MVConsole::~MVConsole() { delete list; }

void MVConsole::create(VWindow *parent_)
{
    parent = parent_;
    set_motif_resource(118);
    // This small frame only holds until attach_console() ties the list to its neighbours.
    list = new QRKListBox(10, 10, 10, 10, parent, 0, 0, 0);
    // Paths come in UTF-8: the list shows them in its font's letters
    // (in Latin-1 where its font is a Latin-1 one).
    list->showNamesInLatin1(true);
    list->set_font(uniglobal_vizo_fontface, 12);
    list->fillUpwardsAtResize();
}

// Call-backs.

long MVCallBacks::set_range(VObject &)
{
    if (controlbars)
        controlbars->set_delay_range();
    return 1;
}

long MVCallBacks::set_delay(VObject &bar)
{
    if (!controlbars || !controlbars->toolbar)
        return 1;
    MVToolBar *t = controlbars->toolbar;
    auto &slider = static_cast<VScrollBar &>(bar);
    // Mirrors the slider's position within the range, as slider and delay run in opposite
    // directions. With limits 10 and 50, position 10 gives a delay of 50 and position 20 gives 40.
    long d = t->maximum + t->minimum - slider.getPos();
    t->change_delay(d);
    slider.nextFocus();
    t->set_scrollbar_posn(d);
    return 1;
}

long MVCallBacks::toggle_ribbon(VObject &)
{
    if (!controlbars)
        return 1;
    controlbars->toggle_ribbons();
    // Called after the toggle, so the hook hears the new state. In navigator mode there are no
    // ribbons and the hook is not called.
    if (controlbars->ribbon_hook && controlbars->ribbons)
        controlbars->ribbon_hook(controlbars->ribbons->are_hidden());
    return 1;
}

long MVCallBacks::toggle_statusbar(VObject &)
{
    if (!controlbars)
        return 1;
    controlbars->toggle_statusbar();
    if (controlbars->statusbar_hook)
        controlbars->statusbar_hook(controlbars->statusbar->is_hidden());
    return 1;
}

long MVCallBacks::next_ribbon(VObject &)
{
    if (controlbars && controlbars->ribbons)
        controlbars->ribbons->set_next_ribbon();
    return 1;
}

long MVCallBacks::previous_ribbon(VObject &)
{
    if (controlbars && controlbars->ribbons)
        controlbars->ribbons->set_previous_ribbon();
    return 1;
}

// The slider.

int LVScrollBar::mouseEnter(int)
{
    if (controlbars && controlbars->statusbar)
        controlbars->statusbar->set_caption(tip.c_str());
    return 1;
}

int LVScrollBar::mouseExit(int)
{
    if (controlbars && controlbars->statusbar)
        controlbars->statusbar->set_caption("");
    return 1;
}

// The delay dialog.

DelayDialog::DelayDialog(MVToolBar *toolbar_, VWindow *parent)
    : VDialog(VFrame(0, 0, 0, 0), parent, nullptr, StyleHidden | StyleCaption | StyleCloseBox | StyleModalBorder),
      toolbar(toolbar_)
{
}

// Checks minimum, maximum and delay in that order, since each test needs the values before it.
// Nothing is stored until all three pass; a refusal returns 0 without ending the dialog. With
// limits 10 and 50, a delay of 50 is taken and 51 refused. An empty maximum reads as 0, which
// cannot exceed a minimum of 0 or more, so it is refused.
long DelayDialog::ok(VObject &)
{
    ok_presses++;
    auto line = [&](const char *name) { return static_cast<VEditLine *>(findWindow(name, &VEditLineCls)); };
    VEditLine *minLine = line("minDelayLine"), *maxLine = line("maxDelayLine"), *delayLine = line("DelayLine");
    long mn = 0, mx = 0, d = 0;
    if (!minLine || !readNumber(minLine->getText(), &mn) || mn < 0) {
        popup_error("INVALID_MIN_VALUE_MSG", minLine);
        return 0;
    }
    if (!maxLine || !readNumber(maxLine->getText(), &mx) || mx <= mn) {
        popup_error("INVALID_MAX_VALUE_MSG", maxLine);
        return 0;
    }
    if (!delayLine || !readNumber(delayLine->getText(), &d) || d < mn || d > mx) {
        popup_error("INVALID_DELAY_VALUE_MSG", delayLine);
        return 0;
    }
    // The limits go in first, as the slider's range is set from the toolbar's own fields, and the
    // range precedes the position that must lie in it.
    toolbar->minimum = int(mn);
    toolbar->maximum = int(mx);
    toolbar->set_scrollbar_range();
    toolbar->set_scrollbar_posn(d);
    toolbar->change_delay(d);
    // One value to a statement: two lltoa() results in the same call would share one buffer.
    profile_write("Delay", "minimum", lltoa(mn));
    profile_write("Delay", "maximum", lltoa(mx));
    VDialog::ok();
    return 1;
}

long DelayDialog::cancel(VObject &)
{
    VDialog::cancel();
    return 1;
}

// Shows the message for key over the dialog and records the key in last_error. A null line stands
// for a field that was not found; it has no changed mark to go by, so its error shows at each try.
void DelayDialog::popup_error(const char *key, VEditLine *line)
{
    // A field left as it was shows its error once.
    if (line && !line->changed())
        return;
    if (line)
        line->setChanged(false);
    last_error = key;
    notifier.setCursorFor(this, VNotifier::CursorNoEntry);
    navwidgets::tell(table_string(0, "DELAY_ERROR_TITLE").c_str(), table_string(2, key).c_str(), this);
    notifier.setCursorFor(this, VNotifier::CursorNormal);
    notifier.restoreCursor();
}

// The bars.

ControlBars::ControlBars(VWindow *parent_, int navigator_, const char *base_dir_)
    : parent(parent_), navigator(navigator_), base_dir(base_dir_)
{
    // The first archive is for a monochrome screen outside navigator mode; in navigator mode the
    // second serves both kinds of screen.
    main_data_file = notifier.isScreenMonochrome() && !navigator ? "u30bwbtn.vrf" : "u30bttn.vrf";
    controlbars = this;
    // A missing archive is told to the user once, by the registry.
    rsfile = RSFiles::access(main_data_file);
    callbacks = new MVCallBacks;
    toolbar = new MVToolBar(navigator, base_dir);
    // Null in navigator mode, so code that uses ribbons has to test it first.
    ribbons = navigator ? nullptr : new MVRibbons;
    statusbar = new MVStatusBar;
    console = new MVConsole;
}

ControlBars::~ControlBars()
{
    if (rsfile)
        RSFiles::deaccess(rsfile);
    delete background;
    delete toolbar;
    delete ribbons;
    delete statusbar;
    delete console;
    delete callbacks;
    // If a later ControlBars has taken over the global, destroying this one leaves it alone.
    if (controlbars == this)
        controlbars = nullptr;
}

void ControlBars::setup_data()
{
    toolbar->setup_data();
    if (ribbons)
        ribbons->setup_data();
    statusbar->setup_data();
}

void ControlBars::create()
{
    if (notifier.isScreenMonochrome() && !background)
        background = new VBrush(VBrush::HalfTone, VColor(0, 0, 0), VColor(255, 255, 255));
    toolbar->create(parent);
    if (ribbons)
        ribbons->create(parent);
    statusbar->create(parent);
    console->create(parent);
    // Comes last because it needs the console's list and the windows of the bars it is tied to.
    attach_console();
}

// Ties the list to whatever is visible: at the top the current ribbon, or the toolbar when ribbons
// are hidden or absent; at the bottom the status line, or the frame when that is hidden. It has to
// run again after a bar is shown or hidden, or the list stays tied to the earlier neighbour.
void ControlBars::attach_console()
{
    QRKListBox *list = console->list;
    if (!list)
        return;
    list->attachWin(AttachLeft, AttachFrame, 0);
    list->attachWin(AttachRight, AttachFrame, 0);
    if (ribbons && !ribbons->are_hidden())
        list->attachWin(AttachTop, ribbons->ribbons[ribbons->current]->window(), AttachWindow, 0);
    else
        list->attachWin(AttachTop, toolbar->window(), AttachWindow, 0);
    if (!statusbar->is_hidden())
        list->attachWin(AttachBottom, statusbar->status, AttachWindow, 0);
    else
        list->attachWin(AttachBottom, AttachFrame, 0);
    parent->frameChildren(-1, -1, 0);
}

void ControlBars::toggle_ribbons()
{
    if (!ribbons)
        return;
    if (ribbons->are_hidden())
        ribbons->show();
    else
        ribbons->hide();
    attach_console();
}

void ControlBars::toggle_statusbar()
{
    if (statusbar->is_hidden())
        statusbar->show();
    else
        statusbar->hide();
    attach_console();
}

// Returns once the dialog has closed. True means that the dialog was loaded and run, not that the
// user pressed OK.
bool ControlBars::set_delay_range()
{
    DelayDialog dialog(toolbar, parent);
    if (!rsfile || rsfile->count == 0 ||
        !rsfile->get_dialog("DelayDialog", &dialog, &VDialogCls, parent, 1)) {
        popup_error(table_string(2, "FAILED_TO_ACCESS_DIALOG_MSG").c_str());
        return false;
    }
    VBrush grey(VColor::predefined(7));
    dialog.setBackground(&grey, 1);
    dialog.setTitle(table_string(0, "DELAY_TITLE").c_str());
    struct Text {
        const char *name, *key;
    };
    for (Text t : {Text{"DelayText", "DELAY_TXT"}, Text{"minDelayText", "MIN_TXT"}, Text{"maxDelayText", "MAX_TXT"}})
        if (auto *w = static_cast<VControl *>(dialog.findWindow(t.name, &VTextBoxCls)))
            w->putText(table_string(1, t.key).c_str());
    struct Value {
        const char *name;
        long value;
    };
    for (Value v : {Value{"DelayLine", toolbar->delay}, Value{"minDelayLine", toolbar->minimum},
                    Value{"maxDelayLine", toolbar->maximum}})
        if (auto *w = static_cast<VEditLine *>(dialog.findWindow(v.name, &VEditLineCls))) {
            w->putText(lltoa(v.value));
            // Marked as changed so that a refused field shows its error even if the user never
            // touched it; DelayDialog::popup_error() clears the mark.
            w->setChanged(true);
        }
    // The buttons are looked up by name without a class, so the cast confirms that each is a
    // control; one not found keeps its text.
    for (Text t : {Text{"OKButton", "PUSHBTTN_OK_TXT"}, Text{"CancelButton", "PUSHBTTN_CANCEL_TXT"}})
        if (auto *w = dynamic_cast<VControl *>(dialog.findWindow(t.name)))
            w->putText(table_string(1, t.key).c_str());
    dialog.loadResources();
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    dialog.move(x, y);
    // Points at a local object, so it must be null again before this method returns.
    delay_dialog = &dialog;
    dialog.show(1);
    dialog.modal();
    delay_dialog = nullptr;
    return true;
}

void ControlBars::popup_error(const char *text)
{
    notifier.setCursorFor(parent, VNotifier::CursorNoEntry);
    navwidgets::tell(table_string(0, "WARNING_TITLE").c_str(), text, parent);
    notifier.setCursorFor(parent, VNotifier::CursorNormal);
    notifier.restoreCursor();
}
