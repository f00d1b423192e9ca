// The objects view: the run-time objects of the traced program on the
// ordered object canvas, laid out in creation order or by class, with the
// commands that switch the layout, set the objects per row and the name
// options, hide and reveal objects and classes, print, and the pop-up menu
// of one object (menu-description file "objview").
//
// Two forms share the code: the live ordered view, opened and closed by
// the display manager (window kind 5, "OrderedView"), and the ordered
// replay view, opened by the replay manager for a stretch of a recorded run
// (window kind 6, "OrderedReplay"). Their settings live in the navigator
// profile's sections "ObjView" and "ObjReplayView".
#pragma once

#include <navrunviews/objdisplay.h>
#include <navviewbase/appvizoview.h>
#include <navviewbase/viewprefs.h>
#include <navviews/menus.h>

#include <functional>
#include <string>

class ApdObjects;
class DisplayView;
class ReplayMgr;

class ObjView : public AppVizoView, public ObjCanvasOwner {
    V_DECLARE_CLASS(ObjView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    ObjView();
    // The live view (`rm` null, `replay` 0) or the replay form of the
    // stretch the replay manager `rm` holds.
    ObjView(ApplicationDatabase *db, DisplayMgr *dm, ReplayMgr *rm, int replay);
    ~ObjView() override;

    // The hidden-object manager of the ordered view (none in a replay).
    void initialise();
    // Geometry of the form's section: (0, 75) and 320 x 400 by default.
    static void getsize(int *x, int *y, int *w, int *h, int replay);
    const char *section() const { return replayView() ? "ObjReplayView" : "ObjView"; }
    void savesettings() override;
    void saveprefsettings();
    void getsettings() override;

    // ---- menu commands ----
    long exit(VObject *) override;
    long m_exit(VObject &) { return exit(nullptr); }
    bool close() override;
    long temporal(VObject &) override;
    long byclass(VObject &);
    long configure(VObject &) override;
    long expand_names(VObject &) override;
    long full_message_names(VObject &) override;
    long view_preferences(VObject &) override;
    long reveal_hidden_objects(VObject &) override;
    // Print and its set-up reach the canvas: the whole view or a part.
    long printview(VObject &) override;
    long printsetup(VObject &) override;
    long hide_object(VObject &) override;
    long hide_class(VObject &) override;

    // ---- what the display manager and the replay manager call ----
    void reveal_object(const char *object_name, const char *class_name, int instance);
    void reveal_class(const char *class_name);
    void clear_hiding() override;
    void set_new_hiding() override;
    void loaded() override;
    void unload() override;
    void visual_xref(Sp<ApdObject> object);
    // The replay restarted: the objects alive at the (new) start.
    void reinit_replay(ReplayMgr *rm) override;
    void replayend() override;
    void retire() override;
    void run() override;
    void step() override;

    // ---- menus ----
    void initmenus();
    void enablemenus() override;
    void disableinfomenus() override {}
    void enabletemporalmens();
    void enablebyclassmens();
    int clearExpressionsIndex() override { return 4; }
    int clearAllIndex() override { return 0; }
    int clearAutomaticsIndex() override { return 3; }
    int clearAllBrowsersIndex() override { return 2; }
    int clearBrowsersIndex() override { return 1; }
    int dismissMenuIndex() override { return 0; }
    int popupMenuIndex() override { return 3; }
    int excludeClassIndex() override { return 6; }
    const char *titleKey() const override { return replayView() ? "ORDERED_REPLAY_TITLE" : "ORDERED_VIEW_TITLE"; }

    // ---- the canvas's side ----
    bool replayView() const override { return AppVizoView::replayView(); }
    bool stopped() const override { return halted || completed_; }
    void popupat(ObjObject *node, int x, int y) override;
    void clearselected() override { AppVizoView::clearselected(); }
    void enable_all(int on) override { AppVizoView::enable_all(on); }
    HiddenObjectManager *hidden_objects() const override { return drawing_area ? drawing_area->hidden : nullptr; }
    void objects_going(ObjObject *node) override;
    VWindow *view_window() override { return this; }
    // The canvas's labels are the navigator's name and call-message
    // windows.
    bool makes_label_windows() const override { return true; }
    LabelWindow *make_name_window(ObjDisplay *canvas, const char *label, int room, int x, int y) override;
    LabelWindow *make_message_window(ObjDisplay *canvas, ApdCallMessage *call, int x, int y) override;

    // The object the pop-up menu was opened on, while it is on the canvas.
    ObjObject *selectedNode() const;
    // Asks a line of text (the objects per row); false on Cancel. The
    // kit's input dialog unless a test answers.
    std::function<bool(const char *title, const char *prompt, const char *initial, std::string *answer)> ask;
    // Tells the user of an error (the error handler's dialog by default).
    std::function<void(const GString *message)> tell;

    ObjDisplay *canvas = nullptr;
    // The display manager's entry (live view) and the replay manager
    // (replay form): how the view closes.
    DisplayView *entry = nullptr;
    ReplayMgr *replay_mgr = nullptr;
    // The objects alive at the replay's start (replay form only; owned).
    ApdObjects *replay_objects = nullptr;
    // Set when the view asked to close from its own call-back: its entry
    // hands it to the kit's deferred deletion instead of deleting it while
    // the call-back still runs.
    bool exiting = false;

private:
    // Hides the selected object, or its class, when the engine agrees.
    long hide_selected(bool whole_class);
    void fetch_replay_objects(ReplayMgr *rm);
    ViewPreferences::Hooks dialogHooks();
    ApplicationDatabase *db_ = nullptr;
};

extern VClass ObjViewCls;

// Registers the live ordered view with the display manager's table of
// views (kind kViewOrdered), and its replay form with the replay manager.
void register_objview();
