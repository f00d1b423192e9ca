// The picture control ("bitmap": a picture stretched, clipped or shown at
// its size, faded in from a second picture) and the tool-bar button
// ("toolbarbutton": a button of a script's tool bar whose picture follows
// the system colours).
#pragma once

#include "iconfile.h"
#include "winscriptctl.h"
#include "winapi/gdi.h"
#include "winapi/toolbarbuttons.h"

#include <memory>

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
    std::unique_ptr<IconPicture> m_icon;  // an icon file: shown at its size through its mask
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

// Tool-bar pictures follow the system colours: the black, dark grey, light
// grey and white entries of a picture's colour table are drawn in the
// button text, shadow, face and highlight colours.
RGBQUAD CLR_TO_RGBQUAD(COLORREF c);
// Draws the packed picture `dib` (header, colour table, pixels) with its
// standard colours remapped into the 16-pixel-wide cell `index` of the
// tool bar's picture strip; 0 when the picture cannot be read whole.
int MakeSysColorBitmap(HANDLE dib, HBITMAP strip, int index);
// The picture file `path` remapped into cell `index` of `strip`; 1 when
// the file could be read.
int ValidateBitmapFile(const char *path, HBITMAP strip, int index);

// A button of a script's tool bar: its picture (in the system colours) or
// its text, a check button with "-toggle"; clicks run its callback with an
// empty event name.
class CWinScriptToolbarButton : public CWinScriptCtrlHelper {
public:
    CWinScriptToolbarButton();
    ~CWinScriptToolbarButton() override;
    static void RegisterToolbarButton();
    void DeleteObject() override { delete this; }
    int WindowCreate(CWinScriptCommmadInfo &info) override;
    int WindowCallbackSet(CWinScriptCommmadInfo &info) override;
    // the bar's strip after a change of the system colours
    void UpdateControl(void *strip) override;
    int ToolbarButtonEnable(CWinScriptCommmadInfo &info);
    int ToolbarButtonEnabled(CWinScriptCommmadInfo &info);
    int ToolbarButtonCheckSet(CWinScriptCommmadInfo &info);
    int ToolbarButtonChecked(CWinScriptCommmadInfo &info);
    void DescribeModel(std::vector<std::pair<std::string, std::string>> &out) override;

    TBBUTTON *m_pButton = nullptr;
    CString m_strBitmapPath;

private:
    CToolBar *bar(Tcl_Interp *interp);
    int setState(CWinScriptCommmadInfo &info, UINT message);
    int askState(CWinScriptCommmadInfo &info, UINT message);
};
