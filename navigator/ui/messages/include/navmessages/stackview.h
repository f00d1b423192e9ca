// The stack view: the calls of one thread of the traced program that have
// not returned yet, one line each, the outermost at the top, in the
// thread's colour. The stack view lists the thread's filtered stack (the
// calls of functions the filters include), the full stack view every open
// call. The view follows the run: a call of its thread is pushed at the
// bottom, a return takes the bottom call off. The display manager opens
// one per thread whose setting asks for it (or one for the current
// thread), selects on it the call the Source View walks to, and redraws it
// when the thread settings change.
#pragma once

#include <model/apdmsg.h>
#include <navviews/appvizoview.h>
#include <navwidgets/listbox.h>

#include <cstdarg>
#include <string>
#include <vector>

class ApplicationThread;
class ApdMessages;
class DisplayView;

class StackView : public AppVizoView, public ListBoxOwner {
    V_DECLARE_CLASS(StackView)
public:
    enum Menu { kDismissMenu = 0, kViewMenu, kFindMenu };
    // Geometry defaults, before a view's offsets.
    static constexpr int kX = 200, kY = 75, kWidth = 300, kHeight = 200;

    StackView();
    // `full` 1: the full stack view. The thread may be null (an empty
    // view titled without a thread); `x_offset` and `y_offset` cascade
    // the views of several threads.
    StackView(ModelDatabase *db, DisplayMgr *dm, ApplicationThread *thread, int x_offset, int y_offset, int full);
    ~StackView() override;

    // The stack shown, asked of the engine again (null: none).
    ApdMessages *apdstack();
    void fill_stack();
    // A call of the view's thread arrives: pushed at the bottom.
    void addcall(ApdCallMessage *call);
    // A return of the view's thread: the bottom call goes.
    void addreturn();
    // Shows and selects the line of `call` (nothing when not on the stack).
    void select_message(Sp<ApdCallMessage> call);
    void set_thread_and_title(const char *name);
    const char *get_thread_name() const;
    void redraw_for_threads();
    void clear() override;

    const char *section() const { return full_stack_view ? "FullStackView" : "StackView"; }
    void getsize(int *x, int *y, int *w, int *h);
    void savesize();
    void savedisplayopts();
    void savesettings() override;
    long exit(VObject *) override;
    bool close() override;
    const char *titleKey() const override { return full_stack_view ? "FULL_STACK_VIEW_TITLE" : "STACK_VIEW_TITLE"; }
    void set_title();

    long m_exit(VObject &) { return exit(nullptr); }
    long m_find(VObject &);
    long m_repeat_find(VObject &);
    long m_not_yet(VObject &);
    void list_popup(QRKListBox *, int, int, int, int) override {}

    static int StackViewAddMessage(void *view, va_list args);
    static int StackViewAddReturn(void *view, va_list args);

    // The line texts, outermost first.
    std::vector<std::string> lines() const;
    const std::vector<Sp<ApdCallMessage>> &calls() const { return calls_; }

    QRKListBox *list = nullptr;
    ApplicationThread *stack_thread = nullptr;
    int full_stack_view = 0;
    int stack_x_offset = 0, stack_y_offset = 0;
    DisplayView *entry = nullptr;

private:
    void append_line(Sp<ApdCallMessage> &call, const char *name);
    bool own_thread(const Sp<ApdThread> &thread) const;
    // The per-thread section of the application's settings file, when
    // the geometry is kept there (empty: the navigator's profile).
    std::string thread_section() const;
    void unregister();
    std::vector<Sp<ApdCallMessage>> calls_;
    class ApplicationDatabaseIf *registered_ = nullptr;
};

extern VClass StackViewCls;

// Registers the stack and full stack views with the display manager.
void register_stack_views();
