// What a toggle's indicator square shows on the screen, for the window
// tests of the programs' check boxes: whether a set box can be told from
// an unset one at a glance.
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

// What the indicator square of a check box shows, read from the box's
// pixels on the screen (`w` by `h`, row by row): the square is the first
// run of columns from the left (inside the rim a focus frame may take)
// that holds anything but the box's background (its most frequent
// colour), up to the gap before the label. `side` is the square's width
// (0 when none was found); `marks` counts the pixels inside its shadows
// that stand clearly apart from the background, which is what tells a
// set box from an unset one at a glance.
struct Indicator {
    int side = 0, marks = 0;
};
inline Indicator indicatorOf(const std::vector<unsigned long> &px, int w, int h)
{
    Indicator out;
    if (px.size() != size_t(w) * size_t(h) || w < 10 || h < 10)
        return out;
    std::map<unsigned long, int> counts;
    for (unsigned long p : px)
        ++counts[p];
    unsigned long background =
        std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    const int rim = 3;
    auto at = [&](int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; };
    auto inked = [&](int x, int y) { return colourDistance(at(x, y), background) > 40; };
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
        return out;
    out.side = right - left + 1;
    // Inside the square's shadows (two pixels each side at most).
    for (int y = top + 2; y <= bottom - 2; ++y)
        for (int x = left + 2; x <= right - 2; ++x)
            out.marks += colourDistance(at(x, y), background) > 150;
    return out;
}

}  // namespace celvane::test
