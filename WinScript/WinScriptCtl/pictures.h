// The picture control ("bitmap": a picture stretched, clipped or shown at
// its size, faded in from a second picture) and the tool-bar button
// ("toolbarbutton": a button of a script's tool bar whose picture follows
// the system colours).
#pragma once

#include "winscriptctl.h"
#include "winapi/gdi.h"

class CWinScriptBitmap : public CButton, public CWinScriptCtrlHelper {
public:
    CWinScriptBitmap();
    ~CWinScriptBitmap() override;
    static void RegisterBmpType();
    void DeleteObject() override;
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    // loads the picture and, with fading on, the picture it fades from;
    // 1 on success
    int InitBMP(const char *file, const char *fadeFile);
    int InitFadeBMP();
    void OnPaint(CDC *dc) override;
    void FadePaint(CDC *dc);
    static void OnFadePaint(HWND w, UINT, UINT_PTR id, DWORD);
    int ControlValuesSet(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;

    CDib *m_pDib = nullptr, *m_pFadeDib = nullptr;
    int m_bClip = 0, m_bStretch = 0, m_bFade = 0, m_nFadeStep = 0;
    CString m_strFadeFile, m_strBitmapFile;
};

// The first byte of each of the 8 rows of the fade's 8 patterns: a set bit
// shows the picture, a clear one the picture faded from; each step keeps
// the bits of the step before.
extern const uint8_t g_fadePatterns[8][8];

// A masked copy: where `mask` is 1 the pixel of `src`, where it is 0 the
// pixel of `dest` stays; 1.
int SimulateMaskBlt(CBitmapDC *dest, int width, int height, CBitmapDC *src, CBitmap &mask);
