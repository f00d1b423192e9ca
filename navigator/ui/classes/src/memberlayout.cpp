/*
 * Computes the geometry of a picture with base class boxes on the left, a class column in the
 * middle and derived class boxes on the right, joined by lines; it draws nothing itself. set_sizes
 * needs the box widths, box_height and list_width filled in first, and fixes all content
 * coordinates. resized then fits them to a window, widening the middle column and working out
 * scroll bars and offsets. Scrolling afterwards changes only the bar positions and offsets, which
 * hit tests and lines apply on each call.
 */
#include "navclasses/memberlayout.h"

#include <navkit/navkit.h>

#include <algorithm>

void MemberViewSettings::read()
{
    const char *section = "ClassMemberFunctionViewPreferences";
    listboxwidth = profile_int(section, "listboxwidth", listboxwidth);
    minboxspacing = profile_int(section, "minboxspacing", minboxspacing);
    leftindent = profile_int(section, "leftindent", leftindent);
    rightindent = profile_int(section, "rightindent", rightindent);
    leftlinespace = profile_int(section, "leftlinespace", leftlinespace);
    rightlinespace = profile_int(section, "rightlinespace", rightlinespace);
    exactlistboxwidth = profile_int(section, "exactlistboxwidth", exactlistboxwidth);
}

int MemberViewLayout::column_height(size_t boxes) const
{
    // There is a gap above, below and between the boxes, hence n + 1 gaps: three boxes of 15 with
    // a spacing of 5 take 3 * 15 + 4 * 5 = 65. An empty column still has the height of one gap.
    int n = int(boxes);
    return n * box_height + (n + 1) * settings.minboxspacing;
}

void MemberViewLayout::set_sizes()
{
    auto widest = [](const std::vector<MemberBox> &v) {
        int m = 0;
        for (auto &b : v)
            m = std::max(m, b.width);
        return m;
    };
    widest_base = widest(bases);
    widest_derived = widest(derived);
    content_height = std::max(column_height(bases.size()), column_height(derived.size()));
    middle = content_height / 2;
    class_x = widest_base + settings.leftindent + settings.leftlinespace;
    right_part = widest_derived + settings.rightindent + settings.rightlinespace;
    // The column starts at the width of the list alone; resized widens it when the window has room
    // to spare.
    class_width = list_width;
    total_width = class_width + class_x + right_part;
    initialise_positions();
    relayout = true;
}

void MemberViewLayout::initialise_positions()
{
    // The shorter column is centred against the taller one. With a content height of 65, a single
    // box of 15 and a spacing of 5, the column takes 25, so the box starts at 5 + 40 / 2 = 25.
    int y = settings.minboxspacing + (content_height - column_height(bases.size())) / 2;
    for (auto &b : bases) {
        b.x = settings.leftindent;
        b.y = y;
        y += box_height + settings.minboxspacing;
    }
    y = settings.minboxspacing + (content_height - column_height(derived.size())) / 2;
    for (auto &d : derived) {
        d.y = y;
        y += box_height + settings.minboxspacing;
    }
    set_derived_x();
}

void MemberViewLayout::set_derived_x()
{
    for (auto &d : derived)
        d.x = class_x + class_width + settings.rightlinespace;
}

void MemberViewLayout::set_listboxwidth(int width)
{
    // -1 takes the given width as it is, 0 leaves list_width alone, and another value acts as an
    // upper limit: 200 turns a width of 300 into 200 but keeps 150.
    int v = settings.exactlistboxwidth;
    if (v == -1)
        list_width = width;
    else if (v != 0)
        list_width = std::min(v, width);
}

// The slider covers the visible share of the content; a window that holds
// it all sees the whole range and no offset. Motif refuses a slider under
// one pixel, so a tiny window still gets one.
MemberScrollBar MemberViewLayout::size_bar(int window, int content, int *position, int *offset)
{
    MemberScrollBar bar;
    bar.maximum = std::max(content, 1);
    if (window < content) {
        // A window of 300 over content of 1000 gives 30 percent and a slider of 1001 * 30 / 100 =
        // 300, so the position can run from 0 to 700.
        int percent = window * 100 / content;
        bar.slider = std::max(1, (content + 1) * percent / 100);
    } else {
        bar.slider = bar.maximum;
        *position = 0;
    }
    *position = std::clamp(*position, 0, bar.maximum - bar.slider);
    *offset = -*position;
    return bar;
}

void MemberViewLayout::resized(int w, int h, MemberScrollBar *hbar, MemberScrollBar *vbar)
{
    if (h != win_h)
        relayout = true;
    win_w = w;
    win_h = h;
    centre_offset = h >= content_height ? (h - content_height) / 2 : 0;
    // With class_x 120, right_part 130 and a list of 200, a window of 600 gives a column of 350. A
    // window of 400 leaves only 150, so the column stays at 200 and the total of 450 has to
    // scroll.
    int width = std::max(w - class_x - right_part, list_width);
    if (width != class_width)
        relayout = true;
    class_width = width;
    total_width = class_width + class_x + right_part;
    if (relayout)
        set_derived_x();
    MemberScrollBar hb = size_bar(w, total_width, &hpos, &x_offset);
    MemberScrollBar vb = size_bar(h, content_height, &vpos, &y_offset);
    if (hbar)
        *hbar = hb;
    if (vbar)
        *vbar = vb;
}

int MemberViewLayout::scroll_horizontal(int position)
{
    // The contents move against the bar: going from 40 to 60 gives -20, and x_offset goes from -40
    // to -60, remaining the negative of hpos.
    int distance = hpos - position;
    hpos = position;
    x_offset += distance;
    return distance;
}

int MemberViewLayout::scroll_vertical(int position)
{
    int distance = vpos - position;
    vpos = position;
    y_offset += distance;
    return distance;
}

const MemberBox *MemberViewLayout::getobjectat(int x, int y) const
{
    for (const auto *column : {&bases, &derived})
        for (auto &b : *column) {
            int bx = screen_x(b), by = screen_y(b);
            if (bx <= x && x <= bx + b.width && by <= y && y <= by + box_height)
                return &b;
        }
    return nullptr;
}

bool MemberViewLayout::objinarea(const MemberBox &b, int x, int y, int w, int h) const
{
    int sx = screen_x(b), sy = screen_y(b);
    // The test is generous to the right and below, where a box counts until it is a full box size
    // past the area. For an area from 0 to 100 and a box 40 wide, a left edge of 139 still passes
    // and 140 does not.
    return !(sx <= x - b.width || sx >= x + w + b.width || sy <= y - box_height || sy >= y + h + box_height);
}

std::vector<MemberViewLayout::Line> MemberViewLayout::lines() const
{
    std::vector<Line> out;
    int X = x_offset, Y = y_offset + centre_offset, mid = middle + Y - 1, half = box_height / 2;
    for (auto &b : bases)
        out.push_back({b.x + b.width + X - 1, b.y + half + Y - 1, class_x + X, mid});
    // A class without bases gets a short line ending in a vertical bar, in place of lines to
    // boxes; an empty derived column gets the same below.
    if (bases.empty()) {
        out.push_back({class_x + X, mid, settings.leftindent + X, mid});
        out.push_back({settings.leftindent + X, mid - half, settings.leftindent + X, mid + half});
    }
    int right = class_x + class_width + X;
    for (auto &d : derived)
        out.push_back({d.x + X - 3, d.y + half + Y - 1, right, mid});
    if (derived.empty()) {
        int end = right + settings.rightlinespace;
        out.push_back({end, mid, right, mid});
        out.push_back({end + 1, mid - half, end + 1, mid + half});
    }
    return out;
}
