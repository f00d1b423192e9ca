// The miscellaneous command group: status line, message boxes and beeps,
// the wait cursor, child processes, the system registry and the
// application's profile, MDI child navigation, event pumping, sounds,
// shared-library loading and a few queries.
#include "winscript.h"

#include "winapi/system.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <strings.h>
#include <unistd.h>

// ---------------------------------------------------------------- helpers
static int wrongArgs(Tcl_Interp *interp, const char *cmd, const char *rest)
{
    Tcl_AppendResult(interp, "wrong # args: should be \"", cmd, rest, nullptr);
    return TCL_ERROR;
}
// a prefix of `option` (the whole word typed, at least one character)
static bool prefixOf(const char *word, const char *option)
{
    size_t n = strlen(word);
    return n && !strncmp(word, option, n);
}

std::string GetLastErrorMsg(const char *, int, int show)
{
    std::string text = FormatErrorText(GetLastError());
    if (show)
        AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return text;
}

int WinScriptGetFileName(const char *path, char *buffer, int size)
{
    const char *p = path ? path : "";
    for (const char *c = p; *c; c++)
        if (*c == '\\' || *c == '/' || *c == ':')
            p = c + 1;
    int len = (int)strlen(p);
    if (!buffer)
        return len + 1;
    if (size > 0) {
        int n = len < size - 1 ? len : size - 1;
        memcpy(buffer, p, (size_t)n);
        buffer[n] = 0;
    }
    return 0;
}

void WinScriptAbbreviateName(char *path, int maxLength, int atLeastName)
{
    if (!path)
        return;
    for (char *c = path; *c; c++)
        if (*c == '/')
            *c = '\\';
    std::string p = path;
    if ((int)p.size() <= maxLength)
        return;
    char nameBuf[1024];
    WinScriptGetFileName(path, nameBuf, sizeof nameBuf);
    std::string name = nameBuf;
    if ((int)name.size() > maxLength) {
        strcpy(path, atLeastName ? name.c_str() : "");
        return;
    }
    // the root: a server name, or drive and colon; plus the share or first
    // directory when the name does not follow a three-character root
    size_t root;
    if (p.size() > 1 && p[0] == '\\' && p[1] == '\\') {
        root = p.find('\\', 2);
        if (root == std::string::npos)
            root = p.size();
    } else {
        root = p.size() < 2 ? p.size() : 2;
    }
    size_t nameStart = p.size() - name.size();
    if (nameStart != 3) {
        size_t next = p.find('\\', root + 1);
        if (next != std::string::npos && next < nameStart)
            root = next;
    }
    std::string rootPart = p.substr(0, root);
    if ((int)(rootPart.size() + name.size() + 5) > maxLength) {
        strcpy(path, name.c_str());
        return;
    }
    std::string rest = p.substr(root);  // begins with a backslash
    while ((int)(rootPart.size() + rest.size() + 4) > maxLength) {
        size_t next = rest.find('\\', 1);
        if (next == std::string::npos || next >= rest.size() - name.size())
            break;
        rest = rest.substr(next);
    }
    strcpy(path, (rootPart + "\\..." + rest).c_str());
}

// ---------------------------------------------------------------- status line and boxes
static int tStatusMessageSet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2 || argc > 5)
        return wrongArgs(interp, argv[0], " [-normal | -error | -warning | -progress <max> <done>] <message> \"");
    int mode = 0, max = 0, done = 0;
    const char *text = argv[1];
    if (argv[1][0] == '-') {
        const char *a = argv[1];
        if (!strncmp(a, "-n", 2) || !strncmp(a, "-e", 2) || !strncmp(a, "-w", 2)) {
            mode = a[1] == 'n' ? 0 : a[1] == 'e' ? 1 : 2;
            text = argc > 2 ? argv[2] : "";
        } else if (!strncmp(a, "-p", 2) && argc >= 4) {
            mode = 3;
            if (Tcl_GetInt(interp, argv[2], &max) != TCL_OK || Tcl_GetInt(interp, argv[3], &done) != TCL_OK)
                return TCL_ERROR;
            text = argc > 4 ? argv[4] : "";
        }
    }
    if (auto *bars = dynamic_cast<CWinScriptStandardBars *>(AfxGetMainWnd())) {
        if (mode == 3 && (max || done))
            bars->SetProgressMessage(text, max, done);
        else
            bars->SetStatusMessage(text, mode);
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

static int tMessageBox(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const struct { const char *opt; UINT type; } types[] = {
        {"-abortretryignore", MB_ABORTRETRYIGNORE}, {"-ok", MB_OK}, {"-okcancel", MB_OKCANCEL},
        {"-retrycancel", MB_RETRYCANCEL}, {"-yesno", MB_YESNO}, {"-yesnocancel", MB_YESNOCANCEL}};
    static const struct { const char *opt; UINT icon; } icons[] = {
        {"-exclamationicon", MB_ICONEXCLAMATION}, {"-informationicon", MB_ICONINFORMATION},
        {"-questionicon", MB_ICONQUESTION}, {"-stopicon", MB_ICONSTOP}};
    int i = 1;
    UINT type = MB_OK, icon = 0;
    bool typed = false;
    if (argc > 1 && argc <= 4 && argv[i][0] == '-') {
        for (auto &t : types)
            if (prefixOf(argv[i], t.opt)) {
                type = t.type;
                typed = true;
                i++;
                break;
            }
    }
    if (argc > i && argc <= 4 && argv[i][0] == '-') {
        for (auto &c : icons)
            if (prefixOf(argv[i], c.opt)) {
                icon = c.icon;
                i++;
                break;
            }
    }
    if (argc < 2 || argc > 4 || i >= argc)
        return wrongArgs(interp, argv[0],
                         " -a[bortretryignore] || -ok || -okc[ancel] || -r[etrycancel] || -yesno || -yesnoc[ancel] "
                         "-e[xclamationicon] || -i[nformationicon] || -q[uestionicon] || -s[topicon] message\"");
    int r = AfxMessageBox(argv[i], type | icon);
    Tcl_ResetResult(interp);
    if (typed) {
        const char *n = r == IDCANCEL ? "cancel" : r == IDABORT ? "abort" : r == IDRETRY ? "retry"
                      : r == IDIGNORE ? "ignore" : r == IDYES ? "yes" : r == IDNO ? "no" : "ok";
        Tcl_SetResult(interp, (char *)n, TCL_STATIC);
    }
    return TCL_OK;
}

static int tMessageBeep(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc > 2)
        return wrongArgs(interp, argv[0], " -s[peaker] || -o[k] || -a[sterisk] || -e[xclamation] -h[and] -q[uestion]\"");
    static const struct { const char *opt; UINT sound; } sounds[] = {
        {"-speaker", 0xFFFFFFFF}, {"-ok", 0}, {"-asterisk", 64}, {"-exclamation", 48}, {"-hand", 16}, {"-question", 32}};
    UINT sound = 0;
    if (argc == 2)
        for (auto &s : sounds)
            if (prefixOf(argv[1], s.opt)) {
                sound = s.sound;
                break;
            }
    MessageBeep(sound);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

static int g_bAlreadyShowingWaitCursor = 0;
int WinScriptWaitCursorShown() { return g_bAlreadyShowingWaitCursor; }
static int tBeginWaitCursor(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 1) {
        Tcl_AppendResult(interp, WRONG_USAGE_STRING, "\"", argv[0], "\"", nullptr);
        return TCL_ERROR;
    }
    if (!g_bAlreadyShowingWaitCursor && AfxGetApp()) {
        AfxGetApp()->BeginWaitCursor();
        g_bAlreadyShowingWaitCursor = 1;
    }
    return TCL_OK;
}
static int tEndWaitCursor(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 1) {
        Tcl_AppendResult(interp, WRONG_USAGE_STRING, "\"", argv[0], "\"", nullptr);
        return TCL_ERROR;
    }
    if (g_bAlreadyShowingWaitCursor && AfxGetApp()) {
        AfxGetApp()->EndWaitCursor();
        g_bAlreadyShowingWaitCursor = 0;
    }
    return TCL_OK;
}

static int tWorkingDirectoryGet(ClientData, Tcl_Interp *interp, int, const char **)
{
    char buf[1025];
    if (!getcwd(buf, sizeof buf)) {
        Tcl_SetResult(interp, (char *)"unable to get current working directory", TCL_STATIC);
        return TCL_ERROR;
    }
    Tcl_SetResult(interp, buf, TCL_VOLATILE);
    return TCL_OK;
}

// ---------------------------------------------------------------- processes
static int tProcessCreate(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2 || argc > 7) {
        Tcl_ResetResult(interp);
        return TCL_ERROR;
    }
    bool sync = false, hidden = false, bad = false;
    long timeout = -1;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (!strcmp(argv[i], "-sync")) {
            sync = true;
        } else if (!strcmp(argv[i], "-timeout") && sync && timeout < 0 && i + 2 < argc) {
            int t;
            if (Tcl_GetInt(nullptr, argv[i + 1], &t) != TCL_OK || t < 0) {
                bad = true;
                break;
            }
            timeout = t;
            i++;
        } else if (!strcmp(argv[i], "-hidden")) {
            hidden = true;
        } else {
            bad = true;
            break;
        }
    }
    int rest = argc - i;
    if (bad || rest < 1 || rest > 2) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "Invalid arg list: should be \"", argv[0],
                         " [-sync [-timeout <milliseconds>]] [-hidden]<commandLine> workingDir\"", nullptr);
        return TCL_ERROR;
    }
    const char *cmdLine = argv[i];
    const char *dir = rest == 2 ? argv[i + 1] : nullptr;
    STARTUPINFO si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = hidden ? SW_HIDE : SW_SHOWDEFAULT;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, cmdLine, nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr, dir, &si, &pi)) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "unable to create process '", cmdLine, "': ", GetLastErrorMsg(__FILE__, __LINE__, 0).c_str(),
                         nullptr);
        return TCL_ERROR;
    }
    int code = TCL_OK;
    char ids[64];
    snprintf(ids, sizeof ids, "%lu %lu", (unsigned long)pi.dwProcessId, (unsigned long)pi.dwThreadId);
    Tcl_ResetResult(interp);
    if (sync && WaitForSingleObject(pi.hProcess, timeout < 0 ? INFINITE : (DWORD)timeout) == WAIT_TIMEOUT) {
        Tcl_AppendResult(interp, "\"", cmdLine, "\": process timed out", nullptr);
        code = TCL_ERROR;
    } else {
        Tcl_SetResult(interp, ids, TCL_VOLATILE);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

// ---------------------------------------------------------------- system registry
static const struct { const char *name; HKEY key; } rootNames[] = {
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}, {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_USERS", HKEY_USERS}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}};
enum RegOp { REG_READ = 0, REG_WRITE_SZ = 1, REG_WRITE_DWORD = 4, REG_DELETE = -1, REG_CREATE_KEY = -2 };

static int SysRegistryOperate(const char *root, const char *key, const char *value, Tcl_Interp *interp, int op,
                              const char *data)
{
    HKEY rootKey = nullptr;
    for (auto &r : rootNames)
        if (!strncasecmp(root, r.name, strlen(r.name))) {
            rootKey = r.key;
            break;
        }
    Tcl_ResetResult(interp);
    if (!rootKey) {
        Tcl_AppendResult(interp, "illegal root key \"", root, "\" specified", nullptr);
        return TCL_ERROR;
    }
    HKEY k;
    if (RegOpenKeyExA(rootKey, key, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) {
        Tcl_AppendResult(interp, "unable to open key \"", root, "\\", key, "\": ", GetLastErrorMsg(__FILE__, __LINE__, 0).c_str(),
                         nullptr);
        return TCL_ERROR;
    }
    auto failText = [&](const char *what, const std::string &err) {
        Tcl_AppendResult(interp, what, root, "\\", key, "\\", value, "\": ", err.c_str(), nullptr);
    };
    int code = TCL_OK;
    switch (op) {
    case REG_READ: {
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(k, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
            failText("unable to query for key value size: \"", GetLastErrorMsg(__FILE__, __LINE__, 0));
            code = TCL_ERROR;
            break;
        }
        std::vector<BYTE> buf(size + 1);
        if (RegQueryValueExA(k, value, nullptr, &type, buf.data(), &size) != ERROR_SUCCESS) {
            failText("unable to query for key value: \"", GetLastErrorMsg(__FILE__, __LINE__, 0));
            code = TCL_ERROR;
        } else if (type == REG_SZ) {
            Tcl_SetResult(interp, (char *)buf.data(), TCL_VOLATILE);
        } else if (type == REG_DWORD && size == 4) {
            uint32_t n;
            memcpy(&n, buf.data(), 4);
            char t[16];
            snprintf(t, sizeof t, "%u", n);
            Tcl_SetResult(interp, t, TCL_VOLATILE);
        } else {
            char t[64];
            snprintf(t, sizeof t, "unsupported value data type: %lu", (unsigned long)type);
            Tcl_SetResult(interp, t, TCL_VOLATILE);
            code = TCL_ERROR;
        }
        break;
    }
    case REG_WRITE_SZ:
        if (RegSetValueExA(k, value, 0, REG_SZ, (const BYTE *)data, (DWORD)strlen(data) + 1) != ERROR_SUCCESS) {
            failText("unable to write key value: \"", GetLastErrorMsg(__FILE__, __LINE__, 0));
            code = TCL_ERROR;
        }
        break;
    case REG_WRITE_DWORD: {
        uint32_t n = (uint32_t)strtoul(data, nullptr, 0);
        LONG r = RegSetValueExA(k, value, 0, REG_DWORD, (const BYTE *)&n, 4);
        if (r != ERROR_SUCCESS) {
            failText("unable to write key value: \"", std::to_string(r));
            code = TCL_ERROR;
        }
        break;
    }
    case REG_DELETE:
        if (RegDeleteValueA(k, value) != ERROR_SUCCESS) {
            failText("unable to delete key value \"", GetLastErrorMsg(__FILE__, __LINE__, 0));
            code = TCL_ERROR;
        }
        break;
    case REG_CREATE_KEY: {
        HKEY nk;
        if (RegCreateKeyA(k, value, &nk) != ERROR_SUCCESS) {
            failText("unable to create key \"", GetLastErrorMsg(__FILE__, __LINE__, 0));
            code = TCL_ERROR;
        } else {
            RegCloseKey(nk);
        }
        break;
    }
    default:
        break;
    }
    RegCloseKey(k);
    // a failed save keeps the old file and is reported: the change would
    // otherwise vanish silently when the program ends
    if (code == TCL_OK && op != REG_READ && RegSaveKeyA(rootKey, nullptr, nullptr) != ERROR_SUCCESS) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "unable to save registry \"", winapi::registryFile(rootKey).c_str(), "\": ",
                         GetLastErrorMsg(__FILE__, __LINE__, 0).c_str(), nullptr);
        code = TCL_ERROR;
    }
    return code;
}

static int tSysRegistryValueRead(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 4)
        return wrongArgs(interp, argv[0], " <root key> <subkey> <value>\"");
    return SysRegistryOperate(argv[1], argv[2], argv[3], interp, REG_READ, nullptr);
}
static int tSysRegistryValueWrite(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 5)
        return SysRegistryOperate(argv[1], argv[2], argv[3], interp, REG_WRITE_SZ, argv[4]);
    if (argc == 6) {
        if (!strcmp(argv[1], "-int")) {
            int n;
            if (Tcl_GetInt(interp, argv[5], &n) != TCL_OK)
                return TCL_ERROR;
            char t[16];
            snprintf(t, sizeof t, "%u", (unsigned)n);
            return SysRegistryOperate(argv[2], argv[3], argv[4], interp, REG_WRITE_DWORD, t);
        }
        return SysRegistryOperate(argv[2], argv[3], argv[4], interp, REG_WRITE_SZ, argv[5]);
    }
    return wrongArgs(interp, argv[0], " -int <root key> <subkey> <value> <data>\"");
}
static int tSysRegistryValueDelete(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 4)
        return wrongArgs(interp, argv[0], " <root key> <subkey> <value>\"");
    return SysRegistryOperate(argv[1], argv[2], argv[3], interp, REG_DELETE, nullptr);
}
static int tSysRegistryKeyCreate(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 4) {
        Tcl_AppendResult(interp, "usage: ", argv[0], " <rootKey> <subKey> <newKey>", nullptr);
        return TCL_ERROR;
    }
    return SysRegistryOperate(argv[1], argv[2], argv[3], interp, REG_CREATE_KEY, nullptr);
}

// ---------------------------------------------------------------- application profile
static const char *NO_SECTION = "No section or key specified.";

static int tAppRegistryEntryRead(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 3 || argc > 6)
        return wrongArgs(interp, argv[0], " ?-int? ?-default <default value>? <section> <key>\"");
    int i = 1;
    bool isInt = false;
    const char *def = nullptr;
    if (i < argc - 2 && !strcmp(argv[i], "-int")) {
        isInt = true;
        i++;
    }
    if (i < argc - 3 && !strcmp(argv[i], "-default")) {
        def = argv[i + 1];
        i += 2;
    }
    if (argc - i != 2)
        return wrongArgs(interp, argv[0], " ?-int? ?-default <default value>? <section> <key>\"");
    const char *section = argv[i], *key = argv[i + 1];
    if (!*section || !*key) {
        Tcl_SetResult(interp, (char *)NO_SECTION, TCL_STATIC);
        return TCL_ERROR;
    }
    CWinApp *app = AfxGetApp();
    if (isInt) {
        // a missing entry without "-default" reads as 0
        int d = def ? (int)strtol(def, nullptr, 0) : 0;
        char t[16];
        snprintf(t, sizeof t, "%d", (int)app->GetProfileInt(section, key, d));
        Tcl_SetResult(interp, t, TCL_VOLATILE);
    } else {
        CString v = app->GetProfileString(section, key, def ? def : "");
        Tcl_SetResult(interp, (char *)v.c_str(), TCL_VOLATILE);
    }
    return TCL_OK;
}
static int profileSaved(Tcl_Interp *interp, BOOL ok)
{
    if (ok)
        return TCL_OK;
    Tcl_AppendResult(interp, "unable to save the profile \"", winapi::registryFile(HKEY_CURRENT_USER).c_str(), "\": ",
                     GetLastErrorMsg(__FILE__, __LINE__, 0).c_str(), nullptr);
    return TCL_ERROR;
}
static int tAppRegistryEntryWrite(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 4 && argc != 5)
        return wrongArgs(interp, argv[0], " [-int] <section> <key>  <value>\"");
    bool isInt = argc == 5 && !strcmp(argv[1], "-int");
    int i = argc == 5 ? 2 : 1;
    const char *section = argv[i], *key = argv[i + 1], *value = argv[i + 2];
    if (!*section || !*key) {
        Tcl_SetResult(interp, (char *)NO_SECTION, TCL_STATIC);
        return TCL_ERROR;
    }
    if (!value) {
        Tcl_SetResult(interp, (char *)"Value provided not valid.", TCL_STATIC);
        return TCL_ERROR;
    }
    CWinApp *app = AfxGetApp();
    return profileSaved(interp, isInt ? app->WriteProfileInt(section, key, (int)strtol(value, nullptr, 0))
                                      : app->WriteProfileString(section, key, value));
}
static int tAppRegistryEntryDelete(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3)
        return wrongArgs(interp, argv[0], " <section> <key>\"");
    if (!*argv[1] || !*argv[2]) {
        Tcl_SetResult(interp, (char *)NO_SECTION, TCL_STATIC);
        return TCL_ERROR;
    }
    return profileSaved(interp, AfxGetApp()->WriteProfileString(argv[1], argv[2], nullptr));
}

// ---------------------------------------------------------------- MDI children, events
static int activateChild(Tcl_Interp *interp, int argc, const char **argv, UINT cmd)
{
    if (argc != 1)
        return wrongArgs(interp, argv[0], "\"");
    auto *m = dynamic_cast<CMDIFrameWnd *>(AfxGetMainWnd());
    CWnd *child = m ? m->MDIGetActive() : nullptr;
    if (!child) {
        Tcl_SetResult(interp, (char *)"there is no active child window!", TCL_STATIC);
        return TCL_OK;
    }
    child->SendMessage(WM_SYSCOMMAND, cmd, 0);
    return TCL_OK;
}
static int tNextMDIChildActivate(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    return activateChild(interp, argc, argv, SC_NEXTWINDOW);
}
static int tPreviousMDIChildActivate(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    return activateChild(interp, argc, argv, SC_PREVWINDOW);
}

static int tUIEventProcess(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char *const modes[] = {"-allowall", "-allowpaintonly", "-allowkeyboardinputonly",
                                        "-allowmouseinputonly"};
    if (argc > 2)
        return wrongArgs(interp, argv[0],
                         "[-allowall] [-allowpaintonly][-allowkeyboardinputonly] [-allowmouseinputonly]\"");
    if (argc == 2) {
        bool known = false;
        for (const char *m : modes)
            known = known || !strcmp(argv[1], m);
        if (!known) {
            Tcl_AppendResult(interp, "unrecognized option \"", argv[1], "\"", nullptr);
            return TCL_ERROR;
        }
    }
    // The layer's queue holds what X delivered; all of it is handled here
    // (the layer keeps no per-kind queues to pick from).
    winapi::runUntilIdle();
    if (CWinApp *app = AfxGetApp())
        app->OnIdle(0);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// ---------------------------------------------------------------- queries
static int tWinScriptInfo(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return wrongArgs(interp, argv[0], " ?debugmode?\"");
    size_t n = strlen(argv[1]);
    if (!strncmp(argv[1], "debugmode", n)) {
        Tcl_SetResult(interp, (char *)"0", TCL_STATIC);
        return TCL_OK;
    }
    if (!strncmp(argv[1], "exepath", n)) {
        char buf[PATH_MAX + 1];
        ssize_t len = readlink("/proc/self/exe", buf, PATH_MAX);
        buf[len > 0 ? len : 0] = 0;
        Tcl_SetResult(interp, buf, TCL_VOLATILE);
        return TCL_OK;
    }
    Tcl_ResetResult(interp);
    return TCL_ERROR;
}

typedef BOOL (*PlaySoundFn)(const char *, HMODULE, DWORD);
static PlaySoundFn playSound = nullptr;
static bool soundLookedUp = false;
static int tSoundPlay(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (!soundLookedUp) {
        soundLookedUp = true;
        if (HMODULE m = AfxLoadLibrary("WINMM.DLL"))
            playSound = (PlaySoundFn)GetProcAddress(m, "PlaySoundA");
    }
    if ((argc != 2 && argc != 3) || !playSound)
        return wrongArgs(interp, argv[0], "?-async? <waveFilename>\"");
    DWORD flags = SND_FILENAME | SND_NODEFAULT | SND_NOWAIT;
    const char *file = argv[1];
    if (argc == 3 && prefixOf(argv[1], "-async")) {
        flags |= SND_ASYNC;
        file = argv[2];
    }
    if (!playSound(file, nullptr, flags)) {
        Tcl_SetResult(interp, (char *)"unable to play sound", TCL_STATIC);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

static int tServerVendorGet(ClientData, Tcl_Interp *interp, int, const char **)
{
    std::string v = winapi::serverVendor();
    Tcl_SetResult(interp, (char *)(v.empty() ? "Unknown" : v.c_str()), TCL_VOLATILE);
    return TCL_OK;
}

static int tLocaleStringGet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return wrongArgs(interp, argv[0], "\"");
    size_t need = strxfrm(nullptr, argv[1], 0) + 1;
    std::vector<char> buf(need);
    strxfrm(buf.data(), argv[1], need);
    Tcl_SetResult(interp, buf.data(), TCL_VOLATILE);
    return TCL_OK;
}

// ---------------------------------------------------------------- shared libraries
// Libraries stay loaded for the life of the process; the slots are a
// lifetime limit.
enum { MAX_OPEN_LIBS = 256, MAX_INIT_NAME = 256 };
static struct {
    Tcl_Interp *interp;
    HMODULE handle;
} open_libs[MAX_OPEN_LIBS];

int Library_Object_isAvail()
{
    for (auto &s : open_libs)
        if (!s.handle)
            return 1;
    return 0;
}
char *Create_Library_Object(Tcl_Interp *interp, const char *stem, char *buffer, HMODULE handle)
{
    for (int i = 0; i < MAX_OPEN_LIBS; i++)
        if (!open_libs[i].handle) {
            open_libs[i] = {interp, handle};
            sprintf(buffer, "%s_lib_%d", stem, i);
            return buffer;
        }
    return nullptr;
}
void CloseOpenLibraries_Interp(Tcl_Interp *) {}

typedef int (*InitProc)(Tcl_Interp *);
static int tLoadDLL(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (!Library_Object_isAvail()) {
        Tcl_AppendResult(interp, argv[0], ": Error: too many shared libraries open", nullptr);
        return TCL_ERROR;
    }
    if (argc < 2 || argc > 4)
        return wrongArgs(interp, argv[0], " file [<initProcName>]\"");
    const char *base = argv[1];
    if (const char *s = strrchr(base, '/'))
        base = s + 1;
    if (const char *s = strrchr(base, '\\'))
        base = s + 1;
    std::string stem(base, strcspn(base, "."));
    // the init name and the object name must fit their fixed buffers
    if (stem.empty() || stem.size() + 7 >= MAX_INIT_NAME) {
        Tcl_SetResult(interp, (char *)"bad library name", TCL_STATIC);
        return TCL_ERROR;
    }
    std::string init = "_";
    for (size_t i = 0; i < stem.size(); i++)
        init += (char)(i ? tolower((unsigned char)stem[i]) : toupper((unsigned char)stem[i]));
    init += "_Init";
    if (argc == 3 && *argv[2])
        init.assign(argv[2], strnlen(argv[2], MAX_INIT_NAME - 1));
    HMODULE h = AfxLoadLibrary(argv[1]);
    if (!h) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "unable to load library '", argv[1], "': ", GetLastErrorMsg(__FILE__, __LINE__, 0).c_str(),
                         nullptr);
        return TCL_ERROR;
    }
    auto proc = (InitProc)GetProcAddress(h, init.c_str());
    if (!proc) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "'", init.c_str(), "' function not found", nullptr);
        AfxFreeLibrary(h);
        return TCL_ERROR;
    }
    int code = proc(interp);
    char name[MAX_INIT_NAME + 16];
    if (Create_Library_Object(interp, stem.c_str(), name, h))
        Tcl_AppendResult(interp, name, nullptr);
    return code;
}
static int tUnloadDLL(ClientData, Tcl_Interp *interp, int, const char **)
{
    Tcl_SetResult(interp, (char *)"this command is not supported anymore.", TCL_STATIC);
    return TCL_OK;
}

// ---------------------------------------------------------------- the group
int tHelpIdInfoSet(ClientData, Tcl_Interp *, int, const char **);
int tHelpIdInfoGet(ClientData, Tcl_Interp *, int, const char **);
int tEnumerateFontFamilies(ClientData, Tcl_Interp *, int, const char **);
int tEnumerateFontSizes(ClientData, Tcl_Interp *, int, const char **);
int tGlobalFixedFontInfoSet(ClientData, Tcl_Interp *, int, const char **);
int tGlobalVariableFontInfoSet(ClientData, Tcl_Interp *, int, const char **);

// Tcl's "exit" is removed between winscriptinfo and soundPlay: a script ends
// by closing its main window and never kills the host under its windows.
static const struct { const char *name; Tcl_CmdProc *proc; } miscCmds[] = {
    {"statusMessageSet", tStatusMessageSet}, {"messageBox", tMessageBox},
    {"beginWaitCursor", tBeginWaitCursor}, {"endWaitCursor", tEndWaitCursor},
    {"messageBeep", tMessageBeep}, {"workingDirectoryGet", tWorkingDirectoryGet},
    {"appRegistryEntryRead", tAppRegistryEntryRead}, {"appRegistryEntryWrite", tAppRegistryEntryWrite},
    {"appRegistryEntryDelete", tAppRegistryEntryDelete}, {"sysRegistryValueRead", tSysRegistryValueRead},
    {"sysRegistryValueWrite", tSysRegistryValueWrite}, {"sysRegistryValueDelete", tSysRegistryValueDelete},
    {"sysRegistryKeyCreate", tSysRegistryKeyCreate}, {"nextMDIChildActivate", tNextMDIChildActivate},
    {"previousMDIChildActivate", tPreviousMDIChildActivate}, {"winscriptHelpIdInfoSet", tHelpIdInfoSet},
    {"winscriptHelpIdInfoGet", tHelpIdInfoGet}, {"dllLoad", tLoadDLL}, {"dllUnload", tUnloadDLL},
    {"processCreate", tProcessCreate}, {"uiEventProcess", tUIEventProcess},
    {"enumerateFontFamilies", tEnumerateFontFamilies}, {"enumerateFontSizes", tEnumerateFontSizes},
    {"globalFixedFontInfoSet", tGlobalFixedFontInfoSet}, {"globalVariableFontInfoSet", tGlobalVariableFontInfoSet},
    {"winscriptinfo", tWinScriptInfo}, {nullptr, nullptr}, {"soundPlay", tSoundPlay},
    {"serverVendorGet", tServerVendorGet}, {"localeStringGet", tLocaleStringGet},
};

void MiscTclCommandsCreate(Tcl_Interp *interp)
{
    for (auto &c : miscCmds) {
        if (c.name)
            Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
        else
            Tcl_DeleteCommand(interp, "exit");
    }
}
void MiscTclCommandsDelete(Tcl_Interp *interp)
{
    for (auto &c : miscCmds)
        if (c.name)
            Tcl_DeleteCommand(interp, c.name);
    CloseOpenLibraries_Interp(interp);
}
