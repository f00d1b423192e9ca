// When the expression dialog evaluates again, and how: the decision table
// of a new call (same function or not), a changed expression, a changed
// context, an existing result and a re-evaluation by the browser manager.
#include <gtest/gtest.h>

#include <navinfo/evalexpr.h>

#include "stubbrowser.h"

#include <map>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A result browser that writes to the same log as the opener, so a row can check the order of
// scope changes, hiding and evaluations, not just that they happened.
struct Result : StubBrowser {
    Result(Log &l, std::string n) : log(l), name(std::move(n)) {}
    void hideBrowser() override { log.push_back(name + " hidden"); }
    void setInScope(int on, Sp<ApdCallMessage> c) override
    {
        log.push_back(name + (on ? " in scope " : " out of scope ") + std::to_string(c.id()));
    }
    Log &log;
    std::string name;
};

struct Opener : ExprOpener {
    Log &log;
    NullBrowserEngine engine;
    BrowserMgr mgr{nullptr, &engine};
    int context = 0;
    Result *next = nullptr;   // what the next evaluation shows (none: no result)
    explicit Opener(Log &l) : log(l) {}
    ManagedBrowser *expr_result(Sp<ApdCallMessage> call, const char *expression, int, int, int fresh,
                                ManagedBrowser *shown) override
    {
        // Only the branch for fresh zero reads shown, so it must then be a Result; for a new
        // browser it may be null.
        log.push_back("evaluate " + std::string(expression) + " for " + std::to_string(call.id()) +
                      (fresh ? " in a new browser" : " in " + static_cast<Result *>(shown)->name));
        if (!fresh)
            return shown;
        return next;
    }
    BrowserMgr *browserMgr() override { return &mgr; }
    int contextCounter() const override { return context; }
};

// Calls 1, 2 and 3 are calls of function 7, call 9 one of function 8.
long long functionOf(Sp<ApdCallMessage> &c) { return c.id() == 9 ? 8 : 7; }

// One row: the state left by earlier use, the apply() under test and the log it must produce. The
// flags result and evaluatedNone are never both set; with both false the dialog has not evaluated
// yet.
struct Case {
    const char *name;
    bool result;        // an earlier evaluation showed a result
    bool evaluatedNone; // an earlier evaluation showed none
    bool typed;         // the expression changed since
    bool context;       // engine events arrived since
    int reevaluate;
    long long call;
    Log expected;
};

TEST(ExpressionDialog, WhenAndHowANewCallEvaluatesAgain)
{
    // Calls 1, 2 and 3 share function 7, so r1 comes into scope first and is then kept, hidden for
    // a new browser, or evaluated again in place. Call 9 gives function 8, and there r1 only goes
    // out of scope, even with typed, context and reevaluate all set.
    const Case cases[] = {
        {"same function, nothing new", true, false, false, false, 0, 2, {"r1 in scope 2"}},
        {"the expression changed", true, false, true, false, 0, 2,
         {"r1 in scope 2", "r1 hidden", "evaluate x+1 for 2 in a new browser"}},
        {"engine events arrived", true, false, false, true, 0, 2,
         {"r1 in scope 2", "r1 hidden", "evaluate x for 2 in a new browser"}},
        {"the manager re-evaluates", true, false, false, false, 1, 3,
         {"r1 in scope 3", "evaluate x for 3 in r1"}},
        {"never evaluated", false, false, false, false, 0, 2, {"evaluate  for 2 in a new browser"}},
        {"the last showed nothing", false, true, false, false, 0, 2, {}},
        {"the last showed nothing, a new call", false, true, false, false, 1, 3,
         {"evaluate x for 3 in a new browser"}},
        {"another function", true, false, true, true, 1, 9, {"r1 out of scope 9"}},
        {"another function, no result", false, false, true, false, 1, 9, {}},
    };
    for (const Case &c : cases) {
        // The log comes first because the opener and r1 hold references to it, and locals are
        // destroyed in reverse order.
        Log log;
        Opener opener(log);
        Result r1(log, "r1");
        EvalExprDialog d(&opener, nullptr, 100, 100, Sp<ApdCallMessage>(1, APD_CALL), "f", functionOf);
        // Brings the dialog to the row's starting state with a real evaluation of "x" on call 1; a
        // null next makes it one that showed nothing, which sets noresult.
        if (c.result || c.evaluatedNone) {
            d.exprline->putText("x");
            opener.next = c.result ? &r1 : nullptr;
            d.apply(0, Sp<ApdCallMessage>(1, APD_CALL));
            ASSERT_EQ(d.resultBrowser() != nullptr, c.result) << c.name;
            EXPECT_EQ(d.noresult, c.evaluatedNone ? 1 : 0) << c.name;
        }
        if (c.typed)
            d.exprline->putText("x+1");
        // The counter goes from 0 to 1, so it differs from its value at the evaluation above.
        if (c.context)
            opener.context++;
        // From here a new browser yields no result, and clearing the log keeps the setup's lines
        // out of the comparison.
        opener.next = nullptr;
        log.clear();
        d.apply(c.reevaluate, Sp<ApdCallMessage>(c.call, APD_CALL));
        EXPECT_EQ(log, c.expected) << c.name;
        Sp<ApdCallMessage> now = d.call();
        if (c.call != 9) {
            EXPECT_EQ(now.id(), c.call) << c.name << ": the dialog follows the call";
        }
    }
}

}  // namespace
