#include "navbase/signals.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/gtables.h"
#include "navbase/msglog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <new>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

SignalHandler *signal_handler = nullptr;

namespace {
navbase::SignalDialogs dialogs;
constexpr int kReserve = 10000;
// Stands for the signal number while the prepared lines are formatted.
constexpr int kNumberMark = 1234567891;

const int kCrashSignals[] = {
    SIGHUP, SIGILL, SIGTRAP, SIGABRT,
#ifdef SIGEMT
    SIGEMT,
#endif
    SIGSYS, SIGFPE, SIGBUS, SIGSEGV,
};

// Signals that the program's own faults raise: handled at once.
bool synchronous(int s)
{
    return s == SIGILL || s == SIGTRAP || s == SIGABRT || s == SIGSYS || s == SIGFPE || s == SIGBUS ||
           s == SIGSEGV
#ifdef SIGEMT
           || s == SIGEMT
#endif
        ;
}

void writeAll(int fd, const char *p, size_t n) { navbase::write_all(fd, p, n); }

// Splits a formatted text at the mark into the parts before and after it.
void splitAtMark(const GString &text, char *before, size_t bsize, char *after, size_t asize)
{
    char *narrow = text.chstr();
    std::string s = narrow;
    delete[] narrow;
    std::string mark = std::to_string(kNumberMark);
    size_t at = s.find(mark);
    std::string b = at == std::string::npos ? s : s.substr(0, at);
    std::string a = at == std::string::npos ? "" : s.substr(at + mark.size());
    snprintf(before, bsize, "%s", b.c_str());
    snprintf(after, asize, "%s\n", a.c_str());
}

GString *table2(const char *key) { return GStringTables::GetGString(2, key); }

// Formats message key of table 2 and shows it, when the program has set
// that dialog.
template <typename... Args>
void show(void (*dialog)(const GString *), const char *key, Args... args)
{
    if (!dialog)
        return;
    GString text;
    text.gsprintf(table2(key), args...);
    dialog(&text);
}
// The same text as one line on standard error.
template <typename... Args>
void tell_on_stderr(const char *key, Args... args)
{
    GString text;
    text.gsprintf(table2(key), args...);
    char *narrow = text.chstr();
    std::string line = std::string(narrow ? narrow : "") + "\n";
    delete[] narrow;
    writeAll(2, line.data(), line.size());
}
}  // namespace

void navbase::setSignalDialogs(const SignalDialogs &d) { dialogs = d; }

namespace {
constexpr int kEndingSteps = 4;
void (*volatile ending_steps[kEndingSteps])() = {};
volatile sig_atomic_t ending_ran = 0;
}  // namespace

void navbase::at_abrupt_end(void (*step)())
{
    static bool at_exit = false;
    for (auto &slot : ending_steps) {
        if (slot == step)
            return;
        if (!slot) {
            slot = step;
            break;
        }
    }
    // exit() from anywhere (a toolkit error, a start that cannot go on)
    // undoes the same.
    if (!at_exit)
        at_exit = atexit(abrupt_end) == 0;
}

void navbase::abrupt_end()
{
    if (ending_ran)
        return;
    ending_ran = 1;
    int saved = errno;
    for (auto step : ending_steps)
        if (step)
            step();
    errno = saved;
}

SignalHandler::SignalHandler(const char *program, void (*exitCallback)(), void (*crashCallback)())
    : reserve_(new (std::nothrow) char[kReserve]), program_(program ? program : ""), exit_(exitCallback),
      crash_(crashCallback)
{
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        pipe_[0] = pipe_[1] = -1;
    prepare_lines();
}

SignalHandler::~SignalHandler()
{
    delete[] reserve_;
    for (int fd : pipe_)
        if (fd >= 0)
            close(fd);
    if (signal_handler == this)
        signal_handler = nullptr;
}

void SignalHandler::prepare_lines()
{
    GString exitFormat("%1#s cannot start. Please report this error to your supplier quoting reference '%2#s%3#d'.");
    GString line;
    line.gsprintf(&exitFormat, program_, "U1", kNumberMark);
    splitAtMark(line, exit_before_, sizeof exit_before_, exit_after_, sizeof exit_after_);
    GString builtIn("%1#s has failed (reference '%2#s%3#d'); %4#s must stop.");
    const GString *format = table2(INTERNAL_SIGNAL_MSG);
    GString fault;
    fault.gsprintf(format ? format : &builtIn, program_, "U1", kNumberMark, program_);
    splitAtMark(fault, fault_before_, sizeof fault_before_, fault_after_, sizeof fault_after_);
}

void SignalHandler::write_line(int fd, const char *before, int signal, const char *after) const
{
    char digits[16];
    int n = 0;
    unsigned v = unsigned(signal);
    do {
        digits[sizeof digits - 1 - n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 15);
    writeAll(fd, before, strlen(before));
    writeAll(fd, digits + sizeof digits - n, size_t(n));
    writeAll(fd, after, strlen(after));
}

void SignalHandler::set_signal(int signal, void (*handler)(int))
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // Delivered once: the default action is back before the handler runs.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(signal, &sa, nullptr);
}

void SignalHandler::set_common_signals(void (*handler)(int))
{
    for (int s : kCrashSignals)
        set_signal(s, handler);
}
void SignalHandler::set_deadpipe_signals(void (*handler)(int)) { set_signal(SIGPIPE, handler); }
void SignalHandler::set_interrupt_signals(void (*handler)(int))
{
    set_signal(SIGINT, handler);
    set_signal(SIGQUIT, handler);
}
void SignalHandler::set_user_signals(void (*handler)(int))
{
    set_signal(SIGUSR1, handler);
    set_signal(SIGUSR2, handler);
}
void SignalHandler::set_termination_signals(void (*handler)(int)) { set_signal(SIGTERM, handler); }

void SignalHandler::set_up_signal_handlers(int phase, int user, int crashes, int deadpipe, int interrupt,
                                           int termination)
{
    signal_handler = this;
    if (phase == 0) {
        if (crashes)
            set_common_signals(signal_exit_handler);
        if (user)
            set_user_signals(signal_exit_handler);
        if (termination)
            set_termination_signals(signal_exit_handler);
        return;
    }
    prepare_lines();
    if (deadpipe)
        set_deadpipe_signals(signal_record_handler);
    if (interrupt)
        set_interrupt_signals(signal_record_handler);
    if (user)
        set_user_signals(signal_exit_handler);
    if (crashes)
        for (int s : kCrashSignals)
            set_signal(s, synchronous(s) ? signal_fault_handler : signal_record_handler);
    if (termination)
        set_termination_signals(signal_record_handler);
}

void signal_exit_handler(int signal)
{
    SignalHandler *h = signal_handler;
    if (h)
        h->write_line(1, h->exit_before_, signal, h->exit_after_);
    navbase::abrupt_end();
    _exit(signal);
}

// A fault of the program itself: nothing that may allocate or lock. The
// ring and the prepared line are written, then the signal ends the program
// with its default action (a core as the system allows).
void signal_fault_handler(int signal)
{
    SignalHandler *h = signal_handler;
    if (h && !h->in_handler_) {
        h->in_handler_ = 1;
        if (last_msgs) {
            int fd = MsgLog_if::open_file();
            if (fd >= 0) {
                last_msgs->ring()->write_fd(fd);
                close(fd);
            }
        }
        h->write_line(2, h->fault_before_, signal, h->fault_after_);
    }
    navbase::abrupt_end();
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(signal, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    _exit(128 + signal);
}

namespace {
// Whether the X server's connection has ended (its socket hung up or at
// its end): nobody can answer a question any more. Safe in a handler.
bool display_gone(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) < 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    if (!(p.revents & POLLIN))
        return false;
    char c;
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}
}  // namespace

// No answer came in time after a request to end: the program ends as the
// request asked, saving nothing.
void signal_no_answer_handler(int)
{
    SignalHandler *h = signal_handler;
    navbase::abrupt_end();
    _exit(h && h->ending_signal_ ? int(h->ending_signal_) : SIGTERM);
}

// Hang-up, termination, interrupt, quit and broken pipe after start-up:
// recorded for the event loop.
void signal_record_handler(int signal)
{
    int saved = errno;
    SignalHandler *h = signal_handler;
    if (signal == SIGTERM || signal == SIGHUP) {
        SignalHandler::set_signal(signal, signal_record_handler);
        // A second request to end, one while a reaction is already under
        // way, or one with no display left to ask on: ended now, as a logout or
        // a kill expects, with nothing saved.
        if (h)
            h->ends_asked_ = h->ends_asked_ + 1;
        if (h && (h->ends_asked_ > 1 || h->in_handler_ || display_gone(h->display_fd_))) {
            navbase::abrupt_end();
            _exit(signal);
        }
        // The first: the user has a while to answer the exit's question.
        if (h && h->answer_seconds_) {
            h->ending_signal_ = signal;
            struct sigaction sa;
            memset(&sa, 0, sizeof sa);
            sa.sa_handler = signal_no_answer_handler;
            sigemptyset(&sa.sa_mask);
            sigaction(SIGALRM, &sa, nullptr);
            alarm(h->answer_seconds_);
        }
    }
    if (h && h->pipe_[1] >= 0) {
        unsigned char b = static_cast<unsigned char>(signal);
        if (write(h->pipe_[1], &b, 1) < 0) {
        }
    }
    errno = saved;
}

void SignalHandler::dispatch()
{
    unsigned char b;
    while (pipe_[0] >= 0 && read(pipe_[0], &b, 1) == 1) {
        int s = b;
        if (s == SIGPIPE)
            deadpipe_handler(s);
        else if (s == SIGINT || s == SIGQUIT)
            interrupt_handler(s);
        else
            crash_handler(s);
    }
}

void SignalHandler::answered()
{
    if (ending_signal_)
        alarm(0);
}

void SignalHandler::msg_log_to_file()
{
    if (last_msgs)
        last_msgs->log_to_file();
}

void SignalHandler::crash_handler(int signal)
{
    if (in_handler_)
        exit(signal);
    in_handler_ = 1;
    msg_log_to_file();
    if (signal == SIGTERM) {
        // Nobody need be there to answer (a logout, a kill): told where a
        // modal box would hold the ending up, and ended without questions.
        tell_on_stderr(TERMINATION_SIGNAL_MSG, program_, program_);
        end_requested_ = 1;
        if (exit_)
            exit_();
        return;
    }
    char *probe = new (std::nothrow) char[kReserve];
    if (probe) {
        delete[] probe;
        show(dialogs.internal, INTERNAL_SIGNAL_MSG, program_, "U1", signal, program_);
        bool core = false;
        if (dialogs.ask) {
            GString *title = GStringTables::GetGString(0, CORE_FILE_TITLE);
            GString *question = table2(DUMP_A_CORE_FILE_MSG);
            GString empty("");
            core = dialogs.ask(title ? title : &empty, question ? question : &empty);
        }
        if (core) {
            if (crash_)
                crash_();
            set_signal(SIGABRT, SIG_DFL);
            abort();
        }
        if (exit_)
            exit_();
    } else {
        delete[] reserve_;
        reserve_ = nullptr;
        show(dialogs.internal, LACK_OF_SWAP_MSG, program_, program_);
        if (exit_)
            exit_();
    }
    exit(0);
}

void SignalHandler::deadpipe_handler(int signal)
{
    if (swansongs_)
        return;   // the engine said its last words: the broken pipe is expected
    if (in_handler_)
        exit(signal);
    in_handler_ = 1;
    msg_log_to_file();
    show(dialogs.internal, DEADPIPE_ERROR_MSG, program_, program_);
    if (exit_)
        exit_();
}

void SignalHandler::interrupt_handler(int signal)
{
    if (signal != SIGINT && signal != SIGQUIT)
        return;
    interrupts_++;
    if (!in_handler_) {
        in_handler_ = 1;
        if (exit_)
            exit_();
    }
    exit(0);
}

void SignalHandler::swansong_handler(const GString *text)
{
    swansongs_++;
    msg_log_to_file();
    if (!text || text->gstrlen() == 0)
        show(dialogs.internal, SWANSONG_NOMSG_ERROR_MSG, program_, program_);
    else
        show(dialogs.internal, SWANSONG_MSG_ERROR_MSG, program_, text, program_);
    if (exit_)
        exit_();
}

const char *os_version_string()
{
    static char version[160];
    struct utsname u;
    if (uname(&u) != 0)
        return "unknown";
    int major = 0, minor = 0;
    sscanf(u.release, "%d.%d", &major, &minor);
    snprintf(version, sizeof version, "%s %d.%d", u.sysname, major, minor);
    return version;
}

int solaris_version_beyond(const char *sysname, const char *running, const char *release)
{
    if (!sysname || !running || !release || strcmp(sysname, "SunOS") != 0)
        return 0;
    return strcmp(running, release) >= 0 ? 1 : 0;
}

int solaris_version_beyond(const char *release)
{
    struct utsname u;
    if (uname(&u) != 0)
        return 0;
    return solaris_version_beyond(u.sysname, u.release, release);
}
