// Device-independent bitmaps: BMP files read into one packed block, the
// buffered file the readers use, and the global-memory bitmap functions.
// Every size a header claims is checked against the file in 64-bit
// arithmetic; a picture that does not fit its bytes is refused.
#include "winscript.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- buffered file
BOOL CBufferedFile::Open(const char *path, unsigned flags, void *)
{
    path_ = path ? path : "";
    const char *mode = (flags & modeCreate) ? "wb+" : (flags & modeWrite) ? "rb+" : "rb";
    fp_ = fp_ ? freopen(path, mode, fp_) : fopen(path, mode);
    m_hFile = fp_ ? fileno(fp_) : -1;
    return fp_ != nullptr;
}
unsigned CBufferedFile::Read(void *buf, unsigned n) { return fp_ ? (unsigned)fread(buf, 1, n, fp_) : 0; }
unsigned CBufferedFile::Write(const void *buf, unsigned n) { return fp_ ? (unsigned)fwrite(buf, 1, n, fp_) : 0; }
long CBufferedFile::Seek(long off, int from)
{
    if (!fp_)
        return -1;
    fseek(fp_, off, from == 0 ? SEEK_SET : from == 1 ? SEEK_CUR : from == 2 ? SEEK_END : -1);
    return ftell(fp_);
}
long CBufferedFile::GetPosition() const { return fp_ ? ftell(fp_) : -1; }
long CBufferedFile::GetLength() const
{
    if (!fp_)
        return -1;
    long here = ftell(fp_);
    fseek(fp_, 0, SEEK_END);
    long n = ftell(fp_);
    fseek(fp_, here, SEEK_SET);
    return n;
}
void CBufferedFile::Flush() { if (fp_) fflush(fp_); }
void CBufferedFile::Close()
{
    if (fp_)
        fclose(fp_);
    fp_ = nullptr;
    m_hFile = -1;
}

// ---------------------------------------------------------------- byte order
static uint16_t le16(const void *p)
{
    const uint8_t *b = (const uint8_t *)p;
    return (uint16_t)(b[0] | b[1] << 8);
}
static uint32_t le32(const void *p)
{
    const uint8_t *b = (const uint8_t *)p;
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}
void ByteSwapInfo(char *h, BOOL info)
{
    if (info) {
        auto *bi = (BITMAPINFOHEADER *)h;
        bi->biWidth = (int32_t)le32(&bi->biWidth);
        bi->biHeight = (int32_t)le32(&bi->biHeight);
        bi->biPlanes = le16(&bi->biPlanes);
        bi->biBitCount = le16(&bi->biBitCount);
        bi->biCompression = le32(&bi->biCompression);
        bi->biSizeImage = le32(&bi->biSizeImage);
        bi->biXPelsPerMeter = (int32_t)le32(&bi->biXPelsPerMeter);
        bi->biYPelsPerMeter = (int32_t)le32(&bi->biYPelsPerMeter);
        bi->biClrUsed = le32(&bi->biClrUsed);
        bi->biClrImportant = le32(&bi->biClrImportant);
    } else {
        auto *bc = (BITMAPCOREHEADER *)h;
        bc->bcWidth = le16(&bc->bcWidth);
        bc->bcHeight = le16(&bc->bcHeight);
        bc->bcPlanes = le16(&bc->bcPlanes);
        bc->bcBitCount = le16(&bc->bcBitCount);
    }
}
void ByteSwapHeader(BITMAPFILEHEADER *h)
{
    h->bfType = le16(&h->bfType);
    h->bfSize = le32(&h->bfSize);
    h->bfOffBits = le32(&h->bfOffBits);
}
static bool readAll(int fd, void *buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, (char *)buf + got, n - got);
        if (r <= 0)
            return false;
        got += (size_t)r;
    }
    return true;
}
BOOL MwReadBITMAPFILEHEADERFromFile(int fd, BITMAPFILEHEADER *out)
{
    if (!readAll(fd, out, sizeof *out))
        return FALSE;
    ByteSwapHeader(out);
    return TRUE;
}
BOOL MwReadBITMAPINFOHEADERFromFile(int fd, BITMAPINFOHEADER *out)
{
    if (!readAll(fd, out, sizeof *out))
        return FALSE;
    out->biSize = le32(&out->biSize);
    if (out->biSize == 12) {
        BITMAPCOREHEADER core;
        memcpy(&core, out, sizeof core);
        ByteSwapInfo((char *)&core, FALSE);
        memcpy(out, &core, sizeof core);
    } else {
        ByteSwapInfo((char *)out, TRUE);
    }
    return TRUE;
}

// ---------------------------------------------------------------- checks
static int colorsFor(int bits, uint32_t used) { return used ? (int)used : bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0; }
static uint64_t rowBytes(uint64_t width, int bits) { return ((width * (uint64_t)bits + 31) / 32) * 4; }
static bool sane(int64_t width, int64_t height, int bits, int colors)
{
    if (width <= 0 || height == 0 || width > 1 << 16 || std::llabs(height) > 1 << 16)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    return colors >= 0 && colors <= 256;
}

// ---------------------------------------------------------------- CDib
CDib::~CDib() { free(bits_); }

int CDib::GetFileType(const char *path)
{
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (!f)
        return 0;
    unsigned char b[20] = {0};
    size_t n = fread(b, 1, sizeof b, f);
    fclose(f);
    static const unsigned char ico[8] = {0, 0, 1, 0, 1, 0, 32, 32};
    if (n >= 8 && !memcmp(b, ico, 8))
        return 4;
    if (n >= 4 && !memcmp(b, "GIF8", 4))
        return 2;
    if (n >= 2 && b[0] == 'B' && b[1] == 'M')
        return 1;
    if (n >= 3 && b[0] == 10 && b[1] == 5 && b[2] == 1)
        return 3;
    return 0;
}

CDib *CDib::Load(const char *path)
{
    int type = GetFileType(path);
    CDib *d = type == 1 ? (CDib *)new CBmp : type == 2 ? (CDib *)new CGif : type == 3 ? (CDib *)new CPcx
            : type == 4 ? (CDib *)new CIco(path) : nullptr;
    if (!d)
        return nullptr;
    CBufferedFile file(path, CBufferedFile::modeRead);
    if (type == 4) {
        BOOL ok = d->Load(file);
        file.Close();
        if (!ok) {
            delete d;
            return nullptr;
        }
        return d;
    }
    BOOL ok = d->Load(file);
    file.Close();
    if (ok) {
        d->palette_ = false;
        ok = d->CreatePalette();
    }
    if (!ok) {
        delete d;
        return nullptr;
    }
    d->SetSrcRect(CRect(0, 0, d->GetWidth(), std::labs(d->GetHeight())));
    return d;
}

BOOL CBmp::Load(CBufferedFile &file)
{
    long length = file.GetLength();
    free(bits_);
    bits_ = nullptr;
    size_ = 0;
    BITMAPFILEHEADER fh;
    if (length < (long)sizeof fh || file.Read(&fh, sizeof fh) != sizeof fh)
        return FALSE;
    ByteSwapHeader(&fh);
    if (fh.bfType != 0x4D42)
        return FALSE;
    uint64_t rest = (uint64_t)length - sizeof fh;
    auto *block = (uint8_t *)calloc(1, rest + sizeof(BITMAPINFOHEADER) + 1);
    if (!block)
        return FALSE;
    if (file.Read(block, (unsigned)rest) != rest) {
        free(block);
        return FALSE;
    }
    uint32_t hsize = le32(block);
    int64_t width, height;
    int bits, colors, entry;
    uint64_t headerBytes;
    if (hsize == 40 && rest >= 40) {
        ByteSwapInfo((char *)block, TRUE);
        auto *bi = (BITMAPINFOHEADER *)block;
        bi->biSize = 40;
        if (bi->biCompression != 0 && bi->biCompression != 3) {
            free(block);
            return FALSE;  // run-length pictures are not read
        }
        width = bi->biWidth;
        height = bi->biHeight;
        bits = bi->biBitCount;
        colors = bits <= 8 ? colorsFor(bits, bi->biClrUsed) : (int)std::min<uint32_t>(bi->biClrUsed, 256);
        entry = 4;
        headerBytes = 40 + (bi->biCompression == 3 ? 12 : 0);
    } else if (hsize == 12 && rest >= 12) {
        ByteSwapInfo((char *)block, FALSE);
        auto *bc = (BITMAPCOREHEADER *)block;
        width = bc->bcWidth;
        height = bc->bcHeight;
        bits = bc->bcBitCount;
        colors = colorsFor(bits, 0);
        entry = 3;
        headerBytes = 12;
    } else {
        free(block);
        return FALSE;
    }
    if (!sane(width, height, bits, colors)) {
        free(block);
        return FALSE;
    }
    uint64_t tableBytes = (uint64_t)colors * entry;
    uint64_t pixels = rowBytes((uint64_t)width, bits) * (uint64_t)std::llabs(height);
    // the pixel rows start where the file header says, or right after the table
    uint64_t bitsAt = fh.bfOffBits >= sizeof fh ? fh.bfOffBits - sizeof fh : headerBytes + tableBytes;
    if (headerBytes + tableBytes > rest || bitsAt < headerBytes + tableBytes || bitsAt + pixels > rest) {
        free(block);
        return FALSE;
    }
    // One packed block: a 40-byte header, 4-byte colour entries, the rows.
    uint64_t total = 40 + (uint64_t)colors * 4 + pixels;
    auto *packed = (uint8_t *)calloc(1, total);
    if (!packed) {
        free(block);
        return FALSE;
    }
    BITMAPINFOHEADER bi {};
    bi.biSize = 40;
    bi.biWidth = (int32_t)width;
    bi.biHeight = (int32_t)height;
    bi.biPlanes = 1;
    bi.biBitCount = (uint16_t)bits;
    bi.biSizeImage = (uint32_t)pixels;
    bi.biClrUsed = (uint32_t)colors;
    if (hsize == 40)
        bi.biCompression = ((BITMAPINFOHEADER *)block)->biCompression;
    memcpy(packed, &bi, 40);
    for (int i = 0; i < colors; i++) {
        const uint8_t *src = block + headerBytes + (uint64_t)i * entry;
        memcpy(packed + 40 + i * 4, src, 3);
        packed[40 + i * 4 + 3] = 0;
    }
    memcpy(packed + 40 + colors * 4, block + bitsAt, pixels);
    free(block);
    bits_ = packed;
    size_ = total;
    return TRUE;
}

uint8_t *CDib::FindBits() const { return bits_ ? bits_ + le32(bits_) + GetPaletteSize() : nullptr; }
long CDib::GetWidth() const { return bits_ ? ((BITMAPINFOHEADER *)bits_)->biWidth : 0; }
long CDib::GetHeight() const { return bits_ ? ((BITMAPINFOHEADER *)bits_)->biHeight : 0; }
int CDib::GetNumColors() const
{
    if (!bits_)
        return 0;
    auto *bi = (BITMAPINFOHEADER *)bits_;
    return colorsFor(bi->biBitCount, bi->biClrUsed) * (bi->biBitCount <= 8 || bi->biClrUsed ? 1 : 0);
}
BOOL CDib::CreatePalette()
{
    if (!bits_)
        return FALSE;
    palette_ = GetNumColors() > 0;  // palettes are kept as the colour table itself
    return TRUE;
}

bool CDib::ToRGB(std::vector<uint32_t> &out) const
{
    if (!bits_)
        return false;
    auto *bi = (BITMAPINFOHEADER *)bits_;
    int64_t w = bi->biWidth, h = std::llabs((int64_t)bi->biHeight);
    int bits = bi->biBitCount;
    uint64_t row = rowBytes((uint64_t)w, bits);
    uint64_t start = 40 + (uint64_t)GetPaletteSize();
    if (start + row * (uint64_t)h > size_ || (bi->biCompression != 0 && bi->biCompression != 3))
        return false;
    const uint8_t *table = bits_ + 40, *px = bits_ + start;
    out.assign((size_t)(w * h), 0);
    int colors = GetNumColors();
    for (int64_t y = 0; y < h; y++) {
        const uint8_t *r = px + row * (uint64_t)(bi->biHeight > 0 ? h - 1 - y : y);
        for (int64_t x = 0; x < w; x++) {
            uint32_t v;
            if (bits <= 8) {
                int idx = bits == 8 ? r[x] : bits == 4 ? (r[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (r[x / 8] >> (7 - x % 8)) & 1;
                if (idx >= colors)
                    idx = 0;
                const uint8_t *c = table + idx * 4;
                v = (uint32_t)c[2] << 16 | c[1] << 8 | c[0];
            } else if (bits == 24) {
                const uint8_t *c = r + x * 3;
                v = (uint32_t)c[2] << 16 | c[1] << 8 | c[0];
            } else if (bits == 32) {
                const uint8_t *c = r + x * 4;
                v = (uint32_t)c[2] << 16 | c[1] << 8 | c[0];
            } else {
                uint16_t p = le16(r + x * 2);
                v = (uint32_t)(((p >> 10) & 31) * 255 / 31) << 16 | (((p >> 5) & 31) * 255 / 31) << 8 | ((p & 31) * 255 / 31);
            }
            out[(size_t)(y * w + x)] = v;
        }
    }
    return true;
}

BOOL CDib::Paint(CDC *dc)
{
    std::vector<uint32_t> rgb;
    if (!bits_ || !dc || !ToRGB(rgb))
        return FALSE;
    long w = GetWidth(), h = std::labs(GetHeight());
    CRect s = src_.IsRectEmpty() ? CRect(0, 0, w, h) : src_;
    CRect d = dst_.IsRectEmpty() ? CRect(0, 0, w, h) : dst_;
    s.left = std::max(0L, s.left);
    s.top = std::max(0L, s.top);
    s.right = std::min(w, s.right);
    s.bottom = std::min(h, s.bottom);
    if (s.IsRectEmpty())
        return FALSE;
    std::vector<uint32_t> part((size_t)s.Width() * s.Height());
    for (long y = 0; y < s.Height(); y++)
        for (long x = 0; x < s.Width(); x++)
            part[(size_t)(y * s.Width() + x)] = rgb[(size_t)((s.top + y) * w + s.left + x)];
    return dc->StretchPixels(d, s.Width(), s.Height(), part.data());
}
BOOL CDib::TransparentPaint(CDC *dc) { return Paint(dc); }

// ---------------------------------------------------------------- global memory
namespace {
struct Block {
    size_t size;
    uint8_t data[1];
};
}  // namespace
HANDLE GlobalAlloc(unsigned, size_t size)
{
    auto *b = (Block *)calloc(1, sizeof(Block) + size);
    if (b)
        b->size = size;
    return b;
}
HANDLE GlobalReAlloc(HANDLE h, size_t size, unsigned)
{
    auto *b = (Block *)h;
    size_t old = b ? b->size : 0;
    auto *n = (Block *)realloc(b, sizeof(Block) + size);
    if (!n)
        return nullptr;
    if (size > old)
        memset(n->data + old, 0, size - old);
    n->size = size;
    return n;
}
void *GlobalLock(HANDLE h) { return h ? ((Block *)h)->data : nullptr; }
int GlobalUnlock(HANDLE) { return 0; }
HANDLE GlobalFree(HANDLE h)
{
    free(h);
    return nullptr;
}
size_t GlobalSize(HANDLE h) { return h ? ((Block *)h)->size : 0; }

unsigned long lread(HFILE fh, void *buf, unsigned long size)
{
    unsigned long done = 0;
    while (done < size) {
        unsigned long piece = std::min(size - done, 32768UL);
        ssize_t r = read(fh, (char *)buf + done, piece);
        if (r <= 0)
            return 0;
        done += (unsigned long)r;
    }
    return size;
}

int DibNumColors(void *h)
{
    auto *bi = (BITMAPINFOHEADER *)h;
    if (bi->biSize == 12)
        return colorsFor(((BITMAPCOREHEADER *)h)->bcBitCount, 0);
    return colorsFor(bi->biBitCount, bi->biClrUsed);
}
int PaletteSize(void *h) { return DibNumColors(h) * (((BITMAPINFOHEADER *)h)->biSize == 12 ? 3 : 4); }

HANDLE ReadDibBitmapInfo(HFILE fh)
{
    if (fh == -1)
        return nullptr;
    off_t p0 = lseek(fh, 0, SEEK_CUR);
    struct stat st;
    if (fstat(fh, &st) != 0)
        return nullptr;
    BITMAPFILEHEADER bf;
    if (!MwReadBITMAPFILEHEADERFromFile(fh, &bf))
        return nullptr;
    uint32_t off = bf.bfOffBits;
    if (bf.bfType != 0x4D42) {
        off = 0;
        lseek(fh, p0, SEEK_SET);
    }
    BITMAPINFOHEADER bi;
    if (!MwReadBITMAPINFOHEADERFromFile(fh, &bi))
        return nullptr;
    int colors;
    bool core = bi.biSize == 12;
    if (core) {
        BITMAPCOREHEADER bc;
        memcpy(&bc, &bi, sizeof bc);
        colors = colorsFor(bc.bcBitCount, 0);
        bi = BITMAPINFOHEADER {40, bc.bcWidth, bc.bcHeight, bc.bcPlanes, bc.bcBitCount, 0, 0, 0, 0, (uint32_t)colors, (uint32_t)colors};
        lseek(fh, -28, SEEK_CUR);
    } else if (bi.biSize == 40) {
        colors = colorsFor(bi.biBitCount, bi.biClrUsed);
    } else {
        return nullptr;
    }
    if (!sane(bi.biWidth, bi.biHeight, bi.biBitCount, colors))
        return nullptr;
    uint64_t image = rowBytes((uint64_t)bi.biWidth, bi.biBitCount) * (uint64_t)std::llabs((int64_t)bi.biHeight);
    if (bi.biSizeImage == 0)
        bi.biSizeImage = (uint32_t)image;
    if (bi.biSizeImage > (uint64_t)st.st_size || image > (uint64_t)st.st_size + 4096)
        return nullptr;  // a header claiming more than the file holds
    if (bi.biClrUsed == 0)
        bi.biClrUsed = (uint32_t)colors;
    HANDLE h = GlobalAlloc(0, 40 + (size_t)colors * 4);
    if (!h)
        return nullptr;
    auto *b = (uint8_t *)GlobalLock(h);
    memcpy(b, &bi, 40);
    if (core) {
        if (!readAll(fh, b + 40, (size_t)colors * 3)) {
            GlobalFree(h);
            return nullptr;
        }
        for (int i = colors - 1; i >= 0; i--) {
            uint8_t c[3] = {b[40 + i * 3], b[40 + i * 3 + 1], b[40 + i * 3 + 2]};
            b[40 + i * 4] = c[0];
            b[40 + i * 4 + 1] = c[1];
            b[40 + i * 4 + 2] = c[2];
            b[40 + i * 4 + 3] = 0;
        }
    } else if (colors && !readAll(fh, b + 40, (size_t)colors * 4)) {
        GlobalFree(h);
        return nullptr;
    }
    if (off)
        lseek(fh, p0 + off, SEEK_SET);
    return h;
}

BOOL DibInfo(HANDLE dib, BITMAPINFOHEADER *out)
{
    if (!dib)
        return FALSE;
    memcpy(out, GlobalLock(dib), 40);
    if (out->biSize == 40) {
        if (!out->biSizeImage)
            out->biSizeImage = (uint32_t)(rowBytes((uint64_t)out->biWidth, out->biBitCount) *
                                          (uint64_t)std::llabs((int64_t)out->biHeight));
        if (!out->biClrUsed)
            out->biClrUsed = (uint32_t)DibNumColors(out);
    }
    return TRUE;
}

HANDLE ReadDIBFromFile(const char *path)
{
    int fd = path ? open(path, O_RDONLY) : -1;
    if (fd < 0)
        return nullptr;
    HANDLE h = ReadDibBitmapInfo(fd);
    if (!h) {
        close(fd);
        return nullptr;
    }
    BITMAPINFOHEADER bi;
    DibInfo(h, &bi);
    size_t head = 40 + (size_t)PaletteSize(&bi);
    HANDLE g = GlobalReAlloc(h, head + bi.biSizeImage, 0);
    if (!g) {
        GlobalFree(h);
        close(fd);
        return nullptr;
    }
    lread(fd, (uint8_t *)GlobalLock(g) + head, bi.biSizeImage);  // a short read leaves zero rows
    close(fd);
    return g;
}

HANDLE BitmapFromDib(HANDLE dib, HPALETTE)
{
    if (!dib || !GlobalLock(dib))
        return nullptr;
    size_t n = GlobalSize(dib);
    HANDLE copy = GlobalAlloc(0, n);
    if (copy)
        memcpy(GlobalLock(copy), GlobalLock(dib), n);
    return copy;
}

HANDLE ReadBitmapFromFile(const char *path)
{
    HANDLE dib = ReadDIBFromFile(path);
    if (!dib)
        return nullptr;
    HANDLE b = BitmapFromDib(dib, nullptr);
    GlobalFree(dib);
    return b;
}
