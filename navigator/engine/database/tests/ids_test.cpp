#include "dbtest.h"

#include <climits>
#include <memory>
#include <vector>

using namespace recordids;

TEST(EngineDbIds, DenseNonzeroKindCheckedNeverReused)
{
    int a = 0, b = 0;
    unsigned long ia = give(&a, RecordKind::Class);
    unsigned long ib = give(&b, RecordKind::Function);
    EXPECT_NE(ia, 0u);
    EXPECT_EQ(ib, ia + 1);
    EXPECT_LT(ib, 0x80000000UL);
    EXPECT_EQ(find(ia, RecordKind::Class), &a);
    EXPECT_EQ(find(ia, RecordKind::Function), nullptr);   // wrong kind
    EXPECT_EQ(find(ib, RecordKind::Function), &b);
    EXPECT_EQ(find(0, RecordKind::Class), nullptr);
    EXPECT_EQ(find(ib + 1000, RecordKind::Function), nullptr);
    drop(ia);
    EXPECT_EQ(find(ia, RecordKind::Class), nullptr);
    unsigned long ic = give(&a, RecordKind::Class);
    EXPECT_GT(ic, ib);   // a dead id is never given again
}

TEST(EngineDbIds, ManyIdsStayFoundAcrossTheRegistrysBlocks)
{
    // Ten thousand records: every one found by its id and kind, also those
    // given before the registry grew past them.
    std::vector<int> records(10000);
    std::vector<unsigned long> ids;
    for (int &r : records)
        ids.push_back(give(&r, (&r - records.data()) % 2 ? RecordKind::Class : RecordKind::Symbol));
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(ids[i], ids[0] + i);
        RecordKind kind = i % 2 ? RecordKind::Class : RecordKind::Symbol;
        ASSERT_EQ(find(ids[i], kind), &records[i]) << i;
        ASSERT_EQ(kind_of(ids[i]), kind) << i;
    }
    for (unsigned long id : ids)
        drop(id);
    EXPECT_EQ(find(ids[4097], RecordKind::Class), nullptr);
    EXPECT_EQ(kind_of(ids.back() + 1), RecordKind::None);
}

TEST(EngineDbIds, ParseReadsOnlyWholeHexIds)
{
    struct Case {
        const char *text;
        unsigned long id;
    } cases[] = {
        {"1a", 0x1a}, {"1A", 0x1a}, {"  7f", 0x7f}, {"7f;", 0x7f}, {"", 0}, {"xyz", 0}, {"12g", 0},
        {"-1", 0},    {"ffffffff", 0}, {"80000000", 0}, {"7fffffff", 0x7fffffff}, {nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.text), c.id) << (c.text ? c.text : "(null)");
}

TEST(EngineDbIds, RecordsCarryTheirIdsAndDropThemWhenTheyDie)
{
    auto c = std::make_unique<Class>("Shape", 0);
    unsigned long id = c->id;
    EXPECT_EQ(find_as<Class>(hex_id(id).c_str(), RecordKind::Class), c.get());
    EXPECT_EQ(find(id, RecordKind::Function), nullptr);
    c.reset();
    EXPECT_EQ(find(id, RecordKind::Class), nullptr);
}

// An owner number of the registry's, given back however the test ends.
struct Owner {
    unsigned number = open_owner();
    Owner() = default;
    Owner(const Owner &) = delete;
    Owner &operator=(const Owner &) = delete;
    ~Owner() { close(); }
    void close()
    {
        close_owner(number);
        number = 0;
    }
};

TEST(EngineDbIds, PositionsKeptInTheirSlotsAreFoundBothWaysAndGoWithTheirOwner)
{
    SourceFile file("src/a.cpp");
    Owner first_owner, second_owner;
    unsigned first = first_owner.number, second = second_owner.number;
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    ASSERT_NE(first, second);
    // Enough records to fill several of the registry's blocks, with records
    // held by address between them: the ids stay dense, and a position made
    // blocks ago tells its id from its address as the last one made does.
    struct Made {
        SourcePosition *at;
        unsigned long id;
        unsigned owner;
    };
    std::vector<Made> made;
    std::vector<int> others(5000);
    std::vector<unsigned long> other_ids;
    for (int i = 0; i < 10000; ++i) {
        unsigned owner = i % 3 ? first : second;
        SourcePosition *p = SourcePosition::make(&file, i + 1, owner);
        made.push_back({p, p->id(), owner});
        if (i % 2)
            other_ids.push_back(give(&others[i / 2], RecordKind::Class));
    }
    struct Drop {
        std::vector<unsigned long> &ids;
        ~Drop()
        {
            for (unsigned long id : ids)
                drop(id);
        }
    } drop_others{other_ids};
    for (size_t i = 0; i < made.size(); ++i) {
        const Made &m = made[i];
        ASSERT_NE(m.id, 0u) << i;
        if (i) {
            ASSERT_EQ(m.id, made[i - 1].id + 1 + (i % 2 == 0)) << i;
        }
        ASSERT_EQ(find_as<SourcePosition>(m.id, RecordKind::SourcePosition), m.at) << i;
        ASSERT_EQ(m.at->id(), m.id) << i;
        ASSERT_EQ(find(m.id, RecordKind::Function), nullptr) << i;
        ASSERT_EQ(kind_of(m.id), RecordKind::SourcePosition) << i;
        ASSERT_EQ(m.at->line(), int(i + 1)) << i;
        ASSERT_EQ(m.at->file(), &file) << i;
    }
    // Addresses that are no slot of the registry have no id.
    int elsewhere = 0;
    EXPECT_EQ(slot_id(&elsewhere), 0u);
    EXPECT_EQ(slot_id(reinterpret_cast<const char *>(made[5].at) + 4), 0u);

    first_owner.close();
    for (const Made &m : made) {
        SourcePosition *found = find_as<SourcePosition>(m.id, RecordKind::SourcePosition);
        ASSERT_EQ(found, m.owner == first ? nullptr : m.at) << m.id;
    }
    second_owner.close();
    EXPECT_EQ(find(made[0].id, RecordKind::SourcePosition), nullptr);
    // A later owner may get a closed one's number: the old records stay gone.
    Owner again;
    SourcePosition *fresh = SourcePosition::make(&file, 7, again.number);
    EXPECT_EQ(find_as<SourcePosition>(fresh->id(), RecordKind::SourcePosition), fresh);
    EXPECT_EQ(find(made[1].id, RecordKind::SourcePosition), nullptr);
}

TEST(EngineDbIds, EveryLineAPositionMayHoldReadsBackWithItsKindAndFile)
{
    // A position kept in its slot holds its line in the 24 bits beside the
    // slot's kind byte; a line past them is kept aside. Each must read
    // back whole without touching the kind or the file, in a slot and in
    // a position of its own, and a slot position must go with its owner.
    SourceFile file("src/d.cpp");
    const int lines[] = {0, 1, 8388606, 8388607, 8388608, 8388609, 16777215, 16777216, INT_MAX, -1, -8388607,
                         -8388608, INT_MIN};
    Owner owner;
    ASSERT_NE(owner.number, 0u);
    std::vector<unsigned long> ids;
    for (int line : lines) {
        for (unsigned maker : {0u, owner.number}) {
            SourcePosition *p = SourcePosition::make(&file, line, maker);
            ids.push_back(p->id());
            EXPECT_EQ(p->line(), line) << maker;
            EXPECT_EQ(kind_of(p->id()), RecordKind::SourcePosition) << line;
            EXPECT_EQ(find_as<SourcePosition>(p->id(), RecordKind::SourcePosition), p) << line;
            EXPECT_EQ(p->file(), &file) << line;
        }
        SourcePosition own(&file, line);
        EXPECT_EQ(own.line(), line);
        EXPECT_EQ(own.file(), &file) << line;
        EXPECT_EQ(find_as<SourcePosition>(own.id(), RecordKind::SourcePosition), &own) << line;
    }
    owner.close();
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(find(ids[i], RecordKind::SourcePosition) != nullptr, i % 2 == 0) << i;
    for (size_t i = 0; i < ids.size(); i += 2)
        drop(ids[i]);
}

TEST(EngineDbIds, PositionsOutliveEveryOwnerWhenNoNumberIsLeft)
{
    SourceFile file("src/b.cpp");
    unsigned long id;
    SourcePosition *kept;
    {
        std::vector<std::unique_ptr<Owner>> taken;
        while (taken.empty() || taken.back()->number)
            taken.push_back(std::make_unique<Owner>());
        EXPECT_GE(taken.size(), 2u);
        // With every number taken the maker gets none: its positions are kept.
        kept = SourcePosition::make(&file, 3, taken.back()->number);
        id = kept->id();
    }
    EXPECT_EQ(find_as<SourcePosition>(id, RecordKind::SourcePosition), kept);
    drop(id);
    EXPECT_EQ(find(id, RecordKind::SourcePosition), nullptr);
}

TEST(EngineDbIds, APositionOfItsOwnIsFoundByItsIdWhileItLives)
{
    SourceFile file("src/c.cpp");
    unsigned long id;
    {
        SourcePosition own(&file, 9);
        id = own.id();
        ASSERT_NE(id, 0u);
        EXPECT_EQ(find_as<SourcePosition>(id, RecordKind::SourcePosition), &own);
        EXPECT_EQ(slot_id(&own), 0u);
    }
    EXPECT_EQ(find(id, RecordKind::SourcePosition), nullptr);
}
