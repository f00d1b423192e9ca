// Image lists read from XPM files: a picture per file, or one of a strip.
#include "internal.h"
#include "picture.h"
#include "winapi/imagelist.h"

BOOL CImageList::Create(int cx, int cy, UINT, int, int)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    cx_ = cx;
    cy_ = cy;
    images_.clear();
    return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF c)
{
    COLORREF old = bk_;
    bk_ = c;
    return old;
}

int CImageList::TilesIn(const std::string &path, int cx)
{
    winapi::Picture p;
    std::string error;
    return cx > 0 && winapi::loadXpm(path, p, error) ? p.width / cx : 0;
}

int CImageList::AddFromFile(const std::string &path, int tile, std::string &error)
{
    winapi::Picture p;
    if (!winapi::loadXpm(path, p, error))
        return -1;
    int x0 = 0, w = p.width, h = p.height;
    if (tile >= 0) {
        if ((tile + 1) * cx_ > p.width || p.height < cy_) {
            error = path + ": no picture " + std::to_string(tile) + " of " + std::to_string(cx_) + " by " +
                    std::to_string(cy_) + " pixels";
            return -1;
        }
        x0 = tile * cx_;
        w = cx_;
        h = cy_;
    }
    // transparent pixels take the background (the window's colour unless
    // one was set); COLORREF is 0x00BBGGRR, the pixels 0x00RRGGBB
    COLORREF bk = bk_ == (COLORREF)-1 ? GetSysColor(COLOR_WINDOW) : bk_;
    uint32_t back = (uint32_t)GetRValue(bk) << 16 | (uint32_t)GetGValue(bk) << 8 | GetBValue(bk);
    std::vector<uint32_t> px((size_t)cx_ * cy_);
    for (int y = 0; y < cy_; y++)
        for (int x = 0; x < cx_; x++) {
            size_t at = (size_t)(y * h / cy_) * p.width + x0 + x * w / cx_;
            px[(size_t)y * cx_ + x] = p.opaque[at] ? p.rgb[at] : back;
        }
    images_.push_back(std::move(px));
    return (int)images_.size() - 1;
}

BOOL CImageList::Draw(CDC *dc, int image, POINT at, UINT) const
{
    if (image < 0 || image >= (int)images_.size())
        return FALSE;
    return dc->StretchPixels(RECT {at.x, at.y, at.x + cx_, at.y + cy_}, cx_, cy_, images_[image].data());
}

const std::vector<uint32_t> *CImageList::Pixels(int image) const
{
    return image >= 0 && image < (int)images_.size() ? &images_[image] : nullptr;
}
