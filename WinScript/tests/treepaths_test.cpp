// The tree's index of items by path, built with AddressSanitizer: items
// that share a path are entered and removed in every order, each record
// freed as the control frees it, and lookups afterwards find the item that
// is still there, or none.
#include "treepaths.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
// an item's record as the tree keeps it: its own copy of its key
struct Record {
    std::string key;
};

struct Step {
    char op;       // 'e' enters item n under path, 'r' removes item n
    int n;
    const char *path;
};
struct Case {
    const char *name;
    std::vector<Step> steps;
    std::map<std::string, int> found;  // path -> item found after (0: none)
};

TEST(TreePathTable, ItemsSharingAPath)
{
    const Case cases[] = {
        {"removing the earlier keeps the later found", {{'e', 1, "Fruit Apple"}, {'e', 2, "Fruit Apple"}, {'r', 1, ""}},
         {{"Fruit Apple", 2}}},
        {"removing the later forgets the path", {{'e', 1, "Fruit Apple"}, {'e', 2, "Fruit Apple"}, {'r', 2, ""}},
         {{"Fruit Apple", 0}}},
        {"both removed, either order",
         {{'e', 1, "a"}, {'e', 2, "a"}, {'r', 1, ""}, {'r', 2, ""}, {'e', 3, "b"}, {'e', 4, "b"}, {'r', 4, ""}, {'r', 3, ""}},
         {{"a", 0}, {"b", 0}}},
        {"three of one path, the middle one removed",
         {{'e', 1, "x y"}, {'e', 2, "x y"}, {'e', 3, "x y"}, {'r', 2, ""}, {'r', 1, ""}}, {{"x y", 3}}},
        {"other paths untouched", {{'e', 1, "p"}, {'e', 2, "q"}, {'e', 3, "p"}, {'r', 1, ""}, {'r', 3, ""}},
         {{"p", 0}, {"q", 2}}},
        {"a path entered again after its item went", {{'e', 1, "k"}, {'r', 1, ""}, {'e', 2, "k"}}, {{"k", 2}}},
    };
    for (const Case &c : cases) {
        CTreePathTable<int> table;
        std::map<int, std::unique_ptr<Record>> records;
        for (const Step &s : c.steps) {
            if (s.op == 'e') {
                records[s.n] = std::make_unique<Record>(Record {table.Enter(s.path, s.n)});
            } else {
                // the control's order: the record's key removes the entry,
                // then the record is freed
                table.Remove(records[s.n]->key, s.n);
                records.erase(s.n);
            }
        }
        for (auto &[path, want] : c.found)
            EXPECT_EQ(table.Find(path), want) << c.name << ": " << path;
        // every record left still reads its own key
        for (auto &[n, r] : records)
            EXPECT_FALSE(r->key.empty()) << c.name << ": item " << n;
    }
}
}  // namespace
