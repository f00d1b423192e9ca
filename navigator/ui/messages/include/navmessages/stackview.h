// The stack view: the calls of one thread of the traced program that have
// not returned yet, one line each, the outermost at the top, in the
// thread's colour, with the source and destination panes, the line
// options, the pop-ups and Write to file of a message view. The stack view
// lists the thread's filtered stack (the calls of functions the filters
// include), the full stack view every open call. The view follows the
// run: a call of its thread is pushed at the bottom, a return takes the
// bottom call off. The display manager opens one per thread whose setting
// asks for it (or one for the current thread), selects on it the call the
// Source View walks to, and redraws it when the thread settings change.
#pragma once

#include "navmessages/msgview.h"

#include <string>
#include <vector>

class ApplicationThread;
class ApdMessages;

class StackView : public MsgView {
    V_DECLARE_CLASS(StackView)
public:
    // Geometry defaults, before a view's offsets.
    static constexpr int kX = 200, kY = 75, kWidth = 300, kHeight = 200;

    StackView();
    // `full` 1: the full stack view. The thread may be null (an empty
    // view titled without a thread); `x_offset` and `y_offset` cascade
    // the views of several threads.
    StackView(DisplayMgr *dm, ApplicationThread *thread, int x_offset, int y_offset, int full);
    ~StackView() override;

    // The stack shown, asked of the engine again (null: none).
    ApdMessages *apdstack();
    // The list made from the thread's stack: the innermost calls shown.
    void fill_stack();
    // The side panes: the senders or receivers of the calls shown.
    void fillsource() override;
    void filldest() override;
    // A return of the view's thread: the bottom call goes.
    void addreturn();
    // The options dialog (no level option) and the list made again.
    void reconfigure() override;
    // Shows and selects the line of `call` (nothing when not on the stack).
    void select_message(Sp<ApdCallMessage> call);
    void set_thread_and_title(const char *name);
    const char *get_thread_name() const;
    void redraw_for_threads();
    // The thread forgotten and the list emptied.
    void clear_stack();

    const char *stack_section() const { return full_stack_view ? "FullStackView" : "StackView"; }
    void getsize(int *x, int *y, int *w, int *h);
    void savesize();
    void savedisplayopts();
    void savesettings() override;
    void set_title();
    // The application loaded (its name) or gone (null).
    void set_display_name(const char *appname) override;

    // The calls shown, outermost first, as the message pane shows them.
    std::vector<std::string> lines() const;
    // The call of stack line `index` (from 0).
    Sp<ApdCallMessage> call_at(int index);

    ApplicationThread *stack_thread = nullptr;
    int full_stack_view = 0;
    int stack_x_offset = 0, stack_y_offset = 0;

protected:
    int pane_resource() const override { return full_stack_view ? 9 : 8; }
    bool takes(ApdMessage &record) const override;
    void stack_return() override { addreturn(); }
    bool full_stack() const override { return full_stack_view != 0; }

private:
    // The per-thread section of the application's settings file, when
    // the geometry is kept there (empty: the navigator's profile).
    std::string thread_section() const;
    void fill_side(MsgPane *pane, int which);
    // Emptied, filled from the stack again, at the top of the scroll bar.
    void refill();
};

extern VClass StackViewCls;

// Registers the stack and full stack views with the display manager.
void register_stack_views();
