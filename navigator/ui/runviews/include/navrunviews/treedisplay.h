// The creation and reference trees of a traced program's objects, apart
// from the window: which node hangs where, the layout of the rows, and what
// must be erased and drawn after each change. The drawing goes to a
// TreeSink (a window's port, or a recording in tests), so the rules can be
// exercised without a display.
//
// Positions are canvas coordinates in 32 bits; a node's screen point adds
// the client origin and the two offsets. A position of kUnplaced marks a
// node that was never laid out: nothing is drawn from or to it.
#pragma once

#include <navdisplay/treenode.h>
#include <navdisplay/arrows.h>
#include <navdisplay/vizodisplay.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// What the tree asks of the traced program's objects. Kind 1 is the
// reference tree (first reference), kind 0 the creation tree.
class TreeSource {
public:
    enum State {
        Live = 0,
        Deleted = 1,
        DeletedWhileActive = 2,
        DeletedWithRefChildren = 3,
        DeletedWithCreChildren = 4,
        DeletedWithBoth = 5,
    };
    virtual ~TreeSource() = default;
    // The root object (0: none yet).
    virtual long long root() const = 0;
    // The parent of an object in the tree of that kind (0: none).
    virtual long long parent(long long id, int kind) const = 0;
    virtual std::vector<long long> children(long long id, int kind) const = 0;
    virtual int state(long long id) const = 0;
    // Every descendant is a part of the object (a member or a base).
    virtual bool children_not_heaps(long long id, int kind) const = 0;
    virtual bool children_deleted_while_active(long long id, int kind) const = 0;
    // A function of the object is still on the call stack.
    virtual bool onstack(long long id) const = 0;
    virtual std::string name(long long) const { return std::string(); }

    static bool deleted_with_children(int state) { return state >= DeletedWithRefChildren; }
    static bool deleted_with_children(int state, int kind)
    {
        return state == DeletedWithBoth || state == (kind ? DeletedWithRefChildren : DeletedWithCreChildren);
    }
};

// Where a tree is drawn. Line kinds tell the colour: the tree's main
// lines, lines through hidden nodes, reference lines from and to a node,
// the highlighted reference line, and the erase pen.
class TreeSink {
public:
    enum Pen { Main, Hidden, RefFrom, RefTo, Highlight, Erase };
    virtual ~TreeSink() = default;
    virtual void line(int x1, int y1, int x2, int y2, Pen pen) = 0;
    // A node's picture in a display state, centred on (x, y).
    virtual void bitmap(int x, int y, int state) = 0;
    // The background over (x, y, w, h).
    virtual void erase(int x, int y, int w, int h) = 0;
};

// A node of the tree display, with what the display keeps of it. As a
// canvas item it names its object to the view's commands.
class TreeNode : public TDisplayObject, public CanvasItem {
public:
    using TDisplayObject::TDisplayObject;
    int itemX() const override { return x; }
    int itemY() const override { return y; }
    long long itemObjectId() const override { return id; }
    // One reference line: the node at its other end, and whether this node
    // refers to it (from) or it refers to this node (to).
    struct Reference {
        TreeNode *other;
        bool from;
        long long reference_id;
    };
    // The displayed ancestor the node hangs under when its parent object
    // has no node.
    TreeNode *foster_parent = nullptr;
    TreeNode *visual_parent = nullptr, *visual_link = nullptr;
    std::vector<Reference> references;
    // What the window keeps for the node (its name and message windows);
    // owned, gone with the node.
    struct Windows {
        virtual ~Windows() = default;
    };
    std::unique_ptr<Windows> windows;
    // The run of creations that last took the node among those it may
    // have moved (see lay_out_added).
    unsigned touched = 0;

    TreeNode *line_parent() const { return visual_link ? visual_link : visual_parent; }
    TreeNode *child(size_t i) const { return static_cast<TreeNode *>(children[i]); }
};

struct TreeDisplaySettings : TreeSettings {
    int direct = 1;
    int reference_tree = 0;
    // The largest picture of the application.
    int bitmap_width = 32, bitmap_height = 32;
    // The left margin of the tree.
    int indent = 12;
    int window_width = 600;
    int line_width = 1;
};

class TreeDisplayCore {
public:
    TreeDisplayCore(const TreeSource *source, TreeSink *sink, const TreeDisplaySettings &settings);
    ~TreeDisplayCore();
    TreeDisplayCore(const TreeDisplayCore &) = delete;
    TreeDisplayCore &operator=(const TreeDisplayCore &) = delete;

    int kind() const { return s_.reference_tree ? 1 : 0; }
    const TreeDisplaySettings &settings() const { return s_; }
    void set_sink(TreeSink *sink) { sink_ = sink; }

    // --- building and following the program ---
    void create_display();
    void addobj(long long id);
    // A creation noted but not yet shown: a run of them is laid out and
    // drawn by lay_out_added() (also the first thing every other change
    // does), each object laid out in its turn as addobj would, the drawing
    // and the screen brought up to date once for the run.
    void add_unlaid(long long id);
    void lay_out_added();
    bool layout_pending() const { return !added_.empty(); }
    // Something outside these rules changed nodes (their hiding): the next
    // run of creations checks every kept placing again.
    void changed() { placings_ok_ = false; }
    void remobj(long long id);
    // Reference tree only: the object moved from old_parent to new_parent.
    void change_parent(long long old_parent, long long new_parent, long long id);
    void mark_object(long long id);
    // A call arrived: ends the empty state (the animation is the canvas's).
    void addmsg() { tree_empty = 0; }
    void clear();

    TreeNode *getobject(long long id) const;
    TreeNode *getroot() const;
    const std::vector<std::vector<TreeNode *>> &levels() const { return levels_; }
    size_t node_count() const { return nodes_.size(); }

    // --- layout and the passes ---
    // `reuse`: one pass of a run of kept layouts (see TDisplayObject::Reuse).
    void maketree_mrk2(TreeNode **leftmost, TreeNode **rightmost, int keep, TDisplayObject::Reuse *reuse = nullptr);
    int need_to_moveby(const TreeNode *leftmost) const;
    void move_by_xy(int dx, int dy);
    void removechanges(TreeNode *added);
    void drawchanged(TreeNode *added);
    // Repaints what meets the area (screen coordinates); 1 when anything
    // was drawn.
    int drawarea(int x, int y, int w, int h);
    // What the sink can show (screen coordinates, edges included), when it
    // shows only a part: drawarea() looks only at what meets it.
    void set_clip(int x0, int y0, int x1, int y1) { clip_on_ = true, clip_ = {x0, y0, x1, y1}; }
    void clear_clip() { clip_on_ = false; }
    void redraw(int keep);
    void direct_lines(int on);

    // --- one node's drawing ---
    void display(TreeNode *n);
    void display_bitmap(TreeNode *n, int sx, int sy);
    void undisplay(TreeNode *n);
    void drawchildlines(TreeNode *p, TreeNode *c, int px, int py, int cx, int cy, TreeSink::Pen pen);
    void removechildlines(TreeNode *p, TreeNode *c, int px, int py, int cx, int cy);
    void drawlinetochild(TreeNode *p, int px, int py, int cx, int cy, TreeSink::Pen pen);

    // --- hiding and the pointer ---
    // A node hidden keeps its place among its level's nodes, off the rows;
    // a node revealed counts as moved for the next draw.
    void hide_object(TreeNode *n);
    void reveal_object(TreeNode *n);
    void hide_branch(TreeNode *n);
    void reveal_branch(TreeNode *n);
    void set_children_branch_hidden(TreeNode *n, int flag);
    // The user's Hide Object: the engine keeps the hidden lists and may
    // refuse; the node is hidden (and the tree laid out again) only when
    // `accepted` says the engine took it. Returns that answer.
    bool request_hide(TreeNode *n, bool accepted);
    // The visible node under a screen point, or none.
    TreeNode *getobjectat(int x, int y);

    // --- queries ---
    TreeNode *lefthand_neighbour(TreeNode *n) const;
    TreeNode *righthand_neighbour(TreeNode *n) const;
    TreeNode *rightmost_object() const;
    TreeNode *bottom_object() const;
    // The drawing's size that holds every visible node (32 bits).
    void extent(long long *w, long long *h) const;

    // --- reference lines ---
    // Lines for the references of `n`: each (other object, n refers to it).
    void create_references(TreeNode *n, const std::vector<std::pair<long long, bool>> &refs);
    // The same with the engine's id of each reference.
    struct RefLine {
        long long other;
        bool from;
        long long reference_id;
    };
    void create_reference_lines(TreeNode *n, const std::vector<RefLine> &refs);
    void draw_reference_lines(TreeNode *n);
    void remove_reference_lines(TreeNode *n);
    void remove_from_reference_collections(TreeNode *n);
    void reset_references(int destroy);
    // The line a screen point lies on (within 5 units, inside its box).
    const TreeNode::Reference *xy_on_ref_line(TreeNode *n, int sx, int sy) const;
    void limits_of_ref_lines(const TreeNode *n, int *minx, int *miny, int *maxx, int *maxy) const;
    const std::vector<TreeNode *> &to_nodes() const { return to_nodes_; }
    const std::vector<TreeNode *> &from_nodes() const { return from_nodes_; }

    // Screen point of a canvas point.
    int sx(int x) const { return x + origin_x + hoffset; }
    int sy(int y) const { return y + origin_y + voffset; }

    int origin_x = 0, origin_y = 0, hoffset = 0, voffset = 0;
    int tree_empty = 1;
    // Called for every node made, before it is placed: the canvas sets its
    // hiding and exclusion flags from what the view knows; and for every
    // node about to go (the canvas's call stack forgets it).
    std::function<void(TreeNode *)> on_new_node;
    std::function<void(TreeNode *)> on_node_gone;
    int smallest_x = 0, largest_x = 0;
    TreeNode *new_node = nullptr;
    // Faults reported (also in the fault log): "file:line: text".
    std::vector<std::string> faults;

private:
    TreeNode *create_object(long long id);
    TreeNode *make_node(long long id);
    void place(TreeNode *node);
    std::vector<TreeNode *> &createcoll(int level);
    TreeNode *nearest_displayed_ancestor(long long id, bool *direct_parent) const;
    void removeobj(TreeNode *node);
    void remove_non_heap_branch(TreeNode *node);
    void set_children_deleted(TreeNode *node);
    void reset_visual_pointers(TreeNode *node);
    void displaytree(TreeNode *added, int shift);
    void relayout_and_draw(TreeNode *added);
    // For a run of reused layouts: every node's height, and after a node
    // was placed, its ancestors' heights and placings brought up to date.
    void start_layout_run(TDisplayObject::Reuse &reuse);
    void node_placed(TreeNode *node);
    // The layout after `node` was placed, worked out from the lowest
    // subtree above it whose last placing can be entered again as it was
    // and whose new placing changes nothing outside it; false when no such
    // subtree was found (the whole tree is walked then).
    bool relayout_from(TreeNode *start, TDisplayObject::Reuse &reuse);
    // The same for a new node and for every node the layout before moved.
    bool relayout_changes(TreeNode *node, TDisplayObject::Reuse &reuse);
    // A node the layout before moved, placed again from its entry, stands
    // as it stood and leaves everything around it as it was.
    bool settles(TreeNode *u, TDisplayObject::Reuse &reuse);
    static TreeNode *holder(const TreeNode *n)
    {
        return n->foster_parent ? n->foster_parent : static_cast<TreeNode *>(n->parent());
    }
    void remove_change(TreeNode *n, TreeNode *added);
    void draw_change(TreeNode *n, TreeNode *added, TreeNode *&last);
    void fault(int line, const std::string &text);
    void refline_ends(int nx, int ny, int ox, int oy, bool from, int *x1, int *y1, int *x2, int *y2) const;
    void addrefline(const TreeNode *n, const TreeNode::Reference &r, TreeSink::Pen pen);
    TreeNode *neighbour(TreeNode *n, TreeNode *c, int *bound, bool left) const;
    bool drawable(const TreeNode *n) const;

    const TreeSource *src_;
    TreeSink *sink_;
    TreeDisplaySettings s_;
    std::vector<std::vector<TreeNode *>> levels_;
    std::unordered_map<long long, std::unique_ptr<TreeNode>> nodes_;
    std::vector<TreeNode *> to_nodes_, from_nodes_;
    // Objects created since the last layout, in their order.
    std::vector<long long> added_;
    bool clip_on_ = false;
    std::array<int, 4> clip_{};
    // Every kept placing still holds as the last run of creations left it
    // (nothing else changed the tree since).
    bool placings_ok_ = false;
    unsigned epoch_ = 0, pass_ = 0, run_mark_ = 0;
    // The extremes of the latest layout of a run.
    TDisplayObject::Extremes run_out_;
    // Scratch of relayout_from: rows, the path to the root, and per node of
    // it the deepest row that something placed after its subtree uses and
    // whether a node above it places its children twice.
    std::vector<long> rows_;
    std::vector<TreeNode *> path_;
    std::vector<int> after_;
    std::vector<char> twice_above_;
    // The nodes the latest layout of a run moved.
    std::vector<TreeNode *> unsettled_;
    // What settles() found a node placed as before it placed it again.
    std::vector<int> settle_rows_;
    struct Before {
        TreeNode *node = nullptr;
        int x = 0;
        TDisplayObject::Extremes out;
    };
    Before before_;
};

#include <navdisplay/vizodisplay.h>
#include <views/vnotifier.h>
#include <views/vprint.h>

// The tree canvas on a window: the rules above drawn onto the canvas's
// scrolled drawing, whose extent is 32 bits wide and high. Nodes are drawn
// as boxes in their state's colour.
class TreeDisplay : public VizoDisplay, private TreeSink {
public:
    TreeDisplay(const VFrame &frame, VWindow *parent, const TreeSource *source, const TreeDisplaySettings &settings);
    ~TreeDisplay() override;

    TreeDisplayCore &core() { return core_; }
    const TreeDisplayCore &core() const { return core_; }
    // Builds and draws the whole tree.
    void create_display();
    // The program's changes, drawn at once.
    void addobj(long long id);
    // A creation heard among the program's notifications: placed at once,
    // laid out and drawn once for the whole run of them, when the event
    // loop next turns or before anything else is drawn, whichever is first.
    void addobj_later(long long id);
    // Lays out and draws the creations still waiting, if any.
    void lay_out_pending();
    void remobj(long long id);
    void change_parent(long long old_parent, long long new_parent, long long id);
    void mark_object(long long id);
    void references(long long id, const std::vector<std::pair<long long, bool>> &refs);
    void reset_references();

    int drawarea(int x, int y, int w, int h, VDisplay *printer, VPort *port) override;
    // The drawing grown to hold every node (and, on a canvas that has
    // them, its text windows).
    virtual void set_scrollbar_extent() { growExtent(); }
    // keep 0: laid out afresh and painted whole.
    void redraw(int keep) override;
    bool isTreeCanvas() const override { return true; }

    // Runs the rules with the canvas's port open and the drawing's origin
    // set, then grows the extent and lets the subclass follow (after_pass).
    template <class F>
    void drawing(F f)
    {
        VPort own;
        const bool opened = !drawPort_ && own.openOn(this);
        if (opened)
            drawPort_ = &own;
        core_.origin_x = -viewX();
        core_.origin_y = -viewY();
        clipToPort();
        // Not shown yet: the rules still run, and the first paint draws.
        before_pass();
        core_.lay_out_added();
        f();
        pass_drawn();
        if (opened) {
            own.close();
            drawPort_ = nullptr;
        }
        growExtent();
        after_pass();
    }

    // Where a node stands on the drawing (its centre), 32 bits.
    int drawingX(const TreeNode *n) const { return n->x + core_.hoffset; }
    int drawingY(const TreeNode *n) const { return n->y + core_.voffset; }
    // The colours: a box per state, lines per pen (0xRRGGBB).
    static unsigned long stateColour(int state);
    static unsigned long penColour(TreeSink::Pen pen);
    // This canvas's colour of a kind of line (the defaults above until set).
    void setLineColour(TreeSink::Pen pen, unsigned long rgb) { colours_[pen] = rgb; }
    unsigned long lineColour(TreeSink::Pen pen) const { return colours_[pen]; }

protected:
    // Before and at the end of every pass that may move or draw nodes (the
    // port open, the drawing's origin set); after it (the port closed).
    virtual void before_pass() {}
    virtual void pass_drawn() {}
    virtual void after_pass() {}
    // At the end of an exposure's painting, on its port.
    virtual void area_painted() {}
    // Call arrows' pieces in the arrows' blue, or in the background to
    // take them back; and the port of the pass or painting going on (null
    // between them), for a subclass that draws or opens one itself.
    void arrow_segments(const arrows::Segments &lines, bool erase);
    VPort *&drawPort() { return drawPort_; }
    VColor windowBackground() const;
    void line(int x1, int y1, int x2, int y2, Pen pen) override;
    void bitmap(int x, int y, int state) override;
    void erase(int x, int y, int w, int h) override;

private:
    void growExtent();
    // The core's clip from the open port: the client area of a window,
    // none for a printer.
    void clipToPort();
    long layoutDue(VObject &);
    // Whether the box from (x0, y0) to (x1, y1) can show on the open port.
    bool inSight(int x0, int y0, int x1, int y1) const;

    TreeDisplayCore core_;
    VTimer layoutTimer_;
    VPort *drawPort_ = nullptr;
    unsigned long colours_[TreeSink::Erase + 1];
};
