// The application frame: program entry, toolkit start-up, resources,
// options, the standard window layout, popup windows, signals, shutdown,
// restart and the read-evaluate loop on standard input.
#include "ui.h"
#include "uiparts.h"

extern "C" {
#include "dorn.h"
}
#include "xerrors/xerrors.h"
#include "xmtext/xmtext.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/xpm.h>
#include <Xm/AtomMgr.h>
#include <Xm/DialogS.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// This object is constructed before main runs, and the constructor bodies touch neither Tcl nor X.
// The pointer userInterface refers to it through the base class, so signal code, callbacks and the
// ticker share its state.
MotifUserInterface motifUserInterface;
static DornResource dornResourceRecord;
// The defaults in the table below reach this record when setup() calls XtGetApplicationResources.
// Until then, and after a setup() that returned early for a usage request, they have not been
// applied.
DornResource *pDornResource = &dornResourceRecord;

// Size and offset come from the same field name, so they cannot disagree. The representation type
// is not checked by the compiler: the toolkit writes a value of that type into the field, so the
// field's C type has to match it.
#define RES(name, cls, type, field, deftype, def)                                          \
    {                                                                                      \
        (char *)name, (char *)cls, (char *)type, sizeof(dornResourceRecord.field),         \
            XtOffsetOf(DornResource, field), (char *)deftype, (XtPointer)def               \
    }
// The default is a string, so even an unset colour passes through a string-to-pixel conversion
// while the resources are fetched.
#define RES_PIXEL(name, cls, field, def) RES(name, cls, XtRPixel, field, XtRString, def)
#define RES_FONT(name, field) RES(name, XtCFont, XtRFontStruct, field, XtRString, XtDefaultFont)
// With XtRImmediate the default pointer is itself the value, so 250 is stored as the number 250
// and no converter runs.
#define RES_INT(name, cls, field, def) RES(name, cls, XtRInt, field, XtRImmediate, def)
#define RES_BOOL(name, cls, field, def) RES(name, cls, XtRBoolean, field, XtRImmediate, def)

static XtResource dornResources[] = {
    RES_PIXEL("chartBarColor", XtCForeground, chartBarColor, XtDefaultForeground),
    RES_PIXEL("chartBackground", XtCBackground, chartBackground, XtDefaultBackground),
    RES_PIXEL("chartBorderColor", XtCForeground, chartBorderColor, XtDefaultForeground),
    RES_INT("chartBorderWidth", "ChartBorderWidth", chartBorderWidth, 1),
    RES_FONT("chartNameFont", chartNameFont),
    RES_PIXEL("chartNameColor", XtCForeground, chartNameColor, XtDefaultForeground),
    RES_FONT("chartScaleFont", chartScaleFont),
    RES_PIXEL("chartScaleColor", XtCForeground, chartScaleColor, XtDefaultForeground),
    RES_FONT("chartValFont", chartValFont),
    RES_PIXEL("chartValColor", XtCForeground, chartValColor, XtDefaultForeground),
    RES_PIXEL("chartMark1Color", XtCForeground, chartMark1Color, XtDefaultForeground),
    RES_PIXEL("chartMark2Color", XtCForeground, chartMark2Color, XtDefaultForeground),
    RES_INT("chartMarkSize", "MarkSize", chartMarkSize, 5),
    RES_PIXEL("hierColor", XtCForeground, hierColor, XtDefaultForeground),
    RES_FONT("hierFont", hierFont),
    RES_FONT("hierExpFont", hierExpFont),
    RES_PIXEL("hierExpColor", XtCForeground, hierExpColor, XtDefaultForeground),
    RES_FONT("hierChgFont", hierChgFont),
    RES_PIXEL("hierChgColor", XtCForeground, hierChgColor, XtDefaultForeground),
    RES_FONT("hierSpecialFont", hierSpecialFont),
    RES_PIXEL("hierSpecialColor", XtCForeground, hierSpecialColor, XtDefaultForeground),
    RES_FONT("hierHighlightFont", hierHighlightFont),
    RES_PIXEL("hierHighlightColor", XtCForeground, hierHighlightColor, XtDefaultForeground),
    RES_INT("indentWidth", "IndentWidth", indentWidth, 4),
    RES_INT("hierMaxWidth", "HierMaxWidth", hierMaxWidth, 250),
    RES_INT("hierMaxHeight", "HierMaxHeight", hierMaxHeight, 405),
    RES_BOOL("independentDialogs", "IndependentDialogs", independentDialogs, True),
    RES_BOOL("promptForTcl", "PromptForTcl", promptForTcl, False),
    RES_BOOL("busyAnimation", "BusyAnimation", busyAnimation, True),
    RES_INT("busyAnimationStyle", "BusyAnimationStyle", busyAnimationStyle, 0),
    RES_INT("busyAnimDelayUsec", "BusyAnimDelayUsec", busyAnimDelayUsec, 100000),
    RES_PIXEL("busyAnimForeground", XtCForeground, busyAnimForeground, XtDefaultForeground),
    RES_PIXEL("busyAnimBackground", XtCBackground, busyAnimBackground, XtDefaultBackground),
    RES_INT("busySpinMax", "BusySpinMax", busySpinMax, 10),
    RES_BOOL("busyAnimStabilize", "BusyAnimStabilize", busyAnimStabilize, True),
    RES(  "busyAnimSequence", "BusyAnimSequence", XtRString, busyAnimSequence, XtRString, "busy"),
    RES_BOOL("adjustOlwmProperties", "AdjustOlwmProperties", adjustOlwmProperties, True),
    RES_BOOL("textFocusLossCallback", "TextFocusLossCallback", textFocusLossCallback, True),
    RES_INT("celvaneColormapPolicy", "CelvaneColormapPolicy", celvaneColormapPolicy, 0),
};
// The toolkit gets its count from XtNumber, so this number serves just to catch an entry added or
// dropped by accident; change it together with the table.
static_assert(sizeof dornResources / sizeof dornResources[0] == 39, "39 tool resources");

// Both words set the same resource and take no following argument. setup() copies exactly two
// entries from here, so a new entry needs that count changed too.
static XrmOptionDescRec frameOptions[] = {
    {(char *)"-T", (char *)"*promptForTcl", XrmoptionNoArg, (XPointer) "True"},
    {(char *)"-Tclmode", (char *)"*promptForTcl", XrmoptionNoArg, (XPointer) "True"},
};

// ---- allocation ---------------------------------------------------------
[[noreturn]] static void outOfMemory()
{
    static const char msg[] = "Virtual memory exhausted: exiting.\n";
    fputs(msg, stderr);
    exit(1);
}

// A request for zero bytes asks for one, because malloc(0) may return null and that would be taken
// for exhausted memory. The caller releases the block with free.
void *xmalloc(size_t size)
{
    void *p = malloc(size ? size : 1);
    if (!p)
        outOfMemory();
    return p;
}

// A null text gives an empty string, so callers need not test the result; they own the copy.
char *xstrdup(const char *text)
{
    char *p = ::strdup(text ? text : "");
    if (!p)
        outOfMemory();
    return p;
}

// Size zero becomes one: realloc(block, 0) may free the block and return null, which would end the
// program here. After a successful call the old pointer must no longer be used.
void *xrealloc(void *block, size_t size)
{
    void *p = realloc(block, size ? size : 1);
    if (!p)
        outOfMemory();
    return p;
}

// The reason is the index into the table, so the order of the texts has to follow the values of
// the SHUTDOWN_ constants. With six texts, -1 and 6 both give "(reason unknown)".
const char *shutdownReasonText(int reason)
{
    static const char *const texts[] = {
        "(interrupted by user)", "(fatal internal error)", "(closed by window manager)",
        "(closed by user request)", "(a subprocess exited)", "(out of virtual memory)",
    };
    return reason >= 0 && reason < int(sizeof texts / sizeof texts[0]) ? texts[reason]
                                                                         : "(reason unknown)";
}

// ---- signals: recorded in the handler, acted on by the loop -------------
//
// The handlers only write the signal number to a pipe (and mark a Tcl
// asynchronous handler, so that a long evaluation notices it at its next
// safe point); shutdown then runs on the main flow, where printing and exit
// handlers are safe. Fatal signals cannot wait: their handler writes its
// prepared message with write(2) and ends the process at once.
static int signalPipe[2] = {-1, -1};
// Null until setup() creates it; the ticker thread tests it before marking.
static Tcl_AsyncHandler signalAsync = nullptr;
// Holds the latest signal alone, for the interpreter's safe points; the pipe carries the signals
// one byte each for the event loop. Whichever of the two runs first performs the shutdown.
static volatile sig_atomic_t pendingSignal = 0;
// Formatted in advance, because snprintf and strlen have no place in a handler that may run on
// damaged state.
static char fatalMessage[256];
static size_t fatalMessageLen = 0;
static bool coreFiles = false;
static pid_t ttyChildPid = -1;   // set by the terminal pane

void uiTtyChildSet(pid_t pid) { ttyChildPid = pid; }

// Has to run again whenever the name changes, as appNameSet does. It uses nameOrDefault and so
// needs no display.
static void prepareFatalMessage()
{
    snprintf(fatalMessage, sizeof fatalMessage, "%s exiting %s.\n", userInterface->nameOrDefault(),
             shutdownReasonText(SHUTDOWN_FATAL));
    // Measured after formatting, so a name too long for the buffer gives the length of the cut
    // text, at most 255.
    fatalMessageLen = strlen(fatalMessage);
}

// Runs at an arbitrary point of the program, so it restricts itself to calls that are allowed in a
// signal handler.
static void userSignalWrapper(int sig)
{
    if (sig == SIGSEGV || sig == SIGBUS || sig == SIGILL) {
        ssize_t n = write(2, fatalMessage, fatalMessageLen);
        (void)n;
        if (coreFiles) {
            // With the default action restored, abort() ends the process by SIGABRT, which is what
            // lets the system write a core file.
            signal(SIGABRT, SIG_DFL);
            abort();
        }
        // _exit skips the exit handlers and the stdio flush, which could fault again after a
        // memory error.
        _exit(1);
    }
    // The write below may change errno between a failed call of the interrupted code and that
    // code's test of it.
    int saved = errno;
    pendingSignal = sig;
    unsigned char c = (unsigned char)sig;
    // The pipe is non-blocking, so a full one cannot hang the handler. If the pipe does not exist
    // yet, the descriptor is -1 and the write merely fails.
    ssize_t n = write(signalPipe[1], &c, 1);
    (void)n;
    errno = saved;
}

// The reason also decides the exit status in shutdown(): SIGTERM counts as a user interrupt and
// ends with 0, while SIGPIPE counts as a subprocess end and gives 1.
static int signalReason(int sig)
{
    if (sig == SIGINT || sig == SIGTERM)
        return SHUTDOWN_USER_INTERRUPT;
    if (sig == SIGPIPE || sig == SIGCHLD)
        return SHUTDOWN_SUBPROCESS;
    return SHUTDOWN_FATAL;
}

// SIGCHLD ends the tool only when the terminal pane's child has ended.
static bool childEnded()
{
    // The guard matters beyond "no pane": waitpid with 0 or -1 would collect some other child and
    // take its status away from the code waiting for it.
    if (ttyChildPid <= 0)
        return false;
    int status;
    // WNOHANG makes this a poll: 0 means the child is still running, and the event loop is not
    // held up.
    pid_t r = waitpid(ttyChildPid, &status, WNOHANG);
    if (r == ttyChildPid && (WIFEXITED(status) || WIFSIGNALED(status)))
        return true;
    // ECHILD means there is no such child left to wait for, for instance because its status was
    // collected elsewhere, so it counts as ended.
    return r < 0 && errno == ECHILD;
}

static void actOnSignal(int sig)
{
    // Other children, such as those a script starts, raise SIGCHLD too; the signal alone is
    // therefore no reason to stop.
    if (sig == SIGCHLD) {
        if (childEnded())
            userInterface->shutdown(SHUTDOWN_SUBPROCESS, 0);
        return;
    }
    userInterface->shutdown(signalReason(sig), 0);
}

static void signalInputCb(XtPointer, int *fd, XtInputId *)
{
    // Each byte is one signal number. More than 32 waiting bytes are no problem, since the toolkit
    // calls again while the pipe is readable; a failed read gives -1 and the loop does nothing.
    unsigned char buf[32];
    ssize_t n = read(*fd, buf, sizeof buf);
    for (ssize_t i = 0; i < n; i++)
        actOnSignal(buf[i]);
}

// Runs at a safe point of the interpreter after the ticker has marked it. It hands back the code
// it was given, so the interrupted evaluation keeps its own outcome. SIGCHLD is left to the pipe.
static int signalAsyncProc(ClientData, Tcl_Interp *, int code)
{
    int sig = pendingSignal;
    if (sig != 0 && sig != SIGCHLD) {
        // Cleared before acting, so that Tcl code run during the shutdown does not meet the same
        // signal again.
        pendingSignal = 0;
        actOnSignal(sig);
    }
    return code;
}

// Unlike signal(), sigaction with these flags keeps the handler in place after the first delivery.
// With flags 0, a blocking system call may return EINTR, which is why stdinCallback retries its
// read.
static void installSignal(int sig, void (*handler)(int), int flags)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

void uiChildSignalInstall()
{
    // SA_RESTART keeps a child's end from breaking off system calls that can be restarted;
    // SA_NOCLDSTOP leaves out children that are just stopped.
    installSignal(SIGCHLD, userSignalWrapper, SA_RESTART | SA_NOCLDSTOP);
}

// ---- the animation ticker ----------------------------------------------
//
// While Tcl evaluates, the busy animation advances at the interpreter's
// safe points: a ticker thread marks the Tcl asynchronous handler every
// busy delay. A thread rather than an interval-timer signal, so that no
// system call of a script (a socket's connect, a read) is interrupted,
// and so that Tcl's asynchronous marks, which take a lock, are never made
// from a signal handler. The ticker also hands a recorded termination
// signal to Tcl, so that a long evaluation stops at its next safe point.
class AnimationTicker {
public:
    // Arms the ticker: the first tick after `first`, then every `interval`.
    void arm(std::chrono::microseconds first, std::chrono::microseconds interval)
    {
        std::lock_guard<std::mutex> g(lock_);
        // A thread created here waits in run() for the lock held by this function, so it cannot
        // see a half-written schedule.
        start();
        interval_ = interval;
        due_ = std::chrono::steady_clock::now() + first;
        armed_ = true;
        // The thread chose its wake-up time from the old schedule; without the notice, a short
        // first delay could be served up to 50 ms late.
        cv_.notify_all();
    }
    // Disarms it; answers the time left until the next tick.
    std::chrono::microseconds disarm()
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!armed_)
            return std::chrono::microseconds(0);
        armed_ = false;
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            due_ - std::chrono::steady_clock::now());
        // A tick already overdue is reported as zero, the same answer as for a ticker that was not
        // armed.
        return left.count() > 0 ? left : std::chrono::microseconds(0);
    }
    void start()
    {
        // A second call does nothing, since a running thread is joinable.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }

private:
    void run()
    {
        // The lock is given up just while waiting, so arm() and disarm() act between two passes of
        // the loop and not in the middle of one.
        std::unique_lock<std::mutex> g(lock_);
        for (;;) {
            // Wakes at least every 50 ms to pass on a recorded signal.
            auto wake = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            // With a delay of 100 ms the thread wakes after 50 ms, finds no tick due, and then
            // waits for the due time itself.
            if (armed_ && due_ < wake)
                wake = due_;
            // The wait may also end early, by a notice or for no reason; the due time is therefore
            // tested again before a tick is made.
            cv_.wait_until(g, wake);
            // Done whether or not the animation is armed, so termination signals get through with
            // the animation switched off.
            if (pendingSignal != 0 && pendingSignal != SIGCHLD && signalAsync)
                Tcl_AsyncMark(signalAsync);
            UserInterface *ui = userInterface;
            if (!armed_ || std::chrono::steady_clock::now() < due_)
                continue;
            // Counted from the planned time and not from now, so small delays do not add up. After
            // a long stall the missed ticks follow one another quickly until the schedule is
            // caught up.
            due_ += interval_;
            if (ui->inExchange.load() == 0) {
                // Between commands: the interpreter draws at its next safe point.
                if (ui->asyncHandler)
                    Tcl_AsyncMark(ui->asyncHandler);
                ui->spinCount = 0;
            }
            // During an exchange the busy painter draws.
        }
    }

    std::thread thread_;
    // Guards armed_, due_ and interval_, which the calling thread and the ticker thread both use.
    std::mutex lock_;
    std::condition_variable cv_;
    bool armed_ = false;
    std::chrono::steady_clock::time_point due_;
    std::chrono::microseconds interval_{100000};
};
// Created on first need and never deleted. The thread's loop has no end, and destroying a
// std::thread that is still joinable would terminate the program, so this must not become a plain
// static object.
static AnimationTicker *ticker = nullptr;

// Example: 1 s and 250000 us give 1250000 us.
static std::chrono::microseconds usecOf(const struct timeval &tv)
{
    return std::chrono::microseconds(long(tv.tv_sec) * 1000000 + tv.tv_usec);
}

// ---- UserInterface ------------------------------------------------------
UserInterface *userInterface = &motifUserInterface;

// Both parts start at the default delay; setup() overwrites them when the busyAnimDelayUsec
// resource is positive.
UserInterface::UserInterface()
{
    animationTimer.it_interval = busyDelay;
    animationTimer.it_value = busyDelay;
}

UserInterface::~UserInterface() { free(appName_); }

const char *UserInterface::appName() { return nameOrDefault(); }
void UserInterface::setup() {}
void UserInterface::build() { printf("UserInterface::build: application has no UI content.\n"); }
// The result type is a writable char pointer, hence a static array and not a string literal. The
// Motif version returns null instead when no argument was required.
char *UserInterface::handleFlags(const char *, const char *, int, const char *)
{
    static char empty[] = "";
    return empty;
}
void UserInterface::busyAnimate(int) {}

void UserInterface::appNameSet(const char *name)
{
    // The old name is freed first, so the argument must not be the stored name itself. A null name
    // clears it.
    free(appName_);
    appName_ = name ? strdup(name) : nullptr;
    prepareFatalMessage();
}

// Inside the class the plain name strdup means this method, so the :: in front is what prevents
// endless recursion. The caller owns the copy.
char *UserInterface::strdup(const char *text)
{
    char *p = ::strdup(text ? text : "");
    if (!p)
        vmExhausted();
    return p;
}

// Does not return. Status 0 leaves through exit(), with exit handlers; another status leaves
// through _exit(), without them. An explicit non-zero status is kept, while a fatal error, a lost
// subprocess or lack of memory turns 0 into 1.
void UserInterface::shutdown(int reason, int status)
{
    fprintf(stderr, "%s exiting %s.\n", nameOrDefault(), shutdownReasonText(reason));
    // The hook runs while the interpreter and the display still exist, so it can still use them.
    if (shutdownHook_)
        shutdownHook_(reason);
    int code = status;
    if (code == 0 && (reason == SHUTDOWN_FATAL || reason == SHUTDOWN_SUBPROCESS ||
                      reason == SHUTDOWN_NO_MEMORY))
        code = 1;
    if (code == 0)
        exit(0);
    // Output already produced must not be lost with the exit handlers.
    if (interp_) {
        // Tcl's standard output has a buffer of its own, apart from stdio's, so both need flushing
        // before _exit.
        if (Tcl_Channel ch = Tcl_GetStdChannel(TCL_STDOUT))
            Tcl_Flush(ch);
    }
    fflush(stdout);
    fflush(stderr);
    _exit(code);
}

// The first tick comes after the time left over from the previous evaluation, later ones after the
// full delay. Pair each call with asyncAnimationEnd, which stores that remainder.
void UserInterface::asyncAnimationStart()
{
    animationTimer.it_interval = busyDelay;
    spinCount = 0;
    if (animationTimer.it_value.tv_sec == 0 && animationTimer.it_value.tv_usec == 0)
        animationTimer.it_value = busyDelay;
    // setup() normally creates the ticker, but it returns early for a usage request, so it may
    // still be missing here.
    if (!ticker)
        ticker = new AnimationTicker;
    ticker->arm(usecOf(animationTimer.it_value), usecOf(busyDelay));
}

// Example with a delay of 100 ms: an evaluation of 30 ms leaves 70000 us in it_value, so the next
// one gets its first tick after 70 ms.
void UserInterface::asyncAnimationEnd()
{
    // The time left carries over, so that evaluations shorter than the
    // delay still advance the animation over several commands.
    auto left = ticker ? ticker->disarm() : std::chrono::microseconds(0);
    // Zero means a tick was due or nothing was armed; the next evaluation then starts with a whole
    // delay.
    if (left.count() == 0)
        left = usecOf(busyDelay);
    animationTimer.it_value.tv_sec = long(left.count() / 1000000);
    animationTimer.it_value.tv_usec = long(left.count() % 1000000);
}

// ---- MotifUserInterface -------------------------------------------------
MotifUserInterface::MotifUserInterface() {}
MotifUserInterface::~MotifUserInterface() {}

const char *MotifUserInterface::appName()
{
    // The toolkit's name can differ from the tool's own, since a -name option replaces it. setup()
    // opens the display before it creates the shell, so testing the shell covers both. The string
    // belongs to the toolkit.
    if (topLevel_) {
        String name = nullptr, cls = nullptr;
        XtGetApplicationNameAndClass(xDisplay_, &name, &cls);
        if (name)
            return name;
    }
    return nameOrDefault();
}

// Keeps the caller's array itself, which XtOpenDisplay later shortens in place. The full command
// line survives in the copy that wsArgList makes, so that copy has to be taken first.
void MotifUserInterface::argListSet(int argc, char **argv)
{
    argc_ = argc;
    argv_ = argv;
    wsArgList(argc, argv);
}

// Copies the strings as well as the array and replaces an earlier list, so restart() can use them
// whatever happens to argv. The extra slot holds the closing null.
void MotifUserInterface::wsArgList(int count, char **strings)
{
    if (restartArgs_) {
        for (int i = 0; i < restartCount_; i++)
            free(restartArgs_[i]);
        free(restartArgs_);
    }
    restartArgs_ = static_cast<char **>(xmalloc(sizeof(char *) * (count + 1)));
    for (int i = 0; i < count; i++)
        restartArgs_[i] = xstrdup(strings[i]);
    restartArgs_[count] = nullptr;
    restartCount_ = count;
}

// The installation (or build tree) root: ZORVAN_BASE, else the tree that
// holds the program's host/bin.
std::string uiBaseDir()
{
    // Without a known root the current directory is used, so file lookups become relative to where
    // the tool was started.
    const char *root = dornInstallRoot();
    return root ? root : ".";
}

// Puts the run-time files first on the toolkit's file search path.
static void fileSearchPathSet()
{
    // The toolkit replaces %T by the file type, %N by the name, %C by the customization and %S by
    // the suffix. The customized form comes first so that it wins over the plain one.
    std::string res = uiBaseDir() + "/host/resource";
    std::string path = res + "/%T/%N%C%S:" + res + "/%T/%N%S";
    // The pointer refers into the environment, so its text is copied into path before setenv
    // replaces the variable.
    const char *old = getenv("XFILESEARCHPATH");
    if (old && *old)
        path += std::string(":") + old;
    else
        path += ":/etc/X11/%L/%T/%N%C%S:/etc/X11/%T/%N%C%S:/etc/X11/%L/%T/%N%S:/etc/X11/%T/%N%S"
                ":/usr/share/X11/%L/%T/%N%C%S:/usr/share/X11/%T/%N%C%S:/usr/share/X11/%L/%T/%N%S"
                ":/usr/share/X11/%T/%N%S";
    setenv("XFILESEARCHPATH", path.c_str(), 1);
}

// ---- standard input ------------------------------------------------------
static std::string stdinBuffer;
// Zero means that standard input is not being watched.
static XtInputId stdinId = 0;

static void flushOutput()
{
    // Without an interpreter there is no Tcl output to flush; stdio's buffer is flushed in either
    // case.
    if (Tcl_Interp *ip = userInterface->interp()) {
        (void)ip;
        if (Tcl_Channel ch = Tcl_GetStdChannel(TCL_STDOUT))
            Tcl_Flush(ch);
    }
    fflush(stdout);
}

// Takes one line per call and collects lines until they form a whole command. Reading byte by byte
// leaves the input after the newline in the descriptor, where a script that reads standard input,
// or the next call, finds it.
static void stdinCallback(XtPointer, int *fd, XtInputId *)
{
    bool tty = isatty(0);
    std::string line;
    bool eof = false;
    for (;;) {
        char c;
        ssize_t n = read(*fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error is treated like the end of the input, so a broken descriptor does not call
        // this function over and over.
        if (n <= 0) {
            eof = true;
            break;
        }
        if (c == '\n')
            break;
        // Characters past the 4095th are read but dropped, so the newline is still found.
        if (line.size() < 4095)
            line += c;
    }
    // A last line without a newline is not empty and goes on to be evaluated below. Here nothing
    // new was read, so lines still waiting as an unfinished command are not run.
    if (eof && line.empty()) {
        if (tty)
            printf("\nbye.\n");
        XtRemoveInput(stdinId);
        stdinId = 0;
        flushOutput();
        return;
    }
    stdinBuffer += line;
    stdinBuffer += '\n';
    // An empty line forces evaluation: after "if 1 {" and a blank line, Tcl reports the missing
    // brace and the user gets a prompt back. A command spread over several lines therefore cannot
    // contain a blank one.
    if (Tcl_CommandComplete(stdinBuffer.c_str()) || line.empty()) {
        std::string cmd;
        // The buffer is emptied before the evaluation because the command may run the event loop
        // and enter this callback again.
        cmd.swap(stdinBuffer);
        int code = userInterface->tclEval(cmd.c_str());
        const char *result = userInterface->tclResult();
        // Errors are always printed. Ordinary results appear just for a terminal and when not
        // empty, so piped input does not fill the output with them.
        if (code != TCL_OK || (tty && *result))
            printf("%s\n", result);
        if (tty)
            printf("tcl> ");
    }
    flushOutput();
    if (eof) {
        XtRemoveInput(stdinId);
        stdinId = 0;
    }
}

// ---- the Tcl action ------------------------------------------------------
static void actionTclCall(Widget, XEvent *, String *params, Cardinal *n)
{
    if (*n < 1)
        return;
    // The parameters are joined with blanks, so Tcl("set x", 1) runs "set x 1". The joined string
    // comes from Tcl's allocator and has to go back through Tcl_Free.
    char *script = Tcl_Concat(int(*n), (const char *const *)params);
    userInterface->tclEval(script);
    Tcl_Free(script);
}

void uiCreditsAction(Widget, XEvent *, String *, Cardinal *);
void uiDragSourceAction(Widget, XEvent *, String *, Cardinal *);
void uiTextWindowAction(Widget, XEvent *, String *, Cardinal *);

// These names are what translation tables refer to; the menu bar made in standardFrameCreate uses
// Credits.
static XtActionsRec globalActions[] = {
    {(char *)"ActiveObjectDragSource", uiDragSourceAction},
    {(char *)"TextWindowAction", uiTextWindowAction},
    {(char *)"Tcl", actionTclCall},
    {(char *)"Credits", uiCreditsAction},
};

// The shell is created with XmDO_NOTHING, so this callback alone decides what closing the main
// window does: the tool ends with status 0.
static void wmShutdownWrapper(Widget, XtPointer, XtPointer)
{
    userInterface->shutdown(SHUTDOWN_WM_CLOSE, 0);
}

// ---- nearest-colour converter -------------------------------------------
static int cmpDistance(const void *a, const void *b)
{
    const auto *x = static_cast<const std::pair<long, int> *>(a);
    const auto *y = static_cast<const std::pair<long, int> *>(b);
    // The values are compared and not subtracted, since a difference of two longs need not fit the
    // int result.
    return x->first < y->first ? -1 : x->first > y->first ? 1 : 0;
}

// Tries the named colour first, then the cells of the colormap from nearest to farthest. A caller
// that supplies no buffer gets a pointer to the static result, which the next conversion
// overwrites.
static Boolean CvtStringToNearestPixel(Display *dpy, XrmValue *args, Cardinal *nArgs,
                                       XrmValue *from, XrmValue *to, XtPointer *allocated)
{
    // `allocated` tells the destructor (freePixel) whether the pixel is a
    // colour cell of ours to give back
    static Pixel result;
    if (allocated)
        *allocated = nullptr;
    if (*nArgs != 2) {
        XtAppWarningMsg(XtDisplayToApplicationContext(dpy), "wrongParameters", "cvtStringToPixel",
                        "XtToolkitError",
                        "String to pixel conversion needs screen and colormap arguments", nullptr,
                        nullptr);
        return False;
    }
    const char *name = static_cast<const char *>(from->addr);
    // These two names stand for the screen's defaults and depend on reverse video, which the
    // toolkit's own converter takes into account.
    if (strcmp(name, XtDefaultForeground) == 0 || strcmp(name, XtDefaultBackground) == 0)
        return XtCvtStringToPixel(dpy, args, nArgs, from, to, allocated);  // it writes through the last
    Screen *screen = *reinterpret_cast<Screen **>(args[0].addr);
    Colormap cmap = *reinterpret_cast<Colormap *>(args[1].addr);
    XColor exact, c;
    bool found = false;
    bool ours = false;
    if (XAllocNamedColor(dpy, cmap, name, &c, &exact)) {
        result = c.pixel;
        found = ours = true;
    } else if (XLookupColor(dpy, cmap, name, &exact, &c)) {
        Visual *v = DefaultVisualOfScreen(screen);
        int n = v->map_entries;
        // The search reads the whole colormap, so its size is bounded. Outside 3 to 1024 entries
        // no search is made and the "Cannot allocate" warning follows.
        if (n >= 3 && n <= 1024) {
            std::vector<XColor> cells(n);
            for (int i = 0; i < n; i++)
                cells[i].pixel = i;
            XQueryColors(dpy, cmap, cells.data(), n);
            std::vector<std::pair<long, int>> order(n);
            for (int i = 0; i < n; i++) {
                // Components have 16 bits; the shift reduces a difference to about 8 before
                // squaring. Full red against none gives 65535 >> 8 = 255, which adds 65025 to the
                // distance.
                long dr = (long(cells[i].red) - exact.red) >> 8;
                long dg = (long(cells[i].green) - exact.green) >> 8;
                long db = (long(cells[i].blue) - exact.blue) >> 8;
                order[i] = {dr * dr + dg * dg + db * db, i};
            }
            qsort(order.data(), n, sizeof order[0], cmpDistance);
            for (auto &o : order) {
                XColor t = cells[o.second];
                // A cell that another client holds for writing cannot be shared, so the allocation
                // may fail; the loop then goes on to the next nearest cell.
                if (XAllocColor(dpy, cmap, &t)) {
                    result = t.pixel;
                    found = ours = true;
                    break;
                }
                // From policy 2 on, the nearest cell is used even though it could not be
                // allocated. ours stays false, so freePixel will not release a cell that was never
                // obtained.
                if (pDornResource->celvaneColormapPolicy >= 2) {
                    result = cells[o.second].pixel;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            String p[] = {(String)name};
            Cardinal np = 1;
            XtAppWarningMsg(XtDisplayToApplicationContext(dpy), "noColormap", "cvtStringToPixel",
                            "XtToolkitError", "Cannot allocate colormap entry for \"%s\"", p, &np);
            return False;
        }
    } else {
        String p[] = {(String)name};
        Cardinal np = 1;
        XtAppWarningMsg(XtDisplayToApplicationContext(dpy), "badValue", "cvtStringToPixel",
                        "XtToolkitError", "Color name \"%s\" is not defined", p, &np);
        return False;
    }
    if (to->addr) {
        // By the toolkit's convention a buffer that is too small is answered with the needed size
        // and False, so that the caller can try again.
        if (to->size < sizeof(Pixel)) {
            to->size = sizeof(Pixel);
            return False;
        }
        *reinterpret_cast<Pixel *>(to->addr) = result;
    } else {
        to->addr = reinterpret_cast<XPointer>(&result);
    }
    to->size = sizeof(Pixel);
    // The 1 is a plain non-null mark, not an address; the toolkit passes it on to freePixel.
    if (allocated && ours)
        *allocated = reinterpret_cast<XtPointer>(1);
    return True;
}

static void freePixel(XtAppContext app, XrmValue *to, XtPointer allocated, XrmValue *args, Cardinal *nArgs)
{
    if (!allocated)  // a shared cell (a default colour, a nearest one not allocated)
        return;
    if (*nArgs != 2) {
        XtAppWarningMsg(app, "wrongParameters", "freePixel", "XtToolkitError",
                        "Freeing a pixel requires screen and colormap arguments", nullptr, nullptr);
        return;
    }
    Screen *screen = *reinterpret_cast<Screen **>(args[0].addr);
    Colormap cmap = *reinterpret_cast<Colormap *>(args[1].addr);
    Pixel p = *reinterpret_cast<Pixel *>(to->addr);
    XFreeColors(DisplayOfScreen(screen), cmap, &p, 1, 0);
}

// The toolkit reads these two fields from the widget and passes them as args[0] and args[1]. Both
// the converter and freePixel rely on this order and on the count of two.
static XtConvertArgRec nearestPixelArgs[] = {
    {XtWidgetBaseOffset, (XtPointer)XtOffsetOf(WidgetRec, core.screen), sizeof(Screen *)},
    {XtWidgetBaseOffset, (XtPointer)XtOffsetOf(WidgetRec, core.colormap), sizeof(Colormap)},
};

// ---- setup ----------------------------------------------------------------
// The user's locale for letters only (the xnlLanguage resource, else the
// environment's), as the toolkit sets it up for its input method and font
// sets: numbers the tools print for Tcl and the debugger keep the C form.
static String letterLocale(Display *, String xnl, XtPointer)
{
    // An empty name means the environment's locale. Should the system not know the one asked for,
    // C is the fallback that always exists.
    if (!setlocale(LC_CTYPE, xnl ? xnl : ""))
        setlocale(LC_CTYPE, "C");
    if (!XSupportsLocale()) {
        fprintf(stderr, "%s: X does not support the locale \"%s\": letters beyond ASCII may show wrong\n",
                program_invocation_short_name, setlocale(LC_CTYPE, nullptr));
        setlocale(LC_CTYPE, "C");
    }
    // The empty string lets Xlib take the input method from the XMODIFIERS variable; this has to
    // follow the choice of locale.
    XSetLocaleModifiers("");
    return setlocale(LC_CTYPE, nullptr);
}

// Whether a word of the command line asks for the usage: the tool then
// answers it from handleFlags without a display or the terminal.
static bool usageAsked(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "-help") || !strcmp(argv[i], "--help"))
            return true;
    return false;
}

// Opens the display and builds everything the other methods rely on, so it comes before
// handleFlags, standardFrameCreate and launch. The tool's own options and actions are added to the
// frame's.
void MotifUserInterface::setup(XrmOptionDescRec *options, int nOptions, XtActionList actions,
                               int nActions)
{
    // On this path no display, shell or signal handler exists.
    if (usageAsked(argc_, argv_))
        return;   // handleFlags, which every tool calls next, prints it
    // Xlib requires this call before its other functions when several threads use it.
    XInitThreads();   // the busy painter draws from its own thread
    // Must precede the opening of the display, which is when the toolkit looks for the
    // application's resource file.
    fileSearchPathSet();
    XtToolkitInitialize();
    std::vector<XrmOptionDescRec> all(frameOptions, frameOptions + 2);
    for (int i = 0; i < nOptions; i++)
        all.push_back(options[i]);
    appContext_ = XtCreateApplicationContext();
    xmtext::alignLangWithLocale();
    // XtOpenDisplay calls this procedure, so registering it afterwards would have no effect on the
    // display opened here.
    XtSetLanguageProc(appContext_, letterLocale, nullptr);
    // The display asked for, to name it when it cannot be opened (the
    // toolkit takes the option out of the command line).
    std::string asked;
    // The loop stops one word early so that argv_[i + 1] exists. When the option is repeated, the
    // last one is remembered.
    for (int i = 1; i + 1 < argc_; i++)
        if (strcmp(argv_[i], "-display") == 0)
            asked = argv_[i + 1];
    // The toolkit removes the options it recognizes, so from here on argc_ and argv_ hold what is
    // left for handleFlags.
    xDisplay_ = XtOpenDisplay(appContext_, nullptr, nullptr, nameOrDefault(), all.data(),
                              Cardinal(all.size()), &argc_, argv_);
    ttyInit(appContext_);
    if (!xDisplay_) {
        const char *env = getenv("DISPLAY");
        if (asked.empty() && (!env || !*env))
            fprintf(stderr, "%s: DISPLAY is not set: the tool's windows cannot be shown\n",
                    program_invocation_short_name);
        else
            fprintf(stderr, "%s: cannot open the X display \"%s\"\n", program_invocation_short_name,
                    asked.empty() ? env : asked.c_str());
        exit(1);
    }
    // a refused request is logged and the tool goes on
    xerrors::install(program_invocation_short_name);
    fontListDrawsLocaleLetters(xDisplay_);
    display_ = xDisplay_;
    XtAppAddActions(appContext_, globalActions, XtNumber(globalActions));
    // Added after the frame's actions: for a name registered twice, the toolkit uses the later
    // one, so a tool can replace a frame action.
    if (actions && nActions > 0)
        XtAppAddActions(appContext_, actions, Cardinal(nActions));
    // XmDO_NOTHING keeps the shell from destroying itself when the window manager asks to close
    // it.
    topLevel_ = XtVaAppCreateShell(nullptr, nameOrDefault(), applicationShellWidgetClass, xDisplay_,
                                   XmNdeleteResponse, XmDO_NOTHING, nullptr);
    Atom wmDelete = XmInternAtom(xDisplay_, (char *)"WM_DELETE_WINDOW", False);
    XmAddWMProtocolCallback(topLevel_, wmDelete, wmShutdownWrapper, nullptr);
    XtGetApplicationResources(topLevel_, pDornResource, dornResources, XtNumber(dornResources),
                              nullptr, 0);
    // The policy is known only once the resources have been read. The colours in dornResources
    // were therefore converted by the toolkit's own converter, and this one serves the widgets
    // created later.
    if (pDornResource->celvaneColormapPolicy > 0)
        XtSetTypeConverter(XtRString, XtRPixel, CvtStringToNearestPixel, nearestPixelArgs, 2,
                           XtCacheByDisplay, freePixel);

    // Signals.
    coreFiles = getenv("DORN_COREFILES") != nullptr;
    prepareFatalMessage();
    // Made once and before the handlers are installed, so that a signal finds somewhere to go.
    // Both ends are non-blocking, and neither is inherited by programs the tool starts.
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0)
        XtAppAddInput(appContext_, signalPipe[0], (XtPointer)XtInputReadMask, signalInputCb,
                      nullptr);
    // Tcl runs an asynchronous handler in the thread that created it, so setup() must be called on
    // the thread that evaluates scripts.
    if (!signalAsync)
        signalAsync = Tcl_AsyncCreate(signalAsyncProc, nullptr);
    if (!ticker)
        ticker = new AnimationTicker;
    // Started unarmed: the thread is needed for passing on signals even if no animation ever runs.
    ticker->start();
    for (int sig : {SIGTERM, SIGINT, SIGPIPE, SIGSEGV, SIGBUS, SIGILL})
        installSignal(sig, userSignalWrapper, 0);

    // Application icon.
    std::string type = std::string("bitmaps/") + nameOrDefault() + "/controls";
    // The type fills %T and the name %N, so for a tool called foo the first place searched is
    // host/resource/bitmaps/foo/controls/foo. Without such a file the tool simply has no icon.
    if (String path = XtResolvePathname(xDisplay_, type.c_str(), nameOrDefault(), nullptr, nullptr,
                                        nullptr, 0, nullptr)) {
        unsigned w, h;
        int hx, hy;
        Pixmap p;
        if (XReadBitmapFile(xDisplay_, DefaultRootWindow(xDisplay_), path, &w, &h, &p, &hx, &hy) ==
            BitmapSuccess) {
            // The pixmap is kept because popup windows use the same one through appIcon().
            appIcon_ = p;
            XtVaSetValues(topLevel_, XmNiconPixmap, appIcon_, nullptr);
        }
        XtFree(path);
    }

    // Zero or a negative number keeps the built-in delay. Example: 1500000 gives 1 s and 500000
    // us.
    if (pDornResource->busyAnimDelayUsec > 0) {
        busyDelayUsec = pDornResource->busyAnimDelayUsec;
        busyDelay.tv_sec = busyDelayUsec / 1000000;
        busyDelay.tv_usec = busyDelayUsec % 1000000;
        animationTimer.it_interval = busyDelay;
        animationTimer.it_value = busyDelay;
    }
    if (pDornResource->busySpinMax > 0)
        spinMax = pDornResource->busySpinMax;

    // Just the members named in the mask are read. Both contexts are created for the root window,
    // so they suit drawables of the same screen and depth.
    XGCValues gv;
    gv.function = GXcopy;
    markGC_ = XCreateGC(xDisplay_, DefaultRootWindow(xDisplay_), GCFunction, &gv);
    gv.foreground = pDornResource->busyAnimForeground;
    gv.background = pDornResource->busyAnimBackground;
    busyGC_ = XCreateGC(xDisplay_, DefaultRootWindow(xDisplay_),
                        GCFunction | GCForeground | GCBackground, &gv);

    if (pDornResource->promptForTcl) {
        setvbuf(stdin, nullptr, _IOLBF, 0);
        // Registered last, so the first command typed finds the windows, actions and resources set
        // up.
        stdinId = XtAppAddInput(appContext_, 0, (XtPointer)XtInputReadMask, stdinCallback, nullptr);
        stdinBuffer.clear();
        if (isatty(0))
            printf("tcl> ");
        fflush(stdout);
        if (interp_)
            tclSetVar("tcl_interactive", "1", TCL_GLOBAL_ONLY);
    }
}

// ---- options ---------------------------------------------------------------
// The usage, then the end: asked for, on standard output with status 0;
// for a missing argument, status 1; for a wrong word, on standard error with
// status 1, so that a script that started the tool wrongly sees it failed.
extern FLAG_DESC uiFrameFlags[];
// The frame's options come from uiFrameFlags, whose three entries are counted by hand here and in
// handleFlags.
[[noreturn]] static void motifUsageExit(const USAGE_HELP *u, int status, FILE *out = stdout)
{
    fprintf(out, "\n");
    fprintf(out, "This command creates a %s.\n", u->description);
    if (u->argName)
        fprintf(out, "usage: %s [options] %s.\n", u->name, u->argName);
    else
        fprintf(out, "usage: %s [options].\n", u->name);
    fflush(out);
    if (out == stdout) {
        flagHelp(uiFrameFlags, 3);
    } else {
        for (int r = 0; r < 3 && uiFrameFlags[r].longName; r++)
            if (uiFrameFlags[r].helpText)
                fprintf(out, "%s\n", uiFrameFlags[r].helpText);
    }
    fprintf(out, "Standard X Toolkit options (e.g., -geometry) may also be given.\n");
    // Asked for, the usage is the run's only work: lost, the run failed.
    int lost = dornStdoutCheck();
    // An explicit status wins; otherwise the result of the output check becomes the exit status.
    exit(status != 0 ? status : lost);
}

// Called from the option table, which passes the address of the usage record; handleFlags fills
// that record before it parses.
static int motifUsage(int, char **, void *pVar)
{
    motifUsageExit(static_cast<const USAGE_HELP *>(pVar), 0);
}


// Not read in this code: the toolkit has already turned the same words into the promptForTcl
// resource. The table entry supplies the help line.
static int tclModeDummy;
FLAG_DESC uiFrameFlags[] = {
    {"-Tclmode", "-T", flagBool, &tclModeDummy,
     "-T[clmode]            Provide a Tcl prompt on standard input."},
    {"-version", "-v", dornVersion, nullptr, "-v[ersion]            Print Celvane version."},
    {"-help", "-h", motifUsage, &motifUserInterface.usage,
     "-h[elp]               Print help."},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Returns the required argument, or null when none is required, and hands the remaining words to
// Tcl. With argRequired set and the words "tool lib a b", it returns "lib" and argv becomes the
// list "a b".
char *MotifUserInterface::handleFlags(const char *name, const char *description, int argRequired,
                                      const char *argName)
{
    // Stored before parsing, because -help prints from this record while flagParse is running.
    usage.name = name;
    usage.description = description;
    usage.argName = argName;
    flagParse(uiFrameFlags, 3, &argc_, argv_);
    char *result = nullptr;
    if (argRequired) {
        if (argc_ <= 1)
            motifUsageExit(&usage, 1);
        result = argv_[1];
    }
    int k = argRequired ? 1 : 0;
    if (argc_ > k + 1) {
        // A list object keeps a word that contains blanks as one element of argv.
        Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
        for (int i = k + 1; i < argc_; i++)
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(argv_[i], -1));
        if (interp_)
            Tcl_SetVar2Ex(interp_, "argv", nullptr, list, TCL_GLOBAL_ONLY);
    } else if (interp_) {
        tclSetVar("argv", "", TCL_GLOBAL_ONLY);
    }
    if (argc_ > 0 && interp_)
        tclSetVar("argv0", argv_[0], TCL_GLOBAL_ONLY);
    return result;
}

void MotifUserInterface::refuseUnknownOptions()
{
    // Every option the toolkit and the frame know is taken out by now: a
    // word left that looks like one is a typing error, not an argument.
    for (int i = 1; i < argc_; i++) {
        // A lone "-" passes, since it has no second character. Any other word with a leading "-"
        // is refused, a negative number included.
        if (argv_[i][0] != '-' || !argv_[i][1])
            continue;
        fprintf(stderr, "%s: unknown option \"%s\"\n", usage.name, argv_[i]);
        motifUsageExit(&usage, 1, stderr);
    }
}

// The program name is not counted in allowed. With allowed = 1 and three words, argv_[2] is the
// one reported. handleFlags must run first, as it fills usage.
void MotifUserInterface::refuseExtraArguments(int allowed)
{
    if (argc_ <= allowed + 1)
        return;
    fprintf(stderr, "%s: unexpected argument \"%s\"\n", usage.name, argv_[allowed + 1]);
    motifUsageExit(&usage, 1);
}

// ---- standard frame --------------------------------------------------------
static void busyExposeCb(Widget, XtPointer, XtPointer) { userInterface->busyAnimate(0); }

// Each call with a widget adds an expose callback, so pass a given widget once. Null just forgets
// the current box.
void MotifUserInterface::busyBox(Widget w)
{
    busyBox_ = w;
    if (w)
        XtAddCallback(w, XmNexposeCallback, busyExposeCb, nullptr);
}

// The bits are 1 for the menu bar, 2 for the tool bar and 4 for the busy box. The returned form is
// where the tool puts its own content.
Widget MotifUserInterface::standardFrameCreate(int flags)
{
    Widget mainForm = XtVaCreateManagedWidget("mainForm", xmFormWidgetClass, topLevel_, nullptr);
    Widget topForm = XtVaCreateManagedWidget("topForm", xmFormWidgetClass, mainForm, nullptr);
    // Clearing the bit, and not merely skipping the box, lets the bars below be attached as if no
    // box had been asked for.
    if (!pDornResource->busyAnimation)
        flags &= ~4;
    if (flags & 4) {
        Widget box = XtVaCreateManagedWidget("busyBox", xmDrawingAreaWidgetClass, topForm, nullptr);
        busyBox(box);
    }
    if (flags & 1) {
        Arg args[4];
        int n = 0;
        // Without a busy box the bar extends to the right edge. With one, the attachment is not
        // set here and can come from resources.
        if (!(flags & 4)) {
            XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM);
            n++;
            XtSetArg(args[n], XmNrightWidget, nullptr);
            n++;
        }
        Widget bar = XmCreateMenuBar(topForm, (char *)"menuBar", args, n);
        XtOverrideTranslations(bar, XtParseTranslationTable("Ctrl Shift <Btn3Down>: Credits()"));
        XtManageChild(bar);
        menuBar_ = bar;
    }
    if (flags & 2) {
        Arg args[4];
        int n = 0;
        // Flags 2 attach the tool bar at the top and right, 6 at the top, 3 at the right, and 7
        // sets nothing here.
        bool menu = flags & 1, busy = flags & 4;
        if (!menu && !busy) {
            XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM);
            n++;
            XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM);
            n++;
        } else if (busy && !menu) {
            XtSetArg(args[n], XmNtopAttachment, XmATTACH_FORM);
            n++;
        } else if (menu && !busy) {
            XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM);
            n++;
        }
        // Created but not managed, so it stays invisible until the tool manages it, which leaves
        // time to fill it first.
        toolBar_ = XtCreateWidget("toolBar", xmRowColumnWidgetClass, topForm, args, n);
    }
    return mainForm;
}

// Does not return. Call it last: realizing the shell creates the windows for the widgets built so
// far.
void MotifUserInterface::launch()
{
    int count = 0;
    animationLoad(pDornResource->busyAnimSequence ? pDornResource->busyAnimSequence : "busy", &count,
                  &frames_);
    frameCount_ = count;
    XtRealizeWidget(topLevel_);
    // Follows the realizing of the shell because the hints are properties of its window.
    windowManagerSetup(topLevel_, nullptr, WM_BASE_WINDOW);
    XtAppMainLoop(appContext_);
    exit(0);
}

// True when `file` names a program that execvp could start.
static bool programFound(const char *file)
{
    if (!file || !*file)
        return false;
    // Like execvp, a name with a slash is taken as it stands and PATH is not searched.
    if (strchr(file, '/'))
        return access(file, X_OK) == 0;
    const char *path = getenv("PATH");
    std::string p = path ? path : "/bin:/usr/bin";
    size_t start = 0;
    for (;;) {
        size_t end = p.find(':', start);
        std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty part of PATH, as in "/bin::/usr/bin", means the current directory.
        std::string f = (dir.empty() ? "." : dir) + "/" + file;
        struct stat st;
        // The regular-file test is needed because directories usually pass the X_OK test too.
        if (stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(f.c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

// Replaces the process with a new run of the original command line plus the extra words; it
// returns only when that did not work. The extra strings are not copied, so they must stay valid
// during the call.
void MotifUserInterface::restart(int count, char **extra)
{
    std::vector<char *> args;
    for (int i = 0; i < restartCount_; i++)
        args.push_back(restartArgs_[i]);
    for (int i = 0; extra && i < count; i++)
        args.push_back(extra[i]);
    args.push_back(nullptr);
    // Tearing down the display first would leave a tool that cannot go on
    // when the program cannot be started; look it up before.
    if (!programFound(args[0]))
        return;
    // Replacing the process image discards buffered output, so it is written first.
    flushOutput();
    if (xDisplay_)
        close(ConnectionNumber(xDisplay_));
    struct rlimit rl;
    // If the limit cannot be read, 256 is assumed. The cap keeps the loop short on systems with
    // huge limits: 1048576 becomes 65536.
    long limit = getrlimit(RLIMIT_NOFILE, &rl) == 0 ? long(rl.rlim_cur) : 256;
    if (limit > 65536)
        limit = 65536;
    // The new program would inherit the open descriptors; the three standard ones are left for it.
    for (long fd = 3; fd < limit; fd++)
        close(int(fd));
    if (ticker)
        ticker->disarm();
    signal(SIGALRM, SIG_DFL);
    sigset_t none;
    // A signal mask survives exec, so a signal blocked here would stay blocked in the new program.
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvp(args[0], args.data());
}

// For a tool named foo this looks for type "tcl" and file foo.tcl on the search path. The answer
// is kept, a failed search included; calls before the display is open return null and are not
// remembered.
const char *MotifUserInterface::appTclPath()
{
    static bool done = false;
    static String path = nullptr;
    if (!done && xDisplay_) {
        done = true;
        path = XtResolvePathname(xDisplay_, "tcl", nameOrDefault(), ".tcl", nullptr, nullptr, 0,
                                 nullptr);
    }
    return path;
}

const char *MotifUserInterface::customization()
{
    static bool done = false;
    static char value[256] = "";
    if (!done && xDisplay_) {
        done = true;
        char *type = nullptr;
        XrmValue v;
        XrmDatabase db = XtDatabase(xDisplay_);
        // Just a value stored as a string is accepted, since other types could hold bytes that are
        // not text.
        if (XrmGetResource(db, "customization", "Customization", &type, &v) && type &&
            strcmp(type, "String") == 0 && v.addr) {
            strncpy(value, v.addr, 255);
            // strncpy adds no terminator when the value fills the space, so the last byte is set
            // here.
            value[255] = 0;
        }
    }
    return value;
}

// ---- window-manager attributes --------------------------------------------
void MotifUserInterface::windowManagerSetup(Widget w, Widget, int type)
{
    static int state = 0;   // 0 unknown, 1 present, -1 absent
    static long cmdAttr[5], baseAttr[5];
    static Atom olWinAttr, olPinState;
    // An absent window-manager feature is remembered as -1, so later calls cost no round trip to
    // the server.
    if (!pDornResource->adjustOlwmProperties || state < 0 || !xDisplay_)
        return;
    if (state == 0) {
        // True asks for existing atoms without creating them; None then shows that nobody on this
        // server has used the name.
        Atom protocols = XInternAtom(xDisplay_, "_SUN_WM_PROTOCOLS", True);
        Atom attr5 = XInternAtom(xDisplay_, "_SUN_OL_WIN_ATTR_5", True);
        bool found = false;
        if (protocols != None && attr5 != None) {
            Atom actual;
            int format;
            unsigned long n, after;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(xDisplay_, DefaultRootWindow(xDisplay_), protocols, 0, 100, False,
                                   XA_ATOM, &actual, &format, &n, &after, &data) == Success &&
                data) {
                // Xlib returns 32-bit property items as an array of long, the width of Atom, even
                // where long has 64 bits.
                for (unsigned long i = 0; i < n; i++)
                    if (reinterpret_cast<Atom *>(data)[i] == attr5)
                        found = true;
                XFree(data);
            }
        }
        if (!found) {
            state = -1;
            return;
        }
        const char *names[] = {"_OL_WT_CMD",   "_OL_WT_BASE",  "_OL_MENU_LIMITED",
                               "_OL_MENU_FULL", "_OL_WIN_ATTR", "_OL_PIN_STATE"};
        Atom a[6];
        for (int i = 0; i < 6; i++) {
            a[i] = XInternAtom(xDisplay_, names[i], True);
            // One missing atom is enough to treat the whole feature as absent, so the properties
            // are never written half complete.
            if (a[i] == None) {
                state = -1;
                return;
            }
        }
        // Command windows combine a[0] with a[2], base windows a[1] with a[3]. The elements are
        // long because Xlib expects that for format 32.
        long c[5] = {7, long(a[0]), long(a[2]), 1, 0}, b[5] = {3, long(a[1]), long(a[3]), 0, 0};
        memcpy(cmdAttr, c, sizeof c);
        memcpy(baseAttr, b, sizeof b);
        olWinAttr = a[4];
        olPinState = a[5];
        state = 1;
    }
    // The property is set on the X window, which exists only after the widget is realized.
    if (!XtIsRealized(w))
        XtRealizeWidget(w);
    if (type == WM_BASE_WINDOW) {
        XChangeProperty(xDisplay_, XtWindow(w), olWinAttr, olWinAttr, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(baseAttr), 5);
    } else if (type == WM_COMMAND_WINDOW) {
        XChangeProperty(xDisplay_, XtWindow(w), olWinAttr, olWinAttr, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(cmdAttr), 5);
        long one = 1;
        XChangeProperty(xDisplay_, XtWindow(w), olPinState, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&one), 1);
        XtVaSetValues(w, XmNtransient, False, nullptr);
    }
}

// ---- popup windows ------------------------------------------------------------
static void popupShWmCloseCb(Widget, XtPointer data, XtPointer)
{
    auto *p = static_cast<POPUP_SHELL *>(data);
    // The popup's name is passed along, so one command can serve several popups.
    if (p->closeCommand)
        userInterface->tclEvalWords(p->closeCommand, {p->name});
}

// The flag follows the server's events and not the calls to popup() or popdown(), so it lags until
// those events have been handled.
static void popupStructureHandler(Widget, XtPointer data, XEvent *e, Boolean *)
{
    auto *p = static_cast<POPUP_SHELL *>(data);
    if (e->type == MapNotify)
        p->displayed = 1;
    else if (e->type == UnmapNotify)
        p->displayed = 0;
}

// Registers this object's address with the shell's callbacks, so the object must stay at one place
// in memory for as long as the shell exists.
POPUP_SHELL::POPUP_SHELL(const char *nm, const char *ttl, const char *close)
{
    MotifUserInterface &ui = motifUserInterface;
    name = xstrdup(nm ? nm : "");
    closeCommand = close ? xstrdup(close) : nullptr;
    Arg args[6];
    int n = 0;
    // Closing the window hides it and keeps the widgets, so the popup can be shown again.
    XtSetArg(args[n], XmNdeleteResponse, XmUNMAP);
    n++;
    if (ui.appIcon()) {
        XtSetArg(args[n], XmNiconPixmap, ui.appIcon());
        n++;
    }
    if (ttl) {
        XtSetArg(args[n], XmNtitle, ttl);
        n++;
        XtSetArg(args[n], XmNiconName, ttl);
        n++;
    }
    // The resource picks the kind of shell, and popup(), popdown() and resize() test it again
    // because the two kinds are shown and sized differently.
    shell = XtCreatePopupShell(name, pDornResource->independentDialogs ? topLevelShellWidgetClass
                                                                       : xmDialogShellWidgetClass,
                               ui.topLevel(), args, n);
    if (closeCommand) {
        Atom del = XmInternAtom(XtDisplay(shell), (char *)"WM_DELETE_WINDOW", False);
        XmAddWMProtocolCallback(shell, del, popupShWmCloseCb, this);
    }
    XtAddEventHandler(shell, StructureNotifyMask, False, popupStructureHandler, this);
    ui.windowManagerSetup(shell, ui.topLevel(), WM_COMMAND_WINDOW);
}

POPUP_SHELL::~POPUP_SHELL()
{
    // XtDestroyWidget may finish its work later, after the current event; removing the handler
    // first keeps a late unmap event from reaching the freed object.
    XtRemoveEventHandler(shell, StructureNotifyMask, False, popupStructureHandler, this);
    XtDestroyWidget(shell);
    free(closeCommand);
    free(name);
}

static Widget firstChild(Widget shell)
{
    WidgetList kids = nullptr;
    Cardinal n = 0;
    // The children array belongs to the widget and must not be freed.
    XtVaGetValues(shell, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    return n > 0 ? kids[0] : nullptr;
}

void POPUP_SHELL::popup()
{
    Widget child = firstChild(shell);
    // A shell without content has nothing to show, so the call does nothing until a child has been
    // created.
    if (!child)
        return;
    // For a dialog shell, managing the child is what brings the window up; a top-level shell needs
    // XtPopup as well.
    XtManageChild(child);
    if (pDornResource->independentDialogs)
        XtPopup(shell, XtGrabNone);
    dialogForce(shell);
}

void POPUP_SHELL::popdown()
{
    if (pDornResource->independentDialogs) {
        XtPopdown(shell);
    } else if (Widget child = firstChild(shell)) {
        XtUnmanageChild(child);
    }
}

void POPUP_SHELL::resize(int width, int height)
{
    // A dialog shell takes its size from its child, so there the child is resized. Before it has
    // one, the call has no effect.
    Widget w = pDornResource->independentDialogs ? shell : firstChild(shell);
    if (w)
        XtVaSetValues(w, XmNwidth, width, XmNheight, height, nullptr);
}

void POPUP_SHELL::title(const char *text)
{
    XtVaSetValues(shell, XmNtitle, text, XmNiconName, text, nullptr);
}

// Asks the server itself and so costs a round trip. IsViewable requires that all ancestors are
// mapped too.
static bool viewable(Widget w)
{
    XWindowAttributes a;
    return XtIsRealized(w) && XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) &&
           a.map_state == IsViewable;
}

// Processes X events until the window is on the screen, so that a caller can draw in it or ask for
// its state at once. Callbacks may run during the wait.
void dialogForce(Widget w)
{
    Widget shell = w;
    while (shell && !XtIsShell(shell))
        shell = XtParent(shell);
    Widget top = shell;
    while (top && XtParent(top))
        top = XtParent(top);
    if (!shell || !top || !XtIsRealized(shell) || !XtIsRealized(top))
        return;
    XtAppContext app = XtWidgetToApplicationContext(shell);
    // Bounded: a window manager that never maps the window must not hang us.
    for (int i = 0; i < 2000 && !viewable(shell); i++) {
        // While the main window is hidden, for instance as an icon, its dialogs may not appear
        // either, so waiting would be in vain.
        if (!viewable(top))
            break;
        XSync(XtDisplay(shell), False);
        // Timers and other inputs stay waiting; just X events are handled, which limits what can
        // run inside this call.
        while (XtAppPending(app) & XtIMXEvent)
            XtAppProcessEvent(app, XtIMXEvent);
        if (!viewable(shell))
            usleep(1000);
    }
    // The server may have mapped the window after the events above were
    // read: its MapNotify, which the "displayed" state follows, is handled
    // before the caller asks that state.
    XSync(XtDisplay(shell), False);
    while (XtAppPending(app) & XtIMXEvent)
        XtAppProcessEvent(app, XtIMXEvent);
}

// ---- program entry -------------------------------------------------------------
int main(int argc, char **argv)
{
    // Tcl takes its system encoding from the locale here (without it, the
    // Latin-1 of a locale it knows nothing of): a field's UTF-8 text that
    // a script puts or writes to a file keeps its letters.
    Tcl_FindExecutable(argv[0]);
    // Comes before appMain because setup() and handleFlags work on the stored words, and restart()
    // on the copy made here.
    motifUserInterface.argListSet(argc, argv);
    appMain();
    return 0;
}
