// A node of a tree-shaped canvas: a drawn object with its child nodes and
// its place on a row, and the layout that spreads a tree's rows. The class
// lattice and the call tree derive their nodes from it and use only its
// hiding flags and the two words it keeps for them.
#pragma once

#include <navdisplay/dispobj.h>

#include <climits>
#include <vector>

// The spacings a tree canvas gives its nodes.
struct TreeSettings {
    int stub_length = 7, gap_below = 10, spacer_1 = 10, spacer_2 = 10, gap_above = 10;
    int deltax = 40, deltay = 40;
    int recentre_threshold = 40;
};

class TDisplayObject : public DisplayObject {
public:
    static constexpr int kUnplaced = INT_MAX;
    static constexpr int kRowEmpty = -INT_MAX;

    TDisplayObject() = default;
    // A node of a tree canvas: children kept, never placed yet.
    explicit TDisplayObject(const TreeSettings &settings);
    ~TDisplayObject() override = default;

    void copy_display_settings(const TreeSettings &s);

    int not_hidden() const override;
    void clear_hiding() override;

    int virtual_children() const;
    // The data-model parent's node (set by the tree display), and the
    // number of children the data model gives it.
    TDisplayObject *parent() const { return parent_node; }
    virtual int no_of_children() const { return int(children.size()); }
    int depth_of_tree() const;
    void add_child(TDisplayObject *child);
    void removechild(TDisplayObject *child);

    // The extreme nodes a layout pass reports.
    struct Extremes {
        TDisplayObject *leftmost = nullptr, *rightmost = nullptr;
        int min_x = INT_MAX, max_x = -INT_MAX;
    };
    // A run of kept layouts (one after each of a run of changes) that may
    // take a subtree's placing from its last pass instead of walking it.
    // A subtree's placing depends only on the request, its level, the rows
    // it spans as it is entered, and its nodes' old places; so when the
    // subtree stood still in its last pass (every node placed where it
    // already was), nothing in it has changed since, and it is entered with
    // the same request and rows, it would stand still again: the pass only
    // sets the rows as that pass left them. Whoever changes a node's
    // children in the run forgets the placings of it and its ancestors;
    // before a run, a placing is kept only while placing_holds() for every
    // node of its subtree.
    struct Reuse {
        // What a placing that may be taken is marked with (nonzero).
        unsigned run = 1;
        // Subtrees taller than this many rows are always walked (what is
        // kept per node grows with its height).
        int max_height = 64;
        // Every node whose place the pass worked out (some twice).
        std::vector<TDisplayObject *> placed;
        int deepest = 0;
        // The layout going on (nonzero): a subtree entered again in the
        // same layout with the same request and rows is placed as it was,
        // whether or not it stood still. And the stamp of placings that
        // describe the subtree as the latest layout left it.
        unsigned pass = 0, epoch = 0;
    };
    // Lays out the subtree from the requested x on the level's row; the
    // row table holds the largest x placed so far per row. Returns x.
    int position_mrk3(std::vector<long> &rows, int x, int level, Extremes &out, int keep, Reuse *reuse = nullptr);
    // `slots`: the node's virtual_children(), counted once by the caller
    // (the walk over the children is the layout's main cost).
    void positionChildren(std::vector<long> &rows, int x, int level, Extremes &out, int keep, int *children_min,
                          int *children_max, int slots, Reuse *reuse = nullptr);
    int recentre_mrk3(int x, int children_max, int children_min, int keep) const;
    // The layout's rules for the node and its subtree, walked.
    int place_subtree(std::vector<long> &rows, int x, int level, Extremes &out, int keep, Reuse *reuse);
    int quantizex(int x) const;

    // Lays out a whole tree from its root, as the tree display does.
    static void layout(TDisplayObject *root, int levels, int keep);

    int stub_length = 7, gap_below = 10, spacer_1 = 10, spacer_2 = 10, gap_above = 10;
    int deltax = 40, deltay = 40;
    int branch_hidden = 0, branch_hidden_here = 0;
    int level = -1;
    std::vector<TDisplayObject *> children;   // not owned
    TDisplayObject *parent_node = nullptr;
    int mark = 0, been_drawn = 0;
    int recentre_threshold = 40;
    // The rows below the node, set by the tree display for a run of reused
    // layouts (a wrong value only costs the reuse, never a wrong place).
    int layout_height = 0;
    // The last walk placed the children twice (the node moved past them);
    // it placed the node elsewhere than the walk before (or the node is
    // hidden): walked again, the subtree may move again.
    bool two_passes = false, moved = false;
    // The layout that last listed the node as moved.
    unsigned listed = 0;
    // The subtree's last placing in a run of kept layouts (see Reuse).
    struct Placing {
        unsigned run = 0;   // 0: none to take from an earlier layout
        unsigned pass = 0, epoch = 0;   // see Reuse
        int req = 0, level = 0;
        std::vector<int> rows_in, rows_out;   // rows level.. on entry, on exit
        Extremes out;                          // the extremes found below
        // The node as it was placed: where, and its children.
        int x = 0, y = 0;
        unsigned long long children = 0;
    };
    Placing placing;
    void forget_placing() { placing.run = 0; }
    // The node itself still stands as placed, shown, with the same
    // children (its descendants are asked apart).
    bool placing_holds() const;
};
