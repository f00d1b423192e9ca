// pellmar, the source-level debugger front end: runs the debugger on the
// terminal pane's pseudo-terminal, talks to it over two socket pairs (one
// for requests and their answers, one for the messages it sends on its
// own), and shows where the program stopped in the code view.
#include "codeview.h"
#include "dorn.h"
#include "toolframe.h"
#include "ui.h"
#include "uiparts.h"

#include <Xm/PanedW.h>
#include <Xm/Text.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared by hand, as demangle.cpp is kept apart from the framework's headers. A symbol that
// cannot be demangled comes back unchanged, so callers need no error path.
std::string pellmarDemangle(const char *symbol);

namespace {

// Filled in one go by XtGetApplicationResources in build(), which writes through the offsets given
// in the resources table. Until then the static instance is zero, so its fonts must not be used
// earlier.
struct PellmarResources {
    // Indexed by the second argument of COLOUR_RES: a further colour needs a larger array as well
    // as an entry in the table.
    Pixel markColours[7];
    XFontStruct *lineNumberFont, *codeFont, *asmFont;
    Pixel lineNumberColor, codeColor, asmColor;
    int cachedFiles;
    // Nonzero prints the requests, answers and messages of the debugger link on standard output.
    int debugProto;
    String targetServer;
};
PellmarResources res;

// The offset is the start of markColours plus i Pixels, so index 2 (breakColor) fills
// markColours[2]. The class is "Foreground" for the whole group, so one class setting in a
// resource file reaches them together.
#define COLOUR_RES(n, i)                                                                          \
    {(char *)n, (char *)"Foreground", XtRPixel, sizeof(Pixel),                                    \
     XtOffsetOf(PellmarResources, markColours) + (i) * sizeof(Pixel), XtRString,                  \
     (XtPointer) "XtDefaultForeground"}
// The meaning of def depends on deftype. With XtRImmediate the value itself travels in the
// pointer, as the 16 of cachedFiles does; with XtRString it is text that Xt converts to the
// field's type, such as a font name.
#define FIELD_RES(n, c, type, field, deftype, def)                                                \
    {(char *)n, (char *)c, (char *)type, sizeof(res.field), XtOffsetOf(PellmarResources, field), \
     (char *)deftype, (XtPointer)def}
XtResource resources[] = {
    COLOUR_RES("hereColor", 0),
    COLOUR_RES("ancestorColor", 1),
    COLOUR_RES("breakColor", 2),
    COLOUR_RES("tbreakColor", 3),
    COLOUR_RES("dbreakColor", 4),
    COLOUR_RES("tdbreakColor", 5),
    COLOUR_RES("srclineColor", 6),
    FIELD_RES("lineNumberFont", "Font", XtRFontStruct, lineNumberFont, XtRString, "XtDefaultFont"),
    FIELD_RES("codeFont", "Font", XtRFontStruct, codeFont, XtRString, "XtDefaultFont"),
    FIELD_RES("asmFont", "Font", XtRFontStruct, asmFont, XtRString, "XtDefaultFont"),
    FIELD_RES("lineNumberColor", "Foreground", XtRPixel, lineNumberColor, XtRString, "XtDefaultForeground"),
    FIELD_RES("codeColor", "Foreground", XtRPixel, codeColor, XtRString, "XtDefaultForeground"),
    FIELD_RES("asmColor", "Foreground", XtRPixel, asmColor, XtRString, "XtDefaultForeground"),
    FIELD_RES("cachedFiles", "CachedFiles", XtRInt, cachedFiles, XtRImmediate, 16),
    FIELD_RES("debugProto", "Debug", XtRInt, debugProto, XtRImmediate, 0),
    // The target server whose memory the code view disassembles (Pellmar.tcl).
    FIELD_RES("targetServer", "TargetServer", XtRString, targetServer, XtRString, ""),
};

// Null until build() has run. The commands use it unchecked, which holds because appMain registers
// them after build(); modeWritten can run earlier and tests it.
CodeView *mainView = nullptr;
int displayMode = 0;
bool modeLinked = false;

// The debugger link.
pid_t gdbPid = -1;
// This process's ends of the two socket pairs, or -1 when there is no link. The debugger's ends
// are closed here as soon as it has been started.
int requestEnd = -1, messageEnd = -1;
XtInputId messageInput = 0;
// Bytes read but not yet used up as whole lines. A read may end in the middle of a line or bring
// several, so the rest has to last from one call to the next.
std::string answerBuf, messageBuf;
// Set while downtclCmd waits for an answer. Answers carry no request number, so two open requests
// could not be told apart, and a second one is refused.
int pending = 0;

void linkClose()
{
    // The input goes before the descriptor is closed, otherwise Xt would go on watching a closed
    // number, or a later file that was given the same one. Resetting the fields lets a second call
    // do nothing.
    if (messageInput)
        XtRemoveInput(messageInput);
    messageInput = 0;
    if (requestEnd >= 0)
        close(requestEnd);
    if (messageEnd >= 0)
        close(messageEnd);
    requestEnd = messageEnd = -1;
}

// Ends the debugger and waits for it (bounded), so no process stays behind.
void debuggerEnd(bool signal)
{
    // Polls up to 200 times, 10 ms apart, so the wait lasts about two seconds at most. SIGKILL
    // follows at round 150, after about 1.5 seconds, which leaves 50 rounds to collect the exit
    // status. That happens even when signal is false, as a debugger expected to end by itself may
    // hang.
    if (gdbPid > 0) {
        if (signal)
            kill(gdbPid, SIGTERM);
        for (int i = 0; i < 200; i++) {
            int st;
            pid_t r = waitpid(gdbPid, &st, WNOHANG);
            // ECHILD means there is no such child left to wait for, for instance because its
            // status was collected elsewhere; waiting on would use up the whole two seconds.
            if (r == gdbPid || (r < 0 && errno == ECHILD))
                break;
            if (i == 150)
                kill(gdbPid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Makes a second call skip the wait and lets downtclCmd refuse further requests.
    gdbPid = -1;
}

void shutdownHookFn(int reason)
{
    // For SHUTDOWN_SUBPROCESS the SIGTERM is left out and the debugger is first given time to go
    // by itself. The sockets are closed after it has been waited for.
    debuggerEnd(reason != SHUTDOWN_SUBPROCESS);
    linkClose();
}

// One whole line from the answer stream, or false at its end.
bool answerLine(std::string *line)
{
    // Blocks until a newline arrives. Bytes after it stay in answerBuf and are looked at first on
    // the next call, before another read. The newline itself is dropped, and an unfinished last
    // line is not returned.
    for (;;) {
        size_t nl = answerBuf.find('\n');
        if (nl != std::string::npos) {
            *line = answerBuf.substr(0, nl);
            answerBuf.erase(0, nl + 1);
            return true;
        }
        char b[510];
        ssize_t n = read(requestEnd, b, sizeof b);
        // A signal, such as the one for an ended child, can interrupt the read with nothing lost,
        // so it is tried again rather than taken for the end of the stream.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        answerBuf.append(b, size_t(n));
    }
}

void deliverMessage(const std::string &line)
{
    // The line is read as a Tcl list and its elements become the arguments of the script procedure
    // protocolMessageHandler. Calling by object vector keeps brackets and dollar signs in a
    // message from being substituted.
    Tcl_Interp *ip = motifUserInterface.interp();
    if (res.debugProto)
        printf("message: %s\n", line.c_str()), fflush(stdout);
    // List splitting treats a backslash in a bare word as an escape, so C:\new would come out with
    // a line break in it. Doubled, the pair is turned back into one backslash.
    std::string copy;
    for (char c : line) {
        copy += c;
        if (c == '\\')
            copy += '\\';
    }
    std::vector<Tcl_Obj *> objv = {Tcl_NewStringObj("protocolMessageHandler", -1)};
    int n = 0;
    const char **elems = nullptr;
    // The null interpreter keeps a splitting error, such as an unbalanced brace, from leaving a
    // message in the interpreter's result; the other branch deals with that case.
    if (Tcl_SplitList(nullptr, copy.c_str(), &n, &elems) == TCL_OK) {
        for (int i = 0; i < n; i++)
            objv.push_back(Tcl_NewStringObj(elems[i], -1));
        // One call is enough, because Tcl_SplitList puts the pointers and the strings in a single
        // block. The objects made above hold their own copies.
        Tcl_Free(reinterpret_cast<char *>(elems));
    } else {
        // Never evaluated as script text: the whole line is one argument.
        objv.push_back(Tcl_NewStringObj(line.c_str(), -1));
    }
    // New objects start with a count of zero, and Tcl_EvalObjv needs its arguments to be held by
    // the caller. Without this the script could free one while it is still in the vector.
    for (auto *o : objv)
        Tcl_IncrRefCount(o);
    // A failing handler is reported and goes no further, so the messages after it are still
    // delivered.
    if (Tcl_EvalObjv(ip, int(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
        motifUserInterface.tclError();
    for (auto *o : objv)
        Tcl_DecrRefCount(o);
    ttyDrain();
}

// Xt calls this when messageEnd has something to read. It does one read per call, so it does not
// block waiting for the rest of a line.
void messageCb(XtPointer, int *, XtInputId *)
{
    char b[4096];
    ssize_t n;
    do {
        n = read(messageEnd, b, sizeof b);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        // The debugger closed its end: deliver what is left and stop listening.
        if (!messageBuf.empty())
            deliverMessage(messageBuf);
        messageBuf.clear();
        // A socket whose other end is closed stays readable, so Xt would call this again without
        // pause if the input were left in place.
        if (messageInput)
            XtRemoveInput(messageInput);
        messageInput = 0;
        return;
    }
    messageBuf.append(b, size_t(n));
    size_t nl;
    while ((nl = messageBuf.find('\n')) != std::string::npos) {
        std::string line = messageBuf.substr(0, nl);
        // The line leaves the buffer before its handler runs. Should the script enter the event
        // loop and this callback be called again, the same line is not delivered twice. With
        // "a\nbc" in the buffer, "a" is delivered and "bc" waits for its newline.
        messageBuf.erase(0, nl + 1);
        deliverMessage(line);
    }
}

// Tries the environment variable, then the installation, then the bare name. The result may point
// into *store, so the caller must keep store alive and unchanged for as long as it uses the name.
const char *defaultDebugger(std::string *store)
{
    // A variable that is set but empty counts as not set.
    if (const char *e = getenv("PELLMAR_DEBUGGER"); e && *e)
        return e;
    // The installation's adapter, also when pellmar runs from a tree
    // without ZORVAN_BASE (as the guide's examples start it).
    if (const char *base = dornInstallRoot()) {
        *store = std::string(base) + "/host/bin/pellmar-gdb";
        if (access(store->c_str(), X_OK) == 0)
            return store->c_str();
    }
    return "pellmar-gdb";   // found on PATH by the exec
}

void debuggerStart(int argc, char **argv)
{
    int req[2], msg[2];
    // Close-on-exec keeps this process's ends out of the programs it starts. A debugger holding a
    // copy of them would not see its own sockets end when pellmar closes the link.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, req) != 0)
        return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, msg) != 0) {
        close(req[0]);
        close(req[1]);
        return;
    }
    requestEnd = req[0];
    messageEnd = msg[0];
    messageInput = XtAppAddInput(motifUserInterface.appContext(), messageEnd,
                                 (XtPointer)XtInputReadMask, messageCb, nullptr);
    std::string store;
    const char *program = defaultDebugger(&store);
    char fds[32];
    // The debugger learns the descriptor numbers of its two ends from the argument after -proto,
    // requests first: "5,7" means requests on 5 and messages on 7.
    snprintf(fds, sizeof fds, "%d,%d", req[1], msg[1]);
    // The vector holds bare pointers into store, fds and argv, so these must outlive the
    // ttyConnectKeep call.
    std::vector<char *> args = {const_cast<char *>(program), const_cast<char *>("-proto"), fds};
    for (int i = 1; i < argc; i++)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    // The debugger's two ends are close-on-exec like the others, so ttyConnectKeep is told by
    // number which ones the new program needs.
    int keep[2] = {req[1], msg[1]};
    int pid = -1;
    // On failure gdbPid stays -1 and downtcl refuses requests. Closing the far ends below then
    // makes messageCb see the end of its stream and remove the input.
    if (ttyConnectKeep(&pid, args.data(), keep, 2) == 0)
        gdbPid = pid;
    else
        fprintf(stderr, "pellmar: cannot start the debugger %s\n", program);
    // These copies must go once the debugger has its own. While this process held them, a debugger
    // that ended would not show as the end of the stream, and answerLine would block for good.
    close(req[1]);
    close(msg[1]);
}

int usage(Tcl_Interp *ip, const char *text) { return tclUsage(ip, text); }

// ---- commands ---------------------------------------------------------------

int downtclCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    int first = 1;
    bool noResult = argc > 1 && strcmp(argv[1], "-noresult") == 0;
    if (noResult)
        first = 2;
    if (argc <= first)
        return usage(ip, "Usage: downtcl ?-noresult? arg...");
    if (pending) {
        if (res.debugProto)
            printf("downtcl REJECTED (%s...)-- evaluation already pending\n", argv[first]), fflush(stdout);
        return usage(ip, "a downtcl evaluation is already pending");
    }
    if (requestEnd < 0 || gdbPid < 0)
        return usage(ip, "the debugger is not running");
    // Merging quotes the words as a list, so their limits survive the trip: the words "print" and
    // "a b" are sent as print {a b}.
    char *merged = Tcl_Merge(argc - first, argv + first);
    std::string line = std::string(noResult ? "noresult " : "") + merged + "\n";
    Tcl_Free(merged);
    if (res.debugProto)
        printf("downtcl: %s", line.c_str()), fflush(stdout);
    for (size_t off = 0; off < line.size();) {
        // A stream socket may take just a part, so the loop goes on from off. MSG_NOSIGNAL turns a
        // write to a debugger that has gone into an error return, where SIGPIPE would by default
        // end pellmar.
        ssize_t n = send(requestEnd, line.data() + off, line.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return usage(ip, "the debugger is not running");
        off += size_t(n);
    }
    // Nothing is read here, so the debugger must send no answer to a "noresult" request; lines it
    // did send would be taken as the start of the next request's answer.
    if (noResult) {
        Tcl_ResetResult(ip);
        return TCL_OK;
    }
    // Both marks are cleared right after the loop, which the end line and the end of the stream
    // leave by the same way.
    pending = 1;
    motifUserInterface.inExchange = 1;
    std::string result, l;
    // Tcl's own codes are zero or above for success and error, so -1 can stand for an answer whose
    // end line did not come.
    int code = -1;
    while (answerLine(&l)) {
        // The end line carries the outcome and is not part of the result. The lines "3", "4" and
        // "#end ok" give the result "3\n4\n" with TCL_OK; with "#end error" the same text becomes
        // the error message.
        if (l == "#end ok" || l == "#end error") {
            code = l == "#end ok" ? TCL_OK : TCL_ERROR;
            break;
        }
        if (res.debugProto)
            printf("Partial result: %s\n", l.c_str()), fflush(stdout);
        result += l + "\n";
    }
    motifUserInterface.inExchange = 0;
    pending = 0;
    // The lines collected so far are dropped, so a script does not mistake half an answer for a
    // whole one.
    if (code < 0) {
        Tcl_SetObjResult(ip, Tcl_NewStringObj("the debugger's answer ended before \"#end\"", -1));
        return TCL_ERROR;
    }
    if (res.debugProto)
        printf("downtcl result: {%s}\n", result.c_str()), fflush(stdout);
    Tcl_SetObjResult(ip, Tcl_NewStringObj(result.c_str(), int(result.size())));
    return code;
}

int demangleCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    if (argc != 3)
        return usage(ip, "usage: demangle <style> <symbol>");
    // The style is checked but changes nothing in the result, as both are read the same way.
    if (strcmp(argv[1], "gnu") != 0 && strcmp(argv[1], "arm") != 0)
        return usage(ip, "unknown demangling style");
    Tcl_SetObjResult(ip, Tcl_NewStringObj(pellmarDemangle(argv[2]).c_str(), -1));
    return TCL_OK;
}

int debugStatusSetCmd(ClientData, Tcl_Interp *, int argc, const char **argv)
{
    mainView->status(argc > 1 ? argv[1] : "");
    return TCL_OK;
}

int debugStatusGetCmd(ClientData, Tcl_Interp *ip, int argc, const char **)
{
    if (argc != 1)
        return usage(ip, "usage: debugStatusGet");
    Tcl_SetObjResult(ip, Tcl_NewStringObj(mainView->statusText().c_str(), -1));
    return TCL_OK;
}

int selectionCmd(ClientData, Tcl_Interp *ip, int argc, const char **)
{
    if (argc != 1)
        return usage(ip, "usage: selection");
    const char *s = mainView->selectionGet();
    Tcl_SetObjResult(ip, Tcl_NewStringObj(s ? s : "", -1));
    return TCL_OK;
}

// Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal. The text must be used up
// to its end, so "12abc" is refused, and *out is left alone on failure.
bool addressArg(const char *text, int64_t *out)
{
    char *end;
    errno = 0;
    long long v = strtoll(text, &end, 0);
    if (*text && !*end && errno == 0) {
        *out = v;
        return true;
    }
    unsigned long long u = strtoull(text, &end, 0);
    if (*text && !*end && errno == 0) {
        *out = int64_t(u);
        return true;
    }
    return false;
}

int sourceContextDisplayCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    // -1 stands for "no address given" and is passed to the view as such. The argument count is
    // tested first in the condition below, so argv[2] is not read when it is absent.
    int64_t addr = -1;
    int line = 0;
    if (argc < 3 || argc > 4 || Tcl_GetInt(ip, argv[2], &line) != TCL_OK ||
        (argc == 4 && !addressArg(argv[3], &addr)))
        return usage(ip, "Usage: sourceContextDisplay path line [addr]");
    mainView->display(argv[1], line, addr);
    return TCL_OK;
}

int sourceContextCmd(ClientData, Tcl_Interp *ip, int, const char **)
{
    CodeSource *s = mainView->source();
    // The elements below are appended to whatever the result holds, so it has to be emptied first.
    // With no source, or the path "nil", the result stays empty; otherwise it is a list of path
    // and description.
    Tcl_ResetResult(ip);
    if (!s || !strcmp(s->path(), "nil"))
        return TCL_OK;
    Tcl_AppendElement(ip, s->path());
    Tcl_AppendElement(ip, s->description(mainView->currentLine()).c_str());
    return TCL_OK;
}

int sourceContextForgetCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    if (argc != 2)
        return usage(ip, "Usage: sourceContextForget file");
    mainView->forget(argv[1]);
    return TCL_OK;
}

int sourceContextForgetAllCmd(ClientData, Tcl_Interp *ip, int argc, const char **)
{
    if (argc != 1)
        return usage(ip, "Usage: sourceContextForgetAll");
    mainView->forgetAll();
    return TCL_OK;
}

int sourceRedisplayCmd(ClientData, Tcl_Interp *ip, int argc, const char **)
{
    if (argc != 1)
        return usage(ip, "Usage: sourceRedisplay");
    mainView->layout();
    mainView->redraw();
    return TCL_OK;
}

// Returns a pointer into codeMarks itself, which ends with the entry. Callers that go on to use
// the view copy the entry first.
CodeMark *markFind(const char *name)
{
    for (auto &m : codeMarks)
        if (m.name == name)
            return &m;
    return nullptr;
}

// Gives the words in the order of markSet's arguments. The address is printed as unsigned
// hexadecimal, so -1 (none given) reads 0xffffffffffffffff, and 0 reads plain 0 without a prefix.
std::string markElements(const CodeMark &m, bool withName)
{
    char line[24], addr[32];
    snprintf(line, sizeof line, "%d", m.line);
    snprintf(addr, sizeof addr, "%#" PRIx64, uint64_t(m.address));
    std::vector<std::string> words;
    if (withName)
        words.push_back(m.name);
    for (const std::string &w : {m.type, m.path, std::string(line), std::string(addr)})
        words.push_back(w);
    // A Tcl list does the quoting, so a path with spaces stays one element. The object is fresh
    // and held just for this function; its text is copied before the count drops and frees it.
    Tcl_Obj *l = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(l);
    for (auto &w : words)
        Tcl_ListObjAppendElement(nullptr, l, Tcl_NewStringObj(w.c_str(), -1));
    std::string r = Tcl_GetString(l);
    Tcl_DecrRefCount(l);
    return r;
}

int markSetCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    int line = 0;
    int64_t addr = -1;
    if (argc < 5 || argc > 6 || Tcl_GetInt(ip, argv[4], &line) != TCL_OK ||
        (argc == 6 && !addressArg(argv[5], &addr)))
        return usage(ip, "Usage: markSet name type path line [addr]");
    // The name is the key. A new mark goes to the front, so markList gives the newest first, while
    // setting a known name again replaces its values and keeps its place.
    CodeMark *m = markFind(argv[1]);
    if (!m) {
        codeMarks.push_front(CodeMark{argv[1], argv[2], argv[3], line, addr});
        m = &codeMarks.front();
    } else {
        CodeMark old = *m;
        *m = CodeMark{argv[1], argv[2], argv[3], line, addr};
        if (old.path == m->path)
            mainView->redrawMark(old.path, old.line, old.address);
    }
    mainView->redrawMark(m->path, m->line, m->address);
    return TCL_OK;
}

int markInfoCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    if (argc != 2)
        return usage(ip, "Usage: markInfo name");
    CodeMark *m = markFind(argv[1]);
    // The temporary string lives until the end of the whole statement, long enough for Tcl to copy
    // it. An unknown name gives an empty result and no error.
    Tcl_SetObjResult(ip, Tcl_NewStringObj(m ? markElements(*m, false).c_str() : "", -1));
    return TCL_OK;
}

int markDeleteCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    if (argc != 2)
        return usage(ip, "Usage: markDelete name");
    for (auto it = codeMarks.begin(); it != codeMarks.end(); ++it)
        if (it->name == argv[1]) {
            // The place is copied because the entry is gone after the erase, and the erase comes
            // first so that the redraw no longer finds the mark.
            CodeMark old = *it;
            codeMarks.erase(it);
            mainView->redrawMark(old.path, old.line, old.address);
            break;
        }
    return TCL_OK;
}

int markGotoCmd(ClientData, Tcl_Interp *ip, int argc, const char **argv)
{
    if (argc != 2)
        return usage(ip, "Usage: markGoto name");
    if (CodeMark *m = markFind(argv[1])) {
        CodeMark copy = *m;
        mainView->display(copy.path.c_str(), copy.line, copy.address);
    }
    return TCL_OK;
}

int markListCmd(ClientData, Tcl_Interp *ip, int argc, const char **)
{
    if (argc != 1)
        return usage(ip, "Usage: markList");
    std::string r;
    for (auto &m : codeMarks)
        r += "{" + markElements(m, true) + "} ";
    Tcl_SetObjResult(ip, Tcl_NewStringObj(r.c_str(), -1));
    return TCL_OK;
}

}  // namespace

namespace {

// A new display mode changes every line of the view. This trace runs
// before the link's own, so it takes the new value itself.
char *modeWritten(ClientData, Tcl_Interp *ip, const char *, const char *, int)
{
    // Text that is not an integer leaves displayMode as it was. The redraw is done here because
    // writing the variable is the one sign of a mode change.
    int v = 0;
    const char *text = Tcl_GetVar(ip, "srcDisplayMode", TCL_GLOBAL_ONLY);
    if (text && Tcl_GetInt(nullptr, text, &v) == TCL_OK)
        displayMode = v;
    if (mainView) {
        mainView->layout();
        mainView->redraw();
    }
    return nullptr;
}

}  // namespace

int srcDisplayModeGet()
{
    // Marked as linked before the attempt, so a failure is reported once and calls made meanwhile
    // do not link again. Tcl runs the newest trace first, so tracing after Tcl_LinkVar puts
    // modeWritten ahead of the link's own trace. The interpreter must exist by the first call.
    if (!modeLinked) {
        modeLinked = true;
        Tcl_Interp *ip = motifUserInterface.interp();
        if (Tcl_LinkVar(ip, "srcDisplayMode", reinterpret_cast<char *>(&displayMode), TCL_LINK_INT) != TCL_OK)
            fprintf(stderr, "Couldn't link to Tcl variable srcDisplayMode.\n");
        else
            Tcl_TraceVar(ip, "srcDisplayMode", TCL_TRACE_WRITES | TCL_GLOBAL_ONLY, modeWritten, nullptr);
    }
    return displayMode;
}

void MotifUserInterface::build()
{
    // Comes first because the fonts, colours and cache size handed to CodeView below are read from
    // res.
    XtGetApplicationResources(topLevel(), &res, resources, XtNumber(resources), nullptr, 0);
    XtVaSetValues(topLevel(), XmNwidth, 720, XmNheight, 720, nullptr);
    Widget mainForm = toolFrameCreate(7);
    Widget topForm = toolFrameTop(mainForm);
    Widget pane = XtVaCreateManagedWidget("pane", xmPanedWindowWidgetClass, mainForm, XmNtopAttachment,
                                          XmATTACH_WIDGET, XmNtopWidget, topForm, XmNbottomAttachment,
                                          XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                          XmNrightAttachment, XmATTACH_FORM, nullptr);
    // Code, assembly, line numbers: both arrays must keep the same order, as CodeView gets them
    // without names.
    XFontStruct *fonts[3] = {res.codeFont, res.asmFont, res.lineNumberFont};
    Pixel colours[3] = {res.codeColor, res.asmColor, res.lineNumberColor};
    mainView = new CodeView("mainCodeView", pane, fonts, colours, res.cachedFiles);
    XtVaSetValues(mainView->outer(), XmNheight, 380, nullptr);
    Arg a[3];
    int n = 0;
    XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT);
    n++;
    XtSetArg(a[n], XmNrows, 12);
    n++;
    Widget t = XmCreateScrolledText(pane, (char *)"ttyWidget", a, n);
    textAsUsersExpect(t, TextUse::Terminal);
    XtManageChild(t);
    tty(t);
}

namespace {
// "controlsSensitiveSet on|off name...": makes the menu items and tool-bar
// buttons of those names live or grey (Pellmar.tcl greys the run controls
// while the program runs, so that a click cannot send a command that the
// program would read as its input).
int controlsSensitiveSetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    int on = 0;
    if (argc < 2 || Tcl_GetBoolean(interp, argv[1], &on) != TCL_OK)
        return tclUsage(interp, "usage: controlsSensitiveSet on|off name...");
    MotifUserInterface &ui = motifUserInterface;
    for (int i = 2; i < argc; i++) {
        // The leading asterisk lets Xt find the name at whatever depth below the bar, so menu
        // items inside pulldowns are reached too. A name may be in both bars, so both are
        // searched, and one found in neither is skipped without an error.
        std::string item = std::string("*") + argv[i];
        for (Widget parent : {ui.menuBar(), ui.toolBar()}) {
            if (parent == nullptr)
                continue;
            if (Widget w = XtNameToWidget(parent, item.c_str()))
                XtSetSensitive(w, on ? True : False);
        }
    }
    return TCL_OK;
}
}  // namespace

void appMain()
{
    MotifUserInterface &ui = motifUserInterface;
    ui.appNameSet("Pellmar");
    ui.tclInit();
    ui.shutdownHook(shutdownHookFn);
    ui.setup();
    ui.handleFlags("pellmar", "Celvane Debugger (Pellmar)", 0, nullptr);
    // Must come before the commands are registered, since they use mainView without a test.
    ui.build();
    struct {
        const char *name;
        Tcl_CmdProc *proc;
    } commands[] = {
        {"downtcl", downtclCmd},
        {"demangle", demangleCmd},
        {"debugStatusSet", debugStatusSetCmd},
        {"debugStatusGet", debugStatusGetCmd},
        {"selection", selectionCmd},
        {"sourceContextDisplay", sourceContextDisplayCmd},
        {"sourceContext", sourceContextCmd},
        {"sourceContextForget", sourceContextForgetCmd},
        {"sourceContextForgetAll", sourceContextForgetAllCmd},
        {"sourceRedisplay", sourceRedisplayCmd},
        {"markSet", markSetCmd},
        {"markInfo", markInfoCmd},
        {"markDelete", markDeleteCmd},
        {"markGoto", markGotoCmd},
        {"markList", markListCmd},
        {"controlsSensitiveSet", controlsSensitiveSetCmd},
    };
    // Registered ahead of the startup files, whose scripts may then call them. A downtcl at that
    // stage is still refused, as the debugger has not been started.
    for (auto &c : commands)
        ui.tclCreateCommand(c.name, c.proc, nullptr, nullptr);
    srcDisplayModeGet();
    ui.tclSetVar("pellmarTargetServer", res.targetServer ? res.targetServer : "", TCL_GLOBAL_ONLY);
    ui.tclReadStartupFiles();
    int argc = 0;
    char **argv = nullptr;
    ui.argListGet(&argc, &argv);
    // Started after the startup files have been read, so the procedures they define are in place
    // before the first message is handled.
    debuggerStart(argc, argv);
    ui.launch();
}
