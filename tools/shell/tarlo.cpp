// tarlo: the interactive shell of one target.  It attaches to a running
// target server by name as the tool "tarlo", then reads lines from the
// terminal (through its own line editor), from a script on standard input
// or from a start-up file.  Each line is a C expression, statement or call
// (the C-expression interpreter, against target memory and the target's
// symbols) or, in Tcl mode or after "?", a Tcl command.
//
// The shell owns its signals: while it attaches, SIGINT, SIGHUP and
// SIGTERM only record the signal, and the attach loops end the shell
// between attempts; afterwards the handlers only mark Tcl asynchronous
// handlers, which run when Tcl lets them (at the latest from the poll
// routine while the shell waits for a key).
#include "editor.h"
#include "shell.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex.h>
#include <termios.h>
#include <unistd.h>

namespace tarlo {

Shell sh;

const char kCleanupScript[] =
    "if {[info proc shCleanup] == \"shCleanup\"} {shCleanup}; zpxToolDetach -all";

namespace {

FLAG_DESC flags[10];

void usageExit(int status = 1)
{
    printf("\n");
    printf("This command creates a Celvane Shell.\n");
    printf("usage: tarlo [options] target-server-name.\n");
    interpreter_stdout_flush();
    flagHelp(flags, 9);
    // Asked for, the help is the run's only work: lost, the run failed.
    int lost = dornStdoutCheck();
    exit(status != 0 ? status : lost);
}

int usageFlag(int, char **, void *)
{
    usageExit(0);
    return 0;
}

void flagsInit()
{
    static int dummy;
    FLAG_DESC rows[] = {
        {"-noinit", "-n", flagBool, &sh.noInit,
         "-n[oinit]             Do not read home Tcl initialization file."},
        {"-Tclmode", "-T", flagBool, &sh.tclMode, "-T[clmode]            Start in Tcl mode."},
        {"-version", "-v", dornVersion, &dummy, "-v[ersion]            Print Celvane version."},
        {"-help", "-h", usageFlag, &dummy, "-h[elp]               Print help."},
        {"-poll", "-p", flagInt, &sh.poll,
         "-p[oll]               Set event poll interval (msec) [default=200]."},
        {"-execute", "-e", flagName, &sh.execute,
         "-e[xecute]            Execute Tcl expression after intialization."},
        {"-startup", "-s", flagName, &sh.startup,
         "-s[tartup]            Startup file of shell commands to execute."},
        {"-quiet", "-q", flagBool, &sh.quiet,
         "-q[uiet]              Do not echo script commands as they are executed."},
        {"-cplus", "-c", flagName, &sh.cplus,
         "-c[plus]              C++ shell support library to load."},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    memcpy(flags, rows, sizeof rows);
}

[[noreturn]] void failureExit()
{
    terminalRestore();
    if (sh.conn != nullptr)
        zpxAsyncNotifyDisable(sh.conn);
    if (sh.interp != nullptr && Tcl_Eval(sh.interp, kCleanupScript) != TCL_OK)
        fprintf(stderr, "%s\n", Tcl_GetStringResult(sh.interp));
    sh.conn = nullptr;   // the cleanup detached and released it
    if (sh.interp != nullptr)
        tclFlush();
    interpreter_stdout_flush();
    exit(1);
}

// ---- signals ----
void startHandler(int sig)
{
    sh.startSignal = sig;
}

// Acts on a signal that came while attaching: the cleanup, then status 0.
void startSignalCheck()
{
    if (!sh.startSignal)
        return;
    printf("\n");
    terminalRestore();
    if (sh.interp != nullptr)
        Tcl_Eval(sh.interp, kCleanupScript);
    sh.conn = nullptr;
    interpreter_stdout_flush();
    exit(0);
}

void runningHandler(int sig)
{
    int saved = errno;
    switch (sig) {
    case SIGINT:
        if (sh.inLoad) {
            sh.loadBreak = 1;
        } else if (!led_reading(sh.editor)) {
            sh.callInterrupt = 1;
            Tcl_AsyncMark(sh.interruptAsync);
        }
        break;
    case SIGQUIT:
        Tcl_AsyncMark(sh.rebootAsync);
        break;
    default:
        Tcl_AsyncMark(sh.exitAsync);
        break;
    }
    errno = saved;
}

void tstpHandler(int);

void contHandler(int)
{
    int saved = errno;
    signal(SIGTSTP, tstpHandler);
    sh.isTerminal = isatty(0) && tcgetpgrp(0) == getpgrp();
    if (sh.isTerminal && sh.suspended) {
        sh.suspended = false;
        ttyModeSet(0, &sh.suspendMode);
    }
    errno = saved;
}

void tstpHandler(int)
{
    int saved = errno;
    if (sh.isTerminal && !sh.suspended) {
        ttyModeGet(0, &sh.suspendMode);
        ttyModeSet(0, &sh.startMode);
        sh.suspended = true;
    }
    signal(SIGTSTP, SIG_DFL);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    kill(getpid(), SIGTSTP);
    errno = saved;
}

int interruptAsyncProc(ClientData, Tcl_Interp *interp, int code)
{
    sh.callInterrupt = 0;
    Tcl_Interp *in = interp != nullptr ? interp : sh.interp;
    if (in == nullptr)
        return code;
    Tcl_Eval(in, "interrupted_Handler");
    if (interp == nullptr)
        return code;   // at the prompt: nothing runs that an error could end
    Tcl_SetResult(interp, const_cast<char *>("interrupted"), TCL_STATIC);
    return TCL_ERROR;
}

int rebootAsyncProc(ClientData, Tcl_Interp *, int)
{
    Tcl_Eval(sh.interp, "[shellName reboot] 0");
    // The server restarts with the target: nothing is left to detach from,
    // and waiting on its answers would only hold the user up.
    sh.conn = nullptr;
    shellExit(0, true, false);
}

int exitAsyncProc(ClientData, Tcl_Interp *, int)
{
    Tcl_Eval(sh.interp, "exit");
    shellExit(0, true, false);
}

void sleepSecond()
{
    struct timespec ts = {1, 0};
    nanosleep(&ts, nullptr);   // a signal ends it early
}

void spinner(bool *shown, int attempt, const char *waitingLine)
{
    if (!*shown) {
        printf(waitingLine, "(press CTRL+C to stop)");
        *shown = true;
    }
    static const char spin[] = "|/-\\";
    printf("\b%c", spin[attempt % 4]);
    interpreter_stdout_flush();
}

// What to do about the two failures a new user meets first: nothing
// answers at the registry's address, or it knows no such server.
void attachHint(const std::string &why, const char *name)
{
    char hint[512];
    if (zpxAttachHint(why.c_str(), name, hint, sizeof hint))
        fputs(hint, stderr);
}

void attachServer(const char *name)
{
    // The name is one word of the script whatever it holds: blanks,
    // brackets or "$" in it must reach the attach as typed, never be run.
    const char *words[] = {"zpxToolAttach", name, "tarlo"};
    char *merged = Tcl_Merge(3, words);
    std::string script = merged;
    Tcl_Free(merged);
    bool waiting = false;
    for (int attempt = 0;; attempt++) {
        if (Tcl_Eval(sh.interp, script.c_str()) == TCL_OK)
            break;
        std::string why = Tcl_GetStringResult(sh.interp);
        if (!sh.isTerminal) {
            fprintf(stderr, "%s\n", why.c_str());
            attachHint(why, name);
            failureExit();
        }
        if (why.find("API_AMBIGUOUS_SERVER_NAME") != std::string::npos) {
            printf("Target server name given is ambiguous.\n");
            printf("Specify enough of the name to identify a unique server.\n");
            failureExit();
        }
        startSignalCheck();
        if (!waiting)
            attachHint(why, name);
        spinner(&waiting, attempt, "Waiting to attach to target server            %s  ");
        sleepSecond();
        startSignalCheck();
    }
    if (waiting)
        printf("\n");
    sh.conn = zpxTclHandle(sh.interp, nullptr);
}

// Why a script's shell could not reach the target, and, when the server
// runs but its target does not answer (no simulator on its port yet), what
// to do: the bare "Unable to attach to agent" left the user to guess.
void targetAttachHint(uint32_t err, const char *name)
{
    const char *n = zpxErrName(err);
    fprintf(stderr, "ZPX Error 0x%x%s%s%s\n", err, n ? " (" : "", n ? n : "", n ? ")" : "");
    if (err == ZPX_ERR_SVR_TARGET_NOT_ATTACHED || err == ZPX_ERR_AGENT_NO_CONNECTION ||
        err == ZPX_ERR_AGENT_COMMUNICATION_ERROR)
        fprintf(stderr,
                "The target server %s runs, but its target does not answer: start the "
                "target (or tgtsim on the port the server was given with -p); the server "
                "attaches to it by itself, then run tarlo again.\n",
                name);
}

void attachTarget(const char *name)
{
    bool waiting = false;
    for (int attempt = 0;; attempt++) {
        if (zpxTargetAttach(sh.conn) == 0)
            break;
        uint32_t err = zpxErrGet(sh.conn);
        if (!sh.isTerminal) {
            fprintf(stderr, "Unable to attach to agent\n");
            targetAttachHint(err, name);
            failureExit();
        }
        if (err == ZPX_ERR_SVR_ACCESS_DENIED) {
            fprintf(stderr, "The target server you specified is locked.\n");
            failureExit();
        }
        if (err == ZPX_ERR_API_TOOL_DISCONNECTED) {
            fprintf(stderr, "Cannot establish communication with target.\n");
            failureExit();
        }
        startSignalCheck();
        spinner(&waiting, attempt, "Waiting to attach to target agent             %s  ");
        startSignalCheck();
    }
    if (waiting)
        printf("\n");
}

// What Tcl says of the error that ended a sourced file: its message and
// where it stood (the first lines of errorInfo, whose last one names the
// file's line), indented under our own line.
void errorInfoPrint()
{
    const char *info = Tcl_GetVar(sh.interp, "errorInfo", TCL_GLOBAL_ONLY);
    std::string text = info != nullptr ? info : Tcl_GetStringResult(sh.interp);
    const int kLinesMax = 8;
    size_t at = 0;
    for (int n = 0; n < kLinesMax && at < text.size(); n++) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        fprintf(stderr, "    %s\n", text.substr(at, end - at).c_str());
        at = end + 1;
    }
    if (at < text.size())
        fprintf(stderr, "    ...\n");
}

// The -startup file could not be opened or one of its lines failed: the
// shell goes on to its input, but says so where a script's caller looks,
// and the run's exit status tells of it.
void startupFileFailed(const char *file)
{
    sh.startupFailed = true;
    interpreter_stdout_flush();
    if (access(file, R_OK) != 0)
        fprintf(stderr, "tarlo: the start-up file %s cannot be read: %s; going on without it.\n", file,
                strerror(errno));
    else
        fprintf(stderr, "tarlo: the start-up file %s stopped at its first failing line; going on.\n", file);
}

std::string homeScript()
{
    const char *home = dornGetEnv("HOME");
    if (home == nullptr)
        return "";
    std::string h = home;
    if (!h.empty() && (h.back() == '/' || h.back() == '\\'))
        h.pop_back();
    return h + "/.zorvan/tarlo.tcl";
}

void exitRoutine()
{
    if (sh.conn != nullptr) {
        zpxAsyncNotifyDisable(sh.conn);
        zpxToolDetach(sh.conn);
    }
}

}  // namespace

// ---- what the other parts call ----

void terminalRestore()
{
    if (sh.haveStartMode && isatty(0))
        ttyModeSet(0, &sh.startMode);
}

// What Tcl's own standard channels buffered goes out now: before a
// redirection ends, before we print, before the process ends.
void tclFlush()
{
    for (int which : {TCL_STDOUT, TCL_STDERR}) {
        Tcl_Channel c = Tcl_GetStdChannel(which);
        if (c != nullptr && Tcl_Flush(c) != TCL_OK && which == TCL_STDOUT && sh.tclOutErrno == 0)
            sh.tclOutErrno = Tcl_GetErrno() != 0 ? Tcl_GetErrno() : EIO;
    }
}

int tclEvalTclMode(const char *script)
{
    TTY_MODE current;
    bool switched = sh.isTerminal && ttyModeGet(0, &current) == 0;
    if (switched)
        ttyModeSet(0, &sh.tclTtyMode);
    int rc = Tcl_Eval(sh.interp, script);
    tclFlush();
    if (switched)
        ttyModeSet(0, &current);
    return rc;
}

void shellExit(int status, bool saveHistory, bool cleanup)
{
    if (saveHistory)
        led_history_save(sh.editor);
    if (cleanup && sh.interp != nullptr)
        Tcl_Eval(sh.interp, kCleanupScript);
    terminalRestore();
    if (sh.conn != nullptr && zpxTclHandle(sh.interp, nullptr) == sh.conn) {
        zpxAsyncNotifyDisable(sh.conn);
        Tcl_Eval(sh.interp, "zpxToolDetach -all");
    }
    sh.conn = nullptr;
    tclFlush();
    // A script's results that never reached the output (a full disk, a
    // closed pipe) fail the run: a caller must not take them as written.
    // (Checked whatever the status: the check is also the last flush
    // before _exit.)
    // The first refusal's reason is the one told: stdio keeps only that
    // something failed.
    interpreter_stdout_flush();
    int refused = sh.tclOutErrno != 0 ? sh.tclOutErrno : interpreter_output_errno;
    int lost = refused != 0 ? dornStdoutLost(refused) : dornStdoutCheck();
    if (lost != 0 && status == 0)
        status = 1;
    fflush(stderr);
    _exit(status);
}

void loadInterruptSet(bool on)
{
    sh.inLoad = on ? 1 : 0;
    if (!on)
        sh.loadBreak = 0;
}

void preFilter(char *line, size_t size)
{
    static regex_t re;
    static bool compiled = false;
    if (!compiled) {
        if (regcomp(&re,
                    "^[ \t]*ld[ \t]*\\(?[ \t]*([^, )\t]*)[ \t]*(,[ \t]*[^ )\t]*)?[ \t]*\\)?[ \t]*<"
                    "[ \t]*(.*)",
                    REG_EXTENDED) != 0)
            return;
        compiled = true;
    }
    regmatch_t m[4];
    if (regexec(&re, line, 4, m, 0) != 0)
        return;
    auto group = [&](int i) {
        return m[i].rm_so < 0 ? std::string() : std::string(line + m[i].rm_so, line + m[i].rm_eo);
    };
    std::string first = group(1), second = group(2), file = group(3);
    std::string out = "ld ";
    if (first.empty())
        out += "0, 0";
    else if (!second.empty())
        out += first + second;
    else
        out += first + ", 0";
    out += ", \"" + file + "\"";
    snprintf(line, size, "%s", out.c_str());
}

int lineHandler(const char *line, int inFd, int outFd)
{
    int status = 0;
    serverLostNewLine();
    if (strcmp(line, "?") == 0) {
        sh.tclMode = !sh.tclMode;
        prompt_set(sh.tclMode ? "tcl> " : c_prompt_get());
    } else if (line[0] == '?') {
        int rc = tclEvalTclMode(line + 1);
        if (sh.isTerminal || rc != TCL_OK)
            printf("%s\n", Tcl_GetStringResult(sh.interp));
        // The line's status stays 0 (the script goes on), but its caller
        // hears of the failure in the exit status.
        if (rc != TCL_OK && !sh.isTerminal)
            sh.scriptLineFailed = true;
    } else if (!sh.tclMode) {
        sh.requestFailed = false;
        status = interpreter_eval_line(line, inFd, outFd, -1, nullptr) != 0 || sh.requestFailed ? -1 : 0;
    } else {
        Tcl_DStringAppend(&sh.pending, line, -1);
        Tcl_DStringAppend(&sh.pending, "\n", 1);
        if (Tcl_CommandComplete(Tcl_DStringValue(&sh.pending))) {
            std::string cmd = Tcl_DStringValue(&sh.pending);
            Tcl_DStringSetLength(&sh.pending, 0);
            TTY_MODE current;
            bool switched = sh.isTerminal && ttyModeGet(0, &current) == 0;
            if (switched)
                ttyModeSet(0, &sh.tclTtyMode);
            int rc = Tcl_RecordAndEval(sh.interp, cmd.c_str(), 0);
            tclFlush();
            if (switched)
                ttyModeSet(0, &current);
            if (rc != TCL_OK || sh.isTerminal)
                printf("%s\n", Tcl_GetStringResult(sh.interp));
            status = rc != TCL_OK ? -1 : 0;
        }
    }
    tclFlush();
    interpreter_stdout_flush();
    Tcl_Eval(sh.interp, "shEventPoll");
    tclFlush();
    return status;
}

void shellPoll(void)
{
    if (!led_reading(sh.editor))
        return;
    if (Tcl_AsyncReady())
        Tcl_AsyncInvoke(sh.interp, TCL_OK);
    // Events told while the user types go on lines of their own, and the
    // prompt with what was typed comes back under them.
    Tcl_SetVar(sh.interp, "shAtPrompt", "1", TCL_GLOBAL_ONLY);
    Tcl_SetVar(sh.interp, "shEventTold", "0", TCL_GLOBAL_ONLY);
    if (Tcl_Eval(sh.interp, "asyncEvtHandle") != TCL_OK)
        printf("Error while polling for events:\n    %s\n", Tcl_GetStringResult(sh.interp));
    Tcl_SetVar(sh.interp, "shAtPrompt", "0", TCL_GLOBAL_ONLY);
    tclFlush();
    interpreter_stdout_flush();
    const char *told = Tcl_GetVar(sh.interp, "shEventTold", TCL_GLOBAL_ONLY);
    if (told != nullptr && strcmp(told, "1") == 0)
        led_reprint(sh.editor);
}

void signalsRunningInstall()
{
    // No SA_RESTART: CTRL+C ends a wait for the server at once.
    dornRecvInterruptFlagSet(&sh.callInterrupt);
    struct sigaction sa{};
    sa.sa_handler = runningHandler;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM})
        sigaction(s, &sa, nullptr);
    signal(SIGTSTP, tstpHandler);
    signal(SIGCONT, contHandler);
}

}  // namespace tarlo

using namespace tarlo;

int main(int argc, char **argv)
{
    // 1. exit routine, quit ignored, the argument vector kept
    atexit(exitRoutine);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    for (int i = 0; i < argc; i++)
        sh.argv.push_back(argv[i]);
    Tcl_DStringInit(&sh.pending);

    // Help is answered before the terminal is touched.
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "-help") || !strcmp(argv[i], "--help")) {
            flagsInit();
            usageExit(0);
        }

    // 2. the terminal's modes
    sh.isTerminal = isatty(0);
    if (sh.isTerminal && ttyModeGet(0, &sh.startMode) == 0) {
        sh.haveStartMode = true;
        sh.tclTtyMode = sh.startMode;
        struct termios t;
        memcpy(&t, sh.tclTtyMode.saved, sizeof t);
        t.c_cc[VQUIT] = 0x18;
        memcpy(sh.tclTtyMode.saved, &t, sizeof t);
        ttyModeSet(0, &sh.tclTtyMode);
    }

    // 3. options and the server's name
    flagsInit();
    if (flagParse(flags, 9, &argc, argv) != 0) {
        terminalRestore();
        usageExit();
    }
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-') {
            printf("Option %s unknown.\n\n", argv[i]);
            terminalRestore();
            usageExit();
        }
    if (argc > 2) {
        printf("Extra target server name %s specified.\n", argv[2]);
        terminalRestore();
        usageExit();
    }
    if (argc < 2) {
        printf("You must specify the name of a target server.\n");
        terminalRestore();
        usageExit();
    }
    const char *server = argv[1];

    // The start-up script's installation: ZORVAN_BASE, else the tree this
    // program runs from (exported, for shell.tcl and the bindings' error
    // names). Checked before the attach, which may wait for a server, so
    // that a shell that could never start says so at once.
    const char *base = dornInstallRootExport();
    std::string script = base != nullptr ? std::string(base) + "/host/resource/tcl/shell.tcl" : "";
    if (base == nullptr || access(script.c_str(), R_OK) != 0) {
        fprintf(stderr, "Please set ZORVAN_BASE correctly and try again.\n");
        fprintf(stderr, "(unable to locate directory for shell.tcl).\n");
        if (base != nullptr)
            fprintf(stderr, "(%s cannot be read.)\n", script.c_str());
        failureExit();
    }

    // 4. Tcl, the asynchronous handlers, the bindings, our commands
    Tcl_FindExecutable(argv[0]);
    sh.interp = Tcl_CreateInterp();
    sh.interruptAsync = Tcl_AsyncCreate(interruptAsyncProc, nullptr);
    sh.exitAsync = Tcl_AsyncCreate(exitAsyncProc, nullptr);
    sh.rebootAsync = Tcl_AsyncCreate(rebootAsyncProc, nullptr);
    Tcl_Init(sh.interp);
    Tcl_LinkVar(sh.interp, "tcl_interactive", reinterpret_cast<char *>(&sh.isTerminal),
                TCL_LINK_INT);
    if (zpxTclInit(sh.interp) != TCL_OK) {
        fprintf(stderr, "%s\n", Tcl_GetStringResult(sh.interp));
        failureExit();
    }
    shellCommandsAdd(sh.interp);

    // 5. until attached, a signal only ends the waiting
    struct sigaction sa{};
    sa.sa_handler = startHandler;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGHUP, SIGTERM})
        sigaction(s, &sa, nullptr);

    // 6, 7. the server, then the target
    sh.serverName = server;
    attachServer(server);
    attachTarget(server);

    // 8. target facts; the running signal handling
    sh.targetLittle = zpxTargetEndianGet(sh.conn);
    if (sh.targetLittle < 0)
        sh.targetLittle = 0;
    sh.cpuType = zpxTargetCpuTypeGet(sh.conn);
    signalsRunningInstall();

    // 9. the start-up script (located above)
    char init[32];
    snprintf(init, sizeof init, "shellInit %d", sh.isTerminal);
    if (Tcl_EvalFile(sh.interp, script.c_str()) != TCL_OK ||
        Tcl_Eval(sh.interp, init) != TCL_OK) {
        fprintf(stderr, "%s\n", Tcl_GetStringResult(sh.interp));
        failureExit();
    }

    // 10. the line hooks and the interpreter's host
    sh.hooksInstalled = true;
    hostInterfaceInit(sh.isTerminal || !sh.quiet);

    // 11. events pushed to us
    if (zpxAsyncNotifyEnable(sh.conn) != 0)
        printf("\nCannot start the asynchronous event notification\n");

    // 12. the user's start-up script
    if (!sh.noInit) {
        std::string user = homeScript();
        if (!user.empty() && access(user.c_str(), R_OK) == 0 &&
            Tcl_EvalFile(sh.interp, user.c_str()) == TCL_ERROR) {
            fprintf(stderr, "Error while sourcing %s.\n", user.c_str());
            errorInfoPrint();
        }
    }

    // 13. the poll interval
    if (sh.poll < 1 || sh.poll > 1000000) {
        fprintf(stderr, "Invalid poll interval (set to 1 sec).\n");
        sh.poll = 1000;
    }
    Tcl_SetVar(sh.interp, "shPollInterval", std::to_string(sh.poll).c_str(), TCL_GLOBAL_ONLY);

    // 14. -execute
    if (sh.execute != nullptr && Tcl_Eval(sh.interp, sh.execute) == TCL_ERROR) {
        fprintf(stderr, "Command-line Tcl expression returned an error:\n%s\n",
                Tcl_GetStringResult(sh.interp));
        Tcl_Eval(sh.interp, "exit 1");
    }

    // 15, 16. the poll period; the start-up file as a script
    int pollSec = sh.poll / 1000, pollUsec = (sh.poll % 1000) * 1000;
    if (sh.startup != nullptr) {
        std::string l = std::string("< ") + sh.startup;
        std::vector<char> buf(l.begin(), l.end());
        buf.push_back('\0');
        if (shell_execute(buf.data()) != 0)
            startupFileFailed(sh.startup);
    }

    // 17. read until the input ends
    c_prompt_set("-> ");
    Tcl_Eval(sh.interp, "funcCallsIoSet");
    // A script whose line failed ends there; its caller learns it from
    // the exit status (the terminal's reader never stops on a failure).
    int status = shell_run(sh.isTerminal, sh.tclMode ? "tcl> " : "-> ", pollSec, pollUsec, shellPoll);
    // A Tcl command still open when the input ends (a brace never closed)
    // never ran: a script must not end as if it had.
    if (Tcl_DStringLength(&sh.pending) > 0) {
        std::string first(Tcl_DStringValue(&sh.pending));
        first.resize(first.find('\n'));
        fprintf(stderr, "tarlo: the input ended inside an unfinished Tcl command, which did not run: %s\n",
                first.c_str());
        if (!sh.isTerminal)
            status = -1;
    }
    Tcl_Eval(sh.interp, status != 0 || sh.scriptLineFailed || sh.startupFailed ? "exit 1" : "exit");
    shellExit(0, true, true);
}
