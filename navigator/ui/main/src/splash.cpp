/*
 * Shows a start window of bitmaps for a given time while events go on being handled. show_and_wait
 * loads the images, draws them and blocks in a nested event loop; the timer's handler ends that
 * loop and draws the logo. The images stay loaded until the destructor, because paint and resized
 * draw them again.
 */
#include "navmain/splash.h"

#include <navkit/navkit.h>
#include <views/vnotifier.h>
#include <views/vprint.h>
#include <views/vrsc.h>

#include <X11/Intrinsic.h>
#include <Xm/MwmUtil.h>
#include <Xm/Xm.h>

V_DEFINE_CLASS(TopLevel, VAppView)

TopLevel::TopLevel() : VAppView(true) {}

TopLevel::TopLevel(int x, int y, int width, int height) : VAppView(VFrame(x, y, width, height), StyleDefault)
{
    // A border and no other decoration.
    if (outer())
        XtVaSetValues(outer(), XmNmwmDecorations, MWM_DECOR_BORDER, NULL);
    port = new VPort(this);
}

TopLevel::~TopLevel()
{
    delete port;
    delete timer;
    delete box;
    delete logo;
    delete title;
    delete copyright;
}

int TopLevel::show_and_wait(int milliseconds)
{
    const char *path = fullpath_for_res("intro.vrf");
    VRscArchiver archive(path);
    if (!archive.open(2)) {
        // Returns before the window is shown or a timer is made.
        cannot_access_archive(path);
        return 0;
    }
    auto load = [&](const char *name) {
        return static_cast<VBitMap *>(archive.getObject(VString(name), nullptr, &VBitMapCls, nullptr));
    };
    box = load("KstrnLogo");
    logo = load("KstrnLogo");
    title = load("KstrnTitle");
    copyright = load("KstrnCopyrightInfo");
    archive.close();
    show();
    draw_bitmaps();
    timer = new VTimer;
    timer->uponTimeout(this, methodOf(TopLevel, wait_complete));
    timer->start(milliseconds < 0 ? 0 : milliseconds, true);
    // Blocks here until wait_complete calls endLoopWait; the timer must already be started.
    notifier.startLoopWait();
    // Cleared after deletion, as the destructor deletes the timer too.
    delete timer;
    timer = nullptr;
    return 1;
}

// Off the screen: the window keeps existing as the parent of later boxes.
void TopLevel::unmap() { move(-200, 0, 1, 1); }

void TopLevel::draw_bitmaps()
{
    if (!port || !port->open())
        return;
    int x = 0, y = 0, w = 0, h = 0;
    // The title's place depends on the box: one 60 wide puts it at x = 60 + 2 * margin, y =
    // margin; without a box it lands at x = margin, y = 0.
    if (box) {
        x = y = margin;
        box->sizeOfImage(&w, &h);
        port->drawBitMap(box, x, y);
    }
    if (title)
        port->drawBitMap(title, x + w + margin, y);
    if (copyright)
        port->drawBitMap(copyright, x, 100);
    port->close();
}

void TopLevel::open_the_box()
{
    if (!port || !port->open())
        return;
    if (logo)
        port->drawBitMap(logo, margin, margin);
    port->close();
}

long TopLevel::wait_complete(VObject &)
{
    notifier.endLoopWait();
    open_the_box();
    return 0;
}

int TopLevel::paint()
{
    draw_bitmaps();
    return 1;
}

int TopLevel::resized(int, int)
{
    draw_bitmaps();
    return 0;
}
