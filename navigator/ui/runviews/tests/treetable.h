// The traced program's objects as a table, for the tree display's tests.
#pragma once

#include <navrunviews/treedisplay.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace treetable {

struct Obj {
    long long parent[2] = {0, 0};   // creation, reference
    int state = TreeSource::Live;
    bool parts = false;             // children are members or bases
    bool onstack = false;
};

// The traced program's objects as a table.
class TableSource : public TreeSource {
public:
    long long root_id = 1;
    std::map<long long, Obj> objs;

    void add(long long id, long long cparent, long long rparent = -1)
    {
        Obj o;
        o.parent[0] = cparent;
        o.parent[1] = rparent < 0 ? cparent : rparent;
        objs[id] = o;
    }
    long long root() const override { return root_id; }
    long long parent(long long id, int kind) const override
    {
        auto it = objs.find(id);
        return it == objs.end() ? 0 : it->second.parent[kind];
    }
    std::vector<long long> children(long long id, int kind) const override
    {
        std::vector<long long> out;
        for (const auto &[k, o] : objs)
            if (o.parent[kind] == id && k != id)
                out.push_back(k);
        return out;
    }
    int state(long long id) const override
    {
        auto it = objs.find(id);
        return it == objs.end() ? Live : it->second.state;
    }
    bool children_not_heaps(long long id, int) const override { return objs.at(id).parts; }
    bool children_deleted_while_active(long long, int) const override { return false; }
    bool onstack(long long id) const override { return objs.at(id).onstack; }
    std::string name(long long id) const override { return "Obj_" + std::to_string(id); }
};

// Objects by (id, creation parent); the reference parent is the same.
inline TableSource table(std::initializer_list<std::pair<long long, long long>> objs)
{
    TableSource src;
    for (const auto &[id, parent] : objs)
        src.add(id, parent);
    return src;
}

}  // namespace treetable
