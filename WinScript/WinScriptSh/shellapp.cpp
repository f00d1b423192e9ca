// winscriptsh: starts the library, makes one interpreter with every command
// group, hands the script its arguments, sources it and runs the message
// loop until the application ends.
#include "shellapp.h"

#include <dornout.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool WinScriptShellHelp(int argc, char **argv, int *status)
{
    if (argc < 2 || (strcmp(argv[1], "-h") && strcmp(argv[1], "-help") && strcmp(argv[1], "--help")))
        return false;
    printf("usage: %s [-C] script.tcl [arguments...]\n"
           "  runs a Tcl script that builds a windowed application; the script gets\n"
           "  argv, argc and argv0 as in tclsh, and the program ends when its main\n"
           "  window is gone, with the code of applicationReturnCodeSet\n"
           "  -C   a console window\n",
           argc > 0 && strrchr(argv[0], '/') ? strrchr(argv[0], '/') + 1 : argv[0]);
    // The usage is the run's whole work: lost, the run failed.
    *status = dornOutCheck(nullptr, 0);
    return true;
}

// Whether the script can be opened for reading; else the system's reason.
static bool ScriptReadable(const std::string &file, std::string &why)
{
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = strerror(errno);
        return false;
    }
    struct stat st;
    bool dir = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    close(fd);
    if (dir)
        why = strerror(EISDIR);
    return !dir;
}

// The script's own error: its message and the line of the script's command
// that failed, then the interpreter's trace of where it happened (a
// procedure's body, a library's command), so the user can find it.
static std::string ScriptErrorText(Tcl_Interp *interp, const std::string &file)
{
    std::string result = Tcl_GetStringResult(interp);
    if (result.empty())
        result = "unknown error";
    std::string text = "Error in Tcl file \"" + file + "\" at line " + std::to_string(Tcl_GetErrorLine(interp)) +
                       ": " + result;
    const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
    std::string trace = info ? info : "";
    // the trace starts with the message itself, told already
    if (trace.compare(0, result.size(), result) == 0)
        trace.erase(0, result.size());
    else if (!trace.empty())
        trace.insert(0, "\n");
    return text + trace;
}

// Errors of background events (an "after" script, a file event) reach Tcl's
// default report, which names no file: the user could not find the failing
// line. The shell notes where each procedure and each literal "after" script
// of a sourced file starts, and tells such an error as an error of the
// script while it is read is told: the file and line of the failing command,
// then the trace. An error it cannot place keeps the plain trace.
static const char *const kBackgroundErrors = R"tcl(
namespace eval ::winscriptsh {
    variable procs
    variable scripts
    array set procs {}
    array set scripts {}

    # Where `word` of a command of a sourced file begins: {file line}, or
    # empty when the command came from no file.
    proc placeOf {frame word} {
        if {![dict exists $frame file] || ![dict exists $frame cmd]} {
            return {}
        }
        set text [dict get $frame cmd]
        set at [string last $word $text]
        if {$at < 0} {
            return {}
        }
        set before [regexp -all \n [string range $text 0 [expr {$at - 1}]]]
        return [list [dict get $frame file] [expr {[dict get $frame line] + $before}]]
    }

    proc procDefined {cmd code result op} {
        if {$code != 0 || [llength $cmd] != 4} {
            return
        }
        set place [placeOf [info frame -2] [lindex $cmd 3]]
        set name [uplevel 1 [list namespace which -command [lindex $cmd 1]]]
        if {$place ne {} && $name ne {}} {
            variable procs
            set procs($name) $place
        }
    }

    # Only a script written out in the file is noted (one made at run time
    # has no line to tell), so the table stays as small as the files.
    proc afterCalled {cmd op} {
        if {[llength $cmd] != 3 ||
            (![string is integer -strict [lindex $cmd 1]] && [lindex $cmd 1] ne "idle")} {
            return
        }
        set script [lindex $cmd 2]
        set place [placeOf [info frame -2] $script]
        if {$place ne {}} {
            variable scripts
            set scripts($script) $place
        }
    }

    # The innermost place the trace names that a file holds: a procedure's
    # line, or the line of an "after" script that has the failing command.
    proc placeOfError {info options} {
        variable procs
        variable scripts
        set failing {}
        foreach line [split $info \n] {
            if {$failing eq {} && [regexp {^"(.*)"$} $line -> text]} {
                set failing [regsub {\.\.\.$} $text {}]
            } elseif {[regexp {^\s*\(procedure "([^"]+)" line (\d+)\)$} $line -> name n]} {
                set full [namespace eval :: [list namespace which -command $name]]
                if {[info exists procs($full)]} {
                    lassign $procs($full) file at
                    return [list $file [expr {$at + $n - 1}]]
                }
            } elseif {[regexp {^\s*\("after" script\)$} $line]} {
                set n [dict get $options -errorline]
                foreach {script place} [array get scripts] {
                    set l [lindex [split $script \n] [expr {$n - 1}]]
                    if {$failing ne {} && [string first $failing $l] >= 0} {
                        lassign $place file at
                        return [list $file [expr {$at + $n - 1}]]
                    }
                }
                return {}
            }
        }
        return {}
    }

    proc backgroundError {message options} {
        set info [dict get $options -errorinfo]
        set where [placeOfError $info $options]
        if {$where eq {}} {
            puts stderr $info
            return
        }
        # the trace starts with the message itself, told already
        if {[string first $message $info] == 0} {
            set info [string range $info [string length $message] end]
        } else {
            set info \n$info
        }
        puts stderr "Error in Tcl file \"[lindex $where 0]\" at line [lindex $where 1]: $message$info"
    }
}
trace add execution proc leave ::winscriptsh::procDefined
trace add execution after enter ::winscriptsh::afterCalled
interp bgerror {} ::winscriptsh::backgroundError
)tcl";

BOOL CWinScriptShellApp::InitInstance()
{
    std::string line = m_lpCmdLine;
    if (!line.empty() && line.compare(0, 2, "-C") == 0) {
        console = 1;
        line.erase(0, 2);
    }
    signal(SIGCHLD, SIG_DFL);
    CreateConsole(console, console);
    SetupStandardIOE();
    // Tcl wants to know where it runs from before its first interpreter.
    Tcl_FindExecutable(argv_.empty() ? nullptr : argv_[0].c_str());
    WinScriptInitialize();
    size_t fileArg = console ? 2 : 1;
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || argv_.size() < 2 || argv_.size() <= fileArg) {
        AfxMessageBox("No tcl file provided for sourcing.");
        initFailed = true;
        return FALSE;
    }
    interp = TclInterpCreate(nullptr, nullptr, 0);
    if (!interp) {
        AfxMessageBox("Failed to create the tcl interpreter.");
        initFailed = true;
        return FALSE;
    }
    std::vector<const char *> rest;
    for (size_t i = fileArg + 1; i < argv_.size(); i++)
        rest.push_back(argv_[i].c_str());
    char *list = Tcl_Merge((int)rest.size(), rest.data());
    Tcl_SetVar(interp, "argv", list, TCL_GLOBAL_ONLY);
    Tcl_Free(list);
    Tcl_SetVar(interp, "argc", std::to_string(rest.size()).c_str(), TCL_GLOBAL_ONLY);
    const std::string &file = argv_[fileArg];
    Tcl_SetVar(interp, "argv0", file.c_str(), TCL_GLOBAL_ONLY);
    WinScriptInstallEventHook();
    if (Tcl_Eval(interp, kBackgroundErrors) != TCL_OK)
        fprintf(stderr, "%s: background errors will not name their line: %s\n", program_invocation_short_name,
                Tcl_GetStringResult(interp));
    // Only a file that cannot be opened is told as such, with the system's
    // reason: a command of the script that fails must not read as a missing
    // script, whatever its own message says (the visualiser answers "cannot
    // open file" for a log it cannot load).
    std::string why;
    if (!ScriptReadable(file, why)) {
        CString msg;
        msg.Format("Unable to source Tcl file \"%s\": cannot open it: %s.", file.c_str(), why.c_str());
        AfxMessageBox(msg, MB_ICONEXCLAMATION);
        initFailed = true;
        return FALSE;
    }
    if (Tcl_EvalFile(interp, file.c_str()) == TCL_OK)
        return TRUE;
    AfxMessageBox(ScriptErrorText(interp, file).c_str(), MB_ICONEXCLAMATION);
    initFailed = true;
    return FALSE;
}

// The loop runs until the application ends: while its main window lives,
// or, for a script that made none (a modeless dialog, the visualiser's
// frame), while one of its windows shows. A script that shows nothing ends
// once it has been sourced, as before.
int CWinScriptShellApp::Run()
{
    // Without an X display the window layer keeps its windows in memory
    // only: the loop would wait for ever on windows nobody can see or close.
    bool windows = (m_pMainWnd && IsWindow(m_pMainWnd->m_hWnd)) || winapi::anyWindowShown();
    if (windows && winapi::headless()) {
        const char *d = getenv("DISPLAY");
        if (d && *d)
            fprintf(stderr, "%s: cannot open the X display \"%s\": the script's windows cannot be shown\n",
                    program_invocation_short_name, d);
        else
            fprintf(stderr, "%s: DISPLAY is not set: the script's windows cannot be shown\n",
                    program_invocation_short_name);
        initFailed = true;
        return ExitInstance();
    }
    for (bool hadMain = false;;) {
        bool main = m_pMainWnd && IsWindow(m_pMainWnd->m_hWnd);
        hadMain = hadMain || main;
        if (!main && (hadMain || !winapi::anyWindowShown()))
            break;
        if (!winapi::pumpOnce(200))
            OnIdle(0);
    }
    int r = CWinApp::Run();
    int code = ApplicationReturnCodeGet();
    return code != -1 ? code : r;
}

int CWinScriptShellApp::ExitInstance()
{
    if (interp) {
        Tcl_Interp *i = interp;
        interp = nullptr;
        TclInterpDelete(i);
    }
    WinScriptTerminate();
    int r = CWinApp::ExitInstance();
    Tcl_Finalize();
    // a shell that could not start its script reports the failure
    return initFailed ? 1 : r;
}

BOOL CWinScriptShellApp::OnAppCommand(UINT id)
{
    static const struct { UINT id; const char *proc; } handlers[] = {
        {ID_FILE_NEW, "onFileNew"}, {ID_FILE_OPEN, "onFileOpen"}, {ID_FILE_SAVE, "onFileSave"},
        {ID_FILE_SAVE_AS, "onFileSaveAs"}, {ID_FILE_PRINT, "onFilePrint"}, {ID_APP_ABOUT, "onAboutApplication"},
    };
    if (id == ID_FILE_PRINT_SETUP) {
        OnFilePrintSetup();
        return TRUE;
    }
    for (auto &h : handlers) {
        if (h.id != id)
            continue;
        std::string query = std::string("info procs ") + h.proc;
        bool defined = interp && Tcl_EvalWrapper(interp, query.c_str()) == TCL_OK && *Tcl_GetStringResult(interp);
        if (defined)
            Tcl_EvalWrapper(interp, h.proc);
        else if (id == ID_FILE_NEW)
            CWinApp::OnFileNew();
        else if (id == ID_FILE_OPEN)
            CWinApp::OnFileOpen();
        return TRUE;
    }
    return CWinApp::OnAppCommand(id);
}
