// The model behind the "hierarchy" control: a tree of named entries read
// from a nested Tcl list (the structure), fed values from a parallel nested
// list, with per-entry collapsed, marked and changed flags and array levels
// whose entries are made from the values by a template. No window code.
#pragma once

#include <tcl.h>

#include <memory>
#include <string>
#include <vector>

class CHierarchy {
public:
    struct Entry {
        std::string name;
        bool hasValue = false;
        std::string value;
        int collapsed = 0;
        int marked = 0;   // the name was given with the prefix "*:"
        int changed = 0;  // the last values update changed the value
        std::unique_ptr<CHierarchy> child;
    };

    // Reads `structure`: an element {name substructure} is an entry with a
    // sub-hierarchy, any other element a leaf named by the whole element;
    // {+ template} (or {+}) makes an array level with no entries yet.
    // `collapseNew` (taken from the parent below the top) makes new entries
    // start collapsed; the top level's own entries always start open.
    CHierarchy(Tcl_Interp *interp, const char *structure, CHierarchy *parent, int index, int collapseNew);
    ~CHierarchy();
    CHierarchy(const CHierarchy &) = delete;
    CHierarchy &operator=(const CHierarchy &) = delete;

    // Sets the leaves' values from a list parallel to the entries; a value
    // that differs from the one held marks its leaf changed. 0 when the
    // values are no list (nothing changes).
    int setTerminalValues(const char *values);
    // Gives an array level n entries, named by their index.
    void arrayResize(int n);
    // Adds d to the visible counts from this level up, as far as the
    // levels are open.
    void adjustClosureCounts(int d);
    // Opens or closes the sub-hierarchy of entry i.
    void toggleExpansion(int i);
    void setAllUnchanged(int depth = 0);

    int entryCount() const { return (int)entries_.size(); }
    int visibleCount() const { return visible_; }
    bool isArray() const { return array_; }
    Entry &entry(int i) { return entries_[(size_t)i]; }
    const Entry &entry(int i) const { return entries_[(size_t)i]; }
    CHierarchy *parent() const { return parent_; }
    int indexInParent() const { return index_; }

private:
    Tcl_Interp *interp_;
    CHierarchy *parent_;
    int index_;
    int collapseNew_;
    int visible_ = 0;
    bool array_ = false;
    bool hasTemplate_ = false;
    std::string template_;
    std::vector<Entry> entries_;

    void setup(int n);
    void readName(Entry &e, const char *text);
    int openChildrenCount() const;
};
