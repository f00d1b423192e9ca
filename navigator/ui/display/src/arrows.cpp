// Call arrows: the direction arithmetic, the geometry of arrows, heads and
// filter marks, and a drawn object's counts of the arrows drawn on it.
#include "navdisplay/arrows.h"
#include "navdisplay/dispobj.h"

#include <cmath>

namespace arrows {

namespace {

// Pi/8, so one step is 22.5 degrees and steps 0, 4, 8 and 12 stand for 0, 90, 180 and 270 degrees.
constexpr double kSector = 2.0 * kPi / 16.0;

// Offsets are cut towards zero after the product, as the arrows already
// drawn were; rounding would move an erase off its arrow.
int cut(double v) { return int(v); }

}  // namespace

double computeangle(int x1, int y1, int x2, int y2)
{
    // Two equal points have no direction between them; they count as angle 0.
    if (x1 == x2 && y1 == y2)
        return 0.0;
    // The angle lies between -pi and pi. The sign of y is kept as the caller has it, and the arrow
    // functions add the sine to y in the same sense; turning one of them over would mirror the
    // arrows.
    return std::atan2(double(y2 - y1), double(x2 - x1));
}

int quantizeangle(double angle)
{
    // Adding one turn is enough for what computeangle returns: -pi/2 becomes 3*pi/2, which is step
    // 12.
    if (angle < 0)
        angle += 2.0 * kPi;
    double q = std::fabs(angle / kSector);
    double whole = 0;
    double part = std::modf(q, &whole);
    // Rounds up to the next step unless the angle is within a thousandth above one, so
    // floating-point noise does not push pi/2 from 4 to 5. An angle of 0.5 gives q = 1.27 and step
    // 2. Just below zero the answer is 16, not 0: -0.01 gives q = 15.97.
    return int(part < 0.001 ? whole : std::ceil(q));
}

Segments head(int d, int hx, int hy, int length)
{
    const double a = d * kSector, quarter = kPi / 4;
    // Both strokes start at the tip and run back from it, 45 degrees to either side of the shaft.
    // The second reaches its side through the mirrored angle kPi - a, hence the plus in x. With d
    // = 0 and length 10 they end at (hx - 7, hy - 7) and (hx - 7, hy + 7).
    return {{hx, hy, hx - cut(length * std::cos(a + quarter)), hy - cut(length * std::sin(a + quarter))},
            {hx, hy, hx + cut(length * std::cos(kPi - a + quarter)), hy - cut(length * std::sin(kPi - a + quarter))}};
}

Segments source_arrow(int d, int cx, int cy, int w, int h, int length, int headLength)
{
    const double a = d * kSector, c = std::cos(a), s = std::sin(a);
    // The shaft starts on an ellipse with half the picture's width and height as radii, and the
    // head sits at its outer end. For d = 0, w = 32 and length 10 it runs from cx + 16 to cx + 26.
    const int rx = w / 2, ry = h / 2;
    const int ex = cx + cut((rx + length) * c), ey = cy + cut((ry + length) * s);
    Segments out{{cx + cut(rx * c), cy + cut(ry * s), ex, ey}};
    for (const Segment &stroke : head(d, ex, ey, headLength))
        out.push_back(stroke);
    return out;
}

Segments dest_arrow(int d, int cx, int cy, int w, int h, int length, int headLength)
{
    const double a = d * kSector, c = std::cos(a), s = std::sin(a);
    // The radii here are the whole width and height, each cut to a multiple of 3 by the integer
    // division: 32 becomes 30. The arrow lies on the side opposite to d and points at the object,
    // so d = 0 with length 10 runs from cx - 40 to a tip at cx - 30.
    const int rx = 3 * (w / 3), ry = 3 * (h / 3);
    const int tx = cx - cut(rx * c), ty = cy - cut(ry * s);
    Segments out = head(d, tx, ty, headLength);
    out.push_back({tx, ty, cx - cut((rx + length) * c), cy - cut((ry + length) * s)});
    return out;
}

namespace {

template <class Arrow>
Segments mark(Arrow arrow, int cx, int cy, int w, int h, int length, int headLength)
{
    // Gathers the arrows of steps 0, 4, 8 and 12 in one list. At three strokes an arrow, a mark is
    // 12 segments.
    Segments out;
    // The angles 0, pi/2, pi and -pi/2.
    for (double angle : {0.0, kPi / 2, kPi, -kPi / 2})
        for (const Segment &s : arrow(quantizeangle(angle), cx, cy, w, h, length, headLength))
            out.push_back(s);
    return out;
}

}  // namespace

Segments into_filter_mark(int cx, int cy, int w, int h, int length, int headLength)
{
    // Four arrows with their tips towards the object; the mark built from source_arrow points away
    // from it on the same four sides.
    return mark(dest_arrow, cx, cy, w, h, length, headLength);
}

Segments out_of_filter_mark(int cx, int cy, int w, int h, int length, int headLength)
{
    return mark(source_arrow, cx, cy, w, h, length, headLength);
}

}  // namespace arrows

// ---------------------------------------------------------------- a drawn object's counts

namespace {

// A direction indexes the count arrays directly, so a number outside them has to be turned away
// first.
bool valid(int dir) { return dir >= 0 && dir < arrows::kDirections; }

void draw(ArrowSink *sink, const arrows::Segments &lines, ArrowSink::Pen pen)
{
    // Without a sink the counts still change and only the drawing is left out.
    if (sink)
        sink->segments(lines, pen);
}

}  // namespace

void DisplayObject::initarrows()
{
    // Clears the counts without erasing anything, unlike remove_all_arrows. The class has a method
    // named arrows too, but a name before :: is looked up among namespaces, types and templates
    // only, so this is the namespace.
    for (int d = 0; d < arrows::kDirections; ++d)
        arrows_in[d] = arrows_out[d] = 0;
    into_filter_count = out_of_filter_count = 0;
    self_calls = 0;
}

int DisplayObject::in_arrows() const
{
    // The answer is 0 or 1, not the number of calls.
    for (int n : arrows_in)
        if (n)
            return 1;
    return 0;
}

int DisplayObject::out_arrows() const
{
    for (int n : arrows_out)
        if (n)
            return 1;
    return 0;
}

int DisplayObject::arrows() const
{
    // self_calls has no part in this answer.
    return in_arrows() || out_arrows() || into_filter_count || out_of_filter_count ? 1 : 0;
}

void DisplayObject::remap(int to, int from)
{
    if (!valid(to) || !valid(from))
        return;
    // The count replaces the one at the new direction and is not added to it: with 2 at to and 3
    // at from, to ends with 3. A zero at from leaves to as it was. Nothing is drawn here.
    for (int *counts : {arrows_in, arrows_out})
        if (counts[from])
            counts[to] = counts[from];
    arrows_in[from] = arrows_out[from] = 0;
}

void DisplayObject::arrow_picture_size(int *w, int *h) const
{
    if (bitmap) {
        bitmap->sizeOfImage(w, h);
        // A bitmap that reports 0 by 0 is treated like none at all; one side other than zero is
        // enough to accept it.
        if (*w || *h)
            return;
    }
    *w = max_bitmap_width, *h = max_bitmap_height;
}

namespace {

using Arrow = arrows::Segments (*)(int d, int cx, int cy, int w, int h, int length, int head);

// The arrow of a direction around the object's point (x, y).
arrows::Segments arrow_at(const DisplayObject &o, Arrow arrow, int dir, int x, int y)
{
    int w, h;
    // The size is asked for on each call, so an erase covers its arrow only while the picture size
    // and the length settings are those it was drawn with.
    o.arrow_picture_size(&w, &h);
    return arrow(dir, x, y, w, h, o.settings.arrow_length, o.settings.head_length);
}

// One more call in a direction: its arrow is drawn for the first.
void add_arrow(DisplayObject &o, int *counts, Arrow arrow, int dir, int ox, int oy, int sx, int sy, ArrowSink *sink,
               int no_draw)
{
    if (o.hidden() || !valid(dir))
        return;
    // The increment stands first so that the call is counted even with no_draw. Such an arrow then
    // waits for a redraw, because the next call takes the count to 2 and draws nothing.
    if (++counts[dir] == 1 && !no_draw)
        draw(sink, arrow_at(o, arrow, dir, o.x + ox + sx, o.y + oy + sy), ArrowSink::Blue);
}

// One call fewer: the arrow is erased where it was last drawn with the
// last call, or at once when the object moved in x (it would stay behind).
void del_arrow(DisplayObject &o, int *counts, Arrow arrow, int dir, int ox, int oy, int sx, int sy, ArrowSink *sink)
{
    if (o.hidden() || !valid(dir))
        return;
    // Stops at 0, so a removal without a matching call cannot make the count negative.
    if (counts[dir] > 0)
        --counts[dir];
    // With a count of 2 and x moved from 40 to 60, the count drops to 1 and the arrow at 40 is
    // erased; redraw shows the remaining call at 60.
    if (counts[dir] == 0 || o.x != o.old_x)
        draw(sink, arrow_at(o, arrow, dir, o.old_x + ox + sx, o.old_y + oy + sy), ArrowSink::Background);
}

// The into-filter (into) or out-of-filter mark of an object at (px, py).
arrows::Segments filter_mark(const DisplayObject &d, bool into, int px, int py)
{
    int w, h;
    d.arrow_picture_size(&w, &h);
    const DisplaySettings &s = d.settings;
    return into ? arrows::into_filter_mark(px, py, w, h, s.arrow_length, s.head_length)
                : arrows::out_of_filter_mark(px, py, w, h, s.arrow_length, s.head_length);
}

void add_mark(DisplayObject &o, int &count, bool into, int ox, int oy, int sx, int sy, ArrowSink *sink, int no_draw,
              int at_old)
{
    if (o.hidden())
        return;
    // count and into have to belong together, since one is counted and the other picks the shape.
    // at_old switches both coordinates to the position before the move.
    if (++count == 1 && !no_draw)
        draw(sink, filter_mark(o, into, (at_old ? o.old_x : o.x) + ox + sx, (at_old ? o.old_y : o.y) + oy + sy),
             ArrowSink::Blue);
}

void del_mark(DisplayObject &o, int &count, bool into, int ox, int oy, int sx, int sy, ArrowSink *sink, int redraw_all,
              int at_old)
{
    if (o.hidden())
        return;
    if (count > 0)
        --count;
    // The count has gone down already, so the redraw after the erase leaves out a mark that lost
    // its last call, but brings back at the present position one that was erased only because the
    // object moved.
    if (count == 0 || o.x != o.old_x) {
        draw(sink, filter_mark(o, into, (at_old ? o.old_x : o.x) + ox + sx, (at_old ? o.old_y : o.y) + oy + sy),
             ArrowSink::Background);
        // The erase cut through whatever crossed the mark.
        if (redraw_all)
            o.redraw(ox, oy, sx, sy, sink, false);
        else
            o.redraw_filtarrows(ox, oy, sx, sy, sink, false);
    }
}

}  // namespace

void DisplayObject::addinarrow(int dir, int ox, int oy, int sx, int sy, ArrowSink *sink, int no_draw)
{
    // Incoming calls pair arrows_in with dest_arrow, outgoing ones arrows_out with source_arrow.
    // Deleting, redrawing and remove_all_arrows use the same pairs; otherwise the background
    // strokes would not cover the blue ones.
    add_arrow(*this, arrows_in, arrows::dest_arrow, dir, ox, oy, sx, sy, sink, no_draw);
}

void DisplayObject::addoutarrow(int dir, int ox, int oy, int sx, int sy, ArrowSink *sink, int no_draw)
{
    add_arrow(*this, arrows_out, arrows::source_arrow, dir, ox, oy, sx, sy, sink, no_draw);
}

void DisplayObject::delinarrow(int dir, int ox, int oy, int sx, int sy, ArrowSink *sink)
{
    del_arrow(*this, arrows_in, arrows::dest_arrow, dir, ox, oy, sx, sy, sink);
}

void DisplayObject::deloutarrow(int dir, int ox, int oy, int sx, int sy, ArrowSink *sink)
{
    del_arrow(*this, arrows_out, arrows::source_arrow, dir, ox, oy, sx, sy, sink);
}

void DisplayObject::addintofilter(int ox, int oy, int sx, int sy, ArrowSink *sink, int no_draw, int at_old)
{
    add_mark(*this, into_filter_count, true, ox, oy, sx, sy, sink, no_draw, at_old);
}

void DisplayObject::addoutoffilter(int ox, int oy, int sx, int sy, ArrowSink *sink, int no_draw, int at_old)
{
    add_mark(*this, out_of_filter_count, false, ox, oy, sx, sy, sink, no_draw, at_old);
}

void DisplayObject::delintofilter(int ox, int oy, int sx, int sy, ArrowSink *sink, int redraw_all, int at_old)
{
    del_mark(*this, into_filter_count, true, ox, oy, sx, sy, sink, redraw_all, at_old);
}

void DisplayObject::deloutoffilter(int ox, int oy, int sx, int sy, ArrowSink *sink, int redraw_all, int at_old)
{
    del_mark(*this, out_of_filter_count, false, ox, oy, sx, sy, sink, redraw_all, at_old);
}

void DisplayObject::redraw(int ox, int oy, int sx, int sy, ArrowSink *sink, bool printing)
{
    const ArrowSink::Pen pen = printing ? ArrowSink::Plain : ArrowSink::Blue;
    int w, h;
    arrow_picture_size(&w, &h);
    const int cx = x + ox + sx, cy = y + oy + sy;
    // A direction gets one arrow however many calls it counts.
    for (int d = 0; d < arrows::kDirections; ++d) {
        if (arrows_in[d] > 0)
            draw(sink, arrows::dest_arrow(d, cx, cy, w, h, settings.arrow_length, settings.head_length), pen);
        if (arrows_out[d] > 0)
            draw(sink, arrows::source_arrow(d, cx, cy, w, h, settings.arrow_length, settings.head_length), pen);
    }
    redraw_filtarrows(ox, oy, sx, sy, sink, printing);
}

void DisplayObject::redraw_filtarrows(int ox, int oy, int sx, int sy, ArrowSink *sink, bool printing)
{
    const ArrowSink::Pen pen = printing ? ArrowSink::Plain : ArrowSink::Blue;
    if (into_filter_count)
        draw(sink, filter_mark(*this, true, x + ox + sx, y + oy + sy), pen);
    if (out_of_filter_count)
        draw(sink, filter_mark(*this, false, x + ox + sx, y + oy + sy), pen);
}

void DisplayObject::remove_all_arrows(int ox, int oy, int sx, int sy, ArrowSink *sink)
{
    int w, h;
    arrow_picture_size(&w, &h);
    // Erases at the present x and y, so it has to run before they change. With a null sink it just
    // clears the counts; self_calls stays.
    const int cx = x + ox + sx, cy = y + oy + sy;
    for (int d = 0; d < arrows::kDirections; ++d) {
        if (arrows_in[d] > 0)
            draw(sink, arrows::dest_arrow(d, cx, cy, w, h, settings.arrow_length, settings.head_length),
                 ArrowSink::Background);
        arrows_in[d] = 0;
        if (arrows_out[d] > 0)
            draw(sink, arrows::source_arrow(d, cx, cy, w, h, settings.arrow_length, settings.head_length),
                 ArrowSink::Background);
        arrows_out[d] = 0;
    }
    if (into_filter_count)
        draw(sink, filter_mark(*this, true, cx, cy), ArrowSink::Background);
    into_filter_count = 0;
    if (out_of_filter_count)
        draw(sink, filter_mark(*this, false, cx, cy), ArrowSink::Background);
    out_of_filter_count = 0;
}
