// The display manager: the hub through which the main window opens, raises
// and closes every view, and through which the traced program's run states
// and the data model's call-backs reach the open views.
//
// Views are kept in one table of view kinds. Each kind says whether it is a
// single window or a collection (the per-thread stack, full-stack and
// message views, the call trees, the object message views), its window kind
// and X resource name, and whether its opener runs as a busy period. The
// views themselves arrive with their own libraries: each registers a factory
// for its kind (DisplayMgr::register_view), and until one has, the opener of
// that kind opens nothing. The run states go to the open views in the fixed
// order of the fan-out tables in displaymgr.cpp.
//
// The display manager owns every view it opens and deletes it on the exits,
// in the run states that close views and in its destructor. A view never
// deletes itself; its own Close asks the display manager (view_exit), which
// goes through the main window's switch so switch, menu tick and view agree.
#pragma once

#include "navdisplay/hiding.h"

#include <views/vcollect.h>
#include <views/vobject.h>

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VWindow;
class DisplayMgr;
class ApplicationThread;
class ApdFilePosn;
class ApdObject;
class ApdClasses;
class WindowIdMgr;

// The kinds of views the display manager keeps, in the order of its table.
enum DisplayViewKind : int {
    kViewOrdered = 0,       // the ordered (object) view
    kViewCreationTree,      // the creation tree view
    kViewFirstReference,    // the first reference view
    kViewClass,             // the Class View
    kViewCluster,           // the Cluster View
    kViewSource,            // the Source View
    kViewCallTree,          // call-tree views (a collection)
    kViewStack,             // per-thread stack views (a collection)
    kViewFullStack,         // per-thread full-stack views (a collection)
    kViewMessages,          // per-thread message views (a collection)
    kViewObjectMessages,    // object and cluster message views (a collection)
    kViewFunctionList,      // the function list window
    kViewFileList,          // the file list window
    kViewModuleList,        // the module list window
    kViewClassList,         // the class list window
    kViewClusterList,       // the cluster list window
    kViewFilter,            // the filter view
    kViewFilterReport,      // the filter report
    kViewKinds
};

// One row of the table of view kinds.
struct DisplayViewKindInfo {
    DisplayViewKind kind;
    const char *name;        // the kind's name in fault lines and tests
    int windowKind;          // the window kind set before construction (-1 none)
    const char *resource;    // its X resource name
    int many;                // 1: a collection of views
    int iconKind;            // window icon set after showing (-1 none)
    int busy;                // 1: the opener runs as a busy period
    int animates;            // 1: counts for animation_required
};
const DisplayViewKindInfo &display_view_kind(DisplayViewKind kind);

// What a view of the display manager offers it. Every operation has a
// do-nothing default so that a view overrides only what it understands.
class DisplayView {
public:
    virtual ~DisplayView();
    DisplayView() = default;
    DisplayView(const DisplayView &) = delete;
    DisplayView &operator=(const DisplayView &) = delete;

    // The view's top-level window (null for a view without one).
    virtual VWindow *window() { return nullptr; }
    // The view's data browsers and expression dialogs, when it keeps any.
    virtual BrowserMgr *browser_manager() { return nullptr; }
    // The browser managers of the information windows the view keeps (the
    // Class View's Object Information windows), in their order.
    virtual void information_browser_managers(std::vector<BrowserMgr *> &) {}
    // The thread a per-thread view follows (null: none).
    virtual ApplicationThread *thread() const { return nullptr; }
    virtual const char *thread_name() const { return nullptr; }
    virtual void set_thread_and_title(const char *) {}

    // Run states.
    virtual void run() {}
    virtual void halt() {}
    virtual void completed() {}
    virtual void terminate() {}
    virtual void clear() {}
    virtual void loaded() {}
    virtual void unload() {}
    virtual void remove_fileviews() {}
    virtual void destroy_query_for_view() {}
    // The Source View shows the message selected on a new stack view.
    virtual void select_msg_on_stack() {}
    // The Class View selects the class of that name and brings it into
    // view (the name is the display manager's copy, valid for the call).
    virtual void showclass(const char *) {}
    // The file list selects the file of that 64-bit id.
    virtual void showfile(long long) {}
    // A call tree selects the function (its Sp<ApdFunction> handle),
    // adding it as a root when it has no node of it.
    virtual void showfunction(void *) {}
    // The Class View selects the classes of these names (a cluster's);
    // replace 1 deselects every other class first, 0 adds to the selection.
    virtual void highlight_classes(const std::vector<std::string> &, int) {}

    // The list of finished calls of trigger 48: a view that keeps the list
    // answers true and owns it from then on (freeContents and delete).
    virtual bool keep_collected_calls(VOrdCollect *) { return false; }

    // A Source View busy showing a file: asked to close, it is only marked
    // (close_later) and tells the display manager when it is gone.
    virtual bool busy_showing_file() const { return false; }
    virtual void close_later() {}

    // ---- what the display manager passes on to the views that understand
    // it (see fanouts.cpp for which kinds hear of what, in which order) ----
    // An object handed over by a visual cross-reference.
    virtual void visual_xref(Sp<ApdObject>) {}
    virtual void savesettings() {}
    // Writes to the profile what closing the view writes there (its
    // window's place and size, and those of the windows it keeps), leaving
    // everything open: an ending that may not take the windows apart (a
    // SIGTERM under a dialog's own loop) keeps their places all the same.
    // Most views write on closing just what savesettings writes.
    virtual void save_places() { savesettings(); }
    // The traced program's name changed.
    virtual void set_display_name(const char *) {}
    // The Source View's options and run options.
    virtual void enable_options(int) {}
    virtual void enable_run_options(int) {}
    virtual void enable_buttons_and_menus(int) {}
    virtual void clear_hiding() {}
    virtual void set_new_hiding() {}
    virtual void clear_filtering() {}
    virtual void limit_messages() {}
    // A stack view selects the call the Source View shows.
    virtual void select_message(Sp<ApdCallMessage>) {}
    // The reference lines on a tree view's canvas.
    virtual void redraw_references() {}
    // A message view reads its messages again.
    virtual void update_messages() {}
    virtual bool things_are_hidden() const { return false; }
    // A cluster message view answers true and the 64-bit id of its cluster.
    virtual bool cluster_messages(long long *) const { return false; }
    // Hidden items shown again in a tree or ordered view.
    virtual void reveal_object(const char *, const char *, int) {}
    virtual void reveal_branch(const char *, const char *, int) {}
    virtual void reveal_class(const char *) {}
    // The view's own parts (canvas, panes, list) given (on) or spared a
    // cursor shape; its top-level window is the display manager's part.
    virtual void set_cursor(int, int) {}
    // New thread and cluster settings: the canvas redrawn, the per-thread
    // marks redrawn, the canvas's cluster colours made again.
    virtual void redraw(int) {}
    virtual void redraw_for_threads() {}
    virtual void resetClusterBitmaps() {}
    // The clusters changed (one was made or deleted): asked for again.
    virtual void recreate_clusters() {}
    // The filter view: a new list of new strings, the lines of its loaded
    // files (the caller frees both); null without any.
    virtual VOrdCollect *loaded_filters() { return nullptr; }
    virtual void unload_filter(const char *) {}
    // The filter report.
    virtual void clear_report(int) {}
    virtual void update_report(int) {}
    // Asks itself whether to save a changed activity set: 1 when the user
    // cancelled.
    virtual int save_set_if_needed() { return 0; }
};

// What one opener is asked for.
struct DisplayViewRequest {
    ApplicationThread *thread = nullptr;   // per-thread views
    int x = 0, y = 0;                       // cascade offset of per-thread views
    const char *pattern = nullptr;          // the function list's pattern
    void *subject = nullptr;                // an object, cluster or function
    int direction = 0;                      // a cluster message view's direction
    int secondary = 0;                      // a secondary call tree, and the
    void *functions = nullptr;              // function list it offers
};
using DisplayViewFactory = DisplayView *(*)(DisplayMgr &mgr, const DisplayViewRequest &request);

// The main window's side of the hub: its per-kind switches and the notes the
// display manager gives it. The defaults keep the rules without a main
// window: a switch turned off closes the kind's views.
class DisplayHost {
public:
    virtual ~DisplayHost() = default;
    // The main window's switch of a view kind called with 0: it closes every
    // view of the kind through the display manager's exit and unticks its
    // menu entry and button.
    virtual void view_switch_off(DisplayMgr &mgr, DisplayViewKind kind);
    // Opens a kind through the switch when it is closed (showclass, showfile).
    virtual void bring_up(DisplayMgr &mgr, DisplayViewKind kind);
    // Opens the call tree on a function (its Sp<ApdFunction> handle)
    // through the switch when none is open, and answers the new view;
    // with one open already, answers none and does nothing.
    virtual DisplayView *bring_up_function_calltree(DisplayMgr &mgr, void *function);
    // A view kind asked for whose window this release does not build:
    // the user is told rather than left with a click that does nothing.
    virtual void view_unavailable(DisplayViewKind) {}
    // The main window's editor on a file at a line (-1: none); without a
    // main window nothing opens.
    virtual void edit_source_file(const char *, int) {}
    virtual void fullstack_removed() {}
    virtual void fullstack_opened() {}
    virtual void stack_removed() {}
    virtual void msg_removed() {}
    // Whether the user switched program filtering on.
    virtual int is_filtering() { return 0; }
    virtual void passed_first_message() {}
    // A replay ends: the application database leaves replay mode, the run
    // buttons take their usual prompts again.
    virtual void replay_finished();
    // The run, pause, step and stop buttons with their replay prompts (1)
    // or their usual ones (0).
    virtual void change_button_prompts(int) {}
    // The main window's buttons and menus that follow a run.
    virtual void enable_buttons_and_menus(int) {}
    // The main window's own window (deiconised before its exit question).
    virtual VWindow *main_window() { return nullptr; }
    // The engine's run options back to their defaults, the main window's
    // ribbon check boxes after them, the preferences saved; false without
    // a main window to do it.
    virtual bool reset_prefs_to_defaults() { return false; }
};

// What the display manager reads of the application database and writes to
// the application's profile. The default reads the application database.
class DisplayModel {
public:
    virtual ~DisplayModel() = default;
    virtual bool running() const;     // the run flag
    virtual bool replaying() const;   // the replay flag
    virtual bool loaded() const;      // an executable is loaded
    virtual void update_threads();
    virtual int thread_count() const;
    virtual ApplicationThread *thread_at(int i) const;
    virtual ApplicationThread *current_thread() const;
    virtual bool live(ApplicationThread *t) const;
    virtual bool has_filtered_stack(ApplicationThread *t) const;
    virtual bool has_full_stack(ApplicationThread *t) const;
    virtual const char *thread_name(ApplicationThread *t) const;
    // Writes a thread's view settings into the application's profile.
    virtual void save_thread_settings(ApplicationThread *t);
    virtual bool profile_open() const;
    virtual void flush_profile();
    // Drops the call and return of a finished call from the message cache.
    virtual void clear_collected(VOrdCollect *returns);
    // The name of the thread of the first call in a list of calls.
    virtual const char *first_call_thread(VOrdCollect *calls) const;
    virtual void configure_animation(int on, int may_empty_cache);
    // The engine sent its last words before dying: nothing is asked of it.
    virtual bool engine_died() const;
    // Inside the handling of a crash or a broken pipe: the user may not
    // cancel what comes next.
    virtual bool handling_crash() const;
    // The thread's setting for a per-thread view kind.
    virtual int view_setting(ApplicationThread *t, DisplayViewKind kind) const;
};

// Which views new thread and cluster settings redraw (the settings
// dialogs' flags).
struct ThreadSettingsChange {
    bool reference = false, creation = false, ordered = false, source = false;
    bool stack = false, fullstack = false, messages = false;
};
struct ClusterSettingsChange {
    bool reference = false, creation = false, ordered = false, colours = false;
};

class DisplayMgr : public VObject {
    V_DECLARE_CLASS(DisplayMgr)
public:
    // The kit's class registry makes an empty one by name; it is never used
    // as a display manager.
    DisplayMgr();
    // The display manager of a main window; both may be null in tests
    // (null host: the rules act alone; null model: the application database).
    explicit DisplayMgr(DisplayHost *host, DisplayModel *model = nullptr);
    ~DisplayMgr() override;
    int free() override;

    // The views' libraries register their kinds here; a kind without a
    // factory opens nothing. Null removes the registration.
    static void register_view(DisplayViewKind kind, DisplayViewFactory factory);
    static DisplayViewFactory registered_view(DisplayViewKind kind);

    // ---- openers -------------------------------------------------------
    // Opens one view of a single-window kind or adds one to a collection;
    // answers it (null when the kind has no factory or it made none).
    DisplayView *open(DisplayViewKind kind, const DisplayViewRequest &request = {});
    DisplayView *objdisplay() { return open(kViewOrdered); }
    DisplayView *treedisplay() { return open(kViewCreationTree); }
    DisplayView *first_ref_view() { return open(kViewFirstReference); }
    DisplayView *clusterdisplay() { return open(kViewCluster); }
    DisplayView *classdisplay() { return open(kViewClass); }
    DisplayView *sourcedisplay();
    // A call tree of a function: `function` is its Sp<ApdFunction>*, null
    // for the window that asks for one.
    DisplayView *functiontree(void *function);
    // Opens the Class View through the main window's switch when it is
    // closed (a release without one says so on the console), raises it and
    // has it select the class.
    void showclass(const char *name);
    // The same for a file (its 64-bit id) in the file list.
    void showfile(long long file);
    // The call tree brought up through the main window's switch (so that
    // its entry and button follow), raised, and showing the function (its
    // Sp<ApdFunction> handle); with call trees open, the first one.
    void showfunction(void *function);
    // Brings up the Class View the same way and selects the classes there
    // (replace: see DisplayView::highlight_classes).
    void highlight_classes(ApdClasses *classes, int replace);
    // Opens the Class View through the main window's switch when it is
    // closed, deiconises and raises it; null when there is none.
    DisplayView *class_view_up();
    // The views' way to the main window's editor.
    void edit_source_file(const char *file, int line);
    // The editor at a file position of the engine's (its file's full name
    // asked of the application database); false when there is none.
    bool edit_source_at(Sp<ApdFilePosn> &where);
    // Another window's way to show a source place: a file view of the
    // source view's library (registered with register_file_view) on the
    // file at the line; false when none could show it.
    using FileViewOpener = bool (*)(DisplayMgr &mgr, const char *file, int line);
    static void register_file_view(FileViewOpener opener);
    bool showfile(const char *file, int line);
    DisplayView *create_msgdisplay(ApplicationThread *t, int x, int y);
    DisplayView *create_stackdisplay(ApplicationThread *t, int x, int y);
    DisplayView *create_fullstackdisplay(ApplicationThread *t, int x, int y);
    DisplayView *showmsgs(void *subject, int direction = 0);
    DisplayView *functionlist(const char *pattern);
    DisplayView *modulelist() { return open(kViewModuleList); }
    DisplayView *filelist() { return open(kViewFileList); }
    // Only while closed: a second call does nothing at all.
    DisplayView *list_classes();
    DisplayView *list_clusters();
    // One view per thread whose setting says it had one (see displaymgr.cpp).
    void msgdisplay();
    void stackdisplay();
    int full_stackdisplay();

    // ---- exits ---------------------------------------------------------
    // A view's own Close: through the main window's switch when it is the
    // kind's last (or only) view; a per-thread view records its thread's
    // setting. The view must not touch itself afterwards.
    void view_exit(DisplayView *view);
    // The main window's switch turned off: closes every view of the kind.
    void close_kind(DisplayViewKind kind);
    void msgviewexit() { close_kind(kViewMessages); }
    void stackviewexit() { close_kind(kViewStack); }
    void full_stackviewexit() { close_kind(kViewFullStack); }
    void sourceviewexit() { close_kind(kViewSource); }
    // A Source View that closed itself later tells the display manager.
    void source_view_gone(DisplayView *view);

    // ---- raising -------------------------------------------------------
    // Maps the top-level shell of a window whose shell is iconified again:
    // 1 when it did, 0 when the window was left alone.
    static int deiconiseWindow(VWindow *w);
    // Deiconises and raises every open view of the kind (collections last
    // to first; call trees only the first).
    void raise(DisplayViewKind kind);

    // Sets (on) or restores a cursor shape on the window of every open
    // view. The busy cursor reaches the views this way: constructing a
    // display manager connects the window kit's display-cursor hooks to
    // `displaymgr`.
    // The walk goes over the views' own parts and browsers as well, in a
    // fixed order (fanouts.cpp); reset ends with the global cursor.
    void set_cursor(int shape, int on);
    void set_cursor(int shape) { set_cursor(shape, 1); }
    void reset_cursor(int shape) { set_cursor(shape, 0); }

    // ---- queries -------------------------------------------------------
    // A view's window just opened moved clear of the other shown windows
    // of the program that stand exactly where it does (cascaded).
    void place_clear(DisplayView *v);
    // The windows of every view but v, in the order of the kinds.
    std::vector<VWindow *> view_windows_besides(DisplayView *v);
    // The main window, every view's window, then every other top window
    // of the program (a class's Data members and symbols windows, a list's
    // function lists, which belong to their list and not to the manager):
    // what a window opened beside one of them should leave in sight.
    std::vector<VWindow *> windows_in_sight();
    // The same, asked later of `dm` (none when there is no manager): for
    // a window placed as it maps, which is after the opener asked.
    static std::function<std::vector<VWindow *>()> in_sight_of(DisplayMgr *dm);
    DisplayView *view(DisplayViewKind kind, int i = 0) const;
    int count(DisplayViewKind kind) const;
    DisplayViewKind kind_of(const DisplayView *view) const;   // kViewKinds: not ours
    int msgviews_are_up() const;
    int animation_required() const;
    DisplayView *stackview_for_thread(const char *name) const;
    DisplayView *full_stackview_for_thread(const char *name) const;
    DisplayView *msgview_for_thread(const char *name) const;

    // ---- run states ----------------------------------------------------
    void set_views_to_run();
    void run();
    void halt();
    void completed();
    void terminate();
    void clear();
    void unload();
    void loaded();
    void replay_started(int first, int last, DisplayView *view);
    void replay_completed();
    void replay_terminated();
    // The first call of a run (trigger 10).
    void firstmsg(VOrdCollect *calls);
    // Trigger 48: the list of finished calls. The display manager owns the
    // list on entry: the first view that keeps it takes it, otherwise it is
    // freed here, after the fan-out.
    void collect_calls(VOrdCollect *returns);
    // Trigger 47: the engine asks how much of an array to expand. A data
    // browser that fetches its automatics again hands its bounds back first
    // (setprevexpandvalues); otherwise the array limits dialog asks.
    void expand_query(char *text);
    void setprevexpandvalues(int lower, int upper);
    void clearprevexpandvalues();
    // The bounds the user chose last (0 and 0 before any).
    void prevexpandvalues(int *lower, int *upper);
    // The browser fan-outs, over the views that keep browsers, in the
    // display manager's fixed order.
    void exprupdate(Sp<ApdCallMessage> call);
    void delallexprcoll();
    void delallautocoll(int keepTop);
    void updateautos(Sp<ApdCallMessage> call, int newCall);

    // ---- the other fan-outs (fanouts.cpp) ---------------------------------
    void visual_xref(Sp<ApdObject> object);
    void savesettings();
    // Every open view's save_places, in the order the views close on the
    // way out (the destructor's), so that windows writing the same keys
    // leave them as a closing would.
    void save_places();
    void set_display_name(const char *name);
    void enable_sourceview_options(int on);
    void enable_sourceview_run_options(int on);
    void enable_buttons_and_menus(int on);
    void clear_all_hiding();
    void set_new_hiding();
    void clear_all_filtering();
    void limit_messages();
    void select_msg_on_stack(Sp<ApdCallMessage> call);
    void redraw_references();
    void updateClusterMessageViews();
    int object_msgview_count() const { return count(kViewObjectMessages); }
    int things_are_hidden() const;
    // Closes the message views of one cluster (its 64-bit id).
    void deleteClusterMessageViews(long long clusterId);
    // The clusters changed: every cluster display asks for them again.
    void updateClusters();
    // Trigger 50: the tree views' reference lines, once per batch of
    // engine events, when a return asked for it (redrawReferencesD).
    void redrawReferencesLater();
    int redrawReferencesD = 0;

    // ---- the filter view and the filter report ----------------------------
    // The filter view is made once and then only shown and hidden; the
    // report is made and deleted.
    void filterview();
    void filterviewexit();
    void filterviewexit(DisplayView *view);
    VOrdCollect *loaded_filters();
    void unload_filter(const char *name);
    void filterreport();
    void filterreportexit();
    void filterreportexit(DisplayView *report);
    void filterreport_update(int flag);
    void filterreport_prefs_update();
    void hide_update();
    void hide_updates(int) {}
    // Before unload or exit: offers to save a changed activity set under a
    // chosen name; 1 when the user cancelled (the caller stops).
    int filterreport_saveset();
    int setChangedD = 0;

    // ---- the call-message pop-ups ----------------------------------------
    // Each pop-up tells the window list when it is shown and destroyed; the
    // list records them only while it is enabled.
    void add_to_window_id_mgr_list(VWindow *window);
    void remove_from_window_id_mgr_list(VWindow *window);
    WindowIdMgr *window_id_mgr() const { return windowIdMgrD.get(); }

    // ---- hiding ---------------------------------------------------------
    // Reveals one hidden item in the view of code 0 (first reference), 1
    // (creation tree) or 2 (ordered), when open, and in the engine.
    void reveal(int view, const char *text);

    // ---- new settings ---------------------------------------------------
    void redraw_for_new_thread_settings(const ThreadSettingsChange &change);
    void redraw_for_new_cluster_settings(const ClusterSettingsChange &change);

    // The replay manager's side: while a replay runs, the run states reach
    // it instead of the live views. Set by the replay manager.
    class ReplayTarget {
    public:
        virtual ~ReplayTarget() = default;
        virtual void run() {}
        virtual void halt() {}
        virtual void replaycreate(int, int, DisplayView *) {}
        virtual void replayend() {}
        virtual void rerun() {}
        virtual void deletereplayviews() {}
        // A replay view (not one of ours) closing itself.
        virtual void view_exit(DisplayView *) {}
        // The cursor walk reaches the replay views.
        virtual void set_cursor(int) {}
        virtual void reset_cursor(int) {}
    };
    void set_replay_target(ReplayTarget *target) { replayD = target; }

    DisplayHost *host() const { return hostD; }
    DisplayModel &model() const { return *modelD; }

    // Flags read and written by the main window.
    short terminatedD = 0;
    short completedD = 0;
    int firstMessageCBRegisteredD = 0;

    // 1 from run until halt, completed or terminate.
    static int running;
    // The profile switch MsgView:multiple: one message view per thread.
    static int multiple_msgviews;

private:
    struct Slot {
        DisplayView *single = nullptr;
        VOrdCollect *many = nullptr;   // holds Holder records
    };
    class Holder;

    void open_per_thread(DisplayViewKind kind, int *result);
    DisplayView *add(DisplayViewKind kind, DisplayView *v);
    void remove_and_delete(DisplayViewKind kind, DisplayView *v);
    void delete_all(DisplayViewKind kind);
    void record_thread_views(DisplayViewKind kind);
    void each(DisplayViewKind kind, void (DisplayView::*op)(), bool last_first = false);
    void switch_off(DisplayViewKind kind);
    void register_callbacks();
    void unregister_callbacks();

    DisplayHost *hostD = nullptr;
    DisplayModel *modelD = nullptr;
    DisplayModel *ownModelD = nullptr;
    DisplayHost *ownHostD = nullptr;
    ReplayTarget *replayD = nullptr;
    Slot slotsD[kViewKinds];
    std::unique_ptr<ExpandQuery> expandQueryD;   // made on the first query
    std::unique_ptr<WindowIdMgr> windowIdMgrD;
    ExpandQuery *expandQuery();
};

// The single display manager (null before the main window exists and after
// it is destroyed).
extern DisplayMgr *displaymgr;

// The data-model call-backs it registers (triggers 10, 47, 48 and 50).
int DisplayMgrFirstMessage(void *data, va_list args);
int DisplayMgrQuery(void *data, va_list args);
int DisplayMgrGarbageCollectMsg(void *data, va_list args);
int DisplayMgrRedraw(void *data, va_list args);
