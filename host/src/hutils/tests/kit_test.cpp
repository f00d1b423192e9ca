// The converters and extractors on inputs they cannot use: text, an empty
// file, their own format cut short, and every other object format of this
// family. Each run either converts a file of its own format (status 0) or
// fails with a message and writes nothing to its output: no run makes an
// image out of a file of another format, and no failed run leaves a
// partial image behind that a build would take for a good one.
#include "hutiltest.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace hutiltest;
using celvane::test::TempDir;

namespace {

// An ELF executable of one loadable segment of n patterned bytes at 0x1000.
ElfSpec oneSegment(size_t n)
{
    ElfSpec e;
    e.entry = 0x1000;
    ElfSeg s;
    s.vaddr = 0x1000;
    s.bytes = pattern(n, 1);
    e.segs = {s};
    return e;
}


TEST(ConverterKit, OtherFormatsTextEmptyAndCutInputsNeverBecomeOutput)
{
    TempDir d;
    std::map<std::string, std::string> input;
    {
        ElfSpec e = oneSegment(0x3000);
        e.secs.push_back({".text", 1, 6, 0x1000, pattern(0x3000, 1)});
        e.secs.push_back({".symtab", 2, 0, 0, std::string(32, '\0'), 0, 3, 16});
        input["elf"] = buildElf(e);
    }
    {
        CoffSpec c;
        c.tsize = 0x2000;
        c.secs = {{".text", 0x20, pattern(0x2000, 2)}, {".data", 0x40, ""}};
        c.nsyms = 300;
        input["coff960"] = buildCoff(c);
    }
    input["coff29k"] = buildCoff29k(0x17A, 28, pattern(0x2000, 3), pattern(0x100, 4), 0x40000);
    input["aoutle"] = buildAout(false, 0x107, pattern(0x3000, 3), "", 0, 0, "", "", pattern(0x2000, 4), "");
    input["aoutbe"] = buildAout(true, 0x107, pattern(0x3000, 3), pattern(0x400, 5), 0, 0, "", "", "", "");
    {
        std::string exe = crossCompile(d.path(), "mips-linux-gnu-gcc", "-mno-abicalls -G0", kScript);
        ASSERT_FALSE(exe.empty());
        ASSERT_EQ(sh("objcopy --impure -O ecoff-bigmips " + exe + " " + d.file("be.ecoff")).status, 0);
        input["ecoff"] = readFile(d.file("be.ecoff"));
    }
    writeFile(d.file("elf"), input["elf"]);
    Result srec = run("elf2srec", {d.file("elf")});
    ASSERT_EQ(srec.status, 0) << srec.err;
    input["srec"] = srec.out;
    input["text"] = "This is no object file, only a note about one.\n"
                    "Its lines are long enough to fill any header that a converter reads first.\n";
    input["empty"] = "";

    // What each program reads. i960 COFF and MIPS ECOFF share their magic
    // number, so each of those programs takes the other's file for its own
    // format: that pair is no file of another format as far as the
    // programs can tell, and is left out.
    struct Prog {
        const char* name;
        std::string own;
        std::set<std::string> sameMagic;
    } progs[] = {
        {"elf2srec", "elf", {}},       {"elf2bin", "elf", {}},         {"elf2binx", "elf", {}},
        {"elf2aout", "elf", {}},       {"elfsymtab", "elf", {}},       {"coff2srec", "coff29k", {}},
        {"coff2bin", "coff960", {"ecoff"}}, {"coffsymtab", "coff960", {"ecoff"}},
        {"ecoff2bin", "ecoff", {"coff960"}}, {"aout2srec", "aoutle", {}}, {"aout2binle", "aoutle", {}},
        {"lesymtab", "aoutle", {}},    {"aout2bin", "aoutbe", {}},
    };
    for (const auto& [name, bytes] : input)
        writeFile(d.file(name), bytes);
    int runs = 0;
    for (const Prog& p : progs) {
        // Its own format first: the fixture is good, so the cut one below
        // fails for being cut.
        Result good = run(p.name, {}, d.file(p.own));
        ASSERT_EQ(good.status, 0) << p.name << ": " << good.err;
        ASSERT_FALSE(good.out.empty()) << p.name;

        const std::string& own = input[p.own];
        // cut inside the headers or the first bytes of the image
        writeFile(d.file("cut"), own.substr(0, 200));
        std::vector<std::string> bad = {"cut"};
        for (const auto& [name, bytes] : input)
            if (name != p.own && !p.sameMagic.count(name))
                bad.push_back(name);
        for (const std::string& b : bad) {
            Result r = run(p.name, {}, d.file(b));
            runs++;
            EXPECT_NE(r.status, 0) << p.name << " < " << b << " was taken for its own format";
            EXPECT_EQ(r.out.size(), 0u) << p.name << " < " << b << " failed but wrote output";
            EXPECT_FALSE(r.err.empty()) << p.name << " < " << b;
            // A file of another format is named for what it is.
            static const std::map<std::string, std::string> named = {
                {"elf", "ELF file"},       {"coff960", "COFF file"}, {"coff29k", "COFF file"},
                {"ecoff", "COFF file"},    {"aoutle", "a.out file"}, {"aoutbe", "a.out file"},
                {"srec", "S-records"},     {"text", "is text"},      {"empty", "empty"},
            };
            auto n = named.find(b);
            if (n != named.end()) {
                EXPECT_NE(r.err.find(n->second), std::string::npos) << p.name << " < " << b << ": " << r.err;
            }
        }
    }
    EXPECT_GT(runs, 100);
}

// A file name given to a converter that reads standard input is refused at
// once with the form that works, instead of the converter waiting on the
// terminal and then calling a good file a bad header.
TEST(ConverterKit, StandardInputConvertersRefuseAFileName)
{
    TempDir d;
    writeFile(d.file("demo.elf"), buildElf(oneSegment(0x100)));
    for (const char* prog : {"elf2bin", "elf2binx", "elfsymtab", "coff2bin", "ecoff2bin", "aout2bin", "aout2binle"}) {
        Result r = run(prog, {d.file("demo.elf")});
        EXPECT_NE(r.status, 0) << prog;
        EXPECT_TRUE(r.out.empty()) << prog;
        EXPECT_NE(r.err.find(std::string(prog) + ": reads standard input"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(prog) + " < "), std::string::npos) << r.err;
    }
    Result r = run("elf2bin", {}, d.file("demo.elf"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == pattern(0x100, 1));
}

}  // namespace
