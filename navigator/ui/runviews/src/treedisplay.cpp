// The tree display's rules: nodes placed under their nearest displayed
// ancestor, rows laid out through the root, and after each change only the
// nodes that moved erased at their old place and drawn at their new one.
#include "navrunviews/treedisplay.h"

#include <navbase/fault.h>
#include <navdisplay/vizodisplay.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// Marks a coordinate that has no value yet. It is tested on x and y for the current place and on
// old_x and old_y for the place last painted.
constexpr int kUnplaced = TDisplayObject::kUnplaced;
// A parent chain longer than this is a loop in the program's records.
constexpr int kMaxAncestry = 1 << 20;

template <class T>
void erase_one(std::vector<T *> &v, T *p)
{
    // Takes out the first match and keeps the others in order. A pointer that is not in the list
    // changes nothing, so callers need not check first.
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end())
        v.erase(it);
}
}  // namespace

TreeDisplayCore::TreeDisplayCore(const TreeSource *source, TreeSink *sink, const TreeDisplaySettings &settings)
    : src_(source), sink_(sink), s_(settings)
{
    // Spacings are kept even so that half of them is a whole pixel.
    s_.deltax += s_.deltax % 2;
    // An odd spacing grows by one: 45 becomes 46, while 46 stays.
    s_.deltay += s_.deltay % 2;
    // Layout x 0, where a fresh layout puts the root, starts in the middle of the window.
    hoffset = s_.window_width / 2;
}

TreeDisplayCore::~TreeDisplayCore() = default;

// The number is a fixed tag chosen by the caller, not a line of this source. The fault is kept in
// faults and reported, then control returns, so the caller must itself decide whether to go on.
// The text goes through "%s" so that a percent sign in an object's name is not read as a format.
void TreeDisplayCore::fault(int line, const std::string &text)
{
    faults.push_back("treedisp:" + std::to_string(line) + ": " + text);
    report_fault("treedisp", line, "%s", text.c_str());
}

// Accepts null and looks at position alone. A hidden node can pass, which is why callers that
// paint also ask hidden() or not_hidden().
bool TreeDisplayCore::drawable(const TreeNode *n) const
{
    return n && n->x != kUnplaced && n->y != kUnplaced;
}

// Gives null for an id without a node, which includes an id still waiting in added_.
TreeNode *TreeDisplayCore::getobject(long long id) const
{
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

// The root is the first node of the first row that holds anything. Front rows may be empty after
// removals, so row 0 is not taken for granted.
TreeNode *TreeDisplayCore::getroot() const
{
    for (const auto &l : levels_)
        if (!l.empty())
            return l.front();
    return nullptr;
}

// Adds empty rows up to the level asked for, which must not be negative. The reference is good
// until levels_ grows again, so use it at once rather than keep it across another call.
std::vector<TreeNode *> &TreeDisplayCore::createcoll(int level)
{
    while (int(levels_.size()) <= level)
        levels_.emplace_back();
    return levels_[size_t(level)];
}

// Builds a node and hands it to nodes_, which owns it; the rows, reference lists and tree links
// hold plain pointers. An id that already has a node must be filtered out before, as addobj and
// lay_out_added do, since storing over it would destroy the old node while a row still points at
// it.
TreeNode *TreeDisplayCore::make_node(long long id)
{
    auto node = std::make_unique<TreeNode>(s_);
    node->id = id;
    node->x = node->y = kUnplaced;
    // Call arrows start at the edge of the picture.
    node->max_bitmap_width = s_.bitmap_width;
    node->max_bitmap_height = s_.bitmap_height;
    node->half_bitmap_width = s_.bitmap_width / 2;
    node->half_bitmap_height = s_.bitmap_height / 2;
    int st = src_->state(id);
    node->deleted_while_active = st == TreeSource::DeletedWhileActive;
    node->deleted_with_children = TreeSource::deleted_with_children(st);
    // The hook runs before the node is registered: getobject does not find it yet, and it has no
    // parent, row or place.
    if (on_new_node)
        on_new_node(node.get());
    TreeNode *raw = node.get();
    nodes_[id] = std::move(node);
    return raw;
}

// Climbs the program's own parent records, not the displayed tree, until it meets an id that has a
// node. With 7 under 5 under 3 and no node for 5, the answer for 7 is the node of 3 and
// direct_parent is false. An id of 0 or less ends the climb with null.
TreeNode *TreeDisplayCore::nearest_displayed_ancestor(long long id, bool *direct_parent) const
{
    long long p = src_->parent(id, kind());
    TreeNode *pnode = getobject(p);
    *direct_parent = pnode != nullptr;
    for (int i = 0; !pnode && p > 0 && i < kMaxAncestry; ++i) {
        p = src_->parent(p, kind());
        pnode = getobject(p);
    }
    return pnode;
}

void TreeDisplayCore::place(TreeNode *node)
{
    // The first node becomes row 0 without a parent. tree_empty is left set here and cleared by
    // the callers, because addobj and lay_out_added still need it after the layout to centre the
    // root in the window.
    if (tree_empty) {
        levels_.push_back({node});
        node->level = 0;
        return;
    }
    bool direct_parent = false;
    TreeNode *pnode = nearest_displayed_ancestor(node->id, &direct_parent);
    // The node stays registered in nodes_ but joins no row, so the passes over levels_ do not
    // reach it.
    if (!pnode) {
        fault(1055, "suitable parent not found");
        return;
    }
    // A node under its real parent is joined by add_child. Otherwise the ancestor holds it as a
    // foster child, and foster_parent has to be asked before parent() to learn who lists it among
    // its children.
    if (direct_parent) {
        pnode->add_child(node);
    } else {
        node->foster_parent = node->visual_link = pnode;
        pnode->children.push_back(node);
    }
    // The visual parent skips hidden nodes: under a hidden holder it is the one that holder
    // already uses.
    node->visual_parent = pnode->hidden() ? pnode->visual_parent : pnode;
    // A node created inside a hidden branch starts hidden too, whether the hiding was asked for at
    // the holder or further up.
    if (pnode->branch_hidden || pnode->branch_hidden_here)
        node->branch_hidden = 1;
    createcoll(pnode->level + 1).push_back(node);
    node->level = pnode->level + 1;
}

// Creates a node and then its whole subtree, parent first, because place() must find the parent
// already displayed. A refused id returns null before its children are visited, so they are left
// out with it.
TreeNode *TreeDisplayCore::create_object(long long id)
{
    std::vector<long long> kids = src_->children(id, kind());
    int st = src_->state(id);
    // A deleted object that still has children is shown while there are some and
    // children_not_heaps denies them. One deleted during its own call is shown as long as it is on
    // the stack.
    if (TreeSource::deleted_with_children(st)) {
        if (kids.empty() || src_->children_not_heaps(id, kind()))
            return nullptr;
    } else if (st == TreeSource::DeletedWhileActive && !src_->onstack(id)) {
        return nullptr;
    }
    TreeNode *node = make_node(id);
    place(node);
    // Cleared before the children are created; otherwise place() would start another row 0 for the
    // first of them.
    tree_empty = 0;
    for (long long c : kids)
        create_object(c);
    return node;
}

void TreeDisplayCore::create_display()
{
    // Waiting creations are worked off first, so that added_ is empty before the tree is built
    // from the source's root.
    lay_out_added();
    long long root = src_->root();
    if (root != 0)
        create_object(root);
    TreeNode *l = nullptr, *r = nullptr;
    maketree_mrk2(&l, &r, 0);
    new_node = nullptr;
    // Nothing is drawn yet: the tree takes its place from the left margin
    // before the first paint.
    hoffset += need_to_moveby(l);
    drawchanged(nullptr);
    // Without a root the next object created starts the tree.
    tree_empty = levels_.empty() ? 1 : 0;
}

// Lays out the whole tree from the root and refreshes smallest_x and largest_x. With keep the root
// holds its x, without it the root goes to 0. When there is no root the two out pointers are left
// alone, so callers set them to null beforehand.
void TreeDisplayCore::maketree_mrk2(TreeNode **leftmost, TreeNode **rightmost, int keep, TDisplayObject::Reuse *reuse)
{
    TreeNode *root = getroot();
    if (!root)
        return;
    // The limits start inverted so that a first real x replaces both. extent() also reads -INT_MAX
    // in largest_x as "nothing laid out".
    smallest_x = INT_MAX;
    largest_x = -INT_MAX;
    std::vector<long> rows(levels_.size(), TDisplayObject::kRowEmpty);
    TDisplayObject::Extremes out;
    int x = keep && root->x != kUnplaced ? root->x : 0;
    root->position_mrk3(rows, x, 0, out, keep, reuse);
    // A run with reuse keeps the extremes in run_out_, where relayout_from later widens them. A
    // layout without reuse leaves the kept placings behind, so the next run has to check them
    // again.
    if (reuse)
        run_out_ = out;
    else
        placings_ok_ = false;
    *leftmost = out.leftmost ? static_cast<TreeNode *>(out.leftmost) : root;
    *rightmost = out.rightmost ? static_cast<TreeNode *>(out.rightmost) : root;
    // The root's own x is taken in as well, so a tree of one node has limits too.
    smallest_x = std::min(out.min_x, root->x);
    largest_x = std::max(out.max_x, root->x);
}

// Tells how far hoffset must change for the leftmost node to clear the margin: the indent, half a
// picture and 10 pixels. With an indent of 20 and pictures 40 wide that margin is 50. A null or
// unplaced node asks for no shift.
int TreeDisplayCore::need_to_moveby(const TreeNode *leftmost) const
{
    if (!drawable(leftmost))
        return 0;
    return vizo::left_overshoot(leftmost->x + hoffset, s_.indent + s_.bitmap_width / 2 + 10, s_.deltax);
}

// Shows the result of a layout. Erasing comes first because it works from the old places, which
// drawing then overwrites.
void TreeDisplayCore::displaytree(TreeNode *added, int shift)
{
    TreeNode *root = getroot();
    if (tree_empty && root)
        hoffset = s_.window_width / 2 - root->x;
    removechanges(added);
    // With a shift to come, move_by_xy paints the tree afterwards, so drawing the changes here
    // would be wasted.
    if (shift == 0)
        drawchanged(added);
    if (added)
        display(added);
    // Ends the node's special treatment before any move: move_by_xy passes new_node on to its
    // passes, and the added node must by then be handled like the others.
    new_node = nullptr;
}

// The usual sequence after one change: lay out with the root kept in place, erase and draw what
// moved, then shift the tree if its left edge overshoots. The shift is measured before
// displaytree, which may itself set hoffset for a first node.
void TreeDisplayCore::relayout_and_draw(TreeNode *added)
{
    TreeNode *l = nullptr, *r = nullptr;
    maketree_mrk2(&l, &r, 1);
    int shift = need_to_moveby(l);
    displaytree(added, shift);
    if (shift)
        move_by_xy(shift, 0);
}

// Adds one object and paints it immediately. Earlier waiting objects go first, to keep the order
// of creation; one of them may be this very id, hence the check after that call.
void TreeDisplayCore::addobj(long long id)
{
    lay_out_added();
    if (getobject(id))
        return;
    TreeNode *node = make_node(id);
    new_node = node;
    place(node);
    relayout_and_draw(node);
    tree_empty = 0;
}

// Queues a creation without laying out or painting. An id is queued once, and the queue is worked
// off by the next method that begins with lay_out_added.
void TreeDisplayCore::add_unlaid(long long id)
{
    if (std::find(added_.begin(), added_.end(), id) == added_.end())
        added_.push_back(id);
}

void TreeDisplayCore::lay_out_added()
{
    if (added_.empty())
        return;
    std::vector<long long> ids;
    // The queue is emptied before any work. addobj calls back into this method, and finding added_
    // empty is what ends that circle.
    ids.swap(added_);
    if (ids.size() == 1)
        return addobj(ids.front());
    // When nothing but runs of creations changed the tree since the last
    // run, every node stands where the screen shows it and every kept
    // placing holds: the run looks only at what it moves.
    const bool clean = placings_ok_;
    // A kept layout depends on where every node stood after the creation
    // before, so each object is still laid out in its turn, as if drawn
    // alone; the screen follows once, from what it shows now.
    std::vector<std::pair<TreeNode *, std::pair<int, int>>> shown;
    // A new mark makes older touched values stale without visiting the nodes. The first touch in a
    // run saves the node's painted place; later ones do nothing, so shown lists a node once.
    ++run_mark_;
    auto touch = [&](TreeNode *n) {
        if (n->touched != run_mark_) {
            n->touched = run_mark_;
            shown.push_back({n, {n->old_x, n->old_y}});
        }
    };
    if (!clean)
        for (auto &l : levels_)
            for (TreeNode *n : l)
                touch(n);
    // Compared at the end: if the offset is unchanged, repainting the moved nodes is enough; if
    // not, all of the picture is repainted.
    const int shown_hoffset = hoffset;
    std::vector<TreeNode *> made;
    // After the first object's layout, each layout walks only the subtrees
    // that changed or moved since the one before.
    TDisplayObject::Reuse reuse;
    start_layout_run(reuse);
    // Stays false after other changes until one full layout has been made in this run. Until then
    // relayout_changes is not tried.
    bool walked_all = clean;
    for (long long id : ids) {
        if (getobject(id))
            continue;
        // The order matters: node_placed climbs through the holders, and these are known once
        // place() has linked the node.
        TreeNode *node = make_node(id);
        made.push_back(node);
        place(node);
        node_placed(node);
        reuse.placed.clear();
        // Pass 0 stands for "no pass" in a placing, so the counter skips it when it wraps.
        if (++pass_ == 0)
            ++pass_;
        reuse.pass = pass_;
        // The short way is tried first. When it gives up, perhaps after placing some subtrees, the
        // full walk from the root settles everything and sets run_out_ afresh.
        if (!walked_all || !relayout_changes(node, reuse)) {
            TreeNode *l = nullptr, *r = nullptr;
            maketree_mrk2(&l, &r, 1, &reuse);
        }
        TreeNode *root = getroot();
        if (!root)
            continue;
        smallest_x = std::min(run_out_.min_x, root->x);
        largest_x = std::max(run_out_.max_x, root->x);
        // The shift is worked out from the offset before centring, the same order as in
        // relayout_and_draw. For a first node in a window 800 wide with the root at 0, hoffset
        // becomes 400 and the shift is then added.
        const int shift = need_to_moveby(run_out_.leftmost ? static_cast<TreeNode *>(run_out_.leftmost) : root);
        if (tree_empty)
            hoffset = s_.window_width / 2 - root->x;
        hoffset += shift;
        tree_empty = 0;
        // Collects the nodes that moved in this layout as starting points for the next one. A node
        // may be placed more than once in a pass; listed keeps it from being entered twice.
        unsettled_.clear();
        for (TDisplayObject *d : reuse.placed)
            if (d->moved && d->listed != pass_) {
                d->listed = pass_;
                unsettled_.push_back(static_cast<TreeNode *>(d));
            }
        // A node the layout did not place again stands where it stood.
        if (walked_all) {
            // The new place becomes the old one, as drawing would have done, because the next
            // layout must see the tree as if this object had been painted. The painted place is
            // saved by touch() first.
            for (TDisplayObject *d : reuse.placed) {
                auto *n = static_cast<TreeNode *>(d);
                touch(n);
                n->old_x = n->x, n->old_y = n->y;
            }
        } else {
            for (auto &lv : levels_)
                for (TreeNode *n : lv)
                    n->old_x = n->x, n->old_y = n->y;
            walked_all = true;
        }
    }
    // Puts back the places the screen really shows, so that the erasing below hits what was
    // painted.
    for (auto &[n, at] : shown)
        n->old_x = at.first, n->old_y = at.second;
    // Must follow the loop above, which may have given these nodes an old place. They were not on
    // the screen before this run, so nothing of them is to be erased.
    for (TreeNode *n : made)
        n->old_x = n->old_y = kUnplaced;
    new_node = nullptr;
    placings_ok_ = true;
    if (hoffset == shown_hoffset) {
        if (!clean) {
            removechanges(nullptr);
            drawchanged(nullptr);
            return;
        }
        // What moved, and the reference lines, which may end at a node
        // that moved.
        std::vector<TreeNode *> moved;
        for (auto &entry : shown)
            moved.push_back(entry.first);
        // An end of a reference line may have moved while the node that owns the line stood still,
        // so owners are added even when the layout did not touch them.
        for (auto *coll : {&from_nodes_, &to_nodes_})
            for (TreeNode *n : *coll)
                if (n->touched != run_mark_)
                    n->touched = run_mark_, moved.push_back(n);
        // Restores the row order, top to bottom, that removechanges and drawchanged follow. Nodes
        // of one row keep the order in which they were listed.
        std::stable_sort(moved.begin(), moved.end(),
                         [](const TreeNode *a, const TreeNode *b) { return a->level < b->level; });
        // Erasing is finished for all nodes before any is drawn, or a late erase could wipe out
        // something just painted.
        for (TreeNode *n : moved)
            remove_change(n, nullptr);
        TreeNode *last = nullptr;
        for (TreeNode *n : moved)
            draw_change(n, nullptr, last);
        return;
    }
    // The whole tree moved sideways: painted again where it stands now.
    const int now = hoffset;
    // extent() reads hoffset, so the former offset is put back while the area to erase is
    // measured.
    hoffset = shown_hoffset;
    long long w, h;
    extent(&w, &h);
    sink_->erase(0, 0, int(std::min<long long>(w, INT_MAX)), int(std::min<long long>(h, INT_MAX)));
    hoffset = now;
    extent(&w, &h);
    drawarea(0, 0, int(std::min<long long>(w, INT_MAX)), int(std::min<long long>(h, INT_MAX)));
    // The full paint does not record places by itself. Without this the next change would take
    // these nodes as moved.
    for (auto &lv : levels_)
        for (TreeNode *n : lv)
            n->old_x = n->x, n->old_y = n->y;
}

// Prepares the kept placings for a run. A placing counts when its epoch is the current one, so
// raising the epoch retires them all at once, while run still tells which may be taken again.
void TreeDisplayCore::start_layout_run(TDisplayObject::Reuse &reuse)
{
    reuse.run = 1;
    // Nothing changed since the last run: its placings and heights hold.
    if (placings_ok_) {
        reuse.epoch = epoch_;
        return;
    }
    // Placings kept from the runs before hold where nothing in their
    // subtree was changed since by anything else (a deletion, a hiding, a
    // new parent, a fresh layout, a move); a node's children stand on the
    // rows below it, so each level is looked at before the one above.
    // None describes the tree as it stands now until laid out again.
    if (++epoch_ == 0)
        ++epoch_;
    reuse.epoch = epoch_;
    // Goes from the last row up, so a node finds the heights and marks of its children ready.
    for (size_t lv = levels_.size(); lv-- > 0;)
        for (TreeNode *n : levels_[lv]) {
            // The height is the number of rows below a node: 0 for a leaf, and 3 for a node whose
            // children have heights 0 and 2. One child whose placing does not hold is enough to
            // drop the node's own.
            int h = 0;
            bool holds = n->placing_holds();
            for (TDisplayObject *c : n->children) {
                h = std::max(h, c->layout_height + 1);
                holds = holds && c->placing.run == reuse.run;
            }
            n->layout_height = h;
            if (!holds)
                n->forget_placing();
        }
}

// Tells the holders above a new leaf that their subtree changed: each drops its placing and may
// grow taller. A holder of height 0 becomes max(0, 0 + 1) = 1; one above it with height 3 stays at
// max(3, 2) = 3. The climb goes on to the root even when no height grows, since the placings must
// go all the way up.
void TreeDisplayCore::node_placed(TreeNode *node)
{
    node->layout_height = 0;
    TDisplayObject *below = node;
    TreeNode *c = node;
    for (int i = 0; i < kMaxAncestry; ++i) {
        TreeNode *up = holder(c);
        if (!up)
            break;
        up->forget_placing();
        up->layout_height = std::max(up->layout_height, below->layout_height + 1);
        below = c = up;
    }
}

namespace {
// Whether the extremes a subtree finds now take in those it found before
// (the same node first on an equal x), so that what was found around it
// needs no new walk.
bool takes_in(const TDisplayObject::Extremes &now, const TDisplayObject::Extremes &before)
{
    // The extremes may stay or grow outward, not shrink. After a minimum of -40 at one node, -60
    // at any node is accepted, -40 needs the same node, and -20 is refused, because the node that
    // is now leftmost could lie elsewhere.
    return (now.min_x < before.min_x || (now.min_x == before.min_x && now.leftmost == before.leftmost)) &&
           (now.max_x > before.max_x || (now.max_x == before.max_x && now.rightmost == before.rightmost));
}

// The extremes around a subtree after its own grew from `before` to `now`
// (takes_in); false when an equal x leaves open which node comes first.
bool merge_grown(TDisplayObject::Extremes &around, const TDisplayObject::Extremes &now,
                 const TDisplayObject::Extremes &before)
{
    // Works on a copy, so a refusal leaves the extremes around as they were. Example: around has
    // -40 at A and the subtree's minimum went from -20 to -40 at B. Both now reach -40, and which
    // comes first depends on the order of the walk, so the answer is false. Had the subtree been
    // at -40 before, the order was already decided and A stands.
    TDisplayObject::Extremes m = around;
    if (now.min_x < m.min_x)
        m.min_x = now.min_x, m.leftmost = now.leftmost;
    else if (now.min_x == m.min_x && now.leftmost != m.leftmost && now.min_x != before.min_x)
        return false;
    if (now.max_x > m.max_x)
        m.max_x = now.max_x, m.rightmost = now.rightmost;
    else if (now.max_x == m.max_x && now.rightmost != m.rightmost && now.max_x != before.max_x)
        return false;
    around = m;
    return true;
}
}  // namespace

// Lays out again just what the latest creation and the moves of the layout before can have
// changed. False means the caller must do the full layout; places already changed here are then
// simply computed again.
bool TreeDisplayCore::relayout_changes(TreeNode *node, TDisplayObject::Reuse &reuse)
{
    // What moved in the layout before may move again when walked again:
    // each is laid out again first.
    // A node's entry follows from where its ancestors were placed, so they
    // go first (the layout listed every subtree after what is in it).
    for (auto u = unsettled_.rbegin(); u != unsettled_.rend(); ++u)
        if (!settles(*u, reuse) && !relayout_from(*u, reuse))
            return false;
    // The new node has no placing of its own yet, so the walk starts at its holder. A root or a
    // hidden node is left to the full layout.
    TreeNode *up = holder(node);
    return up && node->not_hidden() && relayout_from(up, reuse);
}

// Lays out a moved subtree again with the request and rows it had before, and tells whether the
// outcome is exactly the same. If so, nothing above needs a look. If not, before_ and settle_rows_
// keep the earlier outcome for relayout_from.
bool TreeDisplayCore::settles(TreeNode *u, TDisplayObject::Reuse &reuse)
{
    // Under a node that places its children twice, the first placing of
    // the subtree counts as well: not looked at alone.
    for (TreeNode *a = holder(u); a; a = holder(a))
        if (a->two_passes)
            return false;
    TDisplayObject::Placing &p = u->placing;
    if (!u->not_hidden() || !holder(u) || p.epoch != reuse.epoch || p.level != u->level ||
        int(p.rows_in.size()) != u->layout_height + 1 || p.rows_out.size() != p.rows_in.size())
        return false;
    // Copied now because position_mrk3 gets the node through reuse and may write a new placing
    // over p.
    const int req = p.req, lvl = p.level, was_x = u->x;
    const TDisplayObject::Extremes was_out = p.out;
    settle_rows_ = p.rows_out;
    // Should it not, the climb from it compares with what it was.
    before_.node = u, before_.x = was_x, before_.out = was_out;
    if (rows_.size() < levels_.size())
        rows_.resize(levels_.size(), TDisplayObject::kRowEmpty);
    // Sets the rows as the subtree found them on entry. A placing at level 3 with two rows fills
    // rows_[3] and rows_[4]; deeper rows are not the subtree's, as the height check above ensures.
    for (size_t j = 0; j < p.rows_in.size(); ++j)
        rows_[size_t(lvl) + j] = p.rows_in[j];
    const size_t placed_before = reuse.placed.size();
    TDisplayObject::Extremes below;
    reuse.deepest = lvl;
    const int r = u->position_mrk3(rows_, req, lvl, below, 1, &reuse);
    // Placed exactly as before, rows, extremes and all: nothing around it
    // can tell, and every placing around it still holds.
    if (r != was_x || p.epoch != reuse.epoch || below.min_x != was_out.min_x || below.max_x != was_out.max_x ||
        below.leftmost != was_out.leftmost || below.rightmost != was_out.rightmost)
        return false;
    for (size_t j = 0; j < settle_rows_.size(); ++j)
        if (rows_[size_t(lvl) + j] != settle_rows_[j])
            return false;
    // The same outline can hide a change inside, so any node that moved in this trial also means
    // the subtree has not settled. The count taken before leaves earlier entries out of the check.
    for (size_t i = placed_before; i < reuse.placed.size(); ++i)
        if (reuse.placed[i]->moved)
            return false;
    // The record is for a climb after a failure; after a success it would describe an outcome that
    // is no longer needed.
    before_.node = nullptr;
    return true;
}

// Lays out the start's subtree again and, as long as the result could be noticed outside it, goes
// one holder up and tries there. It succeeds at the first subtree whose change stays inside, and
// then adjusts the records above it. The root itself is not tried: reaching it returns false and
// leads to the full layout.
bool TreeDisplayCore::relayout_from(TreeNode *start, TDisplayObject::Reuse &reuse)
{
    // The saved outcome belongs to one node, the one settles() just failed on. For another start
    // it must not be compared with.
    if (before_.node != start)
        before_.node = nullptr;
    // The shown nodes from the start to the root.
    path_.clear();
    for (TreeNode *c = start; c; c = holder(c)) {
        if (!c->not_hidden() || path_.size() >= size_t(kMaxAncestry))
            return false;
        path_.push_back(c);
    }
    // A chain that ends anywhere but at the displayed root is outside the tree the layout walks.
    if (path_.empty() || path_.back() != getroot())
        return false;
    // What is placed below may move: no ancestor is taken as it was, in
    // this layout or a later one (its entry is kept for a new start).
    for (size_t i = 1; i < path_.size(); ++i)
        path_[i]->placing.run = path_[i]->placing.pass = 0;
    // From the root down: whether an ancestor lays its children out twice
    // (then a subtree's first placing counts as well); and, when asked,
    // the deepest row reached by what is placed after each path node's
    // subtree (its right-hand siblings' subtrees and those of its
    // ancestors).
    const size_t k = path_.size();
    // Filled from the root's end towards the start. With three nodes on the path the loop runs for
    // i = 1 and then 0, each taking over the answer from the entry above it.
    twice_above_.assign(k, 0);
    for (size_t i = k - 1; i-- > 0;)
        twice_above_[i] = char(twice_above_[i + 1] || path_[i + 1]->two_passes);
    after_.clear();
    auto reach_after = [&](size_t at) {
        // Worked out when first asked for, since many climbs end on an earlier test. -1 means
        // nothing is placed after the subtree.
        if (after_.empty()) {
            after_.assign(k, -1);
            for (size_t i = k - 1; i-- > 0;) {
                TreeNode *up = path_[i + 1];
                int reach = after_[i + 1];
                const auto &kids = up->children;
                // If the node is not among the children, all of them are counted, which can make
                // the climb longer but does not miss a reader of the rows.
                auto it = std::find(kids.begin(), kids.end(), path_[i]);
                for (it = it == kids.end() ? kids.begin() : it + 1; it != kids.end(); ++it)
                    reach = std::max(reach, up->level + 1 + (*it)->layout_height);
                // The deepest row used so far plus the later siblings: under a holder at level 2,
                // a later sibling of height 1 reaches row 2 + 1 + 1 = 4.
                after_[i] = reach;
            }
        }
        return after_[at];
    };
    if (rows_.size() < levels_.size())
        rows_.resize(levels_.size(), TDisplayObject::kRowEmpty);
    std::vector<int> old_rows;
    for (size_t i = 0; i + 1 < k; ++i) {
        TreeNode *a = path_[i];
        TDisplayObject::Placing &p = a->placing;
        // Entered again only with the request and rows of the latest
        // layout, over rows the subtree already spanned.
        if (p.epoch != reuse.epoch || p.level != a->level || int(p.rows_in.size()) != a->layout_height + 1 ||
            p.rows_out.size() != p.rows_in.size())
            continue;
        const int req = p.req, lvl = p.level;
        // When settles() has already tried this node, its placing holds the outcome of that trial.
        // The comparison must be with the one before it, which the rest of the layout was built
        // on.
        const bool again = a == before_.node;
        const int was_x = again ? before_.x : a->x;
        const TDisplayObject::Extremes was_out = again ? before_.out : p.out;
        if (again)
            old_rows.swap(settle_rows_);
        else
            old_rows = p.rows_out;
        before_.node = nullptr;
        for (size_t j = 0; j < p.rows_in.size(); ++j)
            rows_[size_t(lvl) + j] = p.rows_in[j];
        TDisplayObject::Extremes below;
        reuse.deepest = lvl;
        const int r = a->position_mrk3(rows_, req, lvl, below, 1, &reuse);
        // The parent sees the same x; the rows the subtree leaves
        // otherwise are read by nothing placed after it.
        if (r != was_x || twice_above_[i] || p.epoch != reuse.epoch || !takes_in(below, was_out))
            continue;
        // A changed row matters if something placed later can read it. For a subtree at level 3,
        // entry 2 is row 5; if what follows reaches row 4 at most, the change goes unseen.
        bool unseen = true;
        for (size_t j = 0; unseen && j < old_rows.size(); ++j)
            unseen = rows_[size_t(lvl) + j] == old_rows[j] || lvl + int(j) > reach_after(i);
        if (!unseen)
            continue;
        // Merged in a copy: if an equal x leaves the order open, run_out_ stays right for the next
        // holder up.
        TDisplayObject::Extremes all = run_out_;
        if (!merge_grown(all, below, was_out))
            continue;
        run_out_ = all;
        // The ancestors' placings, taken again within this run, leave the
        // rows as the subtree now does and take in its extremes.
        for (size_t u = i + 1; u < k; ++u) {
            TDisplayObject::Placing &q = path_[u]->placing;
            if (q.epoch != reuse.epoch)
                continue;
            for (size_t j = 0; j < old_rows.size(); ++j) {
                // Turns a row of the subtree into an index of the ancestor's rows: for a subtree
                // at level 4 under an ancestor at level 2, entry 1 becomes index 3.
                const size_t at = size_t(lvl - q.level) + j;
                if (at < q.rows_out.size())
                    q.rows_out[at] = int(rows_[size_t(lvl) + j]);
            }
            // Epoch 0 is skipped by the counter, so this placing matches no run and is not entered
            // again until a new layout replaces it.
            if (!merge_grown(q.out, below, was_out))
                q.epoch = 0;
        }
        return true;
    }
    return false;
}

void TreeDisplayCore::move_by_xy(int dx, int dy)
{
    placings_ok_ = false;
    hoffset += dx;
    for (auto &l : levels_)
        for (TreeNode *n : l) {
            if (!drawable(n))
                continue;
            // A change of hoffset leaves n->x as it was. Making old_x differ has the two passes
            // below treat the node as moved.
            n->old_x = n->x - 1;
            if (dy)
                n->y += dy;
        }
    removechanges(new_node);
    drawchanged(new_node);
}

// Erases what a node showed at its old place. The added node is left out, as nothing of it has
// been painted.
void TreeDisplayCore::remove_change(TreeNode *n, TreeNode *added)
{
    if (n == added)
        return;
    if (n->changedpos()) {
        TreeNode *lp = n->line_parent();
        // If the line parent stands still, its own turn erases nothing, so the line to this node
        // is erased here. If it moved too, undisplay() on it takes all its child lines.
        if (lp && !lp->changedpos())
            removechildlines(lp, n, lp->old_x, lp->old_y, n->old_x, n->old_y);
        undisplay(n);
    }
    // Done for a node that stands still as well, because the other end may have moved. draw_change
    // paints these lines again.
    if (!n->references.empty())
        remove_reference_lines(n);
}

void TreeDisplayCore::removechanges(TreeNode *added)
{
    for (auto &l : levels_)
        for (TreeNode *n : l)
            remove_change(n, added);
}

// Paints a node at its new place and then records that place as shown. It must therefore come
// after remove_change, which needs the old one.
void TreeDisplayCore::draw_change(TreeNode *n, TreeNode *added, TreeNode *&last)
{
    TreeNode *lp = n->line_parent();
    if (n != added) {
        if (n->changedpos()) {
            // A parent that stood still is painted again to restore its lines. last saves
            // repeating that for neighbouring children of the same parent.
            if (lp && !lp->changedpos() && lp != last) {
                display(lp);
                last = lp;
            }
            display(n);
        }
        if (!n->references.empty())
            draw_reference_lines(n);
    } else if (lp) {
        // For the added node just the connection is drawn, since displaytree paints the node
        // itself. If its real parent is another node than the line parent, the line is aimed at
        // that parent, and drawchildlines passes through it when it is hidden.
        TreeNode *p = static_cast<TreeNode *>(n->parent());
        TreeNode *to = !p || p == lp ? n : p;
        drawchildlines(lp, to, lp->x, lp->y, to->x, to->y, TreeSink::Main);
    }
    n->old_x = n->x;
    n->old_y = n->y;
}

void TreeDisplayCore::drawchanged(TreeNode *added)
{
    TreeNode *last = nullptr;
    for (auto &l : levels_)
        for (TreeNode *n : l)
            draw_change(n, added, last);
}

// Paints what lies in or near the given screen area and returns 1 if anything was drawn, otherwise
// 0.
int TreeDisplayCore::drawarea(int x, int y, int w, int h)
{
    if (clip_on_) {
        // Cuts the area to the clip, which is stored as left, top, right, bottom. With x 10, w 50
        // and a clip from 30 to 100, the result is x 30, w 30. The sums are taken in long long
        // because x + w may not fit an int.
        const long long x0 = std::max<long long>(x, clip_[0]), y0 = std::max<long long>(y, clip_[1]);
        const long long x1 = std::min<long long>((long long)x + w, clip_[2]);
        const long long y1 = std::min<long long>((long long)y + h, clip_[3]);
        if (x0 > x1 || y0 > y1)
            return 0;
        x = int(x0), y = int(y0), w = int(x1 - x0), h = int(y1 - y0);
    }
    int drawn = 0;
    const int bw = s_.bitmap_width, bh = s_.bitmap_height;
    for (auto &l : levels_)
        for (TreeNode *n : l) {
            bool inside = false;
            // The node being added is skipped here, as displaytree paints it on its own.
            if (n != new_node && drawable(n)) {
                const int px = sx(n->x), py = sy(n->y), m = n->msg_size();
                // The area is widened by a whole picture on each side, so a node that is partly
                // inside is painted too.
                inside = !(px <= x - bw || px >= x + w + bw || py <= y - bh - m || py >= y + h + bh + m);
            }
            if (inside) {
                drawn = 1;
                display(n);
            } else if (n->not_hidden() && drawable(n)) {
                // A node outside the area may still have lines that cross it, so the box from
                // below the node to above the child is tested.
                const int gb = s_.gap_below, ga = s_.gap_above, hh = bh / 2;
                for (size_t i = 0; i < n->children.size(); ++i) {
                    TreeNode *c = n->child(i);
                    // A hidden child has no useful place to test. Its lines lead on to its
                    // children, so they are drawn without a test.
                    bool meets = c->hidden();
                    if (!meets && drawable(c))
                        meets = vizo::compareareas(x, y, w, h, sx(n->x), sy(n->y) + hh + gb, sx(c->x),
                                                   sy(c->y) - hh - ga) != 0;
                    if (meets) {
                        drawn = 1;
                        drawchildlines(n, c, n->x, n->y, c->x, c->y, TreeSink::Main);
                    }
                }
            }
            // Reference lines can cross the area from anywhere and are drawn without comparing
            // places.
            if (!n->references.empty()) {
                drawn = 1;
                draw_reference_lines(n);
            }
        }
    return drawn;
}

// Lays out afresh and repaints everything. A keep other than 0 stops after the waiting creations
// have been shown.
void TreeDisplayCore::redraw(int keep)
{
    lay_out_added();
    if (keep)
        return;
    TreeNode *l = nullptr, *r = nullptr;
    maketree_mrk2(&l, &r, 0);
    long long w, h;
    extent(&w, &h);
    sink_->erase(0, 0, int(std::min<long long>(w, INT_MAX)), int(std::min<long long>(h, INT_MAX)));
    drawarea(0, 0, int(std::min<long long>(w, INT_MAX)), int(std::min<long long>(h, INT_MAX)));
    for (auto &lv : levels_)
        for (TreeNode *n : lv)
            n->old_x = n->x, n->old_y = n->y;
}

void TreeDisplayCore::direct_lines(int on)
{
    s_.direct = on;
    redraw(0);
}

// --- one node ---

void TreeDisplayCore::display_bitmap(TreeNode *n, int x, int y)
{
    // The first condition that holds decides: a marked node looks marked even if it is also
    // excluded or deleted.
    int state;
    if (n->marked)
        state = kStateMarked;
    else if (n->class_excluded)
        state = kStateExcluded;
    else if (n->deleted_while_active)
        state = kStateDeletedWhileActive;
    else if (n->deleted_with_children)
        state = kStateDeletedWithChildren;
    else if (!n->arrows() && !n->self_calls)
        state = kStateNotActive;
    else
        state = kStateActive;   // a call is open on it
    sink_->bitmap(x, y, state);
}

// Paints the picture and the lines down to the children. The line up to the parent belongs to the
// parent's display().
void TreeDisplayCore::display(TreeNode *n)
{
    if (!n || n->hidden() || !drawable(n))
        return;
    display_bitmap(n, sx(n->x), sy(n->y));
    for (size_t i = 0; i < n->children.size(); ++i) {
        TreeNode *c = n->child(i);
        drawchildlines(n, c, n->x, n->y, c->x, c->y, TreeSink::Main);
    }
}

void TreeDisplayCore::undisplay(TreeNode *n)
{
    // Goes by whether the node is hidden now, not when it was painted. A node hidden since then is
    // not erased here, which is why request_hide repaints the whole tree.
    if (n->hidden() || n->old_x == kUnplaced || n->old_y == kUnplaced)
        return;
    const int w = s_.bitmap_width, h = s_.bitmap_height;
    // Places are centres, so a picture 40 wide is erased from 20 to the left of its place.
    sink_->erase(sx(n->old_x) - w / 2, sy(n->old_y) - h / 2, w, h);
    for (size_t i = 0; i < n->children.size(); ++i) {
        TreeNode *c = n->child(i);
        removechildlines(n, c, n->old_x, n->old_y, c->old_x, c->old_y);
    }
}

void TreeDisplayCore::drawchildlines(TreeNode *p, TreeNode *c, int px, int py, int cx, int cy, TreeSink::Pen pen)
{
    if (c->branch_hidden || c->branch_hidden_here)
        return;
    // A hidden child with children is passed over: the line runs from p to each grandchild in the
    // Hidden pen, and deeper still while those are hidden too.
    if (c->hidden() && !c->children.empty()) {
        for (size_t i = 0; i < c->children.size(); ++i) {
            TreeNode *g = c->child(i);
            drawchildlines(p, g, px, py, g->x, g->y, TreeSink::Hidden);
        }
    } else if (p->not_hidden()) {
        drawlinetochild(p, px, py, cx, cy, pen);
    }
}

void TreeDisplayCore::drawlinetochild(TreeNode *, int px, int py, int cx, int cy, TreeSink::Pen pen)
{
    // Covers children that no layout has placed yet; display() passes them without a check.
    if (px == kUnplaced || py == kUnplaced || cx == kUnplaced || cy == kUnplaced)
        return;
    const int h = s_.bitmap_height / 2;
    const int sPx = sx(px), sPy = sy(py), sCx = sx(cx), sCy = sy(cy);
    // Worked example for a bent line: parent at y 100, half height 10 and gap 2 give top 112.
    // Spacers of 4 in all and a stub of 5 give busTop 121. For a child at y 160 with gap 2,
    // childTop is 148; its stub runs from 144 to 138, and the slanted part joins it at 139.
    const int top = sPy + h + s_.gap_below;
    const int stubs = s_.spacer_1 + s_.spacer_2;
    const int childTop = sCy - h - s_.gap_above;
    // The Hidden pen shows on the child's own stub; the parts next to the parent use the main pen.
    // An erase must cover all parts, so it keeps its pen throughout.
    const TreeSink::Pen main = pen == TreeSink::Erase ? TreeSink::Erase : TreeSink::Main;
    if (sPx == sCx) {
        sink_->line(sPx, top, sCx, childTop - stubs, pen);
    } else if (!s_.direct) {
        const int busTop = top + stubs + s_.stub_length + s_.deltay % 2;
        sink_->line(sCx, childTop - stubs, sCx, childTop - stubs - s_.stub_length - 1, pen);
        sink_->line(sPx, busTop, sCx, childTop - stubs - s_.stub_length, main);
        sink_->line(sPx, top, sPx, busTop, main);
    } else {
        sink_->line(sPx, top, sCx, childTop, pen);
    }
}

// Must pass through hidden children exactly as drawchildlines does, but from the old places, or
// lines would stay behind on the screen.
void TreeDisplayCore::removechildlines(TreeNode *p, TreeNode *c, int px, int py, int cx, int cy)
{
    if (c->branch_hidden || c->branch_hidden_here)
        return;
    if (c->hidden() && !c->children.empty()) {
        for (size_t i = 0; i < c->children.size(); ++i) {
            TreeNode *g = c->child(i);
            removechildlines(p, g, px, py, g->old_x, g->old_y);
        }
    } else if (p->not_hidden()) {
        drawlinetochild(p, px, py, cx, cy, TreeSink::Erase);
    }
}

// --- building and following ---

void TreeDisplayCore::removeobj(TreeNode *node)
{
    placings_ok_ = false;
    if (node->level >= 0 && node->level < int(levels_.size()))
        erase_one(levels_[size_t(node->level)], node);
    // The foster parent comes first because it is the one that lists a foster child among its
    // children.
    TreeNode *holder = node->foster_parent ? node->foster_parent : static_cast<TreeNode *>(node->parent());
    if (holder)
        holder->removechild(node);
    erase_one(to_nodes_, node);
    erase_one(from_nodes_, node);
    // No line of another node may keep pointing here.
    for (auto *coll : {&to_nodes_, &from_nodes_})
        for (TreeNode *m : *coll)
            m->references.erase(std::remove_if(m->references.begin(), m->references.end(),
                                               [node](const TreeNode::Reference &r) { return r.other == node; }),
                                m->references.end());
    // Children still shown hang on under the node's own holder.
    for (size_t i = 0; i < node->children.size(); ++i) {
        TreeNode *c = node->child(i);
        c->parent_node = nullptr;
        c->foster_parent = c->visual_link = holder;
        c->visual_parent = holder ? (holder->hidden() ? holder->visual_parent : holder) : nullptr;
        if (holder)
            holder->children.push_back(c);
    }
    if (new_node == node)
        new_node = nullptr;
    // Called while the node is still whole. The erase that follows destroys it, so callers must
    // not use the pointer after removeobj returns.
    if (on_node_gone)
        on_node_gone(node);
    nodes_.erase(node->id);
}

// Empties the branch from the last child backwards and from the bottom up. A node has no children
// left when its turn comes, so removeobj has none to hand to the holder. It is removeobj that
// shortens the list and so ends the loop.
void TreeDisplayCore::remove_non_heap_branch(TreeNode *node)
{
    while (!node->children.empty()) {
        TreeNode *c = node->child(node->children.size() - 1);
        remove_non_heap_branch(c);
        removechildlines(node, c, node->old_x, node->old_y, c->old_x, c->old_y);
        undisplay(c);
        removeobj(c);
    }
}

// Refreshes the deletion mark below a node and repaints the pictures. It does not go below a child
// whose state lacks the mark.
void TreeDisplayCore::set_children_deleted(TreeNode *node)
{
    for (size_t i = 0; i < node->children.size(); ++i) {
        TreeNode *c = node->child(i);
        c->deleted_with_children = TreeSource::deleted_with_children(src_->state(c->id));
        if (!c->deleted_with_children)
            continue;
        if (drawable(c) && c->not_hidden())
            display_bitmap(c, sx(c->x), sy(c->y));
        if (!c->children.empty())
            set_children_deleted(c);
    }
}

void TreeDisplayCore::remobj(long long id)
{
    // The object may still be waiting in added_; without this it would not be found, and would
    // appear later.
    lay_out_added();
    TreeNode *node = getobject(id);
    if (!node)
        return;
    bool direct_parent = false;
    TreeNode *ppnode = nearest_displayed_ancestor(id, &direct_parent);
    const int st = src_->state(id);
    const std::vector<long long> kids = src_->children(id, kind());
    // The object's call is still open: the node stays in the tree and just changes its picture.
    if (st == TreeSource::DeletedWhileActive) {
        node->deleted_while_active = true;
        if (drawable(node) && node->not_hidden())
            display_bitmap(node, sx(node->x), sy(node->y));
        return;
    }
    if (st == TreeSource::Deleted || (kids.empty() && TreeSource::deleted_with_children(st))) {
        if (!kids.empty() && src_->children_not_heaps(id, kind()))
            remove_non_heap_branch(node);
        if (!node->references.empty()) {
            remove_reference_lines(node);
            node->references.clear();
        }
        remove_from_reference_collections(node);
        TreeNode *lp = nullptr;
        // The line to the node starts at the nearest shown node, so with a hidden holder its line
        // parent is taken.
        if (ppnode)
            lp = ppnode->hidden() ? ppnode->line_parent() : ppnode;
        else
            fault(1207, "no suitable parent for deleted object");
        if (lp)
            removechildlines(lp, node, lp->old_x, lp->old_y, node->old_x, node->old_y);
        undisplay(node);
        removeobj(node);
        // Bent lines share the stub below the parent, and erasing one child's line takes that stub
        // away from the others. Straight lines share no such part.
        if (lp && !s_.direct)
            display(lp);
        relayout_and_draw(nullptr);
        return;
    }
    // The object is gone but children remain that must be shown, so the node stays as their
    // holder, painted as deleted.
    if (!kids.empty() &&
        (!src_->children_not_heaps(id, kind()) || src_->children_deleted_while_active(id, kind())) &&
        TreeSource::deleted_with_children(st, kind())) {
        node->deleted_with_children = true;
        if (drawable(node) && node->not_hidden())
            display_bitmap(node, sx(node->x), sy(node->y));
        set_children_deleted(node);
    }
}

// Renews the links to shown nodes throughout a branch. A node is set before its children, since a
// child of a hidden node copies that node's visual_parent.
void TreeDisplayCore::reset_visual_pointers(TreeNode *node)
{
    for (size_t i = 0; i < node->children.size(); ++i) {
        TreeNode *c = node->child(i);
        c->visual_parent = node->not_hidden() ? node : node->visual_parent;
        if (!c->foster_parent)
            c->visual_link = nullptr;
        else
            c->visual_link = c->foster_parent->hidden() ? c->foster_parent->visual_link : c->foster_parent;
        reset_visual_pointers(c);
    }
}

namespace {
// Moves the branch below n to new rows, children to level, grandchildren to level + 1 and so on.
// It does not add rows: the caller must have created them.
void move_down(std::vector<std::vector<TreeNode *>> &levels, TreeNode *n, int level)
{
    for (size_t i = 0; i < n->children.size(); ++i) {
        TreeNode *c = n->child(i);
        if (c->level >= 0 && c->level < int(levels.size()))
            erase_one(levels[size_t(c->level)], c);
        levels[size_t(level)].push_back(c);
        c->level = level;
        move_down(levels, c, level + 1);
    }
}

void hide_branch(TreeNode *n)
{
    for (size_t i = 0; i < n->children.size(); ++i) {
        n->child(i)->branch_hidden = 1;
        hide_branch(n->child(i));
    }
}

std::string hex(long long v)
{
    // Sixteen digits and the ending zero are the most that is needed: 255 gives "ff", and -1 gives
    // sixteen f's.
    char b[32];
    std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
    return b;
}
}  // namespace

void TreeDisplayCore::change_parent(long long old_parent, long long new_parent, long long id)
{
    lay_out_added();
    placings_ok_ = false;
    if (old_parent == new_parent)
        return;
    if (new_parent == id) {
        fault(2034, "reparent to self (" + hex(id) + ")");
        return;
    }
    // Disagreement with the source's records is reported, but the move goes on. The checks that
    // follow, on nodes that are not displayed and on loops, do stop it.
    std::vector<long long> kids = src_->children(new_parent, 1);
    if (kids.empty())
        fault(2044, "new parent (" + hex(new_parent) + " " + src_->name(new_parent) +
                        ") does not have any reference children");
    else if (std::find(kids.begin(), kids.end(), id) == kids.end())
        fault(2041, "new parent (" + hex(new_parent) + " " + src_->name(new_parent) + ") does not have object (" +
                        hex(id) + " " + src_->name(id) + ") as reference child");
    TreeNode *node = getobject(id);
    if (!node)
        return fault(2049, "Re-parent obj not found");
    TreeNode *newp = getobject(new_parent);
    if (!newp)
        return fault(2055, "New parent not found");
    TreeNode *oldp = getobject(old_parent);
    if (!oldp)
        return fault(2061, "Old parent not found");
    // A node cannot go under its own branch: that would make a loop.
    for (TreeNode *a = newp; a; a = a->foster_parent ? a->foster_parent : static_cast<TreeNode *>(a->parent()))
        if (a == node)
            return fault(2034, "reparent into own branch (" + hex(id) + ")");
    // Gives the node a place that normally differs from the painted one, so the next pass erases
    // it while it still hangs under its old holder and its old lines can be found.
    node->x = node->y = 0;
    removechanges(nullptr);
    if (node->level >= 0 && node->level < int(levels_.size()))
        erase_one(levels_[size_t(node->level)], node);
    createcoll(newp->level + 1).push_back(node);
    const int d = node->depth_of_tree();
    if (d > 0)
        createcoll(newp->level + d + 1);
    move_down(levels_, node, newp->level + 2);
    node->level = newp->level + 1;
    oldp->removechild(node);
    // The node may hang under a foster parent other than the given old parent, and must leave that
    // list too, or it would be laid out twice.
    if (node->foster_parent && node->foster_parent != oldp)
        node->foster_parent->removechild(node);
    node->foster_parent = node->visual_link = nullptr;
    if (newp->branch_hidden || newp->branch_hidden_here) {
        node->branch_hidden = 1;
        node->y = -s_.deltay;
        hide_branch(node);
    }
    node->visual_parent = newp->hidden() ? newp->visual_parent : newp;
    reset_visual_pointers(node);
    newp->add_child(node);
    TreeNode *l = nullptr, *r = nullptr;
    maketree_mrk2(&l, &r, 0);
    // A second erase pass, now for the nodes that the new layout moved. It must come before
    // drawchanged, which overwrites the old places.
    removechanges(nullptr);
    const int shift = need_to_moveby(l);
    if (shift)
        move_by_xy(shift, 0);
    drawchanged(nullptr);
}

// An id without a node is ignored. The mark stays on the node, so later repaints show it as well.
void TreeDisplayCore::mark_object(long long id)
{
    TreeNode *node = getobject(id);
    if (!node)
        return;
    node->marked = 1;
    if (drawable(node) && node->not_hidden())
        display_bitmap(node, sx(node->x), sy(node->y));
}

void TreeDisplayCore::clear()
{
    placings_ok_ = false;
    // Listeners are told while the nodes still exist. The lists of plain pointers are emptied
    // before nodes_, which destroys the nodes.
    if (on_node_gone)
        for (auto &n : nodes_)
            on_node_gone(n.second.get());
    levels_.clear();
    to_nodes_.clear();
    from_nodes_.clear();
    nodes_.clear();
    added_.clear();
    new_node = nullptr;
    long long w, h;
    extent(&w, &h);
    sink_->erase(0, 0, int(std::min<long long>(w, INT_MAX)), int(std::min<long long>(h, INT_MAX)));
    tree_empty = 1;
}

// --- hiding and the pointer ---

namespace {
void hide_node(TreeNode *n, int deltay)
{
    n->y = -deltay;
}
}  // namespace

// Sets the flag and moves the node one row above the root's. Nothing is painted here; request_hide
// shows the redraw that has to follow.
void TreeDisplayCore::hide_object(TreeNode *n)
{
    if (!n)
        return;
    placings_ok_ = false;
    n->object_hidden = 1;
    hide_node(n, s_.deltay);
}

void TreeDisplayCore::reveal_object(TreeNode *n)
{
    if (!n)
        return;
    placings_ok_ = false;
    n->object_hidden = 0;
    // The node was not on the screen while hidden, so it must not be erased at the place it had
    // before.
    n->old_x = kUnplaced;
}

void TreeDisplayCore::hide_branch(TreeNode *n)
{
    if (!n)
        return;
    placings_ok_ = false;
    // Two flags are kept apart: branch_hidden_here marks the node where the hiding was asked for,
    // branch_hidden marks the nodes below it.
    n->branch_hidden_here = 1;
    set_children_branch_hidden(n, 1);
}

void TreeDisplayCore::reveal_branch(TreeNode *n)
{
    if (!n)
        return;
    placings_ok_ = false;
    n->branch_hidden_here = 0;
    // If a node further up still hides this part, the children stay hidden until that one is
    // revealed.
    if (!n->branch_hidden)
        set_children_branch_hidden(n, 0);
}

void TreeDisplayCore::set_children_branch_hidden(TreeNode *n, int flag)
{
    placings_ok_ = false;
    for (size_t i = 0; i < n->children.size(); ++i) {
        TreeNode *c = n->child(i);
        // Say B is hidden at itself and then A above it is hidden and revealed. B's own
        // branch_hidden goes to 1 and back to 0, while B's children keep theirs at 1 throughout.
        c->branch_hidden = flag;
        if (flag)
            hide_node(c, s_.deltay);
        else
            c->old_x = kUnplaced;
        // A branch hidden further down keeps its own hiding.
        if (!c->branch_hidden_here)
            set_children_branch_hidden(c, flag);
    }
}

// The caller brings the user's answer in accepted. The result tells whether the node was hidden
// and the tree repainted.
bool TreeDisplayCore::request_hide(TreeNode *n, bool accepted)
{
    if (!n || !accepted)
        return false;
    hide_object(n);
    redraw(0);
    return true;
}

// Takes screen coordinates and counts the edges as inside: a picture 40 wide centred at 100
// answers from 80 to 120. Rows are searched from the top, and the first hit decides.
TreeNode *TreeDisplayCore::getobjectat(int x, int y)
{
    const int hw = s_.bitmap_width / 2, hh = s_.bitmap_height / 2;
    for (auto &l : levels_)
        for (TreeNode *n : l) {
            if (!drawable(n))
                continue;
            const int cx = sx(n->x), cy = sy(n->y);
            if (x < cx - hw || x > cx + hw || y < cy - hh || y > cy + hh)
                continue;
            if (n->hidden()) {
                fault(1699, "x " + std::to_string(n->x) + ", y " + std::to_string(n->y));
                fault(1700, "hidden " + std::to_string(n->object_hidden) + ", class_hidden " +
                                std::to_string(n->class_hidden) + ", branch_hidden " + std::to_string(n->branch_hidden) +
                                ", branch_hidden_here " + std::to_string(n->branch_hidden_here));
                return nullptr;
            }
            return n;
        }
    return nullptr;
}

// --- queries ---

TreeNode *TreeDisplayCore::neighbour(TreeNode *n, TreeNode *c, int *bound, bool left) const
{
    // Searches the subtree of c for the nearest shown node on n's row. bound starts at the far end
    // and closes in with each find: looking left from x 100 with nodes at 20 and 60, it goes from
    // -INT_MAX to 20 and then 60, so the last find is the nearest.
    if (!n || n->hidden() || !c)
        return nullptr;
    if (c->not_hidden() && c->y == n->y &&
        (left ? (*bound < c->x && c->x < n->x) : (n->x < c->x && c->x < *bound)))
        return c;
    TreeNode *found = nullptr;
    for (size_t i = 0; i < c->children.size(); ++i)
        if (TreeNode *r = neighbour(n, c->child(i), bound, left)) {
            found = r;
            *bound = r->x;
        }
    return found;
}

TreeNode *TreeDisplayCore::lefthand_neighbour(TreeNode *n) const
{
    int bound = -INT_MAX;
    return neighbour(n, getroot(), &bound, true);
}

TreeNode *TreeDisplayCore::righthand_neighbour(TreeNode *n) const
{
    int bound = INT_MAX;
    return neighbour(n, getroot(), &bound, false);
}

// On an equal x the node met first, in the higher row or earlier in the same one, is kept.
TreeNode *TreeDisplayCore::rightmost_object() const
{
    TreeNode *best = nullptr;
    for (const auto &l : levels_)
        for (TreeNode *n : l)
            if (n->not_hidden() && drawable(n) && (!best || n->x > best->x))
                best = n;
    return best;
}

namespace {
// Finds the node whose lower edge, counted as y plus msg_size(), is greatest. Hidden branches are
// skipped, and n itself is returned when no child qualifies, so the recursive result can be used
// without a null test.
TreeNode *bottom_in_branch(TreeNode *n)
{
    TreeNode *best = nullptr;
    int value = 0;
    for (size_t i = 0; i < n->children.size(); ++i) {
        TreeNode *c = n->child(i);
        if (c->branch_hidden || c->branch_hidden_here)
            continue;
        if (c->y != TDisplayObject::kUnplaced && c->y + c->msg_size() > value)
            value = c->y + c->msg_size(), best = c;
        if (!c->children.empty()) {
            TreeNode *b = bottom_in_branch(c);
            if (b->y != TDisplayObject::kUnplaced && b->y + b->msg_size() > value)
                value = b->y + b->msg_size(), best = b;
        }
    }
    return best ? best : n;
}
}  // namespace

TreeNode *TreeDisplayCore::bottom_object() const
{
    TreeNode *root = getroot();
    return root ? bottom_in_branch(root) : nullptr;
}

void TreeDisplayCore::extent(long long *w, long long *h) const
{
    // From the last layout's extremes and the number of rows: asked after
    // every change, it must not walk the tree.
    *w = 0, *h = 0;
    // Gives 0 by 0 before any layout. Otherwise the height counts the steps between rows: 4 rows
    // at deltay 60 with pictures 30 high make 3 * 60 + 30 = 210, plus the offsets.
    if (levels_.empty() || largest_x == -INT_MAX || largest_x == INT_MAX)
        return;
    *w = (long long)largest_x + hoffset + origin_x + s_.bitmap_width / 2 + s_.indent;
    *h = (long long)(levels_.size() - 1) * s_.deltay + voffset + origin_y + s_.bitmap_height;
}

// --- reference lines ---

void TreeDisplayCore::create_references(TreeNode *n, const std::vector<std::pair<long long, bool>> &refs)
{
    // The short form has no separate reference id, so the other object's id serves for both.
    std::vector<RefLine> lines;
    for (const auto &ref : refs)
        lines.push_back({ref.first, ref.second, ref.first});
    create_reference_lines(n, lines);
}

void TreeDisplayCore::create_reference_lines(TreeNode *n, const std::vector<RefLine> &refs)
{
    for (const auto &ref : refs) {
        TreeNode *t = getobject(ref.other);
        if (!t) {
            fault(2243, "referenced object not found");
            continue;
        }
        // The node enters the list once per line, and remove_from_reference_collections relies on
        // this when it takes out one entry for each line it removes.
        n->references.push_back({t, ref.from, ref.reference_id});
        (ref.from ? from_nodes_ : to_nodes_).push_back(n);
    }
    draw_reference_lines(n);
}

void TreeDisplayCore::refline_ends(int nx, int ny, int ox, int oy, bool from, int *x1, int *y1, int *x2,
                                   int *y2) const
{
    const int hw = s_.bitmap_width / 2, h = s_.bitmap_height / 2;
    const int W3 = s_.bitmap_width / 3, H3 = s_.bitmap_height / 3;
    const int sX = sx(nx), sY = sy(ny), eX = sx(ox), eY = sy(oy);
    // Between different rows a line runs from the right edge of n to the left edge of the other, a
    // third of the height above the centre for from and below it for to, so the two kinds stay
    // apart. With pictures 30 by 30, a to line from (100, 50) to (200, 110) runs from (115, 60) to
    // (185, 120). On one row it goes from the lower to the upper edge, shifted sideways instead.
    if (sY != eY) {
        const int dy = from ? -H3 : H3;
        *x1 = sX + hw, *y1 = sY + dy, *x2 = eX - hw, *y2 = eY + dy;
    } else {
        const int dx = from ? -W3 : W3;
        *x1 = sX + dx, *y1 = sY + h, *x2 = eX + dx, *y2 = eY - h;
    }
}

void TreeDisplayCore::addrefline(const TreeNode *n, const TreeNode::Reference &r, TreeSink::Pen pen)
{
    int x1, y1, x2, y2;
    refline_ends(n->x, n->y, r.other->x, r.other->y, r.from, &x1, &y1, &x2, &y2);
    sink_->line(x1, y1, x2, y2, pen);
}

void TreeDisplayCore::draw_reference_lines(TreeNode *n)
{
    if (n->references.empty() || n->hidden() || !drawable(n))
        return;
    for (const auto &r : n->references)
        if (r.other->not_hidden() && drawable(r.other))
            addrefline(n, r, r.from ? TreeSink::RefFrom : TreeSink::RefTo);
}

void TreeDisplayCore::remove_reference_lines(TreeNode *n)
{
    if (n->old_x == kUnplaced || n->old_y == kUnplaced)
        return;
    for (const auto &r : n->references) {
        if (r.other->hidden() || r.other->old_x == kUnplaced || r.other->old_y == kUnplaced)
            continue;
        // The line as it was drawn: from both nodes' previous places.
        int x1, y1, x2, y2;
        refline_ends(n->old_x, n->old_y, r.other->old_x, r.other->old_y, r.from, &x1, &y1, &x2, &y2);
        sink_->line(x1, y1, x2, y2, TreeSink::Erase);
    }
}

// Removes the lines of other nodes that end at n, on the screen and in the records, before n is
// destroyed.
void TreeDisplayCore::remove_from_reference_collections(TreeNode *n)
{
    for (bool from : {true, false}) {
        std::vector<TreeNode *> &coll = from ? from_nodes_ : to_nodes_;
        // Runs backwards because entries are erased on the way; those still to be visited keep
        // their index.
        for (size_t i = coll.size(); i-- > 0;) {
            TreeNode *m = coll[i];
            auto it = std::find_if(m->references.begin(), m->references.end(),
                                   [&](const TreeNode::Reference &r) { return r.other == n && r.from == from; });
            if (it == m->references.end())
                continue;
            if (drawable(m) && drawable(n) && m->not_hidden() && n->not_hidden()) {
                int x1, y1, x2, y2;
                refline_ends(m->x, m->y, n->x, n->y, from, &x1, &y1, &x2, &y2);
                sink_->line(x1, y1, x2, y2, TreeSink::Erase);
            }
            m->references.erase(it);
            coll.erase(coll.begin() + long(i));
        }
    }
}

// Gives a box in layout coordinates around n and the nodes its lines lead to. The maxima start at
// 0, so the box reaches to 0 at least on the right and below.
void TreeDisplayCore::limits_of_ref_lines(const TreeNode *n, int *minx, int *miny, int *maxx, int *maxy) const
{
    *minx = *miny = INT_MAX;
    *maxx = *maxy = 0;
    auto take = [&](const TreeNode *t) {
        *minx = std::min(*minx, t->x), *miny = std::min(*miny, t->y);
        *maxx = std::max(*maxx, t->x), *maxy = std::max(*maxy, t->y);
    };
    for (const auto &r : n->references)
        take(r.other);
    take(n);
}

void TreeDisplayCore::reset_references(int destroy)
{
    int bx0 = INT_MAX, by0 = INT_MAX, bx1 = 0, by1 = 0;
    for (auto &l : levels_)
        for (TreeNode *n : l) {
            if (n->references.empty())
                continue;
            remove_reference_lines(n);
            int a, b, c, d;
            limits_of_ref_lines(n, &a, &b, &c, &d);
            bx0 = std::min(bx0, a), by0 = std::min(by0, b), bx1 = std::max(bx1, c), by1 = std::max(by1, d);
            if (destroy)
                n->references.clear();
        }
    if (destroy)
        to_nodes_.clear(), from_nodes_.clear();
    // Repaints what the erased lines had crossed. Without destroy the records are still there, so
    // drawarea draws the lines again.
    if (bx0 != INT_MAX && by0 != INT_MAX)
        drawarea(sx(bx0), sy(by0), bx1 - bx0, by1 - by0);
}

// Finds the reference line under a screen point. The result points into n->references and is good
// until that list changes.
const TreeNode::Reference *TreeDisplayCore::xy_on_ref_line(TreeNode *n, int qx, int qy) const
{
    const TreeNode::Reference *to = nullptr, *from = nullptr;
    int dto = 0, dfrom = 0;
    for (const auto &r : n->references) {
        if (!drawable(r.other))
            continue;
        int x1, y1, x2, y2;
        refline_ends(n->x, n->y, r.other->x, r.other->y, r.from, &x1, &y1, &x2, &y2);
        int d;
        if (x1 != x2) {
            const float m = float(y2 - y1) / float(x2 - x1);
            const float c = float(y1) - m * float(x1);
            // The distance is measured straight up or down, not at right angles to the line. For a
            // line from (0, 0) to (100, 50) and the point (40, 23), the line is at 20, so d is 3
            // and within the limit of 5.
            d = std::abs(int(m * float(qx) + c) - qy);
        } else {
            d = std::abs(qx - x1);
        }
        if (d > 5)
            continue;
        if (!(std::min(x1, x2) < qx && qx < std::max(x1, x2) && std::min(y1, y2) < qy && qy < std::max(y1, y2)))
            continue;
        if (r.from)
            from = &r, dfrom = d;
        else
            to = &r, dto = d;
    }
    // With a hit of each kind the closer one is taken; at equal distance it is the from line.
    if (to && (!from || dto < dfrom))
        return to;
    return from;
}
