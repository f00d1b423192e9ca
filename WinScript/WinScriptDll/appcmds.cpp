// The application and miscellaneous command groups: title, return code,
// registry path, help, existence tests, file and folder choosers; font and
// help-identifier commands; the registry dumps.
#include "winscript.h"
#include "filedialog.h"
// (the choosers take an answer a test queued for them, as the layer's own
// prompts do)
#include "winapi/testing.h"

#include <cstring>
#include <strings.h>
#include <sys/stat.h>

// Implements a table of script commands and binds them to a Tcl interpreter; CreateAppRelatedAPI
// and DeleteAppRelatedAPI walk that same table. A handler checks its words, acts through the
// application object, the window helpers or a dialog, and leaves its answer or its message in the
// interpreter's result. Both choosers go through runChooser, which decides whether a dialog is
// shown at all. The return code below is one value for the process, whichever interpreter sets it.
// The two help-identifier handlers are outside the table and have external linkage, so that other
// code can bind them.
static int g_iRetValue = 0;
void ApplicationReturnCodeSet(int code) { g_iRetValue = code; }
int ApplicationReturnCodeGet() { return g_iRetValue; }

// Whether w is a case-blind abbreviation of full. An empty word is refused first, since a
// comparison over zero characters would match everything. A word longer than full fails at full's
// terminator: "-MULTI" fits "-multiselect", "-readonlyp" does not fit "-readonly".
static bool prefixCI(const char *w, const char *full) { return *w && strncasecmp(w, full, strlen(w)) == 0; }
// Opens a quotation mark before the command name and leaves closing it to the synopsis, which is
// why the callers' texts end in \". Returns TCL_ERROR so that a handler can report and leave in
// one statement.
static int usage(Tcl_Interp *interp, const char *cmd, const char *synopsis)
{
    Tcl_AppendResult(interp, WRONG_USAGE_STRING, "\"", cmd, " ", synopsis, nullptr);
    return TCL_ERROR;
}

static int tApplicationTitleSet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2 || !argv[1])
        return usage(interp, argv[0], "<title>\"");
    // Without an application object the title is dropped and the command still succeeds.
    if (AfxGetApp())
        AfxGetApp()->m_pszAppName = argv[1];
    return TCL_OK;
}
static int tApplicationReturnCodeSet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2)
        return usage(interp, argv[0], "<returnCode>\"");
    int code;
    // A word that is no integer sets the code to -1 before the command fails, so an earlier code
    // does not survive a bad call. Tcl_GetInt has already put its message in the result.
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
    // "index" needs its fourth word too, although the value is not used for that kind.
    if (argc != 4 && argc != 5)
        return bad();
    // The first row that fits wins, so order decides between abbreviations: "c" and "context" both
    // give HELP_CONTEXT, and "contextp" is the shortest word that reaches HELP_CONTEXTPOPUP. The
    // bound 5 is the number of rows and has to follow the table.
    int k = -1;
    for (int i = 0; i < 5 && k < 0; i++)
        if (prefixCI(argv[1], kinds[i].word))
            k = i;
    if (k < 0)
        return bad();
    struct stat st;
    // The file is tested under its plain name, before a secondary window's name is added to it
    // below; the combined text would not be found on disk.
    if (!*argv[2] || stat(argv[2], &st) != 0) {
        Tcl_AppendResult(interp, "Unable to open helpfile \"", argv[2], "\"", nullptr);
        return TCL_ERROR;
    }
    // What data holds depends on the kind: a number for the two context kinds, the address of the
    // script's own word for keyword and search, and 0 for index.
    uintptr_t data = 0;
    if (kinds[k].cmd == HELP_CONTEXT || kinds[k].cmd == HELP_CONTEXTPOPUP) {
        int v;
        if (Tcl_GetInt(interp, argv[3], &v) != TCL_OK)
            return TCL_ERROR;
        data = (uintptr_t)v;
    } else if (kinds[k].cmd != HELP_FINDER) {
        data = (uintptr_t)argv[3];
    }
    // WinHelp takes a secondary window as part of the file name: "guide.hlp" with "Steps" becomes
    // "guide.hlp>Steps". An empty fifth word adds nothing.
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
    // The title search needs all three words. With two, "-title" itself is looked up as a window
    // name.
    if (argc == 3 && prefixCI(argv[1], "-title")) {
        Tcl_SetResult(interp, (char *)(FindWindowByTitle(argv[2]) ? "1" : "0"), TCL_STATIC);
        return TCL_OK;
    }
    if (argc != 2)
        return usage(interp, argv[0], "[-title] <windowName>\"");
    CWinScriptWndHelper *w;
    // A name that does not resolve is an answer here and not an error, so the parser's message is
    // cleared before "0" is set. w is looked at only when err is 0.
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
    // As for windows, but a name that resolves without yielding a control also answers "0".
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
    // The name is copied into a local first, because removing the control may destroy the helper
    // it came from.
    CString name = c->StringId();
    w->RemoveControl(name, 1);
    return TCL_OK;
}

// ---------------------------------------------------------------- choosers
namespace {
// Runs a chooser, unless an answer of `kind` ("file" or "folder") was
// queued for it or there is no display to show it on; the chosen paths, or
// none when it was cancelled.
std::vector<std::string> runChooser(const char *kind, CFileDialog &d, bool multi)
{
    std::vector<std::string> out;
    std::string queued;
    // A queued answer comes before the display test, so it is honoured with or without a display.
    // An empty one returns no paths, just as a cancelled dialog does.
    if (winapi::takeAnswer(kind, queued)) {
        int n;
        const char **e;
        // With multi the queued text is read as a Tcl list: "/a/x /a/y" gives two paths, while
        // without multi it is one path containing a space. Text that is no valid list falls
        // through and is taken whole. The null interpreter keeps Tcl from writing a message.
        if (multi && Tcl_SplitList(nullptr, queued.c_str(), &n, &e) == TCL_OK) {
            for (int i = 0; i < n; i++)
                if (*e[i])
                    out.push_back(e[i]);
            // Tcl_SplitList puts the array and its strings in one block, so this single call frees
            // both; the paths were copied into out before it.
            Tcl_Free((char *)e);
        } else if (!queued.empty()) {
            out.push_back(queued);
        }
        return out;
    }
    // The display test stands first, so DoModal is not reached without a display.
    if (winapi::headless() || d.DoModal() != IDOK)
        return out;
    for (auto &p : d.GetPathNames())
        if (!p.empty())
            out.push_back(p);
    return out;
}
}  // namespace

static int tFileDialogCreate(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    // Searched from the top, and the first fit wins: "-no" means "-nochangedir", "-file" means
    // "-filemustexist". The rows with flag 0 change no bit through the table; they are handled by
    // name in the loop.
    static const struct { const char *name; DWORD flag; } flagOpts[] = {
        {"-filemustexist", OFN_FILEMUSTEXIST}, {"-multiselect", OFN_ALLOWMULTISELECT},
        {"-createprompt", OFN_CREATEPROMPT}, {"-showreadonly", 0}, {"-nochangedir", OFN_NOCHANGEDIR},
        {"-nolongnames", OFN_NOLONGNAMES}, {"-nonetworkbutton", OFN_NONETWORKBUTTON},
        {"-noreadonlyreturn", OFN_NOREADONLYRETURN}, {"-overwriteprompt", OFN_OVERWRITEPROMPT},
        {"-pathmustexist", OFN_PATHMUSTEXIST}, {"-readonly", OFN_READONLY}, {"-savefile", 0}};
    // The positions here are the indices into values used further down, so the two must be changed
    // together.
    static const char *valueOpts[] = {"-readonlypref", "-filefilters", "-defaultfilter", "-title", "-okbuttontitle"};
    // The read-only box is hidden unless "-showreadonly" clears this bit again.
    DWORD flags = OFN_HIDEREADONLY;
    bool save = false;
    std::string values[5];
    // Filters are pairs of label and pattern separated by bars, with a double bar at the end.
    values[1] = "All Files (*.*)|*.*||";
    for (int i = 1; i < argc; i++) {
        bool matched = false;
        for (auto &f : flagOpts)
            if (!matched && prefixCI(argv[i], f.name)) {
                matched = true;
                flags |= f.flag;
                if (!strcmp(f.name, "-showreadonly"))
                    flags &= ~(DWORD)OFN_HIDEREADONLY;
                else if (!strcmp(f.name, "-savefile"))
                    save = true;
            }
        // Values are tried only after the flags, so "-readonly" is the flag and "-readonlyp" the
        // shortest form of "-readonlypref"; likewise "-filef" for "-filefilters". A value option
        // standing last has nothing to take and ends as unrecognized.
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
    bool multi = (flags & OFN_ALLOWMULTISELECT) != 0;
    // The first flag is true for opening and false for saving. An empty "-defaultfilter" is handed
    // over as null, meaning no default extension.
    CWinScriptFileDialog d(interp, !save, values[2].empty() ? nullptr : values[2].c_str(), flags, values[1].c_str(),
                           AfxGetMainWnd());
    d.title_ = values[3];
    d.okTitle_ = values[4];
    std::vector<std::string> paths = runChooser("file", d, multi);
    // what a timer or file handler left in the result while the dialog was
    // up is none of this command's answer
    Tcl_ResetResult(interp);
    // Cancelling is a success with an empty result, and the linked variable keeps its old value.
    if (paths.empty())
        return TCL_OK;
    bool readOnly = d.GetReadOnlyPref() != 0;
    // Written only when a name was given; if Tcl refuses the write, the command fails with Tcl's
    // message and returns no paths.
    if (!values[0].empty() && !Tcl_SetVar(interp, values[0].c_str(), readOnly ? "1" : "0", TCL_LEAVE_ERR_MSG))
        return TCL_ERROR;
    for (auto &p : paths) {
        size_t slash = p.rfind('/');
        std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
        // The default extension goes only to names without a dot, and only the part after the last
        // slash is examined: with "txt", "/tmp.d/report" becomes "/tmp.d/report.txt", while
        // "/tmp/notes.md" stays as it is.
        if (!values[2].empty() && base.find('.') == std::string::npos)
            p += "." + values[2];
        // Added as list elements, so a path with spaces remains one element for the script, even
        // when it is the only path.
        Tcl_AppendElement(interp, p.c_str());
    }
    return TCL_OK;
}

static int tDirBrowseDialogCreate(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    static const char *valueOpts[] = {"-file", "-initialdir", "-displaymessage", "-title"};
    std::string values[4];
    for (int i = 1; i < argc; i++) {
        bool matched = false;
        // Value options are tried before the two words below. "-d" followed by another word is
        // therefore "-displaymessage", while "-d" standing last is taken as "-dontgobelowdomain".
        for (int v = 0; v < 4 && !matched; v++)
            if (prefixCI(argv[i], valueOpts[v]) && i + 1 < argc) {
                values[v] = argv[++i];
                matched = true;
            }
        if (!matched && prefixCI(argv[i], "-dontgobelowdomain"))
            matched = true;
        // Accepted without effect, but its value must be stepped over or the next round would read
        // it as an option.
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
    CFileDialog d(TRUE, nullptr, nullptr, 0, nullptr, AfxGetMainWnd());
    // Turns the file dialog into a folder chooser.
    d.folders_ = true;
    d.searchFile_ = values[0];
    d.initialDir_ = values[1];
    d.prompt_ = values[2];
    d.title_ = values[3];
    std::vector<std::string> chosen = runChooser("folder", d, false);
    Tcl_ResetResult(interp);  // as for files
    if (chosen.empty())
        return TCL_OK;
    if (!values[0].empty()) {
        // searching for a file: the folder counts only when it holds the file
        struct stat st;
        // Only the chosen folder itself is looked into, not the folders below it. When the file is
        // not there the command succeeds with an empty result, which a script cannot tell from a
        // cancelled dialog.
        if (stat((chosen[0] + "/" + values[0]).c_str(), &st) != 0)
            return TCL_OK;
    }
    // chosen ends with this function, so Tcl is told to make its own copy.
    Tcl_SetResult(interp, (char *)chosen[0].c_str(), TCL_VOLATILE);
    return TCL_OK;
}

// ---------------------------------------------------------------- help identifiers
int tHelpIdInfoSet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    // Five words are the command and two option pairs, so both options are required.
    if (argc != 5) {
        Tcl_SetResult(interp, (char *)"wrong # args: winscriptHelpIdInfoSet -mapfile <file> -mode <read | write>",
                      TCL_STATIC);
        return TCL_ERROR;
    }
    const char *file = nullptr;
    int mode = -1;
    // The pairs may come in either order. Abbreviations are case-sensitive here, and "-m" counts
    // as "-mapfile", so the mode needs at least "-mo". Giving one option twice leaves the other
    // unset and is caught below.
    for (int i = 1; i + 1 < argc; i += 2) {
        size_t n = strlen(argv[i]);
        if (n && !strncmp(argv[i], "-mapfile", n))
            file = argv[i + 1];
        else if (n && !strncmp(argv[i], "-mode", n)) {
            // "r" is enough for read (0) and "w" for write (1); another word leaves mode at its
            // earlier value, -1 unless a pair before it set one.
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
    // Copied by Tcl, so a later change of the map file does not alter a result already given.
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
// Stops the build when a row is added or removed without changing this number as well.
static_assert(sizeof g_ppTclAppCmds / sizeof g_ppTclAppCmds[0] == 17);

// The handlers get no client data and no delete procedure, so removing a command leaves nothing to
// free.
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
