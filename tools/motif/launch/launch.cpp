// launch: a bar of application icons and the list of running target
// servers; Launch.tcl fills both.
#include "dorn.h"
#include "toolframe.h"
#include "uiparts.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

Widget appVector;
NamedList apps;

int objectCreateCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    if (argc < 5 || argc > 6)
        return tclUsage(ip, "Usage: objectCreate type name description binding [dragBinding]");
    if (strcmp(argv[1], "app") != 0)
        return tclUsage(ip, "objectCreate: unknown object type (only \"app\" is known)");
    const char *name = argv[2];
    if (apps.find(name))
        return TCL_OK;
    Widget form = XtVaCreateManagedWidget(name, xmFormWidgetClass, appVector, nullptr);
    Widget button = XtVaCreateManagedWidget("objIconButton", xmPushButtonWidgetClass, form,
                                            XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                            XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char *>(argv[3]));
    XtVaCreateManagedWidget("objTextLabel", xmLabelWidgetClass, form, XmNlabelString, s,
                            XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, button,
                            XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                            XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(s);
    auto *o = new ActiveObject(button, name, argv[4], argc > 5 ? argv[5] : nullptr, "appDrop");
    o->establishStandardDropTarget();
    // "browser:2" takes the icon of "browser".
    std::string icon(name, strcspn(name, ":"));
    if (o->iconInstall("objects", icon.c_str(), button, 0, 0, true) == 0 ||
        o->iconInstall("objects", "default", button, 0, 0, true) == 0)
        XtVaSetValues(button, XmNlabelType, XmPIXMAP, XmNlabelPixmap, o->pixmap, nullptr);
    apps.add(name, o);
    return TCL_OK;
}

// The tools the launcher starts run in the background; Tcl reaps them only
// at its next exec. Looked for twice a second, an ended one leaves no
// zombie behind.
const unsigned long kReapEveryMs = 500;
void reapLater(XtPointer app, XtIntervalId *)
{
    Tcl_ReapDetachedProcs();
    XtAppAddTimeOut((XtAppContext)app, kReapEveryMs, reapLater, app);
}

// The tools the launcher started (the script's list "launchStarted") end
// with it: each still running gets SIGTERM, then SIGKILL when it has not
// ended within kStopWaitMs, and each is reaped. A process id is signalled
// only while it is our unreaped child, so an id the system has since given
// to another process is never touched.
const long kStopWaitMs = 3000;
const long kStopPollMs = 10;

bool reaped(pid_t pid)
{
    int st;
    pid_t r = waitpid(pid, &st, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
}

void stopStartedTools(int)
{
    Tcl_Interp *ip = motifUserInterface.interp();
    const char *list = ip ? Tcl_GetVar(ip, "launchStarted", TCL_GLOBAL_ONLY) : nullptr;
    int n = 0;
    const char **words = nullptr;
    if (list == nullptr || Tcl_SplitList(nullptr, list, &n, &words) != TCL_OK)
        return;
    std::vector<pid_t> running;
    for (int i = 0; i < n; i++) {
        pid_t pid = (pid_t)strtol(words[i], nullptr, 10);
        if (pid > 0 && !reaped(pid)) {
            kill(pid, SIGTERM);
            running.push_back(pid);
        }
    }
    Tcl_Free((char *)words);
    struct timespec pause = {0, kStopPollMs * 1000000L};
    for (long waited = 0; !running.empty() && waited < kStopWaitMs; waited += kStopPollMs) {
        running.erase(std::remove_if(running.begin(), running.end(), reaped), running.end());
        if (!running.empty())
            nanosleep(&pause, nullptr);
    }
    for (pid_t pid : running) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// A hang-up (the terminal the launcher runs from closed) ends it as a
// termination does, through the frame's shutdown and so the hook above.
void onHangUp(int)
{
    kill(getpid(), SIGTERM);
}

}  // namespace

void MotifUserInterface::build()
{
    XtVaSetValues(topLevel(), XmNwidth, 560, XmNheight, 420, nullptr);
    Widget mainForm = toolFrameCreate(7);
    Widget scroll = XtVaCreateManagedWidget("appScroll", xmScrolledWindowWidgetClass, mainForm,
                                            XmNscrollingPolicy, XmAUTOMATIC, XmNheight, 110,
                                            XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                            toolFrameTop(mainForm), XmNleftAttachment, XmATTACH_FORM,
                                            XmNrightAttachment, XmATTACH_FORM, nullptr);
    Widget vbar = nullptr;
    XtVaGetValues(scroll, XmNverticalScrollBar, &vbar, nullptr);
    if (vbar)
        XtUnmanageChild(vbar);
    appVector = XtVaCreateManagedWidget("appVector", xmRowColumnWidgetClass, scroll, XmNorientation,
                                        XmHORIZONTAL, nullptr);
    Widget pickLabel = XtVaCreateManagedWidget("tsPickLabel", xmLabelWidgetClass, mainForm,
                                               XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, scroll,
                                               XmNleftAttachment, XmATTACH_FORM, nullptr);
    Arg a[4];
    int n = 0;
    XtSetArg(a[n], XmNvisibleItemCount, 6);
    n++;
    XtSetArg(a[n], XmNselectionPolicy, XmSINGLE_SELECT);
    n++;
    // A name wider than the list keeps the list's width and gets a
    // horizontal scroll bar, so that its end can be brought into view: the
    // list would otherwise cut it with no way to see the rest.
    XtSetArg(a[n], XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE);
    n++;
    Widget pick = XmCreateScrolledList(mainForm, (char *)"tsPick", a, n);
    XtVaSetValues(XtParent(pick), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, pickLabel,
                  XmNleftAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 40, nullptr);
    XtManageChild(pick);
    listBoxRegister("tsPick", pick, "targetServerSelect");
    Widget infoLabel = XtVaCreateManagedWidget("tsInfoLabel", xmLabelWidgetClass, mainForm,
                                               XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, scroll,
                                               XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                                               XtParent(pick), nullptr);
    n = 0;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT);
    n++;
    XtSetArg(a[n], XmNeditable, False);
    n++;
    Widget info = XmCreateScrolledText(mainForm, (char *)"tsInfo", a, n);
    XtVaSetValues(XtParent(info), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, infoLabel,
                  XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, XtParent(pick),
                  XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(info);
    textWindowRegister("tsInfo", info, nullptr);
}

void appMain()
{
    MotifUserInterface &ui = motifUserInterface;
    ui.appNameSet("Launch");
    // The icons start the tools beside the launcher, and those tools read
    // their files through ZORVAN_BASE: without it, both are the
    // installation the launcher runs from.
    dornInstallRootExport();
    ui.tclInit();
    ui.shutdownHook(stopStartedTools);
    ui.setup();
    struct sigaction sa{};
    sa.sa_handler = onHangUp;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGHUP, &sa, nullptr);
    ui.handleFlags("launch", "Celvane Launcher", 0, nullptr);
    ui.refuseUnknownOptions();
    ui.build();
    ui.tclCreateCommand("objectCreate", objectCreateCmd, nullptr, nullptr);
    ui.tclReadStartupFiles();
    XtAppContext app = XtWidgetToApplicationContext(ui.topLevel());
    XtAppAddTimeOut(app, kReapEveryMs, reapLater, (XtPointer)app);
    ui.launch();
}
