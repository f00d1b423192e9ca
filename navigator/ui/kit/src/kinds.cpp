/*
 * Turns window kind numbers into X resource names, finds resource files, and works out where
 * windows go on the screen. The name functions read two fixed tables, and set_motif_resource
 * leaves its result in a shared buffer for the next window made. The placement functions build on
 * one another: fitOnScreen cuts a size and then leaves the moving to keepOnScreen, and
 * window_place takes its corner from frame_origin when it can. All placement uses the same fixed
 * border and title bar widths.
 */
#include "navkit/navkit.h"

#include <views/vhooks.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kinds 0-38 are the navigator's windows, 99 its splash box, 100-118 its
// dialogs and small windows.
const char *const kWindows[] = {
    "AppVizoView",       "CreationView",        "ReferenceView",        "ReferenceReplay",     "CreationReplay",
    "OrderedView",       "OrderedReplay",       "MessageView",          "StackView",           "FullStackView",
    "ActiveSourceView",  "AppClassView",        "FilterView",           "MethodList",          "ClassList",
    "FileList",          "ModuleList",          "DllList",              "ObjectList",          "DataList",
    "FilterEditor",      "ExpressionEvaluator", "ConditionalBreakPoint", "SourcePreferences",  "ParameterList",
    "ExpandedData",      "ExpressionResult",    "AutomaticData",        "ExpandedAutomaticData", "ActivitySet",
    "SourceView",        "LimitedClassView",    "ClusterList",          "ClusterView",         "ReportView",
    "ProjectView",       "ProjectPreferences",  "SymbolList",           "CallTreeView",
};
// An entry's position plus 100 is its kind: position 6 is kind 106, InformationDialog, and
// position 15 is kind 115, QuestionDialog.
const char *const kDialogs[] = {
    "MethodNames",   "ObjectNames",     "Preferences",    "Threads",     "Signals",        "LimitsBox",
    "InformationDialog", "MessageOptions", "FileSelection", "FindSelection", "ReplayOptions", "Delay",
    "SubFilter",     "AboutVizo",       "StatusBar",      "QuestionDialog", "InputDialog", "Sash",
    "Console",
};
constexpr int kWindowCount = sizeof kWindows / sizeof *kWindows;
constexpr int kDialogCount = sizeof kDialogs / sizeof *kDialogs;
// Catches an entry added or dropped, which would shift the kinds after it; two entries swapped
// would still pass.
static_assert(kWindowCount == 39 && kDialogCount == 19);

}  // namespace

const char *motif_resource_name(int kind)
{
    if (kind >= 0 && kind < kWindowCount)
        return kWindows[kind];
    // The splash box shares the name of kind 0.
    if (kind == 99)
        return kWindows[0];
    if (kind >= 100 && kind < 100 + kDialogCount)
        return kDialogs[kind - 100];
    return "";
}

void set_motif_resource(int kind)
{
    // Emptied first because strncat appends; the size less one leaves room for the closing zero.
    motif_qrk_resource[0] = 0;
    strncat(motif_qrk_resource, motif_resource_name(kind), sizeof motif_qrk_resource - 1);
}

// The result points into a static string that the next call overwrites, so a caller that needs it
// longer must copy it.
const char *fullpath_for_res(const char *name)
{
    static std::string path;
    struct stat st;
    if (const char *base = getenv("ZORVAN_BASE")) {
        // The installation named: its file, there or missing.
        path = std::string(base) + "/host/resource/" + name;
        return path.c_str();
    }
    char exe[4096];
    // readlink writes no closing zero, hence the byte held back here and the zero put in below.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        std::string dir(exe);
        dir = dir.substr(0, dir.rfind('/'));
        path = dir + "/../resource/" + name;
        if (stat(path.c_str(), &st) == 0)
            return path.c_str();
    }
    // Last resort: the bare name, which is opened relative to the current directory.
    path = name;
    return path.c_str();
}

// Borders a window manager adds around a window (those of Motif's own).
int frameBorderWidth() { return 5; }
int resizeBorderWidth() { return 5; }
int titleBarWidth() { return 22; }

void keepOnScreen(int *x, int *y, int w, int h)
{
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    if (sw <= 0 || sh <= 0)
        return;
    int border = frameBorderWidth() > resizeBorderWidth() ? frameBorderWidth() : resizeBorderWidth();
    int outerW = w + 2 * border, outerH = h + 2 * border + titleBarWidth();
    // The far edges are corrected first and the near ones last, so a box too large for the screen
    // keeps its top-left corner visible. On a screen 1000 wide, a box 1200 wide has an outer width
    // of 1210; x becomes -210 here and then 0 below.
    if (*x + outerW > sw)
        *x = sw - outerW;
    if (*y + outerH > sh)
        *y = sh - outerH;
    if (*x < 0)
        *x = 0;
    if (*y < 0)
        *y = 0;
}

void fitOnScreen(int *x, int *y, int *w, int *h)
{
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    if (sw <= 0 || sh <= 0)
        return;
    // A size kept from a larger screen, or grown to its contents, is cut
    // to what the screen holds with the frame around it; moving alone
    // cannot bring such a window's far edge back.
    int border = frameBorderWidth() > resizeBorderWidth() ? frameBorderWidth() : resizeBorderWidth();
    *w = std::max(1, std::min(*w, sw - 2 * border));
    *h = std::max(1, std::min(*h, sh - 2 * border - titleBarWidth()));
    // With the size cut, a move is enough. On a 1280 x 1024 screen the largest size left is 1270 x
    // 992.
    keepOnScreen(x, y, *w, *h);
}

void frame_origin(Widget shell, int *x, int *y)
{
    int fx, fy;
    // The answer goes into locals first, so a failed lookup leaves the caller's values alone.
    if (VWindow::frameOrigin(shell, &fx, &fy))
        *x = fx, *y = fy;
}

void window_place(VWindow *window, int *x, int *y, int *w, int *h)
{
    // Fills in the size for good, and a position that stands if neither frame lookup below
    // succeeds.
    window->getAbs(x, y, w, h);
    // A window closing is hidden first: out of its frame by then, it keeps
    // the place its frame had.
    if (window->isHidden() && window->placeWhenHidden(x, y))
        return;
    if (Widget shell = window->outer())
        if (XtIsRealized(shell))
            frame_origin(shell, x, y);
}

void attach_canvas_and_box(VWindow *canvas, VWindow *box, VWindow *toolbar)
{
    for (VWindow *win : {canvas, box}) {
        win->attachWin(AttachLeft, AttachFrame, 0);
        win->attachWin(AttachRight, AttachFrame, 0);
    }
    if (toolbar)
        canvas->attachWin(AttachTop, toolbar, AttachWindow, 0);
    else
        canvas->attachWin(AttachTop, AttachFrame, 0);
    // The canvas ends where the box begins, and the box has no top attachment here, so extra
    // height goes to the canvas.
    canvas->attachWin(AttachBottom, box, AttachWindow, 0);
    box->attachWin(AttachBottom, AttachFrame, 0);
}
