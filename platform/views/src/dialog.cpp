#include "views/vdialog.h"
#include "balloons.h"
#include "views/vbars.h"
#include "views/vdraw.h"
#include "views/vdump.h"
#include "views/vhooks.h"

#include "pressed.h"
#include "lettersfrom.h"

#include <X11/IntrinsicP.h>
#include <Xm/AtomMgr.h>
#include <Xm/BulletinB.h>
#include <Xm/DialogS.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/SelectioB.h>
#include <Xm/Frame.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/Xm.h>

#include <xmtext/xmtext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

V_DEFINE_ABSTRACT(VControl, VWindow)

V_DEFINE_ABSTRACT(VPopupWindow, VWindow)
static VObject *VDialog_make() { return new VDialog; }
VClass VDialogCls("VDialog", &VPopupWindowCls, sizeof(VDialog), VDialog_make);
VClass *VDialog::iam() const { return &VDialogCls; }
V_DEFINE_ABSTRACT(VButton, VControl)
V_DEFINE_ABSTRACT(VPushButton, VButton)
V_DEFINE_ABSTRACT(VTextEditor, VEditBox)
V_DEFINE_ABSTRACT(VTextBox, VControl)
V_DEFINE_ABSTRACT(VEditLine, VControl)
V_DEFINE_ABSTRACT(VCheckBox, VControl)
V_DEFINE_ABSTRACT(VListBox, VControl)
V_DEFINE_ABSTRACT(VEditBox, VEditLine)
V_DEFINE_ABSTRACT(VRadioButton, VCheckBox)
V_DEFINE_ABSTRACT(VShadeControl, VControl)
V_DEFINE_ABSTRACT(VReport, VDialog)
V_DEFINE_ABSTRACT(VYesNo, VDialog)
V_DEFINE_ABSTRACT(VInput, VDialog)

// A label's, a button's or a toggle's font in a UTF-8 locale, while its
// text has letters beyond ASCII: the face of its font in Unicode, as a
// list's, so that "Café" no longer reads "CafÃ©"; the label's own font
// (its resources') when `fontName` is null. Nothing changes where the
// server has no such face. Run when a label is placed, given a font or
// given a text.
static void labelInLocale(Widget w, const char *fontName = nullptr);
static XFontStruct *listUnicodeFont(Display *d, const char *fontName, bool tallLine = false);
// A render table of the default tag in a font's face in Unicode.
static XmRenderTable unicodeFaceTable(Widget w, XFontStruct *face);
static std::string defaultFontName(Widget w);

namespace {

int depth = 0;

// Archives bind dialogs' buttons to these by name.
struct DialogMethods {
    DialogMethods()
    {
        VDialogCls.addMethod("okPressed", methodOf(VDialog, okPressed));
        VDialogCls.addMethod("cancelPressed", methodOf(VDialog, cancelPressed));
    }
} dialogMethods;

XmString xms(const char *text) { return XmStringCreateLocalized(const_cast<char *>(text ? text : "")); }

// A list line of printable ASCII made without parsing it for the locale's
// tabs and line ends (a tenth of the time on long lists); the string
// compares equal to xms's and draws with the list's default font. Other
// lines go through xms.
XmString lineString(const char *text)
{
    const char *t = text ? text : "";
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(t); *c; ++c)
        if (*c < 0x20 || *c > 0x7e)
            return xms(t);
    return XmStringCreate(const_cast<char *>(t), const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
}

void setLabel(Widget w, const char *resource, const char *text)
{
    if (!w)
        return;
    XmString s = xms(text);
    XtVaSetValues(w, resource, s, NULL);
    XmStringFree(s);
    if (strcmp(resource, XmNlabelString) == 0)
        labelInLocale(w);
    else if (strcmp(resource, XmNmessageString) == 0 && XmIsMessageBox(w))
        labelInLocale(XmMessageBoxGetChild(w, XmDIALOG_MESSAGE_LABEL));
}

// A message box's text broken into lines that fit the screen (two thirds
// of its width in the label's font): at blanks, else after a "/" of a long
// path, else wherever a word is too long. Line ends already there stay.
static std::string wrapToScreen(Widget label, const std::string &text)
{
    XmFontList fonts = nullptr;
    XtVaGetValues(label, XmNfontList, &fonts, NULL);
    Screen *screen = XtScreen(label);
    int most = screen ? WidthOfScreen(screen) * 2 / 3 : 800;
    if (!fonts || most <= 0)
        return text;
    auto width = [&](const std::string &line) {
        XmString s = xms(line.c_str());
        int w = int(XmStringWidth(fonts, s));
        XmStringFree(s);
        return w;
    };
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string rest = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (width(rest) > most) {
            // The longest head that fits, ended at a blank, else after a
            // "/", else anywhere.
            size_t fit = 1;
            while (fit < rest.size() && width(rest.substr(0, fit + 1)) <= most)
                ++fit;
            // The blank stays at the end of its line: the text without
            // its line ends is the text as it was given.
            size_t cut = rest.rfind(' ', fit - 1);
            if (cut == std::string::npos || cut == 0) {
                cut = rest.rfind('/', fit - 1);
                cut = cut == std::string::npos || cut == 0 ? fit : cut + 1;
            } else {
                cut += 1;
            }
            out += rest.substr(0, cut) + "\n";
            rest = rest.substr(cut);
        }
        out += rest;
        if (end == std::string::npos)
            break;
        out += "\n";
        start = end + 1;
    }
    return out;
}

// Puts the kit's font list (when there is one) on the given widgets.
void applyFontList(Widget *ws, int n)
{
    void *fl = views::hooks().fontList ? views::hooks().fontList() : nullptr;
    for (int i = 0; i < n; i++)
        if (ws[i]) {
            if (fl)
                XtVaSetValues(ws[i], XmNfontList, (XmFontList)fl, NULL);
            labelInLocale(ws[i]);
        }
}

// A modal window about to run is moved wholly onto the screen; plain
// windows stay where they are.
void placeModal(VWindow *w)
{
    if (!w->isA(&VDialogCls) || !views::hooks().keepOnScreen || !w->outer())
        return;
    int x, y, wd, ht;
    w->getAbs(&x, &y, &wd, &ht);
    int nx = x, ny = y;
    views::hooks().keepOnScreen(&nx, &ny, wd, ht);
    if (nx != x || ny != y)
        XtVaSetValues(w->outer(), XmNx, (Position)nx, XmNy, (Position)ny, NULL);
}

void modalEnded(VWindow *w)
{
    if (w->isA(&VReportCls) && views::hooks().resetLastTipButton)
        views::hooks().resetLastTipButton();
}

struct NotifierSetup {
    NotifierSetup() { notifier.placeModal = placeModal, notifier.modalEnded = modalEnded; }
} notifierSetup;

}  // namespace

void VPopupWindow::setTitle(const char *title)
{
    Widget s = outer();
    while (s && !XtIsShell(s))
        s = XtParent(s);
    if (s)
        XtVaSetValues(s, XmNtitle, title ? title : "", NULL);
}

void VPopupWindow::getRel(int *x, int *y, int *w, int *h) const
{
    getAbs(x, y, w, h);
    if (!parent_)
        return;
    int px, py, pw, ph;
    parent_->getAbs(&px, &py, &pw, &ph);
    *x -= px, *y -= py;
}

VDialog::VDialog(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VPopupWindow(frame, parent, style)
{
    if (name)
        setName(name);
}

VDialog::~VDialog()
{
    dropEvents();
    stopWatching();
    if (modal_)
        endModal();
    while (children_.count())
        delete children_.idAt(children_.count() - 1);
    if (widget_)
        XtRemoveCallback(widget_, XmNdestroyCallback, destroyed, this);
    widget_ = nullptr;
    if (shell_ && !shell_->core.being_destroyed) {
        endBalloons(shell_);
        XtDestroyWidget(shell_);
    }
    shell_ = nullptr;
}

void VDialog::build(Widget parentWidget)
{
    Widget pw = parent_ && parent_->outer() ? parent_->outer() : parentWidget;
    Arg a[8];
    int n = 0;
    XtSetArg(a[n], XmNdeleteResponse, XmDO_NOTHING), n++;
    XtSetArg(a[n], XmNallowShellResize, True), n++;
    shell_ = XmCreateDialogShell(pw, const_cast<char *>(getName()), a, n);
    n = 0;
    XtSetArg(a[n], XmNautoUnmanage, False), n++;
    XtSetArg(a[n], XmNdefaultPosition, False), n++;
    // Controls sit exactly at their frames, and the dialog keeps its size.
    XtSetArg(a[n], XmNmarginWidth, 0), n++;
    XtSetArg(a[n], XmNmarginHeight, 0), n++;
    XtSetArg(a[n], XmNresizePolicy, frame_.w > 0 ? XmRESIZE_NONE : XmRESIZE_ANY), n++;
    if (frame_.w > 0)
        XtSetArg(a[n], XmNwidth, frame_.w), n++;
    if (frame_.h > 0)
        XtSetArg(a[n], XmNheight, frame_.h), n++;
    setWidget(XmCreateBulletinBoard(shell_, const_cast<char *>(getName()), a, n));
    XtVaSetValues(shell_, XmNx, (Position)frame_.x, XmNy, (Position)frame_.y, NULL);
    Atom del = XmInternAtom(XtDisplay(shell_), const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell_, del, wmClose, this);
    // Realized now (not shown), so that controls made later stack in the
    // order they are made: a group box made first stays below its controls.
    XtRealizeWidget(shell_);
    XtRealizeWidget(widget_);
}

void VDialog::realize() { realizeTree(); }

void VDialog::show(int on)
{
    // A dialog shell shows and hides with its managed child.
    realize();
    hidden_ = !on;
    if (!widget_)
        return;
    if (on)
        XtManageChild(widget_);
    else
        XtUnmanageChild(widget_);
}

void VDialog::fillFromArchive(const VFrame &frame, VWindow *parent)
{
    frame_.w = frame.w, frame_.h = frame.h;
    if (parent && !parent_)
        attachTo(parent);
    if (widget_)
        XtVaSetValues(widget_, XmNwidth, (Dimension)frame.w, XmNheight, (Dimension)frame.h, NULL);
}

void VDialog::setTitle(const char *title)
{
    realize();
    if (shell_)
        XtVaSetValues(shell_, XmNtitle, title ? title : "", NULL);
}

void VDialog::wmClose(Widget, XtPointer self, XtPointer)
{
    auto *d = static_cast<VDialog *>(self);
    if (d->close())
        d->deleteLater();
}

bool VDialog::close()
{
    if (modal_) {
        cancel();
        return false;
    }
    return true;
}

bool VDialog::quit()
{
    if (modal_)
        cancel();
    deleteLater();
    return true;
}

int VDialog::modalDepth() { return depth; }

namespace {
// A window manager gives a box that maps the keyboard; without one the
// keys go where the pointer is, most often the window that asked, which
// the box's grab makes deaf: Return and Escape reached nothing until the
// user found the box with the pointer. Shown at once straight on the
// root (no manager holds its map to put it in a frame), the box takes the
// keyboard itself; it falls back to the pointer when the box goes.
void keysToUnmanagedBox(Widget shell)
{
    if (!shell || !XtIsRealized(shell) || shell->core.being_destroyed)
        return;
    Display *d = XtDisplay(shell);
    XSync(d, False);
    XWindowAttributes a;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XGetWindowAttributes(d, XtWindow(shell), &a) || a.map_state != IsViewable ||
        !XQueryTree(d, XtWindow(shell), &root, &parent, &children, &n))
        return;
    if (children)
        XFree(children);
    if (parent == root)
        XSetInputFocus(d, XtWindow(shell), RevertToPointerRoot, CurrentTime);
}
}  // namespace

long VDialog::modal()
{
    realize();
    if (widget_) {
        XtVaSetValues(widget_, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, NULL);
        XtManageChild(widget_);
        hidden_ = false;
        XtAddGrab(shell_, True, False);
        grabbed_ = true;
        keysToUnmanagedBox(shell_);
    }
    if (views::hooks().setCursor)
        views::hooks().setCursor(18);
    depth++;
    modal_ = true;
    result_ = 0;
    notifier.startModal(this);
    return result_;
}

void VDialog::endModal()
{
    if (!modal_)
        return;
    modal_ = false;
    if (grabbed_ && shell_)
        XtRemoveGrab(shell_);
    grabbed_ = false;
    if (--depth == 0 && views::hooks().resetCursor)
        views::hooks().resetCursor(0);
    if (widget_) {
        XtUnmanageChild(widget_);
        hidden_ = true;
    }
    notifier.endModal(this);
}

// Controls.

VControl::VControl(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VWindow(frame, parent, style)
{
    if (name)
        setName(name);
}

void VControl::placeAndManage(Widget w)
{
    Arg a[5];
    int n = 0;
    XtSetArg(a[n], XmNx, frame_.x), n++;
    XtSetArg(a[n], XmNy, frame_.y), n++;
    if (frame_.w > 0)
        XtSetArg(a[n], XmNwidth, frame_.w), n++;
    if (frame_.h > 0)
        XtSetArg(a[n], XmNheight, frame_.h), n++;
    if (frame_.w > 0 && XmIsLabel(w))
        XtSetArg(a[n], XmNrecomputeSize, False), n++;
    XtSetValues(w, a, n);
    labelInLocale(w);
    setWidget(w);
    if (help_ && !helpText_.empty())
        help_->add(this, helpText_.gets());
    if (!enabled_)
        XtSetSensitive(w, False);
    if (!(style_ & StyleHidden)) {
        XtManageChild(outer());
        hidden_ = false;
    }
}

void VControl::setControlHelpMsg(const char *text, VWindow *control)
{
    if (control && control != this)
        return;
    helpText_.puts(text ? text : "");
    if (help_)
        help_->add(this, helpText_.gets());
}

void VControl::enable(bool on)
{
    enabled_ = on;
    setSensitive(on);
}

// A render table of one rendition, the default tag's, of the arguments;
// of a font: `font` is the font's name, or the font set itself.
static XmRenderTable renditionTable(Widget w, Arg *a, int n)
{
    XmRendition r = XmRenditionCreate(w, const_cast<char *>(XmFONTLIST_DEFAULT_TAG), a, Cardinal(n));
    XmRenderTable table = XmRenderTableAddRenditions(nullptr, &r, 1, XmMERGE_REPLACE);
    XmRenditionFree(r);
    return table;
}

static XmRenderTable renditionTable(Widget w, XtPointer font, XmFontType type)
{
    Arg a[2];
    int n = 0;
    XtSetArg(a[n], type == XmFONT_IS_FONT ? XmNfontName : XmNfont, font), n++;
    XtSetArg(a[n], XmNfontType, type), n++;
    return renditionTable(w, a, n);
}

// A render table in the font.
static XmRenderTable fontTable(Widget w, const char *fontName)
{
    return renditionTable(w, const_cast<char *>(fontName), XmFONT_IS_FONT);
}

// ---------------------------------------------------------------- edit fields
// Motif's text widgets keep and move over characters of the locale's
// encoding, but draw a font of one charset byte by byte: in a UTF-8 locale
// a field drawn in such a font shows "é" as the two Latin-1 signs of its
// bytes, with the caret between them where the widget counts one
// character. In a UTF-8 locale a field draws in the font's face in
// Unicode instead, which Motif draws letter by letter: "€" and "Œ" as
// themselves, on the line the font's letters had (xmtext::unicodeFont).
// Where the server has no such font, and in other multibyte locales, a
// field gets a font set of the face: the face in Unicode, then the font
// itself. (The face in every charset would draw a "€", which such a set
// draws from ISO 8859-15 and so as the Latin-1 "¤"; but its height and
// width are the largest of those fonts', which moves the fields' text and
// carets in every window.)
static bool multibyteLocale() { return xmtext::multibyteLocale(); }

// What an edit field draws in for a font: the face in Unicode, or else
// the font set of the face (null when the server makes none). Each font's
// is found once and kept for the run: a window's fields share it, and a
// window opened again costs the server nothing.
struct EditFont {
    XFontStruct *unicode = nullptr;
    std::string unicodeName;
    XFontSet set = nullptr;
};

static const EditFont &editFont(Display *d, const char *fontName)
{
    static std::map<std::string, EditFont> made;
    std::string key = fontName ? fontName : "";
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    // the face of an alias ("fixed") is in the full name the server gives
    std::string full = xmtext::fullFontName(d, fontName);
    if (full.empty())
        full = key;
    EditFont &f = made[key];
    if (xmtext::utf8Locale() && (f.unicode = xmtext::unicodeFont(d, full)))
        f.unicodeName = xmtext::fullFontName(d, f.unicode);
    else
        f.set = xmtext::fontSet(d, full, xmtext::Faces::UnicodeAndFont);
    return f;
}

// A render table of one rendition, the default tag's, in what an edit
// field in a multibyte locale draws the font in. The Unicode font goes by
// itself (its line is held to the set's) and by its name, which tells it.
static XmRenderTable editFontTable(Widget w, const char *fontName)
{
    const EditFont &f = editFont(XtDisplay(w), fontName);
    if (f.unicode) {
        Arg a[3];
        int n = 0;
        XtSetArg(a[n], XmNfont, f.unicode), n++;
        XtSetArg(a[n], XmNfontName, const_cast<char *>(f.unicodeName.c_str())), n++;
        XtSetArg(a[n], XmNfontType, XmFONT_IS_FONT), n++;
        return renditionTable(w, a, n);
    }
    return f.set ? renditionTable(w, XtPointer(f.set), XmFONT_IS_FONTSET) : fontTable(w, fontName);
}

// The full name of the font a widget draws its default tag in (from its
// resources or its dialog's), "" when that is a font set or unnamed.
static std::string defaultFontName(Widget w)
{
    XmRenderTable table = nullptr;
    XtVaGetValues(w, XmNrenderTable, &table, NULL);
    XmRendition r = table ? XmRenderTableGetRendition(table, const_cast<char *>(XmFONTLIST_DEFAULT_TAG)) : nullptr;
    if (!r)
        return "";
    XtPointer font = nullptr;
    XmFontType type = XmFONT_IS_FONT;
    Arg a[2];
    XtSetArg(a[0], XmNfont, &font);
    XtSetArg(a[1], XmNfontType, &type);
    XmRenditionRetrieve(r, a, 2);
    XmRenditionFree(r);
    // a font set or a client-side font draws the locale's text already
    if (type != XmFONT_IS_FONT || !font || font == (XtPointer)XmAS_IS)
        return "";
    return xmtext::fullFontName(XtDisplayOfObject(w), static_cast<XFontStruct *>(font));
}

static void drawInLocale(Widget w)
{
    if (!multibyteLocale())
        return;
    std::string name = defaultFontName(w);
    if (name.empty())
        return;
    XmRenderTable set = editFontTable(w, name.c_str());
    XtVaSetValues(w, XmNrenderTable, set, NULL);
    XmRenderTableFree(set);
}

// Ctrl+A, the clipboard's Ctrl+C/X/V, no control character typed, and the
// locale's letters drawn.
static void editAsUsersExpect(Widget w, bool multiLine)
{
    xmtext::keysAsUsersExpect(w, multiLine ? xmtext::Use::MultiLine : xmtext::Use::Field);
    drawInLocale(w);
}

bool VControl::setFont(VFont *font)
{
    if (!widget_ || !font || !font->load())
        return false;
    bool edit = XmIsTextField(widget_) || XmIsText(widget_);
    XmRenderTable table = edit && multibyteLocale() ? editFontTable(widget_, font->loadedName())
                                                   : fontTable(widget_, font->loadedName());
    XtVaSetValues(widget_, XmNrenderTable, table, NULL);
    XmRenderTableFree(table);
    labelInLocale(widget_, font->loadedName());
    return true;
}

void VControl::fire()
{
    if (client_ && method_)
        client_->perform(method_, *this);
}

const char *VControl::getText() { return text_.gets(); }

void VControl::putText(const char *text)
{
    text_.puts(text);
    if (widget_)
        setLabel(widget_, XmNlabelString, text);
}

VButton::VButton(const VFrame &frame, VWindow *parent, const char *name, long style, const char *label)
    : VControl(frame, parent, name, style)
{
    text_.puts(label ? label : getName());
    if (parent && parent->widget())
        realizeTree();
}

void VButton::build(Widget pw)
{
    XmString s = xms(text_.gets());
    Widget w = XtVaCreateWidget(getName(), xmPushButtonWidgetClass, pw, XmNlabelString, s, NULL);
    XmStringFree(s);
    XtAddCallback(w, XmNactivateCallback, activated, this);
    if ((style_ & StyleDefaultButton) && XtIsSubclass(pw, xmBulletinBoardWidgetClass))
        XtVaSetValues(pw, XmNdefaultButton, w, NULL);
    placeAndManage(w);
}

void VButton::activated(Widget, XtPointer self, XtPointer) { static_cast<VButton *>(self)->fire(); }

VPushButton::VPushButton(const VFrame &frame, VWindow *parent, const char *name, long style, const char *label)
    : VButton(frame, parent, name, style, label)
{
    if (widget_)
        apply();
}

void VPushButton::build(Widget pw)
{
    VButton::build(pw);
    apply();
}

void VPushButton::apply()
{
    if (!widget_)
        return;
    // Room for the default frame is kept either way, so the label does not
    // jump when the default moves.
    XtVaSetValues(widget_, XmNdefaultButtonShadowThickness, (Dimension)1, XmNshowAsDefault,
                  (Dimension)(default_ ? 1 : 0), NULL);
    showPressed(widget_, hilite_);
    // The default frame grows the button: it keeps its own frame.
    if (frame_.w > 0 && frame_.h > 0)
        XtVaSetValues(widget_, XmNwidth, (Dimension)frame_.w, XmNheight, (Dimension)frame_.h, NULL);
}

void VPushButton::setDefault(bool on)
{
    default_ = on;
    apply();
    if (auto *d = dynamic_cast<VDialog *>(parent_); d && on)
        d->setDefButton(this);
}

void showPressed(Widget w, bool in)
{
    Pixel top = 0, bottom = 0;
    XmGetColors(XtScreen(w), w->core.colormap, w->core.background_pixel, nullptr, &top, &bottom, nullptr);
    XtVaSetValues(w, XmNtopShadowColor, in ? bottom : top, XmNbottomShadowColor, in ? top : bottom, NULL);
}

void VPushButton::hilite(bool on)
{
    hilite_ = on;
    apply();
}

void VDialog::setDefButton(VButton *button)
{
    if (widget_)
        XtVaSetValues(widget_, XmNdefaultButton, button ? button->widget() : nullptr, NULL);
}

VTextBox::VTextBox(const VFrame &frame, VWindow *parent, const char *name, long style, const char *label)
    : VControl(frame, parent, name, style)
{
    text_.puts(label);
    if (parent && parent->widget())
        realizeTree();
}

void VTextBox::build(Widget pw)
{
    XmString s = xms(text_.gets());
    Widget w = XtVaCreateWidget(getName(), xmLabelWidgetClass, pw, XmNlabelString, s, XmNalignment,
                                (style_ & StyleCenter) ? XmALIGNMENT_CENTER : XmALIGNMENT_BEGINNING, NULL);
    XmStringFree(s);
    placeAndManage(w);
}

VEditLine::VEditLine(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VControl(frame, parent, name, style)
{
    if (parent && parent->widget())
        realizeTree();
}

void VEditLine::build(Widget pw)
{
    Widget w = XtVaCreateWidget(getName(), xmTextFieldWidgetClass, pw, XmNvalue, text_.gets(), NULL);
    editAsUsersExpect(w, false);
    listen(w, true);
    placeAndManage(w);
    fitToFont();
}

void VEditLine::fitToFont()
{
    Widget w = widget_;
    if (!w || !XmIsTextField(w) || frame_.h <= 0)
        return;
    XmFontList fonts = nullptr;
    Dimension shadow = 0, highlight = 0, margin = 0;
    XtVaGetValues(w, XmNfontList, &fonts, XmNshadowThickness, &shadow, XmNhighlightThickness, &highlight,
                  XmNmarginHeight, &margin, NULL);
    if (!fonts)
        return;
    XmString probe = XmStringCreateLocalized(const_cast<char *>("Xgph"));
    int text = XmStringHeight(fonts, probe);
    XmStringFree(probe);
    int border = 2 * (shadow + highlight), h = frame_.h;
    int fitting = (h - text - border) / 2;
    if (text <= 0 || text + border + 2 * margin <= h) {
        // Nothing to fit.
    } else if (fitting >= 1) {
        XtVaSetValues(w, XmNmarginHeight, (Dimension)fitting, NULL);
    } else {
        int grown = text + border + 2;
        frame_.y -= (grown - h) / 2;
        frame_.h = grown;
        XtVaSetValues(w, XmNmarginHeight, (Dimension)1, XmNy, (Position)frame_.y, XmNheight, (Dimension)grown, NULL);
    }
    // A text field given a new font or margin takes the size of its
    // columns (20 letters) in place of the one it was placed at, unless
    // the same call asks for another size: set the frame's size again, so
    // a field keeps the width its dialog laid it out with.
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, NULL);
    if (frame_.w > 0 && (width != frame_.w || height != frame_.h))
        XtVaSetValues(w, XmNwidth, (Dimension)frame_.w, XmNheight, (Dimension)frame_.h, NULL);
}

bool VEditLine::setFont(VFont *font)
{
    if (!VControl::setFont(font))
        return false;
    fitToFont();
    return true;
}

void VEditLine::listen(Widget w, bool activate)
{
    XtAddCallback(w, XmNvalueChangedCallback, valueChanged, this);
    if (activate)
        XtAddCallback(w, XmNactivateCallback, activated, this);
}

void VEditLine::setReadOnly(bool on)
{
    if (widget_)
        XtVaSetValues(widget_, XmNeditable, !on, XmNcursorPositionVisible, !on, NULL);
}

void VEditLine::selectRange(int from, int to)
{
    if (!widget_)
        return;
    int len = sizeOfText();
    from = std::clamp(from, 0, len), to = std::clamp(to, from, len);
    XmTextSetSelection(widget_, from, to, CurrentTime);
}

const char *VEditLine::getText()
{
    if (widget_) {
        char *v = XmTextFieldGetString(widget_);
        text_.puts(v);
        XtFree(v);
    }
    return text_.gets();
}

void VEditLine::putText(const char *text)
{
    text_.puts(text);
    changed_ = false;
    putting_ = true;
    if (widget_)
        XmTextFieldSetString(widget_, const_cast<char *>(text_.gets()));
    putting_ = false;
}

void VEditLine::valueChanged(Widget, XtPointer self, XtPointer)
{
    auto *e = static_cast<VEditLine *>(self);
    // The program's own putText is not a change.
    if (e->putting_)
        return;
    e->changed_ = true;
    if (e->changeClient_ && e->changeMethod_)
        e->changeClient_->perform(e->changeMethod_, *e);
}

void VEditLine::activated(Widget, XtPointer self, XtPointer) { static_cast<VEditLine *>(self)->fire(); }

VCheckBox::VCheckBox(const VFrame &frame, VWindow *parent, const char *name, long style, const char *label)
    : VControl(frame, parent, name, style)
{
    text_.puts(label ? label : getName());
    if (parent && parent->widget())
        realizeTree();
}

void VCheckBox::build(Widget pw)
{
    XmString s = xms(text_.gets());
    // A set box shows Motif's check mark in the text's colour: its fill
    // alone (the select colour, a shade darker than a grey background)
    // left a set box hard to tell from an unset one.
    Widget w = XtVaCreateWidget(getName(), xmToggleButtonWidgetClass, pw, XmNlabelString, s, XmNset,
                                checked_ ? XmSET : XmUNSET, XmNindicatorOn, XmINDICATOR_CHECK_BOX, NULL);
    XmStringFree(s);
    XtAddCallback(w, XmNvalueChangedCallback, toggled, this);
    placeAndManage(w);
}

bool VCheckBox::isChecked() const { return widget_ ? XmToggleButtonGetState(widget_) : checked_; }

void VCheckBox::check(bool on)
{
    checked_ = on;
    if (widget_)
        XmToggleButtonSetState(widget_, on, False);
}

void VCheckBox::toggled(Widget, XtPointer self, XtPointer)
{
    auto *c = static_cast<VCheckBox *>(self);
    c->checked_ = XmToggleButtonGetState(c->widget_);
    c->fire();
}

void VControl::rebuild(VWindow *parent)
{
    // The base class's constructor may have made its own widget: ours
    // replaces it.
    if (widget_) {
        XtRemoveCallback(widget_, XmNdestroyCallback, destroyed, this);
        XtDestroyWidget(widget_);
        widget_ = nullptr;
    }
    if (parent && parent->widget())
        realizeTree();
}

VEditBox::VEditBox(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VEditLine(frame, parent, name, style | StyleHidden)
{
    style_ = style;
    rebuild(parent);
}

void VEditBox::build(Widget pw)
{
    Widget w = XtVaCreateWidget(getName(), xmTextWidgetClass, pw, XmNeditMode, XmMULTI_LINE_EDIT, XmNvalue,
                                text_.gets(), NULL);
    editAsUsersExpect(w, true);
    listen(w, false);
    placeAndManage(w);
}

VTextEditor::VTextEditor(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VEditBox(frame, parent, name, style | StyleHidden)
{
    style_ = style;
    rebuild(parent);
}

void VTextEditor::build(Widget pw)
{
    Arg a[3];
    int n = 0;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT), n++;
    XtSetArg(a[n], XmNscrollHorizontal, True), n++;
    XtSetArg(a[n], XmNscrollVertical, True), n++;
    Widget w = XmCreateScrolledText(pw, const_cast<char *>(getName()), a, n);
    editAsUsersExpect(w, true);
    XmTextSetString(w, const_cast<char *>(text_.gets()));
    listen(w, false);
    XtManageChild(w);
    // The scrolled window sits at the frame.
    XtVaSetValues(XtParent(w), XmNx, (Position)frame_.x, XmNy, (Position)frame_.y, NULL);
    if (frame_.w > 0 && frame_.h > 0)
        XtVaSetValues(XtParent(w), XmNwidth, (Dimension)frame_.w, XmNheight, (Dimension)frame_.h, NULL);
    setWidget(w);
    if (!(style_ & StyleHidden)) {
        XtManageChild(XtParent(w));
        hidden_ = false;
    }
}

void VTextEditor::selectAll()
{
    if (widget_)
        XmTextSetSelection(widget_, 0, XmTextGetLastPosition(widget_), CurrentTime);
}

void VTextEditor::deleteSelection()
{
    if (widget_)
        XmTextRemove(widget_);
}

const char *VEditBox::getText()
{
    if (widget_) {
        char *v = XmTextGetString(widget_);
        text_.puts(v);
        XtFree(v);
    }
    return text_.gets();
}

void VEditBox::putText(const char *text)
{
    text_.puts(text);
    setChanged(false);
    putting_ = true;
    if (widget_)
        XmTextSetString(widget_, const_cast<char *>(text_.gets()));
    putting_ = false;
}

VRadioButton::VRadioButton(const VFrame &frame, VWindow *parent, const char *name, long style, const char *label)
    : VCheckBox(frame, parent, name, style | StyleHidden, label)
{
    style_ = style;
    rebuild(parent);
}

void VRadioButton::build(Widget pw)
{
    XmString s = xms(text_.gets());
    Widget w = XtVaCreateWidget(getName(), xmToggleButtonWidgetClass, pw, XmNlabelString, s, XmNindicatorType,
                                XmONE_OF_MANY, NULL);
    XmStringFree(s);
    XtAddCallback(w, XmNvalueChangedCallback, toggled, this);
    placeAndManage(w);
    recoloured();
}

void VRadioButton::recoloured()
{
    // The chosen button's diamond is filled in the text's colour. Motif's
    // select colour, a shade darker than the background (and set so again
    // by every change of the background), left the chosen one of a group
    // hard to tell from the others.
    if (!widget_)
        return;
    Pixel text = 0;
    XtVaGetValues(widget_, XmNforeground, &text, NULL);
    XtVaSetValues(widget_, XmNselectColor, text, NULL);
}

void VRadioButton::toggled(Widget w, XtPointer self, XtPointer)
{
    auto *r = static_cast<VRadioButton *>(self);
    if (XmToggleButtonGetState(w) && r->getParent()) {
        const VOrdCollect &siblings = r->getParent()->children();
        for (int i = 0; i < siblings.count(); i++) {
            auto *o = siblings.idAt(i);
            if (o != r && o->isA(&VRadioButtonCls) && static_cast<VRadioButton *>(o)->group_ == r->group_)
                static_cast<VRadioButton *>(o)->check(false);
        }
    }
    r->fire();
}

VShadeControl::VShadeControl(const VFrame &frame, VWindow *parent, int shadeStyle)
    : VControl(frame, parent, nullptr, StyleDefault), shade_(shadeStyle)
{
    if (parent && parent->widget())
        realizeTree();
}

void VShadeControl::build(Widget pw)
{
    Widget w;
    bool across = shade_ == 0 || shade_ == 1, down = shade_ == 2 || shade_ == 3;
    // A control too thin for a line gets a panel instead.
    if ((across && frame_.h < 2) || (down && frame_.w < 2))
        across = down = false;
    if (across || down) {
        w = XtVaCreateWidget(getName(), xmSeparatorWidgetClass, pw, XmNorientation,
                             across ? XmHORIZONTAL : XmVERTICAL, XmNseparatorType,
                             (shade_ & 1) ? XmSHADOW_ETCHED_OUT : XmSHADOW_ETCHED_IN, NULL);
    } else {
        static const unsigned char kinds[] = {XmSHADOW_ETCHED_IN, XmSHADOW_ETCHED_OUT, XmSHADOW_IN, XmSHADOW_OUT};
        w = XtVaCreateWidget(getName(), xmFrameWidgetClass, pw, XmNshadowType, kinds[(shade_ < 4 ? 0 : shade_ - 4) & 3],
                             NULL);
    }
    placeAndManage(w);
    // A panel is a group box: it lies below the controls it frames.
    if (!across && !down && XtIsRealized(w))
        XLowerWindow(XtDisplay(w), XtWindow(w));
}

// The list box.

using Renditions = std::map<std::string, bool>;

VListBox::VListBox(const VFrame &frame, VWindow *parent, const char *name, long style)
    : VControl(frame, parent, name, style)
{
    renditions_ = new Renditions;
    if (parent && parent->widget())
        realizeTree();
}

VListBox::~VListBox()
{
    for (XmString s : pendingAppends_)
        XmStringFree(s);
    delete static_cast<Renditions *>(renditions_);
}

void VListBox::build(Widget pw)
{
    Arg a[4];
    int n = 0;
    XtSetArg(a[n], XmNselectionPolicy, XmBROWSE_SELECT), n++;
    XtSetArg(a[n], XmNscrollBarDisplayPolicy, XmSTATIC), n++;
    // The list keeps the frame's width whatever its lines are.
    if (frame_.w > 0)
        XtSetArg(a[n], XmNlistSizePolicy, XmCONSTANT), n++;
    list_ = XmCreateScrolledList(pw, const_cast<char *>(getName()), a, n);
    XtAddCallback(list_, XmNbrowseSelectionCallback, selected, this);
    XtAddCallback(list_, XmNdefaultActionCallback, defaulted, this);
    XtManageChild(list_);
    // The scrolled window is what sits at the frame.
    Widget sw = XtParent(list_);
    Arg b[4];
    n = 0;
    XtSetArg(b[n], XmNx, frame_.x), n++;
    XtSetArg(b[n], XmNy, frame_.y), n++;
    if (frame_.w > 0)
        XtSetArg(b[n], XmNwidth, frame_.w), n++;
    if (frame_.h > 0)
        XtSetArg(b[n], XmNheight, frame_.h), n++;
    XtSetValues(sw, b, n);
    setWidget(list_);
    // A list no one gives a font (a dialog's from its archive) draws in
    // its resources' font, one of one charset: in a UTF-8 locale it takes
    // that font's face in Unicode as setFont would, or "Café" would read
    // "CafÃ©".
    if (xmtext::utf8Locale()) {
        std::string own = defaultFontName(list_);
        if (!own.empty())
            useFont(own.c_str());
    }
    if (!(style_ & StyleHidden)) {
        XtManageChild(sw);
        hidden_ = false;
    }
}

namespace {
// The pixel of a colour name: computed from the visual's masks on a
// true-colour screen (no round trip per colour), else allocated.
Pixel pixelOf(Widget w, const char *colour)
{
    Display *d = XtDisplay(w);
    Screen *scr = XtScreen(w);
    Colormap cm = DefaultColormapOfScreen(scr);
    Visual *v = DefaultVisualOfScreen(scr);
    XColor c{};
    if (!XParseColor(d, cm, colour, &c))
        return BlackPixelOfScreen(scr);
    if (v->c_class == TrueColor) {
        auto part = [](unsigned short value, unsigned long mask) {
            int shift = 0, bits = 0;
            while (mask && !(mask & 1))
                mask >>= 1, shift++;
            while (mask & 1)
                mask >>= 1, bits++;
            return (static_cast<unsigned long>(value) >> (16 - bits)) << shift;
        };
        return part(c.red, v->red_mask) | part(c.green, v->green_mask) | part(c.blue, v->blue_mask);
    }
    return XAllocColor(d, cm, &c) ? c.pixel : BlackPixelOfScreen(scr);
}
}  // namespace

std::string views::latin1ForDisplay(const std::string &text)
{
    std::string out;
    bool wide = false;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c == 0xc2 || c == 0xc3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xc0) == 0x80) {
            out += char(((c & 0x1f) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3f));
            wide = true;
        } else {
            return text;   // not UTF-8, or letters Latin-1 lacks
        }
    }
    return wide ? out : text;
}

std::string VListBox::shown(const char *text) const
{
    std::string t = text ? text : "";
    // the face in Unicode draws a UTF-8 name as it is
    return latin1Names_ && !unicode_ ? views::latin1ForDisplay(t) : t;
}

std::string VListBox::fillInTag(int fillIn, void *font, const char *colour)
{
    std::string tag = "fill-in " + std::to_string(fillIn) + (colour && *colour ? std::string(" ") + colour : "");
    auto &known = *static_cast<Renditions *>(renditions_);
    if (!known.count(tag)) {
        Arg a[3];
        int n = 0;
        XtSetArg(a[n], XmNfont, font), n++;
        XtSetArg(a[n], XmNfontType, XmFONT_IS_FONT), n++;
        if (colour && *colour)
            XtSetArg(a[n], XmNrenditionForeground, pixelOf(list_, colour)), n++;
        pendingRenditions_.push_back(XmRenditionCreate(list_, const_cast<char *>(tag.c_str()), a, n));
        known[tag] = true;
        if (!pending_)
            flushRenditions();
    }
    return tag;
}

void *VListBox::compound(const char *text, const char *colour)
{
    if (unicode_ && list_ && text) {
        // Letters the face lacks, each in the nearest font that has them.
        std::vector<views::LetterRun> runs =
            views::lettersByFont(XtDisplay(list_), static_cast<XFontStruct *>(unicode_), text);
        if (runs.size() > 1 || (runs.size() == 1 && runs[0].font)) {
            XmString whole = nullptr;
            for (const views::LetterRun &run : runs) {
                XmString part;
                if (run.font) {
                    std::string tag = fillInTag(run.index, run.font, colour);
                    part = XmStringGenerate(const_cast<char *>(run.text.c_str()), nullptr, XmCHARSET_TEXT,
                                            const_cast<char *>(tag.c_str()));
                } else {
                    part = static_cast<XmString>(compound(run.text.c_str(), colour));
                }
                whole = whole ? XmStringConcatAndFree(whole, part) : part;
            }
            return whole;
        }
    }
    if (!colour || !*colour || !list_)
        return lineString(text);
    auto &known = *static_cast<Renditions *>(renditions_);
    if (!known.count(colour)) {
        // One rendition per colour, tagged with the colour's name: lines
        // name their colour by that tag. New renditions join the list's
        // render table together, once per batch of updates.
        Arg a[3];
        int n = 0;
        XtSetArg(a[n], XmNrenditionForeground, pixelOf(list_, colour)), n++;
        if (unicode_)
            XtSetArg(a[n], XmNfont, unicode_), n++;
        else
            XtSetArg(a[n], XmNfontName, fontName_.empty() ? "fixed" : fontName_.gets()), n++;
        XtSetArg(a[n], XmNfontType, XmFONT_IS_FONT), n++;
        pendingRenditions_.push_back(XmRenditionCreate(list_, const_cast<char *>(colour), a, n));
        known[colour] = true;
        if (!pending_)
            flushRenditions();
    }
    return XmStringGenerate(const_cast<char *>(text ? text : ""), nullptr, XmCHARSET_TEXT,
                            const_cast<char *>(colour));
}

void VListBox::flushRenditions()
{
    if (pendingRenditions_.empty() || !list_)
        return;
    XmRenderTable table = nullptr;
    XtVaGetValues(list_, XmNrenderTable, &table, NULL);
    XmRenderTable copy = table ? XmRenderTableCopy(table, nullptr, 0) : nullptr;
    copy = XmRenderTableAddRenditions(copy, pendingRenditions_.data(),
                                      static_cast<Cardinal>(pendingRenditions_.size()), XmMERGE_REPLACE);
    for (XmRendition r : pendingRenditions_)
        XmRenditionFree(r);
    pendingRenditions_.clear();
    XtVaSetValues(list_, XmNrenderTable, copy, NULL);
    XmRenderTableFree(copy);
}

void VListBox::appendString(const char *text, const char *colour) { insertString(-1, text, colour); }

int VListBox::lineLimit = 1 << 24;

void VListBox::insertString(int i, const char *text, const char *colour)
{
    if (!list_)
        return;
    if (count() >= lineLimit) {
        if (views::hooks().listBoxFull)
            views::hooks().listBoxFull();
        return;
    }
    XmString s = static_cast<XmString>(compound(shown(text).c_str(), colour));
    // Line by line the list would resize its scroll bar and recompute its
    // geometry for each one: inside a batch appends wait for one call.
    if (pending_ > 0 && i < 0) {
        if (pendingAppends_.empty())
            pendingBase_ = count();
        pendingAppends_.push_back(s);
        if (latin1Names_)
            originals_.push_back(text ? text : "");
        return;
    }
    flushAppends();
    XmListAddItemUnselected(list_, s, i < 0 ? 0 : i + 1);
    XmStringFree(s);
    if (latin1Names_) {
        size_t at = i < 0 ? originals_.size() : std::min(size_t(i), originals_.size());
        originals_.insert(originals_.begin() + long(at), text ? text : "");
    }
}

void VListBox::flushAppends() const
{
    if (pendingAppends_.empty() || !list_)
        return;
    XmListAddItemsUnselected(list_, pendingAppends_.data(), int(pendingAppends_.size()), 0);
    for (XmString s : pendingAppends_)
        XmStringFree(s);
    pendingAppends_.clear();
}

// A list's font in Unicode: the face of the font named in Unicode, its
// letters no taller than the font's own. With `tallLine` its line holds
// those tallest letters: Motif lays a list's lines by the font's ascent,
// which accented capitals pass ("É" of Helvetica by two rows); between
// lines that ink fell in the spacing, but the first line's was cut off
// at the list's top, where Motif clips. Null where the server has no such
// font. Loaded once a font.
static XFontStruct *listUnicodeFont(Display *d, const char *fontName, bool tallLine)
{
    static std::map<std::pair<std::string, bool>, XFontStruct *> made;
    std::pair<std::string, bool> key{fontName ? fontName : "", tallLine};
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    std::string full = xmtext::fullFontName(d, fontName);
    XFontStruct *checked = xmtext::unicodeFont(d, full.empty() ? key.first : full);
    std::string name = checked ? xmtext::fullFontName(d, checked) : "";
    XFontStruct *font = name.empty() ? nullptr : XLoadQueryFont(d, name.c_str());
    XFontStruct *own = font ? XLoadQueryFont(d, fontName) : nullptr;
    if (font && own) {
        font->max_bounds.ascent = std::min(font->max_bounds.ascent, own->max_bounds.ascent);
        font->max_bounds.descent = std::min(font->max_bounds.descent, own->max_bounds.descent);
        if (tallLine)
            font->ascent = std::max<int>(font->ascent, font->max_bounds.ascent);
    } else if (font) {
        XFreeFont(d, font);
        font = nullptr;
    }
    if (own)
        XFreeFont(d, own);
    return made[key] = font;
}

static XmRenderTable unicodeFaceTable(Widget w, XFontStruct *face)
{
    // by itself (its line is held to the font's) and by its name
    static std::map<XFontStruct *, std::string> names;
    std::string &name = names[face];
    if (name.empty())
        name = xmtext::fullFontName(XtDisplayOfObject(w), face);
    Arg a[3];
    int n = 0;
    XtSetArg(a[n], XmNfont, face), n++;
    XtSetArg(a[n], XmNfontName, const_cast<char *>(name.c_str())), n++;
    XtSetArg(a[n], XmNfontType, XmFONT_IS_FONT), n++;
    return renditionTable(w, a, n);
}

// A widget drawn in the face of a font in Unicode (nothing changes where
// the server has no such font).
static void drawInUnicodeFace(Widget w, const std::string &fontName)
{
    XFontStruct *face =
        fontName.empty() ? nullptr : listUnicodeFont(XtDisplayOfObject(w), fontName.c_str(), XmIsList(w));
    if (!face)
        return;
    XmRenderTable table = unicodeFaceTable(w, face);
    XtVaSetValues(w, XmNrenderTable, table, NULL);
    XmRenderTableFree(table);
}

static void labelInLocale(Widget w, const char *fontName)
{
    if (!w || !(XmIsLabel(w) || XmIsLabelGadget(w)) || !xmtext::utf8Locale())
        return;
    // A text of ASCII alone draws alike in either font: such labels keep
    // the font they were laid out and read in.
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, NULL);
    char *t = s ? views::textOf(s, false) : nullptr;
    bool ascii = true;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(t ? t : ""); *c && ascii; ++c)
        ascii = *c < 0x80;
    XtFree(t);
    if (s)
        XmStringFree(s);
    if (ascii)
        return;
    drawInUnicodeFace(w, fontName ? std::string(fontName) : defaultFontName(w));
}

void views::drawLocaleLetters(Widget w)
{
    if (!w || !xmtext::utf8Locale())
        return;
    if (XmIsTextField(w) || XmIsText(w)) {
        drawInLocale(w);
        return;
    }
    if (XmIsLabel(w) || XmIsLabelGadget(w)) {
        labelInLocale(w, nullptr);
        return;
    }
    if (XmIsList(w))
        drawInUnicodeFace(w, defaultFontName(w));
}

bool VListBox::setFont(VFont *font)
{
    if (!list_ || !font || !font->load())
        return false;
    useFont(font->loadedName());
    return true;
}

void VListBox::useFont(const char *fontName)
{
    fontName_.puts(fontName);
    // The default rendition carries the font; colours made from now on use
    // it too. In a UTF-8 locale a font of one charset would draw a name's
    // UTF-8 bytes one by one ("Café" as "CafÃ©"): the face in Unicode
    // draws them as letters, on a line that holds the font's tallest.
    bool wasUnicode = unicode_ != nullptr;
    unicode_ = xmtext::utf8Locale() ? listUnicodeFont(XtDisplay(list_), fontName_.gets(), true) : nullptr;
    XmRenderTable table = nullptr;
    if (unicode_) {
        table = unicodeFaceTable(list_, static_cast<XFontStruct *>(unicode_));
    } else {
        table = fontTable(list_, fontName_.gets());
    }
    static_cast<Renditions *>(renditions_)->clear();
    XtVaSetValues(list_, XmNrenderTable, table, NULL);
    XmRenderTableFree(table);
    // Names listed before the font came were shown for the other kind of
    // font (in Latin-1 letters, or in UTF-8): shown again for this one.
    if (latin1Names_ && wasUnicode != (unicode_ != nullptr)) {
        flushAppends();
        for (int i = 0; i < count() && size_t(i) < originals_.size(); ++i) {
            XmString line = static_cast<XmString>(compound(shown(originals_[size_t(i)].c_str()).c_str(), nullptr));
            XmListReplaceItemsPosUnselected(list_, &line, 1, i + 1);
            XmStringFree(line);
        }
        flushRenditions();
    }
}

bool VListBox::recolour(int i, const char *colour)
{
    if (!list_ || i < 0 || i >= count())
        return false;
    flushAppends();
    VString text = stringAt(i);
    XmString s = static_cast<XmString>(compound(shown(text.gets()).c_str(), colour));
    XmListReplaceItemsPosUnselected(list_, &s, 1, i + 1);
    XmStringFree(s);
    return true;
}

void VListBox::deleteString(int i)
{
    if (list_ && i >= 0 && i < count()) {
        flushAppends();
        XmListDeletePos(list_, i + 1);
        if (size_t(i) < originals_.size())
            originals_.erase(originals_.begin() + i);
    }
}

void VListBox::clearList()
{
    for (XmString s : pendingAppends_)
        XmStringFree(s);
    pendingAppends_.clear();
    originals_.clear();
    if (list_)
        XmListDeleteAllItems(list_);
}

int VListBox::count() const
{
    // While appends wait the widget's lines cannot change (everything that
    // changes them lets the appends join first): no query per line.
    if (!pendingAppends_.empty())
        return pendingBase_ + int(pendingAppends_.size());
    int n = 0;
    if (list_)
        XtVaGetValues(list_, XmNitemCount, &n, NULL);
    return n;
}

VString VListBox::stringAt(int i) const
{
    VString out;
    if (!list_ || i < 0 || i >= count())
        return out;
    if (latin1Names_ && size_t(i) < originals_.size()) {
        out.puts(originals_[size_t(i)].c_str());
        return out;
    }
    flushAppends();
    XmStringTable items = nullptr;
    XtVaGetValues(list_, XmNitems, &items, NULL);
    char *t = views::textOf(items[i], false);
    out.puts(t);
    XtFree(t);
    return out;
}

void VListBox::selectItem(int i, bool noScroll)
{
    if (!list_ || i < 0 || i >= count())
        return;
    flushAppends();
    XmListSelectPos(list_, i + 1, False);
    if (!noScroll) {
        int top = 0, visible = 0;
        XtVaGetValues(list_, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, NULL);
        if (i + 1 < top || i + 1 >= top + visible)
            XmListSetPos(list_, i + 1);
    }
}

int VListBox::selectedIndex() const
{
    int *pos = nullptr, n = 0;
    if (!list() || !XmListGetSelectedPos(list_, &pos, &n) || n == 0)
        return -1;
    int i = pos[0] - 1;
    XtFree(reinterpret_cast<char *>(pos));
    return i;
}

VString VListBox::selectedString() const { return stringAt(selectedIndex()); }

void VListBox::expand_strTable(int more)
{
    if (more > 0)
        reserved_ += more;
}

void VListBox::hideUpdates(bool on)
{
    if (!list_)
        return;
    // An unmapped list does no redraw work per line; colours join the
    // render table once at the end.
    bool mapped = XtIsRealized(list_);
    if (on && pending_++ == 0 && mapped)
        XtUnmapWidget(list_);
    if (!on && pending_ > 0 && --pending_ == 0) {
        flushRenditions();
        flushAppends();
        if (mapped)
            XtMapWidget(list_);
    }
}

void VListBox::selected(Widget, XtPointer self, XtPointer) { static_cast<VListBox *>(self)->fire(); }

void VListBox::defaulted(Widget, XtPointer self, XtPointer)
{
    auto *l = static_cast<VListBox *>(self);
    if (l->client_ && l->activate_)
        l->client_->perform(l->activate_, *l);
}

// Message boxes: the Motif names come from the window kind set last.

VReport::VReport(int type, const char *title, const char *text, VWindow *parent)
    : VDialog(VFrame(), parent), type_(type), title_(title), text_(text)
{
}

void VReport::build(Widget parentWidget)
{
    Widget pw = parent_ && parent_->outer() ? parent_->outer() : parentWidget;
    static const unsigned char types[] = {XmDIALOG_INFORMATION, XmDIALOG_WARNING, XmDIALOG_ERROR,
                                          XmDIALOG_WORKING};
    Arg a[4];
    int n = 0;
    XtSetArg(a[n], XmNdialogType, types[type_ >= 0 && type_ < 4 ? type_ : 0]), n++;
    XtSetArg(a[n], XmNautoUnmanage, False), n++;
    XtSetArg(a[n], XmNdefaultPosition, frame_.x == 0 && frame_.y == 0), n++;
    box_ = XmCreateMessageDialog(pw, const_cast<char *>(getName()), a, n);
    shell_ = XtParent(box_);
    XtVaSetValues(shell_, XmNdeleteResponse, XmDO_NOTHING, XmNtitle, title_.gets(), NULL);
    if (frame_.x || frame_.y)
        XtVaSetValues(shell_, XmNx, (Position)frame_.x, XmNy, (Position)frame_.y, NULL);
    // The text goes in as it is: never a format.
    setLabel(box_, XmNmessageString, text_.gets());
    setLabel(XmMessageBoxGetChild(box_, XmDIALOG_OK_BUTTON), XmNlabelString,
             views::translate("PUSHBTTN_OK_TXT", "OK"));
    XtUnmanageChild(XmMessageBoxGetChild(box_, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(box_, XmDIALOG_HELP_BUTTON));
    Widget msg = XmMessageBoxGetChild(box_, XmDIALOG_MESSAGE_LABEL);
    applyFontList(&msg, 1);
    setLabel(box_, XmNmessageString, wrapToScreen(msg, text_.gets()).c_str());
    XtAddCallback(box_, XmNokCallback, pressed, this);
    Atom del = XmInternAtom(XtDisplay(shell_), const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell_, del, [](Widget, XtPointer self, XtPointer) {
        static_cast<VReport *>(self)->ok();
    }, this);
    setWidget(box_);
}

void VReport::pressed(Widget, XtPointer self, XtPointer) { static_cast<VReport *>(self)->ok(); }

void VReport::message(int type, const char *title, const char *text, VWindow *parent)
{
    VReport r(type, title, text, parent);
    r.modal();
}

VYesNo::VYesNo(int type, bool withCancel, int defaultAnswer, const char *text, const char *title, VWindow *parent)
    : VDialog(VFrame(), parent), type_(type), withCancel_(withCancel), default_(defaultAnswer), title_(title),
      text_(text)
{
}

void VYesNo::build(Widget parentWidget)
{
    Widget pw = parent_ && parent_->outer() ? parent_->outer() : parentWidget;
    Arg a[4];
    int n = 0;
    XtSetArg(a[n], XmNautoUnmanage, False), n++;
    XtSetArg(a[n], XmNdefaultButtonType, default_ ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON), n++;
    box_ = XmCreateQuestionDialog(pw, const_cast<char *>(getName()), a, n);
    shell_ = XtParent(box_);
    XtVaSetValues(shell_, XmNdeleteResponse, XmDO_NOTHING, XmNtitle, title_.gets(), NULL);
    setLabel(box_, XmNmessageString, text_.gets());
    Widget yes = XmMessageBoxGetChild(box_, XmDIALOG_OK_BUTTON);
    Widget no = XmMessageBoxGetChild(box_, XmDIALOG_CANCEL_BUTTON);
    Widget cancel = XmMessageBoxGetChild(box_, XmDIALOG_HELP_BUTTON);
    setLabel(yes, XmNlabelString, views::translate("PUSHBTTN_YES_TXT", "Yes"));
    setLabel(no, XmNlabelString, views::translate("PUSHBTTN_NO_TXT", "No"));
    setLabel(cancel, XmNlabelString, views::translate("PUSHBTTN_CANCEL_TXT", "Cancel"));
    // Escape presses Cancel where the question offers it, and No where it
    // does not (as the window's close answers). Motif's own Escape goes to
    // its Cancel child, which carries No here: Escape left the program
    // without saving when the user meant to stay.
    if (!withCancel_) {
        XtUnmanageChild(cancel);
    } else {
        static bool added = false;
        if (!added) {
            static XtActionsRec actions[] = {{const_cast<char *>("vyesnoCancel"), pressCancel}};
            XtAppAddActions(XtWidgetToApplicationContext(box_), actions, 1);
            added = true;
        }
        XtVaSetValues(box_, XmNuserData, (XtPointer)this, NULL);
        // Parsed for each box: Xt lets a table go with the widgets it was
        // put on, and a kept one broke the next box.
        for (Widget w : {box_, yes, no, cancel})
            XtOverrideTranslations(w, XtParseTranslationTable("<Key>osfCancel: vyesnoCancel()"));
    }
    Widget fonted[] = {XmMessageBoxGetChild(box_, XmDIALOG_MESSAGE_LABEL), yes, no, cancel};
    applyFontList(fonted, 4);
    setLabel(box_, XmNmessageString, wrapToScreen(fonted[0], text_.gets()).c_str());
    XtAddCallback(box_, XmNokCallback, pressed, this);
    XtAddCallback(box_, XmNcancelCallback, pressed, this);
    XtAddCallback(box_, XmNhelpCallback, pressed, this);
    Atom del = XmInternAtom(XtDisplay(shell_), const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(shell_, del, [](Widget, XtPointer self, XtPointer) {
        auto *q = static_cast<VYesNo *>(self);
        q->result_ = q->withCancel_ ? -1 : 0;
        q->endModal();
    }, this);
    setWidget(box_);
}

void VYesNo::pressCancel(Widget w, XEvent *, String *, Cardinal *)
{
    while (w && !XmIsMessageBox(w))
        w = XtParent(w);
    XtPointer self = nullptr;
    if (w)
        XtVaGetValues(w, XmNuserData, &self, NULL);
    if (auto *q = static_cast<VYesNo *>(self)) {
        q->result_ = -1;
        q->endModal();
    }
}

void VYesNo::pressed(Widget, XtPointer self, XtPointer data)
{
    auto *q = static_cast<VYesNo *>(self);
    auto *cb = static_cast<XmAnyCallbackStruct *>(data);
    q->result_ = cb->reason == XmCR_OK ? 1 : cb->reason == XmCR_CANCEL ? 0 : -1;
    q->endModal();
}

int VYesNo::question(const char *text, const char *title, VWindow *parent, bool withCancel)
{
    VYesNo q(0, withCancel, 1, text, title, parent);
    q.realize();
    q.modal();
    return static_cast<int>(q.result());
}

char *VInput::dialog(const char *title, const char *prompt, const char *initial, VWindow *parent)
{
    Widget pw = parent && parent->outer() ? parent->outer() : notifier.topLevel();
    if (!pw)
        return nullptr;
    struct Run : VDialog {
        Widget box = nullptr;
        char *answer = nullptr;
    } run;
    Arg a[2];
    XtSetArg(a[0], XmNautoUnmanage, False);
    Widget box = XmCreatePromptDialog(pw, motif_qrk_resource, a, 1);
    XtVaSetValues(XtParent(box), XmNtitle, title ? title : "", XmNdeleteResponse, XmDO_NOTHING, NULL);
    setLabel(box, XmNselectionLabelString, prompt);
    setLabel(box, XmNtextString, initial);
    setLabel(XmSelectionBoxGetChild(box, XmDIALOG_OK_BUTTON), XmNlabelString,
             views::translate("PUSHBTTN_OK_TXT", "OK"));
    setLabel(XmSelectionBoxGetChild(box, XmDIALOG_CANCEL_BUTTON), XmNlabelString,
             views::translate("PUSHBTTN_CANCEL_TXT", "Cancel"));
    XtUnmanageChild(XmSelectionBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    Widget fonted[] = {XmSelectionBoxGetChild(box, XmDIALOG_TEXT),
                       XmSelectionBoxGetChild(box, XmDIALOG_SELECTION_LABEL)};
    applyFontList(fonted, 2);
    auto done = [](Widget w, XtPointer self, XtPointer data) {
        auto *r = static_cast<Run *>(self);
        auto *cb = static_cast<XmSelectionBoxCallbackStruct *>(data);
        if (cb->reason == XmCR_OK) {
            char *t = XmTextFieldGetString(XmSelectionBoxGetChild(w, XmDIALOG_TEXT));
            r->answer = new char[strlen(t) + 1];
            strcpy(r->answer, t);
            XtFree(t);
        }
        notifier.endModal(r);
    };
    XtAddCallback(box, XmNokCallback, done, &run);
    XtAddCallback(box, XmNcancelCallback, done, &run);
    run.box = box;
    XtManageChild(box);
    notifier.startModal(&run);
    XtDestroyWidget(XtParent(box));
    return run.answer;
}
