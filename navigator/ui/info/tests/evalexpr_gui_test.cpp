// The expression dialog on a real display: Apply evaluates what was typed,
// OK with a result hides the dialog and keeps it filed, Cancel drops the
// result and the dialog.
#include "kitgui.h"

#include <navinfo/evalexpr.h>

#include "stubbrowser.h"

using namespace kitgui;

namespace {

// Plays the dialog's owner: it notes each expression it is asked to evaluate and supplies the
// browser that shows the result. The manager is declared after the engine whose address it holds,
// so it is destroyed first.
struct Opener : ExprOpener {
    NullBrowserEngine engine;
    BrowserMgr mgr{nullptr, &engine};
    std::vector<std::string> evaluated;
    ManagedBrowser *expr_result(Sp<ApdCallMessage>, const char *expression, int, int, int fresh,
                                ManagedBrowser *shown) override
    {
        evaluated.push_back(expression);
        // With fresh zero the browser already on show is handed back; otherwise a new one is filed
        // with the manager, which is how the test can count results through autos().
        if (!fresh)
            return shown;
        auto *r = new StubBrowser;
        mgr.addtoautocoll(r);
        return r;
    }
    BrowserMgr *browserMgr() override { return &mgr; }
    int contextCounter() const override { return 0; }
};

// One constant for every call, so the dialog never sees a change of function here.
long long sameFunction(Sp<ApdCallMessage> &) { return 7; }

class ExpressionGui : public KitGui {};

TEST_F(ExpressionGui, ApplyEvaluatesOKHidesCancelDrops)
{
    start();
    set_motif_resource(0);
    Opener opener;
    auto *d = new EvalExprDialog(&opener, nullptr, 200, 150, Sp<ApdCallMessage>(1, APD_CALL), "Stack::push",
                                 sameFunction);
    opener.mgr.addtoexprcoll(d);
    ASSERT_TRUE(waitFor([&] { return viewable(d->applybutton->widget()); }));
    d->exprline->putText("top + 1");
    click(d->applybutton->widget());
    ASSERT_TRUE(waitFor([&] { return opener.evaluated.size() == 1; }));
    waitFor(caughtUp);   // the controls drawn before the picture
    shot("expression-dialog");
    EXPECT_EQ(opener.evaluated.front(), "top + 1");
    // Exactly one result is filed, the browser made by the evaluation that Apply caused.
    EXPECT_EQ(opener.mgr.autos().size(), 1u);

    click(d->okbutton->widget());
    ASSERT_TRUE(waitFor([&] { return !viewable(d->okbutton->widget()); }));
    EXPECT_EQ(opener.mgr.expr_count(0), 1) << "hidden, still filed and watching";
    // The hidden dialog counts under argument 0 but not under 1.
    EXPECT_EQ(opener.mgr.expr_count(1), 0);

    d->show();
    ASSERT_TRUE(waitFor([&] { return viewable(d->cancelbutton->widget()); }));
    click(d->cancelbutton->widget());
    ASSERT_TRUE(waitFor([&] { return opener.mgr.expr_count(0) == 0; }));
    EXPECT_TRUE(opener.mgr.autos().empty()) << "the result went with it";
}

}  // namespace
