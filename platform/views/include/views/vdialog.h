// Dialogs and their controls. A VDialog is a dialog shell holding a bulletin
// board: controls sit at their frames in pixels, in creation order. Dialogs
// may run modally (also from inside a constructor); a dialog may delete
// itself in its own call-back through deleteLater().
#pragma once

#include "views/vnotifier.h"
#include "views/vwindow.h"

class VFont;
class VButton;
class VControlHelp;

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>
#include <cstring>
#include <string>
#include <vector>

// A window of its own on the screen above its parent (a dialog, a box).
class VPopupWindow : public VWindow {
    V_DECLARE_CLASS(VPopupWindow)
public:
    VPopupWindow() = default;
    VPopupWindow(const VFrame &frame, VWindow *parent, long style) : VWindow(frame, parent, style) {}
    // The title the window manager shows.
    virtual void setTitle(const char *title);
    // Position and size from the parent window's top-left corner (from the
    // screen's without a parent).
    void getRel(int *x, int *y, int *w, int *h) const;
};

class VDialog : public VPopupWindow {
    V_DECLARE_CLASS(VDialog)
public:
    VDialog() = default;
    VDialog(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    ~VDialog() override;
    // Makes the widgets now (constructors of subclasses that add controls
    // call this first).
    void realize();
    Widget outer() const override { return shell_; }
    void show(int on = 1) override;
    void setTitle(const char *title) override;
    // Takes the frame and parent of an archive entry (before its controls).
    void fillFromArchive(const VFrame &frame, VWindow *parent);

    // The button Return presses (null: none).
    void setDefButton(VButton *button);

    // Full-application modal run: the no-entry cursor on every window, an
    // exclusive grab, then the notifier's nested loop until endModal.
    virtual long modal();
    virtual void endModal();
    static int modalDepth();
    // Ending a modal run with a result.
    void ok() { result_ = 1, endModal(); }
    void cancel() { result_ = 0, endModal(); }
    long okPressed(VObject &) { ok(); return 1; }
    long cancelPressed(VObject &) { cancel(); return 1; }
    long result() const { return result_; }
    bool isModal() const { return modal_; }
    // The window manager's Close: cancel while modal.
    bool close() override;
    // The program ends: a modal run ends cancelled, and the dialog goes.
    bool quit() override;

protected:
    void build(Widget parentWidget) override;
    Widget shell_ = nullptr;
    long result_ = 0;
    bool modal_ = false;
    bool grabbed_ = false;

private:
    static void wmClose(Widget, XtPointer self, XtPointer);
};

// A control inside a window: one Motif widget at its frame.
class VControl : public VWindow {
    V_DECLARE_CLASS(VControl)
public:
    VControl(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    void uponClick(VObject *client, method m) { client_ = client, method_ = m; }
    // Calls the click call-back as a press of the control would.
    void clicked() { fire(); }
    // A disabled control is greyed and takes no input.
    void enable(bool on);
    bool isEnabled() const { return enabled_; }
    // The font of the control's text; false when the font cannot be loaded
    // or the control has no widget yet. The control does not own it.
    virtual bool setFont(VFont *font);
    // The visible text (label, field or toggle).
    virtual const char *getText();
    virtual void putText(const char *text);
    // Balloon help: the helper that shows it (not owned) and the control's
    // text in it (kept, so a control whose widgets come later gets it too).
    void setControlHelp(VControlHelp *help) { help_ = help; }
    VControlHelp *controlHelp() const { return help_; }
    void setControlHelpMsg(const char *text, VWindow *control = nullptr);
    const char *controlHelpMsg() const { return helpText_.gets(); }

protected:
    void placeAndManage(Widget w);
    VControlHelp *help_ = nullptr;
    VString helpText_;
    // For subclasses of a concrete control: drops the base's widget and
    // makes this class's.
    void rebuild(VWindow *parent);
    void fire();
    VObject *client_ = nullptr;
    method method_ = nullptr;
    VString text_;
    bool enabled_ = true;
};

class VButton : public VControl {
    V_DECLARE_CLASS(VButton)
public:
    VButton(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault,
            const char *label = nullptr);

protected:
    void build(Widget parentWidget) override;

private:
    static void activated(Widget, XtPointer self, XtPointer);
};

// A push button that may be shown as its dialog's default button and be
// highlighted (drawn pressed in) by the program.
class VPushButton : public VButton {
    V_DECLARE_CLASS(VPushButton)
public:
    VPushButton(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault,
                const char *label = nullptr);
    // Shows the default button's frame (and, in a dialog, makes Return
    // press it).
    void setDefault(bool on);
    bool isDefault() const { return default_; }
    // Drawn pressed in while on.
    void hilite(bool on);
    bool hilited() const { return hilite_; }

protected:
    void build(Widget parentWidget) override;

private:
    void apply();
    bool default_ = false, hilite_ = false;
};

class VTextBox : public VControl {
    V_DECLARE_CLASS(VTextBox)
public:
    VTextBox(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault,
             const char *label = nullptr);

protected:
    void build(Widget parentWidget) override;
};

class VEditLine : public VControl {
    V_DECLARE_CLASS(VEditLine)
public:
    VEditLine(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    const char *getText() override;
    void putText(const char *text) override;
    // Called (client, method) on every change of the text.
    void uponChange(VObject *client, method m) { changeClient_ = client, changeMethod_ = m; }
    // Whether the user changed the text since it was last put or reset.
    bool changed() const { return changed_; }
    void setChanged(bool on) { changed_ = on; }
    int sizeOfText() { return int(strlen(getText())); }
    void setReadOnly(bool on);
    // Selects characters [from, to) (to past the end: to the end).
    void selectRange(int from, int to);
    // A field lower than its font needs shows its letters cut: its inner
    // margin shrinks first, then the field grows (about its middle) until
    // the font fits. Run when it is built and when its font changes.
    void fitToFont();
    // The font, and the field fitted to it: a field fitted to the font it
    // was built with and given a taller one later (a window's own font)
    // left the lowest row of its descenders out.
    bool setFont(VFont *font) override;

protected:
    void build(Widget parentWidget) override;
    // For subclasses' widgets: the change and Return call-backs.
    void listen(Widget w, bool activate);
    bool putting_ = false;

private:
    static void valueChanged(Widget, XtPointer self, XtPointer);
    static void activated(Widget, XtPointer self, XtPointer);
    VObject *changeClient_ = nullptr;
    method changeMethod_ = nullptr;
    bool changed_ = false;
};

class VCheckBox : public VControl {
    V_DECLARE_CLASS(VCheckBox)
public:
    VCheckBox(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault,
              const char *label = nullptr);
    bool isChecked() const;
    void check(bool on);

protected:
    void build(Widget parentWidget) override;

private:
    static void toggled(Widget, XtPointer self, XtPointer);
    bool checked_ = false;
};

// A multi-line text field.
class VEditBox : public VEditLine {
    V_DECLARE_CLASS(VEditBox)
public:
    VEditBox(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    const char *getText() override;
    void putText(const char *text) override;

protected:
    void build(Widget parentWidget) override;
};

// A check box that belongs to a group: checking it unchecks the buttons of
// the same group and parent.
class VRadioButton : public VCheckBox {
    V_DECLARE_CLASS(VRadioButton)
public:
    VRadioButton(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault,
                 const char *label = nullptr);
    void setGroup(short group) { group_ = group; }
    short group() const { return group_; }

protected:
    void build(Widget parentWidget) override;
    void recoloured() override;

private:
    static void toggled(Widget, XtPointer self, XtPointer);
    short group_ = 0;
};

// Drawn lines and panels: styles 0-3 a line through the middle (0, 1
// across; 2, 3 down), 4-7 a panel over the whole control.
class VShadeControl : public VControl {
    V_DECLARE_CLASS(VShadeControl)
public:
    VShadeControl(const VFrame &frame, VWindow *parent, int shadeStyle = 4);
    int shadeStyle() const { return shade_; }

protected:
    void build(Widget parentWidget) override;

private:
    int shade_;
};

// A multi-line text with both scroll bars.
class VTextEditor : public VEditBox {
    V_DECLARE_CLASS(VTextEditor)
public:
    VTextEditor(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    // The scrolled window around the text: what sits at the frame.
    Widget outer() const override { return widget_ ? XtParent(widget_) : nullptr; }
    void selectAll();
    // Deletes the selected text (a user's change).
    void deleteSelection();

protected:
    void build(Widget parentWidget) override;
};

namespace views {
// A text in UTF-8 (a file name, as they come) in its Latin-1 letters, for
// a list drawn with one Latin-1 font; a text that is not UTF-8, or has
// letters Latin-1 lacks, is given back as it is.
std::string latin1ForDisplay(const std::string &text);
// A widget the kit did not build itself (a file dialog's fields and
// lists, a menu's items) drawn in the locale's letters: in a UTF-8 locale
// a field, list or label in its resources' font of one charset would
// show a name's UTF-8 bytes one by one; it takes the face of that font in
// Unicode, as the kit's own fields, lists and labels do.
void drawLocaleLetters(Widget w);
}  // namespace views

// A list of text lines (a scrolled Motif list). Per-line colours are
// renditions of the list's render table, one per colour.
class VListBox : public VControl {
    V_DECLARE_CLASS(VListBox)
public:
    VListBox(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    ~VListBox() override;
    void appendString(const char *text, const char *colour = nullptr);
    void insertString(int i, const char *text, const char *colour = nullptr);
    void deleteString(int i);
    void clearList();
    int count() const;
    // A copy of line i's text (empty when out of range).
    VString stringAt(int i) const;
    // Selects line i (0-based); noScroll keeps the view where it is.
    virtual void selectItem(int i, bool noScroll = false);
    int selectedIndex() const;
    VString selectedString() const;
    // client's select method on a selection, activate on a double click or
    // Return; both get the list as argument and read selectedIndex().
    void uponClick(VObject *client, method select, method activate = nullptr)
    {
        client_ = client, method_ = select, activate_ = activate;
    }
    // Batch changes without redrawing each line. Lines appended inside a
    // batch join the list together when it ends (or as soon as anything
    // looks at the list's items), in one call.
    void hideUpdates(bool on);
    // refresh(0) stops redrawing for a batch of changes, refresh(1) draws
    // the list again; the pairs nest.
    void refresh(int on) { hideUpdates(!on); }
    // Room for `more` lines to come (a hint: the list grows by itself).
    void expand_strTable(int more);
    int reservedLines() const { return reserved_; }
    // The first selected line (-1: none).
    int selectedItem() const { return selectedIndex(); }
    // The list widget, holding every line appended so far.
    Widget list() const
    {
        flushAppends();
        return list_;
    }
    // The scrolled window around the list: what sits at the frame.
    Widget outer() const override { return widget_ ? XtParent(widget_) : nullptr; }
    // Gives line i the colour (a colour name, "#rrggbb"; null or empty: the
    // list's own foreground), keeping its text. False when there is no line i.
    bool recolour(int i, const char *colour);
    // The most lines a list takes; a line past it is refused and the
    // list-full hook told.
    static int lineLimit;
    // The list's font (the default of every line, coloured ones included);
    // false when the font cannot be loaded. The list does not own it.
    bool setFont(VFont *font) override;
    // A list of file names: the list's font is a Latin-1 one in every
    // locale, so a name in UTF-8 is shown in its Latin-1 letters (when it
    // has them all), while stringAt and selectedString still give each
    // line as it came, for the program to open or ask about. Set it while
    // the list is empty.
    void showNamesInLatin1(bool on) { latin1Names_ = on; }

protected:
    void build(Widget parentWidget) override;

private:
    void *compound(const char *text, const char *colour);
    // Line i's text as the list shows it.
    std::string shown(const char *text) const;
    bool latin1Names_ = false;
    // The lines as they came, while they are shown in Latin-1.
    std::vector<std::string> originals_;
    VString fontName_;
    // The font of that name the list's default, for the locale (setFont's
    // work once the font is loaded).
    void useFont(const char *fontName);
    // In a UTF-8 locale the font's face in Unicode (an XFontStruct), which
    // draws the lines' letters as themselves; null elsewhere. Letters it
    // lacks come from fill-in fonts, each a rendition of its own.
    void *unicode_ = nullptr;
    // The rendition tag of a fill-in font (its number) in a colour's.
    std::string fillInTag(int fillIn, void *font, const char *colour);
    void flushRenditions();
    std::vector<XmRendition> pendingRenditions_;
    // Appended in the current batch, not yet in the widget.
    void flushAppends() const;
    mutable std::vector<XmString> pendingAppends_;
    // The widget's line count when the first of the waiting appends came.
    int pendingBase_ = 0;
    static void selected(Widget, XtPointer self, XtPointer);
    static void defaulted(Widget, XtPointer self, XtPointer);
    Widget list_ = nullptr;
    method activate_ = nullptr;
    void *renditions_ = nullptr;   // colour name -> rendition tag set
    int pending_ = 0;
    int reserved_ = 0;
};

// A list in which any number of lines may be selected (a click toggles a
// line).
class VMultiListBox : public VListBox {
    V_DECLARE_CLASS(VMultiListBox)
public:
    VMultiListBox(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    // The selected lines (0-based), in list order.
    std::vector<int> selectedIndices() const;
    int selectedCount() const;
    void selectAll(bool on);

protected:
    void build(Widget parentWidget) override;
};

// A scroll bar, horizontal unless StyleVertical. Positions run from the
// minimum to the maximum less the page.
class VScrollBar : public VControl {
    V_DECLARE_CLASS(VScrollBar)
public:
    VScrollBar(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    // Note the order: maximum, minimum, line step, page step.
    void setValues(int max, int min, int line, int page);
    void setPos(int position);
    int getPos() const;
    // client's method is called with the scroll bar on every change of the
    // position by the user (and by setPos while notifying is on); while
    // tracking, also during a drag of the slider.
    void uponChange(VObject *client, method m) { client_ = client, method_ = m; }
    void notify(bool on) { notify_ = on; }
    void tracking(bool on) { tracking_ = on; }
    bool isTracking() const { return tracking_; }
    // A position reported while the slider is dragged: with tracking on it
    // becomes the position and the change call-back hears of it.
    virtual void track(int position);

protected:
    void build(Widget parentWidget) override;

private:
    static void changed(Widget, XtPointer self, XtPointer data);
    bool notify_ = true, tracking_ = false;
    int pos_ = 0, min_ = 0, max_ = 100, line_ = 1, page_ = 10;
};

// A text field with a drop-down list of choices; the text may also be typed.
class VComboBox : public VControl {
    V_DECLARE_CLASS(VComboBox)
public:
    VComboBox(const VFrame &frame, VWindow *parent, const char *name = nullptr, long style = StyleDefault);
    void addItem(const char *text);
    void clearItems();
    int count() const;
    const char *getText() override;
    void putText(const char *text) override;
    // Chooses item i as a user would (the change call-back runs).
    void selectItem(int i);
    // client's method on every choice from the list.
    void uponChange(VObject *client, method m) { client_ = client, method_ = m; }
    Widget textField() const;

protected:
    void build(Widget parentWidget) override;

private:
    static void chosen(Widget, XtPointer self, XtPointer);
    VString cached_;
};

// The kit's message box: types 0 information, 1 warning, 2 error, 3 working.
class VReport : public VDialog {
    V_DECLARE_CLASS(VReport)
public:
    VReport(int type, const char *title, const char *text, VWindow *parent = nullptr);
    // Shows the text verbatim and waits for OK.
    static void message(int type, const char *title, const char *text, VWindow *parent = nullptr);
    Widget messageBox() const { return box_; }

protected:
    void build(Widget parentWidget) override;

private:
    static void pressed(Widget, XtPointer self, XtPointer);
    int type_;
    VString title_, text_;
    Widget box_ = nullptr;
};

// A yes/no question, with an optional Cancel: answers 1 yes, 0 no, -1 cancel.
class VYesNo : public VDialog {
    V_DECLARE_CLASS(VYesNo)
public:
    VYesNo(int type, bool withCancel, int defaultAnswer, const char *text, const char *title,
           VWindow *parent = nullptr);
    static int question(const char *text, const char *title = nullptr, VWindow *parent = nullptr,
                        bool withCancel = false);
    Widget messageBox() const { return box_; }

protected:
    void build(Widget parentWidget) override;

private:
    static void pressed(Widget, XtPointer self, XtPointer);
    static void pressCancel(Widget w, XEvent *e, String *, Cardinal *);   // Escape's action
    int type_;
    bool withCancel_;
    int default_;
    VString title_, text_;
    Widget box_ = nullptr;
};

// A one-line text input: answers a new[] copy of the text, or null on Cancel.
class VInput : public VDialog {
    V_DECLARE_CLASS(VInput)
public:
    static char *dialog(const char *title, const char *prompt, const char *initial, VWindow *parent = nullptr);
};

// The file dialog: a Motif file selection box whose list is built by the
// kit (regular files, or executables), filtered by a wildcard pattern.
class VFileSelect : public VDialog {
    V_DECLARE_CLASS(VFileSelect)
public:
    // Answers a new[] copy of the chosen path, or null on Cancel. `addLabel`
    // makes the Help button an extra button; kind 1 lists executables. A
    // prompt replaces the label above the selection field.
    static char *dialog(const char *start, const char *filter, const char *title, VWindow *parent,
                        int x, int y, const char *addLabel = nullptr, int kind = 0, const char *prompt = nullptr);
    void fileSelectEvent(XtPointer callData);
    Widget box() const { return box_; }

    // The load routes of the extra button, recognised by its translated
    // label: "DLLs" and "Add DLL" end the dialog with the chosen file,
    // "Add Module" hands the file over and keeps the dialog open. The
    // navigator's load selections set the route; unset: an ordinary end.
    enum LoadRoute { RouteDlls = 1, RouteAddDll = 2, RouteAddModule = 3 };
    static void (*loadRoute)(int route, const char *selection);

protected:
    VFileSelect(const char *title, VWindow *parent, const char *addLabel, int kind);
    void build(Widget parentWidget) override;

private:
    static void event(Widget, XtPointer self, XtPointer data);
    VString title_, addLabel_, selection_;
    bool hasAdd_;
    int kind_;
    Widget box_ = nullptr;
};

namespace views {
// True when `path` is a regular file (kind 0) or one with an execute bit (kind 1).
bool isValidFile(const char *path, int kind);
// The list the file dialog's search built last (full paths, in byte order).
const std::vector<std::string> &lastFileList();
// The anchored regular expression of a wildcard pattern: * any text, ? any
// character, @ the repetition operator; other characters keep their meaning.
std::string wildcardToRegex(const char *pattern);
// The paths the file dialog lists for directory `dir` and wildcard
// `pattern`: names passing the pattern filter (the hooks' filter when set)
// that are valid files of `kind`, in byte order. A directory that cannot be
// opened, or an invalid pattern, lists nothing.
std::vector<std::string> listFiles(const char *dir, const char *pattern, int kind);
}  // namespace views

// Search procedures of the file dialog (its fileSearchProc).
void findFiles(Widget w, XtPointer data);
void findExecutables(Widget w, XtPointer data);
void findRequiredFiles(Widget w, XtPointer data, int kind);

extern VClass VPopupWindowCls, VPushButtonCls, VTextEditorCls, VEditBoxCls, VRadioButtonCls, VShadeControlCls, VMultiListBoxCls, VScrollBarCls, VComboBoxCls;
extern VClass VDialogCls, VControlCls, VButtonCls, VTextBoxCls, VEditLineCls, VCheckBoxCls, VListBoxCls,
    VReportCls, VYesNoCls, VInputCls, VFileSelectCls;
