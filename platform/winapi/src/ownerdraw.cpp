// The questions controls ask their parent while they paint, and the
// hand-back to the control when the parent leaves them.
#include "internal.h"
#include "winapi/ownerdraw.h"

COLORREF CCtlColorDC::SetTextColor(COLORREF c)
{
    COLORREF old = text_;
    text_ = c;
    return old;
}

COLORREF CCtlColorDC::SetBkColor(COLORREF c)
{
    COLORREF old = back_;
    back_ = c;
    return old;
}

int CCtlColorDC::SetBkMode(int mode)
{
    int old = mode_;
    mode_ = mode;
    return old;
}

namespace {
// the parent's answer, else the control's own (handed back)
LRESULT askParent(CWnd *control, UINT msg, WPARAM w, LPARAM l)
{
    LRESULT r = 0;
    if (CWnd *p = control->GetParent())
        r = p->SendMessage(msg, w, l);
    if (!r && IsWindow(control->m_hWnd)) {
        LRESULT own = 0;
        if (control->OnChildNotify(msg, w, l, &own))
            r = own;
    }
    return r;
}
}  // namespace

ControlColors AskControlColors(CWnd *control, UINT msg, COLORREF text, COLORREF back)
{
    CCtlColorDC dc(text, back);
    auto *brush = (CBrush *)askParent(control, msg, (WPARAM)&dc, (LPARAM)control->m_hWnd);
    ControlColors out {text, back};
    if (!brush)
        return out;
    // only an answer counts: colours set on the way by a parent that then
    // left the question are not used
    out.answered = true;
    out.text = dc.text_;
    if (brush->kind_ == CBrush::kSolid)
        out.back = brush->colour_;
    return out;
}

BOOL SendDrawItem(CWnd *control, DRAWITEMSTRUCT *item)
{
    return askParent(control, WM_DRAWITEM, item->CtlID, (LPARAM)item) != 0;
}

BOOL SendMeasureItem(CWnd *control, MEASUREITEMSTRUCT *item)
{
    return askParent(control, WM_MEASUREITEM, item->CtlID, (LPARAM)item) != 0;
}

void DrawFaceBuffered(CDC *dc, const RECT &r, const COLORREF *fill,
                      const std::function<void(CBitmapDC &, const RECT &)> &draw)
{
    int w = (int)(r.right - r.left), h = (int)(r.bottom - r.top);
    if (w <= 0 || h <= 0)
        return;
    CBitmapDC mem;
    CBitmap bmp;
    mem.CreateCompatibleDC(dc);
    bmp.CreateCompatibleBitmap(dc, w, h);
    mem.SelectObject(&bmp);
    RECT local {0, 0, w, h};
    if (fill)
        mem.FillSolidRect(local, *fill);
    draw(mem, local);
    mem.CopyTo(dc, (int)r.left, (int)r.top, w, h, 0, 0);
}
