// The image list: pictures of one size kept in order, drawn by index.
#pragma once

#include "winapi/winapi.h"

#include <cstdint>
#include <vector>

enum : UINT { ILC_MASK = 0x0001, ILC_COLOR = 0x0000 };
enum : COLORREF { CLR_NONE = 0xFFFFFFFFu, CLR_DEFAULT = 0xFF000000u };

// Each image is cx by cy pixels (0x00RRGGBB rows, top first). A picture
// added in another size is cut into cells of the list's width, each scaled
// to the list's height, so a strip of several images adds them all.
class CImageList : public CObject {
public:
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    // Adds the cells of a picture; the index of the first, -1 when the
    // list is not made or the picture is empty.
    int Add(int width, int height, const uint32_t *rgb);
    int GetImageCount() const { return (int)images_.size(); }
    BOOL GetImageSize(int &cx, int &cy) const;
    // Draws image i with its top-left corner at (x, y); FALSE when there is
    // no such image.
    BOOL Draw(CDC *dc, int i, POINT at) const;
    COLORREF SetBkColor(COLORREF c);
    COLORREF GetBkColor() const { return bk_; }
    // the pixels of image i (null when there is none)
    const uint32_t *Pixels(int i) const;

private:
    int cx_ = 0, cy_ = 0;
    bool made_ = false;
    COLORREF bk_ = CLR_NONE;
    std::vector<std::vector<uint32_t>> images_;
};
