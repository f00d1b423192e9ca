// The conditional stop-point dialog.
#include "navsource/condbpdialog.h"

#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <navwidgets/ltoolbar.h>
#include <views/vnotifier.h>

V_DEFINE_CLASS(CondBpDialog, IODialog)

namespace {
// An empty answer from the string table is replaced by the built-in English text, so a control
// does not lose its label.
std::string text_of(const char *key, const char *fallback)
{
    std::string t = table_string(1, key);
    return t.empty() ? fallback : t;
}

std::string dialog_title()
{
    std::string t = table_string(0, "CONDITIONAL_BP_TITLE");
    return t.empty() ? "Conditional stop point" : t;
}
}  // namespace

CondBpDialog::CondBpDialog(VWindow *parent, int x, int y, bool threads, bool tasks)
    : IODialog(parent, x, y, kWidth, threads ? kHeightThreads : kHeight, nullptr), with_threads_(threads)
{
    setTitle(dialog_title().c_str());
    // The buttons are placed from the bottom edge by this height, so the same code serves the
    // dialog with and without the threads part.
    int h = threads ? kHeightThreads : kHeight;
    create_textbox(VFrame(20, 10, 300, 30), StyleDefault, text_of("CONDBP_PROMPT_TXT", "Condition:").c_str());
    condition_line = create_editline(VFrame(20, 40, kWidth - 40, 30), StyleBorder);
    break_box = create_checkbox(VFrame(20, 80, 80, 20), StyleDefault, text_of("CONDBP_BREAK_TXT", "Break").c_str(),
                                methodOf(CondBpDialog, breakclick));
    log_box = create_checkbox(VFrame(20, 100, 120, 25), StyleDefault, text_of("CONDBP_LOG_TXT", "Log").c_str(),
                              methodOf(CondBpDialog, displayclick));
    create_textbox(VFrame(250, 80, 70, 20), StyleDefault, text_of("CONDBP_COUNT_TXT", "Count:").c_str());
    count_line = create_editline(VFrame(320, 80, 50, 25), StyleBorder);
    // The threads controls are made just for this form. Code that uses them has to check
    // with_threads_ or the control first. The tasks flag changes nothing but the label.
    if (threads) {
        create_textbox(VFrame(20, 130, 100, 20), StyleDefault,
                       text_of(tasks ? "CONDBP_FOR_TASKS_TXT" : "CONDBP_FOR_THREADS_TXT",
                               tasks ? "For tasks:" : "For threads:")
                           .c_str());
        threads_line = create_editline(VFrame(120, 130, 250, 25), StyleBorder);
        thread_list = create_listbox(VFrame(120, 160, 250, 80), StyleBorder, methodOf(CondBpDialog, threadsclick), nullptr);
    }
    ok_button = create_pushbutton(VFrame(20, h - 40, 100, 30), StyleDefault, text_of("PUSHBTTN_OK_TXT", "OK").c_str(),
                                  methodOf(CondBpDialog, ok_click));
    cancel_button = create_pushbutton(VFrame(kWidth - 120, h - 40, 100, 30), StyleDefault,
                                      text_of("PUSHBTTN_CANCEL_TXT", "Cancel").c_str(),
                                      methodOf(CondBpDialog, cancel_click));
    // Wholly on the screen, wherever the pointer was.
    int sx = x, sy = y;
    // The position is adjusted in copies, and the dialog moves only if one of them changed.
    keepOnScreen(&sx, &sy, kWidth, h);
    if (sx != x || sy != y)
        move(sx, sy);
}

CondBpDialog::~CondBpDialog() = default;

void CondBpDialog::initialise_dialog(int b, int l, int c, const char *cond, const char *thr,
                                     const std::vector<std::string> &names)
{
    // Null texts show as empty fields. The thread names are appended to whatever the list holds,
    // so call this once per dialog.
    break_box->check(b != 0);
    log_box->check(l != 0);
    count_line->putText(std::to_string(c).c_str());
    condition_line->putText(cond ? cond : "");
    if (with_threads_) {
        threads_line->putText(thr ? thr : "");
        for (const std::string &n : condbp::listed_threads(names, thr))
            thread_list->appendString(n.c_str());
    }
    condition_line->takeFocus();
}

int CondBpDialog::accept()
{
    // The condition is stored even when the count is then refused; the other results change only
    // on acceptance. A caller should therefore go by the return value or ok_flag before using
    // them.
    condition = condition_line->getText();
    std::string text = count_line->getText();
    int n = 0;
    if (!condbp::parse_count(text.c_str(), &n)) {
        std::string fmt = table_string(2, "COUNT_VALUE_SHOULD_BE_POSITIVE_MSG");
        // The refusal text is kept in the object whether or not it is shown. With report_refusals
        // off, no message box appears and the caller can read the reason from refusal.
        refusal = (fmt.empty() ? std::string("The count should be a positive number") : fmt) + ": " + text;
        if (report_refusals) {
            notifier.beginWait();
            VReport::message(1, dialog_title().c_str(), refusal.c_str(), this);
            notifier.endWait();
        }
        return 0;
    }
    refusal.clear();
    count = n;
    brk = break_box->isChecked() ? 1 : 0;
    log = log_box->isChecked() ? 1 : 0;
    if (with_threads_) {
        has_threads_result = true;
        threads = condbp::normalise_threads(threads_line->getText());
    }
    // The results and ok_flag are set before ok() is called, so whatever ok() leads to already
    // finds them complete.
    hide();
    ok_flag = 1;
    ok();
    return 1;
}

long CondBpDialog::ok_click(VObject &)
{
    // A refused count leaves the dialog open, and the click still counts as handled.
    accept();
    return 1;
}

long CondBpDialog::cancel_click(VObject &)
{
    hide();
    ok_flag = 0;
    cancel();
    return 1;
}

bool CondBpDialog::close()
{
    // Closing the window takes the same path as the Cancel button. The handler ignores its
    // argument, so an empty object will do.
    VObject dummy;
    cancel_click(dummy);
    return false;
}

int CondBpDialog::enterHit()
{
    // Calls take turns: the first accepts and sets the mark, the second just clears it, the third
    // accepts again. The mark is set after a refusal too.
    if (enter_mark_) {
        enter_mark_ = 0;
        return 1;
    }
    accept();
    enter_mark_ = 1;
    return 1;
}

// At least one of break and log stays on.
long CondBpDialog::breakclick(VObject &)
{
    // With Break on and Log off, clearing Break turns Log on. Clearing one while both are on
    // changes nothing else.
    if (!break_box->isChecked())
        log_box->check(true);
    return 1;
}

long CondBpDialog::displayclick(VObject &)
{
    if (!log_box->isChecked())
        break_box->check(true);
    return 1;
}

long CondBpDialog::threadsclick(VObject &)
{
    if (!thread_list)
        return 1;
    std::string name = thread_list->selectedString().gets();
    // The chosen name is added to the typed text and does not replace it, so several clicks build
    // up a list.
    threads_line->putText(condbp::append_thread(threads_line->getText(), name).c_str());
    return 1;
}
