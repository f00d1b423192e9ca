// The animation control: an AVI clip read at its opening (its main header
// checked, its frames decoded when they are uncompressed device-independent
// bitmaps), played by a window timer at the clip's own rate.
#include "internal.h"
#include "winapi/animatectrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }

const UINT kTimerId = 0xA71;
// (a clip's pictures are held decoded: at most this many pixels in all)
const size_t kMostPixels = (size_t)64 << 20;

// A clip: "RIFF" size "AVI ", then "LIST" size "hdrl" with the main header
// "avih" first (microseconds a frame, 16 bytes in its total frame count).
// The video stream's format ("strf": a BITMAPINFOHEADER and its colour
// table) and the frames of its "movi" list ("00db", "00dc" chunks) give the
// pictures when they are uncompressed, 8, 24 or 32 bits a pixel; a clip of
// another kind keeps its count and shows no picture. Every size is checked
// against what the file holds before it is used.
bool readClip(const char *path, CAnimateCtrl::Clip &clip)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    std::vector<unsigned char> d;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && d.size() < ((size_t)512 << 20))
        d.insert(d.end(), buf, buf + n);
    fclose(f);
    if (d.size() < 88 || memcmp(&d[0], "RIFF", 4) || memcmp(&d[8], "AVI ", 4) || memcmp(&d[12], "LIST", 4) ||
        memcmp(&d[20], "hdrl", 4) || memcmp(&d[24], "avih", 4) || le32(&d[28]) < 56)
        return false;
    clip = CAnimateCtrl::Clip {};
    clip.usPerFrame = le32(&d[32]);
    clip.count = le32(&d[32 + 16]);
    // the format of the first video stream, and the frames
    int w = 0, h = 0, bits = 0;
    uint32_t compression = 1;
    std::vector<uint32_t> colours;
    std::vector<std::pair<size_t, size_t>> chunks;  // offset and size of each frame's bits
    bool video = false;
    // walk the chunks, going into every list
    std::vector<std::pair<size_t, size_t>> todo {{12, d.size()}};
    while (!todo.empty()) {
        auto [at, end] = todo.back();
        todo.pop_back();
        while (at + 8 <= end) {
            const unsigned char *c = &d[at];
            size_t size = le32(c + 4), body = at + 8;
            if (size > end - body)
                break;
            if (!memcmp(c, "LIST", 4) && size >= 4) {
                todo.push_back({body + 4, body + size});
            } else if (!memcmp(c, "strh", 4) && size >= 4) {
                video = !memcmp(&d[body], "vids", 4);
            } else if (!memcmp(c, "strf", 4) && video && !bits && size >= 40) {
                const unsigned char *bi = &d[body];
                w = (int32_t)le32(bi + 4);
                h = (int32_t)le32(bi + 8);
                bits = le16(bi + 14);
                compression = le32(bi + 16);
                size_t used = le32(bi + 32), head = le32(bi);
                if (bits == 8) {
                    size_t count = used ? used : 256;
                    for (size_t k = 0; k < count && k < 256 && head + 4 * k + 4 <= size; k++) {
                        const unsigned char *q = bi + head + 4 * k;
                        colours.push_back((uint32_t)q[2] << 16 | (uint32_t)q[1] << 8 | q[0]);
                    }
                }
            } else if ((!memcmp(c + 2, "db", 2) || !memcmp(c + 2, "dc", 2)) && c[0] >= '0' && c[0] <= '9') {
                chunks.push_back({body, size});
            }
            at = body + size + (size & 1);
        }
    }
    // reversed by the walk: in file order again
    std::sort(chunks.begin(), chunks.end());
    int height = h < 0 ? -h : h;
    if (compression != 0 || w <= 0 || height <= 0 || (bits != 8 && bits != 24 && bits != 32) ||
        (bits == 8 && colours.empty()) || (size_t)w * height > kMostPixels)
        return true;
    size_t stride = (((size_t)w * bits + 31) / 32) * 4;
    for (auto &[at, size] : chunks) {
        if (size < stride * height || clip.frames.size() * (size_t)w * height >= kMostPixels)
            continue;
        std::vector<uint32_t> px((size_t)w * height);
        for (int y = 0; y < height; y++) {
            // rows bottom first unless the height is negative
            const unsigned char *row = &d[at + stride * (size_t)(h > 0 ? height - 1 - y : y)];
            for (int x = 0; x < w; x++) {
                uint32_t v;
                if (bits == 8)
                    v = row[x] < colours.size() ? colours[row[x]] : 0;
                else {
                    const unsigned char *p = row + (size_t)x * (bits / 8);
                    v = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
                }
                px[(size_t)y * w + x] = v;
            }
        }
        clip.frames.push_back(std::move(px));
    }
    clip.width = w;
    clip.height = height;
    return true;
}
}  // namespace

BOOL CAnimateCtrl::Create(DWORD style, const RECT &r, CWnd *parent, UINT id)
{
    return CreateEx(0, "SysAnimate32", "", style, r, parent, id);
}

void CAnimateCtrl::play(bool on)
{
    playing_ = on && open_;
    KillTimer(kTimerId);
    if (playing_ && data_.frames.size() > 1)
        SetTimer(kTimerId, std::max(10u, data_.usPerFrame / 1000), nullptr);
}

LRESULT CAnimateCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case ACM_OPEN:
        play(false);
        open_ = false;
        frames_ = 0;
        frame_ = 0;
        data_ = Clip {};
        clip_.clear();
        Invalidate();
        if (!l)
            return TRUE;
        if (!readClip((const char *)l, data_))
            return FALSE;
        open_ = true;
        frames_ = data_.count;
        clip_ = (const char *)l;
        from_ = 0;
        to_ = -1;
        repeat_ = -1;
        play((GetStyle() & ACS_AUTOPLAY) != 0);
        return TRUE;
    case ACM_PLAY: {
        // w: times to play (-1 for ever); l: the first and last frame (-1: the last)
        int last = (int)data_.frames.size() - 1;
        from_ = std::clamp((int)(short)LOWORD(l), 0, std::max(0, last));
        int to = (int)(short)HIWORD(l);
        to_ = to < 0 || to > last ? last : to;
        repeat_ = (int)w;
        frame_ = from_;
        play(true);
        Invalidate();
        return open_;
    }
    case ACM_STOP:
        play(false);
        return open_;
    case WM_TIMER:
        if (w == kTimerId && playing_) {
            int last = to_ < 0 ? (int)data_.frames.size() - 1 : to_;
            if (frame_ < last)
                frame_++;
            else if (repeat_ < 0 || --repeat_ > 0)
                frame_ = from_;
            else
                play(false);
            Invalidate();
            return 0;
        }
        return CWnd::WindowProc(msg, w, l);
    case WM_DESTROY:
        KillTimer(kTimerId);
        return CWnd::WindowProc(msg, w, l);
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

// The face, and the current frame at the top left corner (in the middle
// with ACS_CENTER), cut at the control's edges.
void CAnimateCtrl::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
    if (!open_ || data_.frames.empty())
        return;
    const auto &px = data_.frames[(size_t)std::clamp(frame_, 0, (int)data_.frames.size() - 1)];
    int x = 0, y = 0;
    if (GetStyle() & ACS_CENTER) {
        x = (int)(r.right - data_.width) / 2;
        y = (int)(r.bottom - data_.height) / 2;
    }
    dc->StretchPixels(RECT {x, y, x + data_.width, y + data_.height}, data_.width, data_.height, px.data());
}
