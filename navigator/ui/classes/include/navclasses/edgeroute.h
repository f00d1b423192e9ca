// The lines of the class lattice laid out so that each joins its own two
// boxes and passes under no other. A line leaves the middle of the base's
// right side and enters the middle of the derived class's left side; where
// the straight line between them would run behind a third box (a long edge
// through several layers, an edge to a class placed in another hierarchy,
// a column wider than the box it leaves) it runs along the free row of its
// own box or of a dummy's slot and crosses over in a column gap that no box
// stands in.
#pragma once

#include "navclasses/lattice.h"

#include <utility>
#include <vector>

struct RoutePoint {
    int x = 0, y = 0;
    bool operator==(const RoutePoint &o) const { return x == o.x && y == o.y; }
};

// One drawn edge: from a named class to the next named class down its
// chain of dummies, as a polyline in the lattice's coordinates (the node
// positions; the canvas adds its shift).
// The box of a node as drawn, with its shadow: from 2 pixels above and
// left of the node's point to its right and bottom shadow edge.
struct RouteBox {
    int left = 0, top = 0, right = 0, bottom = 0;   // inclusive
};

struct ClassEdge {
    const CDisplayObject *base = nullptr, *derived = nullptr;
    std::vector<RoutePoint> points;
    // The rectangle the line lies in: a part of the drawing exposed that
    // misses it needs nothing of the line.
    RouteBox bounds;
    // False when no way round was found and a box is crossed after all.
    bool clear = true;
};

class EdgeRouter {
public:
    // The obstacles: every placed named node of the lattice.
    explicit EdgeRouter(const ClassLattice &lattice);
    // The polyline of every edge the lattice draws.
    std::vector<ClassEdge> route_all() const;
    // Whether the segment meets the box of a node other than the two given.
    bool crosses(RoutePoint a, RoutePoint b, const CDisplayObject *skip1, const CDisplayObject *skip2) const;
    RouteBox box_of(const CDisplayObject *n) const;

private:
    struct Obstacle {
        RouteBox r;   // the box widened by the margin lines keep from it
        const CDisplayObject *node;
    };
    // Obstacles that meet the rectangle, the two given left out.
    void query(int l, int t, int r, int b, const CDisplayObject *skip1, const CDisplayObject *skip2,
               std::vector<const Obstacle *> &out) const;
    bool route_hop(const CDisplayObject *from, const CDisplayObject *to, std::vector<RoutePoint> &points) const;
    bool route_between(RoutePoint S, RoutePoint T, const CDisplayObject *from, const CDisplayObject *to,
                       std::vector<RoutePoint> &points) const;
    bool route_search(RoutePoint S, RoutePoint T, const CDisplayObject *from, const CDisplayObject *to,
                      std::vector<RoutePoint> &points) const;
    bool placed(const CDisplayObject *n) const;
    // How far a row is free from a point, right or left up to a limit.
    int free_right(RoutePoint p, int limit, const CDisplayObject *skip1, const CDisplayObject *skip2) const;
    int free_left(RoutePoint p, int limit, const CDisplayObject *skip1, const CDisplayObject *skip2) const;
    // The x intervals between left and right that no box meets over the
    // rows from y0 to y1, left to right.
    std::vector<std::pair<int, int>> free_strips(int left, int right, int y0, int y1, const CDisplayObject *skip1,
                                                 const CDisplayObject *skip2) const;

    int box_height;
    std::vector<Obstacle> obstacles;
    // A uniform grid over the drawing: the obstacles each cell meets.
    int cell = 64, min_cx = 0, min_cy = 0, cols = 0, rows = 0;
    std::vector<std::vector<int>> grid;
    const ClassLattice &lattice;
};
