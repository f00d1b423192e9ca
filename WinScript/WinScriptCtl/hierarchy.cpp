// The hierarchy model: structure, values, expansion and visible counts.
#include "hierarchy.h"

#include <cstring>

// the library's list splitter (it leaves Tcl's message in the result)
bool SplitTclList(Tcl_Interp *interp, const char *text, std::vector<std::string> &out);

namespace {
// the elements of a Tcl list; false, and nothing left in the result, when
// the text is no list: the model reports failures by its answers alone
bool splitList(Tcl_Interp *interp, const char *text, std::vector<std::string> &out)
{
    if (SplitTclList(interp, text, out))
        return true;
    if (interp)
        Tcl_ResetResult(interp);
    return false;
}
}  // namespace

CHierarchy::CHierarchy(Tcl_Interp *interp, const char *structure, CHierarchy *parent, int index, int collapseNew)
    : interp_(interp), parent_(parent), index_(index), collapseNew_(parent ? parent->collapseNew_ : collapseNew)
{
    std::vector<std::string> elements;
    // A null, malformed or empty structure gives a usable level with no entries and a visible
    // count of 0.
    if (!structure || !splitList(interp, structure, elements) || elements.empty()) {
        setup(0);
        return;
    }
    // Only one or two elements make an array; {+ a b} has three and is read as ordinary entries.
    if (elements.size() <= 2 && elements[0] == "+") {
        // Must precede the next line, because setup clears array_.
        setup(0);
        array_ = true;
        if (elements.size() == 2) {
            hasTemplate_ = true;
            template_ = elements[1];
        }
        return;
    }
    setup((int)elements.size());
    for (size_t i = 0; i < elements.size(); i++) {
        Entry &e = entries_[i];
        // Has to come before the child is counted below, which depends on this flag.
        if (!parent_ && collapseNew_)
            e.collapsed = 0;
        std::vector<std::string> parts;
        if (!splitList(interp, elements[i].c_str(), parts)) {
            // The entry keeps its place, so the values after it still line up by position.
            e.name = "*error*";
        } else if (parts.size() == 2) {
            // For {a {b c}} d at the top, a gets the children b and c and d is a leaf: visible_ is
            // 2 from setup plus 2 for the open a, so 4.
            readName(e, parts[0].c_str());
            e.child = std::make_unique<CHierarchy>(interp, parts[1].c_str(), this, (int)i, 0);
            // a collapsed entry's rows are not shown, so they do not count
            // (counting them would leave the level's count too high for
            // good once the entry is opened and closed)
            if (!e.collapsed)
                visible_ += e.child->visible_;
        } else {
            readName(e, elements[i].c_str());
        }
    }
}

CHierarchy::~CHierarchy() = default;

void CHierarchy::setup(int n)
{
    entries_.clear();
    entries_.resize((size_t)n);
    for (auto &e : entries_)
        e.collapsed = collapseNew_;
    // Counts each entry's own row; rows of open children are added by the callers.
    visible_ = n;
    array_ = false;
}

void CHierarchy::readName(Entry &e, const char *text)
{
    if (strncmp(text, "*:", 2) == 0) {
        e.marked = 1;
        text += 2;
    }
    e.name = text;
}

int CHierarchy::openChildrenCount() const
{
    int n = 0;
    // One level is enough, since a child's visible_ already includes its own open descendants.
    for (auto &e : entries_)
        if (e.child && !e.collapsed)
            n += e.child->visible_;
    return n;
}

int CHierarchy::setTerminalValues(const char *values)
{
    std::vector<std::string> v;
    if (!values || !splitList(interp_, values, v))
        return 0;
    // Resized before the loop, so that every value has an entry to go to.
    if (array_)
        arrayResize((int)v.size());
    for (size_t i = 0; i < entries_.size(); i++) {
        Entry &e = entries_[i];
        // Leaves without a value lose theirs, while sub-hierarchies keep what they hold. In a
        // level that is no array, surplus values are ignored.
        if (i >= v.size()) {
            if (!e.child) {
                e.hasValue = false;
                e.value.clear();
                e.changed = 0;
            }
            continue;
        }
        if (e.child) {
            e.child->setTerminalValues(v[i].c_str());
        } else {
            // Compared before the value is overwritten; a leaf that had no value is not marked.
            e.changed = e.hasValue && e.value != v[i];
            e.hasValue = true;
            e.value = v[i];
        }
    }
    return 1;
}

void CHierarchy::arrayResize(int n)
{
    if (n < 0)
        n = 0;
    int old = visible_;
    size_t had = entries_.size();
    // Shrinking destroys the last entries with their children; those that remain keep their values
    // and flags. Children point to this level, not to their entry, so the vector may move its
    // entries.
    entries_.resize((size_t)n);
    for (size_t i = had; i < entries_.size(); i++) {
        Entry &e = entries_[i];
        e.collapsed = collapseNew_;
        e.name = std::to_string(i);
        if (hasTemplate_)
            e.child = std::make_unique<CHierarchy>(interp_, template_.c_str(), this, (int)i, 0);
    }
    // Only the difference is passed on: going from 2 plain leaves to 5 adds 3 here and in the
    // levels above that show them.
    int now = n + openChildrenCount();
    if (now != old)
        adjustClosureCounts(now - old);
}

void CHierarchy::adjustClosureCounts(int d)
{
    for (CHierarchy *h = this; h; h = h->parent_) {
        h->visible_ += d;
        // A closed level still keeps its own count current, ready for when it is opened, but the
        // levels above do not show its rows and stay as they are.
        if (!h->parent_ || h->parent_->entries_[(size_t)h->index_].collapsed)
            break;
    }
}

void CHierarchy::toggleExpansion(int i)
{
    // A leaf or an index out of range is ignored.
    if (i < 0 || i >= (int)entries_.size() || !entries_[(size_t)i].child)
        return;
    Entry &e = entries_[(size_t)i];
    if (e.collapsed) {
        e.collapsed = 0;
        // Starts at this level, not at the child, whose own count does not depend on being shown:
        // a child with 3 rows adds 3 here when opened and takes away 3 when closed.
        adjustClosureCounts(e.child->visible_);
    } else {
        e.collapsed = 1;
        adjustClosureCounts(-e.child->visible_);
    }
}

void CHierarchy::setAllUnchanged(int depth)
{
    for (auto &e : entries_) {
        // The values stay, so the next update is still compared with them.
        e.changed = 0;
        if (e.child)
            e.child->setAllUnchanged(depth + 1);
    }
}
