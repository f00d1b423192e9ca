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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Widget configStatus, showField, objectsText;

void browseField()
{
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
void showPasteAction(Widget, XEvent *e, String *, Cardinal *)
{
    XtCallActionProc(showField, "copy-primary", e, nullptr, 0);
}

XtActionsRec actions[] = {
    {(char *)"Show", showAction},
    {(char *)"ClearShowField", clearShowFieldAction},
    {(char *)"ShowPaste", showPasteAction},
};

void scrollCb(Widget, XtPointer, XtPointer call)
{
    auto *cb = static_cast<XmScrollBarCallbackStruct *>(call);
    char script[48];
    snprintf(script, sizeof script, "set scrBrPos %d", cb->value);
    if (Tcl_Eval(motifUserInterface.interp(), script) != TCL_OK)
        motifUserInterface.tclError();
}

Widget objectsBar()
{
    Widget bar = nullptr;
    XtVaGetValues(XtParent(objectsText), XmNverticalScrollBar, &bar, nullptr);
    return bar;
}

int configStatusSetCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(ip, "Usage: configStatusSet text");
    XmString s = XmStringCreateLocalized(const_cast<char *>(argv[1]));
    XtVaSetValues(configStatus, XmNlabelString, s, nullptr);
    XmStringFree(s);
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
    value = value < min ? min : value > max - slider ? max - slider : value;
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

void shutdownHookFn(int) { Tcl_Eval(motifUserInterface.interp(), "catch zpxToolDetach -all"); }

}  // namespace

void MotifUserInterface::build()
{
    XtVaSetValues(topLevel(), XmNwidth, 520, XmNheight, 640, nullptr);
    Widget mainForm = toolFrameCreate(7);
    Widget pane = XtVaCreateManagedWidget("pane", xmPanedWindowWidgetClass, mainForm, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, toolFrameTop(mainForm),
                                          XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                                          XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    configStatus = XtVaCreateManagedWidget("configStatus", xmLabelWidgetClass, pane, nullptr);
    Widget treeForm = XtVaCreateManagedWidget("tasksForm", xmFormWidgetClass, pane, XmNheight, 200, nullptr);
    auto *tasks = new HierarchyView("Active Tasks", "activeTaskCallback", treeForm, nullptr, 0, nullptr, 0);
    XtVaSetValues(tasks->form(), XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(tasks->form());
    hierarchyAdd("Active Tasks", tasks);
    Widget showForm = XtVaCreateManagedWidget("showForm", xmFormWidgetClass, pane, nullptr);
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
    XtVaSetValues(XtParent(objectsText), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, objLabel,
                  XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(objectsText);
    textWindowRegister("objects", objectsText, nullptr);
    Widget bar = objectsBar();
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
    // one server a window: a second name would be ignored
    ui.refuseExtraArguments(1);
    ui.build();
    if (quietEval("zpxToolAttach", {server, "browser"}) != TCL_OK) {
        // the name ends the sentence: no blank before its full stop
        fprintf(stderr, "Couldn't attach to %s.\nError: %s\n", server.c_str(), ui.tclResult());
        char hint[512];
        if (zpxAttachHint(ui.tclResult(), server.c_str(), hint, sizeof hint))
            fputs(hint, stderr);
        fprintf(stderr, "Browser exiting.\n");
        exit(1);
    }
    ui.tclCreateCommand("configStatusSet", configStatusSetCmd, nullptr, nullptr);
    ui.tclCreateCommand("scrollBarSet", scrollBarSetCmd, nullptr, nullptr);
    ui.tclReadStartupFiles();
    if (quietEval("browserAttach", {server}) != TCL_OK)
        exit(1);
    ui.launch();
}
