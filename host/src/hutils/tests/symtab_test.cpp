// Symbol-table extractors, elf2aout and elfupcase: outputs read back by
// readelf, nm and file, and by the tests' own header readers.
#include "hutiltest.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace hutiltest;
using celvane::test::TempDir;

namespace {

const char* kSplitScript = R"(ENTRY(_start)
PHDRS { text PT_LOAD; data PT_LOAD; }
SECTIONS {
  . = 0x1000;
  .text : { *(.text*) } :text
  .rodata : { *(.rodata*) } :text
  . = ALIGN(16);
  .data : { *(.data*) *(.sdata*) } :data
  .bss : { *(.bss*) *(.sbss*) *(COMMON) } :data
  /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.MIPS.*) *(.reginfo) *(.gnu.attributes) *(.ARM.*) *(.pdr) *(.got*) }
}
)";

}  // namespace

TEST(Elfsymtab, KeepsSymbolsOfRealFiles)
{
    struct Input {
        const char* compiler;
        const char* flags;
        bool object;
    } inputs[] = {
        {"powerpc-linux-gnu-gcc", "-msdata=none", false},
        {"mips-linux-gnu-gcc", "-mno-abicalls -G0 -EL", false},
        {"arm-linux-gnueabi-gcc", "", true},
        {"m68k-linux-gnu-gcc", "", true},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.compiler);
        TempDir d;
        std::string exe = crossCompile(d.path(), in.compiler, in.flags, kSplitScript);
        ASSERT_FALSE(exe.empty());
        if (in.object) {
            exe = d.file("prog.o");
            ASSERT_EQ(sh(std::string(in.compiler) + " -c -O1 " + in.flags + " -o " + exe + " " + d.file("prog.c")).status, 0);
        }
        Result r = run("elfsymtab", {}, exe);
        ASSERT_EQ(r.status, 0) << r.err;
        writeFile(d.file("tab"), r.out);
        std::string input = readFile(exe);
        bool be = input[5] == 2;
        EXPECT_EQ(r.out.substr(0, 16), input.substr(0, 16));   // same identification, same order

        Result want = sh("readelf -sW " + exe), got = sh("readelf -sW " + d.file("tab") + " 2>&1");
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(got.out, want.out);
        want = sh("nm -a " + exe);
        got = sh("nm -a " + d.file("tab") + " 2>&1");
        EXPECT_EQ(got.out, want.out);

        // The layout: program headers at 52, section headers after them,
        // then the symbol table byte for byte.
        uint32_t phnum = get16(r.out, 44, be), shoff = get32(r.out, 32, be), shnum = get16(r.out, 48, be);
        EXPECT_EQ(get32(r.out, 28, be), phnum ? 52u : 0u);
        EXPECT_EQ(shoff, 52 + 32 * phnum);
        EXPECT_EQ(in.object, phnum == 0);
        uint32_t inShoff = get32(input, 32, be);
        for (uint32_t i = 0; i < shnum; i++) {
            if (get32(input, inShoff + 40 * i + 4, be) != 2)
                continue;
            uint32_t off = get32(input, inShoff + 40 * i + 16, be), size = get32(input, inShoff + 40 * i + 20, be);
            EXPECT_EQ(get32(r.out, shoff + 40 * i + 16, be), shoff + 40 * shnum);
            EXPECT_TRUE(r.out.substr(shoff + 40 * shnum, size) == input.substr(off, size));
        }
        EXPECT_LT(r.out.size(), input.size());
    }
}

// Sections that say how a file is to be read (its ABI, its section
// groups) keep their bytes: a header left with no contents is a damaged
// file to readelf ("Corrupt MIPS ABI Flags section", a group smaller than
// its entry), and the float ABI and CPU that debuggers and linkers read
// from them would be lost. Default links and objects as the cross
// compilers make them, each compared with binutils on the input itself.
TEST(Elfsymtab, SectionsReadersNeedKeepTheirBytes)
{
    struct Case {
        const char* compiler;
        const char* flags;   // "-c": an object, else a static executable
        const char* shows;   // what readelf -A must find decoded, "" none
    } cases[] = {
        {"mips-linux-gnu-gcc", "-c", "ISA: MIPS32"},
        {"mips-linux-gnu-gcc", "-EL -c", "ISA: MIPS32"},
        {"mips-linux-gnu-gcc", "-fno-pic -static", "ISA: MIPS32"},
        {"mips-linux-gnu-gcc", "-c -msoft-float", "Tag_GNU_MIPS_ABI_FP: Soft float"},
        {"arm-linux-gnueabi-gcc", "-c", "Tag_CPU_arch: v5TE"},
        {"arm-linux-gnueabi-gcc", "-static", "Tag_CPU_arch: v5TE"},
        {"powerpc-linux-gnu-gcc", "-c -msoft-float", "Tag_GNU_Power_ABI_FP: soft float"},
        {"powerpc-linux-gnu-gcc", "-static", "Tag_GNU_Power_ABI_FP: hard float"},
        {"m68k-linux-gnu-gcc", "-c", ""},
        {"sparc64-linux-gnu-gcc", "-m32 -c", ""},   // a section group (its PIC thunk)
        {"gcc", "-m32 -fpic -c", ""},
    };
    TempDir d;
    writeFile(d.file("abi.c"), "double half(double x) { return x / 2; }\nint add3(int a, int b, int c) { return a + b + c; }\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.compiler) + " " + c.flags);
        const std::string in = d.file("abi.in"), out = d.file("abi.sym");
        ASSERT_EQ(sh(std::string(c.compiler) + " -O1 -nostdlib -Wl,-e,add3 " + c.flags + " -o " + in + " " +
                     d.file("abi.c") + (strstr(c.flags, "-c") ? "" : " -lgcc") + " 2>&1")
                      .status,
                  0);
        Result r = run("elfsymtab", {}, in);
        ASSERT_EQ(r.status, 0) << r.err;
        writeFile(out, r.out);
        Result all = sh("readelf -a " + out + " 2>&1 >/dev/null");
        EXPECT_EQ(all.out, "");
        Result want = sh("readelf -A " + in + " 2>&1"), got = sh("readelf -A " + out + " 2>&1");
        EXPECT_EQ(got.out, want.out);
        EXPECT_NE(got.out.find(c.shows), std::string::npos) << got.out;
        EXPECT_EQ(sh("nm -a " + out + " 2>&1").out, sh("nm -a " + in + " 2>&1").out);
    }
}

TEST(Elfsymtab, Errors)
{
    TempDir d;
    ElfSpec e;
    e.secs.push_back({".text", 1, 6, 0x1000, "abcd"});
    writeFile(d.file("nosym.elf"), buildElf(e));
    e.secs.push_back({".symtab", 2, 0, 0, std::string(32, '\0'), 0, 9, 16});
    writeFile(d.file("badlink.elf"), buildElf(e));
    std::string cut = buildElf(e);
    writeFile(d.file("cut.elf"), cut.substr(0, cut.size() - 50));
    struct Case {
        std::string file, err;
    } cases[] = {
        {d.file("nosym.elf"), "elfsymtab: error: input has no symbol table\n"},
        {d.file("badlink.elf"), "elfsymtab: error: section index out of range\n"},
        {d.file("cut.elf"), "elfsymtab: error: reading ELF section headers\n"},
    };
    for (const Case& c : cases) {
        Result r = run("elfsymtab", {}, c.file);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    writeFile(d.file("text"), "not an object file at all, but long enough for a header......");
    Result r = run("elfsymtab", {}, d.file("text"));
    EXPECT_EQ(r.err, "elfsymtab: error: reading ELF header: the input is text, not a 32-bit ELF file\n");
}

// A stripped shared library keeps only its dynamic symbols: the refusal
// says so, with their count as readelf gives it, rather than that the
// library has no symbols at all.
TEST(Elfsymtab, StrippedLibrarySaysOnlyDynamicSymbolsRemain)
{
    for (const char* cc : {"mips-linux-gnu-gcc", "arm-linux-gnueabi-gcc"}) {
        SCOPED_TRACE(cc);
        TempDir d;
        writeFile(d.file("lib.c"), "int shared_counter = 3;\nint bump(int by) { return shared_counter += by; }\n"
                                   "static int hidden(void) { return 7; }\nint (*keep)(void) = hidden;\n");
        std::string prefix = std::string(cc).substr(0, std::string(cc).size() - 3);
        ASSERT_EQ(sh("cd " + d.path() + " && " + cc + " -O1 -shared -fPIC -o libdemo.so lib.c && " + prefix +
                     "strip libdemo.so")
                      .status,
                  0);
        std::string lib = d.file("libdemo.so");
        Result dyn = sh("readelf -W --dyn-syms " + lib);
        size_t at = dyn.out.find("contains ");
        ASSERT_NE(at, std::string::npos) << dyn.out;
        unsigned entries = std::stoul(dyn.out.substr(at + 9));
        ASSERT_GT(entries, 1u);
        ASSERT_EQ(sh("readelf -W -S " + lib + " | grep -c ' SYMTAB '").out, "0\n");
        Result r = run("elfsymtab", {}, lib);
        EXPECT_EQ(r.status, 1);
        // the first entry of the table is the null symbol
        EXPECT_EQ(r.err, "elfsymtab: error: input has no symbol table, only the " + std::to_string(entries - 1) +
                             " dynamic symbols of its dynamic symbol table (it was stripped): give the file from "
                             "before it was stripped\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(Coffsymtab, HeadersSymbolsAndNames)
{
    std::string strings = std::string("main\0foo._ctor\0LFC._x\0", 22);
    for (bool be : {true, false}) {
        SCOPED_TRACE(be ? "big-endian" : "little-endian");
        TempDir d;
        CoffSpec c;
        c.be = be;
        c.tsize = 64;
        c.dsize = 16;
        c.bsize = 32;
        c.entry = 0x1010;
        c.flags = 0x0803;
        c.secs = {{".text", 0x20, pattern(64, 1)}, {".data", 0x40, pattern(16, 2)}};
        c.nsyms = 5;
        c.strings = strings;
        std::string in = buildCoff(c);
        writeFile(d.file("x.coff"), in);
        Result r = run("coffsymtab", {}, d.file("x.coff"));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string& o = r.out;
        uint32_t symptr = 32 + 44 * 2 + 20;
        EXPECT_EQ(get32(o, 8, be), symptr);
        EXPECT_EQ(get16(o, 18, be), 0x0003u);            // flag 0x0800 cleared
        EXPECT_EQ(o.substr(0, 8), in.substr(0, 8));       // magic, count, time stamp
        for (size_t field : {4, 8, 12, 16})               // tsize, dsize, bsize, entry
            EXPECT_EQ(get32(o, 20 + field, be), 0u) << field;
        EXPECT_EQ(get32(o, 20 + 20, be), 0x1000u);        // text_start kept
        for (int s = 0; s < 2; s++) {
            size_t at = 52 + 44 * s;
            EXPECT_EQ(o.substr(at, 8), in.substr(at, 8));
            for (size_t field : {16, 20, 24, 28})
                EXPECT_EQ(get32(o, at + field, be), 0u);
            EXPECT_EQ(get32(o, at + 32, be), 0u);         // s_nreloc, s_nlnno
            EXPECT_EQ(get32(o, at + 36, be), s ? 0x40u : 0x20u);
        }
        EXPECT_EQ(o.substr(symptr, 5 * 24), pattern(5 * 24, 7));
        EXPECT_EQ(get32(o, symptr + 120, be), 26u);       // length as read
        EXPECT_EQ(o.substr(symptr + 124), std::string("main\0foo\0\0\0\0\0\0\0LFC._x\0", 22));
    }
}

TEST(Coffsymtab, Errors)
{
    TempDir d;
    CoffSpec c;
    c.secs = {{".text", 0x20, "abcd"}};
    c.nsyms = 2;
    CoffSpec noSyms = c;
    noSyms.nsyms = 0;
    CoffSpec many = c;
    many.secs.resize(12, {".x", 0, ""});
    CoffSpec badMagic = c;
    badMagic.magic = 0x1234;
    std::string cutSyms = buildCoff(c);
    cutSyms.resize(20 + 32 + 44 + 4 + 30);
    std::string noStrings = buildCoff(c);
    noStrings.resize(noStrings.size() - 4);
    struct Case {
        std::vector<std::string> args;
        std::string file, err;
    } cases[] = {
        {{}, buildCoff(noSyms), "Error no symbol table present\n"},
        {{}, buildCoff(many), "Error: input file exceeds maximum section header count\n"},
        {{}, buildCoff(badMagic),
         "Error: bad magic number = 0x1234 in input file: the input is of no format known here\n"},
        {{}, cutSyms, "Error reading symbol table\n"},
        {{}, noStrings, "Error reading string table of input file\n"},
        {{}, "short", "Error reading header of input file: the input is text, not a COFF file\n"},
        {{"x"}, buildCoff(c), "usage: coffsymtab <objMod >symTbl\n"},
    };
    for (const Case& k : cases) {
        writeFile(d.file("x.coff"), k.file);
        Result r = run("coffsymtab", k.args, d.file("x.coff"));
        EXPECT_EQ(r.status, 255) << k.err;
        EXPECT_EQ(r.err, k.err);
    }
}

TEST(Lesymtab, KeepsSymbolsAndStrings)
{
    TempDir d;
    std::string syms = pattern(1300, 3), strings = std::string("\x10\0\0\0_main\0_foo\0", 15);
    std::string in = buildAout(false, 0x10B, pattern(0x200, 1), pattern(0x40, 2), 0x80, 0x1234, pattern(16, 4),
                               pattern(8, 5), syms, strings);
    writeFile(d.file("a.out"), in);
    Result r = run("lesymtab", {}, d.file("a.out"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string hdr;
    for (uint32_t v : {0x10Bu, 0u, 0u, 0u, 1300u, 0u, 0u, 0u})
        put32(hdr, false, v);
    EXPECT_EQ(r.out, hdr + syms + strings);

    writeFile(d.file("cut.out"), in.substr(0, 32 + 0x200 + 0x40 + 24 + 100));
    r = run("lesymtab", {}, d.file("cut.out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error reading symbol table\n");
    writeFile(d.file("short.out"), "abc");
    r = run("lesymtab", {}, d.file("short.out"));
    EXPECT_EQ(r.err, "Error reading header of input file: the input is text, not a little-endian a.out file\n");
    r = run("lesymtab", {"-"}, d.file("a.out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "usage: lesymtab <objMod >symTbl\n");
}

TEST(Elf2aout, RealExecutable)
{
    for (const char* cc : {"powerpc-linux-gnu-gcc", "m68k-linux-gnu-gcc"}) {
        SCOPED_TRACE(cc);
        TempDir d;
        std::string exe = crossCompile(d.path(), cc, strstr(cc, "powerpc") ? "-msdata=none" : "", kSplitScript);
        ASSERT_FALSE(exe.empty());
        Result r = run("elf2aout", {}, exe);
        ASSERT_EQ(r.status, 0) << r.err;
        writeFile(d.file("a.out"), r.out);
        EXPECT_NE(sh("file " + d.file("a.out")).out.find("a.out big-endian 32-bit demand paged executable"),
                  std::string::npos);
        ASSERT_EQ(sh("objcopy -O binary -j .text -j .rodata " + exe + " " + d.file("t.bin")).status, 0);
        ASSERT_EQ(sh("objcopy -O binary -j .data " + exe + " " + d.file("d.bin")).status, 0);
        std::string text = readFile(d.file("t.bin")), data = readFile(d.file("d.bin"));
        uint32_t atext = get32(r.out, 4, true), adata = get32(r.out, 8, true);
        EXPECT_EQ(get32(r.out, 0, true), 0x10Bu);
        EXPECT_EQ(32 + atext + adata, r.out.size());
        // The linker aligns the data segment to 64 KiB, so the data does not
        // follow the text at its aligned place and the text is not padded.
        EXPECT_EQ(atext, text.size());
        EXPECT_TRUE(r.out.substr(32, atext) == text);
        EXPECT_TRUE(r.out.substr(32 + atext) == data);
        EXPECT_EQ(get32(r.out, 12, true), 64 * 4u);  // the bss array
        Result nm = sh("nm " + exe + " | grep ' _start$'");
        EXPECT_EQ(get32(r.out, 20, true), std::stoul(nm.out.substr(0, 8), nullptr, 16));
    }
}

namespace {
// The loadable segments of an image as readelf lists them.
struct Load {
    uint32_t offset, vaddr, filesz, memsz;
    std::string flags;
};
std::vector<Load> readelfLoads(const std::string& image)
{
    std::vector<Load> loads;
    std::istringstream lines(sh("readelf -lW " + image).out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream w(line);
        std::string type, off, va, pa, fs, ms, tok;
        if (!(w >> type >> off >> va >> pa >> fs >> ms) || type != "LOAD")
            continue;
        std::vector<std::string> rest;
        while (w >> tok)
            rest.push_back(tok);
        rest.pop_back();   // the alignment
        Load l {(uint32_t)std::stoul(off, nullptr, 16), (uint32_t)std::stoul(va, nullptr, 16),
                (uint32_t)std::stoul(fs, nullptr, 16), (uint32_t)std::stoul(ms, nullptr, 16), ""};
        for (auto& f : rest)
            l.flags += f;
        loads.push_back(l);
    }
    return loads;
}
}  // namespace

// Images linked the ways a user links them: the target demo's (the
// linker's build-id note in a read-only segment of its own, which the
// target has no use for), the guide's (no note), one whose read-only
// data the linker script puts in a segment of its own, which an a.out
// cannot hold, and MIPS ones whose ABI flags and register use the linker
// leaves in a read-only segment before the text.
TEST(Elf2aout, ImagesAsUsersLinkThem)
{
    const char* demo = "int counter = 42;\nint add3(int a, int b, int c) { return a + b + c; }\n";
    const char* withRodata = "const char greeting[] = \"hello, target\";\nint counter = 42;\n"
                             "const char *add3(int a) { return greeting + a + counter; }\n";
    const char* rodataScript = "ENTRY(add3)\nPHDRS { text PT_LOAD; rodata PT_LOAD FLAGS(4); data PT_LOAD; }\n"
                               "SECTIONS {\n  . = 0x110000;\n  .text : { *(.text*) } :text\n"
                               "  . = ALIGN(0x1000);\n  .rodata : { *(.rodata*) } :rodata\n"
                               "  . = ALIGN(0x1000);\n  .data : { *(.data*) *(.sdata*) } :data\n"
                               "  /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.gnu.attributes) }\n}\n";
    const char* ppc = "powerpc-linux-gnu-gcc";
    const char* mips = "mips-linux-gnu-gcc";
    struct Case {
        const char* what;
        const char* cc;
        const char* source;
        std::string link;   // after the common options
        bool converts;
        const char* data = "-j .sdata";   // the sections of the data segment
        bool follows = true;              // the data follows the text in memory
    } cases[] = {
        {"the target demo's image", ppc, demo, "-Wl,-Ttext=0x110000 -Wl,-e,add3", true},
        {"without a build-id note", ppc, demo, "-fno-pic -Wl,-Ttext=0x110000 -Wl,-e,add3 -Wl,--build-id=none", true},
        {"read-only data of its own", ppc, withRodata, "-T rodata.ld", false},
        // MIPS: the ABI flags, register use and build-id note stay at the
        // default address in a read-only segment of their own
        {"MIPS text at a chosen address", mips, demo, "-Wl,-Ttext=0x80010000 -Wl,-e,add3", true, "-j .data", false},
        {"MIPS, no note", mips, demo, "-Wl,-Ttext=0x80010000 -Wl,-e,add3 -Wl,--build-id=none", true, "-j .data", false},
        {"MIPS text on a page of its own", mips, demo, "-Wl,-z,separate-code -Wl,-e,add3", true, "-j .data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        writeFile(d.file("demo.c"), c.source);
        writeFile(d.file("rodata.ld"), rodataScript);
        ASSERT_EQ(sh("cd " + d.path() + " && " + c.cc + " -O1 -nostdlib -static " + c.link +
                     " -o demo.elf demo.c")
                      .status,
                  0);
        std::string exe = d.file("demo.elf");
        std::vector<Load> loads = readelfLoads(exe);
        ASSERT_GE(loads.size(), 2u);
        Result r = run("elf2aout", {}, exe);
        if (!c.converts) {
            // told which segments, and what to do
            ASSERT_EQ(loads.size(), 3u);
            char want[200];
            snprintf(want, sizeof want,
                     "elf2aout: error: Multiple data segments\n"
                     "elf2aout: the loadable segments at 0x%x and 0x%x are both data, and an a.out file "
                     "holds one: link their sections into one segment\n",
                     loads[1].vaddr, loads[2].vaddr);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, want);
            EXPECT_EQ(r.out, "");
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        // the first executable segment and the one writable after it
        size_t ti = 0;
        while (ti < loads.size() && loads[ti].flags != "RE")
            ti++;
        ASSERT_LT(ti + 1, loads.size());
        const Load& text = loads[ti];
        const Load& data = loads[ti + 1];
        ASSERT_EQ(data.flags, "RW");
        writeFile(d.file("a.out"), r.out);
        EXPECT_NE(sh("file " + d.file("a.out")).out.find("a.out big-endian 32-bit demand paged executable"),
                  std::string::npos);
        uint32_t atext = get32(r.out, 4, true), adata = get32(r.out, 8, true);
        EXPECT_EQ(get32(r.out, 0, true), 0x10Bu);
        EXPECT_EQ(adata, data.filesz);
        EXPECT_EQ(get32(r.out, 12, true), data.memsz - data.filesz);
        EXPECT_EQ(get32(r.out, 20, true),
                  celvane::test::nmSymbol(std::string(c.cc).substr(0, strlen(c.cc) - 3) + "nm", exe, "add3"));
        ASSERT_EQ(32 + atext + adata, r.out.size());
        // the data follows the text in the file as it does in memory
        if (c.follows)
            EXPECT_EQ(text.vaddr + atext, data.vaddr);
        else
            EXPECT_EQ(atext, text.filesz);
        std::string image = readFile(exe);
        EXPECT_TRUE(r.out.substr(32, text.filesz) == image.substr(text.offset, text.filesz));
        EXPECT_EQ(r.out.substr(32 + text.filesz, atext - text.filesz), std::string(atext - text.filesz, '\0'));
        ASSERT_EQ(sh(std::string("objcopy -O binary ") + c.data + " " + exe + " " + d.file("d.bin")).status, 0);
        EXPECT_TRUE(r.out.substr(32 + atext) == readFile(d.file("d.bin")));
    }
}

TEST(Elf2aout, TextSizeRules)
{
    auto seg = [](uint32_t vaddr, uint32_t size, uint32_t flags, uint32_t align, uint32_t memsz = 0) {
        ElfSeg s;
        s.vaddr = vaddr;
        s.bytes = pattern(size, vaddr & 0xFF);
        s.flags = flags;
        s.align = align;
        s.memsz = memsz;
        return s;
    };
    struct Case {
        const char* what;
        std::vector<ElfSeg> segs;
        uint32_t atext, adata, abss;
        uint32_t zeros;   // after the text bytes
    } cases[] = {
        {"data right after the aligned text", {seg(0x1000, 0x1234, 5, 16), seg(0x2240, 0x20, 6, 16, 0x60)}, 0x1240, 0x20, 0x40, 12},
        {"data elsewhere", {seg(0x1000, 0x1234, 5, 16), seg(0x3000, 0x20, 6, 16)}, 0x1234, 0x20, 0, 0},
        {"boot ROM text rounds to 4", {seg(0xBFC00000, 0x101, 5, 16)}, 0x104, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        ElfSpec e;
        e.entry = 0x1000;
        e.segs = c.segs;
        writeFile(d.file("x.elf"), buildElf(e));
        Result r = run("elf2aout", {}, d.file("x.elf"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(get32(r.out, 4, true), c.atext);
        EXPECT_EQ(get32(r.out, 8, true), c.adata);
        EXPECT_EQ(get32(r.out, 12, true), c.abss);
        EXPECT_EQ(get32(r.out, 20, true), 0x1000u);
        const std::string& text = c.segs[0].bytes;
        EXPECT_TRUE(r.out.substr(32, text.size()) == text);
        EXPECT_EQ(r.out.substr(32 + text.size(), c.zeros), std::string(c.zeros, '\0'));
        if (c.segs.size() > 1) {
            EXPECT_TRUE(r.out.substr(32 + c.atext) == c.segs[1].bytes);
        }
    }
}

TEST(Elf2aout, Errors)
{
    TempDir d;
    auto seg = [](uint32_t vaddr, uint32_t flags, uint32_t memsz) {
        ElfSeg s;
        s.vaddr = vaddr;
        s.bytes = "data";
        s.flags = flags;
        s.memsz = memsz;
        return s;
    };
    ElfSpec twoData;
    twoData.segs = {seg(0x1000, 5, 0), seg(0x2000, 6, 0), seg(0x3000, 6, 0)};
    ElfSpec twoBss;
    twoBss.segs = {seg(0x2000, 6, 0x10), seg(0x3000, 6, 0x10)};
    ElfSpec twoText;
    twoText.segs = {seg(0x1000, 5, 0), seg(0x2000, 7, 0)};
    ElfSpec rel;
    rel.type = 1;
    rel.segs = {seg(0x1000, 5, 0)};
    ElfSpec noPh;
    noPh.secs.push_back({".text", 1, 6, 0, "abcd"});
    struct Case {
        std::vector<std::string> args;
        std::string file, err;
    } cases[] = {
        {{}, buildElf(twoData),
         "elf2aout: error: Multiple data segments\nelf2aout: the loadable segments at 0x2000 and 0x3000 are "
         "both data, and an a.out file holds one: link their sections into one segment\n"},
        {{}, buildElf(twoBss),
         "elf2aout: error: Multiple bss segments\nelf2aout: the loadable segments at 0x2000 and 0x3000 are "
         "both bss, and an a.out file holds one: link their sections into one segment\n"},
        {{}, buildElf(twoText),
         "elf2aout: error: Multiple text segments\nelf2aout: the loadable segments at 0x1000 and 0x2000 are "
         "both text, and an a.out file holds one: link their sections into one segment\n"},
        {{}, buildElf(rel), "elf2aout: error: input file not executable type\n"},
        {{}, buildElf(noPh), "elf2aout: error: input file contains invalid program header\n"},
        {{}, "\x7f" "ELF", "elf2aout: error: reading ELF header: the input ends after 4 bytes\n"},
        {{"file.elf"}, buildElf(twoText), "elf2aout: error: elf2aout < in_elf_module > out_bsd_module\n"},
    };
    for (const Case& c : cases) {
        writeFile(d.file("x.elf"), c.file);
        Result r = run("elf2aout", c.args, d.file("x.elf"));
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(Elfupcase, UpperCasesNamesOfBigEndianObject)
{
    TempDir d;
    writeFile(d.file("n.c"),
              "int printf(const char*, ...);\n"
              "int Main;\nint main2;\nint _end_;\nint counter;\n"
              "int main(void) { return printf(\"x\") + Main + main2 + _end_ + counter; }\n"
              "void _start(void) { main(); }\n");
    std::string obj = d.file("n.o");
    ASSERT_EQ(sh("powerpc-linux-gnu-gcc -c -O1 -o " + obj + " " + d.file("n.c")).status, 0);
    // a hard link to the object sees the change: it is rewritten in place
    ASSERT_EQ(link(obj.c_str(), d.file("linked.o").c_str()), 0);
    struct stat st0;
    ASSERT_EQ(stat(obj.c_str(), &st0), 0);
    Result before = sh("nm " + obj);
    Result r = run("elfupcase", {obj});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st1;
    ASSERT_EQ(stat(obj.c_str(), &st1), 0);
    EXPECT_EQ(st1.st_ino, st0.st_ino);
    EXPECT_TRUE(readFile(d.file("linked.o")) == readFile(obj));
    size_t files = 0;   // no temporary left beside it
    for (auto &e : std::filesystem::directory_iterator(d.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 3u);
    Result after = sh("nm " + obj);
    ASSERT_EQ(after.status, 0);
    for (const char* name : {" PRINTF\n", " MAIN\n", " MAIN2\n", " _END_\n", " COUNTER\n", " main\n", " _start\n"})
        EXPECT_NE(after.out.find(name), std::string::npos) << name << after.out;
    EXPECT_EQ(after.out.find("printf"), std::string::npos);
    Result sect = sh("readelf -SW " + obj);
    // .text keeps its name also where it shares the tail of ".rela.text".
    for (const char* name : {"] .text ", " .SYMTAB ", " .RELA.text ", " .data ", " .bss "})
        EXPECT_NE(sect.out.find(name), std::string::npos) << name;
    // The file is still a sound object for the linker's tools.
    EXPECT_EQ(sh("readelf -a " + obj + " >/dev/null 2>&1").status, 0);
    (void)before;
}

TEST(Elfupcase, RefusesWhatItCannotHandle)
{
    TempDir d;
    std::string obj = d.file("le.o");
    writeFile(d.file("z.c"), "int lower;\n");
    ASSERT_EQ(sh("arm-linux-gnueabi-gcc -c -o " + obj + " " + d.file("z.c")).status, 0);
    std::string le = readFile(obj);
    // Refused files are left as they were, and the run fails so that a
    // script learns that the file kept its names.
    Result r = run("elfupcase", {obj});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "badly formated object file\nVersion (16777216) is not 1 or\nType (256) is not 1 or 2\n"
                     "elfupcase: " + obj + ": it is a little-endian ELF file; only big-endian objects are "
                     "rewritten; the file is left as it was\n");
    EXPECT_TRUE(readFile(obj) == le);

    // A big-endian 64-bit object passes the version and type checks, yet
    // its headers are not where a 32-bit reader looks: refused, not taken
    // as rewritten.
    std::string obj64 = d.file("be64.o");
    ASSERT_EQ(sh("sparc64-linux-gnu-gcc -m64 -c -o " + obj64 + " " + d.file("z.c")).status, 0);
    std::string be64 = readFile(obj64);
    r = run("elfupcase", {obj64});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("elfupcase: " + obj64 + ": it is a 64-bit ELF file; only 32-bit objects are "
                         "rewritten; the file is left as it was\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(readFile(obj64) == be64);

    ElfSpec so;
    so.type = 3;
    so.secs.push_back({".dynstr", 3, 2, 0, std::string("abc\0", 4)});
    writeFile(d.file("so"), buildElf(so));
    r = run("elfupcase", {d.file("so")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "badly formated object file\nVersion (1) is not 1 or\nType (3) is not 1 or 2\n"
                     "elfupcase: " + d.file("so") + ": it is neither a relocatable object nor an executable; "
                     "the file is left as it was\n");

    // A string table that lies beyond the end of the file is refused and
    // the file is left as it was.
    ElfSpec bad;
    bad.type = 1;
    bad.secs.push_back({".strtab", 3, 0, 0, std::string("abc\0", 4)});
    std::string f = buildElf(bad);
    uint32_t shoff = get32(f, 32, true);
    f[shoff + 40 + 16] = 0x70;
    writeFile(d.file("bad.o"), f);
    r = run("elfupcase", {d.file("bad.o")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "elfupcase: " + d.file("bad.o") + ": string table lies outside the file; the file is left as it was\n");
    EXPECT_TRUE(readFile(d.file("bad.o")) == f);

    // Text, an empty file and a truncated object: each is refused, named
    // with the reason, left as it was, and the run fails.
    std::string good = readFile(d.file("so"));
    struct Case {
        std::string content;
        const char* why;
    } cases[] = {
        {"int lower;\n" + std::string(60, ' '), "it is not an ELF file"},
        {"", "it is shorter than an ELF header (52 bytes)"},
        {good.substr(0, 30), "it is shorter than an ELF header (52 bytes)"},
    };
    for (const Case& c : cases) {
        writeFile(d.file("unreadable"), c.content);
        r = run("elfupcase", {d.file("unreadable")});
        EXPECT_EQ(r.status, 1) << c.content.size();
        EXPECT_NE(r.err.find("badly formated object file\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("elfupcase: " + d.file("unreadable") + ": " + c.why + "; the file is left as it was\n"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(readFile(d.file("unreadable")) == c.content);
    }

    // What is no file at all is named as what it is, not answered with
    // the system's "Invalid argument".
    ASSERT_EQ(mkfifo(d.file("pipe.o").c_str(), 0644), 0);
    for (const auto& [path, what] : {std::pair<std::string, std::string>{d.file("pipe.o"), "a named pipe"},
                                     {"/dev/zero", "a device"}}) {
        r = run("elfupcase", {path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "elfupcase: " + path + ": it is " + what + ", not an object file; the file is left as it was\n");
    }

    r = run("elfupcase", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("usage: "), std::string::npos);
    EXPECT_NE(r.err.find("elfupcase infile\n"), std::string::npos);
    EXPECT_EQ(run("elfupcase", {"a", "b"}).status, 1);
    r = run("elfupcase", {d.file("missing")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "elfupcase: " + d.file("missing") + ": open: No such file or directory\n");
}

// The file must be writable: one that its mode lets no one write is
// refused and left as it was, also when root runs the program (root's open
// succeeds whatever the mode says, and the object used to be rewritten).
// Made writable again, it is rewritten.
TEST(Elfupcase, AReadOnlyObjectIsLeftAsItWas)
{
    TempDir d;
    writeFile(d.file("r.c"), "int lower;\n");
    std::string obj = d.file("r.o");
    ASSERT_EQ(sh("powerpc-linux-gnu-gcc -c -o " + obj + " " + d.file("r.c")).status, 0);
    std::string before = readFile(obj);
    for (mode_t mode : {0444, 0400, 0555}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(obj.c_str(), mode), 0);
        Result r = run("elfupcase", {obj});
        EXPECT_EQ(r.status, 2) << r.err;
        char octal[8];
        snprintf(octal, sizeof octal, "%04o", (unsigned)mode);
        // Any other user is stopped by the system's own check.
        EXPECT_EQ(r.err, "elfupcase: " + obj + ": open: " +
                             (geteuid() == 0 ? std::string("the file is read-only (mode ") + octal +
                                                   "); make it writable (chmod u+w) to rewrite it; the file is "
                                                   "left as it was"
                                             : std::string(strerror(EACCES))) +
                             "\n");
        EXPECT_TRUE(readFile(obj) == before);
        struct stat st;
        ASSERT_EQ(stat(obj.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    ASSERT_EQ(chmod(obj.c_str(), 0644), 0);
    Result r = run("elfupcase", {obj});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(sh("nm " + obj).out.find(" LOWER\n"), std::string::npos);
}

// The rewritten object cannot be stored (here a file-size limit below the
// object's size, as a full disk would): the run names the file and the
// system's reason, fails, and leaves the object whole with no temporary
// beside it. Stored, an object of one name keeps its mode and group.
TEST(Elfupcase, AnObjectThatCannotBeStoredIsLeftWhole)
{
    TempDir d;
    writeFile(d.file("big.c"), "char filler[8192] = {1};\nint lower(void) { return filler[0]; }\n");
    std::string obj = d.file("big.o");
    ASSERT_EQ(sh("powerpc-linux-gnu-gcc -c -o " + obj + " " + d.file("big.c")).status, 0);
    ASSERT_EQ(chmod(obj.c_str(), 0640), 0);
    // A group other than ours, which the stored object keeps: any group for
    // root, else one of our supplementary groups (ours when we have none).
    gid_t group = getegid();
    if (geteuid() == 0) {
        group = 4242;
    } else {
        gid_t groups[64];
        int n = getgroups(64, groups);
        for (int i = 0; i < n; i++)
            if (groups[i] != group) {
                group = groups[i];
                break;
            }
    }
    ASSERT_EQ(chown(obj.c_str(), (uid_t)-1, group), 0);
    std::string before = readFile(obj);
    ASSERT_GT(before.size(), 8192u);
    auto entries = [&] {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(d.path()))
            n += e.is_regular_file();
        return n;
    };
    size_t files = entries();
    Result r = sh("ulimit -f 4 && exec " + celvane::test::program("elfupcase") + " " + obj);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "elfupcase: " + obj + ": write: File too large; the file is left as it was\n");
    EXPECT_TRUE(readFile(obj) == before);
    EXPECT_EQ(entries(), files);

    r = run("elfupcase", {obj});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(sh("nm " + obj).out.find(" LOWER\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(obj.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(entries(), files);
}
