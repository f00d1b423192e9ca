// Reading the timeline's pictures from BMP files.
//
// Every size the headers claim is checked against the file's length before
// anything is allocated for it, and only the depths that carry a colour
// table (1, 4 and 8 bits) are read: the pictures are read in one pass
// without seeking, header, full colour table, pixels.
#include "bmpload.h"

#include "winscript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {
struct Fd {
    int fd;
    // Closes the file on each return path of the loader; a failed open leaves fd negative, with
    // nothing to close. Copying an Fd would close the same descriptor twice.
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};
// read may deliver fewer bytes than asked for, so the loop goes on until n is used up. A result of
// 0 (end of file) or below fails the whole call, and buf may then be partly filled.
bool readExactly(int fd, void *buf, size_t n)
{
    auto *p = (uint8_t *)buf;
    while (n) {
        ssize_t r = read(fd, p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= (size_t)r;
    }
    return true;
}
const uint16_t kBmpType = 0x4D42;  // "BM"
}  // namespace

HBITMAP LoadBitmapFromFile(const char *path, CBitmapDC *dc, int *width, int *height)
{
    if (!path)
        return nullptr;
    Fd f {open(path, O_RDONLY | O_CLOEXEC)};
    struct stat st;
    if (f.fd < 0 || fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    if (!MwReadBITMAPFILEHEADERFromFile(f.fd, &fh) || fh.bfType != kBmpType)
        return nullptr;
    if (!MwReadBITMAPINFOHEADERFromFile(f.fd, &ih))
        return nullptr;
    int bits = ih.biBitCount;
    // The height is bounded on both sides because it may be negative (rows stored top down) and is
    // negated further down, which must not overflow.
    if (ih.biSize != sizeof(BITMAPINFOHEADER) || (bits != 1 && bits != 4 && bits != 8) ||
        ih.biCompression != BI_RGB || ih.biWidth <= 0 || ih.biHeight == 0 || ih.biWidth > DIB_MAX_SIDE ||
        ih.biHeight > DIB_MAX_SIDE || ih.biHeight < -DIB_MAX_SIDE)
        return nullptr;
    // the table is read whole: a shorter one would shift the pixels
    uint64_t colours = 1u << bits;
    if (ih.biClrUsed != 0 && ih.biClrUsed != colours)
        return nullptr;
    // At 4 bytes an entry the table takes 8 bytes for 1 bit, 64 for 4 bits and 1024 for 8 bits.
    uint64_t headers = sizeof fh + sizeof ih, table = colours * sizeof(RGBQUAD);
    uint64_t fileLength = (uint64_t)st.st_size;
    // With bfOffBits below bfSize the subtraction that follows cannot wrap round to a huge pixel
    // size.
    if (fh.bfOffBits >= fh.bfSize || fh.bfSize > fileLength || headers + table > fileLength)
        return nullptr;
    uint64_t pixelBytes = fh.bfSize - fh.bfOffBits;
    uint64_t need = (uint64_t)DibRowBytes(ih.biWidth, bits) * (uint64_t)(ih.biHeight < 0 ? -(int64_t)ih.biHeight
                                                                                           : ih.biHeight);
    // Fewer bytes than the rows need would let CreateDIBitmap read past the end of the pixel
    // buffer.
    if (headers + table + pixelBytes > fileLength || pixelBytes < need)
        return nullptr;

    // BITMAPINFO is the header with the colour table directly behind it, so both go into one
    // buffer and the table is read straight into its place.
    std::vector<uint8_t> info(sizeof ih + table);
    memcpy(info.data(), &ih, sizeof ih);
    std::vector<uint8_t> pixels(pixelBytes);
    if (!readExactly(f.fd, info.data() + sizeof ih, table) || !readExactly(f.fd, pixels.data(), pixelBytes))
        return nullptr;
    auto *bi = (BITMAPINFO *)info.data();
    HBITMAP bm = CreateDIBitmap(dc, &bi->bmiHeader, CBM_INIT, pixels.data(), bi, DIB_RGB_COLORS);
    // The colour bitmap is deleted whether or not the conversion worked; a failed one leaves bm
    // null for the check below.
    if (bm && bits == 1) {
        HBITMAP mono = ColorDDBToMonoDDB(bm, 0, 0, nullptr);
        DeleteObject(bm);
        bm = mono;
    }
    if (!bm)
        return nullptr;
    if (width)
        *width = ih.biWidth;
    if (height)
        *height = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
    return bm;
}

HBITMAP ColorDDBToMonoDDB(HBITMAP bitmap, unsigned long compression, unsigned short bitsPerPixel, HPALETTE)
{
    if (!bitmap)
        return nullptr;
    BITMAP bm;
    if (!GetObject(bitmap, sizeof bm, &bm))
        return nullptr;
    if (bitsPerPixel == 0)
        bitsPerPixel = (unsigned short)(bm.bmPlanes * bm.bmBitsPixel);
    BITMAPINFOHEADER h {sizeof(BITMAPINFOHEADER), (int32_t)bm.bmWidth, (int32_t)bm.bmHeight, 1, bitsPerPixel,
                        (uint32_t)compression, 0, 0, 0, 0, 0};
    std::vector<uint8_t> info(sizeof h + (size_t)PaletteSize(&h));
    memcpy(info.data(), &h, sizeof h);
    auto *bi = (BITMAPINFO *)info.data();
    // Without a pixel buffer GetDIBits just fills in the header, biSizeImage included. Its result
    // is not checked, since a size still 0 is worked out by hand next.
    GetDIBits(nullptr, bitmap, 0, (UINT)bm.bmHeight, nullptr, bi, DIB_RGB_COLORS);
    uint64_t image = bi->bmiHeader.biSizeImage;
    if (image == 0) {
        image = DibRowBytes(bm.bmWidth, bitsPerPixel) * (uint64_t)bm.bmHeight;
        // Compressed data can outgrow the raw rows, so half as much again is allowed: 1000 bytes
        // become 1500.
        if (compression != 0)
            image = image * 3 / 2;
    }
    std::vector<uint8_t> pixels(image);
    if (GetDIBits(nullptr, bitmap, 0, (UINT)bm.bmHeight, pixels.data(), bi, DIB_RGB_COLORS) == 0)
        return nullptr;
    // Created without bits, the bitmap has no defined picture until SetDIBits fills it, so it is
    // deleted when that fails.
    HBITMAP mono = CreateBitmap((uint16_t)bi->bmiHeader.biWidth, (uint16_t)bi->bmiHeader.biHeight, 1, 1, nullptr);
    if (!mono)
        return nullptr;
    CBitmapDC monoDc;
    if (SetDIBits(&monoDc, mono, 0, (UINT)bm.bmHeight, pixels.data(), bi, DIB_RGB_COLORS) == 0) {
        DeleteObject(mono);
        return nullptr;
    }
    return mono;
}
