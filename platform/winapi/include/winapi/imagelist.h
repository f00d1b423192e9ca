// Image lists: pictures of one size, numbered from 0 in the order added,
// read from XPM picture files.
#pragma once

#include "winapi/winapi.h"

#include <string>
#include <vector>

enum : UINT { ILC_COLOR = 0, ILC_MASK = 1, ILD_NORMAL = 0, LVSIL_NORMAL = 0, LVSIL_SMALL = 1 };

class CImageList : public CObject {
public:
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    void DeleteImageList() { images_.clear(); }
    int GetImageCount() const { return (int)images_.size(); }
    int Width() const { return cx_; }
    int Height() const { return cy_; }
    // The background that shows where a picture is transparent.
    COLORREF SetBkColor(COLORREF c);
    // Appends the picture of an XPM file; with `tile` of 0 or more the file
    // is a strip of pictures side by side and that one is taken, else the
    // whole picture scaled to the list's size. The new image's number, or
    // -1 with the reason in `error`.
    int AddFromFile(const std::string &path, int tile, std::string &error);
    // The pictures a strip file holds.
    static int TilesIn(const std::string &path, int cx);
    BOOL Draw(CDC *dc, int image, POINT at, UINT style = ILD_NORMAL) const;
    // an image's pixels, 0x00RRGGBB rows top first (tests)
    const std::vector<uint32_t> *Pixels(int image) const;

private:
    int cx_ = 16, cy_ = 16;
    COLORREF bk_ = (COLORREF)-1;
    std::vector<std::vector<uint32_t>> images_;
};
