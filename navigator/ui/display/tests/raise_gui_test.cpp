// Raising views on real windows under mwm: a view opened through the
// display manager, iconified by the window manager, comes back when the
// main window raises its kind; a visible one is left alone.
#include "kitgui.h"

#include <appdb/apthread.h>
#include <navdisplay/displaymgr.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>

using namespace kitgui;

namespace {

int deleted = 0;

class WindowView : public DisplayView {
public:
    explicit WindowView(ApplicationThread *t = nullptr, const char *name = nullptr) : thread_(t), name_(name)
    {
        win.operator()(VFrame(100, 100, 300, 200), StyleCaption | StyleSizable);
        win.setTitle("raised view");
        win.show();
    }
    ~WindowView() override { ++deleted; }
    VWindow *window() override { return &win; }
    ApplicationThread *thread() const override { return thread_; }
    const char *thread_name() const override { return name_; }
    VAppView win{false};

private:
    ApplicationThread *thread_;
    const char *name_;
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

// Two threads, both live; the view of a thread is named after it.
class TwoThreads : public DisplayModel {
public:
    int thread_count() const override { return 2; }
    ApplicationThread *thread_at(int i) const override { return const_cast<ApplicationThread *>(&t[i]); }
    bool live(ApplicationThread *) const override { return true; }
    const char *thread_name(ApplicationThread *x) const override { return x == &t[0] ? "t1" : "t2"; }
    ApplicationThread t[2];
};
TwoThreads *threads = nullptr;

DisplayView *make_thread_view(DisplayMgr &, const DisplayViewRequest &r)
{
    return new WindowView(r.thread, r.thread ? threads->thread_name(r.thread) : nullptr);
}

TEST_F(RaiseGui, TheFilterViewOnlyHidesAndNewThreadSettingsOpenViewsUnderTheModalCursor)
{
    start();
    DisplayMgr::register_view(kViewFilter, make_window_view);
    DisplayMgr::register_view(kViewStack, make_thread_view);
    TwoThreads model;
    threads = &model;
    {
        DisplayMgr mgr(nullptr, &model);
        mgr.filterview();
        auto *filters = static_cast<WindowView *>(mgr.view(kViewFilter));
        ASSERT_NE(filters, nullptr);
        Widget area = filters->win.drawingArea();
        ASSERT_TRUE(waitFor([&] { return mapState(area) == IsViewable; }));
        deleted = 0;
        mgr.filterviewexit(filters);
        EXPECT_TRUE(waitFor([&] { return mapState(area) != IsViewable; })) << "closing hides it";
        EXPECT_EQ(deleted, 0);
        mgr.filterview();
        EXPECT_TRUE(waitFor([&] { return mapState(area) == IsViewable; })) << "and it comes back";
        EXPECT_EQ(mgr.view(kViewFilter), filters);

        // t1 has a stack view; t2's setting is turned on while the modal
        // settings dialog holds the other windows under its cursor.
        mgr.create_stackdisplay(&model.t[0], 0, 0);
        model.t[0].set_stackview_setting(1);
        model.t[1].set_stackview_setting(1);
        ThreadSettingsChange change;
        change.stack = true;
        mgr.redraw_for_new_thread_settings(change);
        ASSERT_EQ(mgr.count(kViewStack), 2);
        auto *added = static_cast<WindowView *>(mgr.stackview_for_thread("t2"));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(notifier.cursorOf(&added->win), int(VNotifier::CursorNoEntry));
        EXPECT_EQ(notifier.cursorOf(&static_cast<WindowView *>(mgr.stackview_for_thread("t1"))->win),
                  int(VNotifier::CursorNormal));
        shot("display-thread-settings");
    }
    threads = nullptr;
    DisplayMgr::register_view(kViewFilter, nullptr);
    DisplayMgr::register_view(kViewStack, nullptr);
}

}  // namespace
