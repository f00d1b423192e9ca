// The button messages of tool bars and the strips of pictures programs add
// to them, kept beside the bars and dropped with them.
#include "winapi/toolbarbuttons.h"

#include "internal.h"

#include <map>
#include <memory>

namespace {
// Keeps one growing 32-bit strip of button pictures per tool bar, in a map keyed by the bar's
// address, and answers the button messages from the bar's own `buttons_` array. TB_ADDBITMAP
// extends the strip and returns the index of the first new cell, which a button holds as `iBitmap`
// and drawAddedPicture later turns back into a pixel offset. Commands are resolved to positions by
// indexOf, so the state messages share one lookup. The map entry goes at WM_NCDESTROY, before
// another bar could come to live at the same address.
const int kImageWidth = 16;
std::map<const CToolBar *, std::unique_ptr<CBitmap>> &strips()
{
    static std::map<const CToolBar *, std::unique_ptr<CBitmap>> all;
    return all;
}
// Separators are passed over even when their `idCommand` equals the id, so a command is not
// mistaken for a gap; the first match wins and -1 means none.
int indexOf(CToolBar *bar, WPARAM id)
{
    for (size_t i = 0; i < bar->buttons_.size(); i++)
        if (bar->buttons_[i].idCommand == (int)id && !(bar->buttons_[i].fsStyle & TBSTYLE_SEP))
            return (int)i;
    return -1;
}
// appends the pictures of `added` (16 pixels each) to the bar's strip; the
// index of the first
LRESULT addBitmap(CToolBar *bar, HBITMAP added)
{
    if (!added || added->width <= 0)
        return -1;
    // Looking up with [] makes an empty slot for a bar's first bitmap; the reference is kept so
    // the finished strip can be moved into the same slot below.
    auto &s = strips()[bar];
    int first = 0, w = 0, h = added->height;
    if (s) {
        w = s->m_hObject->width;
        h = std::max(h, s->m_hObject->height);
        first = w / kImageWidth;
    }
    // Rounds a partial last picture up to a whole cell: a bitmap 40 wide gives (40 + 15) / 16 = 3
    // cells. Strip widths therefore stay multiples of 16 and `first` divides exactly.
    int count = (added->width + kImageWidth - 1) / kImageWidth;
    auto grown = std::make_unique<CBitmap>();
    grown->CreateBitmap((first + count) * kImageWidth, h, 1, 32, nullptr);
    BitmapRec *g = grown->m_hObject;
    // the new cells start as the button face, the old ones are copied
    std::fill(g->px.begin(), g->px.end(), 0u);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF has red in its lowest byte, while the strip's pixels have it in bits 16 to 23, so
    // the channels are put together anew.
    uint32_t faceRgb = (uint32_t)GetRValue(face) << 16 | (uint32_t)GetGValue(face) << 8 | GetBValue(face);
    std::fill(g->px.begin(), g->px.end(), faceRgb);
    auto copy = [&](const BitmapRec *from, int at) {
        for (int y = 0; y < from->height; y++)
            for (int x = 0; x < from->width; x++)
                g->px[(size_t)y * g->width + at + x] = from->px[(size_t)y * from->width + x];
    };
    if (s)
        copy(s->m_hObject, 0);
    copy(added, first * kImageWidth);
    // The old strip is replaced only after its pixels were copied; a handle taken earlier from
    // ToolBarImageStrip no longer names the bar's strip.
    s = std::move(grown);
    return first;
}
}  // namespace

HBITMAP ToolBarImageStrip(CToolBar *bar)
{
    auto it = strips().find(bar);
    return it == strips().end() ? nullptr : it->second->m_hObject;
}

BOOL ToolBarSetButtonText(CToolBar *bar, int index, const char *text)
{
    // `index` is a position in `labels_`, not a command id.
    if (!bar || index < 0 || index >= (int)bar->labels_.size())
        return FALSE;
    bar->labels_[(size_t)index] = text ? text : "";
    bar->Invalidate();
    return TRUE;
}

namespace winapi::detail {
bool toolBarButtonMessage(CToolBar *bar, UINT msg, WPARAM w, LPARAM l, LRESULT &result)
{
    auto setState = [&](BYTE flag) {
        int i = indexOf(bar, w);
        if (i < 0)
            return (LRESULT)FALSE;
        BYTE &st = bar->buttons_[(size_t)i].fsState;
        // A nonzero `l` sets the flag and zero clears it; the button's other state bits are kept.
        st = l ? (BYTE)(st | flag) : (BYTE)(st & ~flag);
        bar->Invalidate();
        return (LRESULT)TRUE;
    };
    auto hasState = [&](BYTE flag) {
        int i = indexOf(bar, w);
        return (LRESULT)(i >= 0 && (bar->buttons_[(size_t)i].fsState & flag) ? 1 : 0);
    };
    switch (msg) {
    case TB_ENABLEBUTTON: result = setState(TBSTATE_ENABLED); return true;
    case TB_CHECKBUTTON: result = setState(TBSTATE_CHECKED); return true;
    case TB_HIDEBUTTON: result = setState(TBSTATE_HIDDEN); return true;
    case TB_ISBUTTONENABLED: result = hasState(TBSTATE_ENABLED); return true;
    case TB_ISBUTTONCHECKED: result = hasState(TBSTATE_CHECKED); return true;
    case TB_ISBUTTONHIDDEN: result = hasState(TBSTATE_HIDDEN); return true;
    case TB_COMMANDTOINDEX: result = indexOf(bar, w); return true;
    case TB_ADDBITMAP: {
        auto *add = (const TBADDBITMAP *)l;
        // With no `hInst`, `nID` carries a bitmap handle; a resource id in a module is answered
        // with -1 and adds nothing.
        result = add && !add->hInst ? addBitmap(bar, (HBITMAP)add->nID) : -1;
        bar->Invalidate();
        return true;
    }
    case TB_GETBITMAP: {
        int i = indexOf(bar, w);
        result = i < 0 ? -1 : bar->buttons_[(size_t)i].iBitmap;
        return true;
    }
    case TB_CHANGEBITMAP: {
        int i = indexOf(bar, w);
        if (i >= 0) {
            bar->buttons_[(size_t)i].iBitmap = (int)LOWORD(l);
            bar->Invalidate();
        }
        result = i >= 0;
        return true;
    }
    case WM_NCDESTROY:
        strips().erase(bar);
        // False lets the message go on to its usual handling after the strip is dropped.
        return false;
    default:
        return false;
    }
}

bool drawAddedPicture(const CToolBar *bar, CDC *dc, int index, const RECT &b, bool enabled, bool on)
{
    auto it = strips().find(bar);
    if (it == strips().end() || index < 0)
        return false;
    const BitmapRec *s = it->second->m_hObject;
    // The whole cell must lie in the strip: with a width of 48, indexes 0 to 2 pass and 3 is
    // refused.
    if ((index + 1) * kImageWidth > s->width)
        return false;
    int w = kImageWidth, h = s->height;
    std::vector<uint32_t> px((size_t)w * h);
    COLORREF grey = GetSysColor(COLOR_BTNSHADOW);
    uint32_t greyRgb = (uint32_t)GetRValue(grey) << 16 | (uint32_t)GetGValue(grey) << 8 | GetBValue(grey);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t p = s->px[(size_t)y * s->width + index * w + x];
            px[(size_t)y * w + x] = enabled ? p : greyRgb;
        }
    // Centres the picture and moves it one pixel right and down while the button is on: in a
    // button 24 wide from 0, left is 4, or 5 when on.
    int left = b.left + (b.right - b.left - w) / 2 + (on ? 1 : 0), top = b.top + (b.bottom - b.top - h) / 2 + (on ? 1 : 0);
    return dc->StretchPixels(RECT {left, top, left + w, top + h}, w, h, px.data());
}
}  // namespace winapi::detail
