// The animation control: it opens a video clip (an AVI file) and plays it,
// showing its frames when they are uncompressed bitmaps (8, 24 or 32 bits
// a pixel).
#pragma once

#include "winapi/winapi.h"

#include <cstdint>
#include <string>
#include <vector>

enum : DWORD { ACS_CENTER = 0x1, ACS_TRANSPARENT = 0x2, ACS_AUTOPLAY = 0x4 };
enum : UINT { ACM_OPENA = WM_USER + 100, ACM_PLAY = WM_USER + 101, ACM_STOP = WM_USER + 102, ACM_OPEN = ACM_OPENA };

// ACM_OPEN (l: the file's path, null closes) answers TRUE when the file is
// a RIFF "AVI " file whose header list starts with its main header, and
// then knows the clip's frame count; ACM_PLAY (w: repeat count, -1 for
// ever; l: from and to frames, -1 the last) plays at the clip's rate and
// ACM_STOP stops, both answering TRUE with a clip open.
class CAnimateCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT &r, CWnd *parent, UINT id);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    struct Clip {
        unsigned count = 0, usPerFrame = 0;
        int width = 0, height = 0;
        std::vector<std::vector<uint32_t>> frames;  // 0x00RRGGBB, top row first
    };
    bool open_ = false, playing_ = false;
    unsigned frames_ = 0;  // the clip's frame count, as its header says
    int frame_ = 0;        // the frame shown
    std::string clip_;

private:
    void play(bool on);
    Clip data_;
    int from_ = 0, to_ = -1, repeat_ = -1;
};
