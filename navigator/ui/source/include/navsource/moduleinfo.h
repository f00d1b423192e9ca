// The module list window: the modules of the loaded project, one name a
// line, with an 'x' before each module excluded from tracing. The user
// filters the list by a pattern the engine matches, edits a module's first
// source file and opens its files and its functions. Marks follow
// inclusion changes made by any window (the modules trigger).
#pragma once

#include <navsource/fileinfo.h>
#include <navviews/menus.h>

#include <cstdarg>

class ApdModules;

class ModuleInfo : public Info, public ListBoxOwner, public MethodInfoOwner, public FileInfoOwner {
    V_DECLARE_CLASS(ModuleInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    ModuleInfo();
    ModuleInfo(VWindow *parent, DisplayMgr *dm);
    ~ModuleInfo() override;

    static void getsize(int *x, int *y, int *w, int *h);
    void savesize();
    // What closing writes to the profile: the place and size of the window
    // and of the windows it keeps.
    void save_places();
    void fill_listbox(const char *pattern);
    // The lines of `modules`, marked as the engine includes them.
    void show_modules();
    void update_modules(ApdModules *changed);
    static int ModuleInfoUpdateModules(void *window, va_list args);

    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;
    void altermenu(int line);

    long filter_changed(VObject &);
    long nonpopup_edit(VObject &);
    long nonpopup_file_list(VObject &);
    long nonpopup_function_list(VObject &);
    long nonpopup_enum_symbol(VObject &);
    long nonpopup_const_symbol(VObject &);
    long nonpopup_macro_symbol(VObject &);
    long edit(VObject &);
    long file_list(VObject &);
    long function_list(VObject &);
    long include_exclude(VObject &);
    long enum_symbol(VObject &);
    long const_symbol(VObject &);
    long macro_symbol(VObject &);
    // The module's enumerations (0), constants (1) or macros (2) in a
    // symbol window the list keeps; none of the kind is a warning.
    long symbol(int kind);
    void delete_symbolinfo(SymbolInfo *window);
    long find(VObject &);
    long repeat_find(VObject &);

    void delete_methinfo(MethodInfo *window) override;
    void delete_fileinfo(FileInfo *window) override;
    void exit(VMenuItem *item) override;
    void enable_buttons_and_menus(int on) override;
    void clear_filtering() override;
    void hide_updates(int on) override;
    void set_cursor(int shape, int on);

    ApdModules *modules = nullptr;
    std::vector<FileInfo *> fileinfos;
    std::vector<MethodInfo *> methinfos;
    std::vector<SymbolInfo *> symbolinfos;
    DisplayView *entry = nullptr;
    listwin::Tell tell;

private:
    long nonpopup(long (ModuleInfo::*command)(VObject &));
};

extern VClass ModuleInfoCls;

// The display manager's module list.
void register_module_list();
