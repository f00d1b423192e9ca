// Tool-bar pictures in the system's colours: the colour table of a packed
// picture is copied, its standard grey tones replaced, and the picture
// drawn with it into the tool bar's strip.
#include "pictures.h"

#include <cstring>

namespace {
const int kCellWidth = 16, kMaxRemapped = 16;
const struct {
    uint8_t red, green, blue;
    int sysColor;
} g_sysColorMap[] = {
    {0x00, 0x00, 0x00, COLOR_BTNTEXT},
    {0x80, 0x80, 0x80, COLOR_BTNSHADOW},
    {0xC0, 0xC0, 0xC0, COLOR_BTNFACE},
    {0xFF, 0xFF, 0xFF, COLOR_BTNHIGHLIGHT},
};
// Bytes in one row, padded to four as DIB rows are: 17 pixels of 24 bits are 408 bits, which take
// 13 words or 52 bytes.
uint64_t rowBytes(uint64_t width, int bits) { return (width * (uint64_t)bits + 31) / 32 * 4; }
}  // namespace

// A COLORREF holds red in its lowest byte while an RGBQUAD starts with blue, so the channels are
// reordered one by one.
RGBQUAD CLR_TO_RGBQUAD(COLORREF c)
{
    return RGBQUAD {GetBValue(c), GetGValue(c), GetRValue(c), (uint8_t)(c >> 24)};
}

int MakeSysColorBitmap(HANDLE dib, HBITMAP strip, int index)
{
    const auto *block = (const uint8_t *)GlobalLock(dib);
    size_t size = GlobalSize(dib);
    if (!block || !strip || index < 0 || size < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER bi;
    memcpy(&bi, block, sizeof bi);
    int bits = bi.biBitCount;
    if (bi.biSize != sizeof bi || bi.biWidth <= 0 || bi.biHeight == 0 || bi.biCompression != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return 0;
    // only the entries the picture has, never more than 16: a picture with
    // fewer colours has its pixels right after its table
    int colors = DibNumColors((void *)block);
    if (colors < 0 || colors > 256)
        return 0;
    uint64_t w = (uint64_t)bi.biWidth, h = (uint64_t)std::llabs((int64_t)bi.biHeight);
    uint64_t start = sizeof bi + (uint64_t)colors * 4, row = rowBytes(w, bits);
    // Checked in 64 bits before a pixel is read, so a header that claims more rows than the block
    // holds is refused here.
    if (w > DIB_MAX_SIDE || h > DIB_MAX_SIDE || start + row * h > size)
        return 0;
    std::vector<RGBQUAD> table((size_t)colors);
    memcpy(table.data(), block + sizeof bi, table.size() * sizeof(RGBQUAD));
    for (int i = 0; i < colors && i < kMaxRemapped; i++)
        for (auto &m : g_sysColorMap)
            if (table[i].rgbRed == m.red && table[i].rgbGreen == m.green && table[i].rgbBlue == m.blue &&
                table[i].rgbReserved == 0)
                table[i] = CLR_TO_RGBQUAD(GetSysColor(m.sysColor));

    std::vector<uint32_t> rgb((size_t)(w * h));
    const uint8_t *px = block + start;
    for (uint64_t y = 0; y < h; y++) {
        // A positive height means the bottom row is stored first: with 15 rows, y 0 reads stored
        // row 14.
        const uint8_t *r = px + row * (bi.biHeight > 0 ? h - 1 - y : y);
        for (uint64_t x = 0; x < w; x++) {
            const uint8_t *c;
            RGBQUAD q;
            if (bits <= 8) {
                // The leftmost pixel sits in the highest bits: at 4 bits the byte 0x3A gives 3,
                // then 10.
                int i = bits == 8 ? r[x] : bits == 4 ? (r[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (r[x / 8] >> (7 - x % 8)) & 1;
                q = i < colors ? table[(size_t)i] : RGBQUAD {0, 0, 0, 0};
                // RGBQUAD lies in memory as blue, green, red, the same order as a 24 or 32 bit
                // pixel, so one line below packs both cases.
                c = &q.rgbBlue;
            } else {
                c = r + x * (uint64_t)(bits / 8);
            }
            rgb[(size_t)(y * w + x)] = (uint32_t)c[2] << 16 | (uint32_t)c[1] << 8 | c[0];
        }
    }
    CBitmap target;
    target.Attach(strip);
    CBitmapDC dc;
    dc.CreateCompatibleDC((CDC *)nullptr);
    dc.SelectObject(&target);
    dc.StretchDIBits(index * kCellWidth, 0, (int)w, (int)h, 0, 0, (int)w, (int)h, rgb.data(), (int)w, (int)h,
                     DIB_RGB_COLORS, SRCCOPY);
    dc.DeleteDC();
    // The strip belongs to the caller; without the detach, target's destructor would delete it.
    target.Detach();
    return 1;
}

// Draws the file's picture into cell index of the strip; the result says only whether the file
// could be read.
int ValidateBitmapFile(const char *path, HBITMAP strip, int index)
{
    HANDLE dib = ReadDIBFromFile(path);
    if (!dib)
        return 0;
    MakeSysColorBitmap(dib, strip, index);
    GlobalFree(dib);
    return 1;
}
