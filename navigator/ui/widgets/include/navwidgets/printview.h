// The print dialog of the navigator's drawing canvases: the complete view
// or a part of it, cut marks and a scale in per cent, kept in the profile's
// "Printer" section. Built from "prtview.vrf" and run modally inside the
// constructor; the canvas then reads print_requested and complete_view, lets
// the user drag out an area for a part, and calls print(), which asks for
// the printer and has the canvas draw the area onto the port.
#pragma once

#include <views/vdialog.h>
#include <views/vprint.h>

#include "navwidgets/qrkport.h"

class PrintView : public VDialog {
    V_DECLARE_CLASS(PrintView)
public:
    // The canvas's drawing of an area onto the printer: the dialog (its
    // port, cut marks and scale) and the area in canvas pixels.
    using PrintMethod = long (VObject::*)(VObject &dialog, VRectangle &area);
    // May adjust the area while the band is dragged.
    using AreaMethod = long (VObject::*)(VRectangle &area, int flag);

    PrintView() = default;
    PrintView(VObject *client, PrintMethod print_method, AreaMethod area_method, VWindow *parent);
    ~PrintView() override;

    int stretch_rubber_band(int x, int y, int x_offset, int y_offset);
    void print();
    static void setup(VWindow *parent);
    long okPressed(VObject &);
    long cancelPressed(VObject &);
    int enterHit() override;
    int escapeHit() override;
    long rubber_band_resized(int x, int y, int width, int height, int flag);
    void getsettings();
    void savesettings();
    void create_rubber_band();
    void print_paint();
    // The window manager's Close counts as cancel.
    bool close() override;

    QRKPort *getPort() const { return port; }
    VPrintAbort *abortBox() const { return abort_box; }
    VCheckBox *completeViewBox() const { return complete_view_box; }
    VCheckBox *cutMarksBox() const { return cut_marks_box; }
    VEditLine *scaleEdit() const { return scale_edit; }
    const VPrinter &currentPrinter() const { return printer; }

    int print_requested = 1;
    int complete_view = 1;
    int cut_marks = 1;
    int scale = 100;
    int area_x = 0, area_y = 0, area_width = 1, area_height = 1;

private:
    bool build_dialog();
    VPrinter printer;
    VObject *client = nullptr;
    PrintMethod print_method = nullptr;
    AreaMethod area_method = nullptr;
    VWindow *parent_window = nullptr;
    QRKPort *port = nullptr;
    VPrintAbort *abort_box = nullptr;
    VRubberBand *rubber_band = nullptr;
    VRectangle *area = nullptr;
    VCheckBox *complete_view_box = nullptr;
    VCheckBox *cut_marks_box = nullptr;
    VEditLine *scale_edit = nullptr;
};

// The printer every print starts from; changed by PrintView::setup.
extern VPrinter *GlobalPrinterSettings;

extern VClass PrintViewCls;
