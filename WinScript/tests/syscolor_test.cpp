// Tool-bar pictures drawn in the system colours, built with
// AddressSanitizer: the smallest pictures have their pixels right after a
// two-entry colour table, and nothing past the picture may be read.
#include "../WinScriptCtl/pictures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
uint32_t rgbOf(COLORREF c) { return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c); }

// a packed picture in a block of exactly its size: header, `table`
// (blue, green, red, reserved each), then `pixels`
HANDLE packed(int width, int height, int bits, const std::vector<uint8_t> &table, const std::vector<uint8_t> &pixels)
{
    BITMAPINFOHEADER bi {40, width, height, 1, (uint16_t)bits, 0, (uint32_t)pixels.size(), 0, 0,
                         (uint32_t)(table.size() / 4), 0};
    HANDLE h = GlobalAlloc(0, 40 + table.size() + pixels.size());
    auto *b = (uint8_t *)GlobalLock(h);
    memcpy(b, &bi, 40);
    if (!table.empty())
        memcpy(b + 40, table.data(), table.size());
    if (!pixels.empty())
        memcpy(b + 40 + table.size(), pixels.data(), pixels.size());
    return h;
}

TEST(SysColorPicture, TwoColourPictureReadsNothingPastItsEnd)
{
    // 2 x 1 pixels of one bit: light grey then a colour of its own; the
    // block ends 4 bytes after its two table entries
    HANDLE dib = packed(2, 1, 1, {0xC0, 0xC0, 0xC0, 0, 0x10, 0x20, 0x30, 0}, {0x40, 0, 0, 0});
    CBitmap strip;
    strip.CreateBitmap(48, 1, 1, 32, nullptr);
    ASSERT_EQ(MakeSysColorBitmap(dib, strip, 2), 1);
    EXPECT_EQ(strip.m_hObject->px[32], rgbOf(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(strip.m_hObject->px[33], 0x302010u);
    EXPECT_EQ(strip.m_hObject->px[31], 0u) << "the cell before is untouched";
    GlobalFree(dib);
}

TEST(SysColorPicture, StandardEntriesFollowTheSystemColours)
{
    // 16 entries: the four standard greys at 3, 5, 7 and 9; the same
    // colours with a reserved byte set, and others, stay
    std::vector<uint8_t> table(64, 0x33);
    const struct {
        int entry;
        uint8_t grey, reserved;
        COLORREF want;
    } cases[] = {
        {3, 0x00, 0, GetSysColor(COLOR_BTNTEXT)},      {5, 0x80, 0, GetSysColor(COLOR_BTNSHADOW)},
        {7, 0xC0, 0, GetSysColor(COLOR_BTNFACE)},      {9, 0xFF, 0, GetSysColor(COLOR_BTNHIGHLIGHT)},
        {11, 0xC0, 1, RGB(0xC0, 0xC0, 0xC0)},          {0, 0x33, 0x33, RGB(0x33, 0x33, 0x33)},
    };
    std::vector<uint8_t> pixels(4 * 8, 0);  // 8 x 8 pixels of 4 bits, rows of 4 bytes
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        auto &c = cases[i];
        memset(&table[(size_t)c.entry * 4], c.grey, 3);
        table[(size_t)c.entry * 4 + 3] = c.reserved;
        // bottom-up rows: the picture's top row is the last one
        pixels[7 * 4 + i / 2] |= (uint8_t)(c.entry << (i % 2 ? 0 : 4));
    }
    HANDLE dib = packed(8, 8, 4, table, pixels);
    CBitmap strip;
    strip.CreateBitmap(16, 8, 1, 32, nullptr);
    ASSERT_EQ(MakeSysColorBitmap(dib, strip, 0), 1);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(strip.m_hObject->px[i], rgbOf(cases[i].want)) << "entry " << cases[i].entry;
    GlobalFree(dib);
}

TEST(SysColorPicture, PicturesThatDoNotHoldTogetherAreRefused)
{
    CBitmap strip;
    strip.CreateBitmap(16, 4, 1, 32, nullptr);
    const struct {
        const char *what;
        int width, height, bits;
        size_t tableBytes, pixelBytes;
    } cases[] = {
        {"pixels cut short", 8, 4, 8, 8, 8},
        {"no table at all", 2, 1, 1, 0, 4},
        {"a depth that is no depth", 2, 1, 3, 8, 4},
    };
    for (auto &c : cases) {
        HANDLE dib = packed(c.width, c.height, c.bits, std::vector<uint8_t>(c.tableBytes), std::vector<uint8_t>(c.pixelBytes));
        EXPECT_EQ(MakeSysColorBitmap(dib, strip, 0), 0) << c.what;
        GlobalFree(dib);
    }
    EXPECT_EQ(ValidateBitmapFile("/nonexistent/picture.bmp", strip, 0), 0);
}
}  // namespace
