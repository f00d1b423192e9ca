// The file list window: the source files of the loaded project, or of one
// module, one file name a line. The user filters the list by a pattern the
// engine matches, edits a file, opens the functions of a file and searches
// a pattern in the selected files. The display manager keeps the project's
// list; a module's list belongs to the module list that opened it.
#pragma once

#include <navinfo/info.h>
#include <navlists/listwindows.h>
#include <navinfo/methodinfo.h>
#include <model/pio.h>
#include <navviews/menus.h>

#include <functional>
#include <string>
#include <vector>

class ApdFIFPosns;
class ApdFiles;
class ApdFile;
class ApdModule;
class DisplayMgr;
class FindInFileInfo;
class DisplayView;
class FileInfo;
class SymbolInfo;

// The window that opened a module's file list and is told when it closes.
class FileInfoOwner {
public:
    virtual ~FileInfoOwner() = default;
    virtual void delete_fileinfo(FileInfo *window) = 0;
};

class FileInfo : public Info, public ListBoxOwner, public MethodInfoOwner {
    V_DECLARE_CLASS(FileInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    FileInfo();
    // The project's files (the window takes over `files`; null: none).
    FileInfo(ApdFiles *files, VWindow *parent, DisplayMgr *dm);
    // The files of one module, for the module list that opens it.
    FileInfo(ApdFiles *files, VWindow *parent, DisplayMgr *dm, FileInfoOwner *opener, const char *modname,
             Sp<ApdModule> module);
    ~FileInfo() override;

    static void getsize(int *x, int *y, int *w, int *h);
    void savesize();
    // What closing writes to the profile: the place and size of the window
    // and of the windows it keeps.
    void save_places();
    void fill_listbox();
    // Selects the line of the file of that 64-bit id (none when not listed).
    void showfile(long long file);

    // The selected line for the commands: 0 (after a warning) with none or
    // several selected.
    int check_selected();
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;

    long filter_changed(VObject &);
    long grep_changed(VObject &);
    long nonpopup_editfile(VObject &);
    long nonpopup_function_list(VObject &);
    long nonpopup_enum_symbol(VObject &);
    long nonpopup_const_symbol(VObject &);
    long nonpopup_macro_symbol(VObject &);
    long editfile(VObject &);
    long function_list(VObject &);
    // The file in a Source View of its own, from its first line: its
    // stop points are set there.
    long source(VObject &);
    long nonpopup_source(VObject &);
    long enum_symbol(VObject &);
    long const_symbol(VObject &);
    long macro_symbol(VObject &);
    // Opens the symbols of `kind` (0 enumerations, 1 constants, 2 macros)
    // of the popup line's file; a kind it has none of is only told.
    long symbol(int kind);
    void delete_symbolinfo(SymbolInfo *window);
    long find(VObject &);
    long repeat_find(VObject &);

    void delete_methinfo(MethodInfo *window) override;
    void exit(VMenuItem *item) override;
    void enable_buttons_and_menus(int on) override;
    void clear_filtering() override {}
    void hide_updates(int) override {}
    void set_cursor(int shape, int on);

    Sp<ApdModule> module;
    FileInfoOwner *modinfo = nullptr;
    ApdFiles *files = nullptr;
    std::vector<MethodInfo *> methinfos;
    // The symbol windows opened from this list, oldest first; they close
    // with it.
    std::vector<SymbolInfo *> symbolinfos;
    // Where a kind without symbols is told (a warning box).
    listwin::Tell tell;
    std::string module_name;
    // The display manager's entry for the project's list.
    DisplayView *entry = nullptr;
    // Where the hits of a find in files go (the window that lists them
    // takes them over); without one they open a find-in-files window of
    // their own.
    static std::function<void(FileInfo *, const char *pattern, ApdFIFPosns *hits)> show_hits;
    // The find-in-files windows of this list's searches still open (each
    // deletes itself when closed; those left close with the list).
    std::vector<FindInFileInfo *> fifinfos;

private:
    void initialise(ApdFiles *files, int w, int h);
    long nonpopup(long (FileInfo::*command)(VObject &));
};

extern VClass FileInfoCls;

// The display manager's file list.
void register_file_list();
