// Signals: SIGINT, SIGTERM and SIGSEGV end the editor through a dialog
// shown from the event loop (the handlers only note the signal); SIGHUP
// (the terminal or the session closing) ends it at once from the event
// loop, as nobody is left to answer a dialog. Every one of these ends
// writes modified text to a recovery file first and removes the request
// pipe. SIGTERM usually comes from a session manager or a shutdown, with
// nobody at the screen and SIGKILL to follow: the text goes to its
// recovery file as the signal arrives, and the editor ends by itself
// when its dialog stays unanswered, or at once on a second SIGTERM. SIGUSR1 writes a dump of the widget tree to standard error, for
// scripts and tests that check what the window shows.
#include "editor.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace rivuv {

namespace {

volatile sig_atomic_t pending[NSIG];
XtSignalId signalId = 0;
bool early[NSIG];

const char *signalName(int sig)
{
    switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGSEGV: return "SIGSEGV";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
    }
}

// How long the SIGTERM dialog waits for its Exit: time to read it, well
// within what a shutdown allows before it kills.
const unsigned long termAnswerMs = 10000;
bool termAsked = false;

void exitCB(Widget, XtPointer sig, XtPointer)
{
    recoverUnsaved(signalName(int(long(sig))));
    exit(1);
}

void termUnansweredCB(XtPointer, XtIntervalId *)
{
    fprintf(stderr, "zorizoza: SIGTERM: no answer within %lu seconds, exiting\n", termAnswerMs / 1000);
    exitCB(nullptr, (XtPointer)(long)SIGTERM, nullptr);
}

void coreCB(Widget, XtPointer, XtPointer)
{
    recoverUnsaved(signalName(SIGSEGV));
    removePipe();
    signal(SIGABRT, SIG_DFL);
    abort();
}

std::string escape(const std::string &s)
{
    std::string r;
    for (char c : s) {
        if (c == '\n')
            r += "\\n";
        else if (c == '\t')
            r += "\\t";
        else if (c == '\\')
            r += "\\\\";
        else
            r += c;
    }
    return r;
}

// "\t<key>=<text>" of a compound-string resource, empty when unset.
std::string stringValue(Widget w, const char *resource, const char *key)
{
    XmString xs = nullptr;
    XtVaGetValues(w, resource, &xs, NULL);
    if (!xs)
        return "";
    // Text segments, with a line end for each separator.
    std::string text;
    XmStringContext ctx;
    if (XmStringInitContext(&ctx, xs)) {
        unsigned int len;
        XtPointer val;
        XmStringComponentType t;
        while ((t = XmStringGetNextTriple(ctx, &len, &val)) != XmSTRING_COMPONENT_END) {
            if ((t == XmSTRING_COMPONENT_TEXT || t == XmSTRING_COMPONENT_LOCALE_TEXT) && val)
                text.append(static_cast<char *>(val), len);
            else if (t == XmSTRING_COMPONENT_SEPARATOR)
                text += '\n';
            XtFree(static_cast<char *>(val));
        }
        XmStringFreeContext(ctx);
    }
    XmStringFree(xs);
    return std::string("\t") + key + "=" + escape(text);
}

void dumpWidget(Widget w, const std::string &parent, std::string &out)
{
    std::string path = parent + "/" + XtName(w);
    std::string line = path + "\t" + (XtClass(w)->core_class.class_name ? XtClass(w)->core_class.class_name : "?");
    line += std::string("\tS=") + (XtIsSensitive(w) ? "1" : "0");
    line += std::string("\tM=") + (XtIsManaged(w) ? "1" : "0");
    if (XtIsWidget(w) && XtIsRealized(w)) {
        XWindowAttributes wa;
        if (XGetWindowAttributes(XtDisplay(w), XtWindow(w), &wa))
            line += std::string("\tV=") + (wa.map_state == IsViewable ? "1" : "0");
        if (XtIsShell(w)) {
            char id[32];
            snprintf(id, sizeof id, "\tWIN=%lu", (unsigned long)XtWindow(w));
            line += id;
        }
    }
    // Where it is on the screen, so that scripts can point at it.
    if (XtIsRectObj(w) && XtIsRealized(XtIsWidget(w) ? w : XtParent(w))) {
        Position x = 0, y = 0;
        if (XtIsWidget(w))
            XtTranslateCoords(w, 0, 0, &x, &y);
        else
            XtTranslateCoords(XtParent(w), w->core.x, w->core.y, &x, &y);
        line += "\tG=" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w->core.width) + "," +
                std::to_string(w->core.height);
    }
    if (XmIsText(w)) {
        char *s = XmTextGetString(w);
        line += "\tT=" + escape(s ? s : "");
        XtFree(s);
        line += "\tC=" + std::to_string(XmTextGetInsertionPosition(w));
        XmTextPosition l, r;
        if (XmTextGetSelectionPosition(w, &l, &r) && l < r)
            line += "\tSEL=" + std::to_string(l) + "," + std::to_string(r);
    } else if (XmIsTextField(w)) {
        char *s = XmTextFieldGetString(w);
        line += "\tT=" + escape(s ? s : "");
        XtFree(s);
    } else if (XmIsLabel(w) || XmIsLabelGadget(w)) {
        line += stringValue(w, XmNlabelString, "L");
        if (XmIsToggleButton(w))
            line += std::string("\tSET=") + (XmToggleButtonGetState(w) ? "1" : "0");
    } else if (XmIsMessageBox(w)) {
        line += stringValue(w, XmNmessageString, "MSG");
    }
    if (XtIsShell(w)) {
        char *title = nullptr;
        XtVaGetValues(w, XmNtitle, &title, NULL);
        if (title)
            line += std::string("\tTITLE=") + title;
    }
    out += line + "\n";
    if (XtIsComposite(w)) {
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(w, XmNchildren, &kids, XmNnumChildren, &n, NULL);
        for (Cardinal i = 0; i < n; i++)
            dumpWidget(kids[i], path, out);
    }
    // Gadgets are not widgets and have no pop-up children.
    for (Cardinal i = 0; XtIsWidget(w) && i < w->core.num_popups; i++)
        dumpWidget(w->core.popup_list[i], path, out);
}

void dump()
{
    static int count = 0;
    count++;
    std::string out = "--- widget dump " + std::to_string(count) + " ---\n";
    out += "state\tfile=" + (ed.thefile ? *ed.thefile : std::string()) + "\tsaved=" + (ed.fileSaved ? "1" : "0") +
           "\tlines=" + std::to_string(ed.lines) + "\tspaces=" + std::to_string(ed.ind.tabSpaces) +
           "\tbufentr=" + std::to_string(ed.bufentr) + "\tindent=" + std::to_string(ed.ind.style) + "\n";
    dumpWidget(ed.shell, "", out);
    out += "--- end of widget dump " + std::to_string(count) + " ---\n";
    fwrite(out.data(), 1, out.size(), stderr);
    fflush(stderr);
}

void signalCB(XtPointer, XtSignalId *)
{
    if (pending[SIGHUP]) {
        recoverUnsaved(signalName(SIGHUP));
        removePipe();
        exit(1);
    }
    for (int s : {SIGINT, SIGTERM, SIGSEGV, SIGUSR1}) {
        if (!pending[s])
            continue;
        pending[s] = 0;
        if (s == SIGUSR1) {
            // The dump shows the window after every input the server has
            // delivered so far.
            XSync(XtDisplay(ed.shell), False);
            while (XtAppPending(ed.app) & XtIMXEvent) {
                XEvent ev;
                XtAppNextEvent(ed.app, &ev);
                XtDispatchEvent(&ev);
            }
            dump();
            continue;
        }
        if (s == SIGTERM) {
            if (termAsked)
                exitCB(nullptr, (XtPointer)(long)SIGTERM, nullptr);
            termAsked = true;
            recoverUnsaved(signalName(SIGTERM));
            XtAppAddTimeOut(ed.app, termAnswerMs, termUnansweredCB, nullptr);
        }
        Widget d = s == SIGINT ? ed.dlg.sigint : s == SIGTERM ? ed.dlg.sigterm : ed.dlg.sigsegv;
        showDialog(d);
    }
}

void handler(int sig, siginfo_t *info, void *)
{
    // A real segmentation fault cannot go back to the faulting code: the
    // pipe goes and the default action ends the process with a core.
    if (sig == SIGSEGV && info && info->si_code > 0) {
        removePipe();
        signal(SIGSEGV, SIG_DFL);
        return;
    }
    pending[sig] = 1;
    if (signalId)
        XtNoticeSignal(signalId);
    else
        early[sig] = true;
}

}  // namespace

void installSignals()
{
    struct sigaction sa {};
    sa.sa_sigaction = handler;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGSEGV, SIGUSR1, SIGHUP})
        sigaction(s, &sa, nullptr);
    // A file-size limit must fail a save's write, not kill the editor.
    signal(SIGXFSZ, SIG_IGN);
}

// Called once the dialogs exist: the event loop takes over the signals.
void armSignals()
{
    XtAddCallback(ed.dlg.sigint, XmNokCallback, exitCB, (XtPointer)(long)SIGINT);
    XtAddCallback(ed.dlg.sigterm, XmNokCallback, exitCB, (XtPointer)(long)SIGTERM);
    XtAddCallback(ed.dlg.sigsegv, XmNokCallback, exitCB, (XtPointer)(long)SIGSEGV);
    XtAddCallback(ed.dlg.sigsegv, XmNcancelCallback, coreCB, nullptr);
    signalId = XtAppAddSignal(ed.app, signalCB, nullptr);
    for (int s : {SIGINT, SIGTERM, SIGSEGV, SIGUSR1, SIGHUP})
        if (early[s])
            XtNoticeSignal(signalId);
}

}  // namespace rivuv
