// The replay manager.
#include "navrunviews/replay.h"

#include "navviewbase/appvizoview.h"
#include "navviews/menus.h"
#include "navrunviews/replopts.h"
#include "navrunviews/treeview.h"

#include <appdb/appdb.h>
#include <navdisplay/vizodisplay.h>
#include <navkit/navkit.h>
#include <navmessages/msgview.h>
#include <navwidgets/eggtimer.h>
#include <views/vnotifier.h>

// Runs a replay of a range of messages in one of three forms: an ordered objects view, a creation
// tree or a reference tree. Starting a replay stores the range, opens the view for the current
// mode and puts the database into replay. Run, halt and end are then passed to each open view.
// When a view closes, it reports back here, is retired and deleted later, and the menus and the
// database leave replay mode.
V_DEFINE_CLASS(ReplayMgr, VObject)

namespace {

constexpr const char *kSection = "Replay options";
// The window kinds of the three replay forms and of the options dialog.
constexpr int kOrderedReplayWindow = 6, kCreationReplayWindow = 4, kReferenceReplayWindow = 3,
              kReplayOptionsWindow = 110;

// Held inside a function, so the pointer is ready even if registration happens while other statics
// are still being set up.
ReplayMgr::OrderedReplayFactory &ordered_factory()
{
    static ReplayMgr::OrderedReplayFactory f = nullptr;
    return f;
}

}  // namespace

void ReplayMgr::register_ordered_view(OrderedReplayFactory factory) { ordered_factory() = factory; }

ReplayMgr::ReplayMgr() = default;

ReplayMgr::ReplayMgr(DisplayMgr *dm, VWindow *main, WindowIdMgr *) : displaymgr(dm), mainview(main)
{
    // The last kind whose key is set wins; with none the reference tree.
    struct {
        const char *key;
        int kind;
    } keys[] = {{"ordered", Ordered}, {"creation", Creation}, {"reference", Reference}};
    // With both "creation" and "reference" set, the mode ends as Reference.
    for (auto &k : keys)
        if (profile_int(kSection, k.key, 0))
            mode = k.kind;
}

ReplayMgr::~ReplayMgr() { deletereplayviews(); }

// The pointers are copied into the list before the first call, so a callback that changes a member
// does not alter which views are visited.
template <class F>
void ReplayMgr::each(F f)
{
    for (AppVizoView *v : {objview, static_cast<AppVizoView *>(treeview), static_cast<AppVizoView *>(refview)})
        if (v)
            f(v);
}

void ReplayMgr::replay_started(int first, int last, MsgView *view)
{
    // The display manager's route: its source views lose their run
    // options, then it hands the replay to the manager.
    if (displaymgr)
        for (int i = 0; i < displaymgr->count(kViewMessages); ++i)
            if (DisplayView *entry = displaymgr->view(kViewMessages, i); entry && entry->window() == view) {
                // The display manager takes over from here, so the direct route below must not run
                // as well. A message view without an entry there falls through to it.
                displaymgr->replay_started(first, last, entry);
                return;
            }
    if (displaymgr)
        displaymgr->enable_sourceview_run_options(0);
    replaycreate(first, last, view);
}

void ReplayMgr::replaycreate(int first, int last, DisplayView *view)
{
    // A null entry, or one whose window is not a message view, gives a null msgview; every later
    // use tests for that.
    replaycreate(first, last, view ? dynamic_cast<MsgView *>(view->window()) : nullptr);
}

void ReplayMgr::replaycreate(int first, int last, MsgView *view)
{
    // Stored before any view is made, because the ordered view's constructor asks for the range.
    first_msg = first;
    last_msg = last;
    msgview = view;
    if (displaymgr && displaymgr->host())
        displaymgr->host()->change_button_prompts(1);
    switch (mode) {
    case Ordered:
        if (objview)
            retire(objview);
        set_motif_resource(kOrderedReplayWindow);
        objview = ordered_factory() ? ordered_factory()(displaymgr, this, mainview) : nullptr;
        break;
    case Creation:
        // The message view's Replay items are off while a replay view is
        // open; should one be open all the same, it goes rather than leak.
        if (treeview)
            retire(treeview);
        set_motif_resource(kCreationReplayWindow);
        treeview = new TreeView(displaymgr, this, mainview, 1, 0);
        break;
    default:
        if (refview)
            retire(refview);
        set_motif_resource(kReferenceReplayWindow);
        refview = new TreeView(displaymgr, this, mainview, 1, 1);
        break;
    }
    if (!replaywindow_exists()) {
        // No ordered view in this release: the user is told, and nothing
        // stays in replay mode.
        if (displaymgr && displaymgr->host()) {
            // Reached when no factory is registered for the ordered form. The button prompts
            // changed above are put back and the Replay items are switched on again.
            displaymgr->host()->view_unavailable(kViewOrdered);
            displaymgr->host()->change_button_prompts(0);
        }
        if (msgview && msgview->menus)
            msgview->menus->enable(MsgView::ReplayMenu, 1, 2, 0, 1);
        return;
    }
    // Comes last, so the database enters replay only if a view is open.
    if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->start_replay();
}

void ReplayMgr::replayoptions()
{
    set_motif_resource(kReplayOptionsWindow);
    auto *dialog = new ReplayOptions(mainview, mode);
    // Read before the dialog is freed. The new mode counts from the next replaycreate(); a view
    // already open keeps its form.
    mode = dialog->chosen_mode();
    dialog->free();
}

void ReplayMgr::replayend()
{
    each([](AppVizoView *v) { v->replayend(); });
    // Makes the next run() rebuild the views through rerun() before it starts them.
    ended = 1;
}

void ReplayMgr::rerun()
{
    EggTimerPeriod busy;
    ended = 0;
    int first = first_msg, last = last_msg;
    if (msgview) {
        // The limits are asked for again, so a range changed in the message view since the last
        // replay is used. Without a message view the stored range is replayed.
        msgview->get_replay_limits(&first, &last);
        first_msg = first;
        last_msg = last;
    }
    each([this](AppVizoView *v) { v->reinit_replay(this); });
}

void ReplayMgr::run()
{
    if (ended)
        rerun();
    each([](AppVizoView *v) { v->run(); });
}

void ReplayMgr::halt()
{
    each([](AppVizoView *v) { v->halt(); });
}

void ReplayMgr::retire(AppVizoView *view)
{
    // Called from the view's own Close: it goes once that call-back has
    // returned, and hears of nothing meanwhile.
    view->hide();
    // Cuts the view's link to this manager before the delayed delete, so nothing it does meanwhile
    // comes back here.
    view->retire();
    view->deleteLater();
}

void ReplayMgr::closed()
{
    if (msgview && msgview->menus)
        msgview->menus->enable(MsgView::ReplayMenu, 1, 2, 0, 1);
    // The replay is finished once: by the host if there is one, otherwise directly in the
    // database.
    if (displaymgr && displaymgr->host())
        displaymgr->host()->replay_finished();
    else if (ApplicationDatabase *db = ApplicationDatabase::ApplBase())
        db->finish_replay();
}

void ReplayMgr::objviewexit(AppVizoView *view)
{
    // Only the view now held is accepted, so a second close of the same view does nothing. The two
    // tree versions below keep the same rule.
    if (!view || view != objview)
        return;
    retire(objview);
    objview = nullptr;
    closed();
}

void ReplayMgr::treeviewexit(TreeView *view)
{
    if (!view || view != treeview)
        return;
    retire(treeview);
    treeview = nullptr;
    closed();
}

void ReplayMgr::first_ref_view_exit(TreeView *view)
{
    if (!view || view != refview)
        return;
    retire(refview);
    refview = nullptr;
    closed();
}

void ReplayMgr::set_cursor(int shape)
{
    each([shape](AppVizoView *v) {
        // Views that are hidden are passed over, here and when the cursor is put back.
        if (!v->isHidden())
            notifier.setCursorFor(v, shape);
    });
}

void ReplayMgr::reset_cursor(int)
{
    each([](AppVizoView *v) {
        if (!v->isHidden())
            notifier.restoreCursorFor(v);
    });
}

int ReplayMgr::replaywindow_exists() { return objview || treeview || refview ? 1 : 0; }

void ReplayMgr::save_places()
{
    // The Source Views opened from a canvas go with it.
    each([](AppVizoView *v) {
        v->savesettings();
        if (v->drawing_area && v->drawing_area->display)
            v->drawing_area->display->fileviews_save_places();
    });
}

void ReplayMgr::deletereplayviews()
{
    // The members are cleared before the first delete, so a call that comes back here from a
    // view's destructor finds no view that is half gone.
    AppVizoView *views[3] = {objview, treeview, refview};
    objview = nullptr;
    treeview = refview = nullptr;
    for (AppVizoView *v : views)
        delete v;
}

void ReplayMgr::message_view_gone(MsgView *view)
{
    // Once forgotten, the message view is no longer asked for limits, and closing a replay leaves
    // its menus alone.
    if (view == msgview)
        msgview = nullptr;
}
