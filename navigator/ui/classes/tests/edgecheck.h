// Whether the lattice's lines join their own two boxes and pass under no
// other, worked out pixel by pixel along each drawn segment (as the server
// draws a line: every point the segment steps through), independently of
// the router's own geometry.
#pragma once

#include <navclasses/edgeroute.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace edgecheck {

inline bool placed(const CDisplayObject *n) { return n->positioned && n->y != CDisplayObject::kUnplacedY; }

// The first fault of an edge ("" when none): a line that does not start at
// the middle of its base's right side or end at the middle of its derived
// class's left side, or a point of it inside or next to a box (with its
// shadow) other than the two it joins.
inline std::string fault(const ClassLattice &l, const ClassEdge &e)
{
    const int h = l.sizes().box_height;
    const CDisplayObject *b = e.base, *d = e.derived;
    const std::string name = *b->label + " -> " + *d->label;
    if (e.points.size() < 2)
        return name + ": no line";
    if (e.points.front().x != b->x + b->box_width || e.points.front().y != b->y + h / 2)
        return name + ": does not leave the middle of the base's right side";
    if (e.points.back().x != d->x || e.points.back().y != d->y + h / 2)
        return name + ": does not reach the middle of the derived class's left side";
    for (size_t k = 0; k + 1 < e.points.size(); ++k) {
        int x0 = e.points[k].x, y0 = e.points[k].y, x1 = e.points[k + 1].x, y1 = e.points[k + 1].y;
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        for (int err = dx + dy;;) {
            for (auto &n : l.nodes()) {
                if (!placed(n.get()) || n.get() == b || n.get() == d)
                    continue;
                // The pixels next to a box count as its: a line along its
                // edge reads as its frame.
                if (x0 >= n->x - 3 && x0 <= n->x + n->box_width && y0 >= n->y - 3 && y0 <= n->y + h)
                    return name + ": passes under or along " + *n->label + " at " + std::to_string(x0) + "," +
                           std::to_string(y0);
            }
            if (x0 == x1 && y0 == y1)
                break;
            int e2 = 2 * err;
            if (e2 >= dy)
                err += dy, x0 += sx;
            if (e2 <= dx)
                err += dx, y0 += sy;
        }
    }
    return "";
}

// Every fault of the lattice's lines, one a line.
inline std::string faults(const ClassLattice &l, const std::vector<ClassEdge> &edges)
{
    std::string out;
    for (const ClassEdge &e : edges) {
        std::string f = fault(l, e);
        if (!f.empty())
            out += f + "\n";
    }
    return out;
}

// The lines as a lattice drew them before they were laid out: straight
// from a class to the next named class down its chain of dummies.
inline std::vector<ClassEdge> straight(const std::vector<ClassEdge> &routed)
{
    std::vector<ClassEdge> out = routed;
    for (ClassEdge &e : out)
        e.points = {e.points.front(), e.points.back()};
    return out;
}

}  // namespace edgecheck
