// The function node: links, recursion copies and its share of the layout.
#include "navcalltree/fdisplayobject.h"

#include "navcalltree/ctgraph.h"

#include "ctlists.h"

#include <algorithm>
#include <unordered_set>

namespace {
// Level tables: an entry past the end reads 0 and is added on writing.
int &at(std::vector<int> &a, int level)
{
    // Growing the table may move it, so the reference returned holds only until the next growth.
    if (level >= int(a.size()))
        a.resize(size_t(level) + 1, 0);
    return a[size_t(level)];
}
int read(const std::vector<int> &a, int level) { return level < int(a.size()) ? a[size_t(level)] : 0; }

// Returned by reference from function_name_for_display, so it has to outlive the call.
const std::string kNoText;
}  // namespace

FDisplayObject::FDisplayObject(std::optional<std::string> full, std::optional<std::string> plain, int show, int lvl,
                               CallTreeGraph *owner, long long id, int lib)
    : graph(owner), function_id(full ? id : -1), library(lib), name(std::move(full)), plain_name(std::move(plain)),
      show_parameters(show)
{
    // A node without a full name is a dummy and has no plain name either. A full name given alone
    // serves as both, so plain_name can be dereferenced whenever name is set.
    if (!name)
        plain_name.reset();
    else if (!plain_name)
        plain_name = name;
    level = lvl;
    old_x = old_y = 32767;
    set_object_size_data();
}

FDisplayObject::FDisplayObject() { old_x = old_y = 32767; }

// The node owns its recursion copy; the callers that link to the copy do not.
FDisplayObject::~FDisplayObject() { delete copy_for_recursion; }

void FDisplayObject::set_object_size_data()
{
    if (!graph)
        return;
    box_height = graph->box_height;
    row_gap = graph->row_gap;
    column_gap = graph->column_gap;
    // Centres the text in the box: height 20 and text 14 give an offset of 3.
    text_offset = (graph->box_height - graph->text_height) / 2;
}

// Clears what one layout left behind but keeps links, level and state. The zeros matter: position
// skips a node still marked positioned, stretch does not descend again from one marked stretched,
// and calculate_xcoords takes an x of 0 as not yet set.
void FDisplayObject::reset()
{
    set_object_size_data();
    width = 0;
    x = y = 0;
    old_x = old_y = 32767;
    positioned = 0;
    referenced_more_than_once = 0;
    layout_parent = nullptr;
    stretched = 0;
    message.clear();
    if (copy_for_recursion)
        copy_for_recursion->reset();
}

size_t FDisplayObject::hash() const { return std::hash<std::string>()(name ? *name : kNoText); }

const std::string &FDisplayObject::function_name_for_display() const
{
    if (!name)
        return kNoText;
    return show_parameters ? *name : *plain_name;
}

void FDisplayObject::selected(int on)
{
    // Only this bit changes, so a node can be selected and shown at once. The recursion copy
    // follows, as it stands for the same function.
    state = on ? state | kFNodeSelected : state & ~kFNodeSelected;
    if (copy_for_recursion)
        copy_for_recursion->selected(on);
}

void FDisplayObject::xreference(int on)
{
    state = on ? state | kFNodeShown : state & ~kFNodeShown;
    if (copy_for_recursion)
        copy_for_recursion->xreference(on);
}

int FDisplayObject::state_colour() const
{
    // Shown is tested first and wins when both bits are set.
    if (has(kFNodeShown))
        return kFNodeShown;
    if (has(kFNodeSelected))
        return kFNodeSelected;
    return 0;
}

std::vector<std::pair<int, int>> FDisplayObject::roundrect_points(int px, int py) const
{
    const int w = width, h = box_height, c = corner();
    // Eight corners of the octagon, then the first again to close the outline.
    return {{px + c, py},     {px + w - c, py},     {px + w, py + c}, {px + w, py + h - c},
            {px + w - c, py + h}, {px + c, py + h}, {px, py + h - c}, {px, py + c},
            {px + c, py}};
}

std::pair<int, int> FDisplayObject::text_position(int px, int py, int print_scale) const
{
    if (print_scale <= 0)
        return {px + corner(), py + text_offset - 2};
    // The printed margin is a tenth of the scale, held between 5 and 10: 30 gives 5, 75 gives 7,
    // 150 gives 10.
    int m = std::clamp(print_scale * 10 / 100, 5, 10);
    int d = print_scale < 75 ? 2 : 1;
    return {px + m, py + text_offset - d};
}

std::array<int, 4> FDisplayObject::line_to(const FDisplayObject *callee, int ox, int oy) const
{
    const int half = box_height / 2;
    // Joins the middle of this box's right side to the middle of the callee's left side; getline
    // uses the nodes' own y instead.
    return {x + ox + width, y + oy + half, callee->x + ox, callee->y + oy + half};
}

std::array<int, 4> FDisplayObject::getline(const FDisplayObject *callee, int ox, int oy) const
{
    return {x + ox + width, y + oy, callee->x + ox, callee->y + oy};
}

bool FDisplayObject::onscreen(int ox, int oy, int left, int top, int w, int h) const
{
    const int X = x + ox, Y = y + oy;
    // Tests the node's own point, not the whole box; points on the edges count as inside.
    return left <= X && X <= left + w && top <= Y && Y <= top + h;
}

int FDisplayObject::boxsize_in_pixels(const std::string &text) const
{
    // The two extra letters leave room beside the name.
    return graph ? graph->text_width_of(text + "XX") : 0;
}

// --- links ---

int FDisplayObject::dummies_to_child(const FDisplayObject *n) const
{
    if (!n || !n->name)
        return 0;
    // Descends only through nameless nodes, so it finds n as a direct callee or behind a chain of
    // dummies, but not behind another function. Names are compared, not pointers, so a recursion
    // copy matches its original.
    for (TDisplayObject *t : children) {
        auto *c = static_cast<FDisplayObject *>(t);
        if (c->name ? *c->name == *n->name : c->dummies_to_child(n))
            return 1;
    }
    return 0;
}

int FDisplayObject::dummies_to_parent(const FDisplayObject *n) const
{
    if (!n || !n->name)
        return 0;
    for (FDisplayObject *c : callers)
        if (c->name ? *c->name == *n->name : c->dummies_to_parent(n))
            return 1;
    return 0;
}

int FDisplayObject::recursive_children(const FDisplayObject *n) const
{
    const FDisplayObject *copy = n->copy_for_recursion;
    if (!copy)
        return 1;
    // Returns 1 when a link to n may be added, 0 when n's recursion copy already stands here for
    // it. Without this test, adding the call again would bring back the cycle that was cut.
    return holds(children, copy) || dummies_to_child(copy) ? 0 : 1;
}

int FDisplayObject::recursive_callers(const FDisplayObject *n) const
{
    const FDisplayObject *copy = copy_for_recursion;
    if (!copy)
        return 1;
    // The same test from the callee's side: 0 when n already calls this node's copy.
    return holds(copy->callers, n) || copy->dummies_to_parent(n) ? 0 : 1;
}

int FDisplayObject::add_calls(FDisplayObject *callee)
{
    // Each direction is tested by itself, so a link present on one side only is completed. The
    // result is 1 if either list grew.
    int added = 0;
    if (!holds(children, callee) && !dummies_to_child(callee) && recursive_children(callee)) {
        children.push_back(callee);
        added = 1;
    }
    if (!holds(callee->callers, this) && !callee->dummies_to_parent(this) && callee->recursive_callers(this)) {
        callee->callers.push_back(this);
        added = 1;
    }
    return added;
}

int FDisplayObject::add_caller(FDisplayObject *caller)
{
    int added = 0;
    if (!holds(callers, caller) && !dummies_to_parent(caller) && recursive_callers(caller)) {
        callers.push_back(caller);
        added = 1;
    }
    if (!holds(caller->children, this) && !caller->dummies_to_child(this) && caller->recursive_children(this)) {
        caller->children.push_back(this);
        added = 1;
    }
    return added;
}

void FDisplayObject::remove_calls(FDisplayObject *callee)
{
    // Both lists have to change together, since the layout walks down through children and up
    // through callers. A link that runs through dummies is not followed.
    erase(children, callee);
    erase(callee->callers, this);
}

void FDisplayObject::remove_caller(FDisplayObject *caller)
{
    erase(callers, caller);
    erase(caller->children, this);
}

FDisplayObject *FDisplayObject::get_object(const FDisplayObject *other) const
{
    // Looks the function up by name in this node's graph; null without a graph or for a nameless
    // node.
    return graph && other && other->name ? graph->getobject(*other->name) : nullptr;
}

// --- recursion ---

void FDisplayObject::vizo_for_recursion(std::vector<FDisplayObject *> &path, FDisplayObject *parent, int stamp)
{
    // A node met while still on the path closes a cycle. With f calling g and g calling f, the
    // walk comes back to f with g as parent: that link is cut and g calls f's copy instead. The
    // node has one copy, shared by its cut callers.
    if (parent && on_path) {
        parent->remove_calls(this);
        remove_caller(parent);
        if (!copy_for_recursion) {
            auto *copy = new FDisplayObject(name, plain_name, show_parameters, level + 1, graph, function_id, library);
            copy->is_recursion_copy = 1;
            set_copy_for_recursion(copy);
        }
        parent->add_calls(copy_for_recursion);
        copy_for_recursion->add_caller(parent);
        return;
    }
    // Every cycle through a node walked to the end in this pass was cut
    // then: walking it again from another path finds nothing more.
    if (walked == stamp)
        return;
    path.push_back(this);
    on_path = 1;
    // Runs from the end because a cut erases the child at i and appends the copy, which leaves the
    // indices below i in place.
    for (size_t i = children.size(); i-- > 0;)
        if (i < children.size())
            callee(i)->vizo_for_recursion(path, this, stamp);
    path.pop_back();
    on_path = 0;
    walked = stamp;
}

void FDisplayObject::set_copy_for_recursion(FDisplayObject *copy)
{
    // Takes ownership: a different earlier copy is deleted, while passing the same pointer again
    // changes nothing.
    if (copy_for_recursion && copy_for_recursion != copy)
        delete copy_for_recursion;
    copy_for_recursion = copy;
}

// --- layout ---

void FDisplayObject::stretch(FDisplayObject *parent, int lvl)
{
    if (lvl == level) {
        // A node reached again by another call was stretched the first
        // time: its callees' levels do not depend on the way in.
        if (stretched)
            return;
        stretched = 1;
        // Children may be swapped for dummies during this loop, but in place, so the size and the
        // indices hold.
        for (size_t i = 0; i < children.size(); ++i)
            callee(i)->stretch(this, lvl + 1);
        return;
    }
    if (!parent)
        return;
    // The call skips a column, so a dummy fills it and the walk goes on one level deeper. A parent
    // on level 0 and a callee on level 3 get dummies on 1 and 2. The callee's level must not be
    // below lvl, as only equality ends the recursion.
    FDisplayObject *d = graph->make_dummy(lvl);
    // Replacing instead of erasing and appending keeps the callee's place in the parent's order.
    std::replace(parent->children.begin(), parent->children.end(), static_cast<TDisplayObject *>(this),
                 static_cast<TDisplayObject *>(d));
    d->children.push_back(this);
    std::replace(callers.begin(), callers.end(), parent, d);
    d->callers.push_back(parent);
    stretch(d, lvl + 1);
}

void FDisplayObject::lattice_layout(std::vector<int> &level_y, std::vector<int> &level_width)
{
    if (graph)
        graph->begin_root_pass();
    // Has to finish before calculate_xcoords, which adds up the column widths gathered here.
    position(level_y, level_width, 0, 0);
    if (graph)
        graph->begin_root_pass();
    calculate_xcoords(level_width, 0);
}

void FDisplayObject::reset_width(std::vector<int> &level_width)
{
    // Starting at -1 lets even a dummy of width 0 register in its column.
    std::fill(level_width.begin(), level_width.end(), -1);
    width = 0;
}

int FDisplayObject::position(std::vector<int> &level_y, std::vector<int> &level_width, int lvl, int py)
{
    const int g = row_gap;
    long long yy = py;
    if (lvl == 0)
        reset_width(level_width);
    if (name)
        width = boxsize_in_pixels(function_name_for_display());
    int p = read(level_y, lvl);
    // Nodes of a level are stacked towards smaller y, at least row_gap apart. With the last one at
    // 100, a gap of 30 and a wish for 90, this node goes to 70.
    if (p != kUnset && p < yy + g)
        yy = (long long)p - g;
    if (!children.empty()) {
        const int n = int(children.size());
        int u = 0;
        for (TDisplayObject *t : children) {
            auto *c = static_cast<FDisplayObject *>(t);
            if (!c->positioned) {
                ++u;
                // These links form the tree that propagate_deltax climbs.
                c->layout_parent = this;
            }
        }
        int m = u;
        long long sum = 0;
        const bool compact = graph && graph->settings.CompactView;
        for (int k = 0; k < n && k < int(children.size()); ++k) {
            const int i = compact ? k : int(children.size()) - 1 - k;
            // Fetched afresh each turn, since the call below can reorder this very list.
            FDisplayObject *c = callee(size_t(i));
            check_caller_references(c);
            if (c->positioned)
                continue;
            if (u != n)
                --m;
            // Spreads the children around yy. Three unplaced ones with yy 100 and a gap of 40 get
            // 140, 100 and 60 for i = 0, 1 and 2.
            long long cy = (2 * yy + (long long)m * g - 2LL * i * g - g) / 2;
            sum += c->position(level_y, level_width, lvl + 1, int(cy));
        }
        // The mean of the children placed here, so the node sits level with their middle. If none
        // was left to place, it keeps yy.
        y = sum != 0 && u != 0 ? int(sum / u) : int(yy);
    } else {
        y = int(yy);
    }
    positioned = 1;
    at(level_y, lvl) = y;
    // Once a root is done, its whole tree becomes the limit for the next root on each level.
    if (lvl == 0)
        set_to_max_value(level_y);
    if (width > read(level_width, lvl))
        at(level_width, lvl) = width;
    return y;
}

void FDisplayObject::set_to_max_value(std::vector<int> &level_y)
{
    // Despite the name this takes the smallest y in use: 50, 20 and 80 all become 20.
    int lowest = 2147483647;
    for (int v : level_y)
        if (v != kUnset)
            lowest = std::min(lowest, v);
    std::fill(level_y.begin(), level_y.end(), lowest);
}

// Walking up from a callee through its callers: roots still to be placed
// that call into this subtree are marked to come next, and siblings that
// share the callee are moved next to this node. Each pair of a node and a
// caller is walked once while one root is placed: walking every path up
// a shared graph again would take exponential time, and the roots still
// to be placed stay so until this root is done.
void FDisplayObject::check_caller_references(FDisplayObject *child)
{
    const size_t n = child->callers.size();
    const int pass = graph ? graph->root_pass() : 0;
    // One stamp per caller, at the same index as in callers; a pass of 0 turns the stamps off.
    if (pass && child->caller_walks.size() < n)
        child->caller_walks.resize(n, 0);
    for (size_t k = 0; k < child->callers.size(); ++k) {
        FDisplayObject *caller = child->callers[k];
        if (caller == this)
            continue;
        if (caller->level == 0 && !caller->positioned) {
            caller->referenced_more_than_once = 1;
        } else if (caller->level != 0) {
            // The caller lists do not change while a root is placed.
            if (pass && k < child->caller_walks.size()) {
                if (child->caller_walks[k] == pass)
                    continue;
                child->caller_walks[k] = pass;
            }
            // The roles shift one step up: the caller's own callers are examined next.
            child->check_caller_references(caller);
        }
    }
    for (FDisplayObject *q : callers) {
        std::vector<TDisplayObject *> &list = q->children;
        if (!holds(list, this))
            continue;
        for (size_t k = 0; k < n && k < child->callers.size(); ++k) {
            FDisplayObject *c = child->callers[k];
            if (c == this || c->positioned)
                continue;
            auto ic = std::find(list.begin(), list.end(), static_cast<TDisplayObject *>(c));
            if (ic == list.end())
                continue;
            long i = ic - list.begin();
            long j = std::find(list.begin(), list.end(), static_cast<TDisplayObject *>(this)) - list.begin();
            // Already before this node or right after it, so there is nothing to move.
            if (i <= j + 1)
                continue;
            // The place next to this node is held by a sibling marked earlier, which keeps it.
            if (static_cast<FDisplayObject *>(list[size_t(j + 1)])->referenced_more_than_once)
                return;
            if (graph && graph->keep_order)
                return;
            // The sibling lies beyond j + 1, so erasing it does not shift j. With this node a in
            // a, b, c, d and d sharing the callee, the list becomes a, d, b, c.
            list.erase(ic);
            c->referenced_more_than_once = 1;
            list.insert(list.begin() + j + 1, c);
        }
    }
}

void FDisplayObject::calculate_xcoords(std::vector<int> &level_width, int lvl)
{
    // Reached again by another path of this root's tree: every path to a
    // node has the same length once the graph is stretched, so the column
    // and everything below were settled the first time.
    if (graph && graph->root_pass() && xpass == graph->root_pass())
        return;
    if (graph)
        xpass = graph->root_pass();
    // A column starts after the widths and gaps of those before it: level 2 with a gap of 40 and
    // widths of 100 and 60 starts at 240.
    long long want = (long long)lvl * column_gap;
    for (int i = 0; i < lvl; ++i)
        want += read(level_width, i);
    if (x == 0)
        x = int(want);
    else if (want > x)
        propagate_deltax(lvl - 1, int(want - x));
    for (size_t i = 0; i < children.size(); ++i)
        callee(i)->calculate_xcoords(level_width, lvl + 1);
}

void FDisplayObject::propagate_deltax(int lvl, int dx)
{
    if (!layout_parent)
        return;
    // Climbs to the root, because the shift has to reach the whole column and not just this
    // branch.
    FDisplayObject *top = layout_parent;
    while (top->layout_parent)
        top = top->layout_parent;
    top->add_deltax(lvl, dx);
}

// Every node of the tree below moves once, however many calls lead to it
// (moving it once per path would pull shared callees out of their
// column and take exponential time).
void FDisplayObject::add_deltax(int lvl, int dx)
{
    std::vector<FDisplayObject *> todo{this};
    std::unordered_set<FDisplayObject *> seen{this};
    while (!todo.empty()) {
        FDisplayObject *n = todo.back();
        todo.pop_back();
        for (size_t i = 0; i < n->children.size(); ++i)
            if (seen.insert(n->callee(i)).second)
                todo.push_back(n->callee(i));
        // The level decides only who moves; the walk still passes through nodes that stay.
        if (n->level > lvl)
            n->x += dx;
    }
}

// Each node of the subtree once, whatever the number of paths to it.
void FDisplayObject::resetbeendrawn()
{
    std::vector<FDisplayObject *> todo{this};
    std::unordered_set<FDisplayObject *> seen{this};
    while (!todo.empty()) {
        FDisplayObject *n = todo.back();
        todo.pop_back();
        n->been_drawn = 0;
        // A leaf has only been_drawn cleared and keeps its referenced_more_than_once mark.
        if (n->children.empty())
            continue;
        n->referenced_more_than_once = 0;
        for (size_t i = 0; i < n->children.size(); ++i)
            if (seen.insert(n->callee(i)).second)
                todo.push_back(n->callee(i));
    }
}
