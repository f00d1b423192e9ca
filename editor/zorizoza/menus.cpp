// The menu bar, the command dispatcher and the dialogs, all created once at
// start-up and shown on demand.
#include "editor.h"

#include <xmtext/xmtext.h>

#include <Xm/CascadeB.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <cstdio>

namespace rivuv {

namespace {

// A triangle with an exclamation mark.
const unsigned char warning_bits[] = {
    0x00, 0x80, 0x01, 0x00, 0x00, 0xc0, 0x03, 0x00, 0x00, 0xc0, 0x03, 0x00, 0x00, 0x60, 0x06, 0x00,
    0x00, 0x60, 0x06, 0x00, 0x00, 0x30, 0x0c, 0x00, 0x00, 0x30, 0x0c, 0x00, 0x00, 0x98, 0x19, 0x00,
    0x00, 0xd8, 0x1b, 0x00, 0x00, 0xcc, 0x33, 0x00, 0x00, 0xcc, 0x33, 0x00, 0x00, 0xc6, 0x63, 0x00,
    0x00, 0xc6, 0x63, 0x00, 0x00, 0xc3, 0xc3, 0x00, 0x00, 0xc3, 0xc3, 0x00, 0x80, 0xc1, 0x83, 0x01,
    0x80, 0xc1, 0x83, 0x01, 0xc0, 0x80, 0x01, 0x03, 0xc0, 0x80, 0x01, 0x03, 0x60, 0x80, 0x01, 0x06,
    0x60, 0x80, 0x01, 0x06, 0x30, 0x00, 0x00, 0x0c, 0x30, 0xc0, 0x03, 0x0c, 0x18, 0xc0, 0x03, 0x18,
    0x18, 0x80, 0x01, 0x18, 0x0c, 0x00, 0x00, 0x30, 0x0c, 0x00, 0x00, 0x30, 0xfe, 0xff, 0xff, 0x7f,
    0xfe, 0xff, 0xff, 0x7f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// Must hold exactly 32 rows of 4 bytes, 128 in all, because installImage is given no length and
// describes a fixed 32 by 32 bitmap.
const unsigned char rivuv_bits[] = {
    0xff, 0xff, 0xff, 0xff, 0x01, 0x00, 0x00, 0x80, 0xfd, 0xff, 0xff, 0xbf, 0x05, 0x00, 0x00, 0xa0,
    0xf5, 0xff, 0x0f, 0xa0, 0x05, 0x00, 0x00, 0xa0, 0xf5, 0xff, 0xff, 0xa1, 0x05, 0x00, 0x00, 0xa0,
    0xf5, 0x3f, 0x00, 0xa0, 0x05, 0x00, 0x00, 0xa0, 0xf5, 0xff, 0xff, 0xa7, 0x05, 0x00, 0x00, 0xa0,
    0xf5, 0xff, 0x03, 0xa0, 0x05, 0x00, 0x00, 0xa0, 0xf5, 0xff, 0xff, 0xa0, 0x05, 0x00, 0x00, 0xa0,
    0xf5, 0x0f, 0x00, 0xa0, 0x05, 0x00, 0x00, 0xa0, 0xf5, 0xff, 0x7f, 0xa0, 0x05, 0x00, 0x00, 0xa0,
    0xf5, 0xff, 0xff, 0xa3, 0x05, 0x00, 0x00, 0xa0, 0xf5, 0xff, 0x00, 0xa0, 0x05, 0x00, 0x00, 0xa0,
    0x05, 0x00, 0x00, 0xa0, 0x05, 0x00, 0x00, 0xa0, 0xfd, 0xff, 0xff, 0xbf, 0x01, 0x00, 0x00, 0x80,
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Puts a bitmap into Motif's image cache under a name, from which XmGetPixmap later makes a pixmap
// in the colours asked for. The cache keeps the pointer to the XImage and does not copy it, so
// both the structure and the bits must live as long as the program. That is why the structure
// comes from the heap and is not freed, and why the bits must be static.
void installImage(const char *name, const unsigned char *bits)
{
    auto *img = reinterpret_cast<XImage *>(XtMalloc(sizeof(XImage)));
    *img = XImage{};
    // The geometry is fixed here and has to agree with bytes_per_line below: 32 pixels at 8 to a
    // byte make 4 bytes a row, and 32 rows make 128 bytes.
    img->width = 32;
    img->height = 32;
    img->data = (char *)bits;
    img->depth = 1;
    img->xoffset = 0;
    // A one-plane XYBitmap carries no colours of its own. Set bits take the foreground and clear
    // bits the background that are passed to XmGetPixmap.
    img->format = XYBitmap;
    img->byte_order = LSBFirst;
    img->bitmap_unit = 8;
    // Within a byte the lowest bit is the leftmost pixel, the order X bitmap data uses; the other
    // order would mirror each group of eight pixels.
    img->bitmap_bit_order = LSBFirst;
    img->bitmap_pad = 8;
    img->bytes_per_line = 4;
    // XInitImage fills in the image's function pointers from the fields above, so it has to come
    // after them and before Motif reads the image.
    XInitImage(img);
    XmInstallImage(img, (char *)name);
}

// One row of a menu table. A code of 0 turns the row into a separator and its other fields are
// then ignored, so a real command needs a nonzero code. When keep is set, pulldown stores the
// button's widget there.
struct Item {
    const char *label;
    const char *name;  // widget name; the label when null
    char mnemonic;
    int code;          // 0: a separator
    bool sensitive;
    Widget *keep;
};

// Builds one menu from its table and hangs it on the bar. The result is the cascade button on the
// bar, not the menu pane, because that is what XmNmenuHelpWidget wants. The table is read only
// during the call, so it may be a local array of the caller; what the keep pointers aim at must
// outlive it.
Widget pulldown(Widget bar, const char *label, char mnemonic, const char *name, const Item *items, size_t n)
{
    Arg a[1];
    XtSetArg(a[0], XmNtearOffModel, XmTEAR_OFF_ENABLED);
    Widget menu = XmCreatePulldownMenu(bar, (String)name, a, 1);
    for (size_t i = 0; i < n; i++) {
        const Item &it = items[i];
        if (!it.code) {
            XtVaCreateManagedWidget("separator", xmSeparatorWidgetClass, menu, NULL);
            continue;
        }
        XmString s = xms(it.label);
        // The widget name is what resource files match on, where a dot separates components. A
        // label such as "Save As..." therefore needs a name of its own, here "SaveAs", while
        // "Open" can serve as both.
        Widget b = XtVaCreateManagedWidget(it.name ? it.name : it.label, xmPushButtonWidgetClass, menu,
                                           XmNlabelString, s, XmNmnemonic, KeySym(it.mnemonic), NULL);
        XmStringFree(s);
        // The code travels inside the client data pointer, widened to long first so that the
        // integer has a pointer's size. menuCB undoes the same casts.
        XtAddCallback(b, XmNactivateCallback, menuCB, (XtPointer)(long)it.code);
        XtSetSensitive(b, it.sensitive);
        if (it.keep)
            *it.keep = b;
    }
    // The cascade button is created after the pane because XmNsubMenuId needs the finished menu
    // widget to link the two.
    XmString s = xms(label);
    Widget c = XtVaCreateManagedWidget(label, xmCascadeButtonWidgetClass, bar, XmNlabelString, s,
                                       XmNmnemonic, KeySym(mnemonic), XmNsubMenuId, menu, NULL);
    XmStringFree(s);
    return c;
}

// The four callbacks here join Motif's buttons to the dialog handlers, with the dialog's code as
// client data. Accepting also hands on the widget and Motif's callback structure, while applying
// and cancelling pass only the code.
void acceptCB(Widget w, XtPointer code, XtPointer cbs) { dialogAccept(int(long(code)), w, cbs); }
void applyCB(Widget, XtPointer code, XtPointer) { dialogApply(int(long(code))); }
void cancelCB(Widget, XtPointer code, XtPointer) { dialogCancel(int(long(code))); }
// The widget passed in is the dialog box on which the callback was registered, and unmanaging it
// takes its dialog shell off the screen. The dialog still exists and can be shown again.
void unmanageCB(Widget w, XtPointer, XtPointer) { XtUnmanageChild(w); }

// Appends the modal style to an argument list under construction and advances n. The caller's
// array needs a free slot at a[n]. While such a dialog is up, the application's other windows take
// no input.
void modal(Arg *a, int &n)
{
    XtSetArg(a[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
}

// Takes a standard part out of a selection, prompt or file selection box. The part is unmanaged,
// not destroyed, so it can be managed again later. A part that the box does not have comes back
// null and is skipped.
void hide(Widget box, unsigned char child)
{
    Widget c = XmSelectionBoxGetChild(box, child);
    if (c)
        XtUnmanageChild(c);
}
// The same for message boxes, which have an accessor of their own; the selection box one must not
// be used on them.
void hideMsg(Widget box, unsigned char child)
{
    Widget c = XmMessageBoxGetChild(box, child);
    if (c)
        XtUnmanageChild(c);
}
// The message flag has to match the widget's class, since it picks the accessor: true for boxes
// made by messageDialog, false for prompt and file selection boxes.
void relabel(Widget box, unsigned char child, const char *label, bool message = false)
{
    Widget c = message ? XmMessageBoxGetChild(box, child) : XmSelectionBoxGetChild(box, child);
    if (c)
        setLabel(c, label);
}

// Home and End in a file dialog's name or filter field put the list's
// first or last file in place of what was typed: a user who pressed End
// to reach the end of the name, took back a few letters and typed the
// rest saved beside the last file of the list's folder's parent. They go
// to the field's ends, as in every other field.
void fieldKeys(Widget box)
{
    // The filter field exists only in file selection boxes, so both fields are fetched with that
    // class's own accessor and not through the selection box one used by hide.
    for (unsigned char child : {XmDIALOG_TEXT, XmDIALOG_FILTER_TEXT})
        xmtext::keysAsUsersExpect(XmFileSelectionBoxGetChild(box, child), xmtext::Use::Field);
}

// Builds a modal file dialog whose OK button goes to dialogAccept with the given code. It returns
// the selection box, unmanaged; the shell around it is its parent.
Widget fileDialog(Widget parent, const char *name, int code, bool emptyMask)
{
    Arg a[4];
    int n = 0;
    modal(a, n);
    Widget d = XmCreateFileSelectionDialog(parent, (String)name, a, n);
    // The title belongs to the dialog shell that Motif's create function puts around the box,
    // hence XtParent. The same holds for the other dialogs below.
    XtVaSetValues(XtParent(d), XmNtitle, "File Selection", NULL);
    if (emptyMask) {
        XmString s = xms("");
        XtVaSetValues(d, XmNdirMask, s, NULL);
        XmStringFree(s);
    }
    hide(d, XmDIALOG_HELP_BUTTON);
    fieldKeys(d);
    XtAddCallback(d, XmNokCallback, acceptCB, (XtPointer)(long)code);
    // A file selection box, unlike the prompt and message dialogs, is not taken down by Motif when
    // a button is pressed. Without this callback Cancel would leave it on the screen. OK is not
    // hidden here either; that is left to the accept handler.
    XtAddCallback(d, XmNcancelCallback, unmanageCB, nullptr);
    return d;
}

// The "Save Changes?" dialog: the warning image beside the message, Save,
// Discard and Cancel.
Widget specialWarning(Widget parent, const char *name, const char *title, int code)
{
    Arg a[4];
    int n = 0;
    modal(a, n);
    // A prompt dialog serves as the base because it has an Apply button, which becomes Discard,
    // and accepts one extra child as its work area, which becomes the row with image and message.
    Widget d = XmCreatePromptDialog(parent, (String)name, a, n);
    XtVaSetValues(XtParent(d), XmNtitle, title, NULL);
    Widget row = XtVaCreateManagedWidget("row", xmRowColumnWidgetClass, d, XmNorientation, XmHORIZONTAL, NULL);
    // The pixmap is made in the dialog's own colours so that the image's clear bits blend into the
    // background.
    Pixel fg, bg;
    XtVaGetValues(d, XmNforeground, &fg, XmNbackground, &bg, NULL);
    // Finds the image by the name under which createMenuBar installed it, so the menu bar has to
    // be created before these dialogs. Otherwise Motif would go looking for an image file of that
    // name.
    Pixmap pm = XmGetPixmap(XtScreen(d), (char *)"warning_image", fg, bg);
    XtVaCreateManagedWidget("image", xmLabelWidgetClass, row, XmNlabelType, XmPIXMAP, XmNlabelPixmap, pm, NULL);
    XmString s = xms("Save Changes?");
    // Not "message": the fallbacks colour the status labels of that name.
    XtVaCreateManagedWidget("prompt", xmLabelWidgetClass, row, XmNlabelString, s, NULL);
    XmStringFree(s);
    relabel(d, XmDIALOG_OK_BUTTON, "Save");
    Widget apply = XmSelectionBoxGetChild(d, XmDIALOG_APPLY_BUTTON);
    // Motif creates the Apply button of a prompt dialog but leaves it unmanaged, so it would not
    // appear without this call.
    XtManageChild(apply);
    setLabel(apply, "Discard");
    // There is nothing to type in this dialog, so the prompt's text field and its label go.
    hide(d, XmDIALOG_TEXT);
    hide(d, XmDIALOG_SELECTION_LABEL);
    hide(d, XmDIALOG_HELP_BUTTON);
    // The three buttons share one code and differ only in the handler: Save reaches dialogAccept,
    // Discard dialogApply and Cancel dialogCancel. The code tells the handler which warning was
    // answered.
    XtAddCallback(d, XmNokCallback, acceptCB, (XtPointer)(long)code);
    XtAddCallback(d, XmNapplyCallback, applyCB, (XtPointer)(long)code);
    XtAddCallback(d, XmNcancelCallback, cancelCB, (XtPointer)(long)code);
    return d;
}

// Chooses which Motif message box messageDialog creates, and with it the symbol shown beside the
// text.
enum Kind { kWarning, kMessage, kError };

// Builds a modal message box. A null ok keeps Motif's own label on the OK button, and cancel
// decides whether there is a Cancel button. With code 0 no callbacks are attached, and a button
// press merely takes the box down, as for "Access permission Denied."
Widget messageDialog(Widget parent, Kind kind, const char *name, const char *title, const char *text,
                     const char *ok, bool cancel, bool cancelDefault, int code, bool centred = false)
{
    Arg a[4];
    int n = 0;
    modal(a, n);
    Widget d = kind == kWarning ? XmCreateWarningDialog(parent, (String)name, a, n)
               : kind == kError ? XmCreateErrorDialog(parent, (String)name, a, n)
                                : XmCreateMessageDialog(parent, (String)name, a, n);
    XtVaSetValues(XtParent(d), XmNtitle, title, NULL);
    XmString s = xms(text);
    XtVaSetValues(d, XmNmessageString, s, NULL);
    XmStringFree(s);
    if (centred)
        XtVaSetValues(d, XmNmessageAlignment, XmALIGNMENT_CENTER, NULL);
    if (ok)
        relabel(d, XmDIALOG_OK_BUTTON, ok, true);
    if (!cancel)
        hideMsg(d, XmDIALOG_CANCEL_BUTTON);
    hideMsg(d, XmDIALOG_HELP_BUTTON);
    // Makes Return choose Cancel, so that a stray key press does not overwrite a file. The two
    // file exists dialogs and the file changed one ask for this.
    if (cancelDefault)
        XtVaSetValues(d, XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON, NULL);
    // Zero means that the answer is not reported to dialogAccept or dialogCancel, so a dialog that
    // needs its answer handled there must have a nonzero code.
    if (code) {
        XtAddCallback(d, XmNokCallback, acceptCB, (XtPointer)(long)code);
        XtAddCallback(d, XmNcancelCallback, cancelCB, (XtPointer)(long)code);
    }
    return d;
}

// The "Go to line:" prompt bypasses dialogAccept: its text goes straight to gotoString as a plain
// string.
void gotoOK(Widget, XtPointer, XtPointer data)
{
    auto *cbs = static_cast<XmSelectionBoxCallbackStruct *>(data);
    // Starts as null because XmStringGetLtoR need not produce a string. In that case gotoString
    // receives "" and XtFree accepts the null. When there is a string it is a fresh copy owned by
    // this function, so it is freed once gotoString has returned.
    char *s = nullptr;
    XmStringGetLtoR(cbs->value, (char *)XmFONTLIST_DEFAULT_TAG, &s);
    gotoString(s ? s : "");
    XtFree(s);
}

// The last two literals join into one long line with no newline between them; the word wrap set in
// createHelpDialog folds it to the window's width.
const char kFindHelp[] =
    "\n"
    "     Regular Expressions Quick Reference\n"
    "**********************************************\n"
    "  RE refers to a regular expression.\n"
    "^RE$          Anchor the beginning and end of a line.\n"
    ".             Matches any character.\n"
    "[...]         Brackets match any characters they contain,\n"
    "              unless the first character is ^, in which\n"
    "              case they match characters NOT contained.\n"
    "[a-e]         Matches a,b,c,d or e.\n"
    "RE*           Matches zero or more occurences of RE.\n"
    "RE\\{m,n\\}   Matches a minimum m and maximum n occurrences\n"
    "              of RE.\n"
    "**********************************************\n"
    "To enter a Tab into the Find or Replace strings, type the Tab into the editor's main window, then "
    "copy it into the dialog.\n";

}  // namespace

// Installs the images, builds the four menus and returns the managed bar. Along the way it fills
// ed.mi with the widgets of the items whose state may need to change.
Widget createMenuBar(Widget mainW)
{
    installImage("warning_image", warning_bits);
    installImage("rivuv_image", rivuv_bits);
    Widget bar = XmCreateMenuBar(mainW, (String) "menu_bar", nullptr, 0);
    MenuItems &m = ed.mi;
    // The items that start insensitive each have a slot in ed.mi, since without the widget nothing
    // could switch them on later. A new item that starts greyed needs such a slot too.
    const Item file[] = {
        {"New", nullptr, 'N', kNew, true, nullptr},
        {"Open", nullptr, 'O', kOpen, true, nullptr},
        {"Close", nullptr, 'C', kClose, false, &m.close},
        {nullptr, nullptr, 0, 0, false, nullptr},
        {"Save", nullptr, 'S', kSave, false, &m.save},
        {"Save As...", "SaveAs", 'a', kSaveAs, true, &m.saveAs},
        {nullptr, nullptr, 0, 0, false, nullptr},
        {"Include", nullptr, 'I', kInclude, false, &m.include},
        {nullptr, nullptr, 0, 0, false, nullptr},
        {"Exit", nullptr, 'x', kExit, true, nullptr},
    };
    const Item edit[] = {
        {"Undo", nullptr, 'U', kUndo, false, &m.undo},
        {"Redo", nullptr, 'R', kRedo, false, &m.redo},
        {nullptr, nullptr, 0, 0, false, nullptr},
        {"Cut", nullptr, 'C', kCut, false, &m.cut},
        {"Copy", nullptr, 'o', kCopy, false, &m.copy},
        {"Paste", nullptr, 'P', kPaste, false, &m.paste},
        {"Clear", nullptr, 'l', kClear, false, &m.clear},
        {nullptr, nullptr, 0, 0, false, nullptr},
        {"Preferences", nullptr, 'P', kPreferences, true, nullptr},
    };
    const Item search[] = {
        {"Find", nullptr, 'F', kFind, false, &m.find},
        {"Find Again", "FindA", 'A', kFindAgain, false, &m.findAgain},
        {"Replace", nullptr, 'R', kReplace, false, &m.replace},
        {"Go To", "GoTo", 'G', kGoTo, false, &m.gotoLine},
        {"Match", nullptr, 'M', kMatch, true, &m.match},
    };
    const Item help[] = {{"About", nullptr, 'A', kAbout, true, nullptr}};
    pulldown(bar, "File", 'F', "filemenu", file, XtNumber(file));
    pulldown(bar, "Edit", 'E', "editmenu", edit, XtNumber(edit));
    pulldown(bar, "Search", 'S', "searchmenu", search, XtNumber(search));
    Widget h = pulldown(bar, "Help", 'H', "helpmenu", help, XtNumber(help));
    // Motif sets the cascade button named here apart at the far end of the bar. It has to be a
    // child of the bar, which pulldown's result is.
    XtVaSetValues(bar, XmNmenuHelpWidget, h, NULL);
    // The bar is managed after its buttons exist, so it is laid out once with its full contents.
    XtManageChild(bar);
    return bar;
}

// Creates the dialogs and stores them in ed.dlg without showing them. createMenuBar must have run
// first, because the warnings made by specialWarning need its image.
void createMenuDialogs(Widget parent)
{
    Dialogs &d = ed.dlg;
    d.open = fileDialog(parent, "file selection dialog", kOpenDialog, true);
    d.include = fileDialog(parent, "file include dialog", kIncludeDialog, true);
    d.openWarning = specialWarning(parent, "open warning", "Open Warning", kOpenWarning);

    Arg a[4];
    int n = 0;
    modal(a, n);
    d.newFile = XmCreatePromptDialog(parent, (String) "new file dialog", a, n);
    XtVaSetValues(XtParent(d.newFile), XmNtitle, "New File", NULL);
    relabel(d.newFile, XmDIALOG_SELECTION_LABEL, "Enter name of new file (including complete path).");
    hide(d.newFile, XmDIALOG_HELP_BUTTON);
    // Cancel needs no callback here, because Motif takes a prompt dialog down by itself when its
    // button is pressed.
    XtAddCallback(d.newFile, XmNokCallback, acceptCB, (XtPointer)(long)kNewDialog);

    d.newWarning = specialWarning(parent, "new_warning", "New Warning", kNewWarning);
    d.exists = messageDialog(parent, kWarning, "file exists dialog", "File Exists Warning",
                             "This file already exists.", "Overwrite", true, true, kExistsDialog);
    d.closeWarning = specialWarning(parent, "close_warning", "Close Warning", kCloseWarning);

    // Starts the argument list again from slot 0, so the array of four is reused for each dialog
    // instead of filling up.
    n = 0;
    modal(a, n);
    // Built by hand and not through fileDialog because it has its own title and selection label
    // and leaves the directory mask at Motif's default.
    d.saveAs = XmCreateFileSelectionDialog(parent, (String) "save as dialog", a, n);
    XtVaSetValues(XtParent(d.saveAs), XmNtitle, "Save As", NULL);
    relabel(d.saveAs, XmDIALOG_SELECTION_LABEL, "Save As...");
    hide(d.saveAs, XmDIALOG_HELP_BUTTON);
    fieldKeys(d.saveAs);
    XtAddCallback(d.saveAs, XmNokCallback, acceptCB, (XtPointer)(long)kSaveAsDialog);
    XtAddCallback(d.saveAs, XmNcancelCallback, unmanageCB, nullptr);

    d.saveWarning = messageDialog(parent, kWarning, "save_warning", "Save Warning",
                                  "Unable to Save File (write permission?)!", "OK", false, false, 0);
    d.existsAs = messageDialog(parent, kWarning, "file exists as dialog", "File Exists Warning",
                               "This file already exists.", "Overwrite", true, true, kExistsAsDialog);
    d.mode = messageDialog(parent, kWarning, "file mode dialog", "Permission Warning",
                           "This file does not have write permission.", "Overwrite", true, false, kModeDialog);
    d.refused = messageDialog(parent, kMessage, "refused", "Refused Warning", "Access permission Denied.",
                              nullptr, false, false, 0);
    d.create = messageDialog(parent, kMessage, "create", "Create Warning", "The file doesn't exist.", "Create",
                             true, false, kCreateDialog);
    d.problem = messageDialog(parent, kMessage, "problem", "Problem Warning", "Problem opening file.",
                              nullptr, false, false, 0);
    d.exitWarning = specialWarning(parent, "exit_warning", "Exit Warning", kExitWarning);
    // A save that would replace a file another program changed asks first;
    // Cancel (the default) keeps the file on disk and the text unsaved.
    d.changed = messageDialog(parent, kWarning, "changed_warning", "File Changed Warning",
                              "This file was changed on disk.", "Overwrite", true, true, kChangedDialog);

    d.find = createFindDialog(parent);
    d.findHelp = createHelpDialog(parent, "find_help", &d.findHelpText);
    XtVaSetValues(XtParent(d.findHelp), XmNtitle, "Find Help", NULL);
    // Has to follow createHelpDialog, which is what stores the text widget in findHelpText.
    XmTextSetString(d.findHelpText, (char *)kFindHelp);

    n = 0;
    modal(a, n);
    d.gotoLine = XmCreatePromptDialog(parent, (String) "GoTo", a, n);
    XtVaSetValues(XtParent(d.gotoLine), XmNtitle, "GoTo", NULL);
    relabel(d.gotoLine, XmDIALOG_SELECTION_LABEL, "Go to line:");
    relabel(d.gotoLine, XmDIALOG_CANCEL_BUTTON, "Done");
    hide(d.gotoLine, XmDIALOG_HELP_BUTTON);
    // No client data is needed, as gotoOK serves this one dialog and takes the line from the
    // callback structure.
    XtAddCallback(d.gotoLine, XmNokCallback, gotoOK, nullptr);

    char about[64];
    // The version is shown with two decimals, so 1.5 would read "1.50". That text takes 32
    // characters and a terminator, well within the 64 bytes, and snprintf would cut a longer one
    // short. The buffer can be local because messageDialog builds its compound string before
    // returning.
    snprintf(about, sizeof about, "Rivuv Version %1.2f\n(Solaris 2.x)", double(ed.version));
    d.about = messageDialog(parent, kMessage, "about_dialog", "About Rivuv", about, nullptr, false, false, 0, true);
    // Closing the box from the window manager's menu then only unmaps it. Were the shell
    // destroyed, ed.dlg.about would be left pointing at a dead widget.
    XtVaSetValues(XtParent(d.about), XmNdeleteResponse, XmUNMAP, NULL);

    d.preferences = createPreferencesDialog(parent, "preferences");
    d.help = createHelpDialog(parent, "help", &d.helpText);
    XtVaSetValues(XtParent(d.help), XmNtitle, "Preferences Help", NULL);

    d.sigint = messageDialog(parent, kError, "sigint_dialog", "Error (SIGINT)",
                             "Rivuv has received a Interupt Signal (^C)\nThe application will now exit.", "Exit",
                             false, false, 0, true);
    d.sigsegv = messageDialog(parent, kError, "sigsegv_dialog", "Error (SIGSEGV)",
                              "Rivuv has received a Segmentation Violation Signal\nThe application will now "
                              "exit.\n\nDump Core?",
                              "Exit", true, false, 0, true);
    // messageDialog can rename only the OK button, so Cancel is relabelled afterwards. The last
    // argument selects the message box accessor.
    relabel(d.sigsegv, XmDIALOG_CANCEL_BUTTON, "Dump Core", true);
    d.sigterm = messageDialog(parent, kError, "sigterm_dialog", "Error (SIGTERM)",
                              "Rivuv has received a Termination Signal\nThe application will now exit.\n\n", "Exit",
                              false, false, 0, true);
}

// Builds a modal form with a read-only text, a separator and an OK button. The text widget goes
// back through textOut so that the caller can fill it; the form is returned, unmanaged, for
// showDialog.
Widget createHelpDialog(Widget parent, const char *name, Widget *textOut)
{
    Arg a[4];
    int n = 0;
    XtSetArg(a[n], XmNwidth, 400); n++;
    XtSetArg(a[n], XmNheight, 400); n++;
    modal(a, n);
    Widget form = XmCreateFormDialog(parent, (String)name, a, n);
    XmString s = xms("OK");
    // The form is built from the bottom up: OK sits on the lower edge, the separator is attached
    // above it and the text fills the rest. Each attachment names a sibling that must already
    // exist, which fixes the order of creation.
    Widget ok = XtVaCreateManagedWidget("OK", xmPushButtonWidgetClass, form, XmNlabelString, s,
                                        XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                        XmNrightAttachment, XmATTACH_FORM, XmNshowAsDefault, True, NULL);
    XmStringFree(s);
    // The client data is the form, because the widget passed to the callback is only the button.
    // The lambda captures nothing, so it converts to the plain function pointer that Xt expects.
    XtAddCallback(ok, XmNactivateCallback, [](Widget, XtPointer f, XtPointer) { XtUnmanageChild((Widget)f); },
                  form);
    XtVaSetValues(form, XmNdefaultButton, ok, NULL);
    Widget sep = XtVaCreateManagedWidget("butt_sep", xmSeparatorWidgetClass, form, XmNbottomAttachment,
                                         XmATTACH_WIDGET, XmNbottomWidget, ok, XmNleftAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_FORM, NULL);
    // The list is started afresh so that the form's size and modal style do not reach the text
    // widget. The four settings below fill the array exactly; one more would need a larger array.
    n = 0;
    XtSetArg(a[n], XmNeditable, False); n++;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT); n++;
    XtSetArg(a[n], XmNwordWrap, True); n++;
    // Motif wraps words only in a multi-line text that does not scroll sideways, so this setting
    // and the two before it belong together.
    XtSetArg(a[n], XmNscrollHorizontal, False); n++;
    Widget text = XmCreateScrolledText(form, (String) "help_text", a, n);
    // XmCreateScrolledText returns the inner text, whose parent is a scrolled window. That window
    // is the form's child, so the attachments must be set on it and not on the text.
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, sep,
                  NULL);
    XtManageChild(text);
    *textOut = text;
    return form;
}

// Shows a dialog, or brings it to the front if it is already up. The widget must be the direct
// child of a dialog shell, as the create functions here return it.
void showDialog(Widget d)
{
    // Managing comes first, because it makes Motif realize and pop up the shell, and XRaiseWindow
    // needs the shell's window to exist.
    XtManageChild(d);
    XtPopup(XtParent(d), XtGrabNone);
    XRaiseWindow(XtDisplay(d), XtWindow(XtParent(d)));
}

// Receives the activations of the menu items and sends each code to its handler. File and search
// commands go on as groups, while clipboard and undo commands are called one by one. A code not
// listed here does nothing.
void menuCB(Widget, XtPointer code, XtPointer data)
{
    auto *cbs = static_cast<XmAnyCallbackStruct *>(data);
    // The editing and search calls want the time of the user's action. It comes from the event
    // behind the callback, or from the last time Xt processed if the callback carries no event.
    Time t = cbs && cbs->event ? cbs->event->xbutton.time : XtLastTimestampProcessed(XtDisplay(ed.shell));
    // An item chosen by mnemonic arrives with a key event, so the time is then read through the
    // key member of the event union.
    if (cbs && cbs->event && (cbs->event->type == KeyPress || cbs->event->type == KeyRelease))
        t = cbs->event->xkey.time;
    switch (int(long(code))) {
    case kExit: case kOpen: case kNew: case kClose: case kSave: case kSaveAs: case kInclude:
        fileCommand(int(long(code)));
        break;
    case kCut:
        XmTextCut(ed.text, t + 1);
        break;
    case kCopy:
        XmTextCopy(ed.text, t + 1);
        break;
    case kPaste:
        XmTextPaste(ed.text);
        break;
    case kClear:
        // Deletes the selected text without putting it on the clipboard, which is how Clear
        // differs from Cut.
        XmTextRemove(ed.text);
        break;
    case kUndo:
        doUndo(t);
        break;
    case kRedo:
        doRedo(t);
        break;
    case kGoTo: case kFindAgain: case kFind: case kReplace: case kMatch:
        findCommand(int(long(code)), t);
        break;
    case kPreferences:
        showDialog(ed.dlg.preferences);
        break;
    case kAbout:
        showDialog(ed.dlg.about);
        break;
    }
}

}  // namespace rivuv
