// The busy cursor on real windows under Xvfb: nested busy periods, the
// order of their steps, presses dropped while busy (a real click on a real
// button), the reset that ends every level, and the engine's busy
// notifications through the application database's standard call-back.
#include "kitgui.h"

#include "navwidgets/eggtimer.h"

#include <appdb/appdb.h>

using namespace kitgui;

namespace {

struct Counter : VObject {
    int clicks = 0;
    long click(VObject &)
    {
        clicks++;
        return 1;
    }
};

using EggTimerGui = KitGui;

// What the display manager's cursor hooks saw, in order.
std::vector<std::string> steps;

}  // namespace

TEST_F(EggTimerGui, BusyPeriodsNestShowTheWatchAndDropPresses)
{
    start();
    steps.clear();
    // The display manager's cursor: told with the state of the other steps.
    navkit_hooks().setDisplayCursor = [](int shape) {
        steps.push_back("set " + std::to_string(shape) + " presses " +
                        std::to_string(notifier.mousePressingOn()) + " wait " + std::to_string(notifier.waitDepth()));
    };
    navkit_hooks().resetDisplayCursor = [](int shape) {
        steps.push_back("reset " + std::to_string(shape) + " presses " +
                        std::to_string(notifier.mousePressingOn()) + " wait " + std::to_string(notifier.waitDepth()));
    };
    set_motif_resource(0);
    VAppView view(VFrame(50, 50, 300, 150), StyleDefault);
    view.show();
    Counter counter;
    auto *button = new VButton(VFrame(20, 20, 120, 40), &view, "Load", StyleDefault, "Load");
    button->uponClick(&counter, methodOf(Counter, click));
    waitFor([&] { return viewable(button->widget()) && caughtUp(); });

    eggtimer.beginWait();
    eggtimer.beginWait();
    eggtimer.endWait();
    EXPECT_EQ(eggtimer.count(), 1);
    EXPECT_EQ(notifier.cursorOf(&view), VNotifier::CursorBusy);
    EXPECT_NE(notifier.xCursor(VNotifier::CursorBusy), None);
    int dropped = notifier.droppedPresses();
    click(button->widget());
    waitFor([&] { return notifier.droppedPresses() > dropped && caughtUp(); });
    EXPECT_EQ(counter.clicks, 0) << "a press while busy is dropped";
    EXPECT_GT(notifier.droppedPresses(), dropped);
    shot("busy");

    eggtimer.endWait();
    EXPECT_EQ(eggtimer.count(), 0);
    EXPECT_EQ(notifier.cursorOf(&view), VNotifier::CursorNormal);
    click(button->widget());
    waitFor([&] { return counter.clicks > 0 && caughtUp(); });
    EXPECT_EQ(counter.clicks, 1) << "presses count again";
    // One period, however deep: the cursor set once, restored once; the
    // cursor changes before presses stop, presses come back before the
    // cursor, the kit's wait begins and ends last.
    EXPECT_EQ(steps, (std::vector<std::string>{"set 5 presses 1 wait 0", "reset 5 presses 1 wait 1"}));

    // Never below zero, and reset ends every level at once.
    steps.clear();
    eggtimer.endWait();
    EXPECT_EQ(eggtimer.count(), 0);
    for (int i = 0; i < 3; i++)
        eggtimer.beginWait();
    eggtimer.reset();
    EXPECT_EQ(eggtimer.count(), 0);
    EXPECT_EQ(notifier.waitDepth(), 0);
    EXPECT_TRUE(notifier.mousePressingOn());
    EXPECT_EQ(steps, (std::vector<std::string>{"reset 5 presses 1 wait 0", "set 5 presses 1 wait 0",
                                               "reset 5 presses 1 wait 1"}))
        << "an end at zero still runs the end steps";
    navkit_hooks().setDisplayCursor = nullptr;
    navkit_hooks().resetDisplayCursor = nullptr;
}

TEST_F(EggTimerGui, TheEngineDeclaresTheNavigatorBusyThroughStandardCallbackOne)
{
    start();
    // Without a database there is nothing to register with.
    eggtimer.registerCallback();
    EXPECT_FALSE(eggtimer.callbackRegistered());
    {
        ApplicationDatabase db("eggtimer", 0, 0, 2000, 0);
        eggtimer.registerCallback();
        EXPECT_TRUE(eggtimer.callbackRegistered());
        // "start_reformatting" and "end_reformatting" as the link fires them.
        EXPECT_EQ(db.callbacks().CallStandard(kStdBusy, 1), 1);
        EXPECT_EQ(eggtimer.count(), 1);
        EXPECT_FALSE(notifier.mousePressingOn());
        EXPECT_EQ(db.callbacks().CallStandard(kStdBusy, 0), 1);
        EXPECT_EQ(eggtimer.count(), 0);
        EXPECT_TRUE(notifier.mousePressingOn());
        // Once unregistered, the database holds no busy call-back: the
        // engine's notifications change nothing and are told as faults.
        eggtimer.registerCallback();   // registered once only
        eggtimer.unregisterCallback();
        EXPECT_FALSE(eggtimer.callbackRegistered());
        EXPECT_EQ(db.callbacks().CallStandard(kStdBusy, 1), 0);
        EXPECT_EQ(eggtimer.count(), 0);
        EXPECT_TRUE(notifier.mousePressingOn());
        EXPECT_NE(faultLog().find("CallStandard failed to find match in cblist 1"), std::string::npos)
            << faultLog();
        EXPECT_EQ(db.callbacks().UnregisterStandard(kStdBusy, eggtimer_callback, nullptr), 0);
        EXPECT_NE(faultLog().find("UnregisterStandard failed to find match in cblist 1"), std::string::npos);
        // A later registration answers again.
        eggtimer.registerCallback();
        EXPECT_EQ(db.callbacks().CallStandard(kStdBusy, 1), 1);
        EXPECT_EQ(eggtimer.count(), 1);
        EXPECT_EQ(db.callbacks().CallStandard(kStdBusy, 0), 1);
        eggtimer.unregisterCallback();
    }
    // The database gone first: unregistering still ends cleanly.
    eggtimer.registerCallback();
    EXPECT_FALSE(eggtimer.callbackRegistered());
    eggtimer.unregisterCallback();
}
