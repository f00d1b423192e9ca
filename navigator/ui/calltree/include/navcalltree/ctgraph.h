// The model of a call-tree window: the graph of function nodes that the
// user grows from chosen functions by showing their calls and callers and
// shrinks by hiding them, the rules that decide which nodes a command adds
// or takes away, and the layout of the graph in columns by call level.
// It draws nothing: the canvas (CallTreeDisplay) overrides the hooks below
// to paint, and the engine's lists come through a CallSource.
#pragma once

#include "navcalltree/ctsettings.h"
#include "navcalltree/fdisplayobject.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A function as the call tree needs it.
struct CtFunction {
    long long id = -1;
    std::string name;         // with its parameter list
    std::string plain_name;   // without
    int library = 0;
};

// Where calls and callers come from: the engine's data model in a window,
// a table in tests.
class CallSource {
public:
    virtual ~CallSource() = default;
    // The functions that `id` calls (that call `id`); false when the list
    // is missing. `fetched` says whether it was asked of the engine just
    // now (rather than kept from an earlier question).
    virtual bool calls(long long id, std::vector<CtFunction> *out, bool *fetched) = 0;
    virtual bool callers(long long id, std::vector<CtFunction> *out, bool *fetched) = 0;
};

class CallTreeGraph {
public:
    // The width in pixels of a text in the node font.
    using TextWidth = std::function<int(const std::string &)>;

    CallTreeGraph();
    virtual ~CallTreeGraph();
    CallTreeGraph(const CallTreeGraph &) = delete;
    CallTreeGraph &operator=(const CallTreeGraph &) = delete;

    void set_source(CallSource *s) { source = s; }
    void set_text_width(TextWidth w) { text_width = std::move(w); }

    // --- the graph ---
    // The node of a function (by id) or of a name text, or none.
    FDisplayObject *getobject(long long function_id) const;
    FDisplayObject *getobject(const std::string &name) const;
    const std::vector<FDisplayObject *> &node_list() const { return nodes; }
    const std::vector<FDisplayObject *> &dummy_list() const { return dummies; }
    // Adds the root function's node (kept when a node of that name exists).
    void scan_call_tree();
    // Makes `f` the root and adds it; lays the graph out again.
    void set_root(const CtFunction &f);
    // Empties the graph (the root function stays).
    void clear_graph();

    // --- commands on the selected node ---
    // Show: returns whether the graph changed (and was laid out again).
    int show_calls(int mark);
    int show_callers(int mark);
    int hide_calls();
    int hide_callers();
    int show_calls_for(long long function_id, int depth, std::unordered_set<FDisplayObject *> &visited);
    int show_callers_for(long long function_id, int depth, std::unordered_set<FDisplayObject *> &visited);
    int hide_calls_for(FDisplayObject *node, int depth, std::unordered_set<FDisplayObject *> &visited);
    int hide_callers_for(FDisplayObject *node, int depth, std::unordered_set<FDisplayObject *> &visited);
    // Cuts every edge of a node (and the dummy chains it leads into).
    void remove_calls(FDisplayObject *n);
    void remove_callers(FDisplayObject *n);
    // Inverts the selected node's parameter list and lays out again.
    void toggle_selected_parameters();
    // New settings from the preferences: orphans removed when switched on,
    // parameters of every node, library functions; laid out again when
    // one of those changed. Returns whether it was.
    int apply_settings(const CallTreeSettings &now);

    // --- preparing and laying out ---
    // Back to the plain graph (no dummies, no recursion copies), orphans
    // pruned when `prune` and the settings say so, levels computed.
    void prepare_for_display(int prune);
    void vizo_for_recursion(int level);
    void set_levels(FDisplayObject *n, int level);
    void compute_levels();
    // Every node placed: reset, level tables cleared, placed root by root.
    void layout();
    void lattice_layout();
    FDisplayObject *find_referenced_more_than_once(size_t from) const;
    // The smallest negative level y (0 when none) minus 35.
    int maxnegy() const;
    // The vertical shift that puts the top-most box 35 pixels below the
    // top: the negation of maxnegy.
    int vertical_offset() const { return -maxnegy(); }
    static constexpr int kHorizontalOffset = 20;
    // The drawing's size that holds every box (copies included) in the
    // canvas coordinates, at least the client area's: 32 bits, no cap.
    void extent(int client_w, int client_h, int *w, int *h) const;

    // The first node (in list order) whose box holds the point, bounds
    // included, with the drawing's origin at (origin_x, origin_y) of the
    // window: dummies and recursion copies are never hit, library nodes
    // are (they are never selected).
    FDisplayObject *node_at(int x, int y, int origin_x = 0, int origin_y = 0) const;

    // --- shown marks ---
    void clear_shown_objects(std::vector<FDisplayObject *> &list);
    void show_shown_objects();

    // --- hooks the canvas overrides to paint (nothing here) ---
    virtual void redraw_display(int show);
    virtual void redraw_node(FDisplayObject *) {}
    virtual void hide_canvas() {}
    virtual void show_canvas() {}
    // A show command of the user's grew the graph from `from`: the canvas
    // brings it and the nodes the command reached (`shown_objects`) into
    // its visible part.
    virtual void bring_into_view(FDisplayObject *from) { (void)from; }
    virtual void begin_wait() {}
    virtual void end_wait() {}
    // Moves the selection (null: none); a library node is never selected.
    virtual void manageselected(FDisplayObject *node);
    // A node is about to be deleted: anything that points at it lets go.
    virtual void forget(FDisplayObject *node);

    int text_width_of(const std::string &text) const { return text_width ? text_width(text) : 0; }
    // One root's placement: the walks up from its callees are made once
    // per pair of node and caller while it lasts.
    void begin_root_pass() { ++root_pass_; }
    int root_pass() const { return root_pass_; }

    CallTreeSettings settings;
    CtFunction root_function;
    // Node metrics handed to every node.
    int box_height = 15, row_gap = 20, column_gap = 10, font_size = 12, text_height = 14;
    std::vector<int> level_y, level_width;
    FDisplayObject *selected_node = nullptr;
    std::vector<FDisplayObject *> shown_objects, previously_shown;
    int keep_order = 0;
    // Faults reported while preparing (also in the fault log).
    std::vector<std::string> faults;

protected:
    void move_shown();
    int show(int mark, bool callers);
    int hide(bool callers);
    int expand(long long function_id, int depth, std::unordered_set<FDisplayObject *> &visited, bool callers);
    int prune(FDisplayObject *node, int depth, std::unordered_set<FDisplayObject *> &visited, bool callers);
    FDisplayObject *make_node(const CtFunction &f, int level);
    void add_node(FDisplayObject *n);
    void delete_node(FDisplayObject *n);
    void remove_dummies();
    void fault(const std::string &line);

    CallSource *source = nullptr;
    TextWidth text_width;
    std::vector<FDisplayObject *> nodes;     // owned
    std::vector<FDisplayObject *> dummies;   // owned
    std::unordered_map<std::string, FDisplayObject *> by_name;
    std::unordered_map<long long, FDisplayObject *> by_id;
    int pass = 0;   // stamp of the graph walks
    int root_pass_ = 0;

    friend class FDisplayObject;
    FDisplayObject *make_dummy(int level);
};
