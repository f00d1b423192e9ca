// The conditional stop-point dialog: the condition under which a line stop
// point fires, whether it stops the run, logs, or both, its count and, when
// the target has threads, the threads (or tasks) it applies to. The source
// view fills it, runs it modally, reads the results after OK and deletes
// it; the dialog sends nothing to the engine and checks only the count.
#pragma once

#include "navsource/condbptext.h"

#include <navwidgets/iodialog.h>

#include <string>
#include <vector>

class CondBpDialog : public IODialog {
    V_DECLARE_CLASS(CondBpDialog)
public:
    static constexpr int kWidth = 400, kHeightThreads = 350, kHeight = 225;
    CondBpDialog() = default;
    // `threads`: the target has threads (`tasks`: named tasks); without
    // them there are no thread controls and the threads result is null.
    CondBpDialog(VWindow *parent, int x, int y, bool threads, bool tasks);
    ~CondBpDialog() override;

    void initialise_dialog(int brk, int log, int count, const char *condition, const char *threads,
                           const std::vector<std::string> &names);

    // Handlers (bound to the controls).
    long ok_click(VObject &);
    long cancel_click(VObject &);
    long breakclick(VObject &);
    long displayclick(VObject &);
    long threadsclick(VObject &);
    int enterHit() override;
    bool close() override;
    // OK: 1 accepted, 0 refused (the dialog stays).
    int accept();

    // Results, valid after OK until the dialog is deleted.
    int ok_flag = 0;
    int brk = 0, log = 0, count = 1;
    std::string condition;
    bool has_threads_result = false;
    std::string threads;
    // The last refusal's message (empty: none), also shown in a box.
    std::string refusal;
    // Show refusals in a message box (tests turn it off to read them).
    bool report_refusals = true;

    VEditLine *condition_line = nullptr;
    VCheckBox *break_box = nullptr, *log_box = nullptr;
    VEditLine *count_line = nullptr;
    VEditLine *threads_line = nullptr;
    VListBox *thread_list = nullptr;
    VButton *ok_button = nullptr, *cancel_button = nullptr;

private:
    int enter_mark_ = 0;
    bool with_threads_ = false;
};

extern VClass CondBpDialogCls;
