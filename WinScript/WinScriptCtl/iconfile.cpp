// The icon file: a directory of images, each a device-independent bitmap
// twice its height, the colour pixels (the XOR part) followed by a 1-bit
// mask (the AND part), both bottom row first with rows padded to 4 bytes.
#include "iconfile.h"

#include <fstream>
#include <iterator>

namespace {
uint32_t le(const std::vector<uint8_t> &b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | b[at + (size_t)i];
    return v;
}
}  // namespace

bool ReadIconFile(const std::string &path, IconPicture &out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // the directory: reserved 0, type 1, count; then 16 bytes an entry
    if (b.size() < 22 || le(b, 0, 2) != 0 || le(b, 2, 2) != 1 || le(b, 4, 2) == 0)
        return false;
    size_t size = le(b, 14, 4), at = le(b, 18, 4);
    if (at >= b.size() || size > b.size() - at || size < 40)
        return false;
    size_t infoSize = le(b, at, 4);
    int w = (int)le(b, at + 4, 4), h2 = (int)le(b, at + 8, 4), bits = (int)le(b, at + 14, 2);
    if (infoSize < 40 || infoSize > size || w <= 0 || w > 256 || h2 <= 0 || h2 > 512 || h2 % 2 ||
        le(b, at + 16, 4) != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    int h = h2 / 2;
    size_t colours = bits <= 8 ? (le(b, at + 32, 4) ? le(b, at + 32, 4) : 1u << bits) : 0;
    if (bits <= 8 && colours > (1u << bits))
        return false;
    size_t table = at + infoSize, pixels = table + colours * 4;
    size_t rowBytes = ((size_t)w * bits + 31) / 32 * 4, maskRow = ((size_t)w + 31) / 32 * 4;
    if (pixels + rowBytes * h + maskRow * h > at + size)
        return false;
    out.width = w;
    out.height = h;
    out.rgb.assign((size_t)w * h, 0);
    out.shown.assign((size_t)w * h, 0);
    for (int y = 0; y < h; y++) {
        size_t row = pixels + rowBytes * (size_t)(h - 1 - y), mrow = pixels + rowBytes * h + maskRow * (size_t)(h - 1 - y);
        for (int x = 0; x < w; x++) {
            uint32_t v;
            if (bits <= 8) {
                size_t bit = (size_t)x * bits;
                unsigned index = b[row + bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
                if (index >= colours)
                    return false;
                v = le(b, table + index * 4, 3);
            } else {
                v = le(b, row + (size_t)x * (bits / 8), 3);
            }
            out.rgb[(size_t)y * w + x] = v;
            out.shown[(size_t)y * w + x] = !(b[mrow + x / 8] >> (7 - x % 8) & 1);
        }
    }
    return true;
}
