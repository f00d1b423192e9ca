// Reading the class collection into nodes and placing every hierarchy.
#include "navclasses/lattice.h"

#include <navbase/fault.h>
#include <navkit/navkit.h>

#include <algorithm>

LatticeTuning LatticeTuning::fromProfile()
{
    LatticeTuning t;
    t.vwidth = profile_int("CO", "vwidth", 1);
    t.sep_hier = profile_int("CO", "sep_hier", 1);
    t.old_xcomp = profile_int("CO", "old_xcomp", 0);
    return t;
}

ClassLattice::ClassLattice(TextWidth w, ClassBoxSizes sizes, LatticeTuning tuning)
    : depth_y(15, CDisplayObject::kUnset), depth_width(15, CDisplayObject::kUnset), width(std::move(w)),
      box(sizes), tune(tuning)
{
}

void ClassLattice::fault(const std::string &line)
{
    fault_lines.push_back(line);
    // The text is passed as an argument to "%s" because it holds class names, and a percent sign
    // in one would otherwise be taken as a format directive.
    report_fault("classlattice", __LINE__, "%s", line.c_str());
}

CDisplayObject *ClassLattice::find(const std::string &name) const
{
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : it->second;
}

CDisplayObject *ClassLattice::make_dummy(int level, long long class_id)
{
    // The lattice owns the dummy through a unique_ptr, so the returned pointer stays valid while
    // the dummies vector grows.
    dummies.push_back(std::make_unique<CDisplayObject>(std::nullopt, level, 1, this, class_id));
    return dummies.back().get();
}

void ClassLattice::scan_class_hierarchy(const std::vector<LatticeClass> &classes, bool show_anonymous)
{
    for (const LatticeClass &c : classes) {
        if (!show_anonymous && c.anonymous)
            continue;
        // The first class of a name wins; a later one is reported and dropped, so a name never
        // leads to two nodes.
        if (by_name.count(c.name)) {
            fault("class " + c.name + " at level " + std::to_string(c.level) + " is already on the canvas");
            continue;
        }
        named.push_back(std::make_unique<CDisplayObject>(c.name, c.level, c.included, this, c.id));
        CDisplayObject *n = named.back().get();
        by_name[c.name] = n;
        n->functions_filtered = c.excluded_mfs ? 1 : 0;
        n->base_names = c.bases;
    }
    // This second pass begins once every accepted class is in by_name, so a lookup made here does
    // not depend on the order of the collection.
    for (auto &n : named)
        n->setup_derived();
}

CDisplayObject *ClassLattice::find_referenced_more_than_once(size_t from) const
{
    for (size_t i = from; i < named.size(); ++i) {
        CDisplayObject *n = named[i].get();
        if (n->level == 0 && n->reordered && !n->positioned)
            return n;
    }
    return nullptr;
}

void ClassLattice::lattice_layout()
{
    for (auto &n : named)
        if (n->level == 0)
            n->stretch(nullptr, 0);
    std::vector<CDisplayObject *> isolated;
    for (auto &n : named)
        if (n->level == 0 && n->label && n->children.empty())
            isolated.push_back(n.get());
    // Roots without children are placed ahead of the hierarchies. The place lambda below refuses
    // them, so this is their only turn.
    for (CDisplayObject *n : isolated)
        n->lattice_layout(depth_y, depth_width);
    auto place = [&](CDisplayObject *n) {
        if (n->level != 0 || !n->label || n->positioned || n->children.empty())
            return false;
        n->lattice_layout(depth_y, depth_width);
        return true;
    };
    // The inner loop ends when no such root is left or when place refuses one. Without the break,
    // a refused root that is still unpositioned would be found again and again.
    for (size_t i = 0; i < named.size(); ++i) {
        if (!place(named[i].get()))
            continue;
        // A root that shares a derived class with the hierarchy just
        // placed comes next, out of turn.
        while (CDisplayObject *r = find_referenced_more_than_once(i + 1))
            if (!place(r))
                break;
    }
}

void ClassLattice::relayout()
{
    // place skips a node still marked positioned, so old state has to go before the new run.
    for (auto &n : named)
        n->reset();
    for (auto &n : dummies)
        n->reset();
    // Deeper entries a previous layout added go too: a stale entry would
    // hold a later hierarchy below rows that no longer exist.
    depth_y.assign(15, CDisplayObject::kUnset);
    depth_width.assign(15, CDisplayObject::kUnset);
    lattice_layout();
}

int ClassLattice::maxnegy() const
{
    // Starting from 0 keeps the result at -35 or below: depths of 10 and 40 give -35, while a
    // lowest depth of -20 gives -55.
    int m = 0;
    for (int v : depth_y)
        if (v != CDisplayObject::kUnset && v < m)
            m = v;
    return m - 35;
}
