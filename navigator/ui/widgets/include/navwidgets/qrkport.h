// The navigator's drawing port: a kit port whose opens and closes nest, so
// that a drawing operation can open the port around its own drawing while
// its caller holds it open too; only the outermost pair reaches the kit.
// With pass-through set, every open and close goes straight to the kit.
#pragma once

#include <views/vprint.h>

class QRKPort : public VPort {
    V_DECLARE_CLASS(QRKPort)
public:
    explicit QRKPort(int pass_through = 0) : pass_through(pass_through) {}
    QRKPort(VDisplay *display, int pass_through) : VPort(display), pass_through(pass_through) {}
    // 1 when this open reached the kit and succeeded (with pass-through:
    // always 1); 0 for a nested open or a failure.
    int openPort();
    bool open() override { return openPort() != 0; }
    int openOn(VDisplay *display);
    // Ends the outermost open: the kit's close (a printer's document is
    // delivered then). True when nothing failed.
    bool close() override;
    int openCount() const { return open_count; }

private:
    int open_count = 0;
    int pass_through = 0;
};

extern VClass QRKPortCls;
