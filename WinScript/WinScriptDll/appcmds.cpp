// The application and miscellaneous command groups: title, return code,
// registry path, help, existence tests, file and folder choosers; font and
// help-identifier commands; the registry dumps.
#include "winscript.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static int g_iRetValue = 0;
void ApplicationReturnCodeSet(int code) { g_iRetValue = code; }
int ApplicationReturnCodeGet() { return g_iRetValue; }

static bool prefixCI(const char *w, const char *full) { return *w && strncasecmp(w, full, strlen(w)) == 0; }
static int usage(Tcl_Interp *interp, const char *cmd, const char *synopsis)
{
    Tcl_AppendResult(interp, WRONG_USAGE_STRING, "\"", cmd, " ", synopsis, nullptr);
    return TCL_ERROR;
}

static int tApplicationTitleSet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2 || !argv[1])
        return usage(interp, argv[0], "<title>\"");
    if (AfxGetApp())
        AfxGetApp()->m_pszAppName = argv[1];
    return TCL_OK;
}
static int tApplicationReturnCodeSet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return usage(interp, argv[0], "<returnCode>\"");
    int code;
    if (Tcl_GetInt(interp, argv[1], &code) != TCL_OK) {
        ApplicationReturnCodeSet(-1);
        return TCL_ERROR;
    }
    ApplicationReturnCodeSet(code);
    return TCL_OK;
}
static int tApplicationRegistryPathSet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return usage(interp, argv[0], "<registryPath>\"");
    if (AfxGetApp()) {
        AfxGetApp()->m_pszRegistryKey = argv[1];
        AfxGetApp()->m_pszProfileName = "";
    }
    return TCL_OK;
}

static int tHelpLaunch(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char *synopsis = "\"helpLaunch <context | contextpopup | keyword | search | index><helpfile> "
                                  "<context string | context id>[2ndary Window]\"";
    static const struct { const char *word; UINT cmd; } kinds[] = {
        {"context", HELP_CONTEXT}, {"contextpopup", HELP_CONTEXTPOPUP}, {"keyword", HELP_KEY},
        {"search", HELP_PARTIALKEY}, {"index", HELP_FINDER},
    };
    auto bad = [&] {
        Tcl_AppendResult(interp, WRONG_USAGE_STRING, synopsis, nullptr);
        return TCL_ERROR;
    };
    if (argc != 4 && argc != 5)
        return bad();
    int k = -1;
    for (int i = 0; i < 5 && k < 0; i++)
        if (prefixCI(argv[1], kinds[i].word))
            k = i;
    if (k < 0)
        return bad();
    struct stat st;
    if (!*argv[2] || stat(argv[2], &st) != 0) {
        Tcl_AppendResult(interp, "Unable to open helpfile \"", argv[2], "\"", nullptr);
        return TCL_ERROR;
    }
    uintptr_t data = 0;
    if (kinds[k].cmd == HELP_CONTEXT || kinds[k].cmd == HELP_CONTEXTPOPUP) {
        int v;
        if (Tcl_GetInt(interp, argv[3], &v) != TCL_OK)
            return TCL_ERROR;
        data = (uintptr_t)v;
    } else if (kinds[k].cmd != HELP_FINDER) {
        data = (uintptr_t)argv[3];
    }
    std::string file = argv[2];
    if (argc == 5 && *argv[4])
        file += std::string(">") + argv[4];
    CWnd *m = AfxGetMainWnd();
    if (!WinHelp(m ? m->m_hWnd : nullptr, file.c_str(), kinds[k].cmd, data)) {
        Tcl_SetResult(interp, (char *)"Unable to launch help", TCL_STATIC);
        return TCL_ERROR;
    }
    return TCL_OK;
}

static int tWindowExists(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 3 && prefixCI(argv[1], "-title")) {
        Tcl_SetResult(interp, (char *)(FindWindowByTitle(argv[2]) ? "1" : "0"), TCL_STATIC);
        return TCL_OK;
    }
    if (argc != 2)
        return usage(interp, argv[0], "[-title] <windowName>\"");
    CWinScriptWndHelper *w;
    int err = ParseWinScriptNameValidate(interp, argv[1], &w, nullptr);
    Tcl_ResetResult(interp);
    Tcl_SetResult(interp, (char *)(!err && w ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}
static int tControlExists(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return usage(interp, argv[0], "<windowName>.<controlName>\"");
    CWinScriptWndHelper *w;
    CWinScriptCtrlHelper *c;
    int err = ParseWinScriptNameValidate(interp, argv[1], &w, &c);
    Tcl_ResetResult(interp);
    Tcl_SetResult(interp, (char *)(!err && c ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}
static int tControlDestroy(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return usage(interp, argv[0], "<windowName>.<controlName>\"");
    CWinScriptWndHelper *w;
    CWinScriptCtrlHelper *c;
    if (ParseWinScriptNameValidate(interp, argv[1], &w, &c) || !c || !w)
        return TCL_ERROR;
    CString name = c->StringId();
    w->RemoveControl(name, 1);
    return TCL_OK;
}

// ---------------------------------------------------------------- choosers
namespace {
// A small modal prompt for a path, used when no answer is queued and a
// display exists: a caption, an edit field, OK and Cancel.
class PathPrompt : public CDialog {
public:
    std::string label, ok, value, title;
    bool accepted = false;
    CEdit *edit = nullptr;
    BOOL OnInitDialog() override
    {
        SetWindowPos(nullptr, 0, 0, 420, 110, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!title.empty())  // the script's caption
            SetWindowText(title.c_str());
        auto *s = new CStatic;
        s->CreateEx(0, "STATIC", label.c_str(), WS_CHILD | WS_VISIBLE, RECT {10, 8, 410, 26}, this, 0xFFFF);
        edit = new CEdit;
        edit->CreateEx(WS_EX_CLIENTEDGE, "EDIT", value.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT {10, 30, 410, 54},
                       this, 100);
        auto *b1 = new CButton;
        b1->CreateEx(0, "BUTTON", ok.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                     RECT {230, 70, 310, 96}, this, IDOK);
        auto *b2 = new CButton;
        b2->CreateEx(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT {320, 70, 400, 96}, this, IDCANCEL);
        CenterWindow();
        edit->SetFocus();
        return FALSE;
    }
    void OnOK() override
    {
        value = edit->GetWindowText().str();
        accepted = true;
        CDialog::OnOK();
    }
};

bool askPath(const char *kind, const std::string &title, const std::string &label, const std::string &ok,
             std::string &out)
{
    if (winapi::takeAnswer(kind, out))
        return !out.empty();
    if (winapi::headless())
        return false;
    PathPrompt p;
    p.label = label;
    p.ok = ok.empty() ? "OK" : ok;
    DLGTEMPLATE t {WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 0, 0, 0};
    p.title = title;
    p.InitModalIndirect(&t, AfxGetMainWnd());
    p.DoModal();
    out = p.value;
    return p.accepted && !out.empty();
}
}  // namespace

static int tFileDialogCreate(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char *flagOpts[] = {"-filemustexist", "-multiselect", "-createprompt", "-showreadonly", "-nochangedir",
                                     "-nolongnames", "-nonetworkbutton", "-noreadonlyreturn", "-overwriteprompt",
                                     "-pathmustexist", "-readonly", "-savefile"};
    static const char *valueOpts[] = {"-readonlypref", "-filefilters", "-defaultfilter", "-title", "-okbuttontitle"};
    bool flags[12] = {false};
    std::string values[5];
    values[1] = "All Files (*.*)|*.*||";
    for (int i = 1; i < argc; i++) {
        bool matched = false;
        for (int f = 0; f < 12 && !matched; f++)
            if (prefixCI(argv[i], flagOpts[f]))
                flags[f] = matched = true;
        for (int v = 0; v < 5 && !matched; v++)
            if (prefixCI(argv[i], valueOpts[v]) && i + 1 < argc) {
                values[v] = argv[++i];
                matched = true;
            }
        if (!matched) {
            Tcl_AppendResult(interp, "unrecognized option \"", argv[i], "\n", WRONG_USAGE_STRING, "\"", argv[0], " ",
                             "[-savefile] ", "[-filemustexist] ", "[-multiselect] ", "[-createprompt] ",
                             "[-showreadonly] ", "[-nochangedir] ", "[-nolongnames] ", "[-nonetworkbutton] ",
                             "[-noreadonlyreturn] ", "[-overwriteprompt] ", "[-pathmustexist] ", "[-readonly] ",
                             "[-filefilters] ", "[-readonlypref <linkvarname>] ", "[-okbuttontitle <titleString>] ",
                             "[-title <windowTitleCaption>] ", nullptr);
            return TCL_ERROR;
        }
    }
    bool multi = flags[1], save = flags[11];
    std::string chosen;
    char cwd[4096];
    bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
    bool ok = askPath("file", values[3], save ? "Save as:" : "File to open:", values[4], chosen);
    // what a timer or file handler left in the result while the dialog was
    // up is none of this command's answer
    Tcl_ResetResult(interp);
    if (flags[4] && haveCwd && chdir(cwd) != 0)
        return TCL_OK;  // the folder it came from is gone
    if (!ok)
        return TCL_OK;
    if (!values[0].empty() && !Tcl_SetVar(interp, values[0].c_str(), flags[10] ? "1" : "0", TCL_LEAVE_ERR_MSG))
        return TCL_ERROR;
    int n;
    const char **e;
    std::vector<std::string> paths;
    if (multi && Tcl_SplitList(interp, chosen.c_str(), &n, &e) == TCL_OK) {
        for (int i = 0; i < n; i++)
            if (*e[i])
                paths.push_back(e[i]);
        Tcl_Free((char *)e);
    } else {
        paths.push_back(chosen);
    }
    for (auto &p : paths) {
        size_t slash = p.rfind('/');
        std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
        if (!values[2].empty() && base.find('.') == std::string::npos)
            p += "." + values[2];
        Tcl_AppendElement(interp, p.c_str());
    }
    return TCL_OK;
}

static int tDirBrowseDialogCreate(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char *valueOpts[] = {"-file", "-initialdir", "-displaymessage", "-title"};
    std::string values[4];
    values[2] = "Please select a folder below:";
    for (int i = 1; i < argc; i++) {
        bool matched = false;
        for (int v = 0; v < 4 && !matched; v++)
            if (prefixCI(argv[i], valueOpts[v]) && i + 1 < argc) {
                values[v] = argv[++i];
                matched = true;
            }
        if (!matched && prefixCI(argv[i], "-dontgobelowdomain"))
            matched = true;
        if (!matched && prefixCI(argv[i], "-okbuttontitle") && i + 1 < argc) {
            i++;
            matched = true;
        }
        if (!matched) {
            Tcl_AppendResult(interp, "unrecognized option \"", argv[i], "\n", WRONG_USAGE_STRING, "\"", argv[0], " ",
                             "[-file <file to search>] ", "[-initialdir <initial directory to start>] ",
                             "[-title <windowTitleCaption>] ", "[-displaymessage <displayMessage>] ", nullptr);
            return TCL_ERROR;
        }
    }
    std::string folder;
    char cwd[4096];
    bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
    // a missing initial folder leaves the browser where it is
    bool moved = !values[1].empty() && chdir(values[1].c_str()) == 0;
    bool ok = askPath("folder", values[3], values[2], "OK", folder);
    Tcl_ResetResult(interp);  // as for files
    if (moved && haveCwd && chdir(cwd) != 0)
        return TCL_OK;
    if (!ok)
        return TCL_OK;
    if (!values[0].empty()) {
        // searching for a file: the folder counts only when it holds the file
        struct stat st;
        if (stat((folder + "/" + values[0]).c_str(), &st) != 0)
            return TCL_OK;
    }
    Tcl_SetResult(interp, (char *)folder.c_str(), TCL_VOLATILE);
    return TCL_OK;
}

// ---------------------------------------------------------------- help identifiers
int tHelpIdInfoSet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 5) {
        Tcl_SetResult(interp, (char *)"wrong # args: winscriptHelpIdInfoSet -mapfile <file> -mode <read | write>",
                      TCL_STATIC);
        return TCL_ERROR;
    }
    const char *file = nullptr;
    int mode = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        size_t n = strlen(argv[i]);
        if (n && !strncmp(argv[i], "-mapfile", n))
            file = argv[i + 1];
        else if (n && !strncmp(argv[i], "-mode", n)) {
            size_t m = strlen(argv[i + 1]);
            if (m && !strncmp(argv[i + 1], "read", m))
                mode = 0;
            else if (m && !strncmp(argv[i + 1], "write", m))
                mode = 1;
        }
    }
    if (!file || mode < 0) {
        Tcl_SetResult(interp, (char *)"wrong args: winscriptHelpIdInfoSet -mapfile <file> -mode <read | write>",
                      TCL_STATIC);
        return TCL_ERROR;
    }
    if (!g_hidMgr.SetMapFileName(file, mode)) {
        Tcl_AppendResult(interp, "error: cannot use mapfile ", file, nullptr);
        return TCL_ERROR;
    }
    return TCL_OK;
}
int tHelpIdInfoGet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        Tcl_SetResult(interp, (char *)"wrong # args: winscriptHelpIdInfoGet -mapfile", TCL_STATIC);
        return TCL_ERROR;
    }
    size_t n = strlen(argv[1]);
    if (!n || strncmp(argv[1], "-mapfile", n)) {
        Tcl_SetResult(interp, (char *)"usage: winscriptHelpIdInfoGet -mapfile", TCL_STATIC);
        return TCL_ERROR;
    }
    Tcl_SetResult(interp, (char *)g_hidMgr.fileName.c_str(), TCL_VOLATILE);
    return TCL_OK;
}

// ---------------------------------------------------------------- groups
int tEnumerateFontFamilies(ClientData, Tcl_Interp *, int, const char **);
int tEnumerateFontSizes(ClientData, Tcl_Interp *, int, const char **);
int tGlobalFixedFontInfoSet(ClientData, Tcl_Interp *, int, const char **);
int tGlobalVariableFontInfoSet(ClientData, Tcl_Interp *, int, const char **);
int tSystemColorsEnumerate(ClientData, Tcl_Interp *, int, const char **);
int tColorFromRGBGet(ClientData, Tcl_Interp *, int, const char **);
int tAverageCharSizeGet(ClientData, Tcl_Interp *, int, const char **);
int tDialogUnitsToPixels(ClientData, Tcl_Interp *, int, const char **);
int tPixelsToDialogUnits(ClientData, Tcl_Interp *, int, const char **);

static const struct { const char *name; Tcl_CmdProc *proc; } g_ppTclAppCmds[] = {
    {"applicationTitleSet", tApplicationTitleSet}, {"applicationReturnCodeSet", tApplicationReturnCodeSet},
    {"applicationRegistryPathSet", tApplicationRegistryPathSet}, {"helpLaunch", tHelpLaunch},
    {"systemColorsEnumerate", tSystemColorsEnumerate}, {"colorFromRGBGet", tColorFromRGBGet},
    {"controlExists", tControlExists}, {"controlDestroy", tControlDestroy}, {"windowExists", tWindowExists},
    {"fileDialogCreate", tFileDialogCreate}, {"dirBrowseDialogCreate", tDirBrowseDialogCreate},
    {"averageCharSizeGet", tAverageCharSizeGet}, {"dialogUnitsToPixels", tDialogUnitsToPixels},
    {"pixelsToDialogUnits", tPixelsToDialogUnits}, {"dumpWinScriptCommands", Tcl_DumpCommandTypes},
    {"dumpWinScriptCtl", Tcl_DumpControlTypes}, {"dumpWinScriptOptions", Tcl_DumpOptionTypes},
};
static_assert(sizeof g_ppTclAppCmds / sizeof g_ppTclAppCmds[0] == 17);

void CreateAppRelatedAPI(Tcl_Interp *interp)
{
    for (auto &c : g_ppTclAppCmds)
        Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
}
void DeleteAppRelatedAPI(Tcl_Interp *interp)
{
    for (auto &c : g_ppTclAppCmds)
        Tcl_DeleteCommand(interp, c.name);
}
