// The class node and its share of the lattice layout.
#include "navclasses/cnode.h"

#include "navclasses/lattice.h"

#include <algorithm>

namespace {
// Grows the column table with zeros as deeper levels appear. The reference lasts only until the
// next growth, so it must not be kept across a recursive call.
int &at(std::vector<int> &a, int d)
{
    if (d >= int(a.size()))
        a.resize(size_t(d) + 1, 0);
    return a[size_t(d)];
}
int read(const std::vector<int> &a, int d) { return d < int(a.size()) ? a[size_t(d)] : 0; }
}  // namespace

CDisplayObject::CDisplayObject(std::optional<std::string> text, int lvl, int shown, ClassLattice *owner,
                               long long id_of_class)
    : label(std::move(text)), lattice(owner), class_id(id_of_class)
{
    level = lvl;
    old_x = old_y = 32767;
    set_object_size_data();
    if (!shown)
        excluded(1);
}

void CDisplayObject::set_object_size_data()
{
    if (!lattice)
        return;
    const ClassBoxSizes &s = lattice->sizes();
    box_height = s.box_height;
    level_gap = s.level_gap;
    sibling_step = s.sibling_step;
    text_offset = (s.box_height - s.text_height) / 2;
}

// Readies the node for a new layout but keeps its links and level. position() skips a node still
// marked positioned, and calculate_xcoords() takes x == 0 as not yet set.
void CDisplayObject::reset()
{
    set_object_size_data();
    text_indent = box_width = 0;
    positioned = reordered = 0;
    x = y = 0;
    old_x = old_y = 32767;
    placing_parent = nullptr;
    message.clear();
}

int CDisplayObject::state_colour() const
{
    // In the order the highlights win when drawn one over the other.
    for (int f : {kNodeXref, kNodeExcluded, kNodeActive, kNodeSelected})
        if (has(f))
            return f;
    return 0;
}

void CDisplayObject::setup_derived()
{
    for (const std::string &name : base_names) {
        CDisplayObject *base = lattice->find(name);
        if (!base) {
            lattice->fault("cnode is null for base " + name);
            continue;
        }
        // A self-link would send the recursive walks over children round forever.
        if (base == this)
            continue;
        base->add_derived(this);
        add_base(base);
    }
}

// Fills skipped levels with dummies: a child at level 3 under a parent at level 0 gets dummies at
// 1 and 2. The level must not be below expected, which only grows. bases still names the real
// base, not the dummy.
void CDisplayObject::stretch(CDisplayObject *parent, int expected)
{
    if (level != expected && parent) {
        CDisplayObject *d = lattice->make_dummy(expected, class_id);
        auto it = std::find(parent->children.begin(), parent->children.end(), this);
        if (it != parent->children.end())
            *it = d;
        d->children.push_back(this);
        stretch(d, expected + 1);
        return;
    }
    for (size_t i = 0; i < children.size(); ++i)
        derived(i)->stretch(this, expected + 1);
}

void CDisplayObject::lattice_layout(std::vector<int> &depth_y, std::vector<int> &depth_width)
{
    // The y pass comes first because it also gathers the column widths that the x pass adds up.
    position(depth_y, depth_width, 0, 0);
    calculate_xcoords(depth_width, 0);
}

int CDisplayObject::position(std::vector<int> &depth_y, std::vector<int> &depth_width, int d, int start)
{
    const LatticeTuning &tune = lattice->tuning();
    const int step = sibling_step;
    long long yy = start;
    if (d == 0 && tune.vwidth) {
        std::fill(depth_width.begin(), depth_width.end(), -1);
        box_width = 0;
    }
    if (label)
        box_width = lattice->boxsize_in_pixels(*label);
    int prev = read(depth_y, d);
    // Columns fill towards smaller y: with the last box at 40 and a step of 20, a wish for 35
    // becomes 20.
    if (prev != kUnset && yy + step > prev)
        yy = (long long)prev - step;
    if (!children.empty()) {
        const int n = int(children.size());
        int m = n;
        for (size_t i = 0; i < children.size(); ++i) {
            if (derived(i)->positioned)
                --m;
            else
                derived(i)->placing_parent = this;
        }
        int k = m;
        long long sum = 0;
        // Indexed, since check_base_references() may reorder this very list while it is walked.
        for (int i = 0; i < n && i < int(children.size()); ++i) {
            CDisplayObject *c = derived(size_t(i));
            check_base_references(c);
            if (c->positioned)
                continue;
            if (m != n)
                --k;
            // Spreads the children evenly about yy, the first at the largest y: three with step 20
            // round 0 ask for 20, 0 and -20.
            long long cy = (2 * yy + (long long)(k - 2 * i - 1) * step) / 2;
            int r = c->position(depth_y, depth_width, d + 1, int(cy));
            if (r == kUnplacedY)
                --m;
            else
                sum += r;
        }
        // A dummy whose child was already placed through another parent ends here without a place,
        // and EdgeRouter passes over it.
        if (sum == 0)
            y = label ? int(yy) : kUnplacedY;
        else
            y = int(sum / m);
    } else {
        y = int(yy);
    }
    positioned = 1;
    // The marker of an unplaced dummy must stay out of the column, or it would displace the next
    // box there.
    if (y != kUnplacedY)
        at(depth_y, d) = y;
    // Levels the columns so that the next hierarchy starts clear of this one: 0, -20 and -60 all
    // become -60.
    if (d == 0 && tune.sep_hier) {
        int lowest = 2147483647;
        for (int v : depth_y)
            if (v != kUnset)
                lowest = std::min(lowest, v);
        std::fill(depth_y.begin(), depth_y.end(), lowest);
    }
    if (label && box_width > read(depth_width, d))
        at(depth_width, d) = box_width;
    return y;
}

void CDisplayObject::check_base_references(CDisplayObject *c)
{
    for (CDisplayObject *b : std::vector<CDisplayObject *>(c->bases)) {
        if (b == this)
            continue;
        // A base at level 0 has no parent list to be moved in, so it is only marked; deeper ones
        // are followed upwards.
        if (b->level == 0 && !b->positioned)
            b->reordered = 1;
        else if (b->level > 0)
            c->check_base_references(b);
    }
    for (CDisplayObject *g : bases) {
        auto &list = g->children;
        // Not found when stretch() put a dummy in this node's slot.
        if (std::find(list.begin(), list.end(), this) == list.end())
            continue;
        for (CDisplayObject *b : c->bases) {
            if (b == this || b->positioned)
                continue;
            auto ib = std::find(list.begin(), list.end(), b);
            if (ib == list.end())
                continue;
            long iB = ib - list.begin();
            long iP = std::find(list.begin(), list.end(), this) - list.begin();
            if (iB <= iP + 1)
                continue;
            if (static_cast<CDisplayObject *>(list[size_t(iP + 1)])->reordered)
                return;
            // Erasing first is sound because b lies beyond iP + 1, so this node's index holds:
            // with P second, A P B C becomes A P C B.
            list.erase(ib);
            b->reordered = 1;
            list.insert(list.begin() + iP + 1, b);
        }
    }
}

void CDisplayObject::calculate_xcoords(std::vector<int> &depth_width, int d)
{
    // Left edge of column d: widths 100 and 60 with a gap of 30 put column 2 at 220.
    long long base = (long long)d * level_gap;
    // A column no box has widened yet (only dummies, with one set of
    // widths for the whole canvas) counts as empty, not as its marker.
    for (int i = 0; i < d; ++i)
        base += read(depth_width, i) == kUnset ? 0 : read(depth_width, i);
    if (!lattice->tuning().old_xcomp) {
        if (x == 0)
            x = int(base);
        else if (base > x && label)
            propagate_deltax(d - 1, int(base - x));
    } else {
        if (d != 0 && read(depth_width, d) == -1)
            return;
        x = int(base);
    }
    for (size_t i = 0; i < children.size(); ++i)
        derived(i)->calculate_xcoords(depth_width, d + 1);
}

void CDisplayObject::propagate_deltax(int lvl, int dx)
{
    if (!placing_parent)
        return;
    CDisplayObject *top = placing_parent;
    // Climbs the parents that did the placing, not bases, as a class may have several bases but
    // was placed under one.
    while (top->placing_parent)
        top = top->placing_parent;
    top->add_deltax(lvl, dx);
}

void CDisplayObject::add_deltax(int lvl, int dx)
{
    for (size_t i = 0; i < children.size(); ++i)
        derived(i)->add_deltax(lvl, dx);
    // Levels up to lvl stay put: with lvl 1 and dx 40, only nodes at level 2 and beyond move by
    // 40.
    if (level > lvl)
        x += dx;
}
