// Call arrows on the object canvases. A call is not drawn as a line from
// caller to callee: each end gets a short arrow in the call's direction,
// the caller one leaving its picture, the callee one entering it. The
// directions are quantised to sixteen sectors (and a seventeenth counter,
// 16, for the angles just short of a full turn); a call between a shown and
// a hidden object is drawn as a filter mark on the shown end, four arrows
// into or out of its picture. This is the arithmetic and the geometry,
// apart from any window: the drawn object counts the arrows and hands the
// segments to its canvas (ArrowSink).
#pragma once

#include <vector>

namespace arrows {

// The angle constant of the drawing code: the directions of stored
// layouts and of the arrows already drawn were computed with it, so it is
// kept as it is rather than the exact value.
constexpr double kPi = 3.14159;
// Directions 0 (right) to 16; 4 points down, 8 left, 12 up (canvas y grows
// downwards). 16 points right like 0 but is counted apart.
constexpr int kDirections = 17;

// The angle from (x1, y1) to (x2, y2) as atan2 gives it; 0.0 for one point.
double computeangle(int x1, int y1, int x2, int y2);
// The direction of an angle: the sector it lies in, rounded up, with a
// thousandth of a sector's grace before a direction gives way to the next.
int quantizeangle(double angle);
// The direction from the caller's centre to the callee's.
inline int direction(int x1, int y1, int x2, int y2) { return quantizeangle(computeangle(x1, y1, x2, y2)); }

struct Segment {
    int x1, y1, x2, y2;
    bool operator==(const Segment &o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};
using Segments = std::vector<Segment>;

// An arrow head with its tip at (hx, hy) pointing in direction d: two
// strokes of `head` pixels.
Segments head(int d, int hx, int hy, int head);
// The arrow leaving a picture of w x h centred on (cx, cy): its shaft from
// the picture's edge `length` pixels outwards, then its head.
Segments source_arrow(int d, int cx, int cy, int w, int h, int length, int head);
// The arrow entering a picture: its head on the side facing the caller
// (the largest multiples of 3 of the size away), then its shaft.
Segments dest_arrow(int d, int cx, int cy, int w, int h, int length, int head);
// The filter marks: entering (into, calls from hidden objects) or leaving
// (out of, calls to hidden objects) arrows of directions 0, 4, 8 and 12.
Segments into_filter_mark(int cx, int cy, int w, int h, int length, int head);
Segments out_of_filter_mark(int cx, int cy, int w, int h, int length, int head);

}  // namespace arrows

// Where a drawn object's arrows are drawn: the canvas's port on the
// screen or a printer, or a recording in tests. Blue is the kit's colour 10
// (pure blue); Background the canvas's background pen; Plain the pen the
// printer port has (a printed arrow is not blue).
class ArrowSink {
public:
    enum Pen { Blue, Background, Plain };
    virtual ~ArrowSink() = default;
    virtual void segments(const arrows::Segments &lines, Pen pen) = 0;
};
