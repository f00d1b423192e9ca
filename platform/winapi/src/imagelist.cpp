// The image list: cells of one size cut from the pictures added to it.
#include "winapi/imagelist.h"

#include <algorithm>

// Keeps equally sized images as separate pixel arrays, addressed by index. Create sets the cell
// size and drops earlier images, and must succeed before Add accepts anything; Draw fetches a cell
// through Pixels and paints it unscaled.
BOOL CImageList::Create(int cx, int cy, UINT, int initial, int)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    cx_ = cx;
    cy_ = cy;
    made_ = true;
    images_.clear();
    images_.reserve((size_t)std::max(0, initial));
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    bool was = made_;
    made_ = false;
    images_.clear();
    return was;
}

int CImageList::Add(int width, int height, const uint32_t *rgb)
{
    if (!made_ || width <= 0 || height <= 0 || !rgb)
        return -1;
    int first = (int)images_.size();
    // a picture narrower than a cell still makes one image
    int cells = std::max(1, width / cx_);
    for (int c = 0; c < cells; c++) {
        // With 16-pixel cells, a picture 40 wide gives two cells and its last 8 columns are
        // dropped; one 10 wide fills 10 columns and the rest stay white.
        int x0 = c * cx_, w = std::min(cx_, width - x0);
        std::vector<uint32_t> img((size_t)cx_ * cy_, 0xFFFFFF);
        // Rows are scaled to the cell height, columns are not: for height 32 and cell height 16,
        // row 3 reads source row 6.
        for (int y = 0; y < cy_; y++)
            for (int x = 0; x < w; x++)
                img[(size_t)y * cx_ + x] = rgb[(size_t)(y * height / cy_) * width + x0 + x];
        images_.push_back(std::move(img));
    }
    return first;
}

BOOL CImageList::GetImageSize(int &cx, int &cy) const
{
    cx = cx_;
    cy = cy_;
    return made_;
}

const uint32_t *CImageList::Pixels(int i) const
{
    return i >= 0 && i < (int)images_.size() ? images_[(size_t)i].data() : nullptr;
}

BOOL CImageList::Draw(CDC *dc, int i, POINT at) const
{
    const uint32_t *px = Pixels(i);
    if (!dc || !px)
        return FALSE;
    return dc->StretchPixels(RECT {at.x, at.y, at.x + cx_, at.y + cy_}, cx_, cy_, px);
}

COLORREF CImageList::SetBkColor(COLORREF c)
{
    COLORREF old = bk_;
    bk_ = c;
    return old;
}
