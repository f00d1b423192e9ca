// The animation control: the clip's header read and checked, the play
// state kept.
#include "internal.h"
#include "winapi/animatectrl.h"

#include <cstdio>
#include <cstring>

namespace {
uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// The frame count of an AVI file: "RIFF" size "AVI ", then "LIST" size
// "hdrl" with the main header "avih" first (its total frame count 16 bytes
// in); false for anything else.
bool readClip(const char *path, unsigned &frames)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char h[56];
    size_t n = fread(h, 1, sizeof h, f);
    fclose(f);
    if (n < sizeof h || memcmp(h, "RIFF", 4) || memcmp(h + 8, "AVI ", 4) || memcmp(h + 12, "LIST", 4) ||
        memcmp(h + 20, "hdrl", 4) || memcmp(h + 24, "avih", 4) || le32(h + 28) < 56)
        return false;
    frames = le32(h + 32 + 16);
    return true;
}
}  // namespace

BOOL CAnimateCtrl::Create(DWORD style, const RECT &r, CWnd *parent, UINT id)
{
    return CreateEx(0, "SysAnimate32", "", style, r, parent, id);
}

LRESULT CAnimateCtrl::WindowProc(UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case ACM_OPEN:
        open_ = playing_ = false;
        frames_ = 0;
        clip_.clear();
        if (!l)
            return TRUE;
        if (!readClip((const char *)l, frames_))
            return FALSE;
        open_ = true;
        clip_ = (const char *)l;
        playing_ = (GetStyle() & ACS_AUTOPLAY) != 0;
        return TRUE;
    case ACM_PLAY:
        playing_ = open_;
        return open_;
    case ACM_STOP:
        playing_ = false;
        return open_;
    default:
        return CWnd::WindowProc(msg, w, l);
    }
}

// The clip's frames are not drawn: the control shows its parent's face.
void CAnimateCtrl::OnPaint(CDC *dc)
{
    RECT r;
    GetClientRect(&r);
    dc->FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
}
