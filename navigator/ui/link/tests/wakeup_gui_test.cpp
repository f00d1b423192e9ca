// The asynchronous wake-up under a real X server: a notification sent
// while no wait reads raises SIGIO, whose handler only counts and writes a
// byte to a pipe the toolkit watches; the callback changes "XF_SOCK" on the
// top-level window, and the PropertyNotify that follows reads and
// dispatches the message. A property change that the engine did not cause
// reads nothing.
#include "fakeengine.h"
#include "linktest.h"

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>

#include <chrono>
#include <sys/stat.h>

using namespace linktest;
using fakeengine::FakeEngine;

namespace {

int count_calls(void *data, va_list)
{
    ++*static_cast<int *>(data);
    return 0;
}

TEST(LinkWakeup, NotificationWakesTheEventLoopThroughXfSock)
{
    celvane::test::TimeLimit limit{kFakeEngineLimit, "(waking the event loop)"};
    celvane::test::Xvfb x;
    InDir dir;
    TempDir run;
    XtToolkitInitialize();
    XtAppContext app = XtCreateApplicationContext();
    int argc = 0;
    Display *d = XtOpenDisplay(app, x.display().c_str(), "linktest", "LinkTest", nullptr, 0, &argc, nullptr);
    ASSERT_NE(d, nullptr);
    Widget top = XtVaAppCreateShell("linktest", "LinkTest", applicationShellWidgetClass, d, XtNwidth, 200, XtNheight,
                                    100, nullptr);
    XtRealizeWidget(top);

    ApplicationDatabase db(0, 0, 2000);
    VizoInterface &v = *db.vizo();
    Client &c = *v.get_client();
    c.set_toplevel(top, app);
    int calls = 0;
    db.callbacks().Register(kTrigCallMessages, count_calls, &calls);
    FakeEngine e(run.path(), getpid());
    std::string continued;
    bool quiet = false;
    c.createSockets(run.path().c_str());
    e.run([&](FakeEngine &eng) {
        eng.send("msg", "5a;6b;f1;draw;2a;3;101;102;0;0;");
        continued = eng.expect("run").name;
        quiet = eng.quiet(1500);   // the foreign change makes nobody read or send
    });
    ASSERT_EQ(c.openSockets(0), 1);

    auto pump = [&](auto done, int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < until) {
            if (XtAppPending(app))
                XtAppProcessEvent(app, XtIMAll);
            else
                usleep(2000);
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return calls == 1; }, 10000));
    EXPECT_TRUE(pump([&] { return !continued.empty(); }, 10000));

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

    std::string artifacts = ARTIFACT_DIR;
    mkdir(artifacts.c_str(), 0755);
    x.screenshot(artifacts + "/navlink-wakeup.png");
    c.closeSockets();
    XtDestroyWidget(top);
    XtCloseDisplay(d);
}

}  // namespace
