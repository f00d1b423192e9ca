// Pictures drawn through a kit port: on a window each image's ink is put
// point by point in its colour (the paper is left as the canvas shows it);
// on a printer the ink goes out as filled runs, one a row, so that a
// printed canvas shows its pictures too.
#pragma once

#include "navdisplay/pictures.h"

class VPort;

class PortSink : public PictureSink {
public:
    explicit PortSink(VPort *port) : port_(port) {}
    void drawImage(const PictureImage &image, int left, int top) override;

private:
    VPort *port_;
};
