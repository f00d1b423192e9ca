// The target shell's state and what its parts (program, host interface,
// reader, line editor, Tcl commands) call of each other.
#pragma once

#include "interp.h"

#include "dorn.h"
#include "zpxtcl.h"

#include <csignal>
#include <string>
#include <tcl.h>
#include <vector>

struct LineEditor;

namespace tarlo {

constexpr int kLineMax = 400;

struct Shell {
    Tcl_Interp *interp = nullptr;
    HZPX conn = nullptr;
    int targetLittle = 0;          // the target byte-order code (nonzero: little-endian)
    int cpuType = 0;
    int isTerminal = 0;            // linked to tcl_interactive
    int printResults = 1;
    int tclMode = 0;
    // options
    int noInit = 0, quiet = 0, poll = 200;
    char *execute = nullptr, *startup = nullptr, *cplus = nullptr;
    // terminal modes: at start, the Tcl-mode copy (quit is CTRL+X), at suspension
    TTY_MODE startMode{}, tclTtyMode{}, suspendMode{};
    bool haveStartMode = false;
    bool suspended = false;
    bool hooksInstalled = false;
    Tcl_DString pending;           // lines of an unfinished Tcl command
    Tcl_AsyncHandler interruptAsync = nullptr, rebootAsync = nullptr, exitAsync = nullptr;
    std::vector<std::string> argv;
    LineEditor *editor = nullptr;
    volatile sig_atomic_t loadBreak = 0;
    volatile sig_atomic_t inLoad = 0;
    volatile sig_atomic_t startSignal = 0;   // a signal that came while attaching
    // CTRL+C while a line runs: a request waiting for the server's answer
    // gives up at once (the answer, when it comes, is skipped).
    volatile sig_atomic_t callInterrupt = 0;
    std::string serverName;        // as given on the command line
    bool serverLost = false;       // a request found the server's connection gone
    bool lostToldThisLine = false; // the current line has said so already
    bool scriptLineFailed = false; // a "?" line of a script failed (the script goes on)
    bool startupFailed = false;    // the -startup file failed (the shell goes on)
    int tclOutErrno = 0;           // Tcl's standard output could not be written
    // A request of the current C line failed: a call (its Tcl procedure
    // raised an error, e.g. ld of a file the server cannot load), or a
    // read or write of target memory (the target stopped answering). The
    // call still answers -1 and the cell reads as 0xff bytes, but the line
    // fails, so that a script stops there and its caller is told.
    bool requestFailed = false;
};
extern Shell sh;

extern const char kCleanupScript[];

// ---- program (tarlo.cpp) ----
// Evaluates Tcl with the terminal in the Tcl-mode copy for the duration.
int tclEvalTclMode(const char *script);
void tclFlush();
// Ends the process: history (unless -i), cleanup script (when asked),
// terminal mode, notification, detach.
[[noreturn]] void shellExit(int status, bool saveHistory, bool cleanup);
// Puts the start-up terminal mode back (when a terminal).
void terminalRestore();
// The interrupt handling of a load: CTRL+C raises the load-break flag.
void loadInterruptSet(bool on);
int lineHandler(const char *line, int inFd, int outFd);
void preFilter(char *line, size_t size);
void signalsRunningInstall();

// ---- host interface (hostif.cpp) ----
// True when the last request failed because the connection to the target
// server is gone; says so (in full the first time, then one short line for
// each line that needs the server), so that no failure is shown as
// something else, such as an undefined symbol.
bool serverLostCheck();
// Whether the connection's last request found the server gone (its
// connection closed or never made); tells nothing.
bool serverGone();
// A new line begins: it may say once more that the server is gone.
void serverLostNewLine();
void hostInterfaceInit(int printResults);
// The host string of the current line at that address, or null.
const char *hostStringGet(uint32_t addr);

// ---- reader (reader.cpp) ----
typedef void (*PollRoutine)(void);
int shell_run(int isTerminal, const char *prompt, int pollSec, int pollUsec, PollRoutine poll);
int shell_execute(char *line);
void prompt_set(const char *text);
void c_prompt_set(const char *text);
const char *c_prompt_get(void);
const char *prompt_get(void);
void prompt_print(void);
void shellPoll(void);

// ---- Tcl commands (shellcmds.cpp) ----
int shellCommandsAdd(Tcl_Interp *interp);

}  // namespace tarlo
