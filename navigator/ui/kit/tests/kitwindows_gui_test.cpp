// The kit's window parts that the navigator's later windows build on, on
// real windows under Xvfb: polygons and text measured in a port's font,
// frames by ratio and attachments that follow a resize, the main window's
// menu bar with accelerators and program-set states, and bitmap buttons of
// one or two states read from an archive.
#include "kitgui.h"
#include "drawn.h"
#include "printedpage.h"

#include "celvane/indicator.h"

#include <views/vbars.h>
#include <views/vmenu.h>
#include <views/vprint.h>
#include <views/vrsc.h>

#include <Xm/MwmUtil.h>
#include <Xm/ScrollBar.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <algorithm>

using namespace kitgui;

namespace {

unsigned long drawablePixel(Drawable dr, int x, int y)
{
    XImage *img = XGetImage(notifier.display(), dr, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = img ? XGetPixel(img, 0, 0) : ~0ul;
    if (img)
        XDestroyImage(img);
    return p;
}

unsigned long pixelAt(Widget w, int x, int y) { return drawablePixel(XtWindow(w), x, y); }

// Pixels of `colour` in the w x h box at (x, y) of a widget's window.
int countPixels(Widget wid, int x, int y, int w, int h, unsigned long colour)
{
    XImage *img = XGetImage(notifier.display(), XtWindow(wid), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img)
        return -1;
    int n = 0;
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            n += XGetPixel(img, i, j) == colour;
    XDestroyImage(img);
    return n;
}

// Where a window lies in its parent, as the kit tells it.
std::string geometry(VWindow *w)
{
    int x, y, width, height;
    w->getWindowRect(&x, &y, &width, &height);
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height);
}

Widget shellOf(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

struct KitWindows : KitGui {
    // The kit started and a view of w x h on the screen to draw on.
    std::unique_ptr<VAppView> canvas(int w, int h)
    {
        start();
        set_motif_resource(0);
        auto view = std::make_unique<VAppView>(VFrame(40, 40, w, h), StyleDefault);
        view->show();
        waitFor([&] { return viewable(view->drawingArea()) && caughtUp(); });
        return view;
    }
    // Resizes a top-level window as the user would, and waits for its
    // drawing area to follow.
    void resizeTo(VAppView &view, int w, int h)
    {
        Window shell = XtWindow(shellOf(view.outer()));
        ASSERT_EQ(xdo("windowsize " + std::to_string(shell) + " " + std::to_string(w) + " " + std::to_string(h)), 0);
        waitFor([&] { return view.drawingArea()->core.width == w && caughtUp(); });
    }
};

struct Chooser : VObject {
    std::vector<std::string> chosen;
    long pick(VObject &o)
    {
        chosen.push_back(static_cast<VMenuItem &>(o).label());
        return 1;
    }
    int clicks = 0;
    long click(VObject &)
    {
        clicks++;
        return 1;
    }
};

}  // namespace

TEST_F(KitWindows, PortsFillPolygonsAndMeasureTextInTheirFont)
{
    std::unique_ptr<VAppView> shown = canvas(320, 220);
    VAppView &view = *shown;
    Widget area = view.drawingArea();
    unsigned long background = pixelAt(area, 5, 5);

    VPen red(VColor(255, 0, 0));
    VBrush blue(VColor(0, 0, 255));
    VPort port;
    ASSERT_TRUE(port.openOn(&view));
    port.usePen(&red);
    port.useBrush(&blue);
    // A box with 45-degree corners, closed by repeating its start.
    int x = 20, y = 20, w = 100, h = 40, c = h / 4 + 1;
    VPointArray box(9);
    int corners[][2] = {{x + c, y}, {x + w - c, y}, {x + w, y + c}, {x + w, y + h - c}, {x + w - c, y + h},
                        {x + c, y + h}, {x, y + h - c}, {x, y + c}, {x + c, y}};
    for (auto &p : corners)
        box.add(p[0], p[1]);
    port.polygon(box);
    // A triangle given open: its outline still closes.
    VPointArray tri;
    tri.add(160, 20), tri.add(260, 20), tri.add(160, 80);
    port.useBrush(nullptr);
    port.polygon(tri);
    // Text in the port's font.
    VFont helv("Helv", 14, true);
    port.useFont(&helv);
    EXPECT_EQ(port.currentFont(), &helv);
    port.useColor(VColor(0, 0, 0));
    port.usePen(nullptr);
    port.wrtText("WWWW", 20, 120);
    int textW = port.textWidth("WWWW"), textH = port.textHeight("WWWW");
    port.close();
    waitFor(caughtUp);
    shot("port-polygons-and-text");

    EXPECT_EQ(pixelAt(area, x + w / 2, y + h / 2), 0x0000ffu) << "filled with the brush";
    EXPECT_EQ(pixelAt(area, x + w / 2, y), 0xff0000u) << "outlined with the pen";
    EXPECT_EQ(pixelAt(area, x + 1, y + 1), background) << "the cut corner stays empty";
    EXPECT_EQ(pixelAt(area, 160, 50), 0xff0000u) << "the closing side of the open triangle";
    EXPECT_EQ(pixelAt(area, 180, 30), background) << "no brush: outline only";
    // The text lies in its measured box, not past it.
    ASSERT_GT(textW, 20);
    ASSERT_GT(textH, 8);
    EXPECT_GT(countPixels(area, 20, 120, textW, textH, 0), 20);
    EXPECT_EQ(countPixels(area, 20 + textW + 2, 120, 30, textH, 0), 0);
    EXPECT_EQ(countPixels(area, 20, 120 + textH + 1, textW, 10, 0), 0);

    // Measures: proportional and fixed faces, prefixes, ink and logical boxes.
    VPort measure;
    ASSERT_TRUE(measure.openOn(&view));
    measure.useFont(&helv);
    EXPECT_GT(measure.textWidth("WWWW"), measure.textWidth("iiii"));
    int pw, ph;
    measure.textExtents("WWWW", 2, &pw, &ph);
    EXPECT_EQ(2 * pw, textW);
    int inkW, inkH, logW, logH;
    measure.textExtents("-", -1, &inkW, &inkH, true);
    measure.textExtents("-", -1, &logW, &logH);
    EXPECT_LT(inkH, logH);
    int mlw, mlh, miw, mih;
    measure.maxExtents(&mlw, &mlh, &miw, &mih);
    EXPECT_EQ(measure.lineSpacing(), mlh);
    EXPECT_EQ(measure.textHeight("Xgph"), mlh);
    EXPECT_GT(measure.aspectRatio(), 0.5);
    EXPECT_LT(measure.aspectRatio(), 2.0);
    VFont courier("Courier", 12);
    measure.useFont(&courier);
    EXPECT_EQ(measure.textWidth("iiii"), measure.textWidth("WWWW"));
    EXPECT_EQ(measure.textWidth("XX"), 2 * measure.textWidth("X"));
    measure.useFont(nullptr);
    EXPECT_GT(measure.textWidth("abc"), 0) << "the display's default font measures too";
    measure.close();
    // The font measures itself as the port does; a new size is a new font.
    int fw, fh;
    helv.textExtents("WWWW", -1, &fw, &fh);
    EXPECT_EQ(fw, textW);
    EXPECT_EQ(fh, textH);
    EXPECT_EQ(helv.height(), mlh);
    int average = helv.averageWidth();
    EXPECT_GT(average, measure.textWidth("i") / 4);
    EXPECT_LT(average, textW / 4 + 1);
    VFont resized("Helv", 14, true);
    std::string before = (resized.load(), resized.loadedName());
    resized.setPointSize(24);
    EXPECT_GT(resized.height(), mlh);
    EXPECT_NE(resized.loadedName(), before);

    // On paper: the same calls in PostScript, the font by face and size.
    VPrinter printer;
    VPort paper;
    ASSERT_TRUE(paper.openOn(&printer));
    VPen dashed(VColor(0, 0, 0), 2, VPen::Dashed);
    paper.usePen(&dashed);
    paper.useBrush(&blue);
    paper.polygon(tri);
    paper.useFont(&helv);
    paper.wrtText("x", 10, 10);
    paper.usePen(&red);
    std::string ps = paper.document();
    EXPECT_NE(ps.find("2 setlinewidth\n[8 8] 0 setdash\n"), std::string::npos) << ps;
    EXPECT_NE(ps.find("newpath 160 20 moveto 260 20 lineto 160 80 lineto 160 20 lineto closepath fill"),
              std::string::npos)
        << ps;
    EXPECT_NE(ps.find("closepath stroke"), std::string::npos) << ps;
    EXPECT_NE(ps.find("/Helvetica-Bold 14 selectfont"), std::string::npos) << ps;
    EXPECT_NE(ps.find("1 setlinewidth\n[] 0 setdash\n"), std::string::npos) << "a solid pen after a dashed one";
    paper.abort();
    paper.close();
}

// On paper, as Ghostscript renders it (a drawing pixel a page pixel at 96
// dots an inch): a fill larger than a clip inks only inside the clip; a
// text ends where the screen's font measures it to end, whatever the
// printer's face; the next page keeps the dashed pen in use.
TEST_F(KitWindows, PrintedPagesClipTheirDrawingFitTheirTextAndKeepThePen)
{
    // The kit on the display: the screen's fonts measure the texts.
    start();
    VPrinter printer;
    TempDir out;
    printer.file = out.file("clip.ps");
    VPort paper;
    ASSERT_TRUE(paper.openOn(&printer));
    VBrush black(VColor(0, 0, 0));
    paper.clip(50, 60, 100, 40);
    EXPECT_TRUE(paper.clipped());
    paper.useBrush(&black);
    paper.rectangle(0, 0, 300, 300, true);
    paper.useBrush(nullptr);
    paper.unclip();
    VFont helv("Helv", 14, true);
    paper.useFont(&helv);
    paper.useColor(VColor(0, 0, 0));
    const char *texts[] = {"WWMMWWMM", "iiillliii"};
    int widths[2];
    for (int i = 0; i < 2; ++i) {
        widths[i] = paper.textWidth(texts[i]);
        ASSERT_GT(widths[i], 10) << texts[i];
        paper.wrtText(texts[i], 20, 150 + 40 * i);
    }
    VPen dashed(VColor(0, 0, 0), 2, VPen::Dashed);
    paper.usePen(&dashed);
    paper.newPage();
    paper.moveTo(20, 50);
    paper.lineTo(220, 50);
    ASSERT_TRUE(paper.close()) << paper.error();

    std::vector<printedpage::Page> pages;
    ASSERT_TRUE(printedpage::renderPages(printer.file, out.file("clip.png"), pages));
    ASSERT_EQ(pages.size(), 2u);
    const printedpage::Page &first = pages[0], &second = pages[1];
    int inside = 0, outside = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < first.w; ++x) {
            // Ghostscript inks a pixel that the edge touches.
            bool in = x >= 49 && x <= 150 && y >= 59 && y <= 100;
            (in ? inside : outside) += printedpage::dark(first.at(x, y));
        }
    EXPECT_GT(inside, 100 * 40 * 9 / 10);
    EXPECT_EQ(outside, 0) << "ink outside the clip";
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(texts[i]);
        int left = first.w, right = -1;
        for (int y = 150 + 40 * i; y < 150 + 40 * i + 35; ++y)
            for (int x = 0; x < first.w; ++x)
                if (printedpage::dark(first.at(x, y)))
                    left = std::min(left, x), right = std::max(right, x);
        EXPECT_NEAR(left, 20, 3);
        EXPECT_NEAR(right + 1, 20 + widths[i], 3) << "the text's end where the screen's font ends it";
    }
    // Dashes of 8 on 8: ink and gaps along the line.
    int ink = 0, gaps = 0;
    for (int x = 24; x < 216; ++x)
        (printedpage::dark(second.at(x, 50)) || printedpage::dark(second.at(x, 49)) ? ink : gaps)++;
    EXPECT_GT(ink, 60);
    EXPECT_GT(gaps, 60) << "the dashes on the second page";
}

TEST_F(KitWindows, PortsEraseInvertBevelAndHalfToneOnWindows)
{
    std::unique_ptr<VAppView> shown = canvas(300, 200);
    VAppView &view = *shown;
    Widget area = view.drawingArea();
    unsigned long background = pixelAt(area, 5, 5);
    VPort port(&view);
    EXPECT_EQ(port.display(), &view);
    ASSERT_TRUE(port.open());
    EXPECT_NE(port.xDisplay(), nullptr);
    // A half-tone brush: every other pixel of each colour.
    VBrush halftone(VBrush::HalfTone, VColor::predefined(0), VColor::predefined(16));
    port.useBrush(&halftone);
    port.rectangle(10, 10, 40, 40, true);
    // Inverting solid blue gives yellow; erasing gives the window back.
    VBrush blue(VColor::predefined(10));
    port.useBrush(&blue);
    port.rectangle(60, 10, 40, 40, true);
    port.invertRegion(60, 10, 20, 40);
    port.rectangle(110, 10, 40, 40, true);
    port.eraseRegion(110, 10, 20, 20);
    // Raised and sunken panels on the kit's grey.
    VBrush grey(VColor::predefined(7));
    port.useBrush(&grey);
    port.panel(10, 70, 60, 40, 1, 3);
    port.panel(80, 70, 60, 40, 2, 3);
    // Text on its own background.
    VBrush onYellow(VBrush::Solid, VColor::predefined(0), VColor::predefined(15));
    port.useBrush(&onYellow);
    port.enableBkColor(true);
    port.useColor(VColor::predefined(0));
    port.wrtText("i", 160, 70);
    int tw = port.textWidth("i"), th = port.textHeight("i");
    // Raw Xlib through the port's own window and GC.
    XSetForeground(port.xDisplay(), port.xGC(), 0x00ff00);
    XDrawPoint(port.xDisplay(), port.xWindow(), port.xGC(), 200, 150);
    port.close();
    waitFor(caughtUp);
    shot("port-panels");

    EXPECT_EQ(countPixels(area, 10, 10, 40, 40, 0x000000), 800);
    EXPECT_EQ(countPixels(area, 10, 10, 40, 40, 0xffffff), 800);
    EXPECT_EQ(pixelAt(area, 65, 20), 0xffff00u);
    EXPECT_EQ(pixelAt(area, 90, 20), 0x0000ffu);
    EXPECT_EQ(pixelAt(area, 112, 12), background);
    EXPECT_EQ(pixelAt(area, 140, 40), 0x0000ffu);
    struct {
        int x, y;
        unsigned long colour;
        const char *what;
    } panels[] = {{11, 90, 0xffffff, "raised: light left edge"}, {68, 90, 0x7f7f7f, "raised: dark right edge"},
                  {40, 90, 0xc0c0c0, "face"},                    {81, 90, 0x7f7f7f, "sunken: dark left edge"},
                  {138, 90, 0xffffff, "sunken: light right edge"}, {40, 71, 0xffffff, "raised: light top"},
                  {40, 108, 0x7f7f7f, "raised: dark bottom"}};
    for (auto &p : panels)
        EXPECT_EQ(pixelAt(area, p.x, p.y), p.colour) << p.what;
    ASSERT_GT(tw * th, 0);
    EXPECT_GT(countPixels(area, 160, 70, tw, th, 0xffff00), 0) << "the text box's background";
    EXPECT_EQ(pixelAt(area, 200, 150), 0x00ff00u);

    // The numbered colours.
    struct {
        int n, r, g, b;
    } colours[] = {{1, 0, 0, 127}, {2, 0, 127, 0}, {7, 192, 192, 192}, {10, 0, 0, 255},
                   {13, 255, 0, 0}, {16, 255, 255, 255}, {99, 0, 0, 0}, {-1, 0, 0, 0}};
    for (auto &c : colours) {
        VColor v = VColor::predefined(c.n);
        EXPECT_EQ(v.red() * 65536 + v.green() * 256 + v.blue(), c.r * 65536 + c.g * 256 + c.b) << c.n;
    }
}

TEST_F(KitWindows, RatioFramesAndAttachmentsFollowTheParentsSize)
{
    start();
    set_motif_resource(0);
    VAppView view(VFrame(30, 30, 400, 300), StyleDefault);
    view.show();
    waitFor([&] { return viewable(view.drawingArea()) && caughtUp(); });
    // A header over the whole width and a quarter of the height, by ratios.
    auto *header = new VTextBox(VFrame(0, 0, 1.0, 0.25), &view, "header", StyleDefault, "Header");
    // A list of fixed width on the left under the header, down to the bottom.
    auto *list = new VListBox(VFrame(0, 0, 100, 10), &view, "list");
    list->attachWin(AttachTop, header, AttachWindow, 5);
    list->attachWin(AttachLeft, AttachFrame, 5);
    list->attachWin(AttachBottom, AttachFrame, 5);
    // A field filling the rest: from the list to the right border.
    auto *field = new VEditLine(VFrame(0, 0, 10, 30), &view, "field");
    field->attachWin(AttachLeft, list, AttachWindow, 10);
    field->attachWin(AttachRight, AttachFrame, 5);
    field->attachWin(AttachTop, header, AttachWindow, 5);
    // A button kept in the bottom-right corner at its own size.
    auto *button = new VButton(VFrame(0, 0, 80, 25), &view, "corner", StyleDefault, "OK");
    button->attachWin(AttachRight, AttachFrame, 5);
    button->attachWin(AttachBottom, AttachFrame, 5);
    // A window that is not a sibling cannot be a target: the border is.
    auto *other = new VAppView(VFrame(500, 30, 100, 100), StyleHidden);
    auto *stray = new VButton(VFrame(0, 0, 40, 20), &view, "stray", StyleDefault, "S");
    stray->attachWin(AttachLeft, other, AttachWindow, 7);
    view.frameChildren(-1, -1, 0);
    waitFor(caughtUp);

    struct Expect {
        VWindow *w;
        std::string at400x300, at600x400;
    } table[] = {
        {header, "0,0 400x75", "0,0 600x100"},
        {list, "5,80 100x215", "5,105 100x290"},
        {field, "115,80 280x30", "115,105 480x30"},
        {button, "315,270 80x25", "515,370 80x25"},
        {stray, "7,0 40x20", "7,0 40x20"},
    };
    for (auto &e : table)
        EXPECT_EQ(geometry(e.w), e.at400x300) << e.w->getName();
    shot("attachments-400x300");

    // The user makes the window larger: ratios and attachments follow.
    resizeTo(view, 600, 400);
    for (auto &e : table)
        EXPECT_EQ(geometry(e.w), e.at600x400) << e.w->getName();
    shot("attachments-600x400");

    // A window without widgets tells its frame as placed in the parent.
    VWindow unbuilt(VFrame(12, 34, 56, 78), nullptr);
    EXPECT_EQ(geometry(&unbuilt), "12,34 56x78");
    // Without a display the frames resolve against the parent's frame.
    VFrame ratio = VFrame::ratios(0.2, 0, 0.8, 0.995);
    VFrame px = ratio.resolve(1000, 200);
    EXPECT_EQ(std::to_string(px.x) + "," + std::to_string(px.y) + " " + std::to_string(px.w) + "x" +
                  std::to_string(px.h),
              "200,0 800x199");
    VFrame mixed(10, 0.5, 0.25, 20);
    px = mixed.resolve(400, 100);
    EXPECT_EQ(px.x, 10);
    EXPECT_EQ(px.y, 50);
    EXPECT_EQ(px.w, 100);
    EXPECT_EQ(px.h, 20);
    delete other;
}

TEST_F(KitWindows, SashesShareTheSpaceBetweenTheirNeighbours)
{
    start();
    set_motif_resource(0);
    VAppView view(VFrame(30, 30, 600, 300), StyleDefault);
    view.show();
    waitFor([&] { return viewable(view.drawingArea()) && caughtUp(); });
    // Two panes side by side with an upright sash at a fifth of the width.
    auto *sash = new VSash(VFrame(0.2, 0, 3, 1.0), &view, "Sash", VSash::Upright);
    auto *left = new VListBox(VFrame(0, 0, 10, 10), &view, "left");
    auto *right = new VListBox(VFrame(0, 0, 10, 10), &view, "right");
    left->attachWin(AttachLeft, AttachFrame, 0);
    left->attachWin(AttachTop, AttachFrame, 0);
    left->attachWin(AttachBottom, AttachFrame, 0);
    left->attachWin(AttachRight, sash, AttachWindow, 0);
    right->attachWin(AttachLeft, sash, AttachWindow, 0);
    right->attachWin(AttachRight, AttachFrame, 0);
    right->attachWin(AttachTop, AttachFrame, 0);
    right->attachWin(AttachBottom, AttachFrame, 0);
    Chooser c;
    sash->uponMove(&c, methodOf(Chooser, click));
    view.frameChildren(-1, -1, 0);
    waitFor(caughtUp);
    EXPECT_EQ(geometry(sash), "120,0 3x300");
    EXPECT_EQ(geometry(left), "0,0 120x300");
    // What a list tells of itself: the scrolled window sits at the frame.
    VWinInfo info;
    left->getInfo(info);
    EXPECT_EQ(info.outer, XtParent(left->list()));
    EXPECT_EQ(info.widget, left->list());
    EXPECT_EQ(info.cls, &VListBoxCls);
    EXPECT_EQ(info.frame.w, 120);
    EXPECT_FALSE(info.hidden);
    EXPECT_EQ(geometry(right), "123,0 477x300");

    // The user drags the sash 100 pixels to the right.
    Position sx, sy;
    XtTranslateCoords(sash->widget(), 1, 150, &sx, &sy);
    xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy));
    waitFor(caughtUp);
    xdo("mousedown 1");
    waitFor(caughtUp);
    for (int step = 1; step <= 4; step++) {
        xdo("mousemove " + std::to_string(sx + 25 * step) + " " + std::to_string(sy));
        waitFor(caughtUp);
    }
    xdo("mouseup 1");
    waitFor([&] { return c.clicks > 0 && caughtUp(); });
    shot("sash-dragged");
    EXPECT_EQ(c.clicks, 1);
    EXPECT_EQ(sash->position(), 220);
    EXPECT_EQ(geometry(left), "0,0 220x300");
    EXPECT_EQ(geometry(right), "223,0 377x300");

    // The share stays when the window grows; a move past the edge stops short.
    resizeTo(view, 900, 300);
    EXPECT_EQ(geometry(sash), "330,0 3x300");
    EXPECT_EQ(geometry(left), "0,0 330x300");
    sash->moveTo(5000);
    EXPECT_EQ(sash->position(), 900 - 3 - 10);
    EXPECT_EQ(geometry(right), "890,0 10x300");
    EXPECT_EQ(c.clicks, 2);
}

namespace {

// A canvas that writes down every event it hears.
struct Recorder : VAppView {
    explicit Recorder(const VFrame &f) : VAppView(f, StyleDefault) {}
    std::vector<std::string> ev;
    int moves = 0;
    void note(const std::string &what, int x, int y) { ev.push_back(what + " " + std::to_string(x) + "," + std::to_string(y)); }
    int mouseDn(int x, int y) override { return note("dn", x, y), 1; }
    int mouseUp(int x, int y) override { return note("up", x, y), 1; }
    int mouseDbl(int x, int y) override { return note("dbl", x, y), 1; }
    int rmouseDn(int x, int y) override { return note("rdn", x, y), 1; }
    int mouseMv(int x, int y, int buttons) override
    {
        moves++;
        lastMove = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(buttons);
        return 1;
    }
    int paint() override
    {
        std::unique_ptr<VRectangle> r(notifier.exposedRect());
        if (r)
            ev.push_back("paint " + std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->w) +
                         "x" + std::to_string(r->h));
        return 1;
    }
    int resized(int w, int h) override { return note("resized", w, h), 1; }
    int leftHit() override { return ev.push_back("left"), 1; }
    int rightHit() override { return ev.push_back("right"), 1; }
    int upHit() override { return ev.push_back("up"), 1; }
    int downHit() override { return ev.push_back("down"), 1; }
    int priorHit() override { return ev.push_back("prior"), 1; }
    int nextHit() override { return ev.push_back("next"), 1; }
    int homeHit() override { return ev.push_back("home"), 1; }
    int endHit() override { return ev.push_back("end"), 1; }
    int enterHit() override { return ev.push_back("enter"), 1; }
    int escapeHit() override { return ev.push_back("escape"), 1; }
    int keyShiftCtrlHit(int key) override { return ev.push_back("shiftctrl " + std::to_string(key)), 1; }
    std::string lastMove;
};

struct HoverButton : VButton {
    HoverButton(VWindow *parent) : VButton(VFrame(200, 20, 80, 30), parent, "hover", StyleDefault, "Hover") {}
    int enters = 0, exits = 0;
    int mouseEnter(int) override { return ++enters, 0; }
    int mouseExit(int) override { return ++exits, 0; }
};

// Deletes itself from its own press handler.
struct SelfDeleting : VAppView {
    explicit SelfDeleting(bool *gone) : VAppView(VFrame(500, 300, 100, 80), StyleDefault), gone_(gone) {}
    ~SelfDeleting() override { *gone_ = true; }
    int mouseDn(int, int) override
    {
        deleteLater();
        return 1;
    }
    bool *gone_;
};

}  // namespace

TEST_F(KitWindows, WindowsHearThePointerKeysExposuresAndResizes)
{
    start();
    set_motif_resource(0);
    Recorder view(VFrame(60, 60, 300, 200));
    view.show();
    Recorder controls(VFrame(400, 60, 300, 100));
    auto *hover = new HoverButton(&controls);
    controls.show();
    waitFor([&] { return viewable(view.drawingArea()) && viewable(hover->widget()) && caughtUp(); });
    Widget area = view.drawingArea();
    auto at = [&](int x, int y) {
        Position rx, ry;
        XtTranslateCoords(area, Position(x), Position(y), &rx, &ry);
        return std::to_string(rx) + " " + std::to_string(ry);
    };
    view.ev.clear();

    // A click, a double click, a right click, a drag.
    xdo("mousemove " + at(50, 40) + " sleep 0.05 click 1");
    waitFor(caughtUp);
    xdo("mousemove " + at(60, 50) + " sleep 0.05 click --repeat 2 --delay 40 1");
    waitFor(caughtUp);
    xdo("mousemove " + at(70, 60) + " sleep 0.05 click 3");
    waitFor(caughtUp);
    int before = view.moves;
    xdo("mousemove " + at(80, 80) + " sleep 0.4 mousemove " + at(90, 90) + " sleep 0.05");
    waitFor(caughtUp);
    EXPECT_EQ(view.moves, before) << "no moves without a button, unless tracking";
    xdo("mousedown 1 sleep 0.05 mousemove " + at(120, 110) + " sleep 0.05 mouseup 1");
    waitFor(caughtUp);
    EXPECT_EQ(view.lastMove, "120,110 1");
    notifier.mouseTracking(true);
    xdo("mousemove " + at(130, 120));
    waitFor(caughtUp);
    notifier.mouseTracking(false);
    EXPECT_EQ(view.lastMove, "130,120 0");
    std::vector<std::string> pointer = {"dn 50,40", "up 50,40", "dn 60,50", "up 60,50", "dbl 60,50", "up 60,50",
                                        "rdn 70,60", "dn 90,90", "up 120,110"};
    EXPECT_EQ(view.ev, pointer);

    // Keys where the view holds the keyboard focus.
    EXPECT_TRUE(view.takeFocus());
    view.ev.clear();
    xdo("key Left Right Up Down Prior Next Home End Return Escape a Shift_L Control_L");
    waitFor(caughtUp);
    EXPECT_EQ(view.ev, (std::vector<std::string>{"left", "right", "up", "down", "prior", "next", "home", "end",
                                                 "enter", "escape", "shiftctrl 1", "shiftctrl 2"}));
    // Modifiers and the pointer as the notifier reads them.
    xdo("keydown shift");
    waitFor(caughtUp);
    EXPECT_TRUE(notifier.keyStatus(VNotifier::KeyShift));
    EXPECT_FALSE(notifier.keyStatus(VNotifier::KeyControl));
    xdo("keyup shift");
    waitFor(caughtUp);
    EXPECT_FALSE(notifier.keyStatus(VNotifier::KeyShift));
    int px, py;
    notifier.getCursorPos(&px, &py);
    EXPECT_EQ(std::to_string(px) + " " + std::to_string(py), at(130, 120));

    // The screen is colour unless the program pretends otherwise.
    EXPECT_FALSE(notifier.isScreenMonochrome());
    notifier.pretendMonochrome(1);
    EXPECT_TRUE(notifier.isScreenMonochrome());
    notifier.pretendMonochrome(-1);
    EXPECT_FALSE(notifier.isScreenMonochrome());

    // Entering and leaving a control.
    Position bx, by;
    XtTranslateCoords(hover->widget(), 10, 10, &bx, &by);
    xdo("mousemove " + std::to_string(bx) + " " + std::to_string(by) + " sleep 0.1 mousemove " +
        std::to_string(bx) + " " + std::to_string(by + 60));
    waitFor(caughtUp);
    EXPECT_EQ(hover->enters, 1);
    EXPECT_EQ(hover->exits, 1);

    // Drawing again on request, and after a resize.
    view.ev.clear();
    view.update();
    ASSERT_FALSE(view.ev.empty());
    EXPECT_EQ(view.ev.front(), "paint 0,0 300x200");
    view.ev.clear();
    resizeTo(view, 400, 250);
    EXPECT_NE(std::find(view.ev.begin(), view.ev.end(), "resized 400,250"), view.ev.end());
    EXPECT_EQ(notifier.exposedRect(), nullptr) << "outside paint";

    // Stacking: the window brought to the top is the last child of the root.
    Recorder below(VFrame(100, 100, 100, 100));
    below.show();
    waitFor([&] { return viewable(below.drawingArea()) && caughtUp(); });
    auto topmost = [&]() {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(notifier.display(), DefaultRootWindow(notifier.display()), &root, &parent, &kids, &n);
        Window last = n ? kids[n - 1] : 0;
        XFree(kids);
        return last;
    };
    EXPECT_EQ(topmost(), XtWindow(shellOf(below.outer())));
    view.bringToTop();
    waitFor([&] { return topmost() == XtWindow(shellOf(view.outer())); });
    EXPECT_EQ(topmost(), XtWindow(shellOf(view.outer())));

    // A window may delete itself from its own handler.
    bool gone = false;
    auto *self = new SelfDeleting(&gone);
    self->show();
    waitFor([&] { return viewable(self->drawingArea()) && caughtUp(); });
    Position sx, sy;
    XtTranslateCoords(self->drawingArea(), 20, 20, &sx, &sy);
    xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " sleep 0.05 click 1");
    waitFor([&] { return gone; });
    EXPECT_TRUE(gone);
}

namespace {
// A large drawing: a red square near its far corner, drawn on every paint.
struct Drawing : VView {
    Drawing(VWindow *parent) : VView(VFrame(0, 0, 1.0, 1.0), parent) {}
    int paints = 0;
    int paint() override
    {
        paints++;
        VPort port(this);
        if (port.open()) {
            VBrush red(VColor(255, 0, 0));
            port.useBrush(&red);
            port.rectangle(1000, 800, 50, 50, true);
            port.close();
        }
        return 1;
    }
};

unsigned long screenPixel(Widget w, int x, int y)
{
    Position rx, ry;
    XtTranslateCoords(w, Position(x), Position(y), &rx, &ry);
    return drawablePixel(DefaultRootWindow(notifier.display()), rx, ry);
}
}  // namespace

TEST_F(KitWindows, ViewsScrollALargerDrawingAndPaintWhatComesIntoSight)
{
    start();
    set_motif_resource(0);
    VAppView top(VFrame(20, 20, 400, 300), StyleDefault);
    top.show();
    waitFor([&] { return viewable(top.drawingArea()) && caughtUp(); });
    set_motif_resource(30);
    auto *view = new Drawing(&top);
    EXPECT_STREQ(view->getName(), motif_resource_name(30)) << "named after the window kind";
    view->setTitle("Classes");
    EXPECT_STREQ(view->title(), "Classes");
    view->setDrawingSize(1200, 900);
    waitFor(caughtUp);
    EXPECT_EQ(geometry(view), "0,0 400x300");
    EXPECT_EQ(view->drawingArea()->core.width, 1200);
    EXPECT_NE(screenPixel(view->drawingArea(), 1010, 810), 0xff0000u) << "out of sight";
    int before = view->paints;

    view->scrollTo(900, 700);
    waitFor([&] { return view->paints > before && caughtUp(); });
    int x, y;
    view->scrollPosition(&x, &y);
    EXPECT_GT(x, 700);
    EXPECT_GT(y, 500);
    EXPECT_GT(view->paints, before) << "what came into sight was painted";
    EXPECT_EQ(screenPixel(view->drawingArea(), 1010, 810), 0xff0000u);
    shot("view-scrolled");

    // The view follows its parent, by its ratio frame.
    resizeTo(top, 500, 350);
    EXPECT_EQ(geometry(view), "0,0 500x350");
    view->scrollTo(0, 0);
    waitFor(caughtUp);
    view->scrollPosition(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

namespace {
// A view that keeps its own scroll offsets: a red 40 x 40 square at
// (200, 150) of its contents, painted at the bars' positions; `frozen`
// stops painting, so that what moves on the screen then moved by copying.
struct OwnBars : VView {
    explicit OwnBars(VWindow *parent) : VView(VFrame(0, 0, 1.0, 1.0), parent, StyleHScroll | StyleVScroll) {}
    int paints = 0, x = 0, y = 0;
    bool frozen = false;
    int paint() override
    {
        paints++;
        VPort port(this);
        if (frozen || !port.open())
            return 1;
        VBrush red(VColor(255, 0, 0));
        port.useBrush(&red);
        port.rectangle(200 - x, 150 - y, 40, 40, true);
        port.close();
        return 1;
    }
};
}  // namespace

// Bars the view manages itself: their slider and range as the view sets
// them, every arrow and page click reported with the new position, the
// contents moved by copying and the uncovered band painted at once.
TEST_F(KitWindows, ViewsWithTheirOwnBarsHearEveryChangeAndMoveTheirContents)
{
    start();
    set_motif_resource(0);
    VAppView top(VFrame(20, 20, 320, 240), StyleDefault);
    top.show();
    auto *view = new OwnBars(&top);
    ASSERT_TRUE(view->managesScrollBars());
    ASSERT_NE(view->scrollBar(true), nullptr);
    ASSERT_NE(view->scrollBar(false), nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(view->drawingArea()) && view->paints > 0; }));
    waitFor(caughtUp);

    view->setScrollSlider(true, 100, 400);
    view->setScrollIncrements(true, 10, 50);
    view->setScrollSlider(false, 150, 600);
    view->setScrollIncrements(false, 20, 100);
    int max = 0, slider = 0, inc = 0, page = 0;
    XtVaGetValues(view->scrollBar(true), XmNmaximum, &max, XmNsliderSize, &slider, XmNincrement, &inc,
                  XmNpageIncrement, &page, NULL);
    EXPECT_EQ(max, 400);
    EXPECT_EQ(slider, 100);
    EXPECT_EQ(inc, 10);
    EXPECT_EQ(page, 50);

    std::vector<int> heard;
    view->onScrollChange(true, [&](int position) {
        heard.push_back(position);
        int dy = view->y - position;
        view->y = position;
        view->scrollContents(0, dy);
        int before = view->paints;
        view->flushExposures();
        EXPECT_GT(view->paints, before) << "the uncovered band is painted before the call-back returns";
    });
    Widget vbar = view->scrollBar(true);
    Dimension bw = vbar->core.width, bh = vbar->core.height;
    // Clicks the widget's point (x, y) as the user would.
    auto clickAt = [this](KitGui &, Widget w, int x, int y) {
        Position sx, sy;
        XtTranslateCoords(w, Position(x), Position(y), &sx, &sy);
        EXPECT_EQ(xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " sleep 0.05 click 1"), 0);
    };
    // The lower arrow: one line; the trough below the slider: one page.
    clickAt(*this, vbar, bw / 2, bh - 4);
    ASSERT_TRUE(waitFor([&] { return heard.size() == 1; }, 5000));
    EXPECT_EQ(heard[0], 10);
    clickAt(*this, vbar, bw / 2, bh - bw - 4);
    ASSERT_TRUE(waitFor([&] { return heard.size() == 2; }, 5000));
    EXPECT_EQ(heard[1], 60);
    EXPECT_EQ(view->scrollBarPosition(true), 60);
    waitFor(caughtUp);
    Widget a = view->drawingArea();
    EXPECT_EQ(pixelAt(a, 220, 150 - 60 + 20), 0xff0000u) << "the square moved up with the contents";
    EXPECT_NE(pixelAt(a, 220, 150 + 30), 0xff0000u);
    shot("view-own-bars");

    // Copied, not painted: with painting off the square still moves.
    view->frozen = true;
    view->scrollContents(-30, 0);
    waitFor(caughtUp);
    EXPECT_EQ(pixelAt(a, 220 - 30, 110), 0xff0000u);
    EXPECT_NE(pixelAt(a, 240 - 30 + 5, 110), 0xff0000u) << "the band left behind is cleared";

    // A smaller range pulls the position in; the automatic view's calls
    // leave these bars alone.
    view->setScrollSlider(true, 100, 120);
    EXPECT_EQ(view->scrollBarPosition(true), 20);
    view->scrollTo(0, 0);
    view->setDrawingSize(2000, 2000);
    EXPECT_EQ(view->scrollBarPosition(true), 20);
    EXPECT_LT(a->core.width, 400);
}

TEST_F(KitWindows, BitmapsLoadCopyCombineAndCaptureWindows)
{
    std::unique_ptr<VAppView> shown = canvas(200, 120);
    VAppView &view = *shown;
    // An X bitmap file: the top eight rows set.
    std::string xbm = "#define t_width 16\n#define t_height 16\nstatic unsigned char t_bits[] = {\n";
    for (int row = 0; row < 16; row++)
        xbm += row < 8 ? "0xff, 0xff, " : "0x00, 0x00, ";
    xbm += "};\n";
    VBitMap file;
    EXPECT_FALSE(file.load(home_.write("not.xbm", "hello\n").c_str(), VColor(255, 0, 0), VColor(255, 255, 255)));
    ASSERT_TRUE(file.load(home_.write("top.xbm", xbm).c_str(), VColor(255, 0, 0), VColor(255, 255, 255)));
    int w, h;
    file.sizeOfImage(&w, &h);
    EXPECT_EQ(w * 100 + h, 1616);
    EXPECT_EQ(drawablePixel(file.pixmap(), 5, 2), 0xff0000u);
    EXPECT_EQ(drawablePixel(file.pixmap(), 5, 12), 0xffffffu);
    // The same from bits, in other colours.
    std::string bits;
    for (int row = 0; row < 16; row++)
        bits += row < 8 ? std::string("\xff\xff") : std::string("\x00\x00", 2);
    VBitMap fromBits(bits.data(), 16, 16, VColor(0, 0, 255), VColor(0, 0, 0));
    EXPECT_EQ(drawablePixel(fromBits.pixmap(), 3, 3), 0x0000ffu);
    EXPECT_EQ(drawablePixel(fromBits.pixmap(), 3, 13), 0x000000u);

    // A new white picture; a copy at (4, 4); an AND over it.
    VBitMap blank(32, 32);
    EXPECT_EQ(drawablePixel(blank.pixmap(), 0, 0), 0xffffffu);
    ASSERT_TRUE(blank.copy(file, 4, 4));
    EXPECT_EQ(drawablePixel(blank.pixmap(), 6, 6), 0xff0000u);
    EXPECT_EQ(drawablePixel(blank.pixmap(), 6, 16), 0xffffffu);
    ASSERT_TRUE(blank.copy(fromBits, 4, 4, true));
    EXPECT_EQ(drawablePixel(blank.pixmap(), 6, 6), 0x000000u) << "red AND blue";
    EXPECT_EQ(drawablePixel(blank.pixmap(), 6, 16), 0x000000u) << "white AND black";
    EXPECT_EQ(drawablePixel(blank.pixmap(), 30, 30), 0xffffffu) << "outside the copy";

    // What a window shows, captured and drawn back elsewhere.
    VPort port(&view);
    ASSERT_TRUE(port.open());
    VBrush green(VColor(0, 255, 0));
    port.useBrush(&green);
    port.rectangle(10, 10, 30, 30, true);
    port.close();
    waitFor(caughtUp);
    VBitMap captured;
    ASSERT_TRUE(captured.capture(&view));
    captured.sizeOfImage(&w, &h);
    EXPECT_EQ(w * 1000 + h, 200 * 1000 + 120);
    EXPECT_EQ(drawablePixel(captured.pixmap(), 20, 20), 0x00ff00u);
    ASSERT_TRUE(port.open());
    port.drawBitMap(&file, 100, 50);
    port.close();
    waitFor(caughtUp);
    EXPECT_EQ(pixelAt(view.drawingArea(), 105, 52), 0xff0000u);
    captured.clean();
    EXPECT_EQ(captured.pixmap(), 0u);
}

// Two radio buttons of one group in a dialog whose background the program
// sets, grey as the navigator's settings dialogs and then a dark blue:
// after each change the chosen button's diamond is filled, clearly apart
// from the background, the other's empty; a click on the other at its
// place moves the fill. A background change gave the buttons Motif's
// select colour again, a shade off the background, in which the chosen
// one looked like the other.
TEST_F(KitWindows, TheChosenRadioButtonStaysFilledAfterABackgroundChange)
{
    start();
    set_motif_resource(0);
    VDialog dialog(VFrame(100, 100, 300, 100), nullptr, "radios", StyleCaption);
    dialog.realize();
    VRadioButton *radios[2] = {new VRadioButton(VFrame(10, 10, 130, 28), &dialog, "First", StyleDefault, "First"),
                               new VRadioButton(VFrame(150, 10, 130, 28), &dialog, "Second", StyleDefault, "Second")};
    for (VRadioButton *r : radios)
        r->setGroup(1);
    radios[0]->check(true);
    dialog.show();
    waitFor([&] { return viewable(radios[1]->widget()) && caughtUp(); });
    celvane::test::Indicator seen[2];
    auto shows = [&](int chosen) {
        return waitFor([&] {
            bool ok = caughtUp();
            for (int i = 0; i < 2 && ok; ++i) {
                Widget w = radios[i]->widget();
                int width = w->core.width, height = w->core.height;
                XImage *img = XGetImage(notifier.display(), XtWindow(w), 0, 0, unsigned(width), unsigned(height),
                                        AllPlanes, ZPixmap);
                std::vector<unsigned long> px;
                for (int y = 0; img && y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        px.push_back(XGetPixel(img, x, y) & 0xffffff);
                if (img)
                    XDestroyImage(img);
                seen[i] = celvane::test::diamondOf(px, width, height);
                ok = seen[i].side >= 8 && (i == chosen ? seen[i].marks > 0 : seen[i].marks == 0);
            }
            return ok;
        });
    };
    const struct {
        const char *name;
        VColor colour;
    } backgrounds[] = {{"grey", VColor(192, 192, 192)}, {"dark-blue", VColor(0, 0, 128)}};
    int chosen = 0;
    for (auto &b : backgrounds) {
        SCOPED_TRACE(b.name);
        VBrush brush(b.colour);
        dialog.setBackground(&brush, 1);
        bool kept = shows(chosen);
        shot(std::string("radio-buttons-") + b.name);
        EXPECT_TRUE(kept) << "chosen: " << seen[chosen].marks << " marked pixels in a diamond of "
                          << seen[chosen].side << "; the other: " << seen[1 - chosen].marks;
        chosen = 1 - chosen;
        click(radios[chosen]->widget());
        waitFor([&] { return radios[chosen]->isChecked() && !radios[1 - chosen]->isChecked(); });
        ASSERT_TRUE(radios[chosen]->isChecked() && !radios[1 - chosen]->isChecked());
        bool moved = shows(chosen);
        shot(std::string("radio-buttons-") + b.name + "-clicked");
        EXPECT_TRUE(moved) << "clicked: " << seen[chosen].marks << " marked pixels in a diamond of "
                           << seen[chosen].side << "; the other: " << seen[1 - chosen].marks;
    }
}

TEST_F(KitWindows, PushButtonsBecomeTheDefaultAndLookPressedWhenHilited)
{
    start();
    set_motif_resource(0);
    VDialog dialog(VFrame(100, 100, 300, 120), nullptr, "buttons", StyleCaption);
    dialog.realize();
    Chooser c;
    // Frames as fractions of the dialog.
    auto *ok = new VPushButton(VFrame(0.02, 0.6, 0.45, 0.3), &dialog, "OKButton", StyleDefault, "OK");
    auto *other = new VPushButton(VFrame(0.52, 0.6, 0.45, 0.3), &dialog, "Other", StyleDefault, "Other");
    ok->uponClick(&c, methodOf(Chooser, click));
    ok->setDefault(true);
    dialog.show();
    waitFor([&] { return viewable(ok->widget()) && caughtUp(); });
    EXPECT_EQ(geometry(ok), "6,72 135x36");
    Widget def = nullptr;
    Dimension shown = 0;
    XtVaGetValues(dialog.widget(), XmNdefaultButton, &def, NULL);
    XtVaGetValues(ok->widget(), XmNshowAsDefault, &shown, NULL);
    EXPECT_EQ(def, ok->widget());
    EXPECT_GT(shown, 0);
    EXPECT_TRUE(ok->isDefault());
    // Return in the dialog presses the default button.
    Position x, y;
    XtTranslateCoords(dialog.widget(), 150, 20, &x, &y);
    xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
    waitFor([&] { return keysReach(dialog.widget()) && caughtUp(); });
    xdo("key Return");
    waitFor([&] { return c.clicks > 0 && caughtUp(); });
    EXPECT_EQ(c.clicks, 1);

    // Hilited: the shadows swap, drawn pressed in; and back.
    Pixel top0, bottom0, top1, bottom1;
    XtVaGetValues(other->widget(), XmNtopShadowColor, &top0, XmNbottomShadowColor, &bottom0, NULL);
    other->hilite(true);
    XtVaGetValues(other->widget(), XmNtopShadowColor, &top1, XmNbottomShadowColor, &bottom1, NULL);
    EXPECT_TRUE(other->hilited());
    EXPECT_EQ(top1, bottom0);
    EXPECT_EQ(bottom1, top0);
    waitFor(caughtUp);
    shot("push-buttons");
    other->hilite(false);
    XtVaGetValues(other->widget(), XmNtopShadowColor, &top1, NULL);
    EXPECT_EQ(top1, top0);

    // A green dialog: its own background and its controls'.
    VBrush green(VColor(0, 128, 0));
    dialog.setBackground(&green, 1);
    waitFor(caughtUp);
    EXPECT_EQ(pixelAt(dialog.widget(), 150, 20), 0x008000u);
    Pixel bg = 0;
    XtVaGetValues(other->widget(), XmNbackground, &bg, NULL);
    EXPECT_EQ(bg, 0x008000u);

    // A pop-up window's title, and its place relative to its parent.
    VPopupWindow &popup = dialog;
    popup.setTitle("Buttons");
    waitFor(caughtUp);
    char *name = nullptr;
    XFetchName(notifier.display(), XtWindow(dialog.outer()), &name);
    EXPECT_STREQ(name ? name : "", "Buttons");
    XFree(name);
    VAppView owner(VFrame(200, 300, 300, 200), StyleDefault);
    VDialog child(VFrame(0, 0, 120, 60), &owner, "child", StyleDefault);
    child.show();
    child.move(260, 380, 120, 60);
    waitFor([&] {
        int ax, ay, aw, ah;
        child.getAbs(&ax, &ay, &aw, &ah);
        return ax == 260 && ay == 380 && caughtUp();
    });
    int rx, ry, rw, rh, ax, ay, aw, ah;
    child.getRel(&rx, &ry, &rw, &rh);
    child.getAbs(&ax, &ay, &aw, &ah);
    EXPECT_EQ(ax * 10000 + ay, 260 * 10000 + 380);
    EXPECT_EQ(rx * 10000 + ry, 60 * 10000 + 80) << "from the owner's corner at 200, 300";
    EXPECT_EQ(rw * 1000 + rh, 120 * 1000 + 60);
    dialog.getRel(&rx, &ry, &rw, &rh);
    dialog.getAbs(&ax, &ay, &aw, &ah);
    EXPECT_EQ(rx * 10000 + ry, ax * 10000 + ay) << "without a parent: from the screen";
}

TEST_F(KitWindows, TextFieldsKnowWhetherTheUserChangedThem)
{
    start();
    set_motif_resource(0);
    VDialog dialog(VFrame(100, 100, 360, 260), nullptr, "texts", StyleCaption);
    dialog.realize();
    auto *line = new VEditLine(VFrame(10, 10, 200, 30), &dialog, "expression", StyleBorder | StyleHorizontal);
    auto *editor = new VTextEditor(VFrame(10, 60, 340, 190), &dialog, "filters");
    Chooser c;
    line->uponChange(&c, methodOf(Chooser, click));
    dialog.show();
    line->putText("text");
    std::string many;
    for (int i = 0; i < 40; i++)
        many += "a long line of the filter file, number " + std::to_string(i) + ", wider than the editor\n";
    editor->putText(many.c_str());
    waitFor([&] { return viewable(line->widget()) && caughtUp(); });
    EXPECT_FALSE(line->changed()) << "the program's text is no change";
    EXPECT_FALSE(editor->changed());
    EXPECT_EQ(c.clicks, 0);
    EXPECT_EQ(line->sizeOfText(), 4);

    // The user types: a change, told at once.
    click(line->widget());
    xdo("key End type --delay 20 'ab'");
    waitFor([&] { return std::string(line->getText()) == "textab" && caughtUp(); });
    EXPECT_STREQ(line->getText(), "textab");
    EXPECT_TRUE(line->changed());
    EXPECT_EQ(c.clicks, 2);
    line->setChanged(false);
    EXPECT_EQ(XmGetFocusWidget(dialog.widget()), line->widget());
    line->nextFocus();
    waitFor(caughtUp);
    EXPECT_NE(XmGetFocusWidget(dialog.widget()), line->widget()) << "the focus moved on";
    // Read-only: typing changes nothing.
    line->setReadOnly(true);
    click(line->widget());
    xdo("type --delay 20 'zz'");
    waitFor(caughtUp);
    EXPECT_STREQ(line->getText(), "textab");
    EXPECT_FALSE(line->changed());
    line->selectRange(2, 512);
    char *sel = XmTextGetSelection(line->widget());
    EXPECT_STREQ(sel ? sel : "", "xtab");
    XtFree(sel);

    // The editor scrolls both ways and deletes what is selected.
    std::string dump = views::dumpWidgets(dialog.widget());
    EXPECT_NE(dump.find("filtersSW XmScrolledWindow 340x190+10+60"), std::string::npos) << dump;
    EXPECT_NE(dump.find("HorScrollBar XmScrollBar"), std::string::npos) << dump;
    EXPECT_NE(dump.find("VertScrollBar XmScrollBar"), std::string::npos) << dump;
    shot("text-editor");
    editor->selectAll();
    editor->deleteSelection();
    EXPECT_STREQ(editor->getText(), "");
    EXPECT_TRUE(editor->changed());
}

TEST_F(KitWindows, ViewStylesAskTheWindowManagerForFunctionsAndIconicStarts)
{
    start();
    auto wm = startMwm();
    ASSERT_FALSE(HasFailure());
    set_motif_resource(0);
    VAppView sizable(VFrame(50, 50, 300, 200), StyleCaption | StyleCloseBox | StyleSizable);
    VAppView fixed(VFrame(400, 50, 300, 200), StyleCaption);
    VAppView icon(VFrame(50, 400, 300, 200), StyleCaption | StyleMinimize | StyleMinimized);
    VAppView plain(VFrame(400, 400, 300, 200), StyleDefault);
    VAppView later(VFrame(750, 50, 200, 150), StyleCaption | StyleMinimize);
    waitFor([&] {
        return viewable(sizable.drawingArea()) && viewable(fixed.drawingArea()) && viewable(plain.drawingArea()) &&
               viewable(later.drawingArea()) && caughtUp();
    });

    // The hints on each shell: flags, functions, decorations.
    auto hints = [&](VAppView &v) {
        Display *d = notifier.display();
        Atom a = XInternAtom(d, "_MOTIF_WM_HINTS", False), type;
        int format;
        unsigned long n = 0, after;
        unsigned char *data = nullptr;
        std::vector<long> h;
        if (XGetWindowProperty(d, XtWindow(shellOf(v.outer())), a, 0, 5, False, a, &type, &format, &n, &after,
                               &data) == Success &&
            data)
            h.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + n);
        if (data)
            XFree(data);
        return h;
    };
    std::vector<long> s = hints(sizable), f = hints(fixed);
    ASSERT_GE(s.size(), 3u);
    ASSERT_GE(f.size(), 3u);
    EXPECT_TRUE(s[1] & MWM_FUNC_RESIZE);
    EXPECT_TRUE(s[1] & MWM_FUNC_CLOSE);
    EXPECT_FALSE(s[1] & MWM_FUNC_MAXIMIZE);
    EXPECT_TRUE(s[2] & MWM_DECOR_TITLE);
    EXPECT_FALSE(f[1] & (MWM_FUNC_RESIZE | MWM_FUNC_CLOSE));
    EXPECT_TRUE(f[2] & MWM_DECOR_TITLE);
    EXPECT_FALSE(f[2] & MWM_DECOR_MENU);
    std::vector<long> p = hints(plain);
    EXPECT_TRUE(p.empty() || (p[0] & (MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS)) == 0)
        << "no styles: the window manager's defaults";

    // An iconic start, and an icon made later.
    auto waitIconic = [&](VAppView &v) {
        waitFor([&] { return v.isIconic(); });
        return v.isIconic();
    };
    EXPECT_TRUE(waitIconic(icon));
    EXPECT_FALSE(sizable.isIconic());
    shot("styles-under-mwm");
    EXPECT_FALSE(later.isIconic());
    later.addStyle(StyleMinimized);
    EXPECT_TRUE(waitIconic(later)) << "a window the manager may minimise becomes an icon";
    EXPECT_FALSE(fixed.isIconic());
    wm->stop();
}

TEST_F(KitWindows, MainWindowMenusTakeAcceleratorsAndFollowTheProgram)
{
    start();
    set_motif_resource(0);
    VAppView view(VFrame(50, 50, 360, 200), StyleDefault);
    Chooser c;
    VPopupMenu file("&File"), display("&Display"), recent("&Recent");
    VMenuItem *open = file.addItem("&Open...\tCtrl+O", &c, methodOf(Chooser, pick));
    file.addCascade(&recent);
    recent.addItem("one.prj", &c, methodOf(Chooser, pick));
    VMenuItem *hidden = file.addItem("Make", &c, methodOf(Chooser, pick), false);
    file.addSeparator();
    VMenuItem *quit = file.addItem("E&xit\tCtrl+Q", &c, methodOf(Chooser, pick));
    VMenuItem *classes = display.addItem("&Class list\tShift+Ctrl+L", &c, methodOf(Chooser, pick));
    VMenuItem *files = display.addItem("&File list", &c, methodOf(Chooser, pick));
    view.addPopup(&file);
    view.addPopup(&display);
    view.addPopup(&file);   // once only
    // Items made after the menu is in the bar appear too.
    VMenuItem *late = display.addItem("&Module list", &c, methodOf(Chooser, pick));
    view.show();
    waitFor([&] { return viewable(view.drawingArea()) && caughtUp(); });

    EXPECT_EQ(std::string(open->label()), "Open...");
    EXPECT_EQ(open->mnemonic(), 'O');
    EXPECT_EQ(std::string(open->acceleratorText()), "Ctrl+O");
    EXPECT_EQ(std::string(classes->accelerator()), "Shift Ctrl<Key>l");
    std::string dump = views::dumpWidgets(view.outer());
    EXPECT_NE(dump.find("menubar XmRowColumn"), std::string::npos) << dump;
    size_t f = dump.find("\"File\""), d = dump.find("\"Display\"");
    ASSERT_NE(f, std::string::npos) << dump;
    ASSERT_NE(d, std::string::npos) << dump;
    EXPECT_LT(f, d) << "menus in the order added";
    EXPECT_EQ(dump.find("\"File\"", f + 1), std::string::npos) << "a menu added twice shows once";
    EXPECT_EQ(hidden->widget(), nullptr) << "an item not shown has no widget";
    EXPECT_NE(late->widget(), nullptr);

    // Accelerators reach the items through the window.
    Position rx, ry;
    XtTranslateCoords(view.drawingArea(), 100, 100, &rx, &ry);
    xdo("mousemove " + std::to_string(rx) + " " + std::to_string(ry));
    waitFor([&] { return keysReach(view.outer()) && caughtUp(); });
    auto key = [&](const std::string &k) {
        xdo("key " + k);
        waitFor(caughtUp);
    };
    key("ctrl+o");
    key("ctrl+shift+l");
    EXPECT_EQ(c.chosen, (std::vector<std::string>{"Open...", "Class list"}));
    // A disabled item answers neither its accelerator nor a call.
    open->enable(false);
    key("ctrl+o");
    open->activate();
    EXPECT_EQ(c.chosen.size(), 2u);
    EXPECT_FALSE(open->enabled());
    open->enable(true);
    key("ctrl+o");
    EXPECT_EQ(c.chosen.size(), 3u);

    // Check marks are the program's: choosing an item does not flip it.
    files->check(true);
    // Labels change with their states: an appended text and back.
    files->setLabel("&File list (open)");
    display.enableAll(false);
    late->enable(true);
    file.enable(false);
    waitFor(caughtUp);
    dump = views::dumpWidgets(view.outer());
    dump += views::dumpWidgets(XtParent(display.widget()));
    EXPECT_NE(dump.find("\"File list (open)\" [x]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("insensitive \"Class list\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("XmCascadeButton") , std::string::npos) << dump;
    EXPECT_NE(dump.find("insensitive \"File\""), std::string::npos) << "a disabled menu greys its title";
    EXPECT_TRUE(files->checked());
    EXPECT_FALSE(quit->enabled() && classes->enabled());
    key("ctrl+q");   // Exit is enabled, but its menu is not
    EXPECT_EQ(c.chosen.size(), 3u);
    file.enable(true);

    // A menu title shown as chosen by the program, and back.
    auto image = [&](Widget w) {
        XImage *img = XGetImage(notifier.display(), XtWindow(w), 0, 0, w->core.width, w->core.height, AllPlanes,
                                ZPixmap);
        std::string bytes(img->data, size_t(img->bytes_per_line) * img->height);
        XDestroyImage(img);
        return bytes;
    };
    waitFor(caughtUp);
    std::string plainTitle = image(file.cascadeButton());
    file.hilite(true);
    waitFor([&] { return image(file.cascadeButton()) != plainTitle; });
    EXPECT_NE(image(file.cascadeButton()), plainTitle);
    file.hilite(false);
    waitFor([&] { return image(file.cascadeButton()) == plainTitle; });
    EXPECT_EQ(image(file.cascadeButton()), plainTitle);

    // The user opens the Display menu and picks the checked item.
    display.enableAll(true);
    click(display.cascadeButton());
    waitFor([&] { return viewable(files->widget()) && caughtUp(); });
    shot("menu-bar-pulldown");
    click(files->widget());
    waitFor([&] { return c.chosen.size() >= 4 && caughtUp(); });
    ASSERT_EQ(c.chosen.size(), 4u);
    EXPECT_EQ(c.chosen.back(), "File list (open)");
    EXPECT_TRUE(files->checked());
    EXPECT_EQ(XmToggleButtonGetState(files->widget()), True);

    // Written accelerators and what X reads.
    struct {
        const char *written, *x;
    } accels[] = {{"Ctrl+O", "Ctrl<Key>o"}, {"Shift+Ctrl+F5", "Shift Ctrl<Key>F5"}, {"Alt+x", "Mod1<Key>x"},
                  {"Ctrl++", "Ctrl<Key>plus"}, {"Del", "<Key>Delete"}, {"F3", "<Key>F3"},
                  {"Hyper+A", ""}, {"Ctrl+", ""}, {"Ctrl+Nothing", ""}, {"", ""}};
    for (auto &a : accels)
        EXPECT_STREQ(VMenuItem::xAccelerator(a.written).gets(), a.x) << a.written;
}

TEST_F(KitWindows, BitmapButtonsShowTheirSequenceAndLeaveItToTheProgram)
{
    start();
    set_motif_resource(0);
    // Pictures as the archives ship them: a two-picture and a one-picture entry.
    auto picture = [](const char *name, const char *colour) {
        std::string s = std::string("static char *") + name + "[] = {\n\"16 16 1 1\",\n\"x c " + colour + "\",\n";
        for (int i = 0; i < 16; i++)
            s += "\"xxxxxxxxxxxxxxxx\",\n";
        return s + "};\n";
    };
    std::string text = "bitmap Two\n" + picture("off", "#ff0000") + picture("on", "#00ff00") + "end\n" +
                       "bitmap One\n" + picture("one", "#0000ff") + "end\n";
    VRscArchiver archive(home_.write("buttons.vrf", text).c_str());
    ASSERT_TRUE(archive.open(2)) << archive.error();
    std::unique_ptr<VBitMaps> two(static_cast<VBitMaps *>(archive.getObject(VString("Two"), nullptr, nullptr, nullptr, 1)));
    std::unique_ptr<VBitMaps> one(static_cast<VBitMaps *>(archive.getObject(VString("One"), nullptr, nullptr, nullptr, 1)));
    ASSERT_TRUE(two && one);
    EXPECT_TRUE(two->isA(&VBitMapsCls));
    EXPECT_EQ(two->count(), 2);
    EXPECT_EQ(one->count(), 1);
    std::unique_ptr<VBitMap> first(
        static_cast<VBitMap *>(archive.getObject(VString("Two"), nullptr, &VBitMapCls, nullptr)));
    ASSERT_TRUE(first && first->isA(&VBitMapCls));

    VAppView view(VFrame(60, 60, 300, 120), StyleDefault);
    view.show();
    auto *bar = new VToolBar(VFrame(0, 0, 300, 40), &view);
    Chooser c;
    auto *toggle = new VBitMapButton(5, 3, two.get(), VBitMapButton::TwoState, bar, StyleNoAutoDefault, 4, 0);
    auto *push = new VBitMapButton(0.5, 3, one.get(), VBitMapButton::Push, bar, StyleNoAutoDefault, 4, 0);
    toggle->uponClick(&c, methodOf(Chooser, click));
    push->uponClick(&c, methodOf(Chooser, click));
    toggle->prompt().puts("Show parameters");
    waitFor([&] { return viewable(push->widget()) && caughtUp(); });

    EXPECT_EQ(geometry(toggle), "5,3 24x24") << "the picture and its margin";
    EXPECT_EQ(geometry(push), "150,3 24x24") << "placed at half the bar";
    EXPECT_EQ(pixelAt(toggle->widget(), 12, 12), 0xff0000u) << "sequence 0";
    EXPECT_EQ(pixelAt(push->widget(), 12, 12), 0x0000ffu);
    toggle->setStartSequence(1);
    waitFor(caughtUp);
    EXPECT_EQ(pixelAt(toggle->widget(), 12, 12), 0x00ff00u) << "sequence 1";

    // A click reports; the state stays where the program put it.
    click(toggle->widget());
    waitFor([&] { return c.clicks > 0 && caughtUp(); });
    EXPECT_EQ(c.clicks, 1);
    EXPECT_EQ(toggle->startSequence(), 1);
    EXPECT_EQ(pixelAt(toggle->widget(), 12, 12), 0x00ff00u);
    shot("bitmap-buttons");
    toggle->toggle();
    waitFor(caughtUp);
    EXPECT_EQ(toggle->startSequence(), 0);
    EXPECT_EQ(pixelAt(toggle->widget(), 12, 12), 0xff0000u);

    // A push button has one state; a disabled one takes no click.
    push->toggle();
    push->setStartSequence(1);
    EXPECT_EQ(push->startSequence(), 0);
    click(push->widget());
    waitFor([&] { return c.clicks > 1 && caughtUp(); });
    EXPECT_EQ(c.clicks, 2);
    push->enable(false);
    click(push->widget());
    waitFor(caughtUp);
    EXPECT_EQ(c.clicks, 2) << views::dumpWidgets(bar->widget());
    EXPECT_FALSE(XtIsSensitive(push->widget()));
    EXPECT_STREQ(toggle->prompt().gets(), "Show parameters");
}
