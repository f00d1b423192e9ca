// One class as the class browser draws it, and a vertex of the class
// lattice: its base and derived nodes, its box width and the placement
// state the layout reads and writes. A node without a label is a dummy the
// layout puts where an inheritance edge skips a layer.
#pragma once

#include <navdisplay/treenode.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ClassLattice;

// The canvas's sizes a node copies.
struct ClassBoxSizes {
    int box_height = 20, text_height = 14, level_gap = 40, sibling_step = 30;
};

enum ClassNodeState { kNodeExcluded = 2, kNodeSelected = 4, kNodeActive = 8, kNodeXref = 16 };

class CDisplayObject : public TDisplayObject {
public:
    static constexpr int kUnset = -2147483647;
    static constexpr int kUnplacedY = 2147483647;

    CDisplayObject(std::optional<std::string> label, int level, int shown, ClassLattice *lattice,
                   long long class_id);

    bool dummy() const { return !label; }
    void reset();
    void set_object_size_data();
    void selected(int on) { flag(kNodeSelected, on); }
    void active(int on) { flag(kNodeActive, on); }
    void excluded(int on) { flag(kNodeExcluded, on); }
    void xreference(int on) { flag(kNodeXref, on); }
    bool has(int f) const { return (state & f) != 0; }
    // Which of the canvas's colours frames the box: 0 black, else the
    // flag whose colour wins (active, shown, select, exclude in that
    // order).
    int state_colour() const;

    void add_derived(CDisplayObject *n) { add_child(n); }
    void add_base(CDisplayObject *n) { bases.push_back(n); }
    CDisplayObject *derived(size_t i) const { return static_cast<CDisplayObject *>(children[i]); }
    void setup_derived();

    // Layout (the lattice's placement, per node).
    void stretch(CDisplayObject *parent, int expected);
    int position(std::vector<int> &depth_y, std::vector<int> &depth_width, int d, int y);
    void check_base_references(CDisplayObject *c);
    void calculate_xcoords(std::vector<int> &depth_width, int d);
    void propagate_deltax(int level, int dx);
    void add_deltax(int level, int dx);
    void lattice_layout(std::vector<int> &depth_y, std::vector<int> &depth_width);

    std::optional<std::string> label;
    int reordered = 0;
    int positioned = 0;
    ClassLattice *lattice = nullptr;
    long long class_id = 0;
    int text_offset = 0, text_indent = 0, box_height = 0, level_gap = 0, sibling_step = 0;
    CDisplayObject *placing_parent = nullptr;
    std::vector<CDisplayObject *> bases;
    std::vector<std::string> base_names;
    int functions_filtered = 0;
    int box_width = 0;
    int state = 1;

private:
    void flag(int f, int on) { state = on ? state | f : state & ~f; }
};
