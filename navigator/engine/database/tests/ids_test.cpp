#include "dbtest.h"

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
