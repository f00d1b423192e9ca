// Tree node layout: each row keeps its nodes deltax apart, parents sit
// over the middle of their children (within a threshold, so that a kept
// layout does not jump), and positions snap to half the spacing.
#include "navdisplay/treenode.h"

#include <algorithm>
#include <cstdint>

// Lays out a tree in one recursive walk that carries, for each row, the x of the last node put
// there. position_mrk3 takes over a subtree's earlier placing or calls place_subtree, which picks
// an x, has positionChildren place the children around it and then recentres. The children go
// through position_mrk3 again, left to right, and the shared rows keep them clear of nodes already
// placed. A new node starts unplaced, so keep has no old position to hold.
TDisplayObject::TDisplayObject(const TreeSettings &s)
{
    copy_display_settings(s);
    name_dx = 5;
    name_dy = 28;
    old_x = old_y = kUnplaced;
}

void TDisplayObject::copy_display_settings(const TreeSettings &s)
{
    stub_length = s.stub_length;
    gap_below = s.gap_below;
    spacer_1 = s.spacer_1;
    spacer_2 = s.spacer_2;
    gap_above = s.gap_above;
    // Clearing the lowest bit makes the spacing even, so half of it is exact: 45 becomes 44.
    deltax = s.deltax & ~1;
    deltay = s.deltay & ~1;
    recentre_threshold = s.recentre_threshold;
}

int TDisplayObject::not_hidden() const
{
    return DisplayObject::not_hidden() && !branch_hidden && !branch_hidden_here;
}

void TDisplayObject::clear_hiding()
{
    DisplayObject::clear_hiding();
    branch_hidden = branch_hidden_here = 0;
}

// Counts the slots the children need. One shown child and one hidden child with three shown
// children need 4, while a hidden branch needs none.
int TDisplayObject::virtual_children() const
{
    if (branch_hidden || branch_hidden_here)
        return 0;
    int n = 0;
    for (const TDisplayObject *c : children)
        n += c->not_hidden() ? 1 : c->virtual_children();
    return n;
}

int TDisplayObject::depth_of_tree() const
{
    int d = -1;
    for (const TDisplayObject *c : children)
        d = std::max(d, c->depth_of_tree());
    return children.empty() ? 0 : d + 1;
}

void TDisplayObject::add_child(TDisplayObject *child)
{
    children.push_back(child);
    child->parent_node = this;
}

void TDisplayObject::removechild(TDisplayObject *child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (it != children.end())
        children.erase(it);
}

namespace {
long &row(std::vector<long> &rows, int level)
{
    // The vector may grow here, which invalidates references returned earlier, so callers copy the
    // value.
    if (level >= int(rows.size()))
        rows.resize(size_t(level) + 1, TDisplayObject::kRowEmpty);
    return rows[size_t(level)];
}

long row_at(const std::vector<long> &rows, int level)
{
    return size_t(level) < rows.size() ? rows[size_t(level)] : TDisplayObject::kRowEmpty;
}

// Every row holds a node's x (an int) or kRowEmpty.
void take_rows(const std::vector<long> &rows, int level, int height, std::vector<int> &into)
{
    into.resize(size_t(height) + 1);
    for (int i = 0; i <= height; ++i)
        into[size_t(i)] = int(row_at(rows, level + i));
}

bool same_rows(const std::vector<long> &rows, int level, const std::vector<int> &kept)
{
    for (size_t i = 0; i < kept.size(); ++i)
        if (row_at(rows, level + int(i)) != kept[i])
            return false;
    return true;
}

unsigned long long children_key(const std::vector<TDisplayObject *> &children)
{
    unsigned long long k = children.size();
    // The multiplication makes the key depend on the order of the children as well as on which
    // they are.
    for (const TDisplayObject *c : children)
        k = k * 0x9e3779b97f4a7c15ull + reinterpret_cast<std::uintptr_t>(c);
    return k;
}

// The extremes a subtree found, taken in after those found before it: the
// first node found keeps its place on equal x, as in one walk.
void take_extremes(TDisplayObject::Extremes &out, const TDisplayObject::Extremes &below)
{
    if (below.max_x > out.max_x)
        out.max_x = below.max_x, out.rightmost = below.rightmost;
    if (below.min_x < out.min_x)
        out.min_x = below.min_x, out.leftmost = below.leftmost;
}
}  // namespace

bool TDisplayObject::placing_holds() const
{
    return placing.run && x == placing.x && old_x == placing.x && y == placing.y && not_hidden() &&
           children_key(children) == placing.children;
}

int TDisplayObject::position_mrk3(std::vector<long> &rows, int req, int lvl, Extremes &out, int keep, Reuse *reuse)
{
    if (!reuse)
        return place_subtree(rows, req, lvl, out, keep, nullptr);
    const int height = layout_height;
    const bool kept = height >= 0 && height <= reuse->max_height;
    Placing &p = placing;
    // An earlier placing is taken only if the request, the level and every row it started from are
    // the same, as these decide the result.
    if (kept && ((p.run && p.run == reuse->run) || (p.pass && p.pass == reuse->pass)) && p.req == req &&
        p.level == lvl && same_rows(rows, lvl, p.rows_in)) {
        // Writing the rows back leaves them as a real walk would, so the nodes to the right keep
        // their distance.
        for (size_t i = 0; i < p.rows_out.size(); ++i)
            row(rows, lvl + int(i)) = p.rows_out[i];
        take_extremes(out, p.out);
        reuse->deepest = std::max(reuse->deepest, lvl + height);
        p.epoch = reuse->epoch;
        return x;
    }
    const int deepest_before = reuse->deepest;
    // Restarted here so that it measures this subtree alone; the earlier depth is merged back at
    // the end.
    reuse->deepest = lvl;
    // Must come before place_subtree, which overwrites the rows.
    if (kept)
        take_rows(rows, lvl, height, p.rows_in);
    Extremes below;
    const int r = place_subtree(rows, req, lvl, below, keep, reuse);
    take_extremes(out, below);
    reuse->placed.push_back(this);
    // Only a subtree that stood still, every row it used within its
    // height, can be taken again as it is.
    bool still = kept && not_hidden() && x == old_x && reuse->deepest - lvl <= height;
    for (size_t i = 0; still && i < children.size(); ++i)
        still = children[i]->placing.run == reuse->run;
    // Every placing is kept for the layout going on; only a still one
    // for the layouts after it.
    if (kept) {
        p.run = still ? reuse->run : 0, p.pass = reuse->pass, p.epoch = reuse->epoch;
        p.req = req, p.level = lvl, p.out = below;
        p.x = x, p.y = y, p.children = children_key(children);
        take_rows(rows, lvl, height, p.rows_out);
    } else {
        p.run = p.pass = p.epoch = 0;
    }
    reuse->deepest = std::max(deepest_before, reuse->deepest);
    return r;
}

int TDisplayObject::place_subtree(std::vector<long> &rows, int req, int lvl, Extremes &out, int keep, Reuse *reuse)
{
    two_passes = false;
    long prev = row(rows, lvl);
    int x = req;
    // The request gives way to the left neighbour: with spacing 40, a neighbour at 100 and a
    // request of 120, the node goes to 140.
    if (x - deltax < prev)
        x = int(prev + deltax);
    // With keep, the old position wins over the request if it still clears that neighbour.
    int kept = keep && old_x != kUnplaced && old_x - deltax >= prev ? old_x : x;
    const int v = virtual_children();
    if (v == 0) {
        this->x = kept;
    } else {
        int cmin = INT_MAX, cmax = -INT_MAX;
        positionChildren(rows, x, lvl, out, keep, &cmin, &cmax, v, reuse);
        this->x = kept;
        TDisplayObject *p = parent();
        if (not_hidden() || !p || p->no_of_children() == 1) {
            int r = recentre_mrk3(this->x, cmax, cmin, keep);
            // If every child lies left of the recentred node, they are placed again around the
            // node's own position.
            if (cmax < r && r != x) {
                two_passes = true;
                positionChildren(rows, this->x, lvl, out, keep, &cmin, &cmax, v, reuse);
            }
            this->x = r;
        } else {
            this->x = x < 0 ? cmin : x == 0 ? 0 : cmax;
        }
        int h = deltax / 2;
        if (h != 0 && this->x % h != 0)
            this->x = quantizex(this->x);
        // Snapping can move the node left, so the distance is checked once more.
        if (this->x - deltax < prev)
            this->x = int(prev + deltax);
    }
    // A hidden node claims no place in its row.
    if (not_hidden())
        row(rows, lvl) = this->x;
    y = not_hidden() ? lvl * deltay : -deltay;
    moved = !not_hidden() || this->x != old_x;
    return this->x;
}

void TDisplayObject::positionChildren(std::vector<long> &rows, int x, int lvl, Extremes &out, int keep,
                                      int *children_min, int *children_max, int v, Reuse *reuse)
{
    int slots = 0, shift = 0;
    // A hidden node passes its own row on, so its descendants move up into it.
    const int next = not_hidden() ? lvl + 1 : lvl;
    for (TDisplayObject *c : children) {
        // A hidden child stands for its own shown descendants.
        const bool shown = c->not_hidden();
        const int cv = shown ? 1 : c->virtual_children();
        // The slots are centred on x: for x 100, spacing 40 and three slots they fall at 60, 100
        // and 140.
        int cx = (2 * x + 2 * slots * deltax - v * deltax + deltax) / 2 - shift;
        // Moves the request to the middle of the slots its descendants take.
        if (!shown)
            cx += ((cv - 1) * deltax) / 2;
        int r = c->position_mrk3(rows, cx, next, out, keep, reuse);
        // A child that ended left of its request pulls the next ones along by the same amount.
        if (r < cx)
            shift = cx - r;
        if (shown || cv != 0) {
            if (r > out.max_x)
                out.max_x = r, out.rightmost = c;
            if (r < out.min_x)
                out.min_x = r, out.leftmost = c;
            *children_max = std::max(*children_max, r);
            *children_min = std::min(*children_min, r);
        }
        slots += cv;
    }
}

int TDisplayObject::recentre_mrk3(int x, int cmax, int cmin, int keep) const
{
    if (!keep)
        x = std::clamp(x, cmin, std::max(cmin, cmax));
    int half = (cmax - cmin) / 2;
    if (x < cmin + half) {
        // With children at 0 and 80 and a threshold of 10, a node at 35 stays, but one at 25 moves
        // to 40.
        if (x + recentre_threshold < cmin + half)
            x = cmin + half;
    } else if (x > cmax - half) {
        if (x - recentre_threshold > cmax - half)
            x = cmax - half;
    }
    return x;
}

int TDisplayObject::quantizex(int x) const
{
    int h = deltax / 2;
    return h ? ((x - h) / h) * h : x;
}

void TDisplayObject::layout(TDisplayObject *root, int levels, int keep)
{
    // The level count is only a starting size, since deeper rows are added as they are reached.
    std::vector<long> rows(size_t(std::max(levels, 1)), kRowEmpty);
    Extremes out;
    // With keep the tree is laid out around the root's present x, otherwise around 0.
    root->position_mrk3(rows, keep ? root->x : 0, 0, out, keep);
}
