// The expression dialog: the user types an expression over the program's
// variables and the engine evaluates it in the frame of one call. Filed in
// its opener's browser manager, it re-evaluates the expression on every new
// call of the same function and updates the same result browser, so it
// works as a watch expression. OK evaluates and hides it, Apply and Enter
// evaluate and keep it open, Cancel and the close box drop it and its
// result.
#pragma once

#include <navdisplay/browsermgr.h>
#include <views/vdialog.h>

#include <functional>
#include <string>

class EvalExprDialog;

// The window that opened the dialog: a message view or an application view.
class ExprOpener {
public:
    virtual ~ExprOpener() = default;
    // Evaluates `expression` for `call` and answers the browser showing the
    // result: a new one at (x, y) when `fresh`, else `shown` refilled; when
    // no result came back, `shown` (none when a new one was asked for).
    virtual ManagedBrowser *expr_result(Sp<ApdCallMessage> call, const char *expression, int x, int y, int fresh,
                                        ManagedBrowser *shown) = 0;
    virtual BrowserMgr *browserMgr() = 0;
    // The application database's context counter: it changes whenever new
    // engine events were applied.
    virtual int contextCounter() const = 0;
    // A source view forgets its open dialog (the next command builds one).
    virtual void forgetExpressionDialog(EvalExprDialog *) {}
};

class EvalExprDialog : public VDialog, public ManagedExprDialog {
    V_DECLARE_CLASS(EvalExprDialog)
public:
    // The function a call belongs to (by default read through the call's
    // record).
    using FunctionOf = std::function<long long(Sp<ApdCallMessage> &)>;

    EvalExprDialog() = default;
    EvalExprDialog(ExprOpener *opener, VWindow *parent, int x, int y, Sp<ApdCallMessage> call,
                   const char *callName = nullptr, FunctionOf functionOf = nullptr);
    ~EvalExprDialog() override;

    void newExpression(Sp<ApdCallMessage> call, const char *expression, int evaluate);
    // Evaluates for `call`: `reevaluate` 1 when the browser manager
    // re-evaluates for a new call, 0 for the user's commands.
    void apply(int reevaluate, Sp<ApdCallMessage> call) override;
    long okPressed(VObject &);
    long applyPressed(VObject &);
    long cancelPressed(VObject &);
    int enterHit() override;
    bool close() override;
    bool quit() override;
    void dismiss();
    void dismiss_result();
    void enableoptions(int on);

    // ManagedExprDialog
    ManagedBrowser *resultBrowser() override { return result_; }
    bool onView() const override { return !isHidden(); }
    void resetExpressionDialog() override;
    void freeResult() override;

    VEditLine *exprline = nullptr;
    VButton *okbutton = nullptr, *applybutton = nullptr, *cancelbutton = nullptr;
    int noresult = 0;
    const std::string &lastexpr() const { return lastexpr_; }
    Sp<ApdCallMessage> call() const { return call_; }

private:
    void create_dialog(int x, int y, const char *callName);
    ExprOpener *opener_ = nullptr;
    Sp<ApdCallMessage> call_;
    FunctionOf functionOf_;
    ManagedBrowser *result_ = nullptr;
    std::string lastexpr_;
    int lastcontext_ = 0;
    int x_ = 0, y_ = 0;
};

extern VClass EvalExprDialogCls;
