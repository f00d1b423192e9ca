// The animation control: it opens a video clip (an AVI file) and keeps its
// play state; frames are not shown.
#pragma once

#include "winapi/winapi.h"

#include <string>

enum : DWORD { ACS_CENTER = 0x1, ACS_TRANSPARENT = 0x2, ACS_AUTOPLAY = 0x4 };
enum : UINT { ACM_OPENA = WM_USER + 100, ACM_PLAY = WM_USER + 101, ACM_STOP = WM_USER + 102, ACM_OPEN = ACM_OPENA };

// ACM_OPEN (l: the file's path, null closes) answers TRUE when the file is
// a RIFF "AVI " file whose header list starts with its main header, and
// then knows the clip's frame count; ACM_PLAY (w: repeat count, l: from
// and to frames) and ACM_STOP answer TRUE with a clip open.
class CAnimateCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT &r, CWnd *parent, UINT id);
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnPaint(CDC *dc) override;
    bool open_ = false, playing_ = false;
    unsigned frames_ = 0;
    std::string clip_;
};
