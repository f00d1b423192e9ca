// What a toggle's indicator square shows on the screen, for the window
// tests of the programs' check boxes and radio buttons: whether a set one
// can be told from an unset one at a glance.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace celvane::test {

// How far apart two colours are: their channels' differences added up.
inline int colourDistance(unsigned long a, unsigned long b)
{
    int d = 0;
    for (int shift : {16, 8, 0})
        d += std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
    return d;
}

// Where a toggle's indicator is, read from the toggle's pixels on the
// screen (`w` by `h`, row by row): the first run of columns from the left
// (inside the rim a focus frame may take) that holds anything but the
// toggle's background (its most frequent colour), up to the gap before
// the label, and the rows of that run that do. `found` is false when
// nothing but background was seen.
struct IndicatorBox {
    bool found = false;
    unsigned long background = 0;
    int left = 0, right = -1, top = 0, bottom = -1;
    int side() const { return found ? right - left + 1 : 0; }
};
inline IndicatorBox indicatorBoxOf(const std::vector<unsigned long> &px, int w, int h)
{
    IndicatorBox box;
    if (px.size() != size_t(w) * size_t(h) || w < 10 || h < 10)
        return box;
    std::map<unsigned long, int> counts;
    for (unsigned long p : px)
        ++counts[p];
    box.background =
        std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    const int rim = 3;
    auto inked = [&](int x, int y) { return colourDistance(px[size_t(y) * size_t(w) + size_t(x)], box.background) > 40; };
    auto columnInked = [&](int x) {
        for (int y = rim; y < h - rim; ++y)
            if (inked(x, y))
                return true;
        return false;
    };
    int left = rim;
    while (left < w - rim && !columnInked(left))
        ++left;
    int right = left;
    while (right + 1 < w - rim && columnInked(right + 1))
        ++right;
    int top = h, bottom = -1;
    for (int y = rim; y < h - rim; ++y)
        for (int x = left; x <= right && left < w - rim; ++x)
            if (inked(x, y))
                top = std::min(top, y), bottom = std::max(bottom, y);
    if (left >= w - rim || bottom < top)
        return box;
    box.found = true;
    box.left = left, box.right = right, box.top = top, box.bottom = bottom;
    return box;
}

// What an indicator shows: `side` is its width (0 when none was found);
// `marks` counts the pixels of it that stand clearly apart from the
// background, which is what tells a set toggle from an unset one at a
// glance, among those that `inside(box, x, y)` takes (its inside, away
// from its shadows).
struct Indicator {
    int side = 0, marks = 0;
};
template <class Inside>
Indicator marksOf(const std::vector<unsigned long> &px, int w, int h, Inside inside)
{
    Indicator out;
    IndicatorBox box = indicatorBoxOf(px, w, h);
    if (!box.found)
        return out;
    out.side = box.side();
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            if (inside(box, x, y))
                out.marks += colourDistance(px[size_t(y) * size_t(w) + size_t(x)], box.background) > 150;
    return out;
}

// The square of a check box: inside its shadows (two pixels each side at
// most).
inline Indicator indicatorOf(const std::vector<unsigned long> &px, int w, int h)
{
    return marksOf(px, w, h, [](const IndicatorBox &b, int x, int y) {
        return x >= b.left + 2 && x <= b.right - 2 && y >= b.top + 2 && y <= b.bottom - 2;
    });
}

// The diamond of a radio button: its inner half (the points whose
// distance from its centre, across plus down, is at most a quarter of its
// width), well inside the shadows of its four edges. A chosen button's
// filled diamond has marks there, an empty one none.
inline Indicator diamondOf(const std::vector<unsigned long> &px, int w, int h)
{
    return marksOf(px, w, h, [](const IndicatorBox &b, int x, int y) {
        const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        return std::abs(x - cx) + std::abs(y - cy) <= b.side() / 4;
    });
}

}  // namespace celvane::test
