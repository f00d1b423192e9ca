// The call-tree window: a tool bar, the call-tree canvas and a find box,
// with menus from the "ctreej" description. The primary window is opened
// from the main window (or for a function from another window); a
// secondary window shows one node's function with settings of its own.
// Every command goes to the canvas; geometry is kept in the profile,
// section "CallTreeView" or "SecondaryCallTreeView".
#pragma once

#include <model/pio.h>
#include <navdisplay/displaymgr.h>
#include <views/vwindow.h>
#include <navviews/menus.h>

class ApdFunction;
class ApdFunctions;
class CallTreeDisplay;
class FDisplayObject;
class LToolBar;
class ReFilterBox;
class VizoMenuCollection;

class CallTreeView : public VAppView {
    V_DECLARE_CLASS(CallTreeView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    CallTreeView();
    // The primary window, empty until a function is chosen.
    explicit CallTreeView(DisplayMgr *dm);
    // A secondary window on f, seeded and expanded from it with the list.
    CallTreeView(DisplayMgr *dm, Sp<ApdFunction> f, ApdFunctions *list);
    ~CallTreeView() override;

    static const char *section(int secondary) { return secondary ? "SecondaryCallTreeView" : "CallTreeView"; }
    static void getsize(const char *section, int *x, int *y, int *w, int *h);
    void savesize(const char *section);
    // What closing writes to the profile: the window's place and size and
    // its canvas's settings, the window left open.
    void save_places();

    void set_function(Sp<ApdFunction> f, int fresh);
    void get_functions(int initial);
    void showfunction(Sp<ApdFunction> f);
    // The parameters button's tooltip and the two parameters entries
    // offer hiding (flag set) or showing the parameter list.
    void show_parameters_prompts(int flag);
    void popupat(FDisplayObject *node, int x, int y);
    void enable_all(int flag);
    // The find box starts its search again (the nodes it walks changed).
    void reset_find_text();
    CallTreeView *display_secondary_view(FDisplayObject *node);

    bool close() override;
    int leftHit() override;
    int rightHit() override;
    int upHit() override;
    int downHit() override;
    int givenFocus() override;

    // Tool bar and menu commands (the "ctreej" method table).
    long nonpopup_edit(VObject &);
    long nonpopup_show_calls(VObject &);
    long nonpopup_hide_calls(VObject &);
    long nonpopup_show_callers(VObject &);
    long nonpopup_hide_callers(VObject &);
    long nonpopup_show_parameters(VObject &);
    long nonpopup_class_hierarchy(VObject &);
    long nonpopup_file(VObject &);
    long display_secondary_viewCB(VObject &);
    long clear_all(VObject &);
    long add_function(VObject &);
    long preferences(VObject &);
    long find(VObject &);
    long repeat_find(VObject &);
    // Print view... prints the whole tree or a part dragged out on the
    // canvas through the print dialog; Print setup... chooses the printer.
    long printview(VObject &);
    long printsetup(VObject &);
    long edit(VObject &);
    long show_calls(VObject &);
    long hide_calls(VObject &);
    long show_callers(VObject &);
    long hide_callers(VObject &);
    long show_parameters(VObject &);
    long class_hierarchy(VObject &);
    long file(VObject &);

    static constexpr int kToolBarHeight = 30, kFilterBoxHeight = 30;
    // Menu numbers of the description.
    enum { ActionsMenu = 0, FindMenu = 1, PrintMenu = 2, PopupMenu = 3, ActionsXrefMenu = 4, PopupXrefMenu = 5 };
    static constexpr int kParametersEntry = 5;

    CallTreeDisplay *canvas = nullptr;
    DisplayMgr *displaymgr = nullptr;
    LToolBar *toolbar = nullptr;
    ReFilterBox *filterbox = nullptr;
    VizoMenuCollection *menus = nullptr;
    int secondary = 0;
    // The display manager's entry for this window, told of a close.
    DisplayView *entry = nullptr;

    // The window's title: the view's name and the application's.
    std::string title() const;

private:
    void construct(Sp<ApdFunction> *f, ApdFunctions *list);
    void create_toolbar(int w);
    void create_filterbox(int x, int y, int w);
    void do_attachments();
};

extern VClass CallTreeViewCls;

// The display manager's opener of call trees takes as subject a function
// handle (Sp<ApdFunction>*), or the main window's bare id of -1 (no
// function: the user chooses one); a secondary window's request is marked
// `secondary` and carries the function list it offers in `functions`.
// Registers the call-tree windows with the display manager.
void register_call_tree_view();
