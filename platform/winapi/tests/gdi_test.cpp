// Memory DCs, bitmaps and brushes: raster operations against colours
// worked out by hand, the monochrome conversions, patterns, edges and
// saved states.
#include "winapi/gdi.h"

#include <gtest/gtest.h>

namespace {
// a memory DC holding a colour bitmap of w x h filled with `fill`
struct Surface {
    CBitmapDC dc;
    CBitmap bmp;
    // The bitmap must be selected before the fill, because the fill lands in whatever bitmap the
    // DC holds. Created from null bits, the bitmap has no picture of its own until then.
    Surface(int w, int h, COLORREF fill, bool mono = false)
    {
        // With no reference DC given, a surface needs no window.
        dc.CreateCompatibleDC((CDC *)nullptr);
        bmp.CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(RECT {0, 0, w, h}, fill);
    }
};

TEST(Gdi, RasterOperationsCombineSourceAndDestination)
{
    // The three channels differ, so each is a separate sum. For SRCAND: 0x12 & 0xF0 = 0x10, 0x34 &
    // 0x0F = 0x04, 0x56 & 0xAA = 0x02. For SRCINVERT the same pairs give 0xE2, 0x3B and 0xFC.
    const COLORREF dest = RGB(0x12, 0x34, 0x56), src = RGB(0xF0, 0x0F, 0xAA);
    const struct {
        DWORD rop;
        COLORREF want;
    } cases[] = {
        {SRCCOPY, RGB(0xF0, 0x0F, 0xAA)},    {SRCAND, RGB(0x10, 0x04, 0x02)},
        {SRCPAINT, RGB(0xF2, 0x3F, 0xFE)},   {NOTSRCCOPY, RGB(0x0F, 0xF0, 0x55)},
        {SRCINVERT, RGB(0xE2, 0x3B, 0xFC)},  {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255)},
    };
    for (auto &c : cases) {
        // Both surfaces are made anew for each operation, since a blit changes the destination
        // that the next case would combine with.
        Surface d(3, 2, dest), s(3, 2, src);
        // The target is columns 1 and 2 of both rows, which leaves column 0 to show that the blit
        // keeps to its rectangle.
        ASSERT_TRUE(d.dc.BitBlt(1, 0, 2, 2, &s.dc, 0, 0, c.rop));
        EXPECT_EQ(d.dc.GetPixel(1, 1), c.want) << std::hex << c.rop;
        EXPECT_EQ(d.dc.GetPixel(0, 0), dest) << "outside the target";
    }
}

TEST(Gdi, MonochromeConvertsThroughTextAndBackgroundColours)
{
    // rows are 16-bit aligned, the leftmost pixel in the top bit
    const uint8_t bits[] = {0x80, 0x40, 0x00, 0x00};
    CBitmap mono;
    // Ten pixels take two bytes a row. In row 0, 0x80 sets pixel 0 and the second byte's 0x40 sets
    // pixel 8 + 1 = 9; row 1 starts at the third byte and is all clear.
    ASSERT_TRUE(mono.CreateBitmap(10, 2, 1, 1, bits));
    CBitmapDC m;
    m.CreateCompatibleDC((CDC *)nullptr);
    m.SelectObject(&mono);
    EXPECT_EQ(m.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(m.GetPixel(9, 0), RGB(255, 255, 255));
    EXPECT_EQ(m.GetPixel(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(m.GetPixel(0, 1), RGB(0, 0, 0));

    // into colour: 1 takes the destination's background, 0 its text colour
    Surface c(10, 2, RGB(9, 9, 9));
    // The colours are set on the destination DC, which is where the conversion from monochrome
    // looks them up; those of the source DC play no part.
    c.dc.SetTextColor(RGB(1, 2, 3));
    c.dc.SetBkColor(RGB(4, 5, 6));
    c.dc.BitBlt(0, 0, 10, 2, &m, 0, 0, SRCCOPY);
    EXPECT_EQ(c.dc.GetPixel(0, 0), RGB(4, 5, 6));
    EXPECT_EQ(c.dc.GetPixel(1, 0), RGB(1, 2, 3));

    // from colour: the source's background colour becomes 1, all else 0
    Surface src(2, 1, RGB(7, 7, 7));
    src.dc.SetPixel(1, 0, RGB(200, 100, 50));
    // The background colour equals the pixel just set at (1, 0) and differs from the fill, so
    // exactly one of the two source pixels matches.
    src.dc.SetBkColor(RGB(200, 100, 50));
    // The target starts all black, so a white pixel can come only from the blit.
    Surface mm(2, 1, RGB(0, 0, 0), true);
    mm.dc.BitBlt(0, 0, 2, 1, &src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mm.dc.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(mm.dc.GetPixel(1, 0), RGB(255, 255, 255));

    // a bitmap compatible with a DC holding a monochrome one is monochrome
    CBitmap like;
    // What counts is the bitmap selected into the DC: m still holds the 1-bit one from above.
    like.CreateCompatibleBitmap(&m, 4, 4);
    EXPECT_TRUE(like.m_hObject->mono);
}

TEST(Gdi, PatternBrushesRepeatFromTheOrigin)
{
    // Every second byte pads its row to 16 bits. 0x81 sets columns 0 and 7, 0x42 columns 1 and 6,
    // and so on: the two diagonals of an 8 x 8 tile.
    const uint8_t rows[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0, 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};
    CBitmap pattern;
    pattern.CreateBitmap(8, 8, 1, 1, rows);
    CBrush diagonal;
    ASSERT_TRUE(diagonal.CreatePatternBrush(&pattern));
    Surface d(20, 20, RGB(0, 0, 0), true);
    CRgn r;
    // The region starts off the 8-pixel grid, which tells the two possible anchors apart. Pixel
    // (4, 3) lies on the second diagonal (4 = 7 - 3) when tiles count from the DC's origin;
    // counted from the region's corner it would be tile pixel (1, 0), which is clear.
    r.CreateRectRgn(3, 3, 20, 20);
    d.dc.FillRgn(&r, &diagonal);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) {
            bool inside = x >= 3 && y >= 3;
            bool set = inside && (x % 8 == y % 8 || x % 8 == 7 - y % 8);
            // An assertion that stops at the first wrong pixel, so a shifted pattern does not
            // report hundreds of them.
            ASSERT_EQ(d.dc.GetPixel(x, y), set ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
        }
    CBrush grey;
    grey.CreateHalftoneBrush();
    // The ground is black like the default text colour, so the white pixels below are the ones
    // that prove the brush was drawn.
    Surface h(4, 4, RGB(0, 0, 0));
    h.dc.FillRect(RECT {0, 0, 4, 4}, &grey);
    EXPECT_EQ(h.dc.GetPixel(0, 0), RGB(0, 0, 0));  // text colour
    EXPECT_EQ(h.dc.GetPixel(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(h.dc.GetPixel(0, 1), RGB(255, 255, 255));
}

TEST(Gdi, ShapesEdgesAndFocusFrames)
{
    Surface d(12, 12, RGB(10, 10, 10));
    CBrush b(RGB(0, 200, 0));
    CPen p(PS_SOLID, 1, RGB(200, 0, 0));
    d.dc.SelectObject(&b);
    d.dc.SelectObject(&p);
    // Right and bottom are exclusive: the outline runs from 1 to 5 in the pen's colour, the brush
    // fills 2 to 4, and (6, 6) keeps the ground.
    d.dc.Rectangle(1, 1, 6, 6);
    EXPECT_EQ(d.dc.GetPixel(1, 1), RGB(200, 0, 0));
    EXPECT_EQ(d.dc.GetPixel(5, 5), RGB(200, 0, 0));
    EXPECT_EQ(d.dc.GetPixel(3, 3), RGB(0, 200, 0));
    EXPECT_EQ(d.dc.GetPixel(6, 6), RGB(10, 10, 10));

    // a filled triangle pointing down, rows narrowing by one each side
    Surface t(11, 8, RGB(255, 255, 255));
    t.dc.SelectStockBrush(BLACK_BRUSH);
    t.dc.SelectStockPen(BLACK_PEN);
    POINT tri[] = {{5, 5}, {0, 0}, {10, 0}};
    t.dc.Polygon(tri, 3);
    // Row y should be black from x = y to x = 10 - y, outline included: row 2 covers 2..8, row 5
    // the single pixel 5.
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 11; x++)
            EXPECT_EQ(t.dc.GetPixel(x, y) == RGB(0, 0, 0), x >= y && x <= 10 - y) << x << "," << y;

    // a sunken edge: the shadow above and left outside, the highlight below
    // and right; BF_ADJUST hands back what lies inside
    Surface e(6, 6, RGB(1, 1, 1));
    RECT r {0, 0, 6, 6};
    // The edge is two rings, one pixel each, so the adjusted rectangle moves in by 2 on every
    // side: left 0 becomes 2, bottom 6 becomes 4.
    e.dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(e.dc.GetPixel(0, 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(e.dc.GetPixel(5, 2), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(e.dc.GetPixel(1, 2), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(e.dc.GetPixel(2, 2), RGB(1, 1, 1));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 4);

    // the focus frame inverts every other pixel; twice leaves the picture
    RECT f {0, 0, 6, 6};
    // This builds on the edge just drawn: the top row holds the shadow colour, and the frame is
    // XORed onto it, starting with an inverted pixel at the corner.
    e.dc.DrawFocusRect(&f);
    EXPECT_EQ(e.dc.GetPixel(0, 0), RGB(255, 255, 255) ^ GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(e.dc.GetPixel(1, 0), GetSysColor(COLOR_BTNSHADOW));
    e.dc.DrawFocusRect(&f);
    EXPECT_EQ(e.dc.GetPixel(0, 0), GetSysColor(COLOR_BTNSHADOW));
}

TEST(Gdi, FrameControlsDrawButtonsAndCheckBoxes)
{
    // Corner and inner sample the outer and inner ring of the edge at the top left, where raised
    // and sunken controls differ.
    const struct {
        UINT state;
        COLORREF corner, inner;  // (0,0) and (1,1)
        bool ticked;
    } cases[] = {
        {DFCS_BUTTONPUSH, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNHIGHLIGHT), false},
        {DFCS_BUTTONPUSH | DFCS_PUSHED, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW), false},
        {DFCS_BUTTONCHECK, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW), false},
        {DFCS_BUTTONCHECK | DFCS_CHECKED, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW), true},
    };
    for (auto &c : cases) {
        Surface d(13, 13, RGB(1, 2, 3));
        RECT r {0, 0, 13, 13};
        ASSERT_TRUE(d.dc.DrawFrameControl(&r, DFC_BUTTON, c.state)) << c.state;
        EXPECT_EQ(d.dc.GetPixel(0, 0), c.corner) << c.state;
        EXPECT_EQ(d.dc.GetPixel(1, 1), c.inner) << c.state;
        int black = 0;
        // Columns and rows 2 to 10 leave out both edge rings, so a dark edge colour is not counted
        // as part of a tick.
        for (int y = 2; y < 11; y++)
            for (int x = 2; x < 11; x++)
                black += d.dc.GetPixel(x, y) == RGB(0, 0, 0);
        EXPECT_EQ(black > 0, c.ticked) << c.state;
    }
}

TEST(Gdi, SavedStatesComeBack)
{
    Surface d(2, 2, RGB(0, 0, 0));
    d.dc.SetTextColor(RGB(1, 1, 1));
    // The level returned names this state for the later restore, however many saves are stacked on
    // it.
    int level = d.dc.SaveDC();
    d.dc.SetTextColor(RGB(2, 2, 2));
    d.dc.SetBkMode(TRANSPARENT);
    d.dc.SaveDC();
    d.dc.SetTextColor(RGB(3, 3, 3));
    // -1 takes back the latest save alone, made when the text colour was already 2, 2, 2.
    EXPECT_TRUE(d.dc.RestoreDC(-1));
    EXPECT_EQ(d.dc.GetTextColor(), RGB(2, 2, 2));
    // Going back to the first level also undoes the background mode, which was changed after that
    // save.
    EXPECT_TRUE(d.dc.RestoreDC(level));
    EXPECT_EQ(d.dc.GetTextColor(), RGB(1, 1, 1));
    EXPECT_EQ(d.dc.GetBkMode(), OPAQUE);
    // Restoring a level removes it from the stack, so the same number is refused the second time.
    EXPECT_FALSE(d.dc.RestoreDC(level));
}

TEST(Gdi, StretchedPicturesSampleTheirSource)
{
    // 2 x 2 picture to 6 x 4: each source pixel covers a 3 x 2 block
    const uint32_t pic[] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    Surface d(6, 4, RGB(0, 0, 0));
    ASSERT_EQ(d.dc.StretchDIBits(0, 0, 6, 4, 0, 0, 2, 2, pic, 2, 2, DIB_RGB_COLORS, SRCCOPY), 4);
    // The points sit on both sides of the block borders: x = 2 is the last column of the left
    // block and x = 3 the first of the right one, y = 1 the last row of the upper block and y = 2
    // the first of the lower.
    EXPECT_EQ(d.dc.GetPixel(2, 1), RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(d.dc.GetPixel(3, 1), RGB(0x44, 0x55, 0x66));
    EXPECT_EQ(d.dc.GetPixel(0, 2), RGB(0x77, 0x88, 0x99));
    EXPECT_EQ(d.dc.GetPixel(5, 3), RGB(0xAA, 0xBB, 0xCC));
}
}  // namespace

// ---------------------------------------------------------------- device-independent pictures
namespace {
// a header and colour table of a 3 x 2 picture, with the table's first
// entries given as 0x00RRGGBB
std::vector<uint8_t> dibInfo(int bits, int height, std::vector<uint32_t> table, uint32_t compression = BI_RGB)
{
    // Room for at least one table entry is kept even when the table is empty, because BITMAPINFO
    // itself includes one and callers cast the buffer to it.
    std::vector<uint8_t> b(sizeof(BITMAPINFOHEADER) + std::max<size_t>(table.size(), 1) * 4);
    auto *h = (BITMAPINFOHEADER *)b.data();
    *h = BITMAPINFOHEADER {40, 3, height, 1, (uint16_t)bits, compression, 0, 0, 0, 0, 0};
    auto *q = (RGBQUAD *)(b.data() + sizeof(BITMAPINFOHEADER));
    // RGBQUAD stores blue first, so the low byte of 0x00RRGGBB goes in first: 0xFF0000 becomes {0,
    // 0, 0xFF, 0}.
    for (size_t i = 0; i < table.size(); i++)
        q[i] = RGBQUAD {(uint8_t)table[i], (uint8_t)(table[i] >> 8), (uint8_t)(table[i] >> 16), 0};
    return b;
}
// Returns a copy, which stays valid after the bitmap is deleted.
std::vector<uint32_t> pixelsOf(HBITMAP b) { return b->px; }
}  // namespace

TEST(Dib, PicturesOfEveryDepthBecomeTheSamePixels)
{
    // the picture, top row first: red green blue / white black grey
    const std::vector<uint32_t> want {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    // A colour's place here differs from its place in the picture: red, the first pixel, is entry
    // 1, and black, the fifth, is entry 0.
    const std::vector<uint32_t> table {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    struct Case {
        const char *what;
        // A positive height means the bottom row comes first, a negative one the top row.
        int bits, height;
        // At 4 bits the high half of a byte is the left pixel: 0x12, 0x30 reads 1, 2, 3 and two
        // bytes of padding follow. At 24 bits, 9 bytes are padded to 12; at 32 bits, 12 bytes need
        // no padding.
        std::vector<uint8_t> rows;  // as the file holds them, 4-byte rows
    } cases[] = {
        // indices: top 1 2 3, bottom 4 0 5; bottom row first
        {"4 bits bottom-up", 4, 2, {0x40, 0x50, 0, 0, 0x12, 0x30, 0, 0}},
        {"4 bits top-down", 4, -2, {0x12, 0x30, 0, 0, 0x40, 0x50, 0, 0}},
        {"8 bits", 8, 2, {4, 0, 5, 0, 1, 2, 3, 0}},
        {"24 bits (blue, green, red)", 24, 2,
         {0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0}},
        {"32 bits", 32, 2, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0,
                            0xFF, 0, 0, 0}},
    };
    for (auto &c : cases) {
        // Depths above 8 bits carry their colours in the rows and get no table. The vector owns
        // the memory that the pointer below refers to, so it has to outlive the calls.
        auto info = dibInfo(c.bits, c.height, c.bits <= 8 ? table : std::vector<uint32_t> {});
        auto *bi = (BITMAPINFO *)info.data();
        // CBM_INIT is what has the rows loaded into the new bitmap; with no DC to match, the
        // result is a colour bitmap.
        HBITMAP b = CreateDIBitmap(nullptr, &bi->bmiHeader, CBM_INIT, c.rows.data(), bi, DIB_RGB_COLORS);
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_FALSE(b->mono) << c.what;
        EXPECT_EQ(pixelsOf(b), want) << c.what;
        DeleteObject(b);
    }
}

TEST(Dib, AMonochromeBitmapTakesTheNearerOfBlackAndWhite)
{
    // This DC holds a 1-bit bitmap, and passing it as the reference below is what makes the
    // created one monochrome.
    Surface mono(1, 1, RGB(255, 255, 255), true);
    // yellow and light grey are nearer white; dark blue, red and mid-dark grey black
    auto info = dibInfo(8, -2, {0xFFFF00, 0xC0C0C0, 0x000080, 0xFF0000, 0x707070, 0xFFFFFF});
    auto *bi = (BITMAPINFO *)info.data();
    // One byte a pixel, top row first because the height is -2; the fourth byte of each row is
    // padding.
    const uint8_t rows[] {0, 1, 2, 0, 3, 4, 5, 0};
    HBITMAP b = CreateDIBitmap(&mono.dc, &bi->bmiHeader, CBM_INIT, rows, bi, DIB_RGB_COLORS);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->mono);
    EXPECT_EQ(pixelsOf(b), (std::vector<uint32_t> {0xFFFFFF, 0xFFFFFF, 0, 0, 0, 0xFFFFFF}));
    DeleteObject(b);
}

TEST(Dib, ReadingBackGivesTheHeaderAndTheRowsInTheAskedDepth)
{
    HBITMAP b = CreateBitmap(3, 2, 1, 32, nullptr);
    // The pixels are written straight into the bitmap, top row first, so the test does not depend
    // on another conversion to fill it.
    b->px = {0x102030, 0xFFFFFF, 0x000000, 0xF0F0F0, 0x0A0B0C, 0x808080};
    // Sized for a full 256-entry table, as later calls write colours behind the header. It starts
    // zeroed, so the bit count is 0 when the first call is made.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto *bi = (BITMAPINFO *)info.data();
    // the header of the bitmap's own depth
    ASSERT_EQ(GetDIBits(nullptr, b, 0, 2, nullptr, bi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(bi->bmiHeader.biBitCount, 32);
    // 3 pixels of 4 bytes in 2 rows.
    EXPECT_EQ(bi->bmiHeader.biSizeImage, 24u);
    EXPECT_EQ(bi->bmiHeader.biWidth, 3);
    EXPECT_EQ(bi->bmiHeader.biHeight, 2);
    // 24 bits: rows of 9 bytes padded to 12, bottom row first
    std::vector<uint8_t> rows(24, 0xEE);
    // Changing the depth alone is enough, since the first call left the size in this header.
    bi->bmiHeader.biBitCount = 24;
    ASSERT_EQ(GetDIBits(nullptr, b, 0, 2, rows.data(), bi, DIB_RGB_COLORS), 2);
    // Blue comes first within a pixel: 0x0A0B0C is written as 0x0C, 0x0B, 0x0A.
    EXPECT_EQ(rows, (std::vector<uint8_t> {0xF0, 0xF0, 0xF0, 0x0C, 0x0B, 0x0A, 0x80, 0x80, 0x80, 0, 0, 0,
                                           0x30, 0x20, 0x10, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
    // 1 bit: the header asks for it, with a black and white table
    bi->bmiHeader.biBitCount = 1;
    ASSERT_EQ(GetDIBits(nullptr, b, 0, 2, nullptr, bi, DIB_RGB_COLORS), 2);
    // Three bits a row still fill 4 bytes, twice.
    EXPECT_EQ(bi->bmiHeader.biSizeImage, 8u);
    EXPECT_EQ(bi->bmiColors[0].rgbRed, 0);
    // The struct declares a single table entry; the second lies in the extra room of the buffer.
    EXPECT_EQ(((RGBQUAD *)bi->bmiColors)[1].rgbRed, 255);
    std::vector<uint8_t> bitsOut(8, 0xEE);
    // The bottom row is white, black, white: bits 101, or 0xA0. The top row is black, white,
    // black: bits 010, or 0x40.
    ASSERT_EQ(GetDIBits(nullptr, b, 0, 2, bitsOut.data(), bi, DIB_RGB_COLORS), 2);
    // (mid grey 0x808080 counts as white)
    EXPECT_EQ(bitsOut, (std::vector<uint8_t> {0xA0, 0, 0, 0, 0x40, 0, 0, 0}));
    DeleteObject(b);
}

TEST(Dib, PicturesThisLayerCannotReadAreRefused)
{
    // Enough for two rows of the widest case: 3 pixels at 16 bits are 6 bytes, padded to 8.
    const uint8_t rows[16] {};
    struct Case {
        const char *what;
        std::vector<uint8_t> info;
    } cases[] = {
        {"run-length compressed", dibInfo(8, 2, {0, 0xFFFFFF}, 1)},
        {"16 bits a pixel", dibInfo(16, 2, {})},
        {"2 bits a pixel", dibInfo(2, 2, {0, 0xFFFFFF})},
    };
    for (auto &c : cases) {
        auto *bi = (BITMAPINFO *)c.info.data();
        // A refusal is a null handle, so there is nothing to delete in this loop.
        EXPECT_EQ(CreateDIBitmap(nullptr, &bi->bmiHeader, CBM_INIT, rows, bi, DIB_RGB_COLORS), nullptr) << c.what;
    }
    // a picture of another size than the bitmap
    HBITMAP b = CreateBitmap(4, 2, 1, 32, nullptr);
    auto info = dibInfo(8, 2, {0});
    // The picture is 3 pixels wide and the bitmap 4; the result 0 says that no rows were set.
    EXPECT_EQ(SetDIBits(nullptr, b, 0, 2, rows, (BITMAPINFO *)info.data(), DIB_RGB_COLORS), 0);
    DeleteObject(b);
}
