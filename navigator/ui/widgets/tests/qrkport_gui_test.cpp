// The navigator's port on a real window and on a printer: nested opens and
// closes reach the kit once, pass-through ports go straight to it, and a
// printer's document is delivered by the outermost close only.
#include "kitgui.h"

#include "navwidgets/qrkport.h"

using namespace kitgui;

using QRKPortGui = KitGui;

TEST_F(QRKPortGui, OpensAndClosesNestSoOnlyTheOutermostPairReachesTheKit)
{
    start();
    set_motif_resource(0);
    VAppView view(VFrame(40, 40, 200, 120), StyleDefault);
    view.show();
    waitFor([&] { return viewable(view.drawingArea()) && caughtUp(); });

    QRKPort port(&view, 0);
    EXPECT_EQ(port.openPort(), 1) << "the outermost open reaches the kit";
    EXPECT_EQ(port.openPort(), 0) << "a nested open does not";
    EXPECT_EQ(port.openCount(), 2);
    port.close();
    EXPECT_TRUE(port.isOpen()) << "the inner close leaves the drawing open";
    VBrush red(VColor(255, 0, 0));
    port.useBrush(&red);
    port.rectangle(10, 10, 30, 30, true);
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.openCount(), 0);
    port.close();   // one close too many changes nothing
    EXPECT_EQ(port.openCount(), 0);
    waitFor(caughtUp);
    XImage *img = XGetImage(notifier.display(), XtWindow(view.drawingArea()), 20, 20, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(XGetPixel(img, 0, 0), 0xff0000u);
    XDestroyImage(img);

    // Pass-through: every open is the kit's, and answers 1.
    QRKPort through(&view, 1);
    EXPECT_EQ(through.openPort(), 1);
    EXPECT_EQ(through.openPort(), 1);
    through.close();
    EXPECT_FALSE(through.isOpen());

    // On a printer the document goes out with the outermost close.
    TempDir out;
    VPrinter printer;
    printer.file = out.path() + "/nested.ps";
    QRKPort paper(&printer, 0);
    ASSERT_TRUE(paper.open());
    paper.open();
    paper.wrtText("inner", 10, 10);
    EXPECT_TRUE(paper.close());
    EXPECT_NE(access(printer.file.c_str(), F_OK), 0) << "nothing delivered by the inner close";
    EXPECT_TRUE(paper.close()) << paper.error();
    std::string ps = slurp(printer.file);
    EXPECT_NE(ps.find("(inner) show"), std::string::npos) << ps;
    EXPECT_NE(ps.find("%%EOF"), std::string::npos) << ps;
}
