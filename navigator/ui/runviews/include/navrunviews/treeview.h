// The tree views: the creation tree (objects under the objects that made
// them) and the reference tree (under the objects that first referred to
// them) of the traced program, each live (opened through the display
// manager) or as a replay (opened by the replay manager), with the menus of
// "treeview": reference lines and what a reference is, hiding of objects,
// classes and branches, name options and the view preferences.
#pragma once

#include <navdisplay/displaymgr.h>
#include <navviewbase/appvizoview.h>
#include <navrunviews/treecanvas.h>
#include <navviews/menus.h>

#include <functional>
#include <string>

class ApdObjects;
class ReplayMgr;

class TreeView : public AppVizoView {
    V_DECLARE_CLASS(TreeView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    enum Menu { FileMenu = 0, ViewMenu, PrintMenu, ObjectMenu, ReferencesMenu, HideMenu, ReferenceMenu };

    TreeView();
    // `main` is the main window (the parent of dialogs; may be null);
    // replay 1 builds the replay form for the replay manager's stretch,
    // reference 1 the reference tree.
    TreeView(DisplayMgr *dm, ReplayMgr *rm, VWindow *main, int replay, int reference);
    ~TreeView() override;

    void initialise();
    void set_title(const char *application_name);
    static void getsize(int *x, int *y, int *w, int *h, int replay, int reference);
    void getsettings(int has_objects);
    void savesettings() override;
    void saveprefsettings();
    void do_attachments();
    const char *section() const;

    // --- menus ---
    long exit(VObject *) override;
    long m_exit(VObject &) { return exit(nullptr); }
    bool close() override;
    long expand_names(VObject &) override;
    long full_message_names(VObject &) override;
    long direct_lines(VObject &);
    long view_preferences(VObject &) override;
    long reveal_hidden_objects(VObject &) override;
    // Printing does nothing: a tree view is not printed.
    // Print... prints the whole tree or a part dragged out on the canvas
    // through the print dialog; Print Setup... chooses the printer.
    long printview(VObject &) override;
    long printsetup(VObject &) override;
    long references_to(VObject &) override;
    long references_from(VObject &) override;
    long m_clearreferences(VObject &) { return clearreferences(), 1; }
    long what_is_ref(VObject &);
    long hide_object(VObject &) override;
    long hide_class(VObject &) override;
    long hide_branch(VObject &) override;

    void popupat(TreeNode *node, int x, int y);
    void popup_ref_menu(int x, int y);
    int show_references_from(TreeNode *node);
    int show_references_to(TreeNode *node);
    void clearreferences();
    void enable_clearrefs(int on);
    void enablemenus();
    void disableinfomenus() {}
    // The node the pop-ups were opened on went away.
    void node_gone(TreeNode *node);

    // --- the display manager and the replay manager ---
    void reveal_object(const char *object_name, const char *class_name, int instance);
    void reveal_branch(const char *object_name, const char *class_name, int instance);
    void reveal_class(const char *class_name);
    void clear_hiding() override;
    void set_new_hiding() override;
    void loaded() override;
    void unload() override { loaded(); }
    void visual_xref(Sp<ApdObject> object);
    void reinit_replay(ReplayMgr *rm) override;
    void replayend() override;
    // Closed by the replay manager: no trigger reaches it any more, and it
    // asks the manager nothing.
    void retire() override;
    void run() override;
    void step() override;
    void halt() override;
    void completed() override;
    const char *titleKey() const override;

    int dismissMenuIndex() override { return 0; }
    int popupMenuIndex() override { return 3; }
    int clearAllIndex() override { return 0; }
    int clearBrowsersIndex() override { return 1; }
    int clearAllBrowsersIndex() override { return 2; }
    int clearAutomaticsIndex() override { return 3; }
    int clearExpressionsIndex() override { return 4; }
    int excludeClassIndex() override { return 6; }

    TreeCanvas *canvas = nullptr;
    int reference = 0;
    ReplayMgr *replaymgr = nullptr;
    ApdObjects *replay_objects = nullptr;
    VWindow *mainview = nullptr;
    // The display manager's entry of a live view, told of an exit.
    DisplayView *entry = nullptr;
    // What a warning shows (the kit's message box unless a test listens).
    std::function<void(const char *key)> warn;

private:
    // The hide commands: the engine first (a refused hide changes nothing
    // on the screen), then the canvas.
    template <class F>
    void hide_with(int (HiddenObjectManager::*ask)(const char *, const char *, int), F on_canvas);
    ApdObject *selected_record();
    int has_objects_ = 0;
};

extern VClass TreeViewCls;

// Registers the creation and the reference tree views with the display
// manager's table of views.
void register_tree_views();
