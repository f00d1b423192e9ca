// The selections made before a load: which shared libraries of an
// executable the engine takes into the analysis, which modules it leaves
// out, and which object file goes to a target. Each selection object reads
// its stored lists, opens the load lists window with them, stores the
// user's choice when the window is left and hands the load back to the main
// window. At most one object of each kind lives at a time.
//
// Stored lists live in section "Initial" of a profile: for each kind
// ("DLL", "Module", "File") an included and an excluded list, each a length
// entry ("Included DLL length", the list's characters in decimal) and a list
// entry ("Included DLL list", every item followed by ";").
#pragma once

#include "appstate/appsel_flags.h"

#include <navsource/loadinfo.h>

class VOrdCollect;
class VString;

// The kinds of stored list, by their word in the entry names.
enum StoredListKind { kListDll = 0, kListModule = 1, kListFile = 2 };

// Reads one stored list of `file` (an open profile) into `c` as new kit
// strings; 0 and nothing added without a file name. The length entry
// bounds how much of the list is read, and what is read is bounded by the
// value actually stored: a length larger than the list, or negative, never
// reaches past it. An item without its closing ";" is dropped.
int read_stored_list(VOrdCollect *c, const char *file, StoredListKind kind, int included);
// Writes both lists of a kind to `file` and flushes it. An item holding
// ";" is left out with a fault line naming it.
void write_stored_lists(const char *file, StoredListKind kind, VOrdCollect *included, VOrdCollect *excluded);

// What the selections ask of the main window; unset: nothing happens.
struct LoadSelectionHooks {
    // Loads an executable, or a target load command.
    void (*select_loadexe)(const char *what) = nullptr;
    // The views' cursor while a selection is open (shape 18), and its reset.
    void (*setCursor)(int shape) = nullptr;
    void (*resetCursor)() = nullptr;
    // The program's top-level window, the load window's parent.
    VWindow *toplevel = nullptr;
    // The target server named at start ("" when none).
    const char *target_server = "";
};
LoadSelectionHooks &load_selection_hooks();

class AppDLLs : public LoadListOwner {
public:
    explicit AppDLLs(const char *exe);
    ~AppDLLs() override;
    AppDLLs(const AppDLLs &) = delete;
    AppDLLs &operator=(const AppDLLs &) = delete;

    int read_stored_dlls(VOrdCollect *c) const;
    static int read_stored_dlls(VOrdCollect *c, const char *file);
    void save_dll_info(VOrdCollect *included, VOrdCollect *excluded);
    void loadinfoexit(VOrdCollect *included, VOrdCollect *excluded, int ok) override;

    LoadInfo *window() const { return loadinfo; }
    const char *ini() const { return ini_file; }

private:
    char *ini_file = nullptr;
    LoadInfo *loadinfo = nullptr;
    int profile = -1;
    char *exe = nullptr;
};

class AppModules : public LoadListOwner {
public:
    explicit AppModules(const char *exe);
    ~AppModules() override;
    AppModules(const AppModules &) = delete;
    AppModules &operator=(const AppModules &) = delete;

    int read_stored_modules(VOrdCollect *c, int included) const;
    static int read_stored_modules(VOrdCollect *c, const char *file, int included);
    void save_module_info(VOrdCollect *included, VOrdCollect *excluded);
    void loadinfoexit(VOrdCollect *included, VOrdCollect *excluded, int ok) override;

private:
    char *ini_file = nullptr;
    int profile = -1;
};

class AppFiles : public LoadListOwner {
public:
    AppFiles();
    ~AppFiles() override;
    AppFiles(const AppFiles &) = delete;
    AppFiles &operator=(const AppFiles &) = delete;

    int read_stored_files(VOrdCollect *c, int included) const;
    void save_file_info(VOrdCollect *included, VOrdCollect *excluded);
    void loadinfoexit(VOrdCollect *included, VOrdCollect *excluded, int ok) override;

    LoadInfo *window() const { return loadinfo; }
    const char *command() const { return load_command; }

private:
    LoadInfo *loadinfo = nullptr;
    char *load_command = nullptr;
};

// The live selection object of each kind, or null.
extern AppDLLs *appdlls;
extern AppFiles *appfiles;
extern AppModules *appmodules;

// Starts the shared-library selection of an executable; when no window
// could be opened, the executable goes straight back to the main window.
void VizoAppDllsCreate(const char *exe);
// Starts the file selection of a target load, unless one is open.
void VizoAppFilesCreate();
// The file dialog's "Add Module": into the open file window, if any.
void VizoAppFileAdd(const char *file);
