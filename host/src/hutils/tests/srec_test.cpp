// S-record converters, checked record by record on images whose layout the
// test controls, and against objcopy and srecord on real cross-compiled
// executables. Allowed peer differences: the converters write no S0 header,
// so srecord warns "no header record"; the image starts at the start
// address (-a), not at the sections' own addresses. Each output ends with
// the termination record of its widest data records, at address 0, and
// binutils reads it back.
#include "hutiltest.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

using namespace hutiltest;
using celvane::test::TempDir;

namespace {

// Converts S-records to the raw bytes from `start` on with srec_cat.
std::string srecToBinary(const TempDir& d, const std::string& srec, uint32_t start)
{
    writeFile(d.file("peer.srec"), srec);
    char off[32];
    snprintf(off, sizeof off, "-0x%x", start);
    Result r = sh("srec_cat " + d.file("peer.srec") + " -offset " + off + " -o " + d.file("peer.bin") +
                  " -binary 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* allowed : {"no header record"})
        for (size_t at; (at = r.out.find(allowed)) != std::string::npos;)
            r.out.erase(at, strlen(allowed));
    EXPECT_EQ(r.out.find("checksum"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("termination"), std::string::npos) << r.out;
    return readFile(d.file("peer.bin"));
}

std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> v;
    size_t at = 0, nl;
    while ((nl = s.find('\n', at)) != std::string::npos) {
        v.push_back(s.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

// An ELF executable whose image is `bytes` in one text section at addr.
std::string textElf(uint32_t addr, const std::string& bytes, bool be = true)
{
    ElfSpec e;
    e.be = be;
    e.entry = addr;
    e.secs.push_back({".text", 1, 6, addr, bytes});
    return buildElf(e);
}

const char* kScript = R"(ENTRY(_start)
SECTIONS {
  . = 0x%TEXT%;
  .text : { *(.text*) }
  .rodata : { *(.rodata*) }
  . = %DATA%;
  .data : { *(.data*) *(.sdata*) }
  .bss : { *(.bss*) *(.sbss*) *(COMMON) }
  /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.MIPS.*) *(.reginfo) *(.gnu.attributes) *(.ARM.*) *(.pdr) *(.got*) }
}
)";

std::string script(const std::string& text, const std::string& data)
{
    std::string s = kScript;
    s.replace(s.find("%TEXT%"), 6, text);
    s.replace(s.find("%DATA%"), 6, data);
    return s;
}

struct Cross {
    const char* compiler;
    const char* flags;
};
const Cross kCross[] = {
    {"powerpc-linux-gnu-gcc", "-msdata=none"},
    {"mips-linux-gnu-gcc", "-mno-abicalls -G0"},
    {"sparc64-linux-gnu-gcc", "-m32"},
    {"arm-linux-gnueabi-gcc", ""},
    {"m68k-linux-gnu-gcc", ""},
};

}  // namespace

TEST(Elf2srec, RealExecutablesMatchObjcopy)
{
    for (const Cross& c : kCross) {
        SCOPED_TRACE(c.compiler);
        for (bool nearData : {true, false}) {
            TempDir d;
            std::string exe = crossCompile(d.path(), c.compiler, c.flags,
                                           script("1000", nearData ? "ALIGN(16)" : "0x8000"));
            ASSERT_FALSE(exe.empty());
            Result r = run("elf2srec", {"-a", "1000", exe});
            ASSERT_EQ(r.status, 0) << r.err;
            std::string mine = srecToBinary(d, r.out, 0x1000);
            std::string want;
            if (nearData) {
                // A hole under 256 bytes is carried: the image is memory as is.
                ASSERT_EQ(sh("objcopy -O binary -R .bss " + exe + " " + d.file("ref.bin")).status, 0);
                want = readFile(d.file("ref.bin"));
            } else {
                // A far data region follows the text directly.
                ASSERT_EQ(sh("objcopy -O binary -R .data -R .bss " + exe + " " + d.file("t.bin")).status, 0);
                ASSERT_EQ(sh("objcopy -O binary -j .data " + exe + " " + d.file("d.bin")).status, 0);
                want = readFile(d.file("t.bin")) + readFile(d.file("d.bin"));
            }
            EXPECT_EQ(mine.size(), want.size());
            EXPECT_TRUE(mine == want);
            EXPECT_EQ(lines(r.out).back(), "S9030000FC");
            // binutils' reader takes the records as they are (it refused an
            // S9 record with three address bytes as a bad checksum)
            writeFile(d.file("out.srec"), r.out);
            Result back = sh("objcopy -I srec -O binary " + d.file("out.srec") + " " + d.file("back.bin"));
            EXPECT_EQ(back.status, 0) << back.err;
            EXPECT_TRUE(readFile(d.file("back.bin")) == mine);
        }
    }
}

TEST(Elf2srec, RecordTypesCutsAndTerminators)
{
    TempDir d;
    std::string img = pattern(20, 1);
    writeFile(d.file("low.elf"), textElf(0xFFF8, img));
    writeFile(d.file("high.elf"), textElf(0x1000000, img, false));

    Result r = run("elf2srec", {d.file("low.elf")});
    ASSERT_EQ(r.status, 0) << r.err;
    auto l = lines(r.out);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].substr(0, 8), "S10BFFF8");   // 8 bytes up to the S1 border
    EXPECT_EQ(l[1].substr(0, 10), "S210010000"); // 12 bytes
    EXPECT_EQ(l[2], "S804000000FB");                // after S2, the widest, an S8
    EXPECT_EQ(srecToBinary(d, r.out, 0xFFF8), img);

    r = run("elf2srec", {"-l", d.file("low.elf")});
    l = lines(r.out);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].substr(0, 10), "S21400FFF8");
    EXPECT_EQ(l[1].substr(0, 10), "S208010008");
    EXPECT_EQ(l[2], "S804000000FB");

    r = run("elf2srec", {d.file("high.elf")});
    l = lines(r.out);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].substr(0, 12), "S31501000000");
    EXPECT_EQ(l[1].substr(0, 12), "S30901000010");
    EXPECT_EQ(l[2], "S70500000000FA");
    EXPECT_EQ(srecToBinary(d, r.out, 0x1000000), img);

    // Long mode has 24-bit addresses only: such an image is refused.
    r = run("elf2srec", {"-l", d.file("high.elf")});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("does not fit"), std::string::npos) << r.err;
}

TEST(Elf2srec, VectorRecord)
{
    TempDir d;
    writeFile(d.file("a.elf"), textElf(0x400, pattern(4, 2)));
    Result r = run("elf2srec", {"-v", "-l", "-s", "2000", "-p", "400", d.file("a.elf")});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out)[0], "S20C0000000000200000000400CF");
    // Without -p and -s the entry goes in twice, also when -a moves the image.
    r = run("elf2srec", {"-v", "-a", "8000", d.file("a.elf")});
    EXPECT_EQ(lines(r.out)[0].substr(0, 24), "S10B00000000040000000400");
    EXPECT_EQ(lines(r.out)[1].substr(0, 8), "S1078000");
}

TEST(Elf2srec, RegionGapRule)
{
    // Text ends at 0x1F80; data at 0x2000 (gap 128, carried) or at 0x2100
    // (gap 384, closed up).
    for (uint32_t dataAt : {0x2000u, 0x2100u}) {
        TempDir d;
        ElfSpec e;
        e.entry = 0x1000;
        e.secs.push_back({".text", 1, 6, 0x1000, pattern(0xF80, 3)});
        e.secs.push_back({".data", 1, 3, dataAt, pattern(0x40, 4)});
        e.secs.push_back({".bss", 8, 3, dataAt + 0x40, "", 0x100});
        writeFile(d.file("g.elf"), buildElf(e));
        Result r = run("elf2srec", {d.file("g.elf")});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string want = pattern(0xF80, 3) + (dataAt == 0x2000 ? std::string(0x80, '\0') : "") + pattern(0x40, 4);
        EXPECT_TRUE(srecToBinary(d, r.out, 0x1000) == want) << std::hex << dataAt;
    }
}

TEST(Elf2srec, Errors)
{
    TempDir d;
    ElfSpec rel;
    rel.type = 1;
    rel.secs.push_back({".text", 1, 6, 0, "abcd"});
    writeFile(d.file("rel.o"), buildElf(rel));
    std::string good = textElf(0x1000, "abcd");
    writeFile(d.file("good.elf"), good);
    std::string wide = good;
    wide[46] = 0, wide[47] = 64;            // e_shentsize 64
    writeFile(d.file("wide.elf"), wide);
    std::string nostr = good;
    nostr[50] = 0, nostr[51] = 0;           // e_shstrndx 0
    writeFile(d.file("nostr.elf"), nostr);
    writeFile(d.file("short.elf"), good.substr(0, 30));
    std::string cut = good;
    cut.resize(good.size() - 20);           // section headers cut off
    writeFile(d.file("cut.elf"), cut);
    // .text (section 1) claims 0xF0000000 bytes the file does not hold:
    // told as a section past the end, not as memory that ran out
    std::string huge = good;
    const size_t text = get32(good, 32, true) + 40;   // e_shoff, then the null section
    huge[text + 20] = '\xF0', huge[text + 21] = huge[text + 22] = huge[text + 23] = 0;
    writeFile(d.file("huge.elf"), huge);
    char hugeSays[200];
    snprintf(hugeSays, sizeof hugeSays,
             "reading ELF section failed: section .text (0xf0000000 bytes at file offset %#x) passes the end of "
             "the input (%#zx bytes)\n",
             get32(good, text + 16, true), good.size());
    // two sections 2 GiB apart: an image of that span is refused, saying so
    ElfSpec far;
    far.entry = 0x1000;
    far.secs.push_back({".text", 1, 6, 0x1000, "abcd"});
    far.secs.push_back({".far", 1, 6, 0x80001000, "efgh"});
    writeFile(d.file("far.elf"), buildElf(far));
    const std::string usage = "usage: elf2srec [-a <adrs>] [-l] [-v] [-p <PC>] [-s <SP>] file\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{d.file("rel.o")}, "input file not executable type\n"},
        {{d.file("wide.elf")}, "input file contains invalid header\n"},
        {{d.file("nostr.elf")}, "input file contains invalid header\n"},
        {{d.file("short.elf")}, "reading ELF header: the input ends after 30 bytes\n"},
        {{d.file("cut.elf")}, "reading ELF section header\n"},
        {{d.file("huge.elf")}, hugeSays},
        {{d.file("far.elf")},
         "elf2srec: warning: 2147483644 bytes of zero fill between section .text (ending at 0x1004) and section "
         ".far (at 0x80001000)\n"
         "malloc failed: the image would take 0x80000004 bytes, more than the 0x40000000 this converter holds\n"},
        {{d.file("nothere")}, "elf2srec: can't open file " + d.file("nothere") + ": No such file or directory\n"},
        // A usage error names the argument that was wrong before the usage.
        {{"-x", d.file("good.elf")}, "elf2srec: unknown option -x\n" + usage},
        {{"-b", d.file("good.elf")}, "elf2srec: unknown option -b\n" + usage},
        {{d.file("good.elf"), d.file("rel.o")},
         "elf2srec: one input file only, not both " + d.file("good.elf") + " and " + d.file("rel.o") + "\n" + usage},
        {{"-a"}, "elf2srec: -a needs a hexadecimal address after it\n" + usage},
        {{"-v", "-s"}, "elf2srec: -s needs a hexadecimal address after it\n" + usage},
        {{"-a", "zz", d.file("good.elf")},
         "elf2srec: -a takes a hexadecimal address of 32 bits at most, not \"zz\"\n" + usage},
        {{"-p", "100000000", d.file("good.elf")},
         "elf2srec: -p takes a hexadecimal address of 32 bits at most, not \"100000000\"\n" + usage},
    };
    for (const Case& c : cases) {
        Result r = run("elf2srec", c.args);
        EXPECT_EQ(r.status, 255) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // Standard input, also from a pipe.
    Result r = sh("cat " + d.file("good.elf") + " | " + celvane::test::program("elf2srec"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(srecToBinary(d, r.out, 0x1000), "abcd");
}


TEST(Coff2srec, ImageAndErrors)
{
    TempDir d;
    std::string text = pattern(100, 5), data = pattern(33, 6);
    writeFile(d.file("a.out"), buildCoff29k(0x17A, 28, text, data, 0x40000));
    Result r = run("coff2srec", {d.file("a.out")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(srecToBinary(d, r.out, 0x40000), text + data);
    r = run("coff2srec", {"-a", "100"}, d.file("a.out"));   // standard input
    EXPECT_EQ(srecToBinary(d, r.out, 0x100), text + data);

    writeFile(d.file("bad.out"), buildCoff29k(0x160, 28, text, data, 0));
    r = run("coff2srec", {d.file("bad.out")});
    EXPECT_EQ(r.status, 255);
    // The complaint goes to standard error: the output carries records only.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "coff2srec: file with magic number 0x160 is unsupported\n"
                     "coff2srec: error reading file header: the input is a COFF file (magic 0x160)\n");

    writeFile(d.file("noopt.out"), buildCoff29k(0x17B, 0, text, data, 0));
    r = run("coff2srec", {d.file("noopt.out")});
    EXPECT_EQ(r.err, "coff2srec: error reading file optional header\n");

    std::string shortFile = buildCoff29k(0x17A, 28, text, data, 0x2000);
    shortFile.resize(shortFile.size() - 10);
    writeFile(d.file("short.out"), shortFile);
    r = run("coff2srec", {d.file("short.out")});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "coff2srec: premature end of file\n");
    // No records of the part that was there: a failed run writes nothing.
    EXPECT_EQ(r.out, "");
}

TEST(Aout2srec, ImageAndBiosRom)
{
    TempDir d;
    std::string text = pattern(600, 8), data = pattern(400, 9);
    writeFile(d.file("a.out"), buildAout(false, 0x107, text, data, 0, 0x3000, "", "", "", ""));
    Result r = run("aout2srec", {d.file("a.out")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(srecToBinary(d, r.out, 0x3000) == text + data);

    // 1000 bytes make a 1024-byte ROM: header, image, filler, checksum.
    r = run("aout2srec", {"-b", "-a", "0", d.file("a.out")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string rom = srecToBinary(d, r.out, 0);
    ASSERT_EQ(rom.size(), 1024u);
    EXPECT_EQ(rom.substr(0, 3), std::string("\x55\xAA\x02", 3));
    EXPECT_EQ(rom.substr(3, 13), std::string(13, '\x90'));
    EXPECT_EQ(rom.substr(16, 1000), text + data);
    EXPECT_EQ(rom.substr(1016, 7), std::string(7, '\xFF'));
    unsigned sum = 0;
    for (unsigned char c : rom)
        sum += c;
    EXPECT_EQ(sum & 0xFF, 0u);

    // The largest image that fits, and the smallest that does not.
    for (uint32_t m : {65006u, 65007u}) {
        writeFile(d.file("big.out"), buildAout(false, 0x107, pattern(m, 1), "", 0, 0, "", "", "", ""));
        r = run("aout2srec", {"-b", d.file("big.out")});
        if (m == 65006u) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(srecToBinary(d, r.out, 0).size(), 0xFE00u);
        } else {
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.err, "hex: too big to BIOS-ROM; max=0xfe00 size=0xfdef\n");
        }
    }

    writeFile(d.file("hdr.out"), std::string(20, '\x01'));
    r = run("aout2srec", {d.file("hdr.out")});
    EXPECT_EQ(r.err, "hex: error reading file header: the input ends after 20 bytes\n");
    writeFile(d.file("text.out"), std::string(40, 'x'));
    r = run("aout2srec", {d.file("text.out")});
    EXPECT_EQ(r.err, "hex: error reading file header: the input is text, not a little-endian a.out file\n");
    writeFile(d.file("cut.out"), buildAout(false, 0x107, text, data, 0, 0, "", "", "", "").substr(0, 500));
    r = run("aout2srec", {d.file("cut.out")});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "hex: premature end of file\n");
    r = run("aout2srec", {"-q"});
    EXPECT_EQ(r.err, "hex: unknown option -q\nusage: hex [-a <adrs>] [-l] [-v] [-p <PC>] [-s <SP>] -b file\n");
}

// A section far from the others makes megabytes of zero fill: the records
// stay as they are, and the run says so on standard error, naming the
// sections on either side.
TEST(Elf2srec, LargeZeroFillIsWarnedAbout)
{
    TempDir d;
    ElfSpec e;
    e.entry = 0x1000;
    e.secs.push_back({".note.gnu.build-id", 7, 2, 0x1000, "note"});
    e.secs.push_back({".text", 1, 6, 0x201000, "abcd"});
    writeFile(d.file("far.elf"), buildElf(e));
    Result r = run("elf2srec", {d.file("far.elf")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "elf2srec: warning: 2097148 bytes of zero fill between section .note.gnu.build-id "
                     "(ending at 0x1004) and section .text (at 0x201000)\n");
    std::string image = srecToBinary(d, r.out, 0x1000);
    ASSERT_EQ(image.size(), 0x200004u);
    EXPECT_EQ(image.substr(0, 4), "note");
    EXPECT_EQ(image.substr(0x200000), "abcd");
    EXPECT_EQ(image.find_first_not_of('\0', 4), 0x200000u);

    // A gap under a megabyte is carried without a word.
    e.secs[1].addr = 0x80000;
    writeFile(d.file("near.elf"), buildElf(e));
    r = run("elf2srec", {d.file("near.elf")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}
