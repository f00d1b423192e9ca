// The replay manager: plays the recorded stretch between a message view's
// replay marks back into one replay view (an ordered, creation or
// reference view in its replay form), hands it the main window's run
// states while the replay lasts, re-initialises it when the replay is run
// again or its start mark moves, and closes it. Which kind a replay opens
// is chosen in the replay options dialog and kept in the profile section
// "Replay options". The display manager's run states and the message
// views' Replay menu reach it through the two interfaces it implements.
#pragma once

#include <navdisplay/displaymgr.h>
#include <navmessages/msgview.h>
#include <views/vobject.h>

class AppVizoView;
class MsgView;
class TreeView;
class VWindow;
class WindowIdMgr;

class ReplayMgr : public VObject, public DisplayMgr::ReplayTarget, public ReplayLimitsReceiver {
    V_DECLARE_CLASS(ReplayMgr)
public:
    // The kinds of replay view, as "Replay options" and `mode` name them.
    enum Mode { Ordered = 0, Creation = 1, Reference = 2 };

    ReplayMgr();
    // The window-id manager is not kept.
    ReplayMgr(DisplayMgr *dm, VWindow *mainview, WindowIdMgr *ids);
    ~ReplayMgr() override;

    // Opens the replay view of the current mode for the stretch and enters
    // replay mode.
    void replaycreate(int first, int last, MsgView *view);
    // The options dialog; the manager takes the kind chosen.
    void replayoptions() override;
    // The replay reached its end: every open view halts.
    void replayend() override;
    // The limits read again from the message view, every open view built
    // again from them.
    void rerun() override;
    // Runs (after re-initialising when the replay had ended) or halts
    // every open view.
    void run() override;
    void halt() override;
    // A replay view closed itself: the one held in that member goes, the
    // message view's Replay items come back and replay mode ends.
    void objviewexit(AppVizoView *view);
    void treeviewexit(TreeView *view);
    void first_ref_view_exit(TreeView *view);
    // The cursor of every open, shown replay view.
    void set_cursor(int shape) override;
    void reset_cursor(int shape) override;
    int replaywindow_exists() override;
    // Deletes every open replay view (replay mode and the message view's
    // menus are the callers' to restore).
    void deletereplayviews() override;
    // What deleting them writes to the profile (their settings and
    // places), written with the views left open.
    void save_places();

    // The stretch a replay view reads when it is built and re-initialised.
    int get_first_msg() const { return first_msg; }
    int get_last_msg() const { return last_msg; }
    int current_mode() const { return mode; }
    int has_ended() const { return ended; }
    AppVizoView *ordered_view() const { return objview; }
    TreeView *creation_view() const { return treeview; }
    TreeView *reference_view() const { return refview; }

    // DisplayMgr::ReplayTarget: a replay started in a message view.
    void replaycreate(int first, int last, DisplayView *view) override;
    // ReplayLimitsReceiver: the message view's Replay item, through the
    // display manager's route (the source views lose their run options).
    void replay_started(int first, int last, MsgView *view) override;
    void message_view_gone(MsgView *view) override;

    // The ordered view's library makes its replay form through this (it
    // stands above the manager's); until one is registered an ordered
    // replay opens nothing.
    using OrderedReplayFactory = AppVizoView *(*)(DisplayMgr *dm, ReplayMgr *rm, VWindow *mainview);
    static void register_ordered_view(OrderedReplayFactory factory);

private:
    // Every open view, in the order the manager tells them things.
    template <class F>
    void each(F f);
    void retire(AppVizoView *view);
    void closed();

    DisplayMgr *displaymgr = nullptr;
    VWindow *mainview = nullptr;
    AppVizoView *objview = nullptr;
    TreeView *treeview = nullptr;
    TreeView *refview = nullptr;
    int first_msg = 0;
    int last_msg = 0;
    int mode = Reference;
    int ended = 0;
    MsgView *msgview = nullptr;
};

extern VClass ReplayMgrCls;
