// What the display manager passes on to the open views besides the run
// states: visual cross-references, settings, names, hiding and filtering,
// message limits; the cursor walk over every window; the filter view and
// report with the question before a changed activity set is lost; the
// reveal of hidden items; new thread and cluster settings.
//
// Each fan-out is a list of steps, an operation on every open view of a
// kind (collections first to last); the order of the steps is the order in
// which the views hear of it. Views that are not open are skipped.
#include "navdisplay/browsermgr.h"
#include "navdisplay/displaymgr.h"
#include "navdisplay/hiding.h"

#include <appdb/appdb.h>
#include <appstate/appstate.h>
#include <appdb/apthread.h>
#include <navbase/signals.h>
#include <navkit/navkit.h>
#include <navviews/windowidmgr.h>
#include <navwidgets/eggtimer.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>
#include <views/vnotifier.h>
#include <views/vwindow.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using Visit = std::function<void(DisplayView *)>;

// Every open view of the kinds, in the order given.
void walk(const DisplayMgr &m, std::initializer_list<DisplayViewKind> kinds, const Visit &visit)
{
    for (DisplayViewKind k : kinds)
        for (int i = 0, n = m.count(k); i < n; ++i)
            if (DisplayView *v = m.view(k, i))
                visit(v);
}

// The object and cluster message views split by their flag.
void walk_cluster_views(const DisplayMgr &m, bool clusters, const Visit &visit)
{
    walk(m, {kViewObjectMessages}, [&](DisplayView *v) {
        long long id = 0;
        if (v->cluster_messages(&id) == clusters)
            visit(v);
    });
}

// The three views that draw the run's objects, in the order most fan-outs
// use.
constexpr std::initializer_list<DisplayViewKind> kTreesThenOrdered = {kViewCreationTree, kViewFirstReference,
                                                                      kViewOrdered};
// The four list windows.
constexpr std::initializer_list<DisplayViewKind> kLists = {kViewModuleList, kViewFunctionList, kViewFileList,
                                                           kViewClassList};

ApplicationDatabase *database() { return ApplicationDatabase::ApplBase(); }

}  // namespace

// ---- the model's defaults -----------------------------------------------------

bool DisplayModel::engine_died() const { return signal_handler && signal_handler->swansongs() > 0; }

bool DisplayModel::handling_crash() const { return signal_handler && signal_handler->handling_crash(); }

// ---- fan-outs ------------------------------------------------------------------

void DisplayMgr::visual_xref(Sp<ApdObject> object)
{
    walk(*this, kTreesThenOrdered, [&](DisplayView *v) { v->visual_xref(object); });
}

void DisplayMgr::savesettings()
{
    walk(*this, {kViewOrdered, kViewCreationTree, kViewFirstReference, kViewMessages, kViewStack, kViewClass,
                 kViewSource},
         [](DisplayView *v) { v->savesettings(); });
}

void DisplayMgr::set_display_name(const char *name)
{
    walk(*this, {kViewOrdered, kViewCreationTree, kViewFirstReference, kViewStack, kViewMessages, kViewSource},
         [&](DisplayView *v) { v->set_display_name(name); });
}

void DisplayMgr::enable_sourceview_options(int on)
{
    walk(*this, {kViewSource}, [&](DisplayView *v) { v->enable_options(on); });
}

void DisplayMgr::enable_sourceview_run_options(int on)
{
    walk(*this, {kViewSource}, [&](DisplayView *v) { v->enable_run_options(on); });
}

void DisplayMgr::enable_buttons_and_menus(int on)
{
    if (hostD)
        hostD->enable_buttons_and_menus(on);
    walk(*this, {kViewClass, kViewCreationTree, kViewFirstReference, kViewOrdered, kViewModuleList,
                 kViewFunctionList, kViewFileList, kViewClassList, kViewStack, kViewFullStack, kViewMessages},
         [&](DisplayView *v) { v->enable_buttons_and_menus(on); });
}

void DisplayMgr::clear_all_hiding()
{
    EggTimerPeriod busy;
    walk(*this, kTreesThenOrdered, [](DisplayView *v) { v->clear_hiding(); });
}

void DisplayMgr::set_new_hiding()
{
    EggTimerPeriod busy;
    walk(*this, kTreesThenOrdered, [](DisplayView *v) { v->set_new_hiding(); });
}

void DisplayMgr::clear_all_filtering()
{
    EggTimerPeriod busy;
    walk(*this, {kViewClass, kViewCreationTree, kViewFirstReference, kViewOrdered, kViewSource, kViewModuleList,
                 kViewFunctionList, kViewFileList, kViewClassList, kViewStack, kViewFullStack, kViewMessages},
         [](DisplayView *v) { v->clear_filtering(); });
}

void DisplayMgr::limit_messages()
{
    walk(*this, {kViewMessages, kViewObjectMessages}, [](DisplayView *v) { v->limit_messages(); });
}

void DisplayMgr::select_msg_on_stack(Sp<ApdCallMessage> call)
{
    walk(*this, {kViewStack, kViewFullStack}, [&](DisplayView *v) { v->select_message(call); });
}

void DisplayMgr::redraw_references()
{
    walk(*this, {kViewCreationTree, kViewFirstReference}, [](DisplayView *v) { v->redraw_references(); });
}

void DisplayMgr::redrawReferencesLater()
{
    if (!redrawReferencesD)
        return;
    redraw_references();
    redrawReferencesD = 0;
}

void DisplayMgr::updateClusterMessageViews()
{
    walk_cluster_views(*this, true, [](DisplayView *v) { v->update_messages(); });
}

int DisplayMgr::things_are_hidden() const
{
    for (DisplayViewKind k : kTreesThenOrdered)
        if (DisplayView *v = view(k); v && v->things_are_hidden())
            return 1;
    return 0;
}

void DisplayMgr::deleteClusterMessageViews(long long clusterId)
{
    // Last to first, so that removing one leaves the indexes still to come
    // as they were.
    for (int i = count(kViewObjectMessages) - 1; i >= 0; --i) {
        DisplayView *v = view(kViewObjectMessages, i);
        long long id = 0;
        if (v && v->cluster_messages(&id) && id == clusterId)
            remove_and_delete(kViewObjectMessages, v);
    }
}

void DisplayMgr::updateClusters()
{
    for (DisplayViewKind kind : {kViewCluster, kViewClusterList})
        for (int i = 0; i < count(kind); ++i)
            view(kind, i)->recreate_clusters();
}

// ---- the cursor walk -----------------------------------------------------------

// Every window the display manager holds, each with the parts that keep a
// cursor of their own first: the browsers, the canvas, the panes, the list.
// The Cluster View and the cluster list are left as they are.
void DisplayMgr::set_cursor(int shape, int on)
{
    if (!displaymgr)
        return;
    bool shown = notifier.hasDisplay();
    auto window = [&](VWindow *w) {
        if (!w || !shown)
            return;
        if (on)
            notifier.setCursorFor(w, shape);
        else
            notifier.restoreCursorFor(w);
    };
    struct Step {
        DisplayViewKind kind;
        bool browsers, parts;
    };
    static const Step steps[] = {
        {kViewOrdered, true, true},           {kViewCreationTree, true, true},   {kViewFirstReference, true, true},
        {kViewClass, false, true},            {kViewSource, true, false},        {kViewCallTree, false, false},
        {kViewFilter, false, false},          {kViewFilterReport, false, false}, {kViewFunctionList, false, true},
        {kViewFileList, false, true},         {kViewModuleList, false, true},    {kViewClassList, false, true},
        {kViewStack, false, true},            {kViewFullStack, false, true},     {kViewMessages, false, true},
        {kViewObjectMessages, false, false},
    };
    window(hostD ? hostD->main_window() : nullptr);
    for (const Step &s : steps)
        walk(*this, {s.kind}, [&](DisplayView *v) {
            if (BrowserMgr *b = s.browsers ? v->browser_manager() : nullptr)
                b->set_cursor(shape, on);
            if (s.parts)
                v->set_cursor(shape, on);
            window(v->window());
        });
    if (replayD) {
        if (on)
            replayD->set_cursor(shape);
        else
            replayD->reset_cursor(shape);
    }
    if (!on && shown)
        notifier.restoreCursor();
}

// ---- the filter view and the filter report -------------------------------------

void DisplayMgr::filterview()
{
    DisplayView *v = open(kViewFilter);
    if (VWindow *w = v ? v->window() : nullptr)
        w->show(1);
}

// Closing the filter view only hides it (close_kind): it keeps its loaded
// files until the program is unloaded.
void DisplayMgr::filterviewexit() { close_kind(kViewFilter); }

void DisplayMgr::filterviewexit(DisplayView *v)
{
    if (v && v == view(kViewFilter))
        switch_off(kViewFilter);
}

VOrdCollect *DisplayMgr::loaded_filters()
{
    DisplayView *v = view(kViewFilter);
    return v ? v->loaded_filters() : nullptr;
}

void DisplayMgr::unload_filter(const char *name)
{
    if (DisplayView *v = view(kViewFilter))
        v->unload_filter(name);
}

void DisplayMgr::filterreport() { open(kViewFilterReport); }

void DisplayMgr::filterreportexit() { delete_all(kViewFilterReport); }

void DisplayMgr::filterreportexit(DisplayView *report)
{
    if (report && report == view(kViewFilterReport))
        switch_off(kViewFilterReport);
}

void DisplayMgr::filterreport_update(int flag)
{
    DisplayView *report = view(kViewFilterReport);
    if (!report) {
        if (flag)
            setChangedD = 1;
        return;
    }
    if (!(hostD && hostD->is_filtering()) && !things_are_hidden())
        report->clear_report(flag);
    else
        report->update_report(flag);
}

void DisplayMgr::filterreport_prefs_update()
{
    int changed = setChangedD;
    filterreport_update(0);
    setChangedD = changed;
}

void DisplayMgr::hide_update()
{
    if (DisplayView *report = view(kViewFilterReport))
        report->update_report(0);
}

int DisplayMgr::filterreport_saveset()
{
    if (DisplayView *report = view(kViewFilterReport))
        return report->save_set_if_needed();
    if (modelD->engine_died() || !setChangedD)
        return 0;
    VWindow *main = hostD ? hostD->main_window() : nullptr;
    set_motif_resource(115);
    std::string title = table_string(0, "UNLOAD_APPLICATION_TITLE");
    std::string text = table_string(2, "SAVE_ACTIVITY_SET_FIRST_MSG");
    int answer = VYesNo::question(text.c_str(), title.c_str(), main, !modelD->handling_crash());
    if (answer < 0)
        return 1;
    if (answer == 0)
        return 0;
    ApplicationDatabase *db = database();
    const char *name = db ? db->FdbName() : nullptr;
    std::string current = name ? name : "*.fdb";
    set_motif_resource(108);
    std::string caption = table_string(0, "SAVE_ACTIVITY_SET_TITLE");
    std::unique_ptr<char[]> chosen(VFileSelect::dialog(current.c_str(), "*.fdb",
                                                       caption.c_str(), main, -1, -1, nullptr, 0));
    // The engine's save writes a new file and renames it over the old one;
    // the old database is never opened for writing here (that would cut it
    // short, and lose it if the save then failed).
    if (chosen && *chosen.get() && db)
        save_activity_set(*db, chosen.get());
    return 0;
}

// ---- the call-message pop-ups --------------------------------------------------

void DisplayMgr::add_to_window_id_mgr_list(VWindow *window)
{
    if (windowIdMgrD)
        windowIdMgrD->add_window_to_list(window);
}

void DisplayMgr::remove_from_window_id_mgr_list(VWindow *window)
{
    if (windowIdMgrD)
        windowIdMgrD->remove_window_from_list(window);
}

// ---- hiding --------------------------------------------------------------------

void DisplayMgr::reveal(int code, const char *text)
{
    ApplicationDatabase *db = database();
    if (!db)
        return;
    static const DisplayViewKind views[3] = {kViewFirstReference, kViewCreationTree, kViewOrdered};
    auto inView = [&](int c, const RevealItem &r) {
        DisplayView *v = c >= 0 && c <= 2 ? view(views[c]) : nullptr;
        if (!v)
            return;
        const char *o = r.object.c_str(), *cls = r.cls.c_str();
        bool both = r.hasObject && r.hasClass;
        if (r.kind == kRevealObject && both)
            v->reveal_object(o, cls, r.instance);
        else if (r.kind == kRevealBranch && both && c != 2)
            v->reveal_branch(o, cls, r.instance);
        else if (r.kind == kRevealClass && r.hasClass)
            v->reveal_class(cls);
    };
    if (::reveal(*db, code, text, inView))
        hide_update();
}

// ---- new settings --------------------------------------------------------------

void DisplayMgr::redraw_for_new_cluster_settings(const ClusterSettingsChange &c)
{
    const std::pair<DisplayViewKind, bool> steps[] = {
        {kViewFirstReference, c.reference}, {kViewCreationTree, c.creation}, {kViewOrdered, c.ordered},
        {kViewCluster, c.colours}};
    for (auto [kind, on] : steps)
        if (DisplayView *v = on ? view(kind) : nullptr)
            v->resetClusterBitmaps();
}

void DisplayMgr::redraw_for_new_thread_settings(const ThreadSettingsChange &c)
{
    const std::pair<DisplayViewKind, bool> canvases[] = {
        {kViewFirstReference, c.reference}, {kViewCreationTree, c.creation}, {kViewOrdered, c.ordered}};
    for (auto [kind, on] : canvases)
        if (DisplayView *v = on ? view(kind) : nullptr)
            v->redraw(1);
    const std::pair<DisplayViewKind, bool> threadViews[] = {
        {kViewSource, c.source}, {kViewStack, c.stack}, {kViewFullStack, c.fullstack}, {kViewMessages, c.messages}};
    for (auto [kind, on] : threadViews)
        if (on)
            walk(*this, {kind}, [](DisplayView *v) { v->redraw_for_threads(); });

    // Views opened and closed per thread, for kinds that have one open:
    // closing every view of a kind through the main window stays in force.
    struct PerThread {
        DisplayViewKind kind;
        bool on;
        DisplayView *(DisplayMgr::*find)(const char *) const;
        void (DisplayHost::*removed)();
    };
    const PerThread perThread[] = {
        {kViewStack, c.stack, &DisplayMgr::stackview_for_thread, &DisplayHost::stack_removed},
        {kViewFullStack, c.fullstack, &DisplayMgr::full_stackview_for_thread, &DisplayHost::fullstack_removed},
        {kViewMessages, c.messages, &DisplayMgr::msgview_for_thread, &DisplayHost::msg_removed}};
    DisplayModel &m = *modelD;
    for (const PerThread &p : perThread) {
        if (!p.on || !count(p.kind))
            continue;
        for (int i = 0, n = m.thread_count(); i < n; ++i) {
            ApplicationThread *t = m.thread_at(i);
            if (!t || !m.live(t))
                continue;
            DisplayView *has = (this->*p.find)(m.thread_name(t));
            bool wanted = m.view_setting(t, p.kind) != 0;
            if (wanted && !has) {
                DisplayViewRequest r;
                r.thread = t;
                if (DisplayView *v = open(p.kind, r))
                    if (VWindow *w = v->window(); w && notifier.hasDisplay())
                        notifier.setCursorFor(w, VNotifier::CursorNoEntry);
            } else if (!wanted && has) {
                remove_and_delete(p.kind, has);
            }
        }
        if (!count(p.kind) && hostD)
            (hostD->*p.removed)();
    }
    if (c.messages)
        walk(*this, {kViewObjectMessages}, [](DisplayView *v) { v->redraw_for_threads(); });
}
