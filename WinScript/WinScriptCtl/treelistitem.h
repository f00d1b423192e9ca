// The parts of the tree list that need no window: an item's record with its
// column texts in one newline-separated string, the number-aware order of
// sorting, the cut of a cell text that does not fit, and the table of live
// item handles through which scripts name items.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_set>

struct CWinScriptTreeListItem {
    static const char m_cDelimeter = '\n';
    std::string stringData;  // a text scripts attach to the item; not shown
    std::string itemString;  // field i is the text of column i
    unsigned long foreground = 0, background = 0xFFFFFF;  // COLORREF values
    int weight = 400, italic = 0;

    // field i (from 0), empty when there are fewer fields
    std::string GetSubstring(int i) const;
    // Field i becomes `text`: missing fields are added empty before it, the
    // other fields (empty ones too) stay as they were.
    void SetSubstring(int i, const std::string &text);
};

// The order of two cell texts, ascending: when both hold digits and the
// parts before their first digit are equal, the first runs of digits
// compare as numbers (item9 before item10); otherwise, or when the numbers
// are equal, the texts compare without regard to letter case.
int TreeListCompare(const std::string &a, const std::string &b);
// The same on column `column` of two records, inverted for a descending sort.
int TreeListCompareRecords(const CWinScriptTreeListItem &r1, const CWinScriptTreeListItem &r2, int column,
                           bool ascending);

// A cell text cut to fit `width` pixels as `extent` measures it: while it
// is wider than width - 8 its last character goes; when anything went, one
// more goes (if any is left) and "..." is appended.
std::string FitCellText(const std::string &text, int width, const std::function<int(const std::string &)> &extent);

// The handles of a tree list's live items as scripts see them ("%p"). A
// handle a script gives is looked up here: one that names no live item of
// this control is refused, never used as an item.
template <class Item> class CLiveItemHandles {
public:
    void Add(Item item) { live_.insert(item); }
    void Remove(Item item) { live_.erase(item); }
    void Clear() { live_.clear(); }
    static std::string Format(Item item)
    {
        char buf[32];
        snprintf(buf, sizeof buf, "%p", (const void *)item);
        return buf;
    }
    // The item of a handle's text; false for text that is no hexadecimal
    // number or a number that names no live item. An empty or zero text is
    // "no item": true with a null item.
    bool Find(const std::string &text, Item &out) const
    {
        out = Item();
        if (text.empty())
            return true;
        char *end = nullptr;
        errno = 0;
        unsigned long long v = strtoull(text.c_str(), &end, 16);
        if (errno || !end || *end || end == text.c_str())
            return false;
        if (!v)
            return true;
        for (Item i : live_)
            if ((unsigned long long)(uintptr_t)i == v) {
                out = i;
                return true;
            }
        return false;
    }
    size_t Size() const { return live_.size(); }

private:
    std::unordered_set<Item> live_;
};
