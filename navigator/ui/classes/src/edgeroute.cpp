// Laying the lattice's lines out round the boxes they do not join.
#include "navclasses/edgeroute.h"

#include <views/vprint.h>

#include <algorithm>
#include <climits>

namespace {

// Lines keep a blank pixel between them and a box they pass (a line
// drawn along a box's edge would read as its frame): with the default
// spacing of the rows, five pixels from a shadow to the next frame, that
// leaves one row free between two boxes for a line to run along.
constexpr int kMargin = 1;
// The level leads at either end of a line, in pixels: out of the right
// side past the shadow, into the left side up to the frame.
constexpr int kLeadOut = 2, kLeadIn = 4;

// Whether the segment meets the rectangle (edges included).
bool segment_meets(RoutePoint a, RoutePoint b, const RouteBox &r)
{
    // Pixels are squares: the box reaches half a pixel beyond its edges;
    // a slanted line's pixels stray up to half a pixel more from it.
    const double e = a.x != b.x && a.y != b.y ? 1.0 : 0.5;
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    return clip_segment(x0, y0, x1, y1, r.left - e, r.top - e, r.right + e, r.bottom + e);
}

void append(std::vector<RoutePoint> &points, RoutePoint p)
{
    if (points.empty() || !(points.back() == p))
        points.push_back(p);
}

}  // namespace

bool EdgeRouter::placed(const CDisplayObject *n) const
{
    return n && n->positioned && n->y != CDisplayObject::kUnplacedY;
}

RouteBox EdgeRouter::box_of(const CDisplayObject *n) const
{
    return {n->x - 2, n->y - 2, n->x + n->box_width - 1, n->y + box_height - 1};
}

EdgeRouter::EdgeRouter(const ClassLattice &l) : box_height(l.sizes().box_height), lattice(l)
{
    for (auto &n : l.nodes()) {
        if (!placed(n.get()))
            continue;
        RouteBox b = box_of(n.get());
        obstacles.push_back({{b.left - kMargin, b.top - kMargin, b.right + kMargin, b.bottom + kMargin}, n.get()});
    }
    if (obstacles.empty())
        return;
    int max_x = INT_MIN, max_y = INT_MIN;
    min_cx = min_cy = INT_MAX;
    for (const Obstacle &o : obstacles) {
        min_cx = std::min(min_cx, o.r.left), min_cy = std::min(min_cy, o.r.top);
        max_x = std::max(max_x, o.r.right), max_y = std::max(max_y, o.r.bottom);
    }
    cols = (max_x - min_cx) / cell + 1;
    rows = (max_y - min_cy) / cell + 1;
    grid.assign(size_t(cols) * size_t(rows), {});
    for (size_t i = 0; i < obstacles.size(); ++i) {
        const RouteBox &r = obstacles[i].r;
        for (int cy = (r.top - min_cy) / cell; cy <= (r.bottom - min_cy) / cell; ++cy)
            for (int cx = (r.left - min_cx) / cell; cx <= (r.right - min_cx) / cell; ++cx)
                grid[size_t(cy) * size_t(cols) + size_t(cx)].push_back(int(i));
    }
}

void EdgeRouter::query(int l, int t, int r, int b, const CDisplayObject *skip1, const CDisplayObject *skip2,
                       std::vector<const Obstacle *> &out) const
{
    out.clear();
    if (grid.empty())
        return;
    int cx0 = std::max(0, (l - min_cx) / cell), cx1 = std::min(cols - 1, (r - min_cx) / cell);
    int cy0 = std::max(0, (t - min_cy) / cell), cy1 = std::min(rows - 1, (b - min_cy) / cell);
    if (l - min_cx < 0 && r - min_cx < 0)
        return;
    if (t - min_cy < 0 && b - min_cy < 0)
        return;
    for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx)
            for (int i : grid[size_t(cy) * size_t(cols) + size_t(cx)]) {
                const Obstacle &o = obstacles[size_t(i)];
                if (o.node == skip1 || o.node == skip2 || o.r.right < l || o.r.left > r || o.r.bottom < t ||
                    o.r.top > b)
                    continue;
                // An obstacle over several cells is met once: in the
                // first cell of the query that holds its top-left.
                int ox = std::max(cx0, (o.r.left - min_cx) / cell), oy = std::max(cy0, (o.r.top - min_cy) / cell);
                if (ox == cx && oy == cy)
                    out.push_back(&o);
            }
}

bool EdgeRouter::crosses(RoutePoint a, RoutePoint b, const CDisplayObject *skip1, const CDisplayObject *skip2) const
{
    std::vector<const Obstacle *> near;
    query(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), skip1, skip2, near);
    return std::any_of(near.begin(), near.end(), [&](const Obstacle *o) { return segment_meets(a, b, o->r); });
}

// One hop of an edge, from a node (named or a dummy) to the next, with its
// leads; the way between them is route_between's.
bool EdgeRouter::route_hop(const CDisplayObject *from, const CDisplayObject *to, std::vector<RoutePoint> &points) const
{
    RoutePoint S{from->x + from->box_width, from->y + box_height / 2};
    RoutePoint T{to->x, to->y + box_height / 2};
    // A line leaves a class's box and comes into one level with the
    // box's middle for a few pixels, however steep it runs between: it
    // meets the box at its side, never at a corner or the top, where it
    // would read as passing by. A dummy is passed through without one.
    const int out = from->dummy() ? 0 : kLeadOut, in = to->dummy() ? 0 : kLeadIn;
    RoutePoint S1{S.x + out, S.y}, T1{T.x - in, T.y};
    bool leads = T1.x - S1.x >= 2 && !crosses(S, S1, from, to) && !crosses(T1, T, from, to);
    if (leads && (out || in)) {
        append(points, S1);
        bool ok = route_between(S1, T1, from, to, points);
        append(points, T);
        return ok;
    }
    return route_between(S, T, from, to, points);
}

int EdgeRouter::free_right(RoutePoint p, int limit, const CDisplayObject *skip1, const CDisplayObject *skip2) const
{
    std::vector<const Obstacle *> near;
    query(p.x, p.y, limit, p.y, skip1, skip2, near);
    for (const Obstacle *o : near)
        limit = std::min(limit, o->r.left - 1);
    return limit;
}

int EdgeRouter::free_left(RoutePoint p, int limit, const CDisplayObject *skip1, const CDisplayObject *skip2) const
{
    std::vector<const Obstacle *> near;
    query(limit, p.y, p.x, p.y, skip1, skip2, near);
    for (const Obstacle *o : near)
        limit = std::max(limit, o->r.right + 1);
    return limit;
}

std::vector<std::pair<int, int>> EdgeRouter::free_strips(int left, int right, int y0, int y1,
                                                         const CDisplayObject *skip1,
                                                         const CDisplayObject *skip2) const
{
    std::vector<const Obstacle *> near;
    query(left, std::min(y0, y1), right, std::max(y0, y1), skip1, skip2, near);
    std::vector<std::pair<int, int>> taken, free;
    for (const Obstacle *o : near)
        taken.push_back({o->r.left, o->r.right});
    std::sort(taken.begin(), taken.end());
    int x = left;
    for (auto &[l, r] : taken) {
        if (l > x)
            free.push_back({x, l - 1});
        x = std::max(x, r + 1);
    }
    if (x <= right)
        free.push_back({x, right});
    return free;
}

// The straight line when it is clear; else along the row it leaves to a
// strip of the drawing that no box stands in over the rows between, across
// that strip to the row it enters on, and along that row; else through a
// free row between the boxes in the way. False (and the straight line)
// when none of these is clear.
bool EdgeRouter::route_between(RoutePoint S, RoutePoint T, const CDisplayObject *from, const CDisplayObject *to,
                               std::vector<RoutePoint> &points) const
{
    if (!crosses(S, T, from, to)) {
        append(points, T);
        return true;
    }
    if (T.x <= S.x)
        return route_search(S, T, from, to, points);
    // How far the row left and the row entered are free.
    const int maxRight = free_right(S, T.x, from, to), minLeft = free_left(T, S.x, from, to);
    // Along the row left to a strip free over the rows between, across
    // it, and along the row entered: the strip nearest the box entered
    // first, so that the line runs along its own row for the most part,
    // as a layered drawing reads.
    std::vector<std::pair<int, int>> free = free_strips(S.x, T.x, S.y, T.y, from, to);
    for (auto it = free.rbegin(); it != free.rend(); ++it) {
        int a = it->first, b = it->second;
        if (a > maxRight || b < minLeft)
            continue;
        append(points, {a, S.y});
        append(points, {b, T.y});
        append(points, T);
        return true;
    }
    // No strip joins the two rows (an edge past columns whose boxes stand
    // in both rows): down a strip to a row free between the boxes of the
    // columns in the way, along it, and down another strip to the row
    // entered. The rows tried are those just clear of the boxes near
    // the line, the nearest to its middle first.
    std::vector<const Obstacle *> near;
    const int reach = 6 * box_height, ymid = (S.y + T.y) / 2;
    query(S.x, std::min(S.y, T.y) - reach, T.x, std::max(S.y, T.y) + reach, from, to, near);
    std::vector<int> rows;
    for (const Obstacle *o : near)
        rows.push_back(o->r.top - 1), rows.push_back(o->r.bottom + 1);
    std::sort(rows.begin(), rows.end(), [&](int a, int b) { return std::abs(a - ymid) < std::abs(b - ymid); });
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() > 64)
        rows.resize(64);
    for (int yc : rows) {
        for (const auto &first : free_strips(S.x, T.x, S.y, yc, from, to)) {
            if (first.first > maxRight)
                break;
            const int a1 = first.first, b1 = first.second;
            const int corridor = free_right({b1, yc}, T.x, from, to);
            std::vector<std::pair<int, int>> second = free_strips(b1, T.x, yc, T.y, from, to);
            for (auto it = second.rbegin(); it != second.rend(); ++it) {
                const int a2 = std::max(it->first, b1), b2 = it->second;
                if (a2 > corridor || b2 < minLeft || a2 > b2)
                    continue;
                append(points, {a1, S.y});
                append(points, {b1, yc});
                append(points, {a2, yc});
                append(points, {b2, T.y});
                append(points, T);
                return true;
            }
        }
    }
    return route_search(S, T, from, to, points);
}

// The last way: the shortest path on a grid of small cells round every
// box between the two points (the columns of hierarchies laid out with
// widths of their own leave no one strip or row free across them), pulled
// straight wherever a straight piece is clear.
bool EdgeRouter::route_search(RoutePoint S, RoutePoint T, const CDisplayObject *from, const CDisplayObject *to,
                              std::vector<RoutePoint> &points) const
{
    // Wide: the way round may lead past the wide boxes of several columns,
    // or down the drawing's free left margin (the canvas shows 20 pixels
    // left of the first column).
    const int pad = 4 * box_height, wide = 600;
    const int x0 = std::max(std::min(S.x, T.x) - wide, -16), y0 = std::min(S.y, T.y) - pad;
    const int x1 = std::max(S.x, T.x) + wide, y1 = std::max(S.y, T.y) + pad;
    int c = 3;
    while ((long long)((x1 - x0) / c + 1) * ((y1 - y0) / c + 1) > 4000000)
        c *= 2;
    const int w = (x1 - x0) / c + 1, h = (y1 - y0) / c + 1;
    std::vector<char> blocked(size_t(w) * size_t(h), 0);
    std::vector<const Obstacle *> near;
    query(x0, y0, x0 + w * c, y0 + h * c, from, to, near);
    // A cell is blocked when it comes within two pixels of a box: the
    // pieces pulled straight through the free ones then stay clear. (A
    // coarser grid, for an edge across much of a large drawing, may find
    // no way where a finer one would.)
    for (const Obstacle *o : near)
        for (int cy = std::max(0, (o->r.top - 2 - y0) / c); cy < h && y0 + cy * c <= o->r.bottom + 2; ++cy)
            for (int cx = std::max(0, (o->r.left - 2 - x0) / c); cx < w && x0 + cx * c <= o->r.right + 2; ++cx)
                blocked[size_t(cy) * size_t(w) + size_t(cx)] = 1;
    auto cell = [&](RoutePoint p) { return std::pair<int, int>{(p.x - x0) / c, (p.y - y0) / c}; };
    auto [sx, sy] = cell(S);
    auto [tx, ty] = cell(T);
    std::vector<int> came(blocked.size(), -1);
    std::vector<int> todo{sy * w + sx};
    came[size_t(todo[0])] = todo[0];
    blocked[size_t(ty * w + tx)] = 0;
    for (size_t i = 0; i < todo.size() && came[size_t(ty * w + tx)] < 0; ++i) {
        const int at = todo[i], ax = at % w, ay = at / w;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = ax + dx, ny = ay + dy;
                if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= w || ny >= h)
                    continue;
                const size_t n = size_t(ny) * size_t(w) + size_t(nx);
                // No corner cut between two blocked cells.
                if (blocked[n] || came[n] >= 0 ||
                    (dx && dy && (blocked[size_t(ay) * size_t(w) + size_t(nx)] || blocked[size_t(ny) * size_t(w) + size_t(ax)])))
                    continue;
                came[n] = at;
                todo.push_back(int(n));
            }
    }
    if (came[size_t(ty * w + tx)] < 0) {
        append(points, T);
        return false;
    }
    std::vector<RoutePoint> path{T};
    for (int at = came[size_t(ty * w + tx)]; at != sy * w + sx; at = came[size_t(at)])
        path.push_back({x0 + (at % w) * c + c / 2, y0 + (at / w) * c + c / 2});
    path.push_back(S);
    std::reverse(path.begin(), path.end());
    // Pulled straight: from each point on to the farthest one a clear
    // straight piece reaches.
    size_t k = 0;
    while (k + 1 < path.size()) {
        size_t j = k + 1;
        while (j + 1 < path.size() && !crosses(path[k], path[j + 1], from, to))
            ++j;
        if (crosses(path[k], path[j], from, to)) {
            append(points, T);
            return false;
        }
        append(points, path[j]);
        k = j;
    }
    return true;
}

std::vector<ClassEdge> EdgeRouter::route_all() const
{
    std::vector<ClassEdge> out;
    for (auto &n : lattice.nodes()) {
        if (!placed(n.get()))
            continue;
        for (size_t i = 0; i < n->children.size(); ++i) {
            // The chain down to the next named class; a dummy the layout
            // left without a place is passed over.
            std::vector<const CDisplayObject *> hops{n.get()};
            const CDisplayObject *t = n->derived(i);
            while (t && t->dummy()) {
                if (placed(t))
                    hops.push_back(t);
                t = t->children.empty() ? nullptr : t->derived(0);
            }
            if (!placed(t))
                continue;
            hops.push_back(t);
            ClassEdge e;
            e.base = n.get();
            e.derived = t;
            e.points.push_back({n->x + n->box_width, n->y + box_height / 2});
            for (size_t k = 0; k + 1 < hops.size(); ++k)
                e.clear = route_hop(hops[k], hops[k + 1], e.points) && e.clear;
            e.bounds = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
            for (const RoutePoint &p : e.points)
                e.bounds = {std::min(e.bounds.left, p.x), std::min(e.bounds.top, p.y), std::max(e.bounds.right, p.x),
                            std::max(e.bounds.bottom, p.y)};
            out.push_back(std::move(e));
        }
    }
    return out;
}
