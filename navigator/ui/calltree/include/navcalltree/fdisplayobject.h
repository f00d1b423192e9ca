// One function of a call tree: a box with the function's name, joined to
// the boxes of the functions it calls (left to right, one column per call
// level) and knowing those that call it. A node without a name is a dummy
// that the layout puts where a call skips columns, so that every line
// spans one column; a recursion copy is a grey second box of a function,
// attached where a recursive call would close a cycle.
#pragma once

#include <navdisplay/treenode.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CallTreeGraph;

// State bits of a node.
enum FNodeState { kFNodeSelected = 2, kFNodeShown = 4 };

class FDisplayObject : public TDisplayObject {
public:
    // The value of an entry of the level tables that no box has set.
    static constexpr int kUnset = -2147483647;

    // `name` is the function's name with its parameter list, `plain_name`
    // the name alone; no name makes a dummy. `function_id` is -1 for one.
    FDisplayObject(std::optional<std::string> name, std::optional<std::string> plain_name, int show_parameters,
                   int level, CallTreeGraph *graph, long long function_id, int library = 0);
    FDisplayObject();
    ~FDisplayObject() override;
    FDisplayObject(const FDisplayObject &) = delete;
    FDisplayObject &operator=(const FDisplayObject &) = delete;

    bool dummy() const { return !name; }
    // Takes the box height and gaps from the graph again and forgets the
    // last layout (the recursion copy too).
    void reset();
    void set_object_size_data();
    // Same name text: the graph never holds two such nodes.
    bool isEqual(const FDisplayObject *other) const { return other && name == other->name; }
    size_t hash() const;

    // The name drawn: with parameters or without; empty for a dummy.
    const std::string &function_name_for_display() const;
    void selected(int on);
    void xreference(int on);
    bool has(int bit) const { return (state & bit) != 0; }
    // The node's colour: kFNodeShown or kFNodeSelected when one of them
    // colours it (shown wins), else 0 for black.
    int state_colour() const;

    // --- box geometry ---
    // The corner of the octagon: a quarter of the box height plus one.
    int corner() const { return box_height / 4 + 1; }
    // The closed outline of the box with its top-left corner at (x, y):
    // nine points, the last equal to the first.
    std::vector<std::pair<int, int>> roundrect_points(int x, int y) const;
    // Where the name is written in a box whose corner is at (x, y): by the
    // corner size on the screen; on paper scaled by the print scale in
    // percent (0: not printing).
    std::pair<int, int> text_position(int x, int y, int print_scale = 0) const;
    // The line to a callee drawn with both boxes shifted by (ox, oy): from
    // the middle of this box's right edge to the middle of the callee's
    // left edge (a dummy has no width, so a chain of them bends once per
    // level). Returns x1, y1, x2, y2.
    std::array<int, 4> line_to(const FDisplayObject *callee, int ox, int oy) const;
    // The same line at the boxes' top edges, as the exposure tests take it.
    std::array<int, 4> getline(const FDisplayObject *callee, int ox, int oy) const;
    // Whether the box's corner, shifted by (ox, oy), lies in the area
    // (bounds included).
    bool onscreen(int ox, int oy, int left, int top, int w, int h) const;
    // The box width of a text: the text and "XX" in the node font.
    int boxsize_in_pixels(const std::string &text) const;
    // Whether a text is written at all (not empty, not starting with '0').
    static bool writes_text(const std::string &text) { return !text.empty() && text[0] != '0'; }

    // --- links ---
    FDisplayObject *callee(size_t i) const { return static_cast<FDisplayObject *>(children[i]); }
    const std::vector<TDisplayObject *> &calls() const { return children; }
    int add_calls(FDisplayObject *callee);
    int add_caller(FDisplayObject *caller);
    void remove_calls(FDisplayObject *callee);
    void remove_caller(FDisplayObject *caller);
    int dummies_to_child(const FDisplayObject *n) const;
    int dummies_to_parent(const FDisplayObject *n) const;
    int recursive_children(const FDisplayObject *n) const;
    int recursive_callers(const FDisplayObject *n) const;
    // The first node of the graph whose name equals the other's.
    FDisplayObject *get_object(const FDisplayObject *other) const;

    // --- recursion ---
    // Replaces every call that closes a cycle on the path by a call of the
    // recursion copy. `stamp` marks the nodes whose callees were all
    // walked in this pass: a cycle through them was cut already.
    void vizo_for_recursion(std::vector<FDisplayObject *> &path, FDisplayObject *parent, int stamp);
    void set_copy_for_recursion(FDisplayObject *copy);

    // --- layout ---
    void stretch(FDisplayObject *parent, int level);
    void lattice_layout(std::vector<int> &level_y, std::vector<int> &level_width);
    int position(std::vector<int> &level_y, std::vector<int> &level_width, int level, int y);
    void check_caller_references(FDisplayObject *child);
    static void set_to_max_value(std::vector<int> &level_y);
    void reset_width(std::vector<int> &level_width);
    void calculate_xcoords(std::vector<int> &level_width, int level);
    void propagate_deltax(int level, int dx);
    void add_deltax(int level, int dx);
    // Clears the drawn marks of the subtree.
    void resetbeendrawn();

    int referenced_more_than_once = 0;
    CallTreeGraph *graph = nullptr;
    long long function_id = -1;
    int library = 0;   // the function record's library flag
    int text_offset = 0, box_height = 15, column_gap = 10, row_gap = 20;
    FDisplayObject *layout_parent = nullptr;
    std::optional<std::string> name, plain_name;
    int hidden_library = 0;
    int show_parameters = 0;
    std::vector<FDisplayObject *> callers;   // not owned
    int width = 0;
    int is_recursion_copy = 0;
    FDisplayObject *copy_for_recursion = nullptr;   // owned
    int state = 0;
    int positioned = 0;
    // Pass marks of the graph's walks (stretching, recursion cuts, columns).
    int stretched = 0, walked = 0, xpass = 0, on_path = 0;
    // The root pass in which the walk up to each caller was made.
    std::vector<int> caller_walks;
};
