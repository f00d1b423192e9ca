// Raw binary converters, against objcopy on cross-compiled executables and
// on fixtures for the layouts the converters must handle exactly.
#include "hutiltest.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/wait.h>

using namespace hutiltest;
using celvane::test::TempDir;

namespace {


// A cross compiler and the options that set its byte order and data layout. crossCompile pastes
// both into a shell command line, so flags may hold several options parted by blanks.
struct Cross {
    const char* compiler;
    const char* flags;
};
// Both byte orders occur: -EL switches the big-endian MIPS compiler to little-endian, and ARM is
// little-endian by default. The sparc64 compiler needs -m32 to emit 32-bit ELF. The small-data
// options keep variables in the plain .data and .bss sections. A compiler absent from the machine
// fails the test, as crossCompile then returns an empty path.
const Cross kCross[] = {
    {"powerpc-linux-gnu-gcc", "-msdata=none"},
    {"mips-linux-gnu-gcc", "-mno-abicalls -G0"},
    {"mips-linux-gnu-gcc", "-mno-abicalls -G0 -EL"},
    {"sparc64-linux-gnu-gcc", "-m32"},
    {"arm-linux-gnueabi-gcc", ""},
    {"m68k-linux-gnu-gcc", ""},
};

// Describes one segment for buildElf. A memsz of 0 does not mean an empty segment: buildElf then
// writes the number of file bytes as the memory size. So with 0x100 bytes in a, seg(0x1000, a) has
// no zero tail, while seg(0x1000, a, 0x180) asks for 0x80 zeros.
ElfSeg seg(uint32_t vaddr, const std::string& bytes, uint32_t memsz = 0, uint32_t align = 0x1000)
{
    ElfSeg s;
    s.vaddr = vaddr;
    s.bytes = bytes;
    s.memsz = memsz;
    s.align = align;
    return s;
}

}  // namespace

// objcopy writes no bytes for the bss at the end of the image; elf2bin
// writes the zeroed rest of every segment. That is the one difference.
TEST(Elf2bin, RealExecutablesMatchObjcopy)
{
    for (const Cross& c : kCross) {
        SCOPED_TRACE(std::string(c.compiler) + " " + c.flags);
        TempDir d;
        std::string exe = crossCompile(d.path(), c.compiler, c.flags, kScript);
        // A failed ASSERT leaves the whole test function, so the compilers further down the list
        // are not tried.
        ASSERT_FALSE(exe.empty());
        ASSERT_EQ(sh("objcopy -O binary " + exe + " " + d.file("ref.bin")).status, 0);
        std::string ref = readFile(d.file("ref.bin"));
        Result r = run("elf2bin", {}, exe);
        ASSERT_EQ(r.status, 0) << r.err;
        // Fatal, because the prefix comparison and the search after it both use ref.size() as a
        // position in r.out.
        ASSERT_GE(r.out.size(), ref.size());
        EXPECT_TRUE(r.out.substr(0, ref.size()) == ref);
        // npos also comes back when both images have the same length, so an executable without
        // trailing bss would pass too.
        EXPECT_EQ(r.out.find_first_not_of('\0', ref.size()), std::string::npos);
        // The image ends where the last segment ends in memory.
        Result ph = sh("readelf -lW " + exe);
        // readelf -lW prints offset, virtual address, physical address, file size and memory size
        // on each LOAD line. at++ steps past the match just read. The last line parsed wins, which
        // gives the highest end because PT_LOAD entries are sorted by address.
        unsigned long end = 0;
        for (size_t at = 0; (at = ph.out.find("  LOAD ", at)) != std::string::npos; at++) {
            unsigned long off, vaddr, paddr, filesz, memsz;
            if (sscanf(ph.out.c_str() + at, " LOAD %lx %lx %lx %lx %lx", &off, &vaddr, &paddr, &filesz, &memsz) == 5)
                end = vaddr + memsz;
        }
        // kScript starts the image at 0x10000, so an end of 0x10920, for example, means 0x920
        // bytes of output.
        EXPECT_EQ(r.out.size(), end - 0x10000);
        EXPECT_EQ(r.err, "");
    }
}

TEST(Elf2bin, GapsAlignmentAndBss)
{
    // Segment a fills 0x1000 to 0x1100. With b at 0x1200 the gap is 0x100, within the alignment of
    // 0x1000, and is filled. With b at 0x3000 it is 0x1F00, so b follows a directly and the
    // mismatch is reported. Alignment 0 lifts the limit: b at 0x5000 is preceded by 0x5000 -
    // 0x1100 = 0x3F00 zeros.
    std::string a = pattern(0x100, 1), b = pattern(0x80, 2);
    // The warnings start above 0x100000 zeros in one run: a tail of exactly that length stays
    // quiet, one of 0x100001 (1048577) does not. The gap from 0x1100 to 0x201000 is 0x1FFF00, or
    // 2096896 bytes.
    struct Case {
        const char* what;
        std::vector<ElfSeg> segs;
        std::string image;
        std::string err;
    } cases[] = {
        {"gap within the alignment is filled", {seg(0x1000, a), seg(0x1200, b)}, a + std::string(0x100, '\0') + b, ""},
        {"gap beyond the alignment is not",
         {seg(0x1000, a), seg(0x3000, b)},
         a + b,
         "seg1: Expected load address 0x00003000 but file address is 0x00001100\n"},
        {"alignment 0 fills any gap", {seg(0x1000, a), seg(0x5000, b, 0, 0)}, a + std::string(0x3F00, '\0') + b, ""},
        {"memsz beyond filesz ends in zeros", {seg(0x1000, a, 0x180)}, a + std::string(0x80, '\0'), ""},
        {"filesz 0 writes nothing", {seg(0x1000, a), seg(0x1100, "", 0x400)}, a, ""},
        // zeros past 1 MiB are written, and told of: the usual cause is a
        // large bss, or a damaged memory size
        {"1 MiB of bss is written quietly", {seg(0x1000, a, 0x100 + 0x100000)}, a + std::string(0x100000, '\0'), ""},
        {"more is written and told of",
         {seg(0x1000, a, 0x100 + 0x100001)},
         a + std::string(0x100001, '\0'),
         "elf2bin: warning: segment 0 (at 0x00001000) ends in 1048577 bytes of zeros, its memory size 0x100101 "
         "passing its file size 0x100; they are written all the same\n"},
        {"a gap of more than 1 MiB is told of",
         {seg(0x1000, a), seg(0x201000, b, 0, 0)},
         a + std::string(0x1FFF00, '\0') + b,
         "elf2bin: warning: 2096896 bytes of zero fill before segment 1 (at 0x00201000); they are written all the "
         "same\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        ElfSpec e;
        e.be = false;
        e.entry = 0x1000;
        e.segs = c.segs;
        writeFile(d.file("x.elf"), buildElf(e));
        Result r = run("elf2bin", {}, d.file("x.elf"));
        EXPECT_EQ(r.status, 0);
        // Compared as a bool, so that a failure does not dump up to 2 MiB of binary into the log;
        // the size printed instead helps to spot a wrong fill.
        EXPECT_TRUE(r.out == c.image) << r.out.size();
        EXPECT_EQ(r.err, c.err);
    }
}

// elf2binx writes the segment that starts at the entry address first and the others after it in
// file order, so the first byte of the image is the entry point.
TEST(Elf2binx, EntrySegmentFirst)
{
    TempDir d;
    std::string a = pattern(0x40, 1), b = pattern(0x40, 2), c = pattern(0x40, 3);
    ElfSpec e;
    e.entry = 0x2000;
    // The position is counted from the entry address by what has been written: 0x2000 plus b and a
    // gives 0x2080, so the segment at 0x3000 needs 0x3000 - 0x2080 = 0xF80 zeros. The step back to
    // 0x1000 gets no fill.
    e.segs = {seg(0x1000, a), seg(0x2000, b), seg(0x3000, c)};
    writeFile(d.file("x.elf"), buildElf(e));
    Result r = run("elf2binx", {}, d.file("x.elf"));
    EXPECT_EQ(r.status, 0);
    // The first segment below the entry segment follows it directly; the
    // gap up to the third is within its alignment and is filled.
    EXPECT_TRUE(r.out == b + a + std::string(0xF80, '\0') + c);
    // 26 characters cover the words, the eight hex digits and the blank after them.
    EXPECT_EQ(r.err.substr(0, 26), "Entry address is 00002000 ");
    // The match stops before the offset's value, which depends on how buildElf pads the file.
    EXPECT_NE(r.err.find("seg0: Flags: 00000005 Offset: "), std::string::npos) << r.err;
    // seg0 is the segment at 0x2000, although it is second in the program headers: the numbers
    // follow the output order.
    EXPECT_NE(r.err.find("VADDR: 00002000 Size: 00000040\nseg1:"), std::string::npos) << r.err;

    // No segment at the entry: nothing is written, and that is a failure,
    // told with what to do
    struct Case {
        // 0x2500 lies outside the three segments, which are 0x40 bytes long each. 0x2010 lies
        // inside the one at 0x2000, and the message then names that segment. Being inside is not
        // enough: the entry must equal a start address.
        uint32_t entry;
        const char *told;
    } cases[] = {
        {0x2500, "Entry address is 00002500 \nseg0 is NULL! exiting\nelf2binx: no loadable segment starts at the "
                 "entry address 0x00002500: link the image so that one does (GNU ld: -n keeps the file's headers "
                 "out of it), or use elf2bin\n"},
        {0x2010, "Entry address is 00002010 \nseg0 is NULL! exiting\nelf2binx: no loadable segment starts at the "
                 "entry address 0x00002010 (inside the segment at 0x00002000): link the image so that one does "
                 "(GNU ld: -n keeps the file's headers out of it), or use elf2bin\n"},
    };
    for (const Case &c : cases) {
        e.entry = c.entry;
        writeFile(d.file("y.elf"), buildElf(e));
        r = run("elf2binx", {}, d.file("y.elf"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.told);
    }
}

// Starts from one good file and spoils one thing at a time, so that the message shows which check
// caught it. Both programs must refuse each file with status 1 and write nothing.
TEST(Elf2bin, Errors)
{
    TempDir d;
    ElfSpec e;
    e.entry = 0x1000;
    e.segs = {seg(0x1000, pattern(0x100, 1))};
    // The file has 52 bytes of ELF header, one program header of 32, and padding up to 0x60, where
    // the 0x100 segment bytes start. The cuts below aim at those parts: 40 bytes end in the ELF
    // header, 70 in the program header, and 0x90 leaves 0x30 bytes of the segment.
    std::string good = buildElf(e);
    std::string badEnt = good;
    badEnt[43] = 40;                       // e_phentsize (big-endian) 40
    std::string noPh;
    {
        ElfSpec n;
        // With a section but no segment, buildElf writes zero for both the offset and the count of
        // program headers.
        n.secs.push_back({".text", 1, 6, 0x1000, "abcd"});
        noPh = buildElf(n);
    }
    std::string noLoad;                    // program headers, none of them loadable
    {
        ElfSpec n = e;
        n.segs[0].type = 4;                // PT_NOTE
        noLoad = buildElf(n);
    }
    std::string past = good;
    // This program header starts at 52 and its p_offset takes bytes 56 to 59, so the value changes
    // from 0x60 to 0x7F60.
    past[52 + 4 + 2] = 0x7F;               // p_offset far beyond the end
    struct Case {
        std::string file;
        std::string err;
    } cases[] = {
        {good.substr(0, 40), "elf2bin: error: reading ELF header: the input ends after 40 bytes\n"},
        {badEnt, "elf2bin: error: input not in ELF format\n"},
        {noPh, "elf2bin: error: input not in ELF format\n"},
        {noLoad, "elf2bin: error: the input has no loadable segment (PT_LOAD): there is no image to write\n"},
        {good.substr(0, 70), "elf2bin: error: reading ELF program header\n"},
        {past, "elf2bin: error: segment read failed\n"},
        {good.substr(0, 0x90), "elf2bin: error: segment read failed\n"},
    };
    for (const char* prog : {"elf2bin", "elf2binx"}) {
        for (const Case& c : cases) {
            writeFile(d.file("bad.elf"), c.file);
            Result r = run(prog, {}, d.file("bad.elf"));
            EXPECT_EQ(r.status, 1) << prog << " " << c.err;
            // A search instead of an exact match leaves room for the lines elf2binx prints as it
            // goes, such as the entry address. The expected prefix is that of elf2bin for both
            // programs.
            EXPECT_NE(r.err.find(c.err), std::string::npos) << prog << ": " << r.err;
            EXPECT_EQ(r.out, "") << prog << " " << c.err;   // nothing of a failed run
        }
    }
}

// coff2bin writes the text and data bytes without any header, whatever the byte order of the file;
// .bss has no bytes in the file and adds nothing.
TEST(Coff2bin, BothByteOrdersAndErrors)
{
    TempDir d;
    std::string text = pattern(300, 4), data = pattern(120, 5);
    // tsize and dsize go into the optional header and have to agree with the 300 and 120 bytes of
    // the sections. Each call returns a fresh spec, so the error cases below can change one field
    // without touching the others.
    auto spec = [&](bool be) {
        CoffSpec c;
        c.be = be;
        c.magic = 0x160;
        c.tsize = 300;
        c.dsize = 120;
        c.secs = {{".text", 0x20, text}, {".data", 0x40, data}, {".bss", 0x80, ""}};
        c.nsyms = 2;
        return c;
    };
    for (bool be : {true, false}) {
        writeFile(d.file("x.coff"), buildCoff(spec(be)));
        Result r = run("coff2bin", {}, d.file("x.coff"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == text + data) << be;
    }
    CoffSpec notExec = spec(false);
    notExec.flags = 1;
    CoffSpec badMagic = spec(true);
    badMagic.magic = 0x14c;
    CoffSpec many = spec(true);
    // buildCoff takes the section count from this vector, so the twelve headers are really present
    // and the refusal is about their number, not a short file.
    many.secs.resize(12, {".x", 0, ""});
    CoffSpec bigOpt = spec(true);
    bigOpt.opthdr = 40;
    std::string cut = buildCoff(spec(true));
    // 20 bytes of file header, 32 of optional header and three section headers of 44 leave 200 of
    // the 300 text bytes. The headers can be read in full and the text cannot. The case cut at 40
    // bytes ends inside the optional header instead.
    cut.resize(20 + 32 + 3 * 44 + 200);
    struct Case {
        std::string file;
        std::string err;
    } cases[] = {
        {buildCoff(notExec), "Error: file is not absolutely located\n"},
        {buildCoff(badMagic), "Error: bad magic number = 0x14c in input file: the input is a COFF file (magic 0x14c)\n"},
        {buildCoff(many), "coff2bin: input file exceeds maximum section header count\n"},
        {buildCoff(bigOpt), "coff2bin: optional header of input file exceeds 32 bytes\n"},
        {std::string(10, 'x'), "Error reading header of input file: the input is text, not a COFF file\n"},
        {buildCoff(spec(true)).substr(0, 40), "Error reading optional header of input file\n"},
        {cut, "error reading text section.\n\n"},
    };
    for (const Case& c : cases) {
        writeFile(d.file("bad.coff"), c.file);
        Result r = run("coff2bin", {}, d.file("bad.coff"));
        // An exit value of -1 appears as 255, since only its low eight bits reach the parent.
        EXPECT_EQ(r.status, 255) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// objcopy makes both the ECOFF input and the reference bytes from one executable, so the two can
// be compared without a hand-built ECOFF file.
TEST(Ecoff2bin, ObjcopyEcoffMatchesBinary)
{
    TempDir d;
    std::string exe = crossCompile(d.path(), "mips-linux-gnu-gcc", "-mno-abicalls -G0", kScript);
    ASSERT_FALSE(exe.empty());
    ASSERT_EQ(sh("objcopy --impure -O ecoff-bigmips " + exe + " " + d.file("be.ecoff")).status, 0);
    // Text and data are dumped by separate commands. A single dump would also hold the zero fill
    // between the end of .rodata and .data at 0x10800, which is not part of the expected output.
    ASSERT_EQ(sh("objcopy -O binary -j .text -j .rodata " + exe + " " + d.file("t.bin")).status, 0);
    ASSERT_EQ(sh("objcopy -O binary -j .data " + exe + " " + d.file("d.bin")).status, 0);
    Result r = run("ecoff2bin", {}, d.file("be.ecoff"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The ECOFF text and data sections hold the same bytes as the ELF's.
    std::string want = readFile(d.file("t.bin")) + readFile(d.file("d.bin"));
    EXPECT_EQ(r.out.size(), want.size());
    EXPECT_TRUE(r.out == want);

    // The name of the executable depends on the compiler and not on the flags, so this build
    // overwrites the big-endian one. What is needed from that one must be extracted before this
    // line.
    std::string le = crossCompile(d.path(), "mips-linux-gnu-gcc", "-mno-abicalls -G0 -EL", kScript);
    ASSERT_EQ(sh("objcopy --impure -O ecoff-littlemips " + le + " " + d.file("le.ecoff")).status, 0);
    r = run("ecoff2bin", {}, d.file("le.ecoff"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ecoff2bin: file with magic number 0x6201 is unsupported\n"
                     "ecoff2bin: error reading file header: the input is a COFF file (magic 0x6201)\n");

    std::string be = readFile(d.file("be.ecoff"));
    writeFile(d.file("cut.ecoff"), be.substr(0, 250));  // text starts at 240
    r = run("ecoff2bin", {}, d.file("cut.ecoff"));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "ecoff2bin: error reading text/data\n");
    // The COFF file header takes 20 bytes, so a cut at 30 ends inside the optional header.
    writeFile(d.file("hdr.ecoff"), be.substr(0, 30));
    r = run("ecoff2bin", {}, d.file("hdr.ecoff"));
    EXPECT_EQ(r.err, "ecoff2bin: error reading file optional header\n");
}

TEST(Aout2bin, HeaderOrderDecidesSizes)
{
    TempDir d;
    std::string text = pattern(0x30, 1), data = pattern(0x10, 2);
    for (bool be : {true, false}) {
        // The bss size, the symbols and the strings are there to be left out: the expected image
        // is text and data alone.
        writeFile(d.file("a.out"), buildAout(be, 0x10B, text, data, 0x100, 0, "", "", "SYMS", "strs"));
        Result mine = run(be ? "aout2bin" : "aout2binle", {}, d.file("a.out"));
        EXPECT_EQ(mine.status, 0);
        EXPECT_EQ(mine.out, text + data);
        // The other program would read the sizes byte-reversed: the magic
        // number shows the header's order, and the file is refused.
        Result other = run(be ? "aout2binle" : "aout2bin", {}, d.file("a.out"));
        EXPECT_EQ(other.status, 1);
        EXPECT_EQ(other.err, be ? "error reading a.out header: the input is a big-endian a.out file, not a "
                                  "little-endian a.out file\n"
                                : "error reading a.out header: the input is a little-endian a.out file, not a "
                                  "big-endian a.out file\n");
        EXPECT_EQ(other.out, "");
    }
    // Ten printable bytes are too few for the 32-byte header, and the message goes on to say what
    // the input looks like.
    writeFile(d.file("short.out"), "0123456789");
    Result r = run("aout2bin", {}, d.file("short.out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error reading a.out header: the input is text, not a big-endian a.out file\n");
    // Keeps the header, the 0x30 bytes of text and 8 of the 16 data bytes.
    writeFile(d.file("nodata.out"), buildAout(true, 0x10B, text, data, 0, 0, "", "", "", "").substr(0, 32 + 0x38));
    r = run("aout2bin", {}, d.file("nodata.out"));
    EXPECT_EQ(r.err, "error reading data segment.\n");
    // A pipe on standard input works as well as a file.
    r = sh("cat " + d.file("a.out") + " | " + celvane::test::program("aout2binle"));
    // a.out still holds the little-endian file from the last round of the loop, which is why the
    // pipe feeds aout2binle.
    EXPECT_EQ(r.out, text + data);
}

// Output that cannot be written is a failure with a message, never a
// silent success.
TEST(Converters, FullOutputDeviceIsAnError)
{
    TempDir d;
    ElfSpec e;
    e.entry = 0x1000;
    e.segs = {seg(0x1000, pattern(0x3000, 1))};
    e.secs.push_back({".text", 1, 6, 0x1000, pattern(0x3000, 1)});
    // Two zeroed symbols of 16 bytes. The link value 3 is the index of .shstrtab, since buildElf
    // puts a null section at index 0 and its own name table last; the symbols thus have a string
    // table to refer to.
    e.secs.push_back({".symtab", 2, 0, 0, std::string(32, '\0'), 0, 3, 16});
    writeFile(d.file("x.elf"), buildElf(e));
    CoffSpec c;
    c.tsize = 0x2000;
    c.secs = {{".text", 0x20, pattern(0x2000, 2)}, {".data", 0x40, ""}};
    // At 24 bytes each, 300 symbols make a table of 7200 bytes for coffsymtab to work on.
    c.nsyms = 300;
    writeFile(d.file("x.coff"), buildCoff(c));
    std::string aout = buildAout(false, 0x107, pattern(0x3000, 3), "", 0, 0, "", "", pattern(0x2000, 4), "");
    writeFile(d.file("le.out"), aout);
    writeFile(d.file("be.out"), buildAout(true, 0x107, pattern(0x3000, 3), "", 0, 0, "", "", "", ""));
    struct Case {
        const char* prog;
        const char* input;
    } cases[] = {
        {"elf2srec", "x.elf"}, {"elf2bin", "x.elf"}, {"elf2binx", "x.elf"}, {"elf2aout", "x.elf"},
        {"elfsymtab", "x.elf"}, {"coff2bin", "x.coff"}, {"coffsymtab", "x.coff"}, {"aout2srec", "le.out"},
        {"aout2binle", "le.out"}, {"aout2bin", "be.out"}, {"lesymtab", "le.out"},
    };
    for (const Case& k : cases) {
        // /dev/full can be opened, but writes to it fail with ENOSPC. With buffered output the
        // error may show no earlier than the final flush, so a program has to check that as well.
        Result r = sh(celvane::test::program(k.prog) + " < " + d.file(k.input) + " > /dev/full");
        EXPECT_NE(r.status, 0) << k.prog;
        // The order of the redirections matters: 2>&1 sends the messages to the captured output
        // first, and stdout moves to /dev/full after that. Swapped, the messages would go to the
        // full device too.
        Result err = sh(celvane::test::program(k.prog) + " < " + d.file(k.input) + " 2>&1 >/dev/full");
        // The message gives the system's reason, so the user knows to free
        // the disk rather than to look at the input.
        EXPECT_NE(err.out.find("No space left on device"), std::string::npos) << k.prog << ": " << err.out;
    }
}

// The held output and a spooled pipe go to an unnamed file in TMPDIR, so
// a user whose /tmp is small can point them where there is room: while a
// converter waits on its pipe, its temporary file is seen open in the
// TMPDIR given (and gone from it afterwards).
TEST(Converters, TemporariesGoWhereTmpdirSays)
{
    TempDir d, tmp;
    ElfSpec e;
    e.entry = 0x1000;
    e.segs = {seg(0x1000, pattern(0x300, 1))};
    const std::string elf = buildElf(e);
    const std::string aout = buildAout(false, 0x107, pattern(0x300, 3), "", 0, 0, "", "", pattern(0x100, 4), "");
    struct {
        const char* prog;
        // A reference, so elf and aout have to outlive the table.
        const std::string& input;
    } cases[] = {{"elf2bin", elf}, {"elf2srec", elf}, {"lesymtab", aout}};
    for (const auto& [prog, input] : cases) {
        SCOPED_TRACE(prog);
        celvane::test::Process::Options o;
        o.env["TMPDIR"] = tmp.path();
        // The converter waits on an open but empty pipe, which keeps its temporary file open long
        // enough to be found under /proc.
        o.keepStdinPipe = true;
        celvane::test::Process p(prog, {celvane::test::program(prog)}, o);
        p.start();
        // Its open files, looked at as TMPDIR changes (the temporary is
        // made there, then its name removed), until one lies in it.
        auto open = [&] {
            // Descriptors may vanish, and the process may end, while they are being listed. With
            // an error code a link that cannot be read gives an empty path, which does not match.
            std::error_code ec;
            // Linux shows a removed file under its old path with a mark at the end, so comparing
            // the start of the path still finds it.
            for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(p.pid()) + "/fd", ec))
                if (std::filesystem::read_symlink(fd.path(), ec).string().rfind(tmp.path() + "/", 0) == 0)
                    return true;
            return false;
        };
        // The wait also ends when the program has stopped, to save the rest of the ten seconds.
        // open() is asked once more so that an early exit is not taken for a sighting.
        bool seen = celvane::test::waitForFile(tmp.path() + "/.", [&] { return open() || !p.running(); },
                                               std::chrono::milliseconds(10000)) &&
                    open();
        EXPECT_TRUE(seen) << "no temporary file in TMPDIR";
        // Sent after the check, because a converter that has its input could finish and close the
        // temporary file before it was seen.
        p.send(input);
        p.closeStdin();
        int st = p.wait(std::chrono::milliseconds(20000));
        EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << p.log();
        std::error_code ec;
        // One folder serves the three programs in turn, so a file left by one would also spoil the
        // check for the next.
        EXPECT_TRUE(std::filesystem::is_empty(tmp.path(), ec)) << "left in TMPDIR";
    }
}
