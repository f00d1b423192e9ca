// The logging X error handler on a real server: a bad request is logged
// with its protocol name and the program goes on using the connection.
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

// after GoogleTest: Xlib's macros (None, RefusedRequest) are no names there
#include "xerrors/xerrors.h"

using namespace celvane::test;

namespace {
struct RefusedRequest {
    const char *name;
    void (*make)(Display *, Window unmapped);
    const char *error, *request;
};

const RefusedRequest cases[] = {
    // what a reparenting window manager's delay used to turn into an exit
    {"focus on a window not yet shown", [](Display *d, Window w) { XSetInputFocus(d, w, RevertToParent, CurrentTime); },
     "BadMatch", "X_SetInputFocus"},
    {"map of a window that is gone", [](Display *d, Window) { XMapWindow(d, 0x3fffff0); }, "BadWindow",
     "X_MapWindow"},
    {"restack against a non-sibling", [](Display *d, Window w) {
         XWindowChanges c {};
         c.sibling = DefaultRootWindow(d);
         c.stack_mode = Above;
         XConfigureWindow(d, w, CWSibling | CWStackMode, &c);
     }, "BadMatch", "X_ConfigureWindow"},
};

TEST(XErrors, LoggedWithTheirRequestAndTheProgramCarriesOn)
{
    Xvfb x;
    Display *d = XOpenDisplay(x.display().c_str());
    ASSERT_NE(d, nullptr);
    xerrors::install("xerrors_gui_test");
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    for (const RefusedRequest &c : cases) {
        unsigned long before = xerrors::logged();
        testing::internal::CaptureStderr();
        c.make(d, w);
        XSync(d, False);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(xerrors::logged(), before + 1) << c.name;
        EXPECT_NE(err.find(std::string("xerrors_gui_test: X error ") + c.error), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find(std::string("in request ") + c.request), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(err.find("carrying on"), std::string::npos) << c.name << ": " << err;
    }
    // the connection still answers
    XWindowAttributes a;
    EXPECT_NE(XGetWindowAttributes(d, w, &a), 0);
    EXPECT_EQ(a.width, 10);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}
}  // namespace
