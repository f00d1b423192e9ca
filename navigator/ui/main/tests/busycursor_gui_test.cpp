// The busy cursor reaches the windows the display manager keeps: the main
// window connects the busy cursor's first and last steps to every view
// window opened through the display manager, and to no other window.
#include "kitgui.h"

#include "navmain/mainview.h"

#include <navdisplay/displaymgr.h>
#include <navwidgets/eggtimer.h>

using namespace kitgui;

namespace {

class WindowView : public DisplayView {
public:
    WindowView()
    {
        win.operator()(VFrame(100, 100, 300, 200), StyleCaption | StyleSizable);
        win.show();
    }
    VWindow *window() override { return &win; }
    VAppView win{false};
};

DisplayView *make_window_view(DisplayMgr &, const DisplayViewRequest &) { return new WindowView; }

class BusyCursorGui : public KitGui {};

TEST_F(BusyCursorGui, ViewWindowsOfTheDisplayManagerTakeTheBusyCursorAndLoseIt)
{
    start();
    DisplayMgr::register_view(kViewModuleList, make_window_view);
    DisplayMgr::register_view(kViewFileList, make_window_view);
    {
        DisplayMgr mgr(nullptr);
        displaymgr = &mgr;
        connect_busy_cursor_to_views();
        auto *modules = static_cast<WindowView *>(mgr.modulelist());
        auto *files = static_cast<WindowView *>(mgr.filelist());
        ASSERT_NE(modules, nullptr);
        ASSERT_NE(files, nullptr);
        VAppView other(VFrame(500, 100, 200, 100), StyleCaption);
        other.show();
        settle(100);

        // The hooks alone, with a shape no other step uses.
        ASSERT_NE(navkit_hooks().setDisplayCursor, nullptr);
        ASSERT_NE(navkit_hooks().resetDisplayCursor, nullptr);
        navkit_hooks().setDisplayCursor(VNotifier::CursorPopup);
        EXPECT_EQ(notifier.cursorOf(&modules->win), VNotifier::CursorPopup);
        EXPECT_EQ(notifier.cursorOf(&files->win), VNotifier::CursorPopup);
        EXPECT_EQ(notifier.cursorOf(&other), 0);
        navkit_hooks().resetDisplayCursor(VNotifier::CursorPopup);
        EXPECT_EQ(notifier.cursorOf(&modules->win), 0);

        // Through the busy cursor itself.
        eggtimer.beginWait();
        EXPECT_EQ(notifier.cursorOf(&files->win), VNotifier::CursorBusy);
        shot("busy-view-windows");
        eggtimer.endWait();
        EXPECT_EQ(notifier.cursorOf(&files->win), 0);
        displaymgr = nullptr;
    }
    navkit_hooks().setDisplayCursor = nullptr;
    navkit_hooks().resetDisplayCursor = nullptr;
    DisplayMgr::register_view(kViewModuleList, nullptr);
    DisplayMgr::register_view(kViewFileList, nullptr);
}

}  // namespace
