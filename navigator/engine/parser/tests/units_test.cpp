// String space, hash table, typedef detection through the grammar and the
// class-depth bound.
#include "actions.h"
#include "parsertest.h"
#include "shtable.h"
#include "symcache.h"
#include "symtab.h"
#include "sspace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace parsertest;

namespace {

TEST(CxxParseUnits, StringSpaceBlocksMarginsAndReset)
{
    EXPECT_EQ(SSpace(262144).margin(), 10000);
    EXPECT_EQ(SSpace(50000).margin(), 5000);
    SSpace s(1000, 100);
    char *a = s.copy("same");
    char *b = s.copy("same");
    EXPECT_NE(a, b);
    EXPECT_STREQ(b, "same");
    int before = s.size_used();
    s.copy("");
    EXPECT_EQ(s.size_used(), before + 1);
    // A sized request past the threshold starts the next block.
    s.alloc(895);
    EXPECT_EQ(s.blocks_in_use(), 2);
    s.reset();
    EXPECT_EQ(s.size_used(), 0);
    EXPECT_EQ(s.size(), 1000);
    EXPECT_GE(s.high_water(), 895);
    s.alloc(895);
    s.alloc(895);
    EXPECT_EQ(s.blocks_made(), 2) << "kept blocks are used again";
}

TEST(CxxParseUnits, StringSpaceCopiesNeverRunPastTheirBlock)
{
    // The global space's shape: no margin at all. Texts longer than a block
    // get room of their own (the sanitizer build checks every byte).
    SSpace global(4096, 8192, 0);
    std::string big(20000, 'x');
    char *p = global.copy(big.c_str());
    EXPECT_EQ(std::string(p), big);
    char *q = global.bundle("%s-%d", big.c_str(), 7);
    EXPECT_EQ(std::string(q), big + "-7");
    char *r = global.copy(big.data(), 9000, 9000);
    EXPECT_EQ(memcmp(r, big.data(), 9000), 0);
    EXPECT_STREQ(p + 19990, "xxxxxxxxxx");
}

// A round's pages past the kept room go back to the system at reset, or the
// largest top file's texts would stay resident to the load's end; only whole
// pages of the block go, never one it shares with the heap's other blocks.
TEST(CxxParseUnits, AStringSpaceGivesBackThePagesPastItsKeptRoom)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    auto resident = [page](const char *from, const char *to) {
        // The pages wholly inside [from, to): how many stay in memory.
        uintptr_t a = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
        uintptr_t b = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
        std::vector<unsigned char> in(b > a ? (b - a) / page : 0);
        if (!in.empty()) {
            EXPECT_EQ(mincore(reinterpret_cast<void *>(a), b - a, in.data()), 0);
        }
        size_t n = 0;
        for (unsigned char c : in)
            n += c & 1;
        return std::pair<size_t, size_t>(n, in.size());
    };
    const int size = 1 << 20;
    SSpace s(size, size, 0);
    char *p = static_cast<char *>(s.alloc(size - 4096));
    memset(p, 'x', size_t(size - 4096));
    s.reset();
    auto [kept, kept_pages] = resident(p, p + SSpace::kKeptRoom - int(page));
    EXPECT_EQ(kept, kept_pages) << "the kept room stays";
    auto [past, past_pages] = resident(p + SSpace::kKeptRoom + int(page), p + size - 8192);
    EXPECT_GT(past_pages, 200u);
    EXPECT_EQ(past, 0u) << "the pages past the kept room are given back";
    char *again = static_cast<char *>(s.alloc(size - 4096));
    EXPECT_EQ(again, p) << "the block is used again";
    EXPECT_EQ(again[size / 2], 0) << "a page given back reads as zeros";
    again[size / 2] = 'y';
    EXPECT_EQ(again[size / 2], 'y');

    // The edges: the page holding base + keep and the page holding next may
    // hold what is still read (the kept room; another block of the heap).
    SSpaceBlock b(5 * int(page), 0);
    memset(b.base, 'z', 5 * page);
    const int keep = 100;
    b.next = b.base + 4 * page + 7;
    char *first_given = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(b.base + keep) + page - 1) & ~(page - 1));
    char *last_page = reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(b.next) & ~(page - 1));
    ASSERT_LT(first_given, last_page);
    b.give_back(keep);
    for (char *c = b.base; c < first_given; ++c)
        ASSERT_EQ(*c, 'z') << "byte " << c - b.base << " below the first whole page past the kept room";
    for (char *c = last_page; c < b.base + 5 * page; ++c)
        ASSERT_EQ(*c, 'z') << "byte " << c - b.base << " of the page holding next or past it";
    EXPECT_EQ(*first_given, 0);
    EXPECT_EQ(*(last_page - 1), 0);
}

// The texts the parse actions make: the common formats are joined without
// vsnprintf, every other one still goes through it; both must give the
// bytes printf gives.
TEST(CxxParseUnits, StringSpaceBundlesAsPrintfWould)
{
    SSpace s(4096);
    EXPECT_STREQ(s.bundle("%s::%s", "Outer", "inner"), "Outer::inner");
    EXPECT_STREQ(s.bundle("[Anonymous%d]", 0), "[Anonymous0]");
    EXPECT_STREQ(s.bundle("%d,%d", -2147483647 - 1, 2147483647), "-2147483648,2147483647");
    EXPECT_STREQ(s.bundle("%s", ""), "");
    EXPECT_STREQ(s.bundle("100%% of %s()", "f"), "100% of f()");
    EXPECT_STREQ(s.bundle("plain"), "plain");
    EXPECT_STREQ(s.bundle("%5d|%-3s|%ld", 42, "x", 7L), "   42|x  |7");
    EXPECT_STREQ(s.bundle("%s%s%s", "a", "bc", "def"), "abcdef");
}

int cmp_str(const void *a, const void *b) { return strcmp(static_cast<const char *>(a), static_cast<const char *>(b)); }
unsigned hash_str(const void *a, unsigned size) { return SAlphaHash(static_cast<const char *>(a), size); }

TEST(CxxParseUnits, HashTableInsertSeekRemoveAndWalkOrder)
{
    SHtable t(cmp_str, 4, hash_str);
    char a[] = "alpha", b[] = "beta", c[] = "gamma", a2[] = "alpha";
    EXPECT_EQ(t.insert(a), 0);
    EXPECT_EQ(t.insert(b), 0);
    EXPECT_EQ(t.insert(c), 0);
    EXPECT_EQ(t.insert(a2), 2);
    EXPECT_EQ(t.insert(static_cast<void *>(nullptr)), 1);
    EXPECT_EQ(t.seek("beta"), b);
    EXPECT_EQ(t.remove(b), 0);
    EXPECT_EQ(t.remove(b), 3);
    EXPECT_EQ(t.seek("beta"), nullptr);
    int n = 0;
    SHIterator it(&t);
    for (void *e = it.first(); e; e = it.next())
        ++n;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(SAlphaHash("", 1024), 0u);
    EXPECT_EQ(SAlphaHash("a", 1024), 7092u & 1023u);
}

TEST(CxxParseUnits, AGrowingTableFindsEveryNameAndKeepsDuplicatesInOrder)
{
    // The scanner's table starts small and doubles past two names a bucket:
    // after every growth each name is found under its hash, a duplicate
    // entered later still comes second, and removal and cleanup count right.
    PSymbols table(4);
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i)
        names.push_back("name_" + std::to_string(i * 7919));
    for (const std::string &n : names)
        ASSERT_TRUE(table.add_type(n.c_str(), PSYM_TYPEDEF));
    EXPECT_FALSE(table.add_type(names[17].c_str(), PSYM_CLASS)) << "a name is entered once";
    EXPECT_EQ(table.count(), 5000);
    for (const std::string &n : names) {
        PSymbol *s = table.find(n.c_str(), psym_name_hash(n));
        ASSERT_NE(s, nullptr) << n;
        EXPECT_EQ(s->name, n);
        EXPECT_EQ(table.kind_of(n.c_str()), PSYM_TYPEDEF);
    }
    EXPECT_EQ(table.find("name_1"), nullptr);
    for (size_t i = 0; i < names.size(); i += 2)
        table.remove(table.find(names[i].c_str()));
    EXPECT_EQ(table.count(), 2500);
    EXPECT_EQ(table.find(names[0].c_str()), nullptr);
    EXPECT_NE(table.find(names[1].c_str()), nullptr);
    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.find(names[1].c_str()), nullptr);

    SHtable t(cmp_str, 4, hash_str);
    t.set_growing(true);
    std::vector<std::string> words;
    for (int i = 0; i < 200; ++i)
        words.push_back("w" + std::to_string(i));
    for (std::string &w : words)
        t.insert(w.data());
    char first[] = "w7", second[] = "w7";
    t.dup_insert(second);
    EXPECT_GT(t.size(), 64) << "the table did not grow";
    EXPECT_EQ(t.count(), 201);
    EXPECT_EQ(t.seek(first), words[7].data()) << "the one entered first is found first";
}

TEST(CxxParseUnits, TheScannersTableAnswersLikeASetThroughMixedAddsAndRemovals)
{
    // Names taken away from the open table move the names after them back:
    // whatever the order of entries and removals, every name still there is
    // found and none taken away is. Checked against a plain set at each
    // step, from a small table that grows and with names of one home slot.
    struct Case {
        const char *what;
        int start;     // the table's size asked for
        int names;
        int rounds;
    };
    const Case cases[] = {
        {"a table that grows from 4", 4, 3000, 6},
        {"a table that never grows", 4096, 1500, 6},
        {"a few names entered and taken again and again", 4, 40, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PSymbols table(c.start);
        std::set<std::string> model;
        unsigned seed = 12345;
        auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 100000; };
        std::vector<std::string> names;
        for (int i = 0; i < c.names; ++i)
            names.push_back("n" + std::to_string(i));
        for (int round = 0; round < c.rounds; ++round) {
            for (int step = 0; step < c.names; ++step) {
                const std::string &n = names[next() % names.size()];
                if (next() % 3 == 0) {
                    if (PSymbol *s = table.find(n.c_str()))
                        table.remove(s);
                    model.erase(n);
                } else {
                    EXPECT_EQ(table.add_type(n.c_str(), PSYM_CLASS), model.insert(n).second) << n;
                }
            }
            ASSERT_EQ(table.count(), int(model.size()));
            for (const std::string &n : names)
                ASSERT_EQ(table.find(n.c_str()) != nullptr, model.count(n) == 1) << n << " round " << round;
        }
        table.clear();
        for (const std::string &n : names)
            ASSERT_EQ(table.find(n.c_str()), nullptr) << n;
    }
}

TEST(CxxParseUnits, AClearedTableLinksNoKeptEntryAndDeletesOnlyItsOwn)
{
    // The symbol cache frees a reading's entries only once no table links
    // them, and the table deletes only the entries it owns: when one is
    // taken away, refused or the table cleared, never a kept one.
    static int deaths = 0;
    struct Counted : PSymbol {
        explicit Counted(const char *n) : PSymbol(n) {}
        ~Counted() override { ++deaths; }
    };
    deaths = 0;
    Counted kept("Kept");
    kept.kept = true;
    {
        PSymbols table(4);
        EXPECT_FALSE(psym_linked(&kept));
        ASSERT_TRUE(table.add(&kept));
        EXPECT_TRUE(psym_linked(&kept));
        EXPECT_FALSE(table.add(&kept)) << "a name is entered once";
        EXPECT_TRUE(psym_linked(&kept));
        table.remove(&kept);
        EXPECT_FALSE(psym_linked(&kept));
        EXPECT_EQ(table.find("Kept"), nullptr);
        ASSERT_TRUE(table.add(&kept));

        ASSERT_TRUE(table.add(new Counted("owned")));
        ASSERT_TRUE(table.add(new Counted("gone")));
        table.remove(table.find("gone"));
        EXPECT_EQ(deaths, 1) << "an owned entry taken away is deleted";
        EXPECT_FALSE(table.add(new Counted("owned")));
        EXPECT_EQ(deaths, 2) << "a refused entry is deleted";

        PSymbols other(4);
        Counted shared("Shared");
        shared.kept = true;
        ASSERT_TRUE(other.add(&shared));
        table.clear();
        EXPECT_EQ(deaths, 3) << "the clear deletes what the table owns";
        EXPECT_FALSE(psym_linked(&kept)) << "a cleared table links none of its entries";
        EXPECT_TRUE(psym_linked(&shared)) << "another table's entries stay linked";
        EXPECT_EQ(table.find("Kept"), nullptr);
        EXPECT_EQ(table.count(), 0);
        ASSERT_TRUE(table.add(&kept)) << "a kept entry enters again after the clear";
        EXPECT_TRUE(psym_linked(&kept));
        ASSERT_TRUE(table.add(new Counted("last")));
        other.remove(&shared);
        EXPECT_FALSE(psym_linked(&shared));
    }
    EXPECT_FALSE(psym_linked(&kept)) << "a table gone links nothing";
    EXPECT_EQ(deaths, 5) << "the table gone deleted its own entry (the other one is the scope's)";
}

TEST(CxxParseUnits, ATablesLayerComesBackAfterAClearAsEnteringItAgainWould)
{
    // Kept entries taken as the layer; each round the table is used (the
    // layer's entries taken away, others entered, some at the layer's
    // slots, then taken away too), cleared and given its layer back: it
    // answers exactly the layer, and names not there are not found.
    std::vector<std::unique_ptr<PSymbol>> kept;
    PSymbols table(16);
    EXPECT_FALSE(table.put_layer_back()) << "no layer kept yet";
    for (int i = 0; i < 12; ++i) {
        kept.push_back(std::make_unique<PSymbol>(("L" + std::to_string(i)).c_str()));
        kept.back()->kept = true;
        ASSERT_TRUE(table.add(kept.back().get()));
    }
    ASSERT_TRUE(table.keep_layer());
    EXPECT_TRUE(table.holds_layer_only());
    for (int round = 0; round < 6; ++round) {
        for (int i = round; i < 12; i += 3)
            table.remove(kept[i].get());
        for (int i = 0; i < 10; ++i)
            table.add_type(("T" + std::to_string(round * 10 + i)).c_str(), PSYM_TYPEDEF);
        EXPECT_FALSE(table.holds_layer_only());
        if (round % 2)
            for (int i = 0; i < 10; ++i)
                table.remove(table.find(("T" + std::to_string(round * 10 + i)).c_str()));
        table.clear();
        EXPECT_EQ(table.count(), 0);
        ASSERT_TRUE(table.put_layer_back()) << round;
        EXPECT_TRUE(table.holds_layer_only()) << round;
        EXPECT_EQ(table.count(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(table.find(kept[i]->name.c_str()), kept[i].get()) << round << " " << i;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(table.find(("T" + std::to_string(round * 10 + i)).c_str()), nullptr) << round;
        EXPECT_FALSE(table.put_layer_back()) << "only an empty table takes the layer";
    }
    // A table grown past the layer's size enters its entries again.
    for (int i = 0; i < 200; ++i)
        table.add_type(("G" + std::to_string(i)).c_str(), PSYM_CLASS);
    table.clear();
    EXPECT_FALSE(table.put_layer_back());
    EXPECT_FALSE(table.holds_layer_only());
    table.add_type("Owned", PSYM_CLASS);
    EXPECT_FALSE(table.keep_layer()) << "an entry the table owns is no layer's";
    table.clear();
}

TEST(CxxParseUnits, ARunOfKeptEntriesLinksAsEachInTurnWould)
{
    // A replay links a run of a reading's kept entries in one go: the table
    // must come out as linking each in turn makes it, slot for slot (a
    // layer is put back at the slots entering makes, and the table's walk
    // goes by slot), with a name already there or twice in the run refused,
    // and a table that fills up mid-run grown as it goes.
    struct Case {
        const char *what;
        int start;       // the table's size asked for
        int before;      // names linked before the run
        int run;         // the run's entries
        int repeat;      // how many of the run's names come again in it
    };
    const Case cases[] = {
        {"into an empty table", 64, 0, 20, 0},
        {"growing twice within the run", 4, 2, 40, 0},
        {"names already linked before it", 16, 10, 20, 0},
        {"a name twice in the run", 16, 0, 12, 4},
        {"an empty run", 16, 5, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<PSymbol>> entries;
        auto make = [&entries](const std::string &name) {
            entries.push_back(std::make_unique<PSymbol>(name.c_str()));
            entries.back()->kept = true;
            return entries.back().get();
        };
        std::vector<PSymbol *> before, run;
        for (int i = 0; i < c.before; ++i)
            before.push_back(make("b" + std::to_string(i)));
        // The run's names: its own, some of the names before it, and
        // some of its own again (other entries of the same names).
        for (int i = 0; i < c.run; ++i)
            run.push_back(make(i < c.before / 2 ? "b" + std::to_string(2 * i) : "r" + std::to_string(i)));
        for (int i = 0; i < c.repeat; ++i)
            run.push_back(make("r" + std::to_string(c.run - 1 - 2 * i)));
        std::vector<unsigned> hashes;
        for (PSymbol *e : run)
            hashes.push_back(e->name.hash());
        PSymbols one_by_one(c.start), in_one_go(c.start);
        for (PSymbol *e : before) {
            one_by_one.add_kept(e, e->name.hash());
            in_one_go.add_kept(e, e->name.hash());
        }
        for (size_t k = 0; k < run.size(); ++k)
            one_by_one.add_kept(run[k], hashes[k]);
        in_one_go.add_kept_run([&run](size_t k) { return run[k]; }, hashes.data(), run.size());
        // Each name's first entry, before the run or in it, is the one linked.
        std::map<std::string, PSymbol *> first;
        for (const auto &e : entries)
            first.emplace(e->name.c_str(), e.get());
        EXPECT_EQ(in_one_go.count(), int(first.size()));
        EXPECT_EQ(one_by_one.count(), int(first.size()));
        for (const auto &[name, entry] : first) {
            EXPECT_EQ(in_one_go.find(name.c_str()), entry) << "the first entry of a name stays: " << name;
            EXPECT_EQ(one_by_one.find(name.c_str()), entry) << name;
        }
        std::vector<PSymbol *> slots_a, slots_b;
        one_by_one.each([&slots_a](PSymbol *e) { slots_a.push_back(e); });
        in_one_go.each([&slots_b](PSymbol *e) { slots_b.push_back(e); });
        EXPECT_EQ(slots_b, slots_a) << "the entries at other slots than linking each in turn gives";
    }
}

TEST(CxxParseUnits, TheCachesTextOfANameFindsItsEntryByItsPlace)
{
    // An entry's name is the symbol cache's one text of it: a search by
    // that text compares places, so the same characters elsewhere are no
    // such text, while the search by characters finds the entry either way.
    PSymbols table(16);
    PSymbol kept("PlacedName");
    kept.kept = true;
    ASSERT_TRUE(table.add(&kept));
    ASSERT_TRUE(table.add_type("OtherName", PSYM_TYPEDEF));
    CachedText text = symcache_text("PlacedName");
    EXPECT_EQ(table.find_text(text->c_str(), text->hash), &kept);
    EXPECT_EQ(table.kind_of_text(text->c_str(), text->hash), PSYM_PROBE);
    std::string copy = text->c_str();
    EXPECT_EQ(table.find_text(copy.c_str(), text->hash), nullptr);
    EXPECT_EQ(table.find(copy.c_str(), text->hash), &kept);
    CachedText other = symcache_text("OtherName");
    EXPECT_EQ(table.kind_of_text(other->c_str(), other->hash), PSYM_TYPEDEF);
    CachedText absent = symcache_text("AbsentName");
    EXPECT_EQ(table.find_text(absent->c_str(), absent->hash), nullptr);
    table.remove(&kept);
    EXPECT_EQ(table.find_text(text->c_str(), text->hash), nullptr);
    table.clear();
}

TEST(CxxParseUnits, AClearedTableAnswersNothingOfBeforeEvenAfterItsRoundWraps)
{
    // A clear only takes the next round, which wraps after as many clears
    // as a slot's round can count (the scanner's table is cleared once a
    // top file): a slot filled rounds before must never be valid again.
    PSymbol kept("Kept");
    kept.kept = true;
    PSymbols table(4);
    ASSERT_TRUE(table.add(&kept));
    int found = 0;
    for (int clears = 0; clears < 70000; ++clears) {
        table.clear();
        found += table.find("Kept") != nullptr;
    }
    EXPECT_EQ(found, 0) << "a slot of a round before answered";
    EXPECT_EQ(table.count(), 0);
    ASSERT_TRUE(table.add(&kept));
    EXPECT_EQ(table.find("Kept"), &kept);
}

TEST(CxxParseUnits, AnEntrysNameIsTheCachesOneTextOfIt)
{
    // Entries hold their names as the symbol cache's texts: every entry of
    // one name, of any kind, and its copies read the same characters at
    // the same place, numbered and hashed as the cache's text, and the
    // characters stay when the entries go (a known name's token reads them).
    const std::string long_name(40, 'n');
    for (const char *name : {"x", "Size", long_name.c_str(), ""}) {
        CachedText text = symcache_text(name);
        const char *chars;
        {
            PTypeSymbol type(name, PSYM_TYPEDEF);
            PPDefine macro(name);
            std::unique_ptr<PSymbol> copy(type.clone());
            chars = type.name.c_str();
            EXPECT_EQ(chars, text->c_str()) << name;
            EXPECT_EQ(macro.name.c_str(), chars) << name;
            EXPECT_EQ(copy->name.c_str(), chars) << name;
            EXPECT_TRUE(type.name == macro.name) << name;
            EXPECT_EQ(type.name.id(), text->id) << name;
            EXPECT_EQ(type.name.hash(), psym_name_hash(name)) << name;
            EXPECT_EQ(type.name.size(), strlen(name)) << name;
            EXPECT_TRUE(type.name == name) << name;
        }
        EXPECT_STREQ(chars, name);
    }
    PTypeSymbol one("one", PSYM_CLASS), other("other", PSYM_CLASS);
    EXPECT_FALSE(one.name == other.name);
    EXPECT_FALSE(one.name == "on");
    EXPECT_FALSE(one.name == std::string("one "));
}

TEST(CxxParseUnits, PackedEffectsUnpackAsTheyWere)
{
    // A stored reading keeps its effects packed, each name as its step
    // from the one before: every kind and value, names the same, up and
    // down by one and far, and the largest an effect holds, in one list;
    // tests by hash among them, numbered in order, with hashes of every
    // byte (the names' steps go on from the name before them).
    const uint32_t far = PSymOp::kMaxName;
    constexpr int h = PSymOp::kByHash;
    struct Case {
        PSymOp::Kind kind;
        int value;
        uint32_t name;
    } cases[] = {
        {PSymOp::Define, PSYM_MACRO, 0},    {PSymOp::Test, -1, 0},
        {PSymOp::Test, kUnknownOrClass, 1}, {PSymOp::Test, kNoMacro, 0},
        {PSymOp::Remove, 0, 63},            {PSymOp::Remove, 0, 64},
        {PSymOp::Include, 1, 8191},         {PSymOp::Include, 0, 8192},
        {PSymOp::ClassVar, 0, far},         {PSymOp::Test, -8, 0},
        {PSymOp::Test, 7, far},             {PSymOp::PassedDefine, PSYM_TYPEDEF, far - 1},
        {PSymOp::PassedRemove, 0, 5},       {PSymOp::Define, PSYM_CLASS, 4},
        {PSymOp::Test, -1 + h, 0},          {PSymOp::Remove, 0, 6},
        {PSymOp::Test, kUnknownOrClass + h, 1}, {PSymOp::Test, kNoMacro + h, 2},
        {PSymOp::Test, -1 + h, 3},          {PSymOp::Include, 1, 2},
    };
    const std::vector<unsigned> hashes = {0u, 0xFFFFFFFFu, 0x80000000u, 0x39u};
    std::vector<PSymOp> ops;
    for (const Case &c : cases)
        ops.push_back({c.kind, c.value, c.name});
    for (size_t n : {size_t(0), size_t(1), ops.size()}) {
        std::vector<PSymOp> in(ops.begin(), ops.begin() + long(n));
        PackedOps packed;
        packed.pack(in, hashes);
        EXPECT_EQ(packed.size(), n);
        std::vector<PSymOp> out{{PSymOp::Test, 0, 9}};
        std::vector<unsigned> out_hashes{7u};
        packed.unpack(out, &out_hashes);
        ASSERT_EQ(out.size(), n);
        size_t by_hash = 0;
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].kind, in[i].kind) << i;
            EXPECT_EQ(out[i].value, in[i].value) << i;
            EXPECT_EQ(out[i].name, in[i].name) << i;
            by_hash += in[i].by_hash();
        }
        EXPECT_EQ(out_hashes, std::vector<unsigned>(hashes.begin(), hashes.begin() + long(by_hash)));
    }
}

namespace {
// A macro body as "#define" builds it, and what the entry reads back.
struct BodyCase {
    std::vector<PPDBuildPart> parts;
    std::vector<std::string> params;
};

void expect_body(const PPDefine &m, const BodyCase &c, size_t n)
{
    ASSERT_EQ(m.parts(), c.parts.size()) << n;
    ASSERT_EQ(m.params(), c.params.size()) << n;
    for (size_t i = 0; i < m.parts(); ++i) {
        EXPECT_EQ(m.part(i).text, c.parts[i].text) << n << " part " << i;
        EXPECT_EQ(m.part(i).arg, c.parts[i].arg) << n << " part " << i;
        EXPECT_EQ(m.part(i).concat, c.parts[i].concat) << n << " part " << i;
    }
    for (size_t i = 0; i < m.params(); ++i)
        EXPECT_EQ(m.param(i), c.params[i]) << n << " name " << i;
}
}  // namespace

TEST(CxxParseUnits, AMacroBodyReadsBackItsPartsAndParameterNames)
{
    // A macro's body keeps where each part's and each parameter name's
    // characters end, one after the other: every part and name reads back
    // whole, also empty ones and names after parts or without any, and a
    // copy reads the same.
    BodyCase cases[] = {
        {{{"1", 0, 0}}, {}},
        {{}, {"a"}},
        {{{"a", 1, 0}, {"", 0, 1}, {"b", 2, 0}}, {"a", "b"}},
        {{{"(", 0, 0}, {"x", 1, 0}, {") + ", 0, 0}, {"__VA_ARGS__", 2, 0}}, {"x", "__VA_ARGS__"}},
        {{{"", 0, 0}, {"long_part_text", 0, 0}}, {"", "p"}},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        PPDefine d("M");
        d.set_body(cases[c].parts, cases[c].params);
        std::unique_ptr<PSymbol> copy(d.clone());
        const PPDefine *same = static_cast<const PPDefine *>(copy.get());
        for (const PPDefine *m : {static_cast<const PPDefine *>(&d), same})
            expect_body(*m, cases[c], c);
        EXPECT_TRUE(d.same_body(*same)) << c;
    }
}

TEST(CxxParseUnits, AShortBodyInItsEntryReadsAsABlockDoes)
{
    // A body of one literal part of up to 8 characters and no parameter
    // names is kept in the entry itself; every other shape has a block.
    // Either way the parts read back whole, a copy reads the same and is
    // the same body, and an entry given a body of the other form (in
    // both directions) reads only its new one.
    BodyCase cases[] = {
        {{{"1", 0, 0}}, {}},
        {{{"0x0DE1", 0, 0}}, {}},
        {{{"1234567", 0, 0}}, {}},
        {{{"12345678", 0, 0}}, {}},
        {{{"123456789", 0, 0}}, {}},
        {{{"x", 1, 0}}, {"x"}},            // a parameter part
        {{{"", 0, 1}}, {}},                // a "##" marker alone
        {{{"1", 0, 0}}, {"p"}},            // a literal with a parameter name
        {{{"", 0, 0}}, {}},                // an empty literal
        {{{"a", 0, 0}, {"b", 0, 0}}, {}},  // two short parts
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        PPDefine d("M");
        d.set_parentheses(true);
        d.set_body(cases[n].parts, cases[n].params);
        expect_body(d, cases[n], n);
        std::unique_ptr<PSymbol> copy(d.clone());
        const auto &same = static_cast<const PPDefine &>(*copy);
        expect_body(same, cases[n], n);
        EXPECT_TRUE(d.same_body(same)) << n;
        EXPECT_EQ(same.nparams(), cases[n].params.empty() ? 1 : int(cases[n].params.size())) << n;
        // Expanded with arguments: a body without parameter parts finds
        // no name among them.
        d.remember_args({"1"});
        EXPECT_EQ(d.args_find("1"), cases[n].parts[0].arg == 1) << n;
        for (size_t m = 0; m < std::size(cases); ++m) {
            PPDefine other("M");
            other.set_parentheses(true);
            other.set_body(cases[m].parts, cases[m].params);
            EXPECT_EQ(d.same_body(other), n == m) << n << " against " << m;
            // The other's body given to the entry, then its own again.
            other.set_body(cases[n].parts, cases[n].params);
            expect_body(other, cases[n], n);
            EXPECT_TRUE(other.same_body(d)) << n << " after " << m;
            other.set_body(cases[m].parts, cases[m].params);
            expect_body(other, cases[m], m);
        }
    }
    // Short bodies that differ in their last character or size only.
    PPDefine a("A"), b("B"), c("C");
    a.set_body({{"12345678", 0, 0}}, {});
    b.set_body({{"12345679", 0, 0}}, {});
    c.set_body({{"1234567", 0, 0}}, {});
    EXPECT_FALSE(a.same_body(b));
    EXPECT_FALSE(a.same_body(c));
    EXPECT_FALSE(c.same_body(a));
}

TEST(CxxParseUnits, MacroBodiesKeepTheirOwnRoomAsOthersComeAndGo)
{
    // Bodies of every size, from a few bytes to past the largest kept in
    // slabs, made, let go, made again with another size and copied, in
    // turns: each reads back its own text, none written over by another
    // body given the room of one let go or the slab's rest.
    auto text = [](size_t n, size_t size) {
        std::string t;
        while (t.size() < size)
            t += std::to_string(n) + ",";
        return t.substr(0, size);
    };
    std::vector<std::unique_ptr<PPDefine>> macros;
    std::vector<std::string> wanted;
    auto make = [&](size_t n) {
        size_t size = (n * 37) % 300;
        auto m = std::make_unique<PPDefine>("M");
        m->set_body({{text(n, size), 0, 0}}, n % 3 ? std::vector<std::string>{} : std::vector<std::string>{"p"});
        return std::make_pair(std::move(m), text(n, size));
    };
    for (size_t n = 0; n < 3000; ++n) {
        auto [m, t] = make(n);
        macros.push_back(std::move(m));
        wanted.push_back(t);
        if (n % 4 == 3)
            macros[n - 2].reset();  // its room is the next one's of its size
        if (n % 5 == 4 && macros[n - 1]) {
            auto [again, t2] = make(n + 7000);  // a body of another size
            macros[n - 1]->set_body({{t2, 0, 0}}, {});
            wanted[n - 1] = t2;
        }
        if (n % 7 == 6 && macros[n - 3])
            macros[n - 3].reset(static_cast<PPDefine *>(macros[n - 3]->clone()));
    }
    for (size_t n = 0; n < macros.size(); ++n) {
        if (!macros[n])
            continue;
        ASSERT_EQ(macros[n]->parts(), 1u) << n;
        EXPECT_EQ(macros[n]->part(0).text, wanted[n]) << n;
    }
}

TEST(CxxParseUnits, TypedefNamesAreNewThenKnown)
{
    // While "typedef" is open at its own depth an unknown name is a new
    // typedef name; once entered, the scanner returns it as a typedef name,
    // which is what lets "T x;" parse.
    collect_errors();
    RecordingBuilder b;
    EXPECT_EQ(parse_text("typedef int T;\nT x;\nstruct S { typedef char U; U u; };\n", ".c", &b), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    EXPECT_EQ(psymbols().kind_of("T"), PSYM_TYPEDEF);
    EXPECT_EQ(psymbols().kind_of("S"), PSYM_CLASS);
    auto t = lex_text("T", ".c");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].code, IDENTIFIER);
    isa_typedef = 1;
    typedef_depth = 0;
    psymbols().clear();
    EXPECT_EQ(fulllex_text_for_test("Fresh"), NEW_TYPEDEF_NAME);
    isa_typedef = 0;
    error_hook = nullptr;
}

// Where a function's head has its parameter list: the first "(" outside
// template brackets, after an operator's own name.
TEST(CxxParseUnits, AFunctionsParametersStartAfterItsNameAndTemplateArguments)
{
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"setText(const QString &text)", 7},
        {"f()", 1},
        {"A::B::put(int)", 9},
        {"noparens", std::string::npos},
        {"", std::string::npos},
        {"Box<void(int)>::put(int v)", 19},
        {"FunctionPointer<Ret(Obj::*)(Args)>::call(int)", 40},
        {"f<a<b>>(x)", 7},
        {"operator()(int a)", 10},
        {"Q::operator()()", 13},
        {"operator<<(QDebug d)", 10},
        {"operator <=(const T &o)", 11},
        {"operator->()", 10},
        {"operatorish(int)", 11},
        {"my_operator(int)", 11},
        {"T<(1 > 2)>::f(int)", 13},
        {"operator", std::string::npos},
    };
    for (const auto &[text, at] : cases)
        EXPECT_EQ(function_parameters_at(text), at) << text;
}

// The actions' copies and joins of texts: a copy of its own in the working
// space, as the format "%s" makes it, and a text at the bound is its own
// result, no longer one made.
TEST(CxxParseUnits, ActionTextsAreCopiesUpToTheBound)
{
    const std::string at_bound(kMaxActionText, 'x');
    const std::string below(kMaxActionText - 1, 'y');
    for (const std::string &text : {std::string(), std::string("QString"), std::string("const char *"), below}) {
        char *copy = pa_copy(text.c_str());
        EXPECT_NE(copy, text.c_str());
        EXPECT_EQ(std::string(copy), text);
        EXPECT_EQ(std::string(pa_cat("%s", text.c_str())), std::string(copy));
    }
    EXPECT_EQ(pa_copy(at_bound.c_str()), at_bound.c_str());
    EXPECT_EQ(pa_cat("%s", at_bound.c_str()), at_bound.c_str());
    EXPECT_EQ(std::string(pa_join("const", " ", "QString")), "const QString");
    EXPECT_EQ(pa_join(at_bound.c_str(), " ", "int"), at_bound.c_str());
}

TEST(CxxParseUnits, ClassNestingPastTheBoundIsCountedNotStored)
{
    celvane::test::TempDir faults;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(faults.path().c_str()), 0);
    collect_errors();
    std::string text;
    for (int i = 0; i < 140; ++i)
        text += "struct S" + std::to_string(i) + " { ";
    text += "int x; ";
    for (int i = 0; i < 140; ++i)
        text += "}; ";
    text += "\nint after(void) { return 0; }\n";
    RecordingBuilder b;
    EXPECT_EQ(parse_text(text, ".c", &b), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    EXPECT_NE(std::find(b.calls.begin(), b.calls.end(), "impl after(void) line 2"), b.calls.end());
    EXPECT_EQ(class_depth, 0);
    EXPECT_NE(slurp(faults.file(".ruduvozerror")).find("class depth over 127"), std::string::npos);
    error_hook = nullptr;
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace

TEST(CxxParseUnits, TemplateParametersAreClassNamesForTheTemplateOnly)
{
    // The kind the scanner sees while a member of the template is read.
    struct KindProbe : RecordingBuilder {
        int kind = -2;
        void addDataMemberDecl(void *c, const char *type, const char *name, int prot, int line) override
        {
            if (!strcmp(name, "item"))
                kind = psymbols().kind_of("T");
            RecordingBuilder::addDataMemberDecl(c, type, name, prot, line);
        }
    } b;
    collect_errors();
    EXPECT_EQ(parse_text("template <class T> class Box { public: T item; T *next; };\nint T;\n", ".cpp", &b), 0);
    EXPECT_TRUE(errors().messages.empty()) << errors().messages[0];
    EXPECT_EQ(b.kind, PSYM_CLASS);
    EXPECT_EQ(psymbols().kind_of("T"), -1) << "the name outlives its template";
    error_hook = nullptr;
}
