// libjevron: the event-trace visualiser's windows, attached to a scripted
// window application by "dllLoad jevron.dll". What every part of the
// library shares: the two interpreters, the display style and the active
// view that the Tcl commands act on.
#pragma once

#include <tcl.h>

#include <string>

class JVEventBase;

// the interpreter that attached the library (its scripts' interpreter)
Tcl_Interp *WinScriptInterp();
// the library's own interpreter, which carries the documents' event bases
Tcl_Interp *JvTclInterp();

// The installation root the start-up script and the pictures lie under:
// ZORVAN_BASE, else the tree that holds the library (host/lib/libjevron.so
// beside host/resource).
std::string JvInstallationRoot();

// display style of every timeline: 0 black background, 1 monochrome, 2 white background
extern int jvDisplayStyle;
enum { kStyleBlack = 0, kStyleMono = 1, kStyleWhite = 2 };
// Redraws every timeline and chart.
void UpdateAllJevronViews();

// The flags a script switches on the active view.
enum JvViewFlag { kFlagTooltips, kFlagHideNonExec, kFlagTrackIncoming, kFlagLockEvent, kFlagLockContext };

// What the Tcl commands do to the active view: the view window of the
// active document (or the one above the active chart) registers itself
// here while it is active.
class JvActiveView {
public:
    virtual ~JvActiveView() {}
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void ZoomMax() = 0;
    virtual void ShowEvent() = 0;
    virtual void Analyze() = 0;
    virtual void DisplayControl() = 0;
    virtual void SetViewInterval(double start, double end) = 0;
    virtual void ConnectionClose() = 0;
    virtual void Merge(const char *file) = 0;
    // null while the view has no event base yet
    virtual JVEventBase *EventBase() = 0;
    virtual bool Flag(JvViewFlag which) = 0;
    virtual void SetFlag(JvViewFlag which, bool on) = 0;
    // the timeline as PostScript into `file`; false with the reason
    virtual bool Print(const std::string &file, std::string &error) = 0;
};
JvActiveView *GetJVView();
void JvSetActiveView(JvActiveView *view);

// Two numbers in one text, the second greater than the first.
bool ValidateInterval(const char *text, double *start, double *end);

extern "C" {
int _Jevron_Init(Tcl_Interp *interp);
void _Jevron_Deinit(Tcl_Interp *interp);
}
