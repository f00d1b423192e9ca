// Boxes the navigator draws on its canvases, found on the screen: a frame
// is known by its top edge, a run of the frame's colour with no such colour
// just above or below it along the run (below the bottom edge lies the
// shadow), and its bottom edge the next run of that colour straight down.
#pragma once

#include "ruduvozdriver.h"

#include <vector>

namespace ruduvoztest {

struct Box {
    int x = 0, y = 0, w = 0, h = 0;   // h: down to the bottom edge, 0 when cut
};

// The frames of a colour inside a widget, on the screen.
inline std::vector<Box> framesIn(Ruduvoz &r, const Widget &area, unsigned long colour)
{
    std::vector<Box> out;
    std::vector<unsigned long> px = r.xwatch->pixels(area.x, area.y, area.w, area.h);
    if (px.size() != size_t(area.w) * size_t(area.h))
        return out;
    auto at = [&](int x, int y) { return y < 0 || y >= area.h ? 0ul : px[size_t(y) * size_t(area.w) + size_t(x)]; };
    for (int y = 0; y < area.h; ++y)
        for (int x = 0; x < area.w;) {
            if (at(x, y) != colour) {
                ++x;
                continue;
            }
            int end = x;
            while (end < area.w && at(end, y) == colour)
                ++end;
            int clear = 0;
            for (int i = x; i < end; ++i)
                clear += at(i, y - 1) != colour && at(i, y + 1) != colour;
            if (end - x >= 30 && clear * 10 >= (end - x) * 9) {
                int bottom = y + 2, mid = (x + end) / 2;
                while (bottom < area.h && at(mid, bottom) != colour)
                    ++bottom;
                out.push_back({area.x + x, area.y + y, end - x, bottom < area.h ? bottom - y : 0});
            }
            x = end;
        }
    return out;
}

// Whether a box lies whole in the visible part: its top edge ends short of
// both sides (the cut corners beyond it), its bottom edge above the
// visible part's bottom.
inline bool inside(const Box &b, const Widget &area)
{
    return b.x > area.x + 2 && b.x + b.w < area.x + area.w - 2 && b.y >= area.y && b.h > 8 &&
           b.y + b.h + 2 < area.y + area.h;
}

}  // namespace ruduvoztest
