// The class list window: every class of the loaded program (anonymous
// structures only when the user asks), an "x" in front of each excluded
// class, a filter box under the list, and commands from a class to its
// definition, its member functions, data members, enumerations and
// constants, its place in the Class View and its file; its tool bar also
// excludes every listed class and includes the selected one. The display
// manager keeps the one window (kind "class list"); the window keeps the
// function, data member and symbol windows it opens and deletes them with
// itself.
#pragma once

#include "navinfo/info.h"
#include "navlists/listwindows.h"
#include "navinfo/methodinfo.h"
#include "navlists/symbolinfo.h"

#include <model/apdthings.h>
#include <navviews/menus.h>

#include <cstdarg>
#include <vector>

class ApdClass;
class ApdClasses;
class DataInfo;
class DisplayMgr;
class DisplayView;

class ClassInfo : public Info, public ListBoxOwner, public MethodInfoOwner {
    V_DECLARE_CLASS(ClassInfo)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    ClassInfo();
    ClassInfo(VWindow *parent, DisplayMgr *dm);
    ~ClassInfo() override;

    void exit(VMenuItem *item) override;
    void enable_buttons_and_menus(int enable) override;
    void clear_filtering() override;
    void hide_updates(int hide) override;
    // The busy cursor on the function and data windows it opened, while
    // this window is shown (the display manager's cursor walk reaches
    // only the windows it holds itself).
    void set_cursor(int shape, int set);
    // Exclude all (every listed class) and Include selected (the selected
    // line's class), sent to the engine; the marks follow its answer.
    void include_exclude_list(int selected_only, int include) override;
    MethodInfo *methinfo(int i) override;

    // Lists the classes that match the expression.
    void fill_listbox(const char *filter);
    long filter_changed(VObject &pattern);
    // Trigger 2: the marks of the listed classes among `changed`.
    void update_classes(ApdClasses *changed);
    static int ClassInfoUpdateClasses(void *window, va_list args);

    // Commands on the list's selected line (tool bar, Actions menus,
    // double click); each warns when no line is selected.
    long nonpopup_editdefinition(VObject &);
    long nonpopup_own_member_functions(VObject &);
    long nonpopup_own_data_members(VObject &);
    long nonpopup_enum_symbol(VObject &);
    long nonpopup_const_symbol(VObject &);
    long nonpopup_class_hierarchy(VObject &);
    long nonpopup_file(VObject &);
    // The same on the pop-up line.
    long editdefinition(VObject &);
    long own_member_functions(VObject &);
    long own_data_members(VObject &);
    long enum_symbol(VObject &);
    long const_symbol(VObject &);
    long class_hierarchy(VObject &);
    long file(VObject &);
    long preferences(VObject &);

    // The right button on a line: the include item's name follows the
    // class, then the pop-up menu.
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;
    void altermenu(int line);
    void delete_methinfo(MethodInfo *w) override;
    void delete_datainfo(DataInfo *w);
    void delete_symbolinfo(SymbolInfo *w);

    static void getsize(int *x, int *y, int *w, int *h);
    void savesize();
    // What closing writes to the profile: the place and size, whether
    // anonymous structures are shown, and the same of the windows it keeps.
    void save_places();

    // The class of a line (null for the placeholder or a line past the end).
    ApdClass *class_of_line(int line);
    long long class_id_of_line(int line) const;

    int show_anonymous = 0;
    std::vector<MethodInfo *> methinfos;
    std::vector<DataInfo *> datainfos;
    std::vector<SymbolInfo *> symbolinfos;
    DisplayMgr *dm = nullptr;
    // The display manager's entry, told of the window manager's close.
    DisplayView *entry = nullptr;
    listwin::Tell tell;

private:
    // The window's own part of what closing writes.
    void save_own_settings();
    long on_selected(VObject &o, long (ClassInfo::*command)(VObject &));
    void refill(const char *filter);
    // The pop-up line's class; null (with a warning for the file-scope
    // pseudo-class, which has no source of its own) when it has no source.
    ApdClass *class_with_source();
    long symbols(int kind);
    ApdClasses *classes = nullptr;
    std::vector<int> line_class;   // index in `classes` of each line's class
    class ApplicationDatabaseIf *registered_ = nullptr;
};

extern VClass ClassInfoCls;

// A class's own data members window, or null after telling the user the
// class has none; `previous` (the last one opened) saves its size first.
DataInfo *open_data_members(DisplayMgr *dm, long long class_id, const std::string &name, DataInfo *previous,
                            const listwin::Tell &tell, std::function<void(DataInfo *)> closed);
// The enumerations (kind 0), constants (1) or macros (2) of a class,
// module or file the same way; none of the kind tells the owner's warning.
SymbolInfo *open_symbols(SymbolInfo::Owner owner, DisplayMgr *dm, long long owner_id, const std::string &name,
                         int kind, SymbolInfo *previous, const listwin::Tell &tell,
                         std::function<void(SymbolInfo *)> closed);
// A class's enumerations (kind 0) or constants (1).
SymbolInfo *open_class_symbols(DisplayMgr *dm, long long class_id, const std::string &name, int kind,
                               SymbolInfo *previous, const listwin::Tell &tell,
                               std::function<void(SymbolInfo *)> closed);

// Registers the class list with the display manager's table of views, and
// the data member and symbol windows with the Class View.
void register_class_info();
