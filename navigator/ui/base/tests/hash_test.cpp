// The hash table's full set of operations and the two string hashes.
#include "navbase/dll.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Item {
    const char *key;
    int n;
};
int matches(void *a, void *b) { return strcmp(static_cast<Item *>(a)->key, static_cast<Item *>(b)->key); }
unsigned hashOf(void *e, unsigned size) { return default_hash(static_cast<Item *>(e)->key, int(size)); }
std::vector<int> seen;
void visit(void *e) { seen.push_back(static_cast<Item *>(e)->n); }

TEST(Htable, StringHashes)
{
    struct Case {
        const char *text;
        unsigned alpha, dflt;
    } cases[] = {{"", 0, 0}, {"a", 948, 97}, {"n", 948, 110}, {"ab", (7092 + 5393) & 1023, 160}};
    for (const Case &c : cases) {
        EXPECT_EQ(AlphaHash(c.text, 1024), c.alpha) << c.text;
        EXPECT_EQ(default_hash(c.text, 1024), c.dflt) << c.text;
    }
    EXPECT_EQ(default_hash("\xff", 1024), 1023u);   // characters are signed
    // The sum over a known length, four bytes a step, is the same sum: the
    // hand-worked ones, then every length of a text up to past two steps
    // (tails of each size, bytes from 128 up among them).
    for (const Case &c : cases)
        EXPECT_EQ(AlphaHash(c.text, strlen(c.text), 1024), c.alpha) << c.text;
    EXPECT_EQ(AlphaHash("abcdn", 5, 1 << 16), (7092u + 5393 + 1741 + 4217 + 7092) & 0xffff);
    const std::string text = "Reverse\xe9::Path_z9\x80~";
    for (size_t n = 0; n <= text.size(); ++n) {
        std::string part = text.substr(0, n);
        EXPECT_EQ(AlphaHash(part.data(), part.size(), 1 << 16), AlphaHash(part.c_str(), 1 << 16)) << n;
    }
}

TEST(Htable, OperationsInWalkOrder)
{
    Htable t(matches, 1, hashOf, visit);   // one bucket: insertion order
    Item a{"a", 1}, b{"b", 2}, a2{"a", 3}, c{"c", 4};
    EXPECT_EQ(t.insert(nullptr), 1);
    EXPECT_EQ(t.insert(&a), 0);
    EXPECT_EQ(t.insert(&b), 0);
    EXPECT_EQ(t.insert(&a2), 2);        // a matching entry is there
    EXPECT_EQ(t.dup_insert(&a2), 0);    // stored anyway
    EXPECT_EQ(t.dup_insert(nullptr), 1);
    EXPECT_EQ(t.seek(&a2), &a);         // the oldest match
    seen.clear();
    t.inorder();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(t.find([](void *e) { return int(static_cast<Item *>(e)->n > 1); }), &b);
    int limit = 2;
    EXPECT_EQ(t.find1([](void *e, void *l) { return int(static_cast<Item *>(e)->n > *static_cast<int *>(l)); }, &limit),
              &a2);
    EXPECT_EQ(t.find([](void *) { return 0; }), nullptr);
    int sum = 0;
    t.scan1([](void *e, void *s) { *static_cast<int *>(s) += static_cast<Item *>(e)->n; }, &sum);
    EXPECT_EQ(sum, 6);
    int x = 0, y = 0, z = 0;
    t.scan3([](void *, void *p, void *q, void *r) { ++*static_cast<int *>(p), ++*static_cast<int *>(q), ++*static_cast<int *>(r); },
            &x, &y, &z);
    EXPECT_EQ(x + y + z, 9);
    // remove_current takes what seek found; remove answers 3 for no match.
    ASSERT_EQ(t.seek(&b), &b);
    t.remove_current();
    EXPECT_EQ(t.seek(&b), nullptr);
    EXPECT_EQ(t.remove(&c), 3);
    EXPECT_EQ(t.remove(nullptr), 1);
    EXPECT_EQ(t.remove(&a), 0);
    EXPECT_EQ(t.seek(&a), &a2);         // the duplicate is next
    // A scan whose function removes each entry visits each once.
    static Htable *self;
    self = &t;
    seen.clear();
    t.scan([](void *e) {
        seen.push_back(static_cast<Item *>(e)->n);
        self->remove(e);
    });
    EXPECT_EQ(seen, (std::vector<int>{3}));
    EXPECT_EQ(t.seek(&a), nullptr);
}

}  // namespace
