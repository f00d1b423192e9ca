// GIF, PCX and icon readers. Each reads its file whole (its length bounds
// every size it trusts), checks width, height, bits and planes, computes
// sizes in 64 bits, and builds one packed 8-bit (or fewer bits) paletted
// bitmap: the 40-byte header, the colour table, then the rows bottom-up.
#include "winscript.h"

#include <cstdlib>
#include <cstring>

namespace {
bool readWhole(CBufferedFile &file, std::vector<uint8_t> &out)
{
    long len = file.GetLength();
    if (len <= 0 || len > (1L << 30))
        return false;
    out.resize((size_t)len);
    file.Seek(0, 0);
    return file.Read(out.data(), (unsigned)len) == (unsigned)len;
}
uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

// the packed block: header, `colors` table entries, image
uint8_t *newBlock(int64_t w, int64_t h, int bits, int planes, int colors, uint64_t row, size_t &size)
{
    uint64_t image = row * (uint64_t)h;
    size = 40 + (size_t)colors * 4 + (size_t)image;
    auto *b = (uint8_t *)calloc(1, size);
    if (!b)
        return nullptr;
    auto *bi = (BITMAPINFOHEADER *)b;
    bi->biSize = 40;
    bi->biWidth = (int32_t)w;
    bi->biHeight = (int32_t)h;
    bi->biPlanes = (uint16_t)planes;
    bi->biBitCount = (uint16_t)bits;
    bi->biClrUsed = (uint32_t)colors;
    return b;
}
bool saneSize(int64_t w, int64_t h)
{
    return w >= 1 && h >= 1 && w <= DIB_MAX_SIDE && h <= DIB_MAX_SIDE && w * h <= DIB_MAX_PIXELS;
}

// LZW codes of one GIF image, least-significant bit first, across data
// sub-blocks; -1 when the data runs out.
struct CodeReader {
    const uint8_t *data;
    size_t len, pos;
    size_t blockLeft = 0;
    uint32_t acc = 0;
    int bits = 0;
    int next(int size)
    {
        while (bits < size) {
            if (!blockLeft) {
                if (pos >= len || data[pos] == 0)
                    return -1;
                blockLeft = data[pos++];
            }
            if (pos >= len)
                return -1;
            acc |= (uint32_t)data[pos++] << bits;
            bits += 8;
            blockLeft--;
        }
        int code = (int)(acc & ((1u << size) - 1));
        acc >>= size;
        bits -= size;
        return code;
    }
};
}  // namespace

BOOL CGif::Load(CBufferedFile &file)
{
    free(bits_);
    bits_ = nullptr;
    size_ = 0;
    std::vector<uint8_t> f;
    if (!readWhole(file, f) || f.size() < 13)
        return FALSE;
    if (!memcmp(f.data(), "GIF87a", 6))
        version_ = 0;
    else if (!memcmp(f.data(), "GIF89a", 6))
        version_ = 1;
    else
        return FALSE;
    size_t pos = 13;
    const uint8_t *table = nullptr;
    int tableSize = 0;
    if (f[10] & 0x80) {
        tableSize = 2 << (f[10] & 7);
        if (pos + (size_t)tableSize * 3 > f.size())
            return FALSE;
        table = &f[pos];
        pos += (size_t)tableSize * 3;
    }
    // blocks up to the first image descriptor
    for (;;) {
        if (pos >= f.size() || f[pos] == 0x3B)
            return FALSE;
        uint8_t kind = f[pos++];
        if (kind == 0x21) {
            pos++;  // label
            while (pos < f.size() && f[pos])
                pos += (size_t)f[pos] + 1;
            pos++;
        } else if (kind == 0x2C) {
            break;
        }
    }
    if (pos + 9 > f.size())
        return FALSE;
    int64_t w = le16(&f[pos + 4]), h = le16(&f[pos + 6]);
    uint8_t packed = f[pos + 8];
    pos += 9;
    interlaced_ = (packed & 0x40) != 0;
    if (packed & 0x80) {  // a local table is this image's palette
        tableSize = 2 << (packed & 7);
        if (pos + (size_t)tableSize * 3 > f.size())
            return FALSE;
        table = &f[pos];
        pos += (size_t)tableSize * 3;
    }
    if (!table || !saneSize(w, h) || pos >= f.size())
        return FALSE;
    int minSize = f[pos++];
    if (minSize < 2 || minSize > 9)
        return FALSE;
    uint64_t row = ((uint64_t)w + 3) & ~3ull;
    size_t size;
    uint8_t *block = newBlock(w, h, 8, 1, 256, row, size);
    if (!block)
        return FALSE;
    for (int i = 0; i < tableSize; i++) {
        uint8_t *e = block + 40 + i * 4;
        e[0] = table[i * 3 + 2];
        e[1] = table[i * 3 + 1];
        e[2] = table[i * 3];
    }
    uint8_t *image = block + 40 + 256 * 4;

    // the order in which lines arrive
    std::vector<int> order;
    order.reserve((size_t)h);
    if (interlaced_) {
        static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int p = 0; p < 4; p++)
            for (int64_t r = start[p]; r < h; r += step[p])
                order.push_back((int)r);
    } else {
        for (int64_t r = 0; r < h; r++)
            order.push_back((int)r);
    }

    // LZW: prefix and suffix tables of 4096 codes, unwound through a stack
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), stack(4097);
    const int clear = 1 << minSize, end = clear + 1;
    int codeSize = minSize + 1, nextCode = end + 1, prev = -1;
    uint8_t first = 0;
    size_t line = 0, x = 0;
    CodeReader in {f.data(), f.size(), pos};
    auto put = [&](uint8_t px) {
        if (line >= order.size())
            return;
        image[(uint64_t)(h - 1 - order[line]) * row + x] = px;
        if (++x == (size_t)w) {
            x = 0;
            line++;
        }
    };
    for (int code; line < order.size() && (code = in.next(codeSize)) >= 0;) {
        if (code == end)
            break;
        if (code == clear) {
            codeSize = minSize + 1;
            nextCode = end + 1;
            prev = -1;
            continue;
        }
        int sp = 0, c = code;
        if (prev < 0) {
            if (code >= clear)
                continue;  // a stray code before any pixel
            first = (uint8_t)code;
            put(first);
            prev = code;
            continue;
        }
        if (code > nextCode || code == clear || code == end)
            break;  // not a code this stream can have defined: the rest is lost
        if (code == nextCode) {
            stack[sp++] = first;
            c = prev;
        }
        while (c > end) {
            stack[sp++] = suffix[c];
            c = prefix[c];
        }
        stack[sp++] = (uint8_t)c;
        first = (uint8_t)c;
        if (nextCode < 4096) {
            prefix[nextCode] = (uint16_t)prev;
            suffix[nextCode] = first;
            nextCode++;
            if (nextCode == (1 << codeSize) && codeSize < 12)
                codeSize++;
        }
        prev = code;
        while (sp > 0)
            put(stack[--sp]);
    }
    // lines the data did not reach stay colour 0
    bits_ = block;
    size_ = size;
    return TRUE;
}

BOOL CPcx::Load(CBufferedFile &file)
{
    free(bits_);
    bits_ = nullptr;
    size_ = 0;
    std::vector<uint8_t> f;
    if (!readWhole(file, f) || f.size() < 128)
        return FALSE;
    int bits = f[3], planes = f[65];
    int64_t xmin = le16(&f[4]), ymin = le16(&f[6]), xmax = le16(&f[8]), ymax = le16(&f[10]);
    int64_t w = xmax - xmin + 1, h = ymax - ymin + 1;
    if (!saneSize(w, h) || planes < 1 || planes > 4)
        return FALSE;
    uint64_t perPlane;
    int colors;
    switch (bits) {
    case 1: perPlane = ((uint64_t)w + 7) / 8; colors = 1 << planes; break;
    case 2: perPlane = ((uint64_t)w + 3) / 4; colors = 4; break;
    case 4: perPlane = ((uint64_t)w + 1) / 2; colors = 16; break;
    case 8: perPlane = (uint64_t)w; colors = 256; break;
    default: return FALSE;
    }
    // The file's own line length wins when it can hold a line: writers
    // that do not pad lines to even lengths exist.
    uint64_t declared = le16(&f[66]);
    perPlane = declared >= perPlane ? declared : (perPlane + 1) & ~1ull;
    uint64_t scan = perPlane * (uint64_t)planes;
    uint64_t row = (scan + 3) & ~3ull;
    size_t size;
    uint8_t *block = newBlock(w, h, bits, planes, colors, row, size);
    if (!block)
        return FALSE;
    // the palette: the header's 16 entries, or the table at the file's end
    // when the byte 12 introduces it
    const uint8_t *pal = &f[16];
    int entries = colors < 16 ? colors : 16;
    uint64_t tail = (uint64_t)colors * 3 + 1;
    if (tail <= f.size() - 128 && f[f.size() - tail] == 12) {
        pal = &f[f.size() - tail + 1];
        entries = colors;
    }
    for (int i = 0; i < entries; i++) {
        uint8_t *e = block + 40 + i * 4;
        e[0] = pal[i * 3 + 2];
        e[1] = pal[i * 3 + 1];
        e[2] = pal[i * 3];
    }
    uint8_t *image = block + 40 + (size_t)colors * 4;
    // run-length data; a run may carry over into the next scan line
    size_t pos = 128;
    uint64_t total = scan * (uint64_t)h, done = 0;
    auto store = [&](uint8_t v, uint64_t count) {
        for (; count && done < total; count--, done++) {
            uint64_t line = done / scan, at = done % scan;
            image[(uint64_t)(h - 1 - (int64_t)line) * row + at] = v;
        }
    };
    while (done < total && pos < f.size()) {
        uint8_t b = f[pos++];
        if ((b & 0xC0) == 0xC0) {
            if (pos >= f.size())
                break;
            store(f[pos++], b & 0x3F);
        } else {
            store(b, 1);
        }
    }
    bits_ = block;
    size_ = size;
    return TRUE;
}

BOOL CIco::Load(CBufferedFile &)
{
    HICON h = ExtractIcon(AfxGetInstanceHandle(), path_.c_str(), 0);
    if ((uintptr_t)h <= 1)
        return FALSE;
    icon_ = h;
    return TRUE;
}
