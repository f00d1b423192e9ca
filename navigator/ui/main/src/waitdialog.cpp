// The main window's one please-wait dialog, which the views borrow for
// their long work: a new start replaces the open one, a tick with none
// open and an end with none open do nothing.
#include "navmain/mainview.h"
#include "navmain/splash.h"

#include <navkit/navkit.h>
#include <navwidgets/ltoolbar.h>
#include <navwidgets/pleasewait.h>
#include <views/vnotifier.h>
#include <views/vrsc.h>

namespace {
constexpr int kWaitSize = 200;
}  // namespace

void MainView::start_WaitDialog(const char *message, VObject *client, method on_abort, const char *abort_label)
{
    end_WaitDialog();
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    int x = (sw - kWaitSize) / 2, y = (sh - kWaitSize) / 2;
    delete wait_picture;
    wait_picture = nullptr;
    VRscArchiver archive(fullpath_for_res("intro.vrf"));
    if (archive.open(2)) {
        wait_picture = static_cast<VBitMap *>(archive.getObject(VString("KstrnLogo"), nullptr, &VBitMapCls, nullptr));
        archive.close();
    }
    wait_dialog = new PleaseWait(top_level ? static_cast<VWindow *>(top_level) : this, x < 0 ? 0 : x, y < 0 ? 0 : y,
                                 kWaitSize, kWaitSize, table_string(0, "PLEASE_WAIT_TITLE").c_str(), client, on_abort,
                                 message, wait_picture, abort_label);
}

void MainView::tick_WaitDialog()
{
    if (wait_dialog)
        wait_dialog->tick();
}

void MainView::end_WaitDialog()
{
    delete wait_dialog;
    wait_dialog = nullptr;
    delete wait_picture;
    wait_picture = nullptr;
}
