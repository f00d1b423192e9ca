// The picture control: a picture read from a file, shown at its own size
// (the window takes that size), stretched to the window or clipped at its
// edges, and optionally faded in from a second picture in eight patterned
// steps, one every 62 milliseconds.
#include "pictures.h"
#include "winapi/ownerdraw.h"

#include <algorithm>
#include <cstdio>

// The first index is the fade step, the second the row of an 8 by 8 tile, one bit to a pixel.
// FadePaint reads it with m_nFadeStep, so that must stay below 8 whenever it runs.
const uint8_t g_fadePatterns[8][8] = {
    {0x40, 0x04, 0x10, 0x02, 0x80, 0x08, 0x02, 0x20}, {0x41, 0x05, 0x50, 0x12, 0x84, 0x0A, 0x42, 0x30},
    {0x49, 0x25, 0x54, 0x52, 0x94, 0x49, 0x32, 0xB0}, {0x59, 0x35, 0x55, 0x56, 0xD4, 0x4D, 0x69, 0xB1},
    {0x6B, 0x37, 0xD5, 0x76, 0xD6, 0x4F, 0xE9, 0xB9}, {0xEB, 0x3F, 0xF5, 0x7E, 0xDE, 0x6F, 0xEE, 0xBB},
    {0xFB, 0x7F, 0xFD, 0xFE, 0xFE, 0xEF, 0xFE, 0xFB}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

namespace {
// kFadeSteps has to equal the number of patterns in g_fadePatterns, since OnPaint's test against
// it is what keeps the index in range.
const int kFadeSteps = 8, kFadeTickMs = 62;
WinScriptOptionRow g_optnBitmap[] = {
    {"-stretch", OPT_FLAG, 0, 0}, {"-clip", OPT_FLAG, 0, 0},    {"-fade", OPT_STRING, 0, 0},
    {"-bitmap", OPT_STRING, 0, 0}, {"-title", OPT_STRING, 0, 0},
};

// draws a picture's part `src` scaled to `dst` of a memory DC
void drawDib(CBitmapDC &dc, CDib *dib, const CRect &src, const CRect &dst, int dx, int dy)
{
    std::vector<uint32_t> rgb;
    // A missing picture, or one that can't be turned into 32-bit pixels, draws nothing and leaves
    // the DC as it was.
    if (!dib || !dib->ToRGB(rgb))
        return;
    // `dst` is in window coordinates while the memory DC starts at 0,0, so the caller passes the
    // origin to take off: a left edge of 10 with dx 10 lands in column 0.
    dc.StretchDIBits(dst.left - dx, dst.top - dy, dst.Width(), dst.Height(), src.left, src.top, src.Width(),
                     src.Height(), rgb.data(), (int)dib->GetWidth(), (int)std::labs(dib->GetHeight()), DIB_RGB_COLORS,
                     SRCCOPY);
}
// A DIB stored top-down has a negative height, hence the absolute value.
CRect pictureRect(CDib *d) { return CRect(0, 0, d->GetWidth(), std::labs(d->GetHeight())); }
CRect intersect(const CRect &a, const CRect &b)
{
    CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    // Rectangles that don't overlap would give right < left here; callers get an empty rectangle
    // at 0,0 instead.
    return r.IsRectEmpty() ? CRect() : r;
}
}  // namespace

// Computes dest = (dest AND NOT mask) OR (src AND mask) in place. `src` is left unchanged because
// the masking is done on a copy. `mask` must not be selected into another DC when this is called,
// as a GDI bitmap can be in only one at a time.
int SimulateMaskBlt(CBitmapDC *dest, int width, int height, CBitmapDC *src, CBitmap &mask)
{
    // the source kept where the mask is 1, the destination cleared there,
    // the two put together
    CBitmapDC srcCopyDC, maskDC, invDC;
    CBitmap srcCopy, inverted;
    srcCopyDC.CreateCompatibleDC(src);
    srcCopy.CreateCompatibleBitmap(src, width, height);
    CBitmap *oldCopy = srcCopyDC.SelectObject(&srcCopy);
    srcCopyDC.SetMapMode(src->GetMapMode());
    srcCopyDC.BitBlt(0, 0, width, height, src, 0, 0, SRCCOPY);

    maskDC.CreateCompatibleDC(dest);
    CBitmap *oldMask = maskDC.SelectObject(&mask);
    invDC.CreateCompatibleDC(dest);
    // Created without initial bits; the NOTSRCCOPY blit below fills all of it before it is read.
    inverted.CreateBitmap(width, height, 1, 1, nullptr);
    CBitmap *oldInv = invDC.SelectObject(&inverted);
    invDC.BitBlt(0, 0, width, height, &maskDC, 0, 0, NOTSRCCOPY);

    // Both sides must be blanked before the SRCPAINT: each pixel is then zero in one of the two
    // operands, so the OR takes the other one unchanged.
    dest->BitBlt(0, 0, width, height, &invDC, 0, 0, SRCAND);
    srcCopyDC.BitBlt(0, 0, width, height, &maskDC, 0, 0, SRCAND);
    dest->BitBlt(0, 0, width, height, &srcCopyDC, 0, 0, SRCPAINT);

    // The old bitmaps go back first, because GDI won't delete a bitmap that is still selected and
    // `srcCopy` and `inverted` are destroyed on return.
    invDC.SelectObject(oldInv);
    maskDC.SelectObject(oldMask);
    srcCopyDC.SelectObject(oldCopy);
    invDC.DeleteDC();
    maskDC.DeleteDC();
    srcCopyDC.DeleteDC();
    return 1;
}

CWinScriptBitmap::CWinScriptBitmap()
{
    SetServiceCallback(this, "controlValuesSet", CtlService<CWinScriptBitmap, &CWinScriptBitmap::ControlValuesSet>);
}

CWinScriptBitmap::~CWinScriptBitmap()
{
    // The control owns both pictures; either may be null, which delete accepts.
    delete m_pDib;
    delete m_pFadeDib;
}

void CWinScriptBitmap::RegisterBmpType()
{
    unsigned t = RegisterControlType("bitmap", [] { return (CWinScriptCtrlHelper *)new CWinScriptBitmap; }, g_optnBitmap);
    // A type id of 0 means the registration failed, and then there is nothing to hang the option
    // on.
    if (t)
        WinScriptRegisterOption("controlValuesSet", t, "-fadebmp", OPT_STRING, 0);
}

void CWinScriptBitmap::DeleteObject()
{
    // A running fade timer is stopped before the control goes. The window may not exist, since
    // WindowCreate also succeeds without a parent.
    if (IsWindow(m_hWnd))
        KillTimer(ctrlId_);
    DeleteControl(this, this);
}

// Returns 0 on refusal or a failed Create, 1 otherwise. Without a parent window it returns 1
// before the picture is loaded, so no window and no picture exist then.
int CWinScriptBitmap::WindowCreate(CWinScriptCommmadInfo &info)
{
    CWinScriptCtrlHelper::WindowCreate(info);
    // a disabled owner-drawn button: it shows its picture and takes no input
    DWORD style = (styles_ | WS_DISABLED | BS_OWNERDRAW) & ~(DWORD)WS_TABSTOP;
    CString file;
    ExtractStringValue(info, "-bitmap", &file);
    if (file.IsEmpty())
        ExtractStringValue(info, "-title", &file);
    // a creation that fails says why, and leaves no control behind
    auto refuse = [&](const char *why) {
        if (info.interp)
            Tcl_AppendResult(info.interp, why, nullptr);
        refused_ = 1;
        return 0;
    };
    if (file.IsEmpty())
        return refuse("no picture file given (-bitmap or -title)");
    ExtractStringValue(info, "-fade", &m_strFadeFile);
    int clip = FlagGiven(info, "-clip"), stretch = FlagGiven(info, "-stretch");
    if (clip && stretch)
        return refuse("-clip and -stretch exclude each other");
    // The three mode flags must be set before InitBMP, which chooses the rectangles and starts the
    // fade by them.
    m_bClip = clip;
    m_bStretch = stretch;
    m_bFade = !m_strFadeFile.IsEmpty();
    CWnd *parent = ValidParentWindow(this);
    if (!parent)
        return 1;
    if (!Create("BUTTON", "", style, ControlRect(this), parent, ctrlId_))
        return 0;
    AssociatedWindow() = m_hWnd;
    AssociatedCWnd() = this;
    // Called only after Create, because InitBMP measures or resizes the window and fails on a DIB
    // when there is none.
    if (!InitBMP(file, m_bFade ? m_strFadeFile.c_str() : nullptr)) {
        std::string why = std::string("invalid bitmap filename(s)\"") + file.c_str() + "\"";
        return refuse(why.c_str());
    }
    return 1;
}

// Loads the picture, sets source and target rectangles for the mode and starts the fade. The old
// DIB is freed before the new one is read, so a failed load leaves none. A null name returns 0; an
// empty one drops the DIB and returns 1.
int CWinScriptBitmap::InitBMP(const char *file, const char *fadeFile)
{
    int result = 0;
    delete m_pDib;
    m_pDib = nullptr;
    // The fade picture is replaced only when a new one is named. Otherwise it is kept, and a later
    // picture fades in from the same one.
    if (m_pFadeDib && fadeFile && *fadeFile) {
        delete m_pFadeDib;
        m_pFadeDib = nullptr;
    }
    if (!file)
        return 0;
    if (!*file)
        return 1;
    m_strBitmapFile = file;
    m_icon.reset();
    // Icons are tried first, and success ends the method here: an icon is neither stretched,
    // clipped nor faded.
    if (IconPicture icon; ReadIconFile(file, icon)) {
        // an icon is shown at its size, its see-through pixels letting the
        // control's background show
        m_icon = std::make_unique<IconPicture>(std::move(icon));
        if (IsWindow(m_hWnd)) {
            SetWindowPos(nullptr, 0, 0, m_icon->width, m_icon->height, SWP_NOMOVE | SWP_NOZORDER);
            Invalidate(TRUE);
            UpdateWindow();
        }
        return 1;
    }
    m_pDib = CDib::Load(file);
    if (m_bFade && !m_pFadeDib && fadeFile && *fadeFile) {
        m_strFadeFile = fadeFile;
        m_pFadeDib = CDib::Load(fadeFile);
    }
    // `result` stays 0 on this path. When fading is on, a missing fade picture fails the whole
    // call even if the main picture was read.
    if (!m_pDib || (m_bFade && !m_pFadeDib) || !IsWindow(m_hWnd)) {
        fputs("CColorButton::InitBMP() failed; bad bitmap file(s) specified?\n", stdout);
        fflush(stdout);
    } else {
        RECT client;
        GetClientRect(&client);
        CRect pic = pictureRect(m_pDib), win(client);
        if (m_bStretch) {
            m_pDib->SetSrcRect(pic);
            m_pDib->SetDestRect(win);
            if (m_pFadeDib) {
                m_pFadeDib->SetSrcRect(pictureRect(m_pFadeDib));
                m_pFadeDib->SetDestRect(win);
            }
        } else if (m_bClip) {
            // shown 1:1 from the top-left corner and cut at the window's
            // edges; a picture smaller than the window is not blown up
            CRect shown = intersect(win, pic);
            // Equal source and target rectangles mean no scaling. A 60x120 picture in a 100x80
            // window gives 60x80 for both.
            m_pDib->SetSrcRect(shown);
            m_pDib->SetDestRect(shown);
            if (m_pFadeDib) {
                CRect fade = intersect(win, pictureRect(m_pFadeDib));
                m_pFadeDib->SetSrcRect(fade);
                m_pFadeDib->SetDestRect(fade);
            }
        } else {
            SetWindowPos(nullptr, 0, 0, pic.Width(), pic.Height(), SWP_NOMOVE | SWP_NOZORDER);
            m_pDib->SetSrcRect(pic);
            m_pDib->SetDestRect(pic);
            if (m_pFadeDib) {
                m_pFadeDib->SetSrcRect(pictureRect(m_pFadeDib));
                // The fade picture is stretched to the main picture's rectangle, so the two files
                // may differ in size.
                m_pFadeDib->SetDestRect(pic);
            }
        }
        result = m_bFade ? InitFadeBMP() : 1;
    }
    // Done after a failure too, so that the former picture does not stay on the screen. With a
    // fade just started this paints step 0 at once.
    if (IsWindow(m_hWnd)) {
        Invalidate(TRUE);
        UpdateWindow();
    }
    return result;
}

int CWinScriptBitmap::InitFadeBMP()
{
    // Setting a timer with the same window and id replaces the old one, so loading a new picture
    // in mid-fade restarts the fade instead of running two.
    if (!SetTimer(ctrlId_, kFadeTickMs, OnFadePaint))
        return 0;
    m_nFadeStep = 0;
    return 1;
}

// Ticks 1 to 8 paint steps 0 to 7 and leave the counter at 8; the ninth tick ends the timer. The
// object is looked up from the window handle, as a timer callback gets no object pointer.
void CWinScriptBitmap::OnFadePaint(HWND w, UINT, UINT_PTR id, DWORD)
{
    auto *self = dynamic_cast<CWinScriptBitmap *>(CWnd::FromHandle(w));
    if (!self)
        return;
    if (self->m_nFadeStep < kFadeSteps) {
        self->Invalidate(TRUE);
        // UpdateWindow paints before it returns, so OnPaint sees the present step; the counter may
        // only move on afterwards.
        self->UpdateWindow();
        self->m_nFadeStep++;
    } else {
        self->KillTimer(id);
    }
}

void CWinScriptBitmap::OnPaint(CDC *dc)
{
    if (m_icon) {
        // the AND mask over the background: a clear bit shows the pixel
        const IconPicture &ic = *m_icon;
        COLORREF back = GetSysColor(COLOR_BTNFACE);
        // A copy is filled in, leaving the stored icon untouched, so each paint can use the system
        // colour of that moment.
        std::vector<uint32_t> rgb(ic.rgb);
        // COLORREF keeps red in the low byte and a DIB pixel keeps blue there, so the parts are
        // swapped: RGB(212, 208, 200) is 0xC8D0D4 as a COLORREF and 0xD4D0C8 as a pixel.
        for (size_t i = 0; i < rgb.size(); i++)
            if (!ic.shown[i])
                rgb[i] = (uint32_t)(GetRValue(back) << 16 | GetGValue(back) << 8 | GetBValue(back));
        DrawFaceBuffered(dc, RECT {0, 0, ic.width, ic.height}, &back, [&](CBitmapDC &mem, const RECT &) {
            mem.StretchDIBits(0, 0, ic.width, ic.height, 0, 0, ic.width, ic.height, rgb.data(), ic.width, ic.height,
                              DIB_RGB_COLORS, SRCCOPY);
        });
        return;
    }
    if (!m_pDib || (m_bFade && !m_pFadeDib))
        return;
    // At step 8 the fade is over and each later paint draws the picture directly.
    if (m_bFade && m_nFadeStep < kFadeSteps)
        FadePaint(dc);
    else
        m_pDib->Paint(dc);
}

// Needs both pictures loaded and m_nFadeStep from 0 to 7; OnPaint checks this before the call. The
// rectangles are those InitBMP stored.
void CWinScriptBitmap::FadePaint(CDC *dc)
{
    CRect d, src, fadeSrc, fadeDst;
    m_pDib->GetDestRect(&d);
    m_pDib->GetSrcRect(&src);
    m_pFadeDib->GetSrcRect(&fadeSrc);
    m_pFadeDib->GetDestRect(&fadeDst);
    if (d.IsRectEmpty())
        return;
    int w = d.Width(), h = d.Height();
    CBitmapDC picDC, fadeDC, maskDC;
    picDC.CreateCompatibleDC(dc);
    fadeDC.CreateCompatibleDC(dc);
    picDC.SetStretchBltMode(COLORONCOLOR);
    fadeDC.SetStretchBltMode(COLORONCOLOR);
    CBitmap pic, fade, pattern, mask;
    pic.CreateCompatibleBitmap(dc, w, h);
    fade.CreateCompatibleBitmap(dc, w, h);
    // the step's pattern as a monochrome brush over the mask (rows of 16
    // bits, only the first byte used)
    uint8_t rows[16] = {};
    // CreateBitmap wants each row padded to 16 bits, so pattern row 3 goes to rows[6] and rows[7]
    // stays 0.
    for (int r = 0; r < 8; r++)
        rows[r * 2] = g_fadePatterns[m_nFadeStep][r];
    pattern.CreateBitmap(8, 8, 1, 1, rows);
    CBrush brush;
    brush.CreatePatternBrush(&pattern);
    mask.CreateBitmap(w, h, 1, 1, nullptr);
    maskDC.CreateCompatibleDC(dc);
    CBitmap *oldMask = maskDC.SelectObject(&mask);
    CRgn region;
    region.CreateRectRgn(0, 0, w, h);
    maskDC.FillRgn(&region, &brush);
    // Taken out of this DC again because SimulateMaskBlt selects the same bitmap into one of its
    // own.
    maskDC.SelectObject(oldMask);

    CBitmap *oldPic = picDC.SelectObject(&pic), *oldFade = fadeDC.SelectObject(&fade);
    // Both pictures are shifted by the main picture's origin, so their pixels line up under the
    // mask.
    drawDib(picDC, m_pDib, src, d, d.left, d.top);
    drawDib(fadeDC, m_pFadeDib, fadeSrc, fadeDst, d.left, d.top);
    SimulateMaskBlt(&fadeDC, w, h, &picDC, mask);
    // Only the finished mix reaches the window, in one copy, so the half-built stages are not
    // seen.
    fadeDC.CopyTo(dc, d.left, d.top, w, h, 0, 0);
    // The bitmaps were declared after the DCs and are destroyed before them, so they must be
    // deselected by then.
    picDC.SelectObject(oldPic);
    fadeDC.SelectObject(oldFade);
}

// Replaces the picture at run time. Giving -fadebmp turns fading on, and nothing here turns it
// off: later calls without the option fade again.
int CWinScriptBitmap::ControlValuesSet(CWinScriptCommmadInfo &info)
{
    const char *file = info.ValueItem(0);
    if (!info.interp || !file)
        return 0;
    CString fade;
    ExtractStringValue(info, "-fadebmp", &fade);
    if (!fade.IsEmpty())
        m_bFade = 1;
    if (!InitBMP(file, fade.IsEmpty() ? nullptr : fade.c_str())) {
        Tcl_AppendResult(info.interp, "invalid bitmap filename(s)\"", file, " and/or ", fade.c_str(), "\"", nullptr);
        return 0;
    }
    return 1;
}

void CWinScriptBitmap::DescribeModel(std::vector<std::pair<std::string, std::string>> &out)
{
    out.emplace_back("bitmap", m_strBitmapFile.str());
    out.emplace_back("fadebitmap", m_bFade ? m_strFadeFile.str() : std::string());
    // "size" is the mode with neither flag, where the window takes the picture's size.
    out.emplace_back("mode", m_bStretch ? "stretch" : m_bClip ? "clip" : "size");
    out.emplace_back("fadestep", m_bFade ? std::to_string(m_nFadeStep) : std::string());
    out.emplace_back("loaded", m_pDib || m_icon ? "1" : "0");
    out.emplace_back("enabled", IsWindowEnabled() ? "1" : "0");
}
