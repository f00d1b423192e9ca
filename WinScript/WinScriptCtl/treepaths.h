// The index of a tree's items by path: the Tcl list of names from the top
// level down to the item, in canonical list form. Two items may share a
// path; the index then holds the one entered last.
#pragma once

#include <string>
#include <unordered_map>

// Each item's record keeps its own copy of the path it was entered under
// (`Key`), so removing an item never leaves another record holding a key
// that the index has freed.
template <class Item> class CTreePathTable {
public:
    // enters (or re-points) a path; the record's copy of its key
    std::string Enter(const std::string &path, Item item)
    {
        map_[path] = item;
        return path;
    }
    // the item of a path, or Item() when none has it
    Item Find(const std::string &path) const
    {
        auto it = map_.find(path);
        return it == map_.end() ? Item() : it->second;
    }
    // Forgets an item that goes: the entry of its path goes with it only
    // when the entry still names it. When another item with the same path
    // was entered after it, that item stays found.
    bool Remove(const std::string &path, Item item)
    {
        auto it = map_.find(path);
        if (it == map_.end() || it->second != item)
            return false;
        map_.erase(it);
        return true;
    }
    void Clear() { map_.clear(); }
    size_t Size() const { return map_.size(); }

private:
    std::unordered_map<std::string, Item> map_;
};
