// The framework's Tcl command set: registration, delayedEval, the ws
// commands (arguments, restart, busy animation, window facts) and ttySend.
#include "ui.h"
#include "uiparts.h"

#include <X11/IntrinsicP.h>
#include <X11/CompositeP.h>
#include <X11/CoreP.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <Xm/Label.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// One list feeds both the prototypes and the table rows, so a name added here becomes a Tcl
// command of that spelling and needs a function of the same name ending in Cmd, or the link fails.
#define UI_COMMANDS(X)                                                                        \
    X(chartCreate) X(chartPost) X(chartTitleSet) X(chartUnpost) X(chartDestroy)                \
    X(chartSetQuantities) X(chartSetValues) X(delayedEval) X(dialogCreate) X(dialogDestroy)    \
    X(dialogPost) X(dialogUnpost) X(dialogSetValue) X(dialogSetValues) X(dialogGetValue)       \
    X(dialogGetValues) X(dialogListSelect) X(dialogListDeselect) X(dialogTitleSet)             \
    X(hierarchyCreate) X(hierarchyDestroy) X(hierarchyExists) X(hierarchyHighlight)            \
    X(hierarchyUnhighlight) X(hierarchyIsDisplayed) X(hierarchyList) X(hierarchyPost)          \
    X(hierarchyPrint) X(hierarchySetStructure) X(hierarchySetValues) X(menuCreate)             \
    X(menuButtonCreate) X(noticePost) X(noticeUnpost) X(toolBarItemCreate)                     \
    X(toolBarItemDelete) X(ttySend) X(textWindowAppend) X(textWindowCreate)                    \
    X(textWindowIsDisplayed) X(textWindowSet) X(textWindowPost) X(listBoxAddItems)             \
    X(listBoxDeleteAll) X(listBoxUpdateItems) X(listBoxSelect) X(wsArgv) X(wsBusyAnimation)    \
    X(wsHierarchy) X(wsObjectSelect) X(wsTitleSet) X(wsRestart) X(wsSync) X(wsWindowId)        \
    X(wsWindowGeom) X(wsWindowIconic)

// The prototypes come before the table because it takes the address of each function, and those in
// this file are defined further down.
#define DECLARE(name) int name##Cmd(ClientData, Tcl_Interp *, int, const char **);
UI_COMMANDS(DECLARE)
#undef DECLARE

static const struct {
    const char *name;
    Tcl_CmdProc *proc;
} uiCommands[] = {
#define ROW(name) {#name, name##Cmd},
    UI_COMMANDS(ROW)
#undef ROW
};
// Adding or dropping a name in the list stops the build until this number is changed too.
static_assert(sizeof uiCommands / sizeof uiCommands[0] == 56, "the framework has 56 commands");

// The base class sets up first. Tcl_CreateCommand replaces a command of the same name, so an entry
// of the table wins over one registered earlier.
void MotifUserInterface::tclInit()
{
    UserInterface::tclInit();
    for (const auto &c : uiCommands)
        Tcl_CreateCommand(interp_, c.name, c.proc, nullptr, nullptr);
    // With 0 here, the unknown procedure of Tcl's library does not try to run an unrecognised
    // command name as a program.
    tclSetVar("tcl_interactive", "0", TCL_GLOBAL_ONLY);
}

// ---- delayedEval -----------------------------------------------------------
static void delayedEvalCb(XtPointer data, XtIntervalId *)
{
    // An Xt timeout fires once, so this callback owns the script copy and frees it after the
    // evaluation. The script's result is not looked at.
    char *script = static_cast<char *>(data);
    userInterface->tclEval(script);
    free(script);
}

int delayedEvalCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return tclUsage(interp, "usage: delayedEval time(msec) expr");
    int ms;
    if (Tcl_GetInt(interp, argv[1], &ms) != TCL_OK)
        return TCL_ERROR;
    // This also keeps a negative number out of the unsigned cast below: -1 would become 4294967295
    // ms, a wait of about 49 days.
    if (ms <= 0)
        return tclUsage(interp, "delay must be >0 milliseconds.");
    // The argument strings are only good during this call, so the timer gets its own copy. The
    // timer's id is dropped, which leaves a script no way to cancel it.
    XtAppAddTimeOut(motifUserInterface.appContext(), unsigned(ms), delayedEvalCb, xstrdup(argv[2]));
    return TCL_OK;
}

// ---- ws commands -------------------------------------------------------------
int wsArgvCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    MotifUserInterface &ui = motifUserInterface;
    // Without an argument the stored list is returned, one Tcl element per entry and empty when
    // there is none; with one, the argument is split as a Tcl list and replaces it.
    if (argc < 2) {
        char **a = ui.wsArgList();
        for (int i = 0; a && a[i]; i++)
            Tcl_AppendElement(interp, a[i]);
        return TCL_OK;
    }
    int n;
    const char **elems;
    if (Tcl_SplitList(interp, argv[1], &n, &elems) != TCL_OK)
        return TCL_ERROR;
    ui.wsArgList(n, const_cast<char **>(elems));
    // Tcl_SplitList puts the array and its strings into one block, so this single call releases
    // both and pointers into them end here.
    Tcl_Free(reinterpret_cast<char *>(elems));
    return TCL_OK;
}

int wsBusyAnimationCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    MotifUserInterface &ui = motifUserInterface;
    if (argc < 2) {
        Tcl_SetResult(interp, (char *)(ui.busyState() ? "on" : "off"), TCL_STATIC);
        return TCL_OK;
    }
    if (strcmp(argv[1], "on") == 0)
        ui.busyState(1);
    else if (strcmp(argv[1], "off") == 0)
        ui.busyState(0);
    else
        return tclUsage(interp, "expecting \"on\" or \"off\"");
    return TCL_OK;
}

// Prints one widget per line, then recurses into its children and its popups. Depth 2 gives eight
// blanks of indent, and a popup is marked with ">" before its name.
static void printWidgetTree(Widget w, int depth, bool popup)
{
    // a plain label shows its text too: what the user reads there
    std::string text;
    // The class is compared exactly, so subclasses such as push buttons print without their text.
    // The label string fetched is a copy and has to be freed, as does the unparsed text.
    if (XtClass(w) == xmLabelWidgetClass) {
        XmString s = nullptr;
        XtVaGetValues(w, XmNlabelString, &s, nullptr);
        if (char *t = s ? static_cast<char *>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                               XmOUTPUT_ALL))
                        : nullptr) {
            text = std::string(" \"") + t + "\"";
            XtFree(t);
        }
        if (s)
            XmStringFree(s);
    }
    printf("%*s%s%s [%s]%s\n", depth * 4, "", popup ? ">" : " ", XtName(w),
           XtClass(w)->core_class.class_name, text.c_str());
    // Gadgets have no core or composite part, so reading children or popups from one would run
    // past its record.
    if (!XtIsWidget(w))
        return;
    if (XtIsComposite(w)) {
        CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < c->composite.num_children; i++)
            printWidgetTree(c->composite.children[i], depth + 1, false);
    }
    // Popup shells are kept apart from the composite children, so menus and dialogs would be left
    // out of the tree without this second loop.
    for (Cardinal i = 0; i < w->core.num_popups; i++)
        printWidgetTree(w->core.popup_list[i], depth + 1, true);
}

int wsHierarchyCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc != 1)
        return tclUsage(interp, "usage: wsHierarchy");
    if (Widget top = motifUserInterface.topLevel())
        printWidgetTree(top, 0, false);
    // The tree goes to standard output and not into the Tcl result. The flush makes it appear now
    // even when the output is a buffered pipe.
    fflush(stdout);
    return TCL_OK;
}

int wsObjectSelectCmd(ClientData, Tcl_Interp *interp, int, const char **)
{
    Widget top = motifUserInterface.topLevel();
    if (!top)
        return tclUsage(interp, "application graphics not built yet");
    // The cursor is made on the first call and kept for later ones, so repeated selections do not
    // create more of them on the server.
    static Cursor cursor = None;
    if (cursor == None)
        cursor = XCreateFontCursor(XtDisplay(top), XC_question_arrow);
    // This runs its own event loop until the user clicks, so the script waits here. A click that
    // hits no widget yields null and so an empty result.
    Widget w = XmTrackingLocate(top, cursor, False);
    Tcl_SetResult(interp, (char *)(w && XtName(w) ? XtName(w) : ""), TCL_VOLATILE);
    return TCL_OK;
}

int wsTitleSetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "Usage: wsTitleSet title");
    if (Widget top = motifUserInterface.topLevel())
        XtVaSetValues(top, XmNtitle, argv[1], nullptr);
    return TCL_OK;
}

int wsRestartCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    // The command's own name is skipped, so restart gets just the arguments after it. Coming back
    // from the call at all is reported as a failure.
    motifUserInterface.restart(argc - 1, const_cast<char **>(argv + 1));
    return tclUsage(interp, "restart failed");
}

int wsSyncCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc != 1)
        return tclUsage(interp, "usage: wsSync");
    // XSync waits until the server has handled all requests so far; False leaves the events that
    // arrive meanwhile in the queue for the event loop. Without a top level the command succeeds
    // and does nothing.
    if (motifUserInterface.topLevel()) {
        XFlush(motifUserInterface.display());
        XSync(motifUserInterface.display(), False);
    }
    return TCL_OK;
}

int wsWindowIdCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc != 1)
        return tclUsage(interp, "usage: wsWindowId");
    Widget top = motifUserInterface.topLevel();
    // "0" stays the answer while there is no top level or it has no window yet. Otherwise the id
    // is written with its 0x prefix, which windowArg can read back.
    char buf[32] = "0";
    if (top && XtWindow(top))
        snprintf(buf, sizeof buf, "%#lx", XtWindow(top));
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// Window attributes without the toolkit's error handler ending the tool
// for a window id that does not exist.
static int quietErrors(Display *, XErrorEvent *) { return 0; }

// The error handler is shared by the whole process, so it is swapped for as short a time as
// possible. The first XSync lets errors of earlier requests reach the old handler; the second
// makes sure those of this request arrive before it is restored.
static bool windowAttributes(Display *d, Window w, XWindowAttributes *a)
{
    XSync(d, False);
    XErrorHandler old = XSetErrorHandler(quietErrors);
    Status ok = XGetWindowAttributes(d, w, a);
    XSync(d, False);
    XSetErrorHandler(old);
    return ok != 0;
}

// The window named by a command's argument and its attributes; false
// with "request failed" when they cannot be read.
static bool windowArg(Tcl_Interp *interp, const char *text, Window *w, XWindowAttributes *a)
{
    char *end;
    // Base 0 accepts decimal, 0x and octal ids. Empty text or trailing characters, as in "12ab",
    // are refused before the server is asked.
    unsigned long v = strtoul(text, &end, 0);
    *w = v;
    if (!*text || *end || !windowAttributes(motifUserInterface.display(), v, a)) {
        Tcl_SetResult(interp, (char *)"request failed", TCL_STATIC);
        return false;
    }
    return true;
}

int wsWindowIconicCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: wsWindowIconic windowId");
    Window w;
    XWindowAttributes a;
    if (!windowArg(interp, argv[1], &w, &a))
        return TCL_ERROR;
    // Only a viewable window answers "0". One that is unmapped, or mapped below an unmapped
    // ancestor, answers "1" whether or not it was iconified.
    Tcl_SetResult(interp, (char *)(a.map_state == IsViewable ? "0" : "1"), TCL_STATIC);
    return TCL_OK;
}

// Builds an X geometry string: the size in the window's resize steps, then offsets of its frame
// from the screen edges. The size hints are read first because their gravity decides which frame
// edges count.
int wsWindowGeomCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "usage: wsWindowGeom windowId");
    Display *d = motifUserInterface.display();
    Window w;
    XWindowAttributes a;
    if (!windowArg(interp, argv[1], &w, &a))
        return TCL_ERROR;
    Window root = a.root, child;
    int x, y;
    // The outer corner of the border lies one border width up and left of the window's origin;
    // translating it gives that corner in root coordinates.
    XTranslateCoordinates(d, w, root, -a.border_width, -a.border_width, &x, &y, &child);
    int width = a.width, height = a.height;
    XSizeHints hints;
    long supplied = 0;
    int gravity = NorthWestGravity;
    if (XGetWMNormalHints(d, w, &hints, &supplied)) {
        if ((hints.flags & PResizeInc) && hints.width_inc && hints.height_inc) {
            // The base size, or the minimum size in its absence, is taken off before dividing. A
            // width of 644 with base 4 and step 8 gives 80 columns. Zero steps were ruled out
            // above, so the divisions are defined.
            if (hints.flags & PBaseSize) {
                width -= hints.base_width;
                height -= hints.base_height;
            } else if (hints.flags & PMinSize) {
                width -= hints.min_width;
                height -= hints.min_height;
            }
            width /= hints.width_inc;
            height /= hints.height_inc;
        }
        if (hints.flags & PWinGravity)
            gravity = hints.win_gravity;
    }
    // The window manager's frame: the ancestor just below the root.
    Window frame = w, parent = w, r, *kids = nullptr;
    unsigned nk;
    // Climbs one parent at a time and stops with frame as the root's direct child. If a query
    // fails, the last window reached is used. The child list is allocated on each step and freed
    // unread.
    for (;;) {
        if (!XQueryTree(d, frame, &r, &parent, &kids, &nk))
            break;
        if (kids)
            XFree(kids);
        if (parent == r || parent == None)
            break;
        frame = parent;
    }
    int right = 0, bottom = 0;
    {
        // Without a window manager the window is its own frame.
        XWindowAttributes fa;
        if (!windowAttributes(d, frame, &fa))
            return tclUsage(interp, "request failed");
        if (frame == w) {
            fa.x = x;
            fa.y = y;
        }
        int sw = WidthOfScreen(fa.screen), sh = HeightOfScreen(fa.screen);
        switch (gravity) {
        case NorthWestGravity:
        case NorthEastGravity:
        case SouthWestGravity:
        case SouthEastGravity:
            x = fa.x;
            y = fa.y;
            // The gap between the frame's outer right edge and the screen's: on a 1920 wide screen
            // a borderless frame at 1200 of width 700 leaves 20. It is negative when the frame
            // sticks out.
            right = sw - fa.x - fa.width - 2 * fa.border_width;
            bottom = sh - fa.y - fa.height - 2 * fa.border_width;
            break;
        case WestGravity:
            x = fa.x;
            break;
        case NorthGravity:
            y = fa.y;
            break;
        case EastGravity:
            right = sw - fa.x - fa.width - 2 * fa.border_width;
            break;
        case SouthGravity:
            bottom = sh - fa.y - fa.height - 2 * fa.border_width;
            break;
        default:
            break;
        }
    }
    char hs = '+', vs = '+';
    int hx = x, vy = y;
    // The offset is counted from the right for EastGravity, or when that gap is at most 100 and
    // smaller than the left one: x 1200 and right 20 give "-20". WestGravity keeps the left edge,
    // and equal gaps do too.
    if (gravity == EastGravity ||
        (abs(right) <= 100 && abs(right) < abs(x) && gravity != WestGravity)) {
        hs = '-';
        hx = right;
    }
    // The same choice for the vertical offset, with SouthGravity forcing the bottom edge and
    // NorthGravity the top.
    if (gravity == SouthGravity ||
        (abs(bottom) <= 100 && abs(bottom) < abs(y) && gravity != NorthGravity)) {
        vs = '-';
        vy = bottom;
    }
    char buf[96];
    // The sign character names the edge and the number keeps its own sign, so a frame 5 pixels
    // beyond the left edge reads "+-5".
    snprintf(buf, sizeof buf, "%dx%d%c%d%c%d", width, height, hs, hx, vs, vy);
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

int ttySendCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return tclUsage(interp, "Usage: ttySend text");
    // The text is passed on as given; a newline the child should see has to be part of the
    // argument.
    return tclReturnStatus(interp, ttySend(argv[1]));
}
