/*
 * Counts nested opens, so that only the first open and the matching last close reach VPort, unless
 * pass_through is set.
 */
#include "navwidgets/qrkport.h"

V_DEFINE_CLASS(QRKPort, VPort)

int QRKPort::openPort()
{
    if (pass_through) {
        VPort::open();
        return 1;
    }
    // A nested open returns 0 without calling the base. After three opens, only the third close
    // closes the port.
    int r = open_count == 0 ? VPort::open() : 0;
    open_count++;
    return r;
}

int QRKPort::openOn(VDisplay *display)
{
    if (pass_through) {
        VPort::openOn(display);
        return 1;
    }
    int r = open_count == 0 ? VPort::openOn(display) : 0;
    open_count++;
    return r;
}

bool QRKPort::close()
{
    if (pass_through)
        return VPort::close();
    bool ok = true;
    if (open_count == 1)
        ok = VPort::close();
    if (open_count > 0)
        open_count--;
    return ok;
}
