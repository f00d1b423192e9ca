// Menus made from Tcl: command identifiers, the menu and item registries,
// accelerators, menu paths, item callbacks, and the twelve menu commands.
#include "winscript.h"

#include <cctype>
#include <cstring>
#include <strings.h>

static unsigned char nUserCmds[WINSCRIPT_USER_CMD_LAST - WINSCRIPT_USER_CMD_FIRST + 1];
static std::map<std::string, CWinScriptMenu *> g_globalMenuList;
static std::map<unsigned, CWinScriptMenu *> g_globalMenuItemList;
std::vector<ACCEL> CWinScriptMenu::globalAccelTable;
HACCEL CWinScriptMenu::hGlobalAccelTable = nullptr;

const std::map<std::string, CWinScriptMenu *> &WinScriptMenus() { return g_globalMenuList; }

unsigned WinScriptUserMenuStartIDGet() { return WINSCRIPT_USER_CMD_FIRST; }
unsigned WinScriptUserMenuEndIDGet() { return WINSCRIPT_USER_CMD_LAST; }
void InitializeGlobalCommandsArray() { memset(nUserCmds, 0, sizeof nUserCmds); }
static bool inRange(unsigned id) { return id >= WINSCRIPT_USER_CMD_FIRST && id <= WINSCRIPT_USER_CMD_LAST; }
unsigned ReserveCommandID(unsigned id)
{
    if (inRange(id))
        nUserCmds[id - WINSCRIPT_USER_CMD_FIRST] = 1;
    return id;
}
unsigned GetUniqueCommandID()
{
    for (unsigned i = 0; i < sizeof nUserCmds; i++)
        if (!nUserCmds[i]) {
            nUserCmds[i] = 1;
            return WINSCRIPT_USER_CMD_FIRST + i;
        }
    return 0;
}
void UnReserveCommandID(unsigned id)
{
    if (inRange(id))
        nUserCmds[id - WINSCRIPT_USER_CMD_FIRST] = 0;
}
bool IsCommandIDReserved(unsigned id) { return inRange(id) && nUserCmds[id - WINSCRIPT_USER_CMD_FIRST]; }

// ---------------------------------------------------------------- menu objects
CWinScriptMenu::CWinScriptMenu() {}
CWinScriptMenu::CWinScriptMenu(Tcl_Interp *interp, const char *text, UINT_PTR idOrHandle, const char *callback,
                               int submenu, HWND wnd, const char *name, int reserved)
    : interp_(interp)
{
    SetMenuString(text);
    SetCallback(callback);
    SetMenuWindow(wnd);
    SetMenuName(name);
    if (submenu) {
        handle_ = (HMENU)idOrHandle;
        handleFlag_ = 1;
    } else {
        id_ = (unsigned)idOrHandle;
        if (!reserved)
            ReserveCommandID(id_);
    }
    UpdateAcceleratorTable();
}
CWinScriptMenu::~CWinScriptMenu()
{
    if (!handleFlag_)
        UnReserveCommandID(id_);
    else if (handle_)
        DestroyMenu(handle_);
}
BOOL CWinScriptMenu::CreateChildMenu(BOOL popup)
{
    handle_ = popup ? CreatePopupMenu() : CreateMenu();
    handleFlag_ = handle_ ? 0 : 1;
    return handle_ != nullptr;
}
void CWinScriptMenu::SetMenuAccel(const ACCEL &a)
{
    accel_ = a;
    UpdateAcceleratorTable();
}
void CWinScriptMenu::UpdateAcceleratorTable()
{
    if (g_globalMenuItemList.empty())
        return;
    std::vector<ACCEL> table;
    for (auto &e : g_globalMenuItemList)
        if (e.second && e.second->accel_.fVirt && e.second->accel_.key)
            table.push_back(e.second->accel_);
    HACCEL h = table.empty() ? nullptr : CreateAcceleratorTable(table.data(), (int)table.size());
    if (hGlobalAccelTable)
        DestroyAcceleratorTable(hGlobalAccelTable);
    globalAccelTable = table;
    hGlobalAccelTable = h;
}
void CWinScriptMenu::DestroyGlobalAcceleratorTable()
{
    globalAccelTable.clear();
    if (hGlobalAccelTable)
        DestroyAcceleratorTable(hGlobalAccelTable);
    hGlobalAccelTable = nullptr;
}
HACCEL CWinScriptMenu::GetDynamicAccelaratorTable() { return hGlobalAccelTable; }

void AddMenuToGlobalList(const char *name, CWinScriptMenu *m) { if (name) g_globalMenuList[name] = m; }
void AddToGlobalMenuItems(unsigned id, CWinScriptMenu *i) { g_globalMenuItemList[id] = i; }
CWinScriptMenu *GetMenuFromGlobalList(const char *name)
{
    if (!name)
        return nullptr;
    auto it = g_globalMenuList.find(name);
    return it == g_globalMenuList.end() ? nullptr : it->second;
}
CWinScriptMenu *GetMenuItemFromGlobalList(unsigned id)
{
    auto it = g_globalMenuItemList.find(id);
    return it == g_globalMenuItemList.end() ? nullptr : it->second;
}
CWinScriptMenu *GetMenuItemFromGlobalList(HMENU h)
{
    for (auto &e : g_globalMenuList)
        if (e.second && e.second->HasHandle() && e.second->GetMenuHandle() == h)
            return e.second;
    return nullptr;
}
int RemoveMenuFromGlobalList(const char *name) { return name && g_globalMenuList.erase(name) ? 1 : 0; }
int RemoveMenuFromGlobalList(unsigned id) { return g_globalMenuItemList.erase(id) ? 1 : 0; }
int RemoveMenuFromGlobalList(HMENU h)
{
    for (auto it = g_globalMenuList.begin(); it != g_globalMenuList.end(); ++it)
        if (it->second && it->second->HasHandle() && it->second->GetMenuHandle() == h) {
            g_globalMenuList.erase(it);
            return 1;
        }
    return 0;
}
CWinScriptMenu *GetMenuFromName(const char *name) { return GetMenuFromGlobalList(name); }
void DeleteMenuFromName(const char *name)
{
    CWinScriptMenu *m = GetMenuFromGlobalList(name);
    if (!m)
        return;
    RemoveMenuFromGlobalList(name);
    delete m;
}
void CleanWinScriptMenuList()
{
    for (auto &e : g_globalMenuList)
        delete e.second;
    g_globalMenuList.clear();
    for (auto &e : g_globalMenuItemList)
        delete e.second;
    g_globalMenuItemList.clear();
}

BOOL OnUserMenuItem(unsigned id)
{
    CWinScriptMenu *item = GetMenuItemFromGlobalList(id);
    if (!item || !item->GetTclInterpreter() || item->GetCallback().IsEmpty())
        return FALSE;
    std::string s = item->GetCallback().str();
    Tcl_EvalWrapper(item->GetTclInterpreter(), s.c_str());
    return TRUE;
}

BOOL OnUpdateUserMenuItem(CCmdUI *ui)
{
    CWinScriptMenu *item = ui ? GetMenuItemFromGlobalList(ui->m_nID) : nullptr;
    if (!item || !item->GetTclInterpreter() || item->GetCallback().IsEmpty())
        return FALSE;
    Tcl_Interp *in = item->GetTclInterpreter();
    char id[32];
    snprintf(id, sizeof id, "%p", (void *)(uintptr_t)item->GetMenuId());
    Tcl_SetVar(in, "enableflag", "enb", TCL_GLOBAL_ONLY);
    Tcl_SetVar(in, "checkflag", "chk", TCL_GLOBAL_ONLY);
    Tcl_SetVar(in, "menuname", item->GetMenuName(), TCL_GLOBAL_ONLY);
    Tcl_SetVar(in, "menuidentifier", id, TCL_GLOBAL_ONLY);
    std::string s = item->GetCmdUICallback().str();
    Tcl_EvalWrapper(in, s.c_str());
    const char *e = Tcl_GetVar(in, "enableflag", TCL_GLOBAL_ONLY);
    const char *c = Tcl_GetVar(in, "checkflag", TCL_GLOBAL_ONLY);
    if (e && (e[0] == '0' || e[0] == '1'))
        ui->Enable(e[0] == '1');
    if (c && (c[0] == '0' || c[0] == '1'))
        ui->SetCheck(c[0] == '1');
    for (const char *v : {"enableflag", "checkflag", "menuname", "menuidentifier"})
        Tcl_UnsetVar(in, v, TCL_GLOBAL_ONLY);
    return FALSE;
}

void ProcessContextMenu(const char *name, HWND hwnd, CPoint p)
{
    CWinScriptMenu *m = GetMenuFromName(name);
    if (!m)
        return;
    UINT id = (UINT)TrackPopupMenu(m->GetMenuHandle(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, p.x, p.y, 0,
                                   hwnd, nullptr);
    CWinScriptMenu *item = GetMenuItemFromGlobalList(id);
    if (item && !item->GetCallback().IsEmpty())
        OnUserMenuItem(id);
    else if (item && item->GetMenuId() && AfxGetMainWnd())
        AfxGetMainWnd()->PostMessage(WM_COMMAND, item->GetMenuId(), 0);
}

// ---------------------------------------------------------------- accelerators and paths
BOOL ParseAccelerator(Tcl_Interp *interp, const char *text, ACCEL *accel)
{
    auto invalid = [&] {
        Tcl_AppendResult(interp, "Invalid accelerator sequence: \"", text ? text : "", "\"", nullptr);
        return FALSE;
    };
    if (!text || !*text)
        return invalid();
    int n;
    const char **words;
    if (Tcl_SplitList(interp, text, &n, &words) != TCL_OK) {
        Tcl_ResetResult(interp);
        return invalid();
    }
    BYTE flags = 0;
    WORD key = 0;
    bool bad = false;
    for (int i = 0; i < n && !key && !bad; i++) {
        std::string w = words[i];
        for (auto &c : w)
            c = (char)toupper((unsigned char)c);
        static const struct { const char *name; WORD vk; } named[] = {
            {"LEFT", VK_LEFT}, {"UP", VK_UP}, {"RIGHT", VK_RIGHT}, {"DOWN", VK_DOWN}, {"HOME", VK_HOME},
            {"PRIOR", VK_PRIOR}, {"NEXT", VK_NEXT}, {"INSERT", VK_INSERT}, {"DELETE", VK_DELETE},
        };
        if (w == "CTRL") flags |= FCONTROL;
        else if (w == "ALT") flags |= FALT;
        else if (w == "SHIFT") flags |= FSHIFT;
        else if (w.size() == 1) key = (WORD)(unsigned char)w[0];
        else if (w[0] == 'F' && w.size() > 1 && isdigit((unsigned char)w[1])) {
            char *end;
            long f = strtol(w.c_str() + 1, &end, 10);
            if (*end || f <= 0)
                bad = true;
            else
                key = (WORD)(f + 111);
        } else {
            bad = true;
            for (auto &k : named)
                if (w == k.name) {
                    key = k.vk;
                    bad = false;
                }
        }
    }
    Tcl_Free((char *)words);
    if (bad || !key)
        return invalid();
    accel->fVirt = flags | FVIRTKEY;
    accel->key = key;
    return TRUE;
}

static std::string itemText(HMENU m, int pos, int max)
{
    std::vector<char> buf(max + 1);
    GetMenuString(m, pos, buf.data(), max + 1, MF_BYPOSITION);
    return buf.data();
}

int FindMenuIndex(HMENU menu, const char *text)
{
    int n = GetMenuItemCount(menu);
    for (int i = 0; text && i < n; i++)
        if (itemText(menu, i, 511) == text)
            return i;
    return -1;
}

int GetMenuFromPath(Tcl_Interp *interp, HMENU &menu, const char *path, HMENU *submenu)
{
    if (submenu)
        *submenu = nullptr;
    if (!menu && AfxGetMainWnd())
        menu = AfxGetMainWnd()->GetMenu();
    if (!menu || !path || !*path)
        return -1;
    int n;
    const char **elems;
    if (Tcl_SplitList(interp, path, &n, &elems) != TCL_OK)
        return -1;
    HMENU cur = menu;
    int result = -1;
    for (int e = 0; e < n; e++) {
        int count = GetMenuItemCount(cur), found = -1;
        for (int i = 0; i < count; i++)
            if (itemText(cur, i, 500) == elems[e]) {
                found = i;
                break;
            }
        if (found < 0)
            continue;  // no such item here: the next element is tried in the same menu
        HMENU sub = GetSubMenu(cur, found);
        if (e < n - 1) {
            if (!sub) {
                result = -1;
                break;
            }
            cur = sub;
            continue;
        }
        result = found;
        menu = cur;
        if (submenu)
            *submenu = sub ? sub : cur;
    }
    Tcl_Free((char *)elems);
    return result;
}

// ---------------------------------------------------------------- commands
static bool isPrefix(const char *word, const char *full)
{
    size_t n = strlen(word);
    return n > 0 && strncasecmp(word, full, n) == 0;
}
static void redrawMainMenu()
{
    if (CWnd *m = AfxGetMainWnd())
        m->DrawMenuBar();
}
static void redraw(CWinScriptMenu *m)
{
    if (m && IsWindow(m->GetMenuWindow()))
        CWnd::FromHandle(m->GetMenuWindow())->DrawMenuBar();
    else
        redrawMainMenu();
}
static HMENU mainMenuBar() { return AfxGetMainWnd() ? AfxGetMainWnd()->GetMenu() : nullptr; }
// a position word: a number with C base prefixes, or an item text with -string
static int positionOf(HMENU m, const char *word, bool byString)
{
    if (byString)
        return FindMenuIndex(m, word);
    char *end;
    unsigned long v = strtoul(word, &end, 0);
    if (!*word || *end)
        return -1;
    return (int)v;
}

static int tMenuCreate(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 3 && argc != 4) {
        Tcl_AppendResult(interp, "wrong usage: should be \"", argv[0], "<parent window name> -name <menu name>", "\"",
                         nullptr);
        return TCL_ERROR;
    }
    if (!isPrefix(argv[1], "-name"))
        return TCL_ERROR;
    const char *name = argv[2];
    if (GetMenuFromGlobalList(name)) {
        Tcl_AppendResult(interp, " a menu with that name already exists.", nullptr);
        return TCL_ERROR;
    }
    auto *m = new CWinScriptMenu;
    if (!m->CreateChildMenu(argc == 4 && isPrefix(argv[3], "-context"))) {
        delete m;
        Tcl_AppendResult(interp, " menu creation failed!", nullptr);
        return TCL_ERROR;
    }
    m->SetMenuString(name);
    AddMenuToGlobalList(name, m);
    return TCL_OK;
}

static int insertMenuItem(Tcl_Interp *interp, int argc, const char **argv, bool insert)
{
    if (argc < 2) {
        if (insert)
            Tcl_AppendResult(interp, "wrong # args: should be \"", argv[0], " [-separator] [-accelerator <accelSpec>]",
                             " [-helpfile <helpFile> -helpid <helpId>", "  | -helpid <helpId>]",
                             " <string to search for> <string to insert>", " <callback procedure>\"", nullptr);
        else
            Tcl_AppendResult(interp, "wrong # args: should be \"", argv[0], " [-separator] [-accelerator <accelSpec>]",
                             " [-helpfile <helpFile> -helpid <helpId>", "  | -helpid <helpId>] ",
                             "<string to search for> <string to insert> ", "<callback procedure>\"", nullptr);
        return TCL_ERROR;
    }
    int i = 1;
    HMENU target = mainMenuBar();
    CWinScriptMenu *parent = GetMenuFromGlobalList(argv[1]);
    std::string path;
    if (parent) {
        target = parent->GetMenuHandle();
        path = std::string(parent->GetMenuPathString().c_str()) + " " + parent->GetMenuStringA().c_str();
        i = 2;
    }
    bool separator = false, popup = false, byString = false, before = false, after = false, top = false, bypath = false;
    const char *callback = "", *cmdui = "", *status = "", *name = nullptr, *accel = nullptr, *helpfile = "",
               *helpidText = nullptr, *menuid = nullptr;
    while (i < argc && argv[i][0] == '-') {
        const char *w = argv[i];
        const char **value = nullptr;
        if (isPrefix(w, "-separator")) separator = true;
        else if (isPrefix(w, "-popup")) popup = true;
        else if (isPrefix(w, "-string")) byString = true;
        else if (insert && isPrefix(w, "-before")) before = true;
        else if (insert && isPrefix(w, "-after")) after = true;
        else if (!insert && isPrefix(w, "-top")) top = true;
        else if (isPrefix(w, "-callback")) value = &callback;
        else if (isPrefix(w, "-cmduicallback")) value = &cmdui;
        else if (isPrefix(w, "-statusmessage")) value = &status;
        else if (isPrefix(w, "-name")) value = &name;
        else if (isPrefix(w, "-accelerator")) value = &accel;
        else if (isPrefix(w, "-helpfile")) value = &helpfile;
        else if (isPrefix(w, "-helpid")) value = &helpidText;
        else if (isPrefix(w, "-bypath")) bypath = true;
        else if (!strcmp(w, "-menuidentifier")) value = &menuid;
        else {
            Tcl_AppendResult(interp, "unrecognized option encountered ", w, nullptr);
            return TCL_ERROR;
        }
        i++;
        if (value) {
            if (i >= argc) {
                Tcl_AppendResult(interp, "no value given for option ", w, nullptr);
                return TCL_ERROR;
            }
            *value = argv[i++];
        }
    }
    (void)before;
    if ((!bypath && !parent) || !target) {
        Tcl_AppendResult(interp, "unable to find a menu with name \"", argv[1], "\"", nullptr);
        return TCL_ERROR;
    }
    int rest = argc - i;
    if (separator) {
        if (rest > (insert ? 1 : 0) + (bypath ? 1 : 0))
            return TCL_ERROR;
    } else if (rest != (bypath || insert ? 2 : 1)) {
        return TCL_ERROR;
    }
    const char *text = separator ? "" : argv[argc - 1];
    const char *posWord = insert || bypath ? (i < argc ? argv[i] : "0") : nullptr;
    int pos;
    HMENU into = target;
    if (bypath) {
        HMENU sub;
        pos = GetMenuFromPath(interp, into, posWord, &sub);
        if (pos >= 0 && !insert) {
            into = sub;
            pos = GetMenuItemCount(into);
        }
        int n;
        const char **elems;
        if (Tcl_SplitList(interp, posWord, &n, &elems) == TCL_OK) {
            for (int e = 0; e < n - ((after || popup) ? 1 : 0); e++)
                path += std::string(" ") + elems[e];
            Tcl_Free((char *)elems);
        }
    } else if (insert) {
        pos = separator && i >= argc ? 0 : positionOf(into, posWord, byString);
    } else {
        pos = top ? 0 : GetMenuItemCount(into);
    }
    if (pos == -1) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "unable to find the menu item \"", posWord ? posWord : "", "\"", nullptr);
        return TCL_ERROR;
    }
    if (after)
        pos++;
    if (separator) {
        InsertMenu(into, pos, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        redraw(parent);
        Tcl_ResetResult(interp);
        return TCL_OK;
    }
    unsigned id = 0;
    if (menuid && !popup) {
        // an identifier chosen by the script must be one of ours and free,
        // or it would replace another item and be released under it later
        int v;
        if (Tcl_GetInt(interp, menuid, &v) == TCL_OK) {
            if (!inRange((unsigned)v) || IsCommandIDReserved((unsigned)v)) {
                Tcl_ResetResult(interp);
                Tcl_AppendResult(interp, "menu identifier ", menuid, " is not free in the range 42301 to 48999",
                                 nullptr);
                return TCL_ERROR;
            }
            id = ReserveCommandID((unsigned)v);
        }
        Tcl_ResetResult(interp);
    }
    auto *item = new CWinScriptMenu;
    item->SetMenuHelpFile(helpfile);
    item->SetMenuStatusString(status);
    item->SetTclInterpreter(interp);
    char defName[32];
    if (popup) {
        item->CreateChildMenu(FALSE);
        item->SetParentMenu(parent);
        item->SetParentMenuHandle(into);
        snprintf(defName, sizeof defName, "%p", (void *)item->GetMenuHandle());
        item->SetMenuName(name ? name : defName);
        AddMenuToGlobalList(item->GetMenuName(), item);
    } else {
        if (!id)
            id = GetUniqueCommandID();
        item->SetMenuId(id);
        snprintf(defName, sizeof defName, "%p", (void *)(uintptr_t)id);
        item->SetMenuName(name ? name : defName);
        item->SetCallback(callback);
        item->SetCmdUICallback(cmdui);
        item->SetParentMenuHandle(into);
        item->SetParentMenu(parent);
        AddToGlobalMenuItems(id, item);
    }
    if (accel && *accel && !popup) {
        ACCEL a {0, 0, (WORD)id};
        if (ParseAccelerator(interp, accel, &a)) {
            a.cmd = (WORD)id;
            item->SetMenuAccel(a);
        }
    }
    item->SetMenuString(text);
    item->SetMenuPathString(path.c_str());
    int helpid = -1;
    if (helpidText && Tcl_GetInt(interp, helpidText, &helpid) != TCL_OK)
        helpid = -1;
    item->SetMenuHelpID(helpid > 0 ? (unsigned)helpid
                                   : (unsigned)g_hidMgr.GetHelpId(0x10000, path.c_str(), text));
    if (popup)
        InsertMenu(into, pos, MF_BYPOSITION | MF_POPUP, (UINT_PTR)item->GetMenuHandle(), text);
    else
        InsertMenu(into, pos, MF_BYPOSITION | MF_STRING, id, text);
    MENUITEMINFO mi {};
    mi.fMask = MIIM_DATA;
    mi.dwItemData = (uintptr_t)item;
    SetMenuItemInfo(into, id, FALSE, &mi);
    redraw(parent);
    Tcl_ResetResult(interp);
    Tcl_SetResult(interp, (char *)item->GetMenuName().c_str(), TCL_VOLATILE);
    return TCL_OK;
}
static int tMenuItemAppend(ClientData, Tcl_Interp *in, int c, const char **v) { return insertMenuItem(in, c, v, false); }
static int tMenuItemInsert(ClientData, Tcl_Interp *in, int c, const char **v) { return insertMenuItem(in, c, v, true); }

static int tMenuItemDelete(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 2) {
        Tcl_AppendResult(interp, "wrong # args: should be \"", argv[0], " <parentMenuName> [-before|-after] [<menuIndexorString>",
                         " [-string] [-separator] \"", nullptr);
        return TCL_ERROR;
    }
    int i = 1;
    CWinScriptMenu *named = GetMenuFromGlobalList(argv[1]);
    HMENU target = named ? named->GetMenuHandle() : mainMenuBar();
    if (named)
        i = 2;
    if (!target) {
        Tcl_AppendResult(interp, "unable to find a menu with that name", nullptr);
        return TCL_ERROR;
    }
    bool separator = false, bypath = false, byString = false;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (isPrefix(argv[i], "-separator")) separator = true;
        else if (isPrefix(argv[i], "-bypath")) bypath = true;
        else if (isPrefix(argv[i], "-string")) byString = true;
        else {
            Tcl_AppendResult(interp, "unrecognized option encountered ", argv[i], nullptr);
            return TCL_ERROR;
        }
    }
    if (!separator && i >= argc)
        return TCL_ERROR;
    const char *word = i < argc ? argv[i] : "0";
    HMENU holder = target;
    int pos;
    if (bypath)
        pos = GetMenuFromPath(interp, holder, word, nullptr);
    else
        pos = positionOf(holder, word, byString);
    if (separator && pos > 0)
        pos--;
    if (pos < 0 || pos >= GetMenuItemCount(holder)) {
        Tcl_AppendResult(interp, "unable to find the menu item to be deleted", nullptr);
        return TCL_ERROR;
    }
    if (HMENU sub = GetSubMenu(holder, pos)) {
        if (CWinScriptMenu *m = GetMenuItemFromGlobalList(sub)) {
            RemoveMenuFromGlobalList(sub);
            delete m;
        }
        for (auto it = g_globalMenuList.begin(); it != g_globalMenuList.end(); ++it)
            if (it->second && it->second->GetMenuHandle() == sub) {
                // the submenu's object goes with it; its handle goes with the item
                CWinScriptMenu *m = it->second;
                g_globalMenuList.erase(it);
                delete m;
                break;
            }
    } else {
        unsigned id = GetMenuItemID(holder, pos);
        if (CWinScriptMenu *m = GetMenuItemFromGlobalList(id)) {
            RemoveMenuFromGlobalList(id);
            delete m;
        }
    }
    DeleteMenu(holder, pos, MF_BYPOSITION);
    if (named)
        redraw(named);
    return TCL_OK;
}

static int tMenuCleanSeparators(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        Tcl_AppendResult(interp, "wrong # args: should be \"", argv[0], " <parentMenuName> ", nullptr);
        return TCL_ERROR;
    }
    CWinScriptMenu *m = GetMenuFromGlobalList(argv[1]);
    if (!m) {
        Tcl_AppendResult(interp, "unable to find a menu with that name", nullptr);
        return TCL_ERROR;
    }
    HMENU h = m->GetMenuHandle();
    int n = GetMenuItemCount(h);
    if (n < 0) {
        Tcl_AppendResult(interp, "GetMenuItemCount failed. ", nullptr);
        return TCL_ERROR;
    }
    auto isSep = [&](int p) {
        UINT s = GetMenuState(h, p, MF_BYPOSITION);
        return s != (UINT)-1 && (s & MF_SEPARATOR);
    };
    for (int p = 1; p < GetMenuItemCount(h);) {
        if (isSep(p) && isSep(p - 1)) {
            if (!DeleteMenu(h, p, MF_BYPOSITION)) {
                Tcl_AppendResult(interp, "DeleteMenu failed. ", nullptr);
                return TCL_ERROR;
            }
        } else {
            p++;
        }
    }
    return TCL_OK;
}

static void structure(HMENU h, Tcl_DString *ds)
{
    Tcl_DStringStartSublist(ds);
    int n = GetMenuItemCount(h);
    for (int i = 0; i < n; i++) {
        if (HMENU sub = GetSubMenu(h, i))
            structure(sub, ds);
        else
            Tcl_DStringAppendElement(ds, itemText(h, i, 511).c_str());
    }
    Tcl_DStringEndSublist(ds);
}

static int tMenuStructureGet(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        Tcl_AppendResult(interp, "wrong # args: should be \"", argv[0], " <menuName> ", nullptr);
        return TCL_ERROR;
    }
    CWinScriptMenu *m = GetMenuFromGlobalList(argv[1]);
    if (!m)
        return TCL_ERROR;
    Tcl_DString ds;
    Tcl_DStringInit(&ds);
    structure(m->GetMenuHandle(), &ds);
    Tcl_DStringResult(interp, &ds);
    return TCL_OK;
}

// The options of the state commands: only -string; false after a message.
static bool stringOption(Tcl_Interp *interp, int argc, const char **argv, int &i, bool &byString)
{
    byString = false;
    for (; i < argc && argv[i][0] == '-' && !isdigit((unsigned char)argv[i][1]); i++) {
        if (!isPrefix(argv[i], "-string")) {
            Tcl_AppendResult(interp, "unrecognized option encountered ", argv[i], nullptr);
            return false;
        }
        byString = true;
    }
    return true;
}

// menuName [-string] position: resolves to (menu, position); returns false with a message on errors
static int namedPosition(Tcl_Interp *interp, int argc, const char **argv, CWinScriptMenu *&m, int &pos, bool &given)
{
    m = GetMenuFromGlobalList(argv[1]);
    if (!m) {
        Tcl_AppendResult(interp, "unable to find a menu with that name", nullptr);
        return TCL_ERROR;
    }
    int i = 2;
    bool byString;
    if (!stringOption(interp, argc, argv, i, byString))
        return TCL_ERROR;
    given = i < argc;
    if (argc - i > 1)
        return TCL_ERROR;
    pos = given ? positionOf(m->GetMenuHandle(), argv[i], byString) : -1;
    return TCL_OK;
}

static int tMenuExists(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 2) {
        Tcl_SetResult(interp, (char *)(GetMenuFromGlobalList(argv[1]) ? "1" : "0"), TCL_STATIC);
        return TCL_OK;
    }
    if (argc < 2 || argc > 4) {
        Tcl_AppendResult(interp, "wrong usage: should be \"", argv[0], " <parentMenu> [-string] <indexOrMenu string>", "\"",
                         nullptr);
        return TCL_ERROR;
    }
    CWinScriptMenu *m;
    int pos;
    bool given;
    if (namedPosition(interp, argc, argv, m, pos, given) != TCL_OK)
        return TCL_ERROR;
    bool ok = given && pos >= 0 && pos < GetMenuItemCount(m->GetMenuHandle());
    Tcl_SetResult(interp, (char *)(ok ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}

static int stateQuery(Tcl_Interp *interp, int argc, const char **argv, UINT mask, bool enabledQuery)
{
    if (argc < 2 || argc > 4) {
        Tcl_AppendResult(interp, "wrong usage: should be \"", argv[0], " <parentMenu> [-string] <indexOrMenu string>", "\"",
                         nullptr);
        return TCL_ERROR;
    }
    CWinScriptMenu *m;
    int pos;
    bool given;
    if (namedPosition(interp, argc, argv, m, pos, given) != TCL_OK)
        return TCL_ERROR;
    if (argc == 2)
        return TCL_OK;
    if (!given)
        return TCL_ERROR;
    UINT s = pos < 0 ? (UINT)-1 : GetMenuState(m->GetMenuHandle(), pos, MF_BYPOSITION);
    if (s == (UINT)-1) {
        Tcl_AppendResult(interp, "unable to find the menu item.", nullptr);
        return TCL_ERROR;
    }
    bool set = (s & mask) != 0;
    // an enabled item answers "1": the query is about being enabled
    if (enabledQuery)
        set = !set;
    Tcl_SetResult(interp, (char *)(set ? "1" : "0"), TCL_STATIC);
    return TCL_OK;
}
static int tMenuItemEnabled(ClientData, Tcl_Interp *in, int c, const char **v)
{
    return stateQuery(in, c, v, MF_GRAYED | MF_DISABLED, true);
}
static int tMenuItemChecked(ClientData, Tcl_Interp *in, int c, const char **v) { return stateQuery(in, c, v, MF_CHECKED, false); }

static int tMenuItemEnable(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    CWinScriptMenu *named = argc > 1 ? GetMenuFromGlobalList(argv[1]) : nullptr;
    HMENU target = named ? named->GetMenuHandle() : mainMenuBar();
    if (!target) {
        Tcl_AppendResult(interp, "wrong usage: should be \"", argv[0], " [-bypath|-string] <menu name string|",
                         "menu item index|menu item path> <1 or 0>\"", nullptr);
        return TCL_ERROR;
    }
    int i = named ? 2 : 1;
    bool bypath = false, byString = false;
    for (; i < argc && argv[i][0] == '-' && !isdigit((unsigned char)argv[i][1]); i++) {
        if (isPrefix(argv[i], "-string")) byString = true;
        else if (isPrefix(argv[i], "-bypath")) bypath = true;
        else {
            Tcl_AppendResult(interp, "unrecognized option encountered ", argv[i], nullptr);
            return TCL_ERROR;
        }
    }
    if (!bypath && !named) {
        Tcl_AppendResult(interp, "unable to find that menu.", nullptr);
        return TCL_ERROR;
    }
    int rest = argc - i;
    if (rest < 1 || rest > 2)
        return TCL_ERROR;
    const char *flag = argv[argc - 1];
    if (flag[0] != '0' && flag[0] != '1') {
        Tcl_AppendResult(interp, "invalid flag, use 1 or 0", nullptr);
        return TCL_ERROR;
    }
    HMENU holder = target;
    int pos;
    if (rest == 1) {
        // the named menu itself, as an item of its parent menu
        holder = named->GetParentMenuHandle() ? named->GetParentMenuHandle() : mainMenuBar();
        pos = FindMenuIndex(holder, named->GetMenuStringA());
    } else if (bypath) {
        pos = GetMenuFromPath(interp, holder, argv[i], nullptr);
    } else {
        pos = positionOf(holder, argv[i], byString);
    }
    if (pos < 0 || pos >= GetMenuItemCount(holder)) {
        Tcl_AppendResult(interp, "unable to find the specified menu item", nullptr);
        return TCL_ERROR;
    }
    EnableMenuItem(holder, pos, MF_BYPOSITION | (flag[0] == '0' ? MF_GRAYED | MF_DISABLED : MF_ENABLED));
    if (rest == 1)
        redrawMainMenu();
    else
        redraw(named);
    return TCL_OK;
}

static int tMenuItemCheck(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 3 || argc > 5) {
        Tcl_AppendResult(interp, "wrong usage: should be \"", argv[0], " <menu string> <1 or 0>\"", nullptr);
        return TCL_ERROR;
    }
    CWinScriptMenu *m = GetMenuFromGlobalList(argv[1]);
    if (!m) {
        Tcl_AppendResult(interp, "unable to find a menu with that name", nullptr);
        return TCL_ERROR;
    }
    int i = 2;
    bool byString;
    if (!stringOption(interp, argc, argv, i, byString))
        return TCL_ERROR;
    const char *flag = argv[argc - 1];
    if (argc - i == 1) {
        if (flag[0] != '0' && flag[0] != '1') {
            Tcl_AppendResult(interp, "invalid flag, use 1 or 0", nullptr);
            return TCL_ERROR;
        }
        return TCL_OK;
    }
    if (argc - i < 2)
        return TCL_ERROR;
    HMENU h = m->GetMenuHandle();
    int pos = positionOf(h, argv[i], byString);
    UINT id = pos < 0 ? (UINT)-1 : GetMenuItemID(h, pos);
    if (pos < 0 || pos >= GetMenuItemCount(h) || id == (UINT)-1 || id == 0) {
        Tcl_AppendResult(interp, "unable to find the menu item that ", "need to be checked/unchecked ", nullptr);
        return TCL_ERROR;
    }
    if (flag[0] != '0' && flag[0] != '1') {
        Tcl_AppendResult(interp, "invalid flag, use 1 or 0", nullptr);
        return TCL_ERROR;
    }
    CheckMenuItem(h, pos, MF_BYPOSITION | (flag[0] == '1' ? MF_CHECKED : MF_UNCHECKED));
    return TCL_OK;
}

static int tMenuDelete(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        Tcl_AppendResult(interp, "wrong # args: should be \"", argv[0], " <menuName>", "\"", nullptr);
        return TCL_ERROR;
    }
    CWinScriptMenu *m = GetMenuFromGlobalList(argv[1]);
    if (!m) {
        Tcl_AppendResult(interp, "unable to find a menu with that name", nullptr);
        return TCL_ERROR;
    }
    RemoveMenuFromGlobalList(argv[1]);
    m->SetMenuString("");
    delete m;
    return TCL_OK;
}

static const struct { const char *name; Tcl_CmdProc *proc; } menuCmds[] = {
    {"menuCreate", tMenuCreate}, {"menuItemAppend", tMenuItemAppend}, {"menuItemInsert", tMenuItemInsert},
    {"menuItemDelete", tMenuItemDelete}, {"menuCleanSeparators", tMenuCleanSeparators},
    {"menuStructureGet", tMenuStructureGet}, {"menuExists", tMenuExists}, {"menuItemEnable", tMenuItemEnable},
    {"menuItemCheck", tMenuItemCheck}, {"menuDelete", tMenuDelete}, {"menuItemEnabled", tMenuItemEnabled},
    {"menuItemChecked", tMenuItemChecked},
};

void CreateMenuRelatedCmds(Tcl_Interp *interp)
{
    for (auto &c : menuCmds)
        Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
}
void DeleteMenuRelatedCmds(Tcl_Interp *interp)
{
    for (auto &c : menuCmds)
        Tcl_DeleteCommand(interp, c.name);
    DeleteAddedMenuItems_Interp(interp);
}
// Menus outlive the interpreter that made them; their scripts cannot, so
// items of a deleted interpreter stop running callbacks instead of using it.
void DeleteAddedMenuItems_Interp(Tcl_Interp *interp)
{
    for (auto &e : g_globalMenuList)
        if (e.second && e.second->GetTclInterpreter() == interp)
            e.second->SetTclInterpreter(nullptr);
    for (auto &e : g_globalMenuItemList)
        if (e.second && e.second->GetTclInterpreter() == interp)
            e.second->SetTclInterpreter(nullptr);
}
