// The message view window: the traced messages of one thread (or of all
// threads), of one run-time object or of one cluster, one line each, the
// newest at the bottom, in a frame the display manager opens, feeds with
// the run states and closes.
//
// The window shows only the lines it needs: its own scroll bar stands for
// every message of the view's engine-side query, and the panes hold the
// lines of the visible window, fetched from the engine page by page. Calls,
// returns, data dumps and ad hoc messages arriving while the view is open
// come through the data model's triggers.
#pragma once

#include "navmessages/msglist.h"

#include <model/apdclust.h>
#include <navdisplay/browsermgr.h>
#include <navdisplay/displaymgr.h>
#include <navdisplay/vizodisplay.h>
#include <navinfo/dataview.h>
#include <navinfo/evalexpr.h>
#include <navwidgets/finddlg.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <navviews/menus.h>
#include <navwidgets/listbox.h>
#include <views/vwindow.h>

#include <cstdarg>
#include <memory>
#include <string>

class ApdDatas;
class ApplicationThread;
class DisplayMgr;
class DisplayView;
class ApplicationDatabase;
class VPushButton;
class VSash;
class VToolBar;
class VScrollBar;

// Who hears of the stretch between a view's replay marks (the replay
// manager, or a test's recorder).
class ReplayLimitsReceiver {
public:
    virtual ~ReplayLimitsReceiver() = default;
    // first and last: the ids of the first and the last message to replay
    // (the view's get_replay_limits).
    virtual void replay_started(int first, int last, class MsgView *view) = 0;
    // The Replay menu's options item.
    virtual void replayoptions() {}
    // Whether a replay view is open; the open views start again from the
    // marks (after the start mark moved); every replay view closed.
    virtual int replaywindow_exists() { return 0; }
    virtual void rerun() {}
    virtual void deletereplayviews() {}
    // The view is being destroyed: nothing may ask it for its marks again.
    virtual void message_view_gone(class MsgView *) {}
};

// The frame fractions (x, y, width, height) of the panes for the side
// panes shown; a missing pane has width 0.
struct MsgPaneFrames {
    float source[4], destination[4], messages[4];
};
MsgPaneFrames msg_pane_frames(bool source, bool destination);

// A pane of a message view: a list box holding the rows the list model
// hands it. Its lines follow the view's window of entries, so the pane's
// own scrolling never moves; the view's scroll bar moves them all.
class MsgPane : public QRKListBox, public ObjListRows {
public:
    MsgPane(const float *frame, VWindow *parent, MsgList *view, int role);
    void put_row(int row, const std::string &text, int indent, const std::string &colour) override;
    void add_row(const std::string &text, int indent, const std::string &colour) override;
    void change_row(int row, const std::string &text, const std::string &colour) override;
    void delete_row(int row) override;
    int row_count() const override { return count(); }
    void clear_rows() override { clearList(); }
    int selected_row() const override { return selectedIndex(); }
    void select_row(int row) override;
    // A double click on a call of the message pane collapses or expands
    // it.
    int mouseDbl(int x, int y) override;
    // The lines the pane shows in `height` pixels, from the list widget's
    // own top item position, spacing and highlight thickness.
    int rows_in(int height);
    void pin_top();
    // The pane's height on the screen.
    int pane_height() const;
};

class MsgView : public VAppView,
                public MsgList,
                public ListBoxOwner,
                public BrowserOwner,
                public DataOpener,
                public ExprOpener,
                public FindTarget,
                public SourceViewKeeper {
    V_DECLARE_CLASS(MsgView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    // Menus by number in "msgview" and "omsgview".
    enum Menu { DismissMenu = 0, ViewMenu, ReplayMenu, FindMenu, ObjectPopup, MsgPopup };
    static constexpr int kToolBarHeight = 30;

    // The class registry's empty view.
    MsgView();
    // The base of a stack view: the list model of a stack and the view's
    // links; the stack view builds its window itself.
    struct StackBase {};
    MsgView(DisplayMgr *dm, StackBase);
    // A thread view (null thread: every thread), placed x_offset, y_offset
    // from its saved position.
    MsgView(DisplayMgr *dm, ApplicationThread *thread, int x_offset, int y_offset);
    MsgView(DisplayMgr *dm, Sp<ApdObject> object);
    MsgView(DisplayMgr *dm, Sp<ApdCluster> cluster, int from_cluster);
    ~MsgView() override;

    bool close() override;
    int resized(int w, int h) override;

    // The profile section of the window's geometry and pane choices.
    std::string section() const;
    // Geometry, icon state and pane choices written to the profile.
    virtual void savesettings();
    // Retitled when an application is loaded (its name) or unloaded
    // (null).
    virtual void set_display_name(const char *appname);

    // ---- run states ----
    void run();
    void halt(int quiet);
    void completed();
    void clear_view();
    void updateMessages();

    // ---- panes, tool bar and scroll bar ----
    MsgPane *message_pane = nullptr, *source_pane = nullptr, *dest_pane = nullptr;
    VScrollBar *scrollbar = nullptr;
    VToolBar *toolbar = nullptr;
    class DigitButton *digit[6] = {};
    VPushButton *all_button = nullptr, *chunk_button = nullptr;
    void addsource();
    void removesource();
    void adddestination();
    void removedestination();
    // A side pane filled for the lines shown (the stack view fills its
    // panes from its stack).
    virtual void fillsource();
    virtual void filldest();
    void fillpane(MsgPane *pane);
    // The sashes right of the source and of the destination pane, which
    // the user drags to share the width between the panes; null without
    // the pane. Their places are fractions of the width left of the
    // scroll bar, 0.2 and 0.4 whenever a side pane comes or goes.
    VSash *source_sash = nullptr, *dest_sash = nullptr;
    float source_edge = 0.2f, dest_edge = 0.4f;
    // MsgList's window hooks.
    void hide_panes() override;
    void show_panes() override;
    int scrollbar_pos() override;
    void set_scrollbar_pos(int pos) override;
    void set_scrollbar(const SliderValues &v) override;
    void enable_replay_menu(int on) override;
    bool replay_view_open() override;
    // The slider size and maximum last given to the Motif scroll bar.
    SliderValues slider;

    // ---- commands (the method table of the menu files) ----
    long m_clearexpansions(VObject &);
    long m_clearbrowser(VObject &);
    long m_clearbrowsers(VObject &);
    long m_clearautos(VObject &);
    long m_clearexpressions(VObject &);
    long m_exit(VObject &);
    long m_source(VObject &);
    long m_destination(VObject &);
    long m_reconfigure(VObject &);
    // The line options dialog and the list formatted again (the stack
    // view's has no level option).
    virtual void reconfigure();
    long m_writeto(VObject &);
    long m_replayinit(VObject &);
    long m_replayoptions(VObject &);
    long m_goto_replay_start(VObject &);
    long m_goto_replay_end(VObject &);
    long m_find(VObject &);
    long m_repeatfind(VObject &);
    long m_data(VObject &);
    long m_editlastmethod(VObject &);
    long m_editdefinition(VObject &);
    long m_wherecreated(VObject &);
    long m_excludeclass(VObject &);
    long m_visual_xref(VObject &);
    long m_object_attributes(VObject &);
    // The attributes dialog's text: the object's class, instance, kind of
    // memory and state (excluded, deleted while active, deleted with its
    // children, not active or active, the first that holds).
    std::string object_attributes_text(Sp<ApdObject> object);
    long m_showclass(VObject &);
    long m_listparameters(VObject &);
    long m_showautos(VObject &);
    long m_eval_expr(VObject &);
    long m_excludefunction(VObject &);
    long m_source_code(VObject &);
    long m_break_on_function_entry(VObject &);
    long m_break_on_function_exit(VObject &);
    long m_editsource(VObject &);
    long m_editclass(VObject &);
    long m_goto_call_or_return(VObject &);
    long m_set_replay_start(VObject &);
    long m_set_replay_end(VObject &);
    // Tool bar: the digit buttons limit the list to a call depth.
    long m_pressNum(VObject &);
    long m_pressAll(VObject &);
    long m_pressChunk(VObject &);

    // Find: the find dialog's questions on the pane chosen for the search
    // (the message pane at first). The text is searched by the engine over
    // the whole query.
    using MsgList::find_string;
    using MsgList::repeat_find;
    void find_string(const char *text, int caseFlag, int wholeFlag) override;
    void repeat_find(const char *text, int caseFlag, int wholeFlag) override;
    void reset_find() override {}
    ListFindDialog *find_dialog = nullptr;

    // View/Write to file: the rows of every message under a first line
    // naming the application, the view and the time; false with *error
    // set when the file cannot be opened or written (nothing is reported
    // as written then).
    bool write_view(const std::string &path, std::string *error);

    // The pop-up of pane line `line`: a call or a return opens the object
    // pop-up in a side pane, the message pop-up in the message pane.
    void popupat(MsgPane *pane, int line, int sx, int sy);
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;

    // ---- source views ----
    // The source views Source opened (each 10 pixels right of and below
    // the last, kept by the view: closed with it and when the program is
    // unloaded); the busy cursor and state reach them.
    void set_cursor(int shape, int on);
    void enable_buttons_and_menus(int on) { fileviews_enable(on); }
    void clear_filtering() { fileviews_clear_filtering(); }
    void hide_updates(int on) { fileviews_hide_updates(on); }

    // ---- replay marks ----
    // The ids of the first and the last message to replay: the marks, or
    // without a mark the first (last) entry's message; 1 and the number of
    // entries without a message pane or without entries.
    void get_replay_limits(int *first, int *last);
    static ReplayLimitsReceiver *&replay_receiver();
    // Replay/Go to replay start or end: the marked message brought into
    // view and selected (without a mark, the first or the last line).
    void goto_mark(int start);

    // Data browsers, automatics browsers and expression dialogs.
    BrowserMgr *browsers = nullptr;
    void switchItem(Item item, int on) override;
    void restoreBrowsersLabel() override;
    void expanddata(DataView *from, long long objectId, long long dataId, int mode, const char *name,
                    const char *cast, int x, int y) override;
    void expandauto(DataView *from, Sp<ApdCallMessage> call, long long dataId, int mode, const char *name,
                    const char *cast, int x, int y) override;
    void closeBrowser(DataView *browser) override;
    ManagedBrowser *expr_result(Sp<ApdCallMessage> call, const char *expression, int x, int y, int fresh,
                                ManagedBrowser *shown) override;
    BrowserMgr *browserMgr() override { return browsers; }
    int contextCounter() const override;

    VizoMenuCollection *menus = nullptr;
    DisplayView *entry = nullptr;
    DisplayMgr *displaymgr = nullptr;
    ApplicationDatabase *db = nullptr;

    // Trigger call-backs (each answers 1 and stays registered).
    static int MsgViewAddMessage(void *view, va_list args);
    static int MsgViewAddReturn(void *view, va_list args);
    static int MsgViewDeleteMsg(void *view, va_list args);
    static int MsgViewMessageDump(void *view, va_list args);
    static int MsgViewAdHoc(void *view, va_list args);

protected:
    // The method table of "msgview", "omsgview" and "stckview".
    void create_scrollbar();
    void create_displays(bool source, bool destination);
    MsgPane *make_pane(const float *f, int role);
    // The window kind a new pane is made under (X resource names).
    virtual int pane_resource() const;
    void register_triggers(bool on);
    void set_menus_live(bool on);
    void relayout();
    int client_rows_height() const;
    // A call or return of the running program the view takes (a stack
    // view takes those of its own thread), asked of the notice's record.
    virtual bool takes(ApdMessage &) const { return true; }
    // A stack view's return: the innermost line goes.
    virtual void stack_return() {}
    // A full stack view: the call commands work on every line.
    virtual bool full_stack() const { return false; }
    int browser_x_ = 0, browser_y_ = 0;

private:
    void construct(int x_offset, int y_offset);
    void create_toolbar(int w);
    void place_panes();
    void do_attachments();
    void set_title();
    void savesize();
    void first_fill();
    void panes_changed();
    // The sashes made again for the side panes there are, at the default
    // shares of the width.
    void make_sashes();
    long sashMoved(VObject &);
    // A mark set or taken off: a replay window open runs again (when
    // replay_again), else the Replay menu is offered.
    void marks_moved(bool replay_again);
    int laid_w_ = 0, laid_h_ = 0;
    // After a message arrived: the bar at the bottom; outside a run, the
    // marker of the last call line.
    void arrived();
    long scrollChangedCB(VObject &);
    DataView *open_browser(ApdDatas *got, int kind, int toplevel, int resource, int x, int y);
    void warn(const char *key, const char *fallback);
    void warn_text(const std::string &text);
    void found(FindOutcome outcome, const char *text);
    std::unique_ptr<BrowserEngine> engine_;
};

extern VClass MsgViewCls;

// A message view as the display manager holds it (a stack view's entry
// adds what a stack understands).
class MsgViewEntry : public DisplayView {
public:
    explicit MsgViewEntry(MsgView *v) : view(v) { view->entry = this; }
    // The view may be closing from its own call-back (its menu, the window
    // manager's close): it goes at the loop's next turn.
    ~MsgViewEntry() override
    {
        view->entry = nullptr;
        view->hide();
        view->deleteLater();
    }
    VWindow *window() override { return view; }
    BrowserMgr *browser_manager() override { return view->browsers; }
    ApplicationThread *thread() const override { return view->thread(); }
    void run() override { view->run(); }
    void halt() override { view->halt(0); }
    void completed() override { view->completed(); }
    void terminate() override { view->browsers->terminate(); }
    void clear() override { view->clear_view(); }
    void destroy_query_for_view() override { view->destroy_query_for_view(); }
    void update_messages() override { view->updateMessages(); }
    void limit_messages() override { view->limit_messages(); }
    void redraw_for_threads() override { view->redraw_for_threads(); }
    void savesettings() override { view->savesettings(); }
    // Its Source Views go after the view's own settings as it closes.
    void save_places() override
    {
        view->savesettings();
        view->fileviews_save_places();
    }
    void set_display_name(const char *name) override { view->set_display_name(name); }
    void remove_fileviews() override { view->remove_fileviews(); }
    void set_cursor(int shape, int on) override { view->set_cursor(shape, on); }
    void enable_buttons_and_menus(int on) override { view->enable_buttons_and_menus(on); }
    void clear_filtering() override { view->clear_filtering(); }
    bool cluster_messages(long long *id) const override
    {
        if (!view->cluster_view())
            return false;
        *id = view->cluster().id();
        return true;
    }
    MsgView *view;
};

// Registers the thread, object and cluster message views with the display
// manager.
void register_message_views();
