// The source window: one source file as a list of lines, each line behind
// five marker columns ("$" a line stop point, ">" stop on entry, "<" stop
// on exit of the function defined there), the current line selected and
// kept in view, and stop-point commands on the list's pop-up menu.
//
// Two roles: the active Source View (at most one, opened and closed by the
// display manager, menus "srcview", profile section "SourceView") follows
// the engine's source-line notices and carries the run commands; file views
// (any number, opened by a canvas or another window to show a place, menus
// "ssrcview", section "FileView") show a file and its stop points.
//
// The view keeps no stop-point state beyond its markers and the records of
// the shown file as last fetched. Every change is a request to the
// application database, which passes it to the engine and, once the engine
// confirms it, fires a trigger; every open view of the file then redraws
// its markers.
#pragma once

#include "navsource/viewfile.h"

#include <navdisplay/displaymgr.h>
#include <navdisplay/vizodisplay.h>
#include <navviewbase/appvizoview.h>
#include <navwidgets/listbox.h>
#include <navviews/menus.h>

#include <cstdarg>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ApdFunctions;
class ApdMessages;
class ApplicationThread;
class VTimer;
class ApdSources;
class CondBpDialog;
class LToolBar;
class StatusBar;
class VColor;
class VizoPopupMenu;

// A line stop point as the view last knew it: a copy of the engine's
// record, kept by line.
struct LineStop {
    long long id = 0;
    int state = 1;
    bool has_condition = false;
    std::string condition;
    int brk = 1, log = 0, count = 1;
    bool has_threads = false;
    std::string threads;
};

class SourceView : public AppVizoView, public ListBoxOwner, public CanvasSourceView {
    V_DECLARE_CLASS(SourceView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    // Menus of "srcview" and "ssrcview", by number.
    enum Menu { kDismissMenu = 0, kOptionsMenu, kDisplayMenu, kActionsMenu, kFindMenu, kPopupMenu };
    // Items of the pop-up menu.
    enum PopupItem { kBreakOnLine = 0, kConditionalBreak, kEntryBreak, kExitBreak };
    static constexpr int kBarHeight = 30;
    // Pixel rows per list row in the scrolling rule.
    static constexpr int kRowPixels = 20;
    // Both coordinates this value: the saved position.
    static constexpr int kSavedPosition = 2147483647;

    SourceView();
    // Every source window open now, oldest first.
    static const std::vector<SourceView *> &open_views();
    // The active Source View.
    SourceView(ApplicationDatabase *db, DisplayMgr *dm);
    // A file view opened by a canvas (may be null) at x, y.
    SourceView(ApplicationDatabase *db, DisplayMgr *dm, SourceViewKeeper *opener, int x, int y);
    ~SourceView() override;

    // --- showing a position ---
    // Shows line `line` of the file (id and full name); `stack_move` 1
    // when only the stack depth changed. 0 when a file view cannot open
    // the file (the opener then deletes it). A file id below 0 shows none.
    int viewfile(long long file_id, const char *fullname, int line, int stack_move = 0);
    int viewfile(Sp<ApdFilePosn> position, int stack_move);
    // CanvasSourceView: a file by name, its id looked up in the project.
    bool viewfile(const char *file, int line) override;
    void position_current_line(int line);
    // Selects list position `line` (from 1); negative deselects all.
    void select_line(int line);
    void select_current_line();
    void move_to_current_line();
    void clear() override;
    bool file_shown() const { return file_shown_; }
    long long shown_file_id() const { return file_id_; }
    const std::string &shown_file() const { return fullname_; }
    int shown_line() const { return line_; }
    const std::string &status_text() const { return status_; }
    int list_rows() const;

    // --- markers ---
    void set_breakpoints();
    void update_sources(ApdSources *sources);
    void update_functions(ApdFunctions *functions, int kind);
    void clear_filtering() override;
    int is_breakpoint_on_line(int index);
    int is_entry_breakpoint_on_line(int index);
    int is_exit_breakpoint_on_line(int index);
    // The stop point of a line as last known (null: none).
    const LineStop *line_stop(int line) const;

    // --- the pop-up ---
    void list_popup(QRKListBox *list, int line, int lineTop, int sx, int sy) override;
    int popup_blocked(QRKListBox *) override;
    void set_popup_line(int index) { popup_line = index; }
    int sourceline_has_code(int index);
    void alter_sourceline_menu(int index);
    void alter_function_menu(int index);
    void set_sourceline_menu();
    void set_function_menu();
    void popupAt(int x, int y);

    // --- stop-point commands ---
    void break_on_line();
    void set_conditional_break_on_line();
    // Opens the dialog with these values; `modify`: the line's stop point
    // is being changed (state 2), `old` its record.
    void conditional_break_on_line(int brk, int log, int count, const char *condition, const char *threads,
                                   int modify);
    void break_on_function_entry();
    void break_on_function_exit();
    void remove_all_breakpoints();

    // --- run control (active view) ---
    void step_on() { go(2); }
    void step_in() { go(3); }
    void step_out() { go(4); }
    void enableoptions(int on);
    void enable_run_options(int on);
    void enable_upstack(int on);
    void enable_downstack(int on);
    void halt() override;
    void run() override;
    void completed() override;
    void terminate() override;

    // --- window ---
    void getsize(int *x, int *y, int *w, int *h) override;
    void savesettings() override;
    long exit(VObject *) override;
    int resized(int w, int h) override;
    VWindow *sourceWindow() override { return this; }
    void enable_buttons_and_menus(int on) override;
    void hide_updates(int on) override;
    const char *titleKey() const override;
    void set_title();

    // Menu and tool-bar commands.
    long m_exit(VObject &);
    long m_preferences(VObject &);
    long m_edit(VObject &);
    long m_step_on(VObject &) { return step_on(), 1; }
    long m_step_in(VObject &) { return step_in(), 1; }
    long m_step_out(VObject &) { return step_out(), 1; }
    long m_remove_all(VObject &) { return remove_all_breakpoints(), 1; }
    long m_current_line(VObject &) { return move_to_current_line(), 1; }
    long m_find(VObject &);
    long m_repeat_find(VObject &);
    long m_break_on_line(VObject &) { return break_on_line(), 1; }
    long m_conditional(VObject &) { return set_conditional_break_on_line(), 1; }
    long m_entry(VObject &) { return break_on_function_entry(), 1; }
    long m_exit_break(VObject &) { return break_on_function_exit(), 1; }
    // A click on a line: in the marker columns (left of the text) it sets
    // or clears the line's stop point, as the pop-up's first item does.
    long m_list_click(VObject &);
    void marker_click(int index);

    // The data-model call-backs (triggers 3 and 4, 5 and 43).
    static int SourceViewUpdateFunctions(void *view, va_list args);
    static int SourceViewUpdateSources(void *view, va_list args);
    static int SourceViewViewFile(void *view, va_list args);
    // The source-line notice: the position, the object and the thread.
    void sourceline(ApdFilePosn *position, long long object, long long thread);

    // --- the running program's data (sourcedata.cpp) ---
    // The current thread (asked again after each change of context), its
    // full stack, the call at `stack_depth` on it and that call's object.
    ApplicationThread *current_thread();
    ApdMessages *full_stack();
    Sp<ApdCallMessage> current_message();
    Sp<ApdObject> current_object();
    void select_msg_on_stack();
    void move_up_stack();
    void move_down_stack();
    void move_to_new_viewfile();
    void objectdata();
    void globaldata();
    void showdata(Sp<ApdObject> object);
    void showautos();
    void eval_expr();
    // Puts `text` into the expression dialog the clicks reuse and, with
    // `evaluate`, evaluates it at once.
    void eval_this_expr(const char *text, int evaluate);
    void single_click();
    void double_click();
    int selects_sub_strings(QRKListBox *) override { return active; }
    void forgetExpressionDialog(EvalExprDialog *d) override;
    long m_objectdata(VObject &) { return objectdata(), 1; }
    long m_globaldata(VObject &) { return globaldata(), 1; }
    long m_showautos(VObject &) { return showautos(), 1; }
    long m_eval_expr(VObject &) { return eval_expr(), 1; }
    long m_up_stack(VObject &) { return move_up_stack(), 1; }
    long m_down_stack(VObject &) { return move_down_stack(), 1; }
    long m_list_activate(VObject &);
    // Closes the browsers of the object last opened from this view, else
    // those of the current object.
    long m_clearbrowser(VObject &);
    long m_clicks_settled(VObject &);
    // The object named by the last source-line notice.
    Sp<ApdObject> notice_object;
    EvalExprDialog *evaluator = nullptr;
    // The warnings of the commands (by default the error handler's dialog).
    std::function<void(const char *key)> warn;

    // Runs the conditional dialog modally (tests drive it instead).
    std::function<void(CondBpDialog *)> run_dialog;
    // Runs the traced program (2 step over, 3 into, 4 out of); by default
    // the engine link's run request.
    std::function<void(int)> go_hook;
    // The thread names offered by the conditional dialog (by default the
    // application database's threads).
    std::function<std::vector<std::string>()> thread_names;

    QRKListBox *list = nullptr;
    StatusBar *status_bar = nullptr;
    LToolBar *tool_bar = nullptr;
    int popup_line = -1;
    int active = 0;
    int stack_depth = 0;
    int shown = 0;
    int busy = 0;
    int delete_requested = 0;
    SourceViewKeeper *display = nullptr;
    // The display manager's entry for the active view, told of an exit.
    DisplayView *entry = nullptr;
    std::string thread_name = " ";
    viewfile::ScrollKeeper scroll;
    // The thread the last source-line notice named (0: none).
    long long thread_id = 0;
    // The thread colour every line was last given ("" none), as "r,g,b".
    std::string last_colour;
    // The colour of that thread as the thread settings give it, for the
    // active view (null otherwise or when the thread is not known).
    std::unique_ptr<VColor> colour() const;

    // The application database the view asks: the one it was made with,
    // else the program's.
    ApplicationDatabase *model() const;

private:
    bool program_stopped() const;
    void build(int x, int y, int w, int h);
    void go(int kind);
    void do_attachments();
    void put_status(const std::string &text);
    // Every line in the thread's colour, unless they have it already and
    // the file was not read again.
    void colour_lines(bool reread);
    void fetch_line_stops();
    // Writes one marker character of list index `index`.
    void mark(int index, int column, char marker);
    int marker_at(int index, int column, char marker);
    long long file_function(int index);
    int function_marker_line(long long function);
    bool has_menus() const;
    VizoPopupMenu *menu(int n) const;
    void register_triggers();
    void unregister_triggers();

    long long file_id_ = -1;
    std::string fullname_;
    int line_ = 0;
    bool file_shown_ = false;
    std::string status_;
    std::map<int, LineStop> line_stops_;
    ApplicationThread *thread_ = nullptr;
    long context_seen_ = -1;
    std::unique_ptr<VTimer> clicks_;

    std::unique_ptr<VColor> line_colour_;   // the lines' colour, for markers written later
    class ApplicationDatabaseIf *registered_ = nullptr;
};

extern VClass SourceViewCls;

// Registers the active Source View with the display manager and the file
// views with the canvases.
void register_source_view();
