// The Class View window: the class canvas in a frame whose geometry is kept
// in the navigator profile (section "ClassView", or "LimitedClassView" for
// a Limited Class View of one class and its relatives), opened and closed
// through the display manager.
#pragma once

#include "navclasses/classdisplay.h"

#include <navdisplay/displaymgr.h>
#include <navviewbase/appvizoview.h>
#include <navwidgets/finddlg.h>
#include <navwidgets/ltoolbar.h>
#include <navviews/menus.h>

#include <cstdarg>
#include <string>
#include <vector>

class ApdClasses;

// The classes of the data model's hierarchy as the canvas reads them, in
// index order.
std::vector<LatticeClass> lattice_input(ApdClasses *classes);
// A Limited Class View's classes: the class, every base above it and
// every class derived from it, from the full set.
std::vector<LatticeClass> limited_input(const std::vector<LatticeClass> &all, const std::string &name);

// Writes a top-level window's place (its frame's, on the screen) and size
// under "x", "y", "w" and "h" of a profile section.
void save_window_geometry(VAppView *window, const char *section);

class AppClassView : public AppVizoView, public FindTarget {
    V_DECLARE_CLASS(AppClassView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    // The older edition's table (edition flag 0).
    static const VizoMenuMethods &vizoMenuMethods();
    AppClassView();
    // `limited`: the class of a Limited Class View; empty for the Class
    // View.
    AppClassView(ApplicationDatabase *db, DisplayMgr *dm, std::vector<LatticeClass> classes, const std::string &limited = {});
    ~AppClassView() override;

    // Geometry from the profile; defaults (0, 75) and 320 x 400.
    static void getsize(int *x, int *y, int *w, int *h, bool limited);
    void savesize();
    // What closing writes to the profile (the places and sizes of this
    // view, its Limited Class Views and its class's windows), in the order
    // in which they close with it, everything left open.
    void save_places();
    long exit(VObject *) override;
    // Opens a Limited Class View of the class (owned by this view).
    AppClassView *limited_view(const std::string &name);

    // Menu commands (the method table of the "clasview" description).
    long m_exit(VObject &);
    long m_view_preferences(VObject &);
    long m_preferences(VObject &);
    long m_exclude_all(VObject &);
    long m_include_all(VObject &);
    long m_include_selected(VObject &);
    long m_exclude_selected(VObject &);
    long m_exclude_re(VObject &);
    long m_create_cluster(VObject &);
    long m_select_all(VObject &);
    long m_invert_selection(VObject &);
    long m_select_re(VObject &);
    // Search/Find opens the Find dialog over the window; its searches come
    // back through find_string and repeat_find to the canvas, and Find
    // again repeats the last with the dialog's switches.
    long m_find(VObject &);
    long m_repeat_find(VObject &);
    void find_string(const char *text, int match_case, int whole_word) override;
    void repeat_find(const char *text, int match_case, int whole_word) override;
    void reset_find() override;
    bool found_on_screen(int *x, int *y, int *w, int *h) override;
    int find_case = 0, find_whole = 0;
    ListFindDialog *find_dialog = nullptr;   // while the Find dialog is up
    CDisplayObject *last_hit = nullptr;      // the last search's, until asked for
    // Print view... prints the whole hierarchy or a part dragged out on the
    // canvas through the print dialog; Print setup... chooses the printer.
    long m_print(VObject &);
    long m_print_setup(VObject &);
    long m_not_yet(VObject &);
    // The edition layout's commands on the current class (tool bar and
    // "clasvwj" menus). The nonpopup_ forms warn when no class has been
    // clicked yet; windows of later releases write a "not available" line.
    long m_nonpopup_edit(VObject &);
    long m_nonpopup_member_functions(VObject &);
    long m_nonpopup_data_members(VObject &);
    long m_nonpopup_limited_view(VObject &);
    long m_nonpopup_enum_symbol(VObject &);
    long m_nonpopup_const_symbol(VObject &);
    long m_nonpopup_file(VObject &);
    long m_edit_definition(VObject &);
    long m_member_functions(VObject &);
    long m_data_members(VObject &);
    long m_enum_symbol(VObject &);
    long m_const_symbol(VObject &);
    long m_file(VObject &);
    long m_include_this_class(VObject &);
    long m_include_from_here(VObject &);
    long m_exclude_from_here(VObject &);
    long m_limited_view(VObject &);
    long m_source(VObject &);
    // The Object Information window of the current class.
    long m_object_list(VObject &);
    // The pop-up of a class at the pointer (the canvas's right button).
    void popupat(CDisplayObject *node, int x, int y);
    // Selects the class on the canvas and in every Limited Class View
    // opened from here; a class the Class View does not show is a warning
    // there (a Limited Class View holds only some classes and stays
    // silent).
    void showclass(const char *name);
    void show_active_class(const char *name);
    // Marks the classes of the current thread's call stack: each call
    // pushes its class's node (or an empty entry) on the canvas's active
    // stack and the last call's class becomes the active class. No
    // current thread or no stack: nothing is marked.
    void identify_active_classes();
    // The same for the called functions' qualified names, oldest first.
    void mark_active_calls(const std::vector<std::string> &called);
    // The class of a qualified function name: the part before the last
    // "::" (after the one before it); a name without "::" whole.
    static std::string class_of_call(const std::string &qualified);
    // A step clears the selection and the cross-reference here and in
    // each Limited Class View opened from here; a run clears them only
    // here, the limited views keeping theirs.
    void step() override;
    void run() override;
    // Passed on to the canvas's windows that follow the run.
    void terminate() override;
    void completed() override;
    // The canvas's settings read again and its lattice rebuilt, under the
    // busy cursor.
    void redraw_display() override;

    // Trigger 2 (classes included or excluded, by this or any other
    // window): each class of the collection that the canvas shows is
    // drawn included or excluded as its record now says.
    void update_classes(ApdClasses *classes);
    static int ClassViewUpdateClasses(void *view, va_list args);

    ClassDisplay *canvas = nullptr;
    // The edition layout's tool bar across the top; none in the full
    // layout.
    LToolBar *toolbar = nullptr;
    static constexpr int kToolBarHeight = 30;
    // The pop-up of a class: menu 3 of "clasvwj", menu 6 of "clasview".
    int popup_menu = 6;
    ReFilterBox *find_box = nullptr;
    static constexpr int kFindBoxHeight = 30;
    CDisplayObject *current_class = nullptr;
    std::string limited_class;
    // The display manager's entry for this view, told of an exit.
    DisplayView *entry = nullptr;
    // The windows of one class that other libraries build (data members,
    // enumerations, constants...): each registers its opener, which warns
    // through the canvas's `tell` and answers the window or null. The
    // view keeps what they open, deletes it with itself and forgets a
    // window that closes.
    enum ClassWindow { MemberFunctions, DataMembers, Enumerations, Constants, ObjectList, ClassWindowKinds };
    using ClassWindowOpener = VWindow *(*)(AppClassView *view, ClassWindow what, long long class_id,
                                           const char *name);
    static ClassWindowOpener &class_window_opener(ClassWindow what);
    // What closing such a window writes to the profile, written with the
    // window left open; a library's saver answers false for a window that
    // is none of its own.
    using ClassWindowSaver = bool (*)(VWindow *window);
    static ClassWindowSaver &class_window_saver(ClassWindow what);
    std::vector<VWindow *> class_windows;
    void forget_class_window(VWindow *w);
    // The Limited Class Views opened from this view; a limited view's
    // requests for another go to the view it came from (`main_view`), so
    // all of them are in that view's list, which a limited view leaves as
    // it closes.
    std::vector<AppClassView *> limited_views;
    AppClassView *main_view = nullptr;
    // The member function and data member windows opened from here: the
    // class between its bases and derived classes, its members' names in
    // the middle; a class without any is a warning and no window.
    void display_members(CDisplayObject *node, bool data, bool full);
    std::vector<class ClassMembersWindow *> member_windows;

private:
    // Writes "<operation>: not available in this release" (the fault log
    // and the user's message line); answers 0.
    long not_yet(const char *operation);
    // The current class's definition (null, with a warning for
    // "[Global]", when there is none); the record stays with definition_.
    Sp<ApdFilePosn> *current_definition();
    Sp<ApdClass> definition_;
    // Opens a class window through its opener, or says it is not there.
    long open_class_window(ClassWindow what, const char *operation);
    // Runs a command on the current class, or warns that none is chosen.
    long on_current(VObject &o, long (AppClassView::*command)(VObject &));
    void create_toolbar(int w);
    std::vector<LatticeClass> all_classes;
    bool in_run_ = false;
    // The application database the trigger is registered with.
    class ApplicationDatabaseIf *registered_ = nullptr;
};

extern VClass AppClassViewCls;

// Registers the Class View with the display manager's table of views.
void register_class_view();
