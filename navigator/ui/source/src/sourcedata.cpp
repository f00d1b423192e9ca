// The active source view's side of the running program: which thread,
// call and object are current, walking up and down the current thread's
// call stack, and the data, automatics and expression windows opened on
// the current call. Every command works on the call at `stack_depth` of
// the current thread's full stack (0 the innermost call, where the
// program stopped).
#include "navsource/sourceview.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdmsg.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navinfo/evalexpr.h>
#include <navviews/menus.h>
#include <navwidgets/eggtimer.h>
#include <views/vnotifier.h>

namespace {
const char kSource[] = "sourcedata";

// A command's warning: the view's own hook, else the error handler's
// dialog (none without one).
void say(SourceView &v, const char *key)
{
    if (v.warn)
        v.warn(key);
    else if (error_handler)
        if (const GString *text = GStringTables::GetGString(2, key))
            error_handler->warning_dialog(text);
}
}  // namespace

ApplicationThread *SourceView::current_thread()
{
    ApplicationDatabase *db = model();
    if (!db)
        return nullptr;
    bool changed = db->context() != context_seen_;
    context_seen_ = db->context();
    if (thread_ && !changed)
        return thread_;
    if (!db->completed()) {
        ApplicationThread *t = db->current_thread();
        if (!t) {
            // A thread the settings do not hold yet: the list first.
            db->update_threads();
            t = db->current_thread();
        }
        if (t)
            thread_ = t;
        else
            report_fault(kSource, __LINE__, "Current thread is not known");
    }
    return thread_;
}

ApdMessages *SourceView::full_stack()
{
    ApplicationThread *t = current_thread();
    return t ? t->thread()->full_stack() : nullptr;
}

Sp<ApdCallMessage> SourceView::current_message()
{
    ApdMessages *stack = full_stack();
    if (!stack) {
        report_fault(kSource, __LINE__, "Current message is not known");
        return Sp<ApdCallMessage>();
    }
    int index = stack->count() - stack_depth - 1;
    if (index < 0)
        return Sp<ApdCallMessage>();
    Sp<ApdMessage> &m = stack->message(index);
    return Sp<ApdCallMessage>(m.id(), m.type(), m.pio());
}

Sp<ApdObject> SourceView::current_object()
{
    ApplicationDatabase *db = model();
    if (stack_depth == 0 && db && !db->exception_seen())
        return notice_object;
    Sp<ApdCallMessage> call = current_message();
    if (!call.pio())
        return Sp<ApdObject>(-1, -1);
    return call->receiver();
}

void SourceView::select_msg_on_stack()
{
    Sp<ApdCallMessage> call = current_message();
    if (call.pio() && drawing_area && drawing_area->displaymgr)
        drawing_area->displaymgr->select_msg_on_stack(call);
}

void SourceView::move_up_stack()
{
    if (!active)
        return;
    ++stack_depth;
    move_to_new_viewfile();
}

void SourceView::move_down_stack()
{
    if (!active || stack_depth <= 0)
        return;
    --stack_depth;
    move_to_new_viewfile();
}

void SourceView::move_to_new_viewfile()
{
    EggTimerPeriod busy;
    ApdMessages *stack = full_stack();
    if (!stack)
        return;
    int n = stack->count();
    enable_upstack(stack_depth != n - 1);
    if (stack_depth >= n) {
        // Past the outermost call: stay on it.
        stack_depth = n > 0 ? n - 1 : 0;
        enable_upstack(0);
        enable_downstack(stack_depth != 0);
        return;
    }
    Sp<ApdCallMessage> call = current_message();
    if (!call.pio()) {
        say(*this, "CANNOT_LOCATE_CURRENT_MESSAGE_MSG");
        return;
    }
    ApplicationDatabase *db = model();
    ApdFilePosn *where = db ? db->ApdActiveMethod(call) : nullptr;
    if (where) {
        select_msg_on_stack();
        Sp<ApdFile> &file = where->file();
        const char *name = file.id() ? file->fullname() : nullptr;
        viewfile(file.id(), name ? name : "", where->line(), 1);
    } else {
        viewfile(-1, "", 0, 1);
    }
}

// An object whose id is 0 names no data: the engine is not asked.
static bool no_object(ApplicationDatabase *db, const Sp<ApdObject> &object)
{
    return !db || db->is_dud_object_smart_pointer(object) || object.id() == 0;
}

void SourceView::objectdata()
{
    Sp<ApdObject> object = current_object();
    if (no_object(model(), object)) {
        say(*this, "CANNOT_LOCATE_CURRENT_OBJECT_MSG");
        return;
    }
    showdata(object);
}

void SourceView::globaldata()
{
    ApplicationDatabase *db = model();
    Sp<ApdObject> global(db ? db->global_object_id() : 0, APD_OBJECT);
    if (no_object(db, global)) {
        say(*this, "CANNOT_LOCATE_GLOBAL_OBJECT_MSG");
        return;
    }
    showdata(global);
}

void SourceView::showdata(Sp<ApdObject> object)
{
    // Opens nothing (and says nothing) unless the engine answers one item.
    if (!data(object) || !drawing_area || !drawing_area->menus)
        return;
    drawing_area->menus->enable(kDismissMenu, 1, 3, 0, 1, 2);
    ApdObject *o = object.operator->();
    if (o && o->name())
        drawing_area->menus->modifyName(kDismissMenu, 1, o->name());
    drawing_area->browser_object_id = object.id();
}

long SourceView::m_clearbrowser(VObject &)
{
    if (!browsers || !browsers->collections() || !drawing_area)
        return 1;
    long long id = drawing_area->browser_object_id;
    drawing_area->browser_object_id = -1;
    if (id == -1) {
        Sp<ApdObject> object = current_object();
        if (no_object(model(), object))
            return 1;
        id = object.id();
    }
    browsers->clearexpansions(id);
    return 1;
}

// A call the engine has not numbered (id 0) or none at all: nothing to
// evaluate in, and nothing is sent.
static bool no_call(const Sp<ApdCallMessage> &call) { return !call.pio() || call.id() == 0; }

void SourceView::showautos()
{
    Sp<ApdCallMessage> call = current_message();
    if (no_call(call)) {
        say(*this, "CANNOT_LOCATE_CURRENT_MESSAGE_MSG");
        return;
    }
    if (autoslist(call) && browsers) {
        browsers->enable_auto_menu(1);
        browsers->enable_clearall_menu(1);
    }
}

void SourceView::eval_expr()
{
    Sp<ApdCallMessage> call = current_message();
    if (no_call(call)) {
        say(*this, "CANNOT_LOCATE_CURRENT_MESSAGE_MSG");
        return;
    }
    int x = 0, y = 0;
    notifier.getCursorPos(&x, &y);
    evaluate(call, x, y);
}

void SourceView::eval_this_expr(const char *text, int evaluate_now)
{
    Sp<ApdCallMessage> call = current_message();
    if (no_call(call)) {
        say(*this, "CANNOT_LOCATE_CURRENT_MESSAGE_MSG");
        return;
    }
    EggTimerPeriod busy;
    if (!evaluator) {
        int x = 0, y = 0;
        notifier.getCursorPos(&x, &y);
        evaluator = evaluate(call, x, y);
    }
    if (evaluator)
        evaluator->newExpression(call, text, evaluate_now);
}

void SourceView::forgetExpressionDialog(EvalExprDialog *d)
{
    if (d == evaluator)
        evaluator = nullptr;
}

void SourceView::single_click()
{
    if (const char *text = list->single_selected_sub_string()) {
        std::string copy = text;
        list->delete_single_selected_sub_string();
        eval_this_expr(copy.c_str(), 0);
    }
}

void SourceView::double_click()
{
    if (const char *text = list->double_selected_sub_string()) {
        std::string copy = text;
        list->delete_double_selected_sub_string();
        eval_this_expr(copy.c_str(), 1);
    }
}

// The list's selection and activation call-backs may come before the
// press and release that chose the text have reached the list: the
// chosen text is read once the loop has handled what is queued.
long SourceView::m_list_activate(VObject &)
{
    if (!clicks_) {
        clicks_ = std::make_unique<VTimer>();
        clicks_->uponTimeout(this, methodOf(SourceView, m_clicks_settled));
    }
    clicks_->start(0, true);
    return 1;
}

long SourceView::m_clicks_settled(VObject &)
{
    if (!active || !list)
        return 1;
    if (list->double_selected_sub_string()) {
        list->delete_single_selected_sub_string();
        double_click();
    } else {
        single_click();
    }
    return 1;
}
