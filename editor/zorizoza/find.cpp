// The Find/Replace dialog, Find Again, Replace, Go To and Match.
#include "editor.h"
#include "search.h"

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace rivuv {

namespace {

SearchOptions options()
{
    SearchOptions o;
    o.ignoreCase = XmToggleButtonGetState(ed.dlg.findCase);
    o.regexp = XmToggleButtonGetState(ed.dlg.regularExp);
    return o;
}

std::string fieldText(Widget f)
{
    char *s = XmTextFieldGetString(f);
    std::string r = s ? s : "";
    XtFree(s);
    return r;
}

// The bell and standard error reach a user who started the editor from
// a terminal; one who came from the navigator saw nothing at all when a
// search found nothing or a pattern was bad. The status line says it too.
void badPattern(const std::string &err)
{
    fprintf(stderr, "%.255s\n", err.c_str());
    showStatus(" Bad regular expression:  %s", err.c_str());
}
void notFound()
{
    showStatus(" Not found after the cursor:  %s", ed.theString ? ed.theString->c_str() : "");
    bell();
}

// Searches the current text; rings the bell when nothing is found and
// writes a bad pattern's error to standard error.
bool findString(Time t)
{
    if (!ed.theString) {
        bell();
        ed.edit->clearSelection(t);
        return false;
    }
    std::string err;
    Busy busy(" Searching:  " + *ed.theString,
              bigWork(size_t(XmTextGetLastPosition(ed.text) - XmTextGetInsertionPosition(ed.text))));
    Found f = rivuv::findString(*ed.edit, *ed.theString, options(), t, &err);
    if (f == Found::BadPattern) {
        badPattern(err);
        return false;
    }
    if (f == Found::No)
        notFound();
    return f == Found::Yes;
}

void topOfFile()
{
    if (XmToggleButtonGetState(ed.dlg.startCase)) {
        moveTo(*ed.edit, 0);
        XmToggleButtonSetState(ed.dlg.startCase, False, False);
    }
}

Time cbTime(XtPointer data)
{
    auto *cbs = static_cast<XmAnyCallbackStruct *>(data);
    if (cbs && cbs->event && (cbs->event->type == KeyPress || cbs->event->type == KeyRelease))
        return cbs->event->xkey.time;
    if (cbs && cbs->event && (cbs->event->type == ButtonPress || cbs->event->type == ButtonRelease))
        return cbs->event->xbutton.time;
    return XtLastTimestampProcessed(XtDisplay(ed.shell));
}

void replaceButtons(bool on)
{
    setSensitive(XmSelectionBoxGetChild(ed.dlg.find, XmDIALOG_APPLY_BUTTON), on);
    setSensitive(XmSelectionBoxGetChild(ed.dlg.find, XmDIALOG_CANCEL_BUTTON), on);
}

void findCB(Widget, XtPointer, XtPointer data)
{
    ed.theString = fieldText(ed.dlg.findEntry);
    topOfFile();
    findString(cbTime(data));
    setSensitive(ed.mi.findAgain, true);
    setSensitive(ed.mi.replace, true);
    replaceButtons(true);
}

// Replace replaces what Find selected; a selection that is no match of the
// search text (the user selected other text since, or changed "Ignore
// case") is the user's text and stays: Replace then only finds the next
// match, which the next Replace takes.
void replaceOne(Time t)
{
    if (!ed.theString) {
        bell();
        return;
    }
    replaceMatch(*ed.edit, *ed.theString, fieldText(ed.dlg.replaceEntry), options());
    findString(t);
}

void replaceCB(Widget, XtPointer, XtPointer data) { replaceOne(cbTime(data) + 2); }

// Escape presses the dialog's cancel button, which here is Replace All:
// a user closing the dialog after a Find replaced every match after the
// cursor by the replace field (deleted them when it was empty). Escape
// closes the dialog, as Done does.
bool escapePressed(XtPointer data)
{
    XEvent *e = data ? static_cast<XmAnyCallbackStruct *>(data)->event : nullptr;
    return e && e->type == KeyPress && XLookupKeysym(&e->xkey, 0) == XK_Escape;
}

void replaceAllCB(Widget, XtPointer, XtPointer data)
{
    if (escapePressed(data)) {
        XtUnmanageChild(ed.dlg.find);
        return;
    }
    ed.theString = fieldText(ed.dlg.findEntry);
    std::string with = fieldText(ed.dlg.replaceEntry);
    topOfFile();
    setSensitive(ed.mi.findAgain, true);
    Found last;
    std::string err;
    // Over a large file this runs for seconds: the window shows it is
    // busy and how far it has come.
    Busy busy(" Replacing:  " + *ed.theString);
    // One redraw at the end, not one for each of thousands of changes.
    XmTextDisableRedisplay(ed.text);
    int n = replaceAll(*ed.edit, *ed.theString, with, options(), cbTime(data), &last, &err,
                       [&](long done, long total, int replaced) {
                           busy.progress(done, total, "  (" + std::to_string(replaced) + " replaced)");
                       });
    XmTextEnableRedisplay(ed.text);
    if (last == Found::BadPattern) {
        badPattern(err);
    } else if (n == 0) {
        notFound();   // also for an empty search text: nothing was replaced
    } else {
        showStatus(" Replaced %d:  %s", n, ed.theString->c_str());
        if (last == Found::No)
            bell();
    }
}

void doneCB(Widget, XtPointer, XtPointer) { XtUnmanageChild(ed.dlg.find); }
void findHelpCB(Widget, XtPointer, XtPointer) { showDialog(ed.dlg.findHelp); }

Widget labelled(Widget parent, const char *name, const char *text, WidgetClass cls)
{
    XmString s = xms(text);
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNlabelString, s, NULL);
    XmStringFree(s);
    return w;
}

}  // namespace

Widget createFindDialog(Widget parent)
{
    Arg a[2];
    int n = 0;
    XtSetArg(a[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); n++;
    Widget d = XmCreatePromptDialog(parent, (String) "Find", a, n);
    XtVaSetValues(XtParent(d), XmNtitle, "Find/Replace", NULL);
    Widget box = XtVaCreateManagedWidget("box", xmRowColumnWidgetClass, d, XmNorientation, XmVERTICAL, NULL);
    Widget work = XtVaCreateManagedWidget("workarea", xmRowColumnWidgetClass, box, XmNorientation, XmHORIZONTAL,
                                          XmNpacking, XmPACK_COLUMN, XmNnumColumns, 2, NULL);
    Widget l1 = labelled(work, "label", "Find Text:", xmLabelWidgetClass);
    ed.dlg.findEntry = XtVaCreateManagedWidget("find_entry", xmTextFieldWidgetClass, work, NULL);
    Widget l2 = labelled(work, "label", "Replace With:", xmLabelWidgetClass);
    ed.dlg.replaceEntry = XtVaCreateManagedWidget("replace_entry", xmTextFieldWidgetClass, work, NULL);
    XtVaSetValues(l1, XmNalignment, XmALIGNMENT_END, NULL);
    XtVaSetValues(l2, XmNalignment, XmALIGNMENT_END, NULL);
    Widget b1 = XtVaCreateManagedWidget("buttonarea", xmRowColumnWidgetClass, box, XmNorientation, XmHORIZONTAL, NULL);
    ed.dlg.findCase = labelled(b1, "find_case", "Ignore case ", xmToggleButtonWidgetClass);
    ed.dlg.startCase = labelled(b1, "start_case", "Top of file", xmToggleButtonWidgetClass);
    Widget b2 = XtVaCreateManagedWidget("buttonarea", xmRowColumnWidgetClass, box, XmNorientation, XmHORIZONTAL, NULL);
    ed.dlg.regularExp = labelled(b2, "regular_exp", "Use RegExp", xmToggleButtonWidgetClass);
    for (Widget t : {ed.dlg.findCase, ed.dlg.startCase, ed.dlg.regularExp})
        showStateClearly(t);
    Widget help = labelled(b2, "Help", "RegExp", xmPushButtonWidgetClass);
    XtAddCallback(help, XmNactivateCallback, findHelpCB, nullptr);

    Widget ok = XmSelectionBoxGetChild(d, XmDIALOG_OK_BUTTON);
    Widget apply = XmSelectionBoxGetChild(d, XmDIALOG_APPLY_BUTTON);
    Widget cancel = XmSelectionBoxGetChild(d, XmDIALOG_CANCEL_BUTTON);
    Widget done = XmSelectionBoxGetChild(d, XmDIALOG_HELP_BUTTON);
    XtManageChild(apply);
    setLabel(ok, "Find");
    setLabel(apply, "Replace");
    setLabel(cancel, "Replace All");
    setLabel(done, "Done");
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_TEXT));
    XtUnmanageChild(XmSelectionBoxGetChild(d, XmDIALOG_SELECTION_LABEL));
    XtAddCallback(d, XmNokCallback, findCB, nullptr);
    XtAddCallback(d, XmNapplyCallback, replaceCB, nullptr);
    XtAddCallback(d, XmNcancelCallback, replaceAllCB, nullptr);
    XtAddCallback(d, XmNhelpCallback, doneCB, nullptr);
    XtSetSensitive(apply, False);
    XtSetSensitive(cancel, False);
    for (Widget w : {ed.dlg.findEntry, ed.dlg.replaceEntry, ed.dlg.findCase, ed.dlg.startCase, ed.dlg.regularExp,
                     ok, apply, cancel, done})
        XmAddTabGroup(w);
    // the keyboard starts on the text to find, not on the first button
    XtVaSetValues(d, XmNinitialFocus, box, NULL);
    XtVaSetValues(box, XmNinitialFocus, work, NULL);
    XtVaSetValues(work, XmNinitialFocus, ed.dlg.findEntry, NULL);
    ed.dlg.find = d;
    return d;
}

// A line past the end leaves the cursor where it was: the status line says
// so, as it does for a text that is no line number (an empty one, as from
// a command line without a line, goes silently).
bool gotoString(const std::string &s)
{
    GotoResult r = rivuv::gotoString(*ed.edit, s);
    if (r == GotoResult::Bell)
        bell();
    if (r == GotoResult::Moved || s.empty())
        return r == GotoResult::Moved;
    char *end = nullptr;
    long n = strtol(s.c_str(), &end, 10);
    if (end == s.c_str()) {
        showStatus(" Not a line number:  %s", s.c_str());
    } else {
        std::string t = ed.edit->text();
        long lines = long(std::count(t.begin(), t.end(), '\n')) + (t.empty() || t.back() == '\n' ? 0 : 1);
        showStatus(" No line %ld:  %s has %ld line%s", n, ed.thefile ? ed.thefile->c_str() : "the text", lines,
                   lines == 1 ? "" : "s");
    }
    return false;
}

void findCommand(int code, Time t)
{
    switch (code) {
    case kFind: {
        setSensitive(ed.mi.findAgain, false);
        setSensitive(ed.mi.replace, false);
        replaceButtons(false);
        XmTextFieldSetSelection(ed.dlg.findEntry, 0, XmTextFieldGetLastPosition(ed.dlg.findEntry), t);
        showDialog(ed.dlg.find);
        XmProcessTraversal(ed.dlg.findEntry, XmTRAVERSE_CURRENT);
        break;
    }
    case kFindAgain:
        if (ed.theString)
            findString(t + 1);
        break;
    case kReplace:
        replaceOne(t);
        break;
    case kGoTo: {
        Widget f = XmSelectionBoxGetChild(ed.dlg.gotoLine, XmDIALOG_TEXT);
        XmTextSetSelection(f, 0, XmTextGetLastPosition(f), t);
        showDialog(ed.dlg.gotoLine);
        break;
    }
    case kMatch:
        matchBracket(*ed.edit, t);
        break;
    }
}

}  // namespace rivuv
