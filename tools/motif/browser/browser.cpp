// browser: the state of one target server (its tasks, memory and objects),
// filled in by the tool's scripts (Browser.tcl).
#include "toolframe.h"
#include "uiparts.h"
#include "zpxapi.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/ScrollBar.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the window that shows one target server and leaves its content to Tcl. User actions
// become scripts (browse, a new scrBrPos), and scripts write back through configStatusSet and
// scrollBarSet. appMain prepares the interpreter and the options, builds the window, attaches to
// the server, and only then registers the two commands and runs the startup files and
// browserAttach. These three widgets and statusText are the state that the callbacks and commands
// share; the widgets are null until build() has made them.
Widget configStatus, showField, objectsText;

void browseField()
{
    // Motif hands back a copy that belongs to the caller, hence the XtFree once the script has
    // been put together.
    char *text = XmTextFieldGetString(showField);
    std::string script = "browse";
    tclAppendWord(script, text ? text : "");
    XtFree(text);
    if (Tcl_Eval(motifUserInterface.interp(), script.c_str()) != TCL_OK)
        motifUserInterface.tclError();
}

void showCb(Widget, XtPointer, XtPointer) { browseField(); }

void showAction(Widget, XEvent *, String *, Cardinal *) { browseField(); }
void clearShowFieldAction(Widget, XEvent *, String *, Cardinal *) { XmTextFieldSetString(showField, (char *)""); }
// Lets a binding on any widget paste into the field: the event is passed on to the field's own
// copy-primary action, which inserts the primary selection at the cursor.
void showPasteAction(Widget, XEvent *e, String *, Cardinal *)
{
    XtCallActionProc(showField, "copy-primary", e, nullptr, 0);
}

// Translation tables refer to the actions by these names. appMain passes the table to setup()
// before build() makes any widget.
XtActionsRec actions[] = {
    {(char *)"Show", showAction},
    {(char *)"ClearShowField", clearShowFieldAction},
    {(char *)"ShowPaste", showPasteAction},
};

// Tells the scripts where the objects text is scrolled to by setting their variable scrBrPos. The
// buffer is ample: 13 characters of command, at most 11 for an int and the closing zero make 25 of
// 48.
void scrollCb(Widget, XtPointer, XtPointer call)
{
    auto *cb = static_cast<XmScrollBarCallbackStruct *>(call);
    char script[48];
    snprintf(script, sizeof script, "set scrBrPos %d", cb->value);
    if (Tcl_Eval(motifUserInterface.interp(), script) != TCL_OK)
        motifUserInterface.tclError();
}

// The bar belongs to the scrolled window that XmCreateScrolledText puts around the text, so it is
// asked of the text's parent. Call it only after build() has made objectsText.
Widget objectsBar()
{
    Widget bar = nullptr;
    XtVaGetValues(XtParent(objectsText), XmNverticalScrollBar, &bar, nullptr);
    return bar;
}

// The status line names the server, and a name may be longer than the
// window is wide: one line would be cut at both ends, hiding where the
// name begins and ends. The text is broken into lines that fit the pane,
// at a blank where a line has one, else between two letters, and broken
// again when the window's width changes.
std::string statusText;

// Measures in pixels with the label's own fonts, so the result can be compared with the room in
// the window.
int statusWidth(XmRenderTable rt, const std::string &line)
{
    XmString s = XmStringCreateLocalized(const_cast<char *>(line.c_str()));
    int w = XmStringWidth(rt, s);
    XmStringFree(s);
    return w;
}

// The length of a UTF-8 letter that begins at `c` (1 for a byte that
// begins none, so that any text is walked to its end).
size_t letterLength(unsigned char c)
{
    // The first byte tells the length: 0xc3 gives 2, 0xe2 gives 3, 0xf0 gives 4. ASCII and stray
    // continuation bytes (0x80 to 0xbf) give 1.
    return c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
}

// Fills each line letter by letter until the next one would not fit. With room for five letters of
// equal width, "ab cdefgh" grows to "ab cd", breaks at the blank into "ab", goes on from "cd" to
// "cdefg", finds no blank there and breaks between letters, leaving "h". The result has at least
// one line, even for an empty text, and statusShow() counts on that to have a string to set.
std::vector<std::string> statusLines(const std::string &text, XmRenderTable rt, int room)
{
    std::vector<std::string> lines;
    std::string line;
    size_t blank = std::string::npos;   // in `line`, the last blank
    for (size_t i = 0; i < text.size();) {
        // A letter cut off at the end of the text is taken as far as it goes, so that i stops
        // exactly at the end.
        size_t n = std::min(letterLength((unsigned char)text[i]), text.size() - i);
        std::string next = line + text.substr(i, n);
        // An empty line takes its letter even when that is too wide, otherwise the loop would
        // never advance. Without positive room nothing is broken and the text stays one line.
        if (line.empty() || room <= 0 || statusWidth(rt, next) <= room) {
            if (text[i] == ' ')
                blank = line.size();
            line = next;
            i += n;
            continue;
        }
        // The letter at i is not consumed here: the next round tries it again on the shortened
        // line. The blank at the break is dropped, and one at the very start is no place to break,
        // as it would give an empty line.
        if (blank != std::string::npos && blank > 0) {
            lines.push_back(line.substr(0, blank));
            line = line.substr(blank + 1);
        } else {
            lines.push_back(line);
            line.clear();
        }
        // The old index counted within the line just closed and means nothing in the new one.
        blank = line.rfind(' ');
    }
    lines.push_back(line);
    return lines;
}

// Breaks statusText afresh for the present width and sets the label; both the command and a resize
// come here. In a window 520 wide with a pane margin of 3, a label margin of 2 and all other
// margins and frames 0, the room is 520 - 2 * 5 = 510 pixels.
void statusShow()
{
    if (!configStatus)
        return;
    // The window's width, not the pane's: a line too long makes the pane
    // ask for more than the window gives it.
    Dimension width = 0, formMargin = 0, paneMargin = 0, margin = 0, left = 0, right = 0, shadow = 0,
              highlight = 0;
    XmRenderTable rt = nullptr;
    Widget pane = XtParent(configStatus);
    XtVaGetValues(motifUserInterface.topLevel(), XmNwidth, &width, nullptr);
    XtVaGetValues(XtParent(pane), XmNmarginWidth, &formMargin, nullptr);
    XtVaGetValues(pane, XmNmarginWidth, &paneMargin, nullptr);
    XtVaGetValues(configStatus, XmNrenderTable, &rt, XmNmarginWidth, &margin, XmNmarginLeft, &left,
                  XmNmarginRight, &right, XmNshadowThickness, &shadow, XmNhighlightThickness, &highlight,
                  nullptr);
    // the form's and the pane's margins and the label's frame, on both sides
    int room = int(width) -
               2 * (int(formMargin) + int(paneMargin) + int(margin) + int(shadow) + int(highlight)) - int(left) -
               int(right);
    XmString s = nullptr;
    for (const std::string &l : statusLines(statusText, rt, room)) {
        XmString part = XmStringCreateLocalized(const_cast<char *>(l.c_str()));
        // XmStringConcatAndFree uses up both its arguments, so s is the one string left to free
        // after the loop. The separator goes between lines, not after the last.
        s = s ? XmStringConcatAndFree(XmStringConcatAndFree(s, XmStringSeparatorCreate()), part) : part;
    }
    XtVaSetValues(configStatus, XmNlabelString, s, nullptr);
    // The label has taken its own copy of the string.
    XmStringFree(s);
}

void windowResized(Widget, XtPointer, XEvent *e, Boolean *)
{
    static int lastWidth = -1;
    // StructureNotifyMask also reports moves, mapping and changes of height. Only a new width
    // alters the line breaks, so a height that changes because the label grew does not set the
    // label again.
    if (e->type == ConfigureNotify && e->xconfigure.width != lastWidth) {
        lastWidth = e->xconfigure.width;
        statusShow();
    }
}

int configStatusSetCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(ip, "Usage: configStatusSet text");
    // Kept whole, without line breaks, so that windowResized() can have it broken again for
    // another width.
    statusText = argv[1];
    statusShow();
    return TCL_OK;
}

int scrollBarSetCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    int value = 0;
    if (argc != 2 || Tcl_GetInt(ip, argv[1], &value) != TCL_OK)
        return tclUsage(ip, "Usage: scrollBarSet value");
    Widget bar = objectsBar();
    int min = 0, max = 0, slider = 0, inc = 0, page = 0, old = 0;
    XmScrollBarGetValues(bar, &old, &slider, &inc, &page);
    XtVaGetValues(bar, XmNminimum, &min, XmNmaximum, &max, nullptr);
    // The value marks the slider's near end, so its highest place is max - slider. With a range of
    // 0 to 100 and a slider of 8, a request for 200 gives 92 and one for -5 gives 0.
    value = value < min ? min : value > max - slider ? max - slider : value;
    // True has the bar report a changed value to its callbacks: the text scrolls along, and
    // scrollCb stores the limited value in scrBrPos.
    XmScrollBarSetValues(bar, value, slider, inc, page, True);
    return TCL_OK;
}

// Evaluates a command and its words without reporting an error: the
// caller says what failed.
int quietEval(const char *command, const std::vector<std::string> &words)
{
    std::string script = command;
    for (auto &w : words)
        tclAppendWord(script, w.c_str());
    return Tcl_Eval(motifUserInterface.interp(), script.c_str());
}

// Handed over before the attach is tried, so there may be nothing to detach; the Tcl catch keeps
// an error from mattering.
void shutdownHookFn(int) { Tcl_Eval(motifUserInterface.interp(), "catch zpxToolDetach -all"); }

}  // namespace

// The paned window stacks its children in the order they are created here: status, tasks, show
// field, memory chart, objects.
void MotifUserInterface::build()
{
    XtVaSetValues(topLevel(), XmNwidth, 520, XmNheight, 640, nullptr);
    // 7 asks for all three frame parts: menu bar (1), tool bar (2) and busy box (4).
    Widget mainForm = toolFrameCreate(7);
    Widget pane = XtVaCreateManagedWidget("pane", xmPanedWindowWidgetClass, mainForm, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, toolFrameTop(mainForm),
                                          XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                                          XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    // a status of several lines takes their height
    configStatus = XtVaCreateManagedWidget("configStatus", xmLabelWidgetClass, pane, XmNallowResize, True,
                                           nullptr);
    XtAddEventHandler(topLevel(), StructureNotifyMask, False, windowResized, nullptr);
    Widget treeForm = XtVaCreateManagedWidget("tasksForm", xmFormWidgetClass, pane, XmNheight, 200, nullptr);
    auto *tasks = new HierarchyView("Active Tasks", "activeTaskCallback", treeForm, nullptr, 0, nullptr, 0);
    XtVaSetValues(tasks->form(), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(tasks->form());
    // Scripts reach the view under this name. It is registered as external, so hierarchyDestroy
    // would drop the name but not delete the view.
    hierarchyAdd("Active Tasks", tasks);
    Widget showForm = XtVaCreateManagedWidget("showForm", xmFormWidgetClass, pane, nullptr);
    // Made before the field, whose right edge is attached to it.
    Widget button = XtVaCreateManagedWidget("showButton", xmPushButtonWidgetClass, showForm,
                                            XmNrightAttachment, XmATTACH_FORM, XmNtopAttachment,
                                            XmATTACH_FORM, nullptr);
    showField = XtVaCreateManagedWidget("showField", xmTextFieldWidgetClass, showForm, XmNleftAttachment,
                                        XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET,
                                        XmNrightWidget, button, XmNtopAttachment, XmATTACH_FORM, nullptr);
    textAsUsersExpect(showField, TextUse::Field);
    XtAddCallback(button, XmNactivateCallback, showCb, nullptr);
    XtAddCallback(showField, XmNactivateCallback, showCb, nullptr);
    Widget chartForm = XtVaCreateManagedWidget("memoryForm", xmFormWidgetClass, pane, XmNheight, 120,
                                               nullptr);
    chartRegister("memory", chartForm, 1, "%d");
    Widget objForm = XtVaCreateManagedWidget("objForm", xmFormWidgetClass, pane, nullptr);
    Widget objLabel = XtVaCreateManagedWidget("objLabel", xmLabelWidgetClass, objForm, XmNtopAttachment,
                                              XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Arg a[3];
    int n = 0;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT);
    n++;
    XtSetArg(a[n], XmNeditable, False);
    n++;
    XtSetArg(a[n], XmNrows, 8);
    n++;
    objectsText = XmCreateScrolledText(objForm, (char *)"objects", a, n);
    // The form's child is the scrolled window, not the text in it, so the attachments go on the
    // parent.
    XtVaSetValues(XtParent(objectsText), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, objLabel,
                  XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(objectsText);
    textWindowRegister("objects", objectsText, nullptr);
    Widget bar = objectsBar();
    // Motif reports arrow and page clicks through their own callbacks when these are set, so
    // valueChanged alone would miss them. No drag callback is added: scrBrPos follows a drag when
    // the slider is let go.
    for (const char *cb : {XmNvalueChangedCallback, XmNincrementCallback, XmNdecrementCallback,
                           XmNpageIncrementCallback, XmNpageDecrementCallback})
        XtAddCallback(bar, cb, scrollCb, nullptr);
}

void appMain()
{
    MotifUserInterface &ui = motifUserInterface;
    ui.appNameSet("Browser");
    ui.tclInit();
    ui.shutdownHook(shutdownHookFn);
    ui.setup(nullptr, 0, actions, XtNumber(actions));
    std::string server = ui.handleFlags("browser", "Celvane Browser", 1, "target-server-name");
    // a mistyped option is no server's name
    ui.refuseUnknownOptions();
    // one server a window: a second name would be ignored
    ui.refuseExtraArguments(1);
    ui.build();
    if (quietEval("zpxToolAttach", {server, "browser"}) != TCL_OK) {
        // the name ends the sentence: no blank before its full stop
        fprintf(stderr, "Couldn't attach to %s.\nError: %s\n", server.c_str(), ui.tclResult());
        char hint[512];
        // The interpreter still holds the attach's error, as nothing has been evaluated since. The
        // hint is printed only when the call says it wrote one.
        if (zpxAttachHint(ui.tclResult(), server.c_str(), hint, sizeof hint))
            fputs(hint, stderr);
        fprintf(stderr, "Browser exiting.\n");
        exit(1);
    }
    // The startup files and browserAttach may use these commands, so they must exist before either
    // runs.
    ui.tclCreateCommand("configStatusSet", configStatusSetCmd, nullptr, nullptr);
    ui.tclCreateCommand("scrollBarSet", scrollBarSetCmd, nullptr, nullptr);
    ui.tclReadStartupFiles();
    if (quietEval("browserAttach", {server}) != TCL_OK)
        exit(1);
    ui.launch();
}
