// The asynchronous wake-up under a real X server: a notification sent
// while no wait reads raises SIGIO, whose handler only counts and writes a
// byte to a pipe the toolkit watches; the callback changes "XF_SOCK" on the
// top-level window, and the PropertyNotify that follows reads and
// dispatches the message. A property change that the engine did not cause
// reads nothing.
#include "fakeengine.h"
#include "linktest.h"
#include "xtpump.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sys/stat.h>

using namespace linktest;
using fakeengine::FakeEngine;

namespace {

int count_calls(void *data, va_list)
{
    ++*static_cast<int *>(data);
    return 0;
}

// The toolkit loop until `done` holds or `ms` have passed.
template <class F>
bool pump_until(XtAppContext app, F done, int ms)
{
    return linktest::pumpXt(app, done, ms);
}

// A realised top-level shell on the test's own display, gone with the test.
struct Shell {
    explicit Shell(celvane::test::Xvfb &x)
    {
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        int argc = 0;
        d = XtOpenDisplay(app, x.display().c_str(), "linktest", "LinkTest", nullptr, 0, &argc, nullptr);
        if (!d)
            return;
        top = XtVaAppCreateShell("linktest", "LinkTest", applicationShellWidgetClass, d, XtNwidth, 200, XtNheight,
                                 100, nullptr);
        XtRealizeWidget(top);
    }
    ~Shell()
    {
        if (top)
            XtDestroyWidget(top);
        if (d)
            XtCloseDisplay(d);
    }
    XtAppContext app = nullptr;
    Display *d = nullptr;
    Widget top = nullptr;
};

TEST(LinkWakeup, NotificationWakesTheEventLoopThroughXfSock)
{
    celvane::test::TimeLimit limit{kFakeEngineLimit, "(waking the event loop)"};
    celvane::test::Xvfb x;
    InDir dir;
    celvane::test::SocketDir run;
    Shell shell(x);
    ASSERT_NE(shell.d, nullptr);
    XtAppContext app = shell.app;
    Display *d = shell.d;
    Widget top = shell.top;

    ApplicationDatabase db("wakeup", 0, 0, 2000, 0);
    VizoInterface &v = *db.vizo();
    Client &c = *v.get_client();
    c.set_toplevel(top, app);
    int calls = 0;
    db.callbacks().Register(kTrigCallMessages, count_calls, &calls);
    FakeEngine e(run.path(), getpid());
    std::promise<std::string> continued;
    std::future<std::string> answer = continued.get_future();
    bool quiet = false;
    c.createSockets(run.path().c_str());
    e.run([&](FakeEngine &eng) {
        eng.send("msg", "5a;6b;f1;draw;2a;3;101;102;0;0;");
        continued.set_value(eng.expect("run").name);
        quiet = eng.quiet(1500);   // the foreign change makes nobody read or send
    });
    ASSERT_EQ(c.openSockets(0), 1);

    auto pump = [&](auto done, int ms) { return pump_until(app, done, ms); };
    ASSERT_TRUE(pump([&] { return calls == 1; }, 10000));
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(answer.get().empty());
    // The wake-up's property change reaches the server when the loop next
    // flushes; its notification comes back as an event.
    EXPECT_TRUE(pump([&] { return XInternAtom(d, "XF_SOCK", True) != None; }, 10000));

    // The property carries "SK" and our process id, typed by the atom
    // named "XA_STRING".
    Atom prop = XInternAtom(d, "XF_SOCK", True), type;
    ASSERT_NE(prop, None);
    int format;
    unsigned long n, left;
    unsigned char *value = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, XtWindow(top), prop, 0, 64, False, AnyPropertyType, &type, &format, &n, &left,
                                 &value),
              Success);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(value), n), "SK" + std::to_string(getpid()));
    char *tname = XGetAtomName(d, type);
    EXPECT_STREQ(tname, "XA_STRING");
    XFree(tname);
    XFree(value);

    // A property change of our own: handled, nothing read, nothing sent.
    Atom other = XInternAtom(d, "LINKTEST_OTHER", False);
    XChangeProperty(d, XtWindow(top), other, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>("x"), 1);
    XFlush(d);
    pump([] { return false; }, 400);
    EXPECT_EQ(calls, 1);
    e.join();
    EXPECT_TRUE(quiet);

    std::string artifacts = celvane::test::artifactDir();
    mkdir(artifacts.c_str(), 0755);
    x.screenshot(artifacts + "/navlink-wakeup.png");
    c.closeSockets();
}

// Messages that are already waiting when the event loop wakes are all
// read and answered in that one wake-up, each continuation sent as its
// message is handled; a burst longer than one wake-up takes asks for the
// next wake-up itself instead of waiting for a further signal.
TEST(LinkWakeup, EveryWaitingMessageIsTakenInOneWakeup)
{
    const int per_wakeup = Client::kMessagesPerWakeup;
    struct Case {
        int queued;
        int after_first;
    } cases[] = {{1, 1}, {3, 3}, {per_wakeup + 2, per_wakeup}};
    celvane::test::TimeLimit limit{kFakeEngineLimit, "(several messages behind one wake-up)"};
    celvane::test::Xvfb x;
    InDir dir;
    Shell shell(x);
    ASSERT_NE(shell.d, nullptr);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.queued);
        // Every X event of the cases before (their property notifications
        // among them) is handled before this case's client exists.
        XSync(shell.d, False);
        while (XtAppPending(shell.app) & XtIMXEvent)
            XtAppProcessEvent(shell.app, XtIMXEvent);
        celvane::test::SocketDir run;
        ApplicationDatabase db("wakeup", 0, 0, 2000, 0);
        Client &c = *db.vizo()->get_client();
        c.set_toplevel(shell.top, shell.app);
        int calls = 0;
        db.callbacks().Register(kTrigCallMessages, count_calls, &calls);
        FakeEngine e(run.path(), getpid());
        std::promise<void> all_sent;
        std::future<void> sent = all_sent.get_future();
        int continued = 0;
        c.createSockets(run.path().c_str());
        e.run([&](FakeEngine &eng) {
            for (int i = 0; i < k.queued; ++i)
                eng.send("msg", "5a;6b;f1;draw;2a;3;101;102;0;0;");
            all_sent.set_value();
            for (int i = 0; i < k.queued; ++i)
                if (eng.expect("run").name == "run")
                    ++continued;
        });
        ASSERT_EQ(c.openSockets(0), 1);
        // Nothing is dispatched before every message is in the socket.
        ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // The wake-up's pipe, and nothing else, is dispatched once: that one
        // pass handles every message one wake-up may take, with no trip
        // through the X server in between.
        // (It sleeps until the pipe has input; the test's time limit bounds it.)
        XtAppProcessEvent(shell.app, XtIMAlternateInput);
        EXPECT_EQ(calls, k.after_first);
        EXPECT_TRUE(pump_until(shell.app, [&] { return calls == k.queued; }, 10000));
        e.join();
        EXPECT_EQ(continued, k.queued);
        c.closeSockets();
    }
}

}  // namespace
