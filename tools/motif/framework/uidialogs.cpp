// Scripted dialogs: a dialog described as a Tcl list of items placed on a
// Motif form, built on its first post, filled and read by name.
#include "ui.h"
#include "uiparts.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Counting starts at 1 so that 0 can mean "no type matched" in parseItems(). The values index
// typeNames, so both lists must keep the same order.
enum ItemType { IT_TEXT = 1, IT_MULTITEXT, IT_LIST, IT_LABEL, IT_BOOLEAN, IT_BUTTON, IT_HSEP,
                IT_VSEP, IT_VALUE };
static const char *const typeNames[] = {nullptr, "text",   "multitext", "list", "label",
                                        "boolean", "button", "hsep",      "vsep", "value"};
// The order here, in the SIDE_ constants and in the resource tables of dialogItemLocateAndSize()
// must agree, since one index serves them all.
static const char *const sideNames[] = {"left", "right", "top", "bottom"};
enum { SIDE_LEFT, SIDE_RIGHT, SIDE_TOP, SIDE_BOTTOM };

// How one side of an item is fastened. `position` counts only for XmATTACH_POSITION, and `target`
// only for XmATTACH_WIDGET, where it is an index into the dialog's items. The offset is 5 unless
// the script gives one.
struct Attach {
    unsigned char kind = XmATTACH_NONE;
    int position = 0, offset = 5, target = -1;
};

// One item, first as parsed and later with its widgets. Motif callbacks are given the item's
// address, so the vector that holds it must not grow or be reordered once the dialog is built.
struct DIALOG_ITEM {
    Attach side[4];
    // Below zero means not given; dialogItemLocateAndSize() then leaves the resource alone. A
    // negative number in the script therefore has no effect.
    int x = -1, y = -1, width = -1, height = -1;
    std::string name;
    std::string callback;
    bool hasCallback = false;
    std::string value;
    // `changed` marks a value not yet passed to the widget. It can be set long before the widget
    // exists and is cleared by showPendingValues(). `hasValue` stays true from the first value on.
    bool hasValue = false, changed = false;
    // A copy of the rows in the list widget, in the same order, so that a selected position can be
    // turned back into its text.
    std::vector<std::string> listEntries;
    bool hasList = false;
    int type = 0;
    // `container` is the widget placed on the dialog's form, and `valueWidget` the one that holds
    // the value, often a child of it. They are the same for a toggle; labels, buttons and
    // separators have no value widget.
    Widget container = nullptr, valueWidget = nullptr;

    // Besides guarding dialogSetValue, this decides which items dialogSetValues and
    // dialogGetValues count, so a change here shifts the positions in both lists.
    bool takesValue() const
    {
        return type == IT_TEXT || type == IT_MULTITEXT || type == IT_LIST || type == IT_BOOLEAN ||
               type == IT_VALUE;
    }
};

// A dialog as parsed, and after its first post also its widgets. `popup` and `form` stay null
// until buildDialog() runs, and `popup` stays null for good when the dialog sits in the main
// window.
struct DIALOG {
    int width = 0, height = 0;
    std::vector<DIALOG_ITEM> items;
    TOOL_BAR toolBar;
    std::string tbar;
    bool hasTbar = false;
    POPUP_SHELL *popup = nullptr;
    Widget form = nullptr;
    // `sized` records that the -size option has been applied, which happens at most once, so a
    // later post does not undo a resize made in between.
    bool sized = false, built = false, isPopup = true;
};

// Maps a dialog's name to its DIALOG. The list holds plain pointers, so whoever removes an entry
// must pass it to destroyDialog().
static NamedList dialogs;

static const char syntaxHelp[] =
    "\nDialog item syntax:\ndialogItem:\t\"{\" itemType itemName itemPostion... [callback] "
    "\"}\"\nitemType:\t\"text\" | \"multitext\" | \"list\" | \"label\" | "
    "\"boolean\"\nitemPostion:\tlocSpec sizeSpec attachSpec...\nlocSpec:\t[\"-x\" <x>] [\"-y\" "
    "<y>]\nsizeSpec:\t[\"-width\" <width>] [\"-height\" <height>]\nattachSpec:\tsideSpec "
    "target[offset]\nsideSpec:\t\"-left\" | \"-right\" | \"-top\" | \"-bottom\"\ntarget:\t\t\".\" "
    "| itemName | <percentage>\noffset:\t\t\"+<offset>\"\n";

// A popup dialog goes by way of its shell, while one in the main window has only its form to
// destroy. A dialog never posted has neither. The caller must have taken it out of `dialogs`
// first.
static void destroyDialog(DIALOG *d)
{
    toolBarEmpty(&d->toolBar);
    if (d->popup)
        delete d->popup;
    else if (d->form)
        XtDestroyWidget(d->form);
    delete d;
}

// ---- parsing ---------------------------------------------------------------------
static bool parseInt(const char *s, int *v)
{
    char *end;
    long n = strtol(s, &end, 10);
    // The whole word has to be a number: "12" passes, "12a" fails, and on failure the caller's
    // value is left as it was.
    if (!*s || *end)
        return false;
    *v = int(n);
    return true;
}

// "+n" after a target: the offset (else 5).
static bool parseOffset(const char *s, int *offset)
{
    *offset = 5;
    if (!*s)
        return true;
    // The text after the plus sign goes through parseInt(), which accepts a sign, so "+8" gives 8
    // and "+-3" gives -3.
    return *s == '+' && parseInt(s + 1, offset);
}

// Reads the word after a side option. ".+10" means the form's edge with offset 10, "50+3" the 50
// percent position with offset 3, "name+2" an earlier item with offset 2, and "@" the item just
// before. The first character chooses the case, so an item whose name starts with a dot or a digit
// cannot be a target.
static bool parseTarget(const std::vector<DIALOG_ITEM> &items, int self, const char *word,
                        Attach *a)
{
    if (word[0] == '.') {
        a->kind = XmATTACH_FORM;
        return parseOffset(word + 1, &a->offset);
    }
    if (isdigit((unsigned char)word[0])) {
        std::string w = word;
        size_t plus = w.find('+');
        a->kind = XmATTACH_POSITION;
        if (!parseInt(w.substr(0, plus).c_str(), &a->position))
            return false;
        return plus == std::string::npos || parseOffset(w.c_str() + plus, &a->offset);
    }
    std::string w = word;
    size_t plus = w.find('+');
    // The name ends at the first plus sign, so an item with a plus in its name cannot be found
    // here.
    std::string name = w.substr(0, plus);
    if (plus != std::string::npos && !parseOffset(w.c_str() + plus, &a->offset))
        return false;
    if (name == "@") {
        // The first item has no predecessor to attach to.
        if (self == 0)
            return false;
        a->target = self - 1;
    } else {
        a->target = -1;
        // Only items already parsed can be targets, which rules out an item attached to itself or
        // to a later one. Of several items with the same name the first is taken.
        for (int i = 0; i < self; i++)
            if (items[size_t(i)].name == name) {
                a->target = i;
                break;
            }
        if (a->target < 0)
            return false;
    }
    a->kind = XmATTACH_WIDGET;
    return true;
}

// Turns the item list into DIALOG_ITEMs and stops at the first bad one with a message in `error`.
// `items` may then be partly filled, and the caller has to discard it.
static bool parseItems(Tcl_Interp *interp, const char *list, std::vector<DIALOG_ITEM> &items,
                       std::string *error)
{
    int n;
    const char **el;
    if (Tcl_SplitList(nullptr, list, &n, &el) != TCL_OK)
        return true;   // not a list: a dialog without items
    char buf[256];
    bool ok = true;
    for (int i = 0; i < n && ok; i++) {
        int k;
        const char **w;
        // When the split fails `w` has not been allocated, so leaving the loop at once skips the
        // Tcl_Free below. The later errors only clear `ok`, or leave just the inner loop, so that
        // the words are still freed.
        if (Tcl_SplitList(interp, el[i], &k, &w) != TCL_OK) {
            *error = Tcl_GetStringResult(interp);
            ok = false;
            break;
        }
        DIALOG_ITEM it;
        if (k < 2) {
            snprintf(buf, sizeof buf, "item %d: each item requires a type and a name.", i);
            *error = buf;
            ok = false;
        }
        // `ok` is tested first because w[0] need not exist when the item is too short.
        for (int t = 1; ok && t <= IT_VALUE; t++)
            if (strcmp(w[0], typeNames[t]) == 0)
                it.type = t;
        if (ok && !it.type) {
            snprintf(buf, sizeof buf, "item %d: unknown item type", i);
            *error = buf;
            ok = false;
        }
        if (ok)
            it.name = w[1];
        int j = 2;
        while (ok && j < k) {
            const char *o = w[j];
            // Finds the field that the option's number goes to, or null when the word is not one
            // of these four options.
            int *intField = strcmp(o, "-x") == 0        ? &it.x
                            : strcmp(o, "-y") == 0      ? &it.y
                            : strcmp(o, "-width") == 0  ? &it.width
                            : strcmp(o, "-height") == 0 ? &it.height
                                                        : nullptr;
            int side = -1;
            for (int s = 0; s < 4; s++)
                if (o[0] == '-' && strcmp(o + 1, sideNames[s]) == 0)
                    side = s;
            // These options take an argument, so they use up two words; -hspan and -vspan use one.
            if (intField || side >= 0) {
                if (j + 1 >= k) {
                    *error = "missing argument";
                    ok = false;
                    break;
                }
                if (intField) {
                    if (Tcl_GetInt(interp, w[j + 1], intField) != TCL_OK) {
                        *error = Tcl_GetStringResult(interp);
                        ok = false;
                    }
                } else if (!parseTarget(items, i, w[j + 1], &it.side[side])) {
                    snprintf(buf, sizeof buf, "item %d, %s side: invalid attachment target", i,
                             sideNames[side]);
                    *error = buf;
                    ok = false;
                }
                j += 2;
            } else if (strcmp(o, "-hspan") == 0) {
                // Short for "-left . -right .". Options are applied in the order written, so a
                // later -left or -right replaces its side.
                it.side[SIDE_LEFT].kind = it.side[SIDE_RIGHT].kind = XmATTACH_FORM;
                it.side[SIDE_LEFT].offset = it.side[SIDE_RIGHT].offset = 5;
                j++;
            } else if (strcmp(o, "-vspan") == 0) {
                it.side[SIDE_TOP].kind = it.side[SIDE_BOTTOM].kind = XmATTACH_FORM;
                it.side[SIDE_TOP].offset = it.side[SIDE_BOTTOM].offset = 5;
                j++;
            } else {
                // A word that is no known option counts as the callback, but only in last place.
                // In "button ok -x 5 doIt" that is doIt; with anything after it the item is
                // refused. A last word starting with a dash is also taken as the callback.
                if (j != k - 1) {
                    snprintf(buf, sizeof buf, "item %d: extra arguments present", i);
                    *error = buf;
                    ok = false;
                    break;
                }
                it.callback = o;
                it.hasCallback = true;
                j++;
            }
        }
        Tcl_Free(reinterpret_cast<char *>(w));
        // Each good item is added before the next is parsed, so its index in the vector equals its
        // place in the script, which parseTarget() relies on.
        if (ok)
            items.push_back(std::move(it));
    }
    Tcl_Free(reinterpret_cast<char *>(el));
    return ok;
}

int dialogCreateCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char usage[] = "Usage: dialogCreate name [-tbar ...] [-size w h] itemlist";
    if (argc < 3)
        return tclUsage(interp, usage);
    const char *name = argv[1];
    // The old dialog goes before the new description is read, so a create that fails leaves no
    // dialog of that name.
    if (auto *old = static_cast<DIALOG *>(dialogs.remove(name)))
        destroyDialog(old);
    auto *d = new DIALOG;
    int i = 2;
    // The options are recognised only in this order, -tbar before -size. One without enough words
    // after it is not consumed and is then read as the item list.
    if (i < argc && strcmp(argv[i], "-tbar") == 0 && i + 1 < argc) {
        d->tbar = argv[i + 1];
        d->hasTbar = true;
        i += 2;
    }
    if (i < argc && strcmp(argv[i], "-size") == 0 && i + 2 < argc) {
        // On a bad number Tcl_GetInt leaves its own message in the interpreter, so nothing is
        // added here.
        if (Tcl_GetInt(interp, argv[i + 1], &d->width) != TCL_OK ||
            Tcl_GetInt(interp, argv[i + 2], &d->height) != TCL_OK) {
            delete d;
            return TCL_ERROR;
        }
        i += 3;
    }
    if (i >= argc) {
        delete d;
        return tclUsage(interp, usage);
    }
    std::string error;
    if (!parseItems(interp, argv[i], d->items, &error)) {
        delete d;
        // parseItems() may have left a Tcl message in the result. It has already been copied into
        // `error`, so the result is cleared to keep it from appearing twice.
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, error.c_str(), syntaxHelp, nullptr);
        return TCL_ERROR;
    }
    // Registered only once parsing has succeeded. No widget exists yet; the first dialogPost
    // builds them.
    dialogs.add(name, d);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// ---- building --------------------------------------------------------------------------
static void evalCb(Widget, XtPointer data, XtPointer)
{
    auto *it = static_cast<DIALOG_ITEM *>(data);
    userInterface->tclEval(it->callback.c_str());
}

static void listCb(Widget, XtPointer data, XtPointer call)
{
    auto *it = static_cast<DIALOG_ITEM *>(data);
    auto *cb = static_cast<XmListCallbackStruct *>(call);
    // Callers of listCb are Motif's selection callbacks, which deliver the row as an XmString. The
    // unparsed text is a new allocation and is freed once it has been copied into the command.
    char *text = static_cast<char *>(XmStringUnparse(cb->item, nullptr, XmCHARSET_TEXT,
                                                     XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string s;
    // The row's text becomes a further word after the callback, so the script learns what was
    // selected without asking for it.
    tclAppendWord(s, it->callback.c_str());
    tclAppendWord(s, text ? text : "");
    XtFree(text);
    userInterface->tclEval(s.c_str());
}

static void toggleCb(Widget, XtPointer data, XtPointer call)
{
    auto *it = static_cast<DIALOG_ITEM *>(data);
    auto *cb = static_cast<XmToggleButtonCallbackStruct *>(call);
    std::string s;
    tclAppendWord(s, it->callback.c_str());
    // The new state follows the callback as 1 or 0, the same form in which itemValue() reports a
    // toggle.
    tclAppendWord(s, cb->set ? "1" : "0");
    userInterface->tclEval(s.c_str());
}

// The caller owns the result and has to free it with XmStringFree, also after giving it to a
// widget, because Motif widgets keep a copy of their own.
static XmString xmstr(const std::string &s)
{
    return XmStringCreateLocalized(const_cast<char *>(s.c_str()));
}

// Creates the widgets of one item and leaves the container unmanaged, since its attachments are
// set later. `it` must be the element inside d->items and not a copy, because its address is
// registered with the callbacks.
static void buildItem(DIALOG *d, DIALOG_ITEM &it, bool focusLoss)
{
    Widget form = d->form;
    const char *nm = it.name.c_str();
    XmString label = xmstr(it.name);
    switch (it.type) {
    case IT_TEXT:
    case IT_MULTITEXT: {
        it.container = XtVaCreateWidget("form", xmFormWidgetClass, form, nullptr);
        Widget l = XtVaCreateManagedWidget("label", xmLabelWidgetClass, it.container,
                                           XmNlabelString, label, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
        if (it.type == IT_TEXT)
            it.valueWidget = XtVaCreateManagedWidget(
                nm, xmTextFieldWidgetClass, it.container, XmNtopAttachment, XmATTACH_WIDGET,
                XmNtopWidget, l, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
        else
            it.valueWidget = XtVaCreateManagedWidget(
                nm, xmTextWidgetClass, it.container, XmNeditMode, XmMULTI_LINE_EDIT,
                XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, l, XmNleftAttachment,
                XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                XmATTACH_FORM, nullptr);
        textAsUsersExpect(it.valueWidget, it.type == IT_TEXT ? TextUse::Field : TextUse::MultiLine);
        // Return runs the callback in a single-line field only, as in multi-line text it starts a
        // new line. Loss of focus runs it in both kinds, if the resource and the first post allow
        // it.
        if (it.hasCallback) {
            if (it.type == IT_TEXT)
                XtAddCallback(it.valueWidget, XmNactivateCallback, evalCb, &it);
            if (pDornResource->textFocusLossCallback && focusLoss)
                XtAddCallback(it.valueWidget, XmNlosingFocusCallback, evalCb, &it);
        }
        break;
    }
    case IT_LIST: {
        it.container = XtVaCreateWidget("lbForm", xmFormWidgetClass, form, nullptr);
        Widget l = XtVaCreateManagedWidget("lbLabel", xmLabelWidgetClass, it.container,
                                           XmNlabelString, label, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
        Arg args[10];
        int n = 0;
        // With a constant size policy the list keeps its width when long rows arrive, instead of
        // growing and pushing the layout about.
        XtSetArg(args[n], XmNlistSizePolicy, XmCONSTANT);
        n++;
        it.valueWidget = XmCreateScrolledList(it.container, const_cast<char *>(nm), args, n);
        // XmCreateScrolledList returns the list itself, but its scrolled window is the child of
        // the form, so the attachments have to go on the parent.
        XtVaSetValues(XtParent(it.valueWidget), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, l,
                      XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                      XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
        XtManageChild(it.valueWidget);
        if (it.hasCallback) {
            // Motif calls one or the other according to the list's selection policy, so both are
            // registered and a selection reaches listCb under either.
            XtAddCallback(it.valueWidget, XmNsingleSelectionCallback, listCb, &it);
            XtAddCallback(it.valueWidget, XmNbrowseSelectionCallback, listCb, &it);
        }
        break;
    }
    case IT_LABEL:
        it.container = XtVaCreateWidget(nm, xmLabelWidgetClass, form, XmNlabelString, label, nullptr);
        break;
    case IT_BOOLEAN:
        // Motif's check mark: the select colour's fill alone, a shade off
        // the grey background, hardly tells a set toggle from an unset one.
        it.container = it.valueWidget = XtVaCreateWidget(nm, xmToggleButtonWidgetClass, form, XmNlabelString,
                                                         label, XmNindicatorOn, XmINDICATOR_CHECK_BOX, nullptr);
        if (it.hasCallback)
            XtAddCallback(it.container, XmNvalueChangedCallback, toggleCb, &it);
        break;
    case IT_BUTTON:
        it.container = XtVaCreateWidget(nm, xmPushButtonWidgetClass, form, XmNlabelString, label,
                                        nullptr);
        if (it.hasCallback)
            XtAddCallback(it.container, XmNactivateCallback, evalCb, &it);
        break;
    case IT_HSEP:
    case IT_VSEP:
        it.container = XtVaCreateWidget(nm, xmSeparatorWidgetClass, form, XmNorientation,
                                        it.type == IT_HSEP ? XmHORIZONTAL : XmVERTICAL, nullptr);
        break;
    case IT_VALUE: {
        it.container = XtVaCreateWidget("valueForm", xmFormWidgetClass, form, nullptr);
        Widget l = XtVaCreateManagedWidget(nm, xmLabelWidgetClass, it.container, XmNlabelString,
                                           label, XmNleftAttachment, XmATTACH_FORM,
                                           XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                           XmATTACH_FORM, nullptr);
        // The second label starts out blank and gets its text from showPendingValues().
        XmString empty = xmstr("");
        it.valueWidget = XtVaCreateManagedWidget(
            nm, xmLabelWidgetClass, it.container, XmNlabelString, empty, XmNleftAttachment,
            XmATTACH_WIDGET, XmNleftWidget, l, XmNtopAttachment, XmATTACH_FORM,
            XmNbottomAttachment, XmATTACH_FORM, nullptr);
        XmStringFree(empty);
        break;
    }
    }
    XmStringFree(label);
}

// Passes the parsed sides and sizes to the form. The containers of all items must exist by now,
// since an attachment names another item's widget.
static void dialogItemLocateAndSize(DIALOG *d, size_t index)
{
    DIALOG_ITEM &it = d->items[index];
    static const char *const kindRes[] = {XmNleftAttachment, XmNrightAttachment, XmNtopAttachment,
                                          XmNbottomAttachment};
    static const char *const offRes[] = {XmNleftOffset, XmNrightOffset, XmNtopOffset,
                                         XmNbottomOffset};
    static const char *const posRes[] = {XmNleftPosition, XmNrightPosition, XmNtopPosition,
                                         XmNbottomPosition};
    static const char *const widgetRes[] = {XmNleftWidget, XmNrightWidget, XmNtopWidget,
                                            XmNbottomWidget};
    Widget w = it.container;
    for (int s = 0; s < 4; s++) {
        const Attach &a = it.side[s];
        Widget target = a.target >= 0 ? d->items[size_t(a.target)].container : nullptr;
        // The four resources of a side are set together, and Motif uses those that its attachment
        // kind calls for. "-left 50+3" sets the left kind to XmATTACH_POSITION with position 50
        // and offset 3.
        XtVaSetValues(w, kindRes[s], a.kind, offRes[s], a.offset, posRes[s], a.position,
                      widgetRes[s], target, nullptr);
    }
    if (it.x >= 0)
        XtVaSetValues(w, XmNx, it.x, nullptr);
    if (it.y >= 0)
        XtVaSetValues(w, XmNy, it.y, nullptr);
    if (it.width >= 0)
        XtVaSetValues(w, XmNwidth, it.width, nullptr);
    if (it.height >= 0)
        XtVaSetValues(w, XmNheight, it.height, nullptr);
    // Without -x and -y, an axis with no attachment gets a default: the form's left edge, and the
    // bottom of the item before. Three bare items thus stand in a column, the first 5 pixels from
    // the top. An axis attached on either side is left as it is.
    if (it.x < 0 && it.y < 0) {
        if (it.side[SIDE_LEFT].kind == XmATTACH_NONE && it.side[SIDE_RIGHT].kind == XmATTACH_NONE)
            XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, nullptr);
        if (it.side[SIDE_TOP].kind == XmATTACH_NONE && it.side[SIDE_BOTTOM].kind == XmATTACH_NONE) {
            if (index == 0)
                XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 5, nullptr);
            else
                XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                              d->items[index - 1].container, XmNtopOffset, 5, nullptr);
        }
    }
}

static void buildDialog(const char *name, DIALOG *d, bool focusLoss)
{
    MotifUserInterface &ui = motifUserInterface;
    // Only the name "main" is placed inside the main window, and only if that has an area for it.
    // Otherwise even "main" becomes a popup.
    if (strcmp(name, "main") == 0 && ui.mainDialog()) {
        d->isPopup = false;
        d->form = XtVaCreateWidget(
            name, xmFormWidgetClass, ui.mainDialog(), XmNtopAttachment, XmATTACH_FORM,
            XmNtopOffset, 5, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5,
            XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, XmNbottomAttachment,
            XmATTACH_FORM, XmNbottomOffset, 5, nullptr);
    } else {
        d->popup = new POPUP_SHELL("tclDialog", name, nullptr);
        d->form = XtVaCreateWidget(name, xmFormWidgetClass, d->popup->shell, nullptr);
    }
    if (d->hasTbar) {
        d->toolBar.rowColumn = XtVaCreateManagedWidget(
            "toolBar", xmRowColumnWidgetClass, d->form, XmNorientation, XmHORIZONTAL,
            XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 2, XmNleftAttachment, XmATTACH_FORM,
            XmNleftOffset, 5, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, nullptr);
        int n;
        const char **el;
        // No interpreter is passed, so a malformed tool bar is left out without an error, and a
        // malformed entry is skipped while the others are still made.
        if (Tcl_SplitList(nullptr, d->tbar.c_str(), &n, &el) == TCL_OK) {
            for (int i = 0; i < n; i++) {
                int k;
                const char **w;
                if (Tcl_SplitList(nullptr, el[i], &k, &w) != TCL_OK)
                    continue;
                // Absent words get defaults: an entry of just "Save" becomes a button with the
                // three remaining arguments null. The words are freed right after the call.
                toolBarItemCreate(&d->toolBar, k > 0 ? w[0] : "?", k > 1 ? w[1] : "button",
                                  k > 2 ? w[2] : nullptr, k > 3 ? w[3] : nullptr,
                                  k > 4 ? w[4] : nullptr);
                Tcl_Free(reinterpret_cast<char *>(w));
            }
            Tcl_Free(reinterpret_cast<char *>(el));
        }
    }
    // Three passes, because each needs the one before to be complete: all widgets are created,
    // then attached to one another, then managed.
    for (auto &it : d->items)
        buildItem(d, it, focusLoss);
    for (size_t i = 0; i < d->items.size(); i++)
        dialogItemLocateAndSize(d, i);
    for (auto &it : d->items)
        XtManageChild(it.container);
    // Managed last, so that every item already has its own size.
    if (!d->isPopup)
        XtManageChild(d->form);
    d->built = true;
}

// Carries stored values over to the widgets. Before the dialog is built it does nothing and the
// values stay marked, so one set before the first post appears when dialogPost calls this after
// building.
static void showPendingValues(DIALOG *d)
{
    if (!d->built)
        return;
    for (auto &it : d->items) {
        if (!it.hasValue || !it.changed)
            continue;
        // Cleared here so that a later call does not write the value again over what the user has
        // typed since.
        it.changed = false;
        switch (it.type) {
        case IT_TEXT:
            XmTextFieldSetString(it.valueWidget, const_cast<char *>(it.value.c_str()));
            break;
        case IT_MULTITEXT:
            XmTextSetString(it.valueWidget, const_cast<char *>(it.value.c_str()));
            break;
        case IT_LIST: {
            // A list's value is its complete set of rows, so the old ones go first, from the
            // widget and from listEntries alike. A value that is not a proper Tcl list leaves the
            // list empty.
            XmListDeleteAllItems(it.valueWidget);
            it.listEntries.clear();
            it.hasList = true;
            int n;
            const char **el;
            if (Tcl_SplitList(nullptr, it.value.c_str(), &n, &el) == TCL_OK) {
                for (int i = 0; i < n; i++) {
                    XmString s = xmstr(el[i]);
                    // Position 0 adds the row at the end, which keeps the widget in step with
                    // listEntries.
                    XmListAddItemUnselected(it.valueWidget, s, 0);
                    XmStringFree(s);
                    it.listEntries.push_back(el[i]);
                }
                Tcl_Free(reinterpret_cast<char *>(el));
            }
            break;
        }
        case IT_BOOLEAN: {
            int v;
            // A number counts as on when it is not zero, so "2" is on. Other text is on only if it
            // starts with t or T: "true" is on, while "yes" and "on" are off.
            bool on = parseInt(it.value.c_str(), &v) ? v != 0
                                                     : (it.value[0] == 't' || it.value[0] == 'T');
            // The False suppresses the value-changed callback, so setting a value from a script
            // does not run the item's own script.
            XmToggleButtonSetState(it.valueWidget, on, False);
            break;
        }
        case IT_VALUE: {
            XmString s = xmstr(it.value);
            XtVaSetValues(it.valueWidget, XmNlabelString, s, nullptr);
            XmStringFree(s);
            break;
        }
        default:
            break;
        }
    }
}

int dialogPostCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2 && argc != 3)
        return tclUsage(interp, "usage: dialogPost dlgName [textFocusLossFlag]");
    auto *d = static_cast<DIALOG *>(dialogs.find(argv[1]));
    // Posting an unknown name is quietly accepted.
    if (!d)
        return TCL_OK;
    // The flag matters only on the post that builds the dialog, because the focus callbacks are
    // registered then and not changed later.
    if (!d->built)
        buildDialog(argv[1], d, !(argc == 3 && strcmp(argv[2], "noTextFocusLossCallback") == 0));
    // Done before the popup appears, so it comes up with its values in place.
    showPendingValues(d);
    if (d->popup) {
        // The size is applied only if both numbers are non-zero.
        if (!d->sized && d->width && d->height) {
            d->sized = true;
            d->popup->resize(d->width, d->height);
        }
        d->popup->popup();
    }
    return TCL_OK;
}

int dialogUnpostCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: dialogUnpost dlgName");
    auto *d = static_cast<DIALOG *>(dialogs.find(argv[1]));
    // A dialog in the main window has no popup and is left showing. Widgets and values are kept,
    // so the next post shows them again.
    if (d && d->popup)
        d->popup->popdown();
    return TCL_OK;
}

int dialogDestroyCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: dialogDestroy dlgName");
    // Removed from the list before it is destroyed, so the name can no longer lead to freed
    // memory. An unknown name is no error.
    if (auto *d = static_cast<DIALOG *>(dialogs.remove(argv[1])))
        destroyDialog(d);
    return TCL_OK;
}

// With duplicate names the first item wins, as it does in parseTarget(), so a later one can only
// be reached by the commands that go by position.
static DIALOG_ITEM *itemNamed(DIALOG *d, const char *name)
{
    for (auto &it : d->items)
        if (it.name == name)
            return &it;
    return nullptr;
}

int dialogSetValueCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    // Command, dialog and pairs make an even count: "dialogSetValue d a 1 b 2" has six words.
    if (argc < 4 || argc % 2 != 0)
        return tclUsage(interp, "Usage: dialogSetValue dialog item1 value1 item2 value2...");
    auto *d = static_cast<DIALOG *>(dialogs.find(argv[1]));
    if (!d)
        return tclUsage(interp, "cannot find named dialog");
    int rc = TCL_OK;
    // The pairs are handled in order up to the first bad one. Those before it stay stored and are
    // still shown below, even though the command reports an error.
    for (int i = 2; i + 1 < argc; i += 2) {
        DIALOG_ITEM *it = itemNamed(d, argv[i]);
        if (!it) {
            rc = tclUsage(interp, "cannot find named item");
            break;
        }
        if (!it->takesValue()) {
            rc = tclUsage(interp, "dialog item does not take a value");
            break;
        }
        it->value = argv[i + 1];
        it->hasValue = it->changed = true;
    }
    showPendingValues(d);
    return rc;
}

int dialogSetValuesCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "Usage: dialogSetValues dialog {value...}");
    auto *d = static_cast<DIALOG *>(dialogs.find(argv[1]));
    if (!d)
        return tclUsage(interp, "cannot find named dialog");
    int n;
    const char **el;
    if (Tcl_SplitList(interp, argv[2], &n, &el) != TCL_OK)
        return TCL_ERROR;
    int k = 0;
    // Values are dealt out by position to the items that take one. For a label, a text, a button
    // and a boolean, the list {abc 1} gives abc to the text and 1 to the boolean. Surplus values
    // are ignored, and items beyond the end of a short list keep what they had.
    for (auto &it : d->items) {
        if (k >= n)
            break;
        if (!it.takesValue())
            continue;
        it.value = el[k++];
        it.hasValue = it.changed = true;
    }
    Tcl_Free(reinterpret_cast<char *>(el));
    showPendingValues(d);
    return TCL_OK;
}

// Needs a built dialog, since most cases ask the widget and so see what the user has entered
// rather than the last value set. Callers test `built` first.
static std::string itemValue(DIALOG_ITEM &it, bool enumerate)
{
    switch (it.type) {
    case IT_TEXT: {
        char *s = XmTextFieldGetString(it.valueWidget);
        std::string v = s ? s : "";
        // Motif hands out a copy of the text, which has to be freed here.
        XtFree(s);
        return v;
    }
    case IT_MULTITEXT: {
        char *s = XmTextGetString(it.valueWidget);
        std::string v = s ? s : "";
        XtFree(s);
        return v;
    }
    case IT_LIST: {
        // With -enum the answer is all rows as a Tcl list. If no rows have been set yet, the code
        // goes on to the selection instead.
        if (enumerate && it.hasList) {
            std::string all;
            for (auto &e : it.listEntries)
                tclAppendWord(all, e.c_str());
            return all;
        }
        int *pos = nullptr, n = 0;
        std::string v;
        if (XmListGetSelectedPos(it.valueWidget, &pos, &n) && n > 0) {
            // Motif counts positions from 1, so position 3 is listEntries[2]. Only the first
            // selected row is reported, and a list without a selection gives no text.
            if (pos[0] >= 1 && size_t(pos[0]) <= it.listEntries.size())
                v = it.listEntries[size_t(pos[0] - 1)];
            XtFree(reinterpret_cast<char *>(pos));
        }
        return v;
    }
    case IT_BOOLEAN:
        return XmToggleButtonGetState(it.valueWidget) ? "1" : "0";
    case IT_VALUE:
        // The user cannot edit this label, so the stored value can be returned without asking the
        // widget.
        return it.hasValue ? it.value : "";
    default:
        return "";
    }
}

int dialogGetValueCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char usage[] = "usage: dialogGetValue dialog [-enum] item...";
    if (argc < 3)
        return tclUsage(interp, usage);
    int i = 2;
    // Recognised only straight after the dialog's name; further on, "-enum" is looked up as an
    // item.
    bool enumerate = strcmp(argv[2], "-enum") == 0;
    if (enumerate)
        i++;
    if (i >= argc)
        return tclUsage(interp, usage);
    auto *d = static_cast<DIALOG *>(dialogs.find(argv[1]));
    if (!d)
        return tclUsage(interp, "dialog not found");
    if (!d->built)
        return tclUsage(interp, "a dialog does not have values until it is posted");
    // One item: its value; several: their values as a list, in the order named.
    std::vector<std::string> values;
    // The values are gathered first and the result is written afterwards, so an unknown name
    // yields only the error and no partial answer.
    for (; i < argc; i++) {
        DIALOG_ITEM *it = itemNamed(d, argv[i]);
        if (!it)
            return tclUsage(interp, "can't find named item");
        values.push_back(itemValue(*it, enumerate));
    }
    // A single value is returned as it stands: "a b" comes back as a b. Next to a second value c
    // it is quoted as a list element, giving {a b} c.
    if (values.size() == 1) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(values[0].c_str(), -1));
    } else {
        Tcl_ResetResult(interp);
        for (auto &v : values)
            Tcl_AppendElement(interp, v.c_str());
    }
    return TCL_OK;
}

int dialogGetValuesCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: dialogGetValues name");
    auto *d = static_cast<DIALOG *>(dialogs.find(argv[1]));
    if (!d)
        return tclUsage(interp, "dialog not found");
    if (!d->built)
        return tclUsage(interp, "a dialog does not have values until it is posted");
    Tcl_ResetResult(interp);
    // Goes through the items in the order dialogSetValues uses, so the list returned here can be
    // given back to it. A list item contributes its selected row, not its rows.
    for (auto &it : d->items)
        if (it.takesValue())
            Tcl_AppendElement(interp, itemValue(it, false).c_str());
    return TCL_OK;
}

// Shared by the select and deselect commands. After the optional flag come the list item's name
// and then the text of the row.
static int listSelect(Tcl_Interp *interp, int argc, const char **argv, const char *usage, bool select)
{
    if (argc != 4 && argc != 5)
        return tclUsage(interp, usage);
    int scroll = 0;   // -1 top, 1 bottom
    int i = 2;
    if (argc == 5) {
        if (strcmp(argv[2], "-bottom") == 0)
            scroll = 1;
        else if (strcmp(argv[2], "-top") == 0)
            scroll = -1;
        else
            return tclUsage(interp, usage);
        i++;
    }
    auto *d = static_cast<DIALOG *>(dialogs.find(argv[1]));
    if (!d)
        return tclUsage(interp, "dialog not found");
    DIALOG_ITEM *it = itemNamed(d, argv[i]);
    if (!it)
        return tclUsage(interp, "can't find named list");
    if (it->type != IT_LIST)
        return tclUsage(interp, "named item not list");
    if (!d->built)
        return tclUsage(interp, "dialog has never been posted");
    XmString s = xmstr(argv[i + 1]);
    // The row is looked up by its text, built with xmstr() just as the rows were, so that the two
    // compare equal. The first match counts, and 0 means there is none, which is not treated as an
    // error.
    int pos = XmListItemPos(it->valueWidget, s);
    if (pos > 0) {
        if (select)
            XmListSelectPos(it->valueWidget, pos, False);
        else
            XmListDeselectPos(it->valueWidget, pos);
        // Scrolling follows deselecting too: -top makes the row the first visible one and -bottom
        // the last.
        if (scroll < 0)
            XmListSetPos(it->valueWidget, pos);
        else if (scroll > 0)
            XmListSetBottomPos(it->valueWidget, pos);
    }
    XmStringFree(s);
    return TCL_OK;
}

int dialogListSelectCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    return listSelect(interp, argc, argv, "usage: dialogListSelect dialog [-bottom] listitem name",
                      true);
}

int dialogListDeselectCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    return listSelect(interp, argc, argv,
                      "usage: dialogListDeselect dialog [-[bottom|top]] listitem name", false);
}

int dialogTitleSetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: dialogTitleSet name title");
    auto *d = static_cast<DIALOG *>(dialogs.find(argv[1]));
    // The popup exists only from the first post on, so a title set earlier is dropped, as is one
    // for a dialog in the main window.
    if (d && d->popup)
        d->popup->title(argv[2]);
    return TCL_OK;
}

Widget dialogToplevel(const char *name)
{
    auto *d = static_cast<DIALOG *>(dialogs.find(name));
    // Null for an unknown name, for a dialog not yet posted and for one in the main window, so
    // callers must be ready for it.
    return d && d->popup ? d->popup->shell : nullptr;
}
