// Raising views on real windows under mwm: a view opened through the
// display manager, iconified by the window manager, comes back when the
// main window raises its kind; a visible one is left alone.
#include "kitgui.h"

#include <navdisplay/displaymgr.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

using namespace kitgui;

namespace {

int deleted = 0;

class WindowView : public DisplayView {
public:
    WindowView()
    {
        win.operator()(VFrame(100, 100, 300, 200), StyleCaption | StyleSizable);
        win.setTitle("raised view");
        win.show();
    }
    ~WindowView() override { ++deleted; }
    VWindow *window() override { return &win; }
    VAppView win{false};
};

DisplayView *make_window_view(DisplayMgr &, const DisplayViewRequest &) { return new WindowView; }

class RaiseGui : public KitGui {
protected:
    static int mapState(Widget w)
    {
        XWindowAttributes a;
        if (!w || !XtIsRealized(w) || !XGetWindowAttributes(notifier.display(), XtWindow(w), &a))
            return -1;
        return a.map_state;
    }
};

TEST_F(RaiseGui, AnIconifiedViewComesBackWhenItsKindIsRaised)
{
    start();
    auto wm = startMwm();
    DisplayMgr::register_view(kViewClass, make_window_view);
    {
        DisplayMgr mgr(nullptr);
        auto *v = static_cast<WindowView *>(mgr.classdisplay());
        ASSERT_NE(v, nullptr);
        Widget area = v->win.drawingArea();
        ASSERT_TRUE(waitFor([&] { return mapState(area) == IsViewable; }));
        // Visible: left alone.
        EXPECT_EQ(DisplayMgr::deiconiseWindow(&v->win), 0);
        EXPECT_EQ(mapState(area), IsViewable);

        // The window manager iconifies it: the shell goes, the view's own
        // widgets stay mapped under it.
        Display *d = notifier.display();
        ASSERT_NE(XIconifyWindow(d, XtWindow(v->win.outer()), DefaultScreen(d)), 0);
        ASSERT_TRUE(waitFor([&] { return mapState(area) == IsUnviewable; }));
        shot("display-view-iconified");

        mgr.raise(kViewClass);
        EXPECT_TRUE(waitFor([&] { return mapState(area) == IsViewable; }));
        shot("display-view-raised");

        // The display cursor hooks reach the view's window through the
        // display manager.
        displaymgr = &mgr;
        navkit_hooks().setDisplayCursor(VNotifier::CursorNoEntry);
        EXPECT_EQ(notifier.cursorOf(&v->win), int(VNotifier::CursorNoEntry));
        navkit_hooks().resetDisplayCursor(VNotifier::CursorNoEntry);
        EXPECT_EQ(notifier.cursorOf(&v->win), int(VNotifier::CursorNormal));
        displaymgr = nullptr;

        // Closing it from its own window deletes it once.
        deleted = 0;
        mgr.view_exit(v);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(mgr.count(kViewClass), 0);
    }
    DisplayMgr::register_view(kViewClass, nullptr);
}

}  // namespace
