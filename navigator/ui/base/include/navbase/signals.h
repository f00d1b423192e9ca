// The navigator's reactions to operating-system signals. Five groups
// (crashes, deadpipe, interrupt, user, termination), each switched on or
// off in the profile, are installed in two phases of start-up. Handlers do
// only async-signal-safe work: a fault caused by the program itself writes
// the message ring and a prepared line and ends by the signal; the
// asynchronous signals after phase 1 are recorded and written to a
// self-pipe, and the event loop runs their reactions through dispatch().
#pragma once

#include <csignal>

class GString;

namespace navbase {
// What the program shows; unset hooks mean no error handler exists yet.
struct SignalDialogs {
    void (*warning)(const GString *text) = nullptr;
    void (*internal)(const GString *text) = nullptr;
    // The yes/no question; answers true for yes.
    bool (*ask)(const GString *title, const GString *question) = nullptr;
};
void setSignalDialogs(const SignalDialogs &dialogs);

// What must be undone however the program ends, also where it ends at once
// from a signal handler (a second request to end, an unanswered one, a
// fault) or as the X display goes: the engines it started and their run
// folders. Each step may only do what a signal handler may (kill, waitpid,
// unlink, rmdir). abrupt_end runs the steps once, in the order given; it
// also runs at exit().
void at_abrupt_end(void (*step)());
void abrupt_end();
}  // namespace navbase

class SignalHandler {
public:
    SignalHandler(const char *program, void (*exitCallback)(), void (*crashCallback)());
    ~SignalHandler();
    SignalHandler(const SignalHandler &) = delete;
    SignalHandler &operator=(const SignalHandler &) = delete;

    void set_up_signal_handlers(int phase, int user, int crashes, int deadpipe, int interrupt, int termination);
    // One handler, reset to the default action when delivered.
    static void set_signal(int signal, void (*handler)(int));
    void set_common_signals(void (*handler)(int));
    void set_deadpipe_signals(void (*handler)(int));
    void set_interrupt_signals(void (*handler)(int));
    void set_user_signals(void (*handler)(int));
    void set_termination_signals(void (*handler)(int));

    // The reactions, run from the event loop (or directly by callers).
    void crash_handler(int signal);
    void deadpipe_handler(int signal);
    void interrupt_handler(int signal);
    void swansong_handler(const GString *text);
    void msg_log_to_file();
    int swansongs() const { return swansongs_; }
    int interrupts() const { return interrupts_; }
    // Inside the reaction to a crash, a broken pipe or an interrupt: what
    // the exit path asks then may not be cancelled.
    bool handling_crash() const { return in_handler_ != 0; }

    // The event loop watches this descriptor and calls dispatch() when it
    // is readable; dispatch runs the recorded signals' reactions in order.
    int dispatch_fd() const { return pipe_[0]; }
    void dispatch();

    // Prepared at start-up so that handlers need not allocate.
    void prepare_lines();

    // Ending on request (SIGTERM): a logout or a kill waits for nobody, so
    // the reaction tells on standard error and runs the exit path, which
    // asks nothing while `ending_on_request` holds (it saves the settings
    // as its question's default answer would). Should that exit not end
    // within `answer_seconds`, at a second SIGTERM or SIGHUP, or at one
    // once the display is gone, the program ends at once with the signal's
    // number as its status, saving nothing.
    bool ending_on_request() const { return end_requested_ != 0; }
    void set_display_fd(int fd) { display_fd_ = fd; }
    void set_answer_seconds(unsigned s) { answer_seconds_ = s; }
    // The exit's question was answered (or the exit saved without one):
    // no more waiting.
    void answered();

private:
    friend void signal_exit_handler(int);
    friend void signal_fault_handler(int);
    friend void signal_record_handler(int);
    friend void signal_no_answer_handler(int);
    void write_line(int fd, const char *before, int signal, const char *after) const;

    int swansongs_ = 0;
    int interrupts_ = 0;
    volatile sig_atomic_t in_handler_ = 0;
    int end_requested_ = 0;   // the exit under way was asked for by SIGTERM
    char *reserve_;
    const char *program_;
    void (*exit_)();
    void (*crash_)();
    int pipe_[2] = {-1, -1};
    volatile sig_atomic_t ends_asked_ = 0;   // SIGTERM and SIGHUP received
    volatile sig_atomic_t ending_signal_ = 0;
    int display_fd_ = -1;
    unsigned answer_seconds_ = 30;
    char exit_before_[512], exit_after_[256];
    char fault_before_[1024], fault_after_[1024];
};

extern SignalHandler *signal_handler;

void signal_exit_handler(int signal);
void signal_fault_handler(int signal);
void signal_record_handler(int signal);
void signal_no_answer_handler(int signal);

// The system's name and kernel major.minor ("Linux 6.1"): settings saved
// for another release are refused, but a kernel update keeps them.
const char *os_version_string();

// Whether the system is Solaris at `release` or later, the releases
// compared byte by byte as their strings ("5.10" comes before "5.5"). Any
// other system answers 0: what depends on a Solaris release (the terminal
// "dtterm") does not exist there. The second form decides for a given
// system name and running release.
int solaris_version_beyond(const char *release);
int solaris_version_beyond(const char *sysname, const char *running, const char *release);
