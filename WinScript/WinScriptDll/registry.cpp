// Process-wide registries of commands, control types and options.
#include "winscript.h"

#include <cstring>

// Hands out numbers for commands, control types and options and keeps the maps that lead from
// names to numbers and back. Registering a new command or control type takes the lowest free slot
// of a byte table, fills a record and enters that one record in a by-name and a by-number map.
// Options get a number per full spelling and are then filed under a command and, below that, under
// a control. Lookups, the control factory and the Tcl dump commands read the same static maps.
// Number 0 is never handed out: it stands for failure or not found, and as a control number for
// the command itself.
static unsigned char g_uCmdTypeIds[1000];
static unsigned char g_uCtrlTypeIds[1000];
static unsigned char g_uOptnTypeIds[5000];
static std::map<std::string, CCommandTypeMap *> g_mapCmdNames;
static std::map<unsigned, CCommandTypeMap *> g_mapCmdTypes;
static std::map<std::string, CControlTypeMap *> g_mapCtrlNames;
static std::map<unsigned, CControlTypeMap *> g_mapCtrlTypes;
static std::map<std::string, unsigned> g_mapOptnNames;
static std::map<unsigned, std::string> g_mapOptnTypes;
static std::map<unsigned, CCommandOptions *> g_cmdTypsToCtrlTyps;

// These return the live maps, not copies: later registrations show through the references, and the
// record pointers in the command map are dead after CleanupRegisteredCommands.
const std::map<std::string, unsigned> &WinScriptOptionNames() { return g_mapOptnNames; }
const std::map<unsigned, std::string> &WinScriptOptionFullNames() { return g_mapOptnTypes; }
const std::map<std::string, CCommandTypeMap *> &WinScriptCommandNames() { return g_mapCmdNames; }

// The per-control records belong to this object. A null entry, which operator[] can create, does
// no harm to delete.
CCommandOptions::~CCommandOptions()
{
    for (auto &c : controls)
        delete c.second;
}

// lowest free slot of a reservation table, numbered from 1
template <size_t N> static unsigned reserveSlot(unsigned char (&slots)[N])
{
    // A released number is used again as soon as it is the lowest: with 1 to 3 taken and 2
    // released, the next call answers 2. A full table answers 0.
    for (size_t i = 0; i < N; i++)
        if (!slots[i]) {
            slots[i] = 1;
            return (unsigned)i + 1;
        }
    return 0;
}
// Numbers outside 1 to N are ignored, so passing on the 0 of a failed reservation changes nothing.
template <size_t N> static void setSlot(unsigned char (&slots)[N], unsigned n, unsigned char v)
{
    if (n >= 1 && n <= N)
        slots[n - 1] = v;
}

unsigned ReserveCmdType() { return reserveSlot(g_uCmdTypeIds); }
// Releasing frees only the slot; a record filed under the number stays in the maps.
void UnReserveCmdType(unsigned n) { setSlot(g_uCmdTypeIds, n, 0); }
unsigned ReserveCtrlType() { return reserveSlot(g_uCtrlTypeIds); }
void UnReserveCtrlType(unsigned n) { setSlot(g_uCtrlTypeIds, n, 0); }
unsigned GetAUniqueOptnType() { return reserveSlot(g_uOptnTypeIds); }
void ReserveOptnType(unsigned n) { setSlot(g_uOptnTypeIds, n, 1); }
void UnReserveOptnType(unsigned n) { setSlot(g_uOptnTypeIds, n, 0); }

unsigned RegisterCommand(const char *name, int kind, Tcl_Interp *interp)
{
    if (!name || !*name)
        return 0;
    // Registering a known name again answers its first number. The new kind and interp are
    // ignored, and AddNewCmd does not run a second time.
    auto it = g_mapCmdNames.find(name);
    if (it != g_mapCmdNames.end())
        return it->second->number;
    unsigned n = ReserveCmdType();
    if (!n)
        return 0;
    auto *rec = new CCommandTypeMap;
    rec->number = n;
    rec->name = name;
    rec->kind = kind;
    // Both maps share one record, and cleanup deletes it through the name map only. AddNewCmd
    // comes last, when the record can already be found by name and by number.
    g_mapCmdNames[name] = rec;
    g_mapCmdTypes[n] = rec;
    AddNewCmd(rec, interp);
    return n;
}
unsigned RegisterWndCommand(const char *name, Tcl_Interp *interp)
{
    return name && *name ? RegisterCommand(name, CMD_WINDOW, interp) : 0;
}
unsigned RegisterCtrlCommand(const char *name, Tcl_Interp *interp)
{
    return name && *name ? RegisterCommand(name, CMD_CONTROL, interp) : 0;
}
unsigned FindRegisteredCmd(const char *name)
{
    CCommandTypeMap *r = FindRegisteredCmdMap(name);
    return r ? r->number : 0;
}
CCommandTypeMap *FindRegisteredCmdMap(const char *name)
{
    if (!name || !*name)
        return nullptr;
    auto it = g_mapCmdNames.find(name);
    return it == g_mapCmdNames.end() ? nullptr : it->second;
}
CCommandTypeMap *FindRegisteredCmdMap(unsigned n)
{
    auto it = g_mapCmdTypes.find(n);
    return n == 0 || it == g_mapCmdTypes.end() ? nullptr : it->second;
}
void CleanupRegisteredCommands()
{
    // Delete through one map only, since the other holds the same pointers. The slots stay taken,
    // so without a full reset later commands do not get these numbers again.
    for (auto &r : g_mapCmdNames)
        delete r.second;
    g_mapCmdNames.clear();
    g_mapCmdTypes.clear();
}

unsigned RegisterControl(const char *name, WinScriptCtrlCreateFn create, void *)
{
    // Unlike a command, a control name that is already registered is refused with 0.
    // FindControlType answers 0 for a null name, so this check may stand before the null test.
    if (FindControlType(name))
        return 0;
    if (!name || !*name || !create)
        return 0;
    unsigned n = ReserveCtrlType();
    if (!n)
        return 0;
    auto *rec = new CControlTypeMap;
    rec->number = n;
    rec->name = name;
    rec->create = create;
    g_mapCtrlNames[name] = rec;
    g_mapCtrlTypes[n] = rec;
    return n;
}
unsigned FindControlType(const char *name)
{
    if (!name || !*name)
        return 0;
    auto it = g_mapCtrlNames.find(name);
    return it == g_mapCtrlNames.end() ? 0 : it->second->number;
}
CWinScriptCtrlHelper *ControlTypeCreate(unsigned type, HWND parent, Tcl_Interp *interp)
{
    if (!type || !IsWindow(parent) || !interp)
        return nullptr;
    // An unknown type is the one failure here that leaves a message in the interpreter; bad
    // arguments and a null from the factory return null without one.
    auto it = g_mapCtrlTypes.find(type);
    if (it == g_mapCtrlTypes.end()) {
        Tcl_AppendResult(interp, "internal WinScript error", nullptr);
        return nullptr;
    }
    CWinScriptCtrlHelper *h = it->second->create();
    if (!h)
        return nullptr;
    h->ControlType() = it->second->number;
    return h;
}
void CleanupRegisteredControls()
{
    for (auto &r : g_mapCtrlNames)
        delete r.second;
    g_mapCtrlNames.clear();
    g_mapCtrlTypes.clear();
}

static CCommandOptions *commandOptions(unsigned command, unsigned control)
{
    // The reference lets the new record be stored straight into the map. Only the control of the
    // first call gets its entry here; callers add entries for later controls themselves.
    CCommandOptions *&co = g_cmdTypsToCtrlTyps[command];
    if (!co) {
        co = new CCommandOptions;
        co->controls[control] = new CCtrlCommandOptions;
    }
    return co;
}

unsigned WinScriptRegisterOption(unsigned command, unsigned control, const char *spelling, unsigned kind, int required)
{
    if (!spelling || !*spelling)
        return 0;
    // The bar marks the shortest abbreviation: "back|ground" gives the full name "background" and
    // also stores "back", "backg" and so on up to "backgroun", all with the same number. A later
    // option that shares an abbreviation takes it over.
    std::string sp = spelling, full;
    for (char c : sp)
        if (c != '|')
            full += c;
    unsigned n;
    auto known = g_mapOptnNames.find(full);
    if (known != g_mapOptnNames.end()) {
        n = known->second;
    } else {
        n = GetAUniqueOptnType();
        if (!n)
            return 0;
        g_mapOptnTypes[n] = full;
        size_t bar = sp.find('|');
        if (bar != std::string::npos)
            for (size_t len = bar; len < full.size(); len++)
                g_mapOptnNames[full.substr(0, len)] = n;
        g_mapOptnNames[full] = n;
    }
    CCommandOptions *co = commandOptions(command, control);
    // Control 0 files the option with the command itself, any other number with that control's
    // record.
    std::map<unsigned, unsigned> *req = &co->required, *opt = &co->optional;
    if (control) {
        CCtrlCommandOptions *&cc = co->controls[control];
        if (!cc)
            cc = new CCtrlCommandOptions;
        req = &cc->required;
        opt = &cc->optional;
    }
    (required ? *req : *opt).emplace(n, kind);  // an entry already there keeps its kind
    return n;
}

unsigned WinScriptRegisterOption(const char *command, unsigned control, const char *spelling, unsigned kind, int required)
{
    if (!spelling || !*spelling)
        return 0;
    return WinScriptRegisterOption(FindRegisteredCmd(command), control, spelling, kind, required);
}

int WinScriptRegisterValue(unsigned command, unsigned control, int count)
{
    CCommandOptions *co = commandOptions(command, control);
    if (!control) {
        // Counts add up over calls: registering 1 and then 2 leaves 3.
        co->valueCount += count;
        return 1;
    }
    CCtrlCommandOptions *&cc = co->controls[control];
    if (!cc)
        cc = new CCtrlCommandOptions;
    cc->valueCount += count;
    return 1;
}
int WinScriptRegisterValue(const char *command, unsigned control, int count)
{
    // An unknown command name is refused here, before any record is created.
    unsigned n = FindRegisteredCmd(command);
    if (!n)
        return 0;
    return WinScriptRegisterValue(n, control, count);
}

int FindCmdOptions(unsigned command, CCommandOptions **out)
{
    // On failure *out is left untouched, so callers must test the result first.
    auto it = g_cmdTypsToCtrlTyps.find(command);
    if (it == g_cmdTypsToCtrlTyps.end())
        return 0;
    *out = it->second;
    return 1;
}
int FindCtrlCmdOptions(unsigned command, unsigned control, CCtrlCommandOptions **out)
{
    CCommandOptions *co;
    if (!FindCmdOptions(command, &co))
        return 0;
    auto it = co->controls.find(control);
    if (it == co->controls.end() || !it->second)
        return 0;
    *out = it->second;
    return 1;
}
void CleanupRegisteredOptions()
{
    for (auto &c : g_cmdTypsToCtrlTyps)
        delete c.second;
    g_cmdTypsToCtrlTyps.clear();
    // The spellings in g_mapOptnNames stay until the full reset and keep their numbers.
    g_mapOptnTypes.clear();
}

void WinScriptRegistriesReset()
{
    // The records go first, then the slots; clearing the slots makes numbering start at 1 again.
    CleanupRegisteredOptions();
    CleanupRegisteredCommands();
    CleanupRegisteredControls();
    g_mapOptnNames.clear();
    memset(g_uCmdTypeIds, 0, sizeof g_uCmdTypeIds);
    memset(g_uCtrlTypeIds, 0, sizeof g_uCtrlTypeIds);
    memset(g_uOptnTypeIds, 0, sizeof g_uOptnTypeIds);
}

// ---------------------------------------------------------------- dump commands
static bool prefixOf(const char *word, const char *full)
{
    // Ignores case and accepts any leading part, so "-BY" matches "-byname", and so does an empty
    // word. A word longer than the full one fails.
    return strncasecmp(word, full, strlen(word)) == 0;
}

template <class M, class F> static void dumpPairs(Tcl_Interp *interp, const M &map, F element)
{
    // Builds a Tcl list of pairs in map order, such as "{1 open} {2 close}".
    bool first = true;
    for (auto &e : map) {
        std::string s = element(e);
        Tcl_AppendResult(interp, first ? "" : " ", "{", s.c_str(), "}", nullptr);
        first = false;
    }
}

int Tcl_DumpCommandTypes(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 2 && prefixOf(argv[1], "-byname"))
        dumpPairs(interp, g_mapCmdNames, [](auto &e) { return e.first + " " + std::to_string(e.second->number); });
    else
        dumpPairs(interp, g_mapCmdTypes, [](auto &e) { return std::to_string(e.first) + " " + e.second->name.str(); });
    return TCL_OK;
}
int Tcl_DumpControlTypes(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc == 2 && prefixOf(argv[1], "-byname"))
        dumpPairs(interp, g_mapCtrlNames, [](auto &e) { return e.first + " " + std::to_string(e.second->number); });
    else
        dumpPairs(interp, g_mapCtrlTypes, [](auto &e) { return std::to_string(e.first) + " " + e.second->name.str(); });
    return TCL_OK;
}
int Tcl_DumpOptionTypes(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    // By name, each stored abbreviation gets its own pair; by number, an option shows once with
    // its full name.
    if (argc == 2 && prefixOf(argv[1], "-byname"))
        dumpPairs(interp, g_mapOptnNames, [](auto &e) { return e.first + " " + std::to_string(e.second); });
    else if (argc == 2 && (prefixOf(argv[1], "-bycommand") || prefixOf(argv[1], "-bycontrol")))
        Tcl_AppendResult(interp, "unimplemented", nullptr);
    else
        dumpPairs(interp, g_mapOptnTypes, [](auto &e) { return std::to_string(e.first) + " " + e.second; });
    return TCL_OK;
}
