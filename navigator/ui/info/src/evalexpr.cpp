/*
 * Evaluates a typed expression in the context of one call and shows the value in a separate result
 * browser. The buttons OK and Apply, Return and newExpression all lead to apply, which decides
 * whether a new evaluation is needed and has opener_ carry it out. lastexpr_, lastcontext_ and
 * noresult describe the previous evaluation and steer that decision. A dialog that is left for
 * good deregisters from the opener and deletes itself later.
 */
#include "navinfo/evalexpr.h"

#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navkit/navkit.h>
#include <navwidgets/eggtimer.h>
#include <views/vnotifier.h>

namespace {

// The fallback keeps the dialog readable without string tables.
const char *text(int table, const char *key, const char *fallback)
{
    const GString *g = GStringTables::GetGString(table, key);
    return g && g->text() ? g->text() : fallback;
}

// The layout below relies on this size: the buttons start at 135 and are 30 high, which leaves the
// margin of 10 at the bottom.
const int kW = 400, kH = 175;

}  // namespace

V_DEFINE_CLASS(EvalExprDialog, VDialog)

EvalExprDialog::EvalExprDialog(ExprOpener *opener, VWindow *parent, int x, int y, Sp<ApdCallMessage> call,
                               const char *callName, FunctionOf functionOf)
    : VDialog(VFrame(x, y, kW, kH), parent, nullptr, StyleCaption | StyleCloseBox | StyleHidden),
      opener_(opener), call_(call), functionOf_(std::move(functionOf))
{
    // No call counts as function 0, so two empty calls pass as the same function in apply.
    if (!functionOf_)
        functionOf_ = [](Sp<ApdCallMessage> &c) -> long long { return c.id() ? c->function().id() : 0; };
    GString title;
    const GString *format = GStringTables::GetGString(0, "TITLE_FORMAT");
    const char *name = text(0, "EXPRESSION_EVAL_TITLE", "Expression Evaluation");
    if (format)
        title.gsprintf(format, name);
    setTitle(format && title.text() ? title.text() : name);
    create_dialog(x, y, callName);
}

EvalExprDialog::~EvalExprDialog() = default;

void EvalExprDialog::create_dialog(int x, int y, const char *callName)
{
    // The position as requested, before keepOnScreen corrects it. The first result is placed from
    // it: a dialog at (100, 100) puts it at (110, 265).
    x_ = x, y_ = y;
    noresult = 0;
    lastexpr_.clear();
    lastcontext_ = opener_ ? opener_->contextCounter() : 0;
    auto *callText = new VTextBox(VFrame(0, 10, kW, 30), this, "call", StyleCenter, callName ? callName : "");
    callText->attachWin(AttachLeft, AttachFrame, 0);
    callText->attachWin(AttachRight, AttachFrame, 0);
    auto *prompt = new VTextBox(VFrame(10, 50, 90, 30), this, "prompt", StyleDefault,
                                text(1, "EVALEXPR_PROMPT_TXT", "Expression:"));
    prompt->attachWin(AttachLeft, AttachFrame, 20);
    exprline = new VEditLine(VFrame(110, 50, 160, 30), this, "expression", StyleBorder | StyleHorizontal);
    exprline->attachWin(AttachLeft, prompt, AttachWindow, 10);
    exprline->attachWin(AttachRight, AttachFrame, 20);
    okbutton = new VButton(VFrame(20, 135, 100, 30), this, "OK", StyleBorder | StyleHorizontal,
                           text(1, "PUSHBTTN_OK_TXT", "OK"));
    cancelbutton = new VButton(VFrame(280, 135, 100, 30), this, "Cancel", StyleBorder | StyleHorizontal,
                               text(1, "PUSHBTTN_CANCEL_TXT", "Cancel"));
    applybutton = new VButton(VFrame(150, 135, 100, 30), this, "Apply", StyleBorder | StyleHorizontal,
                              text(1, "PUSHBTTN_APPLY_TXT", "Apply"));
    okbutton->attachWin(AttachLeft, AttachFrame, 20);
    okbutton->attachWin(AttachBottom, AttachFrame, 10);
    applybutton->attachWin(AttachLeft, okbutton, AttachWindow, 20);
    applybutton->attachWin(AttachRight, cancelbutton, AttachWindow, 20);
    applybutton->attachWin(AttachBottom, AttachFrame, 10);
    cancelbutton->attachWin(AttachRight, AttachFrame, 20);
    cancelbutton->attachWin(AttachBottom, AttachFrame, 10);
    okbutton->uponClick(this, methodOf(EvalExprDialog, okPressed));
    applybutton->uponClick(this, methodOf(EvalExprDialog, applyPressed));
    cancelbutton->uponClick(this, methodOf(EvalExprDialog, cancelPressed));
    exprline->uponClick(this, methodOf(EvalExprDialog, applyPressed));   // Return
    realize();
    frameChildren(-1, -1, 0);
    int kx = x, ky = y;
    keepOnScreen(&kx, &ky, kW, kH);
    if (kx != x || ky != y)
        move(kx, ky, kW, kH);
    // Without a display the dialog is built but stays hidden.
    if (notifier.display()) {
        show();
        exprline->takeFocus();
    }
}

void EvalExprDialog::newExpression(Sp<ApdCallMessage> call, const char *expression, int evaluate)
{
    // Set before apply, which then compares the call with itself and so always takes the
    // evaluating branch.
    call_ = call;
    exprline->putText(expression ? expression : "");
    if (evaluate)
        apply(0, call_);
}

// `reevaluate` is 0 for a user's request, which replaces the result window, and 1 for an update,
// which fills the existing one again. A call of another function only puts the result out of
// scope; call_ stays, so a later call of the old function revives it.
void EvalExprDialog::apply(int reevaluate, Sp<ApdCallMessage> newcall)
{
    int context = opener_ ? opener_->contextCounter() : 0;
    bool contextChanged = context != lastcontext_;
    if (functionOf_(newcall) == functionOf_(call_)) {
        if (result_)
            result_->setInScope(1, newcall);
        call_ = newcall;
        std::string expression = exprline ? exprline->getText() : "";
        if (exprline)
            exprline->selectRange(0, 0);
        // The same text in the same context is not evaluated twice: a second Apply on "a+b" does
        // nothing, even if the first found no value, since noresult is then 1.
        bool evaluate = expression != lastexpr_ || contextChanged || (!result_ && !noresult) || reevaluate == 1;
        if (evaluate && opener_) {
            int x = x_ + 10, y = y_ + 165, fresh = 1;
            if (result_) {
                if (reevaluate == 0) {
                    if (VWindow *w = result_->browserWindow()) {
                        int ww, wh;
                        w->getAbs(&x, &y, &ww, &wh);
                    }
                    // The old result goes with its engine data (taken out of
                    // the collection only, nothing would ever delete it).
                    if (BrowserMgr *m = opener_->browserMgr())
                        m->delfromautocoll(result_);
                    freeResult();
                } else {
                    fresh = 0;
                }
            }
            EggTimerPeriod busy(reevaluate == 0);
            noresult = 0;
            lastexpr_ = expression;
            // result_ is null here unless an existing window is to be filled again.
            result_ = opener_->expr_result(call_, expression.c_str(), x, y, fresh, result_);
            if (!result_)
                noresult = 1;
        }
    } else if (result_) {
        // Another function: the result shows nothing until the function is
        // called again.
        result_->setInScope(0, newcall);
    }
    // Read again because the evaluation itself may move the counter, which would make the next
    // apply see a changed context.
    lastcontext_ = opener_ ? opener_->contextCounter() : context;
}

long EvalExprDialog::okPressed(VObject &)
{
    apply(0, call_);
    resetExpressionDialog();
    // With a result the dialog is only hidden, since it still holds result_. Without one there is
    // nothing to keep, and it goes.
    if (noresult == 0) {
        hide();
        if (opener_ && opener_->browserMgr())
            opener_->browserMgr()->restore_browser_menus();
    } else {
        dismiss();
    }
    return 1;
}

long EvalExprDialog::applyPressed(VObject &)
{
    apply(0, call_);
    return 1;
}

int EvalExprDialog::enterHit()
{
    apply(0, call_);
    return 1;
}

long EvalExprDialog::cancelPressed(VObject &)
{
    quit();
    return 1;
}

bool EvalExprDialog::close()
{
    return quit();
}

bool EvalExprDialog::quit()
{
    // First, because dismiss does not touch result_; the menu is updated after the result has left
    // the collection.
    dismiss_result();
    if (opener_ && opener_->browserMgr())
        opener_->browserMgr()->update_auto_menu();
    dismiss();
    return true;
}

void EvalExprDialog::dismiss_result()
{
    if (!result_)
        return;
    if (opener_ && opener_->browserMgr())
        opener_->browserMgr()->delfromautocoll(result_);
    freeResult();
}

// Expects result_ to be gone: quit drops it first, and okPressed comes here only with noresult
// set, when it is null.
void EvalExprDialog::dismiss()
{
    if (opener_ && opener_->browserMgr())
        opener_->browserMgr()->delfromexprcoll(this);
    resetExpressionDialog();
    // Not deleted at once, because this can run inside a callback of the dialog's own buttons.
    deleteLater();
}

void EvalExprDialog::resetExpressionDialog()
{
    if (opener_)
        opener_->forgetExpressionDialog(this);
}

// Only hides and forgets the browser; callers take it out of the automatic collection beforehand.
void EvalExprDialog::freeResult()
{
    if (result_)
        result_->hideBrowser();
    result_ = nullptr;
}

// Cancel is left alone, so the dialog can be closed while the others are off.
void EvalExprDialog::enableoptions(int on)
{
    if (okbutton)
        okbutton->enable(on != 0);
    if (applybutton)
        applybutton->enable(on != 0);
}
