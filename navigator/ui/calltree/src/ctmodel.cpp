// The call tree's graph: seeding, showing and hiding calls and callers,
// preparing the graph for a layout and placing it.
#include "navcalltree/ctgraph.h"

#include "ctlists.h"

#include <navbase/fault.h>

#include <algorithm>


CallTreeGraph::CallTreeGraph()
    : level_y(15, FDisplayObject::kUnset), level_width(15, FDisplayObject::kUnset)
{
    nodes.reserve(50);
    dummies.reserve(50);
}

CallTreeGraph::~CallTreeGraph()
{
    for (FDisplayObject *n : nodes)
        delete n;
    for (FDisplayObject *d : dummies)
        delete d;
}

void CallTreeGraph::fault(const std::string &line)
{
    faults.push_back(line);
    report_fault("calltree", __LINE__, "%s", line.c_str());
}

FDisplayObject *CallTreeGraph::getobject(long long function_id) const
{
    auto it = by_id.find(function_id);
    return it == by_id.end() ? nullptr : it->second;
}

FDisplayObject *CallTreeGraph::getobject(const std::string &name) const
{
    auto it = by_name.find(name);
    return it == by_name.end() ? nullptr : it->second;
}

FDisplayObject *CallTreeGraph::make_node(const CtFunction &f, int level)
{
    return new FDisplayObject(f.name, f.plain_name.empty() ? f.name : f.plain_name, settings.ShowParameters, level,
                              this, f.id, f.library);
}

FDisplayObject *CallTreeGraph::make_dummy(int level)
{
    dummies.push_back(new FDisplayObject(std::nullopt, std::nullopt, 0, level, this, -1));
    return dummies.back();
}

void CallTreeGraph::add_node(FDisplayObject *n)
{
    nodes.push_back(n);
    by_name.emplace(*n->name, n);
    by_id.emplace(n->function_id, n);
}

void CallTreeGraph::forget(FDisplayObject *node)
{
    if (selected_node == node)
        selected_node = nullptr;
    erase(shown_objects, node);
    erase(previously_shown, node);
}

void CallTreeGraph::delete_node(FDisplayObject *n)
{
    forget(n);
    for (size_t i = n->children.size(); i-- > 0;)
        n->remove_calls(n->callee(i));
    for (size_t i = n->callers.size(); i-- > 0;)
        n->callers[i]->remove_calls(n);
    erase(nodes, n);
    auto byName = by_name.find(*n->name);
    if (byName != by_name.end() && byName->second == n)
        by_name.erase(byName);
    auto byId = by_id.find(n->function_id);
    if (byId != by_id.end() && byId->second == n)
        by_id.erase(byId);
    delete n;
}

void CallTreeGraph::scan_call_tree()
{
    if (root_function.name.empty() || getobject(root_function.name))
        return;
    add_node(make_node(root_function, 0));
}

void CallTreeGraph::set_root(const CtFunction &f)
{
    root_function = f;
    scan_call_tree();
    prepare_for_display(0);
    manageselected(nullptr);
    redraw_display(1);
}

void CallTreeGraph::clear_graph()
{
    manageselected(nullptr);
    clear_shown_objects(shown_objects);
    previously_shown.clear();
    selected_node = nullptr;
    for (FDisplayObject *n : nodes) {
        forget(n);
        delete n;
    }
    for (FDisplayObject *d : dummies)
        delete d;
    nodes.clear();
    dummies.clear();
    by_name.clear();
    by_id.clear();
    redraw_display(1);
}

void CallTreeGraph::manageselected(FDisplayObject *node)
{
    if (selected_node && selected_node != node)
        selected_node->selected(0);
    if (!node || node->hidden_library) {
        selected_node = nullptr;
        return;
    }
    node->selected(1);
    selected_node = node;
}

// --- show ---

// The nodes the last command marked become the ones to unmark.
void CallTreeGraph::move_shown()
{
    for (size_t i = shown_objects.size(); i-- > 0;)
        previously_shown.push_back(shown_objects[i]);
    shown_objects.clear();
}

int CallTreeGraph::show_calls(int mark) { return show(mark, false); }
int CallTreeGraph::show_callers(int mark) { return show(mark, true); }

// One show command: the nodes it reaches get the shown mark (with `mark`),
// those of the command before lose it; a changed graph is laid out again.
int CallTreeGraph::show(int mark, bool callers)
{
    if (!selected_node)
        return 0;
    begin_wait();
    move_shown();
    std::unordered_set<FDisplayObject *> visited;
    const long long id = selected_node->function_id;
    int changed = callers ? show_callers_for(id, 0, visited) : show_calls_for(id, 0, visited);
    if (changed) {
        hide_canvas();
        clear_shown_objects(previously_shown);
        prepare_for_display(0);
        redraw_display(mark);
    } else if (!mark) {
        clear_shown_objects(previously_shown);
    }
    if (mark)
        show_shown_objects();
    if (changed)
        show_canvas();
    // What the user just asked for lands where it is seen; the seeding
    // paths (mark 0) leave the view to the selection.
    if (changed && mark)
        bring_into_view(selected_node);
    end_wait();
    return changed;
}

int CallTreeGraph::show_calls_for(long long function_id, int depth, std::unordered_set<FDisplayObject *> &visited)
{
    return expand(function_id, depth, visited, false);
}

int CallTreeGraph::show_callers_for(long long function_id, int depth, std::unordered_set<FDisplayObject *> &visited)
{
    return expand(function_id, depth, visited, true);
}

// Adds the callees (callers) of a function's node, and theirs down to the
// configured depth, each node expanded once. A library function's callees
// are not expanded while library functions are not shown; its callers
// are. New callers take the node's level, new callees one more; the
// levels are computed again before the layout.
int CallTreeGraph::expand(long long function_id, int depth, std::unordered_set<FDisplayObject *> &visited, bool up)
{
    const int limit = up ? settings.ShowCallersLevel : settings.ShowCallsLevel;
    if (depth == limit && !(up ? settings.ShowCallersAll : settings.ShowCallsAll))
        return 0;
    FDisplayObject *node = getobject(function_id);
    std::vector<CtFunction> list;
    bool fetched = false;
    if (!source || !(up ? source->callers(function_id, &list, &fetched) : source->calls(function_id, &list, &fetched)) ||
        list.empty() || !node)
        return 0;
    if (!up) {
        node->hidden_library = settings.ShowLibraryFunctions ? 0 : node->library;
        if (node->hidden_library)
            return 0;
    }
    if (!visited.insert(node).second)
        return 0;
    int changed = fetched ? 1 : 0;
    auto link = [&](FDisplayObject *other) { return up ? node->add_caller(other) : node->add_calls(other); };
    for (size_t i = list.size(); i-- > 0;) {
        const CtFunction &f = list[i];
        FDisplayObject *existing = getobject(f.name);
        if (!existing) {
            FDisplayObject *c = make_node(f, up ? node->level : node->level + 1);
            add_node(c);
            link(c);
            shown_objects.push_back(c);
            expand(f.id, depth + 1, visited, up);
            changed = 1;
        } else {
            if (link(existing))
                changed = 1;
            if (expand(f.id, depth + 1, visited, up))
                changed = 1;
            shown_objects.push_back(existing);
        }
    }
    return changed;
}

// --- hide ---

int CallTreeGraph::hide_calls() { return hide(false); }
int CallTreeGraph::hide_callers() { return hide(true); }

// One hide command: no shown mark is left; when it walked the selected
// node the graph is pruned of orphans (as the settings say) and laid out.
int CallTreeGraph::hide(bool callers)
{
    if (!selected_node)
        return 0;
    begin_wait();
    move_shown();
    std::unordered_set<FDisplayObject *> visited;
    int walked = callers ? hide_callers_for(selected_node, 0, visited) : hide_calls_for(selected_node, 0, visited);
    if (!walked) {
        clear_shown_objects(previously_shown);
    } else {
        hide_canvas();
        clear_shown_objects(previously_shown);
        prepare_for_display(1);
        redraw_display(1);
        show_canvas();
    }
    end_wait();
    return walked;
}

int CallTreeGraph::hide_calls_for(FDisplayObject *node, int depth, std::unordered_set<FDisplayObject *> &visited)
{
    return prune(node, depth, visited, false);
}

int CallTreeGraph::hide_callers_for(FDisplayObject *node, int depth, std::unordered_set<FDisplayObject *> &visited)
{
    return prune(node, depth, visited, true);
}

// Detaches the callees (callers) of a node down to the configured depth.
// A node's call of itself is not followed. A callee that others call too
// (a caller that calls others too) only loses its edge with this node
// when the leave rule is on.
int CallTreeGraph::prune(FDisplayObject *node, int depth, std::unordered_set<FDisplayObject *> &visited, bool up)
{
    const int limit = up ? settings.HideCallersLevel : settings.HideCallsLevel;
    if (depth == limit && !(up ? settings.HideCallersAll : settings.HideCallsAll))
        return 0;
    if (!node)
        return 1;
    if ((up ? node->callers.empty() : node->children.empty()) || !visited.insert(node).second)
        return 0;
    const bool leave = up ? settings.LeaveIfCallerOfOthers : settings.LeaveIfCalledByOthers;
    for (size_t i = up ? node->callers.size() : node->children.size(); i-- > 0;) {
        if (i >= (up ? node->callers.size() : node->children.size()))
            continue;
        FDisplayObject *o = up ? node->callers[i] : node->callee(i);
        if (!o || o->function_id == node->function_id)
            continue;
        if (leave && (up ? o->children.size() : o->callers.size()) > 1) {
            if (up)
                o->remove_calls(node);
            else
                o->remove_caller(node);
            continue;
        }
        prune(o, depth + 1, visited, up);
        if (up)
            remove_callers(o);
        else
            remove_calls(o);
    }
    return 1;
}

void CallTreeGraph::remove_calls(FDisplayObject *n)
{
    for (size_t i = n->children.size(); i-- > 0;) {
        if (i >= n->children.size())
            continue;
        FDisplayObject *c = n->callee(i);
        if (c->dummy())
            remove_calls(c);
        n->remove_calls(c);
    }
    for (size_t i = n->callers.size(); i-- > 0;)
        if (i < n->callers.size())
            n->callers[i]->remove_calls(n);
}

void CallTreeGraph::remove_callers(FDisplayObject *n)
{
    for (size_t i = n->callers.size(); i-- > 0;) {
        if (i >= n->callers.size())
            continue;
        FDisplayObject *p = n->callers[i];
        if (p->dummy())
            remove_callers(p);
        p->remove_calls(n);
    }
    for (size_t i = n->children.size(); i-- > 0;)
        if (i < n->children.size())
            n->remove_calls(n->callee(i));
}

// --- preparing ---

void CallTreeGraph::remove_dummies()
{
    while (!dummies.empty()) {
        FDisplayObject *d = dummies.back();
        dummies.pop_back();
        if (d->children.size() > 1 && d->callers.size() > 1)
            fault("Remove Dummy (Calls = " + std::to_string(d->children.size()) +
                  ", Callers = " + std::to_string(d->callers.size()) + ")");
        FDisplayObject *c = d->children.empty() ? nullptr : d->callee(0);
        FDisplayObject *p = d->callers.empty() ? nullptr : d->callers[0];
        if (p)
            p->remove_calls(d);
        if (c)
            d->remove_calls(c);
        if (p && c)
            p->add_calls(c);
        // Whatever else still points at the dummy lets go of it.
        for (size_t i = d->callers.size(); i-- > 0;)
            d->callers[i]->remove_calls(d);
        for (size_t i = d->children.size(); i-- > 0;)
            d->remove_calls(d->callee(i));
        delete d;
    }
}

void CallTreeGraph::prepare_for_display(int prune)
{
    remove_dummies();
    const bool drop_orphans = prune && settings.RemoveOrphans;
    const long long keep = selected_node ? selected_node->function_id : -2;
    for (size_t k = nodes.size(); k-- > 0;) {
        FDisplayObject *n = nodes[k];
        FDisplayObject *copy = n->copy_for_recursion;
        if (drop_orphans && n->children.empty() && n->callers.empty() && n->function_id != keep &&
            (!copy || (copy->children.empty() && copy->callers.empty()))) {
            delete_node(n);
            continue;
        }
        n->level = -1;
        if (copy) {
            for (size_t i = copy->callers.size(); i-- > 0;) {
                FDisplayObject *p = copy->callers[i];
                p->remove_calls(copy);
                p->add_calls(n);
            }
            for (size_t i = copy->children.size(); i-- > 0;)
                copy->remove_calls(copy->callee(i));
            forget(copy);
            n->set_copy_for_recursion(nullptr);
        }
    }
    vizo_for_recursion(-1);
    compute_levels();
}

// The level of every node: the longest path to it from a node without
// callers, as set_levels from each such root gives, in one pass over the
// graph in call order (walking every path would take exponential time in
// a graph where many functions share callees).
void CallTreeGraph::compute_levels()
{
    std::vector<FDisplayObject *> all;
    for (FDisplayObject *n : nodes) {
        all.push_back(n);
        if (n->copy_for_recursion)
            all.push_back(n->copy_for_recursion);
    }
    std::unordered_map<FDisplayObject *, int> pending;
    for (FDisplayObject *n : all)
        for (size_t i = 0; i < n->children.size(); ++i)
            ++pending[n->callee(i)];
    std::vector<FDisplayObject *> ready;
    for (FDisplayObject *n : all)
        if (!pending.count(n)) {
            n->level = 0;
            ready.push_back(n);
        }
    while (!ready.empty()) {
        FDisplayObject *n = ready.back();
        ready.pop_back();
        for (size_t i = 0; i < n->children.size(); ++i) {
            FDisplayObject *c = n->callee(i);
            c->level = std::max(c->level, n->level + 1);
            if (--pending[c] == 0)
                ready.push_back(c);
        }
    }
    // A cycle left uncut (none should be) keeps its nodes at least at 0.
    for (FDisplayObject *n : all)
        if (n->level < 0)
            n->level = 0;
}

void CallTreeGraph::vizo_for_recursion(int level)
{
    const int stamp = ++pass;
    std::vector<FDisplayObject *> path;
    // The walk adds no node to the list (copies are kept by their node).
    for (size_t k = 0; k < nodes.size(); ++k)
        if (nodes[k]->level == level) {
            path.clear();
            nodes[k]->vizo_for_recursion(path, nullptr, stamp);
        }
}

void CallTreeGraph::set_levels(FDisplayObject *n, int level)
{
    // A node already as deep as this path puts it had its callees pushed
    // down from there before.
    if (n->level >= level && n->walked == -pass)
        return;
    if (n->level < level)
        n->level = level;
    n->walked = -pass;
    for (size_t i = 0; i < n->children.size(); ++i)
        set_levels(n->callee(i), n->level + 1);
}

// --- layout ---

void CallTreeGraph::layout()
{
    for (FDisplayObject *n : nodes)
        n->reset();
    for (FDisplayObject *d : dummies)
        d->reset();
    level_y.assign(15, FDisplayObject::kUnset);
    level_width.assign(15, FDisplayObject::kUnset);
    lattice_layout();
}

void CallTreeGraph::redraw_display(int) { layout(); }


FDisplayObject *CallTreeGraph::find_referenced_more_than_once(size_t from) const
{
    for (size_t i = from; i < nodes.size(); ++i) {
        FDisplayObject *n = nodes[i];
        if (n->level == 0 && n->referenced_more_than_once && !n->positioned)
            return n;
    }
    return nullptr;
}

void CallTreeGraph::lattice_layout()
{
    for (size_t k = 0; k < nodes.size(); ++k)
        if (nodes[k]->level == 0)
            nodes[k]->stretch(nullptr, 0);
    for (FDisplayObject *n : nodes)
        n->hidden_library = settings.ShowLibraryFunctions ? 0 : n->library;
    std::vector<FDisplayObject *> isolated;
    for (FDisplayObject *n : nodes)
        if (n->level == 0 && !n->hidden_library && n->children.empty())
            isolated.push_back(n);
    for (FDisplayObject *n : isolated)
        n->lattice_layout(level_y, level_width);
    // A hidden library root with calls is placed all the same (and not
    // drawn): the functions it was expanded to before library functions
    // were hidden would otherwise all be drawn unplaced, on top of each
    // other at the origin.
    auto candidate = [](FDisplayObject *n) {
        return n->level == 0 && !n->positioned && (!n->hidden_library || !n->children.empty());
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        FDisplayObject *n = nodes[i];
        if (!candidate(n))
            continue;
        if (!n->children.empty())
            n->lattice_layout(level_y, level_width);
        // A root that calls into what was just placed comes next.
        while (FDisplayObject *r = find_referenced_more_than_once(i + 1)) {
            if (!candidate(r) || r->children.empty())
                break;
            r->lattice_layout(level_y, level_width);
        }
    }
}

int CallTreeGraph::maxnegy() const
{
    int m = 0;
    for (int v : level_y)
        if (v != FDisplayObject::kUnset && v < m)
            m = v;
    return m - 35;
}

void CallTreeGraph::extent(int client_w, int client_h, int *w, int *h) const
{
    long long ew = client_w, eh = client_h;
    const int dy = vertical_offset();
    auto grow = [&](const FDisplayObject *n) {
        ew = std::max<long long>(ew, (long long)n->x + kHorizontalOffset + n->width);
        eh = std::max<long long>(eh, (long long)n->y + dy + n->box_height);
    };
    for (const FDisplayObject *n : nodes) {
        if (n->hidden_library)
            continue;
        grow(n);
        if (n->copy_for_recursion)
            grow(n->copy_for_recursion);
    }
    *w = int(std::min<long long>(ew, 2147483647LL));
    *h = int(std::min<long long>(eh, 2147483647LL));
}

FDisplayObject *CallTreeGraph::node_at(int px, int py, int origin_x, int origin_y) const
{
    const int dy = vertical_offset();
    for (FDisplayObject *n : nodes) {
        const int left = n->x + kHorizontalOffset + origin_x, top = n->y + dy + origin_y;
        if (left <= px && px <= left + n->width && top <= py && py <= top + n->box_height)
            return n;
    }
    return nullptr;
}

// --- shown marks ---

void CallTreeGraph::clear_shown_objects(std::vector<FDisplayObject *> &list)
{
    for (FDisplayObject *n : list) {
        n->xreference(0);
        redraw_node(n);
    }
    list.clear();
}

void CallTreeGraph::show_shown_objects()
{
    for (FDisplayObject *n : shown_objects)
        erase(previously_shown, n);
    clear_shown_objects(previously_shown);
    for (FDisplayObject *n : shown_objects) {
        n->xreference(1);
        redraw_node(n);
    }
}

// --- settings ---

void CallTreeGraph::toggle_selected_parameters()
{
    if (!selected_node)
        return;
    begin_wait();
    keep_order = 1;
    selected_node->show_parameters = !selected_node->show_parameters;
    if (selected_node->copy_for_recursion)
        selected_node->copy_for_recursion->show_parameters = selected_node->show_parameters;
    prepare_for_display(0);
    redraw_display(1);
    keep_order = 0;
    end_wait();
}

int CallTreeGraph::apply_settings(const CallTreeSettings &now)
{
    const CallTreeSettings old = settings;
    settings = now;
    int orphans = 0, again = 0;
    if (now.RemoveOrphans && !old.RemoveOrphans) {
        const long long keep = selected_node ? selected_node->function_id : root_function.id;
        for (size_t k = nodes.size(); k-- > 0;) {
            FDisplayObject *n = nodes[k];
            if (n->children.empty() && n->callers.empty() && n->function_id != keep) {
                delete_node(n);
                orphans = again = 1;
            }
        }
    }
    if (now.ShowParameters != old.ShowParameters) {
        for (FDisplayObject *n : nodes) {
            n->show_parameters = now.ShowParameters;
            if (n->copy_for_recursion)
                n->copy_for_recursion->show_parameters = now.ShowParameters;
        }
        again = 1;
    }
    if (now.ShowLibraryFunctions != old.ShowLibraryFunctions) {
        manageselected(nullptr);
        selected_node = nullptr;
        again = 1;
    }
    if (again) {
        begin_wait();
        keep_order = orphans ? 0 : 1;
        prepare_for_display(0);
        redraw_display(1);
        keep_order = 0;
        end_wait();
    }
    return again;
}
