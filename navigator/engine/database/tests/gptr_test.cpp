// General pointers, address comparisons and the observer index.
#include "dbtest.h"

#include <map>

namespace {

// The inspected program as a few words of memory.
class FakeProcess : public ProcessReader {
public:
    // An address that is not in the map counts as unreadable.
    std::map<uint32_t, uint8_t> bytes;
    bool read(uint32_t address, void *into, size_t size) override
    {
        auto *out = static_cast<uint8_t *>(into);
        // One missing byte fails the whole read, though the bytes before it are already in the
        // caller's area.
        for (size_t i = 0; i < size; i++) {
            auto it = bytes.find(uint32_t(address + i));
            if (it == bytes.end())
                return false;
            out[i] = it->second;
        }
        return true;
    }
    bool read_string(uint32_t address, std::string *text) override
    {
        char c;
        // Stops at the terminator or at the first unreadable byte; the check below then reports an
        // empty string as a failure too.
        while (read(address++, &c, 1) && c)
            text->push_back(c);
        return !text->empty();
    }
};

}  // namespace

TEST(EngineDbGPtr, ValidityAndCopies)
{
    // The lowest valid address is 512: 511 is refused. An address with the top bit set must pass
    // as well.
    struct Case {
        uint32_t address;
        int valid;
    } cases[] = {{0, 0}, {511, 0}, {512, 1}, {0x80000000u, 1}};
    for (const Case &c : cases) {
        GPtr p;
        p.set_rm_ptr(c.address);
        EXPECT_EQ(p.valid(), c.valid) << c.address;
        EXPECT_EQ(p.valid_string_ptr(0), c.valid) << c.address;
    }
    int word = 5;
    GPtr engine;
    engine.set_pm_ptr(&word);
    EXPECT_EQ(engine.valid(), 1);   // engine memory is valid at any address
    EXPECT_EQ(engine.is_protected, 1);
    GPtr copy(engine);
    EXPECT_EQ(copy.is_protected, 0);   // only the maker releases the handle
    // The null argument only picks the overload by its type; the 5 is read from word.
    EXPECT_EQ(copy.pexpand(static_cast<unsigned int *>(nullptr)), 5u);
    GPtr assigned;
    assigned = engine;
    EXPECT_EQ(assigned.is_protected, 0);

    GPtr abs_only;
    abs_only.set_abs(0x4000);
    // Cleared by hand so that rm_ptr has no raw address to give and must use the absolute one.
    abs_only.raw = 0;
    EXPECT_EQ(abs_only.rm_ptr(), 0x4000u);   // the raw address takes the absolute one
    GPtr target;
    target.set_rm_ptr(0x600u);
    EXPECT_NE(target.pm_ptr(), nullptr);   // a handle made from the raw address
    EXPECT_EQ(target.is_protected, 1);
}

TEST(EngineDbGPtr, EngineMemoryInEitherByteOrder)
{
    uint32_t word = 0x11223344;
    uint16_t half = 0xaabb;
    unsigned char byte = 0x7f;
    for (int native : {1, 0}) {
        SCOPED_TRACE(native);
        GPtr w, h, b;
        w.set_pm_ptr(&word);
        h.set_pm_ptr(&half);
        b.set_pm_ptr(&byte);
        w.native = h.native = b.native = uint32_t(native);
        // With native 0 the bytes are turned round: 0x11223344 reads as 0x44332211, and 0xaabb as
        // 0xbbaa.
        EXPECT_EQ(w.pexpand(static_cast<unsigned int *>(nullptr)), native ? 0x11223344u : 0x44332211u);
        // Cast to unsigned, since 0xaabb and 0xbbaa are negative as a short and would not compare
        // equal.
        EXPECT_EQ(uint16_t(h.pexpand(static_cast<short *>(nullptr))), native ? 0xaabb : 0xbbaa);
        EXPECT_EQ(b.pexpand(static_cast<unsigned char *>(nullptr)), 0x7f);   // characters as they are
    }
}

TEST(EngineDbGPtr, InspectedProgramReadsThroughTheProcessInterface)
{
    GPtr p;
    p.set_rm_ptr(0x1000u);
    EXPECT_EQ(p.pexpand(static_cast<long *>(nullptr)), 0);   // no program: 0
    EXPECT_EQ(p.sexpand(), "");

    FakeProcess process;
    // Lowest byte first: 78 56 34 12 reads as 0x12345678.
    const uint8_t le[] = {0x78, 0x56, 0x34, 0x12};
    for (int i = 0; i < 4; i++)
        process.bytes[0x1000 + i] = le[i];
    const char text[] = "hi";
    // Three bytes, so that the terminator of "hi" is readable as well.
    for (int i = 0; i < 3; i++)
        process.bytes[0x2000 + i] = uint8_t(text[i]);
    set_process_reader(&process);
    EXPECT_EQ(p.pexpand(static_cast<long *>(nullptr)), 0x12345678);
    EXPECT_EQ(p.pexpand(static_cast<void **>(nullptr)), reinterpret_cast<void *>(0x12345678));
    GPtr s;
    s.set_rm_ptr(0x2000u);
    EXPECT_EQ(s.sexpand(), "hi");
    GPtr unreadable;
    unreadable.set_rm_ptr(0x9000u);
    EXPECT_EQ(unreadable.pexpand(static_cast<unsigned int *>(nullptr)), 0u);
    // The reader is a local object, so it must be unset before the test returns.
    set_process_reader(nullptr);

    char area[2];
    EXPECT_EQ(farptrs_equal(area, area), 1);
    EXPECT_EQ(farptr_lt(area, area + 1), 1);
    EXPECT_EQ(farptr_lt(area + 1, area), 0);
    EXPECT_EQ(farptr_lte(area, area), 1);
}

TEST(EngineDbGPtr, ObserverIndexKeepsOrderAndFallsBackToNoClass)
{
    Class a("A", 0), b("B", 0);
    // These addresses point at nothing: the index may compare and return them but must not follow
    // them.
    auto *o1 = reinterpret_cast<Observer *>(0x10), *o2 = reinterpret_cast<Observer *>(0x20),
         *o3 = reinterpret_cast<Observer *>(0x30);
    void *object = reinterpret_cast<void *>(0x5000);
    ObserversIndex index;
    index.add(object, &a, o1);
    index.add(object, &a, o2);
    // Two observers share this object and class; lookup gives the one added first, and o2 only
    // once o1 is removed.
    EXPECT_EQ(index.lookup(object, &a), o1);
    EXPECT_EQ(index.lookup(object, &b), nullptr);
    EXPECT_EQ(index.remove(object, &a, o3), nullptr);   // no such entry
    EXPECT_EQ(index.remove(object, &a, o1), o1);
    EXPECT_EQ(index.lookup(object, &a), o2);

    void *plain = reinterpret_cast<void *>(0x6000);
    // Entered without a class, this one answers for A and B alike, while object still gives its
    // own entry for A.
    ObserverIndex *unclassed = index.add(plain, nullptr, o3);
    EXPECT_EQ(index.lookup_oi(plain, &b), unclassed);
    EXPECT_EQ(index.lookup_oi(plain, &a), unclassed);
    EXPECT_EQ(index.lookup_oi(object, &a)->observer, o2);
    EXPECT_EQ(index.lookup_oi(reinterpret_cast<void *>(0x7000), &a), nullptr);
    EXPECT_EQ(index.remove(unclassed), o3);
    // Three were added and two removed, so the entry of o2 is left.
    EXPECT_EQ(index.count(), 1u);
}
