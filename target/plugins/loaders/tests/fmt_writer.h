// A small writer of object files for the loader tests: no tool on the build
// machine writes a.out, COFF or SOM modules for these targets, so the tests
// lay out their modules byte by byte from a description and compute the
// expected relocated words themselves.
#pragma once

#include "celvane/testsupport.h"
#include "dorn.h"
#include "fakeTarget.h"
#include "modload.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fmtfix {

extern int thumbEnabled;   // what tgtCpuThumbEnabled answers

// Bytes in a chosen byte order.
struct Bytes {
    bool big;
    std::string b;

    explicit Bytes(bool bigEndian) : big(bigEndian) {}
    size_t size() const { return b.size(); }
    Bytes &u8(uint32_t v)
    {
        b.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes &u16(uint32_t v)
    {
        for (int i = 0; i < 2; i++)
            u8(big ? v >> (8 * (1 - i)) : v >> (8 * i));
        return *this;
    }
    Bytes &u32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            u8(big ? v >> (8 * (3 - i)) : v >> (8 * i));
        return *this;
    }
    Bytes &raw(const std::string &s)
    {
        b += s;
        return *this;
    }
    Bytes &zeros(size_t n)
    {
        b.append(n, '\0');
        return *this;
    }
    Bytes &name8(const std::string &s)   // a name field of eight bytes
    {
        std::string n = s.substr(0, 8);
        n.resize(8, '\0');
        return raw(n);
    }
    void put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b[at + i] = static_cast<char>(big ? v >> (8 * (3 - i)) : v >> (8 * i));
    }
};

// Words in a byte order, as a string of bytes.
inline std::string words(bool big, std::initializer_list<uint32_t> ws)
{
    Bytes b(big);
    for (uint32_t w : ws)
        b.u32(w);
    return b.b;
}

// A string table: offsets of names, counting from the table's start (its
// first four bytes hold the table's length).
struct StrTab {
    std::string body;
    uint32_t add(const std::string &s)
    {
        uint32_t off = 4 + static_cast<uint32_t>(body.size());
        body += s;
        body.push_back('\0');
        return off;
    }
    std::string bytes(bool big) const
    {
        Bytes b(big);
        b.u32(4 + static_cast<uint32_t>(body.size()));
        return b.b + body;
    }
};

// Target words as the module's byte order stores them.
inline uint32_t targetWord(TGT_ADDR_T a, bool big)
{
    auto v = fake::target().raw(a, 4);
    if (v.size() != 4)
        return 0xDEADBEEF;
    return big ? (uint32_t(v[0]) << 24 | uint32_t(v[1]) << 16 | uint32_t(v[2]) << 8 | v[3])
               : (uint32_t(v[3]) << 24 | uint32_t(v[2]) << 16 | uint32_t(v[1]) << 8 | v[0]);
}

// Sets up the in-memory target for a CPU whose relocator routines begin
// with `prefix` and binds the loader of `format`.
inline bool targetFor(const std::string &family, bool big, const std::string &prefix,
                      const char *format)
{
    fake::Target &t = fake::target();
    t.reset(family, big);
    t.segReloc = prefix + "SegReloc";
    t.verify = prefix + "ModuleVerify";
    t.init = prefix + "RelocInit";
    thumbEnabled = 0;
    loadLibExit();
    symRemoveGroup(loadSymTblGet(), 0);
    return loadLibInit(nullptr, format) == OK;
}

struct Loaded {
    MODULE_ID m = nullptr;
    int err = 0;
    TGT_ADDR_T t = LD_NO_ADDRESS, d = LD_NO_ADDRESS, b = LD_NO_ADDRESS;
};

inline Loaded loadImage(const std::string &image, int flags, Loaded want = {},
                        const char *name = "module.o")
{
    Loaded l = want;
    errnoSet(0);
    l.m = loadModuleAtFromFileName(name, image.data(), image.size(), flags, &l.t, &l.d, &l.b);
    l.err = l.m == nullptr ? errnoGet() : 0;
    return l;
}

// What a failed load must leave: no module, no target memory, no symbols.
struct Residue {
    size_t liveBlocks;
    int modules;
    int symbols;
    static Residue now()
    {
        uint32_t ids[64];
        return {fake::target().live.size(), moduleIdListGet(ids, 64),
                loadSymTblGet()->symCount};
    }
    bool operator==(const Residue &o) const
    {
        return liveBlocks == o.liveBlocks && modules == o.modules && symbols == o.symbols;
    }
};

// Loads the image with each of its bytes in turn replaced by each of the
// given values: every load either succeeds (and is unloaded) or fails
// leaving nothing behind. Answers how many loads failed.
inline int everyByteCorrupted(const std::string &image, std::initializer_list<unsigned char> values,
                              const std::function<Loaded(const std::string &)> &load,
                              std::string *problem)
{
    int failed = 0;
    for (size_t at = 0; at < image.size(); at++) {
        for (unsigned char v : values) {
            if (static_cast<unsigned char>(image[at]) == v)
                continue;
            std::string bad = image;
            bad[at] = static_cast<char>(v);
            Residue before = Residue::now();
            Loaded l = load(bad);
            if (l.m != nullptr) {
                unldByModuleId(l.m, 0);
            } else {
                failed++;
                if (l.err == 0 && problem->empty())
                    *problem = "a failed load without an error code, byte " + std::to_string(at);
            }
            if (!(Residue::now() == before) && problem->empty())
                *problem = "something left behind, byte " + std::to_string(at);
        }
    }
    return failed;
}

// The first address past the test target's memory.
inline TGT_ADDR_T memoryEnd()
{
    fake::Target &t = fake::target();
    return t.base + static_cast<TGT_ADDR_T>(t.mem.size());
}

// Loads a fully linked image whose text lies at `text` and whose data
// starts in the last word of memory and runs past it: the load must fail
// with the memory-access error and leave both words as they were. Answers
// what went wrong, or "".
inline std::string linkedPastTheEndRefused(const std::string &image, TGT_ADDR_T text)
{
    fake::Target &t = fake::target();
    const uint32_t mark = 0x5A5A5A5A;
    t.putWord(text, mark);
    t.putWord(memoryEnd() - 4, mark);
    Loaded l = loadImage(image, LOAD_FULLY_LINKED | LOAD_GLOBAL_SYMBOLS);
    if (l.m != nullptr)
        return "loaded";
    if (l.err != TGT_ERR_AGENT_MEM_ACCESS)
        return "error " + std::to_string(l.err);
    if (t.word(text) != mark)
        return "the text was written";
    if (t.word(memoryEnd() - 4) != mark)
        return "the data before the end was written";
    return "";
}

// Loads a core file whose text lies at `text` with the server refusing the
// write of the text into the host cache: the load must fail with the
// server's error and leave no module, symbol or cache area behind, and a
// load without the refusal must then succeed. Answers what went wrong, or "".
inline std::string coreTextWriteFailureFails(const std::string &image, TGT_ADDR_T text)
{
    fake::Target &t = fake::target();
    Residue before = Residue::now();
    size_t areas = t.areas.size();
    t.failWriteAt = text;
    Loaded l = loadImage(image, LOAD_CORE_FILE | LOAD_GLOBAL_SYMBOLS);
    t.failWriteAt = 0;
    if (l.m != nullptr) {
        unldByModuleId(l.m, 0);
        return "loaded";
    }
    if (l.err != TGT_ERR_AGENT_MEM_ACCESS)
        return "error " + std::to_string(l.err);
    if (!(Residue::now() == before))
        return "something left behind";
    if (t.areas.size() != areas)
        return "a cache area left behind";
    l = loadImage(image, LOAD_CORE_FILE | LOAD_GLOBAL_SYMBOLS);
    if (l.m == nullptr)
        return "the load without the refusal failed, error " + std::to_string(l.err);
    unldByModuleId(l.m, 0);
    return "";
}

inline bool symValue(const char *name, TGT_ADDR_T *v, SYM_TYPE *t)
{
    return symFindByName(loadSymTblGet(), name, v, t) == OK;
}

}  // namespace fmtfix
