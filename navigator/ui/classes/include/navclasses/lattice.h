// The class lattice: the project's classes as a layered drawing, one
// column per derivation level, base classes left of their derived
// classes, the derived classes of a class stacked around it, and every
// hierarchy below the ones placed before it.
#pragma once

#include "navclasses/cnode.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One class as the data model lists it.
struct LatticeClass {
    std::string name;
    int level = 0;
    int included = 1;
    int excluded_mfs = 0;
    int anonymous = 0;
    long long id = 0;
    std::vector<std::string> bases;   // direct bases in declaration order
};

// Hidden tuning keys of section "CO" of the navigator profile.
struct LatticeTuning {
    int vwidth = 1;      // column widths per hierarchy (0: one set for the canvas)
    int sep_hier = 1;    // each hierarchy wholly below the ones before it
    int old_xcomp = 0;   // the older x computation
    static LatticeTuning fromProfile();
};

class ClassLattice {
public:
    // The width in pixels of a text in the canvas font.
    using TextWidth = std::function<int(const std::string &)>;
    ClassLattice(TextWidth width, ClassBoxSizes sizes, LatticeTuning tuning = {});

    void scan_class_hierarchy(const std::vector<LatticeClass> &classes, bool show_anonymous);
    void lattice_layout();
    // Resets every node and lays the same lattice out again.
    void relayout();
    int maxnegy() const;

    CDisplayObject *find(const std::string &name) const;
    const std::vector<std::unique_ptr<CDisplayObject>> &nodes() const { return named; }
    const std::vector<std::unique_ptr<CDisplayObject>> &dummy_nodes() const { return dummies; }
    CDisplayObject *make_dummy(int level, long long class_id);

    int boxsize_in_pixels(const std::string &text) const { return width(text + "XX"); }
    int stringsize_in_pixels(const std::string &text) const { return width(text); }
    const ClassBoxSizes &sizes() const { return box; }
    const LatticeTuning &tuning() const { return tune; }
    // Faults the scan reported (also written to the fault log).
    const std::vector<std::string> &faults() const { return fault_lines; }
    void fault(const std::string &line);

    std::vector<int> depth_y, depth_width;

private:
    CDisplayObject *find_referenced_more_than_once(size_t from) const;
    TextWidth width;
    ClassBoxSizes box;
    LatticeTuning tune;
    std::vector<std::unique_ptr<CDisplayObject>> named;
    std::unordered_map<std::string, CDisplayObject *> by_name;
    std::vector<std::unique_ptr<CDisplayObject>> dummies;
    std::vector<std::string> fault_lines;
};
