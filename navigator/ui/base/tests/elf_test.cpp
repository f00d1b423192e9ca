// Executable inspection against files the cross compilers build here:
// 32-bit big-endian PowerPC and SPARC programs and shared objects, checked
// against readelf; damaged copies; the host's own 64-bit little-endian
// program and a script.
#include "inDir.h"
#include "navbase/elfinspect.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace {

std::string slurp(const std::string &path) { return celvane::test::readFile(path); }

// Runs a shell command and returns its output. A failing status is recorded against the test
// without stopping it; commands ending in 2>&1 get their error text into that message.
std::string run(const std::string &command)
{
    int status = 0;
    std::string out = celvane::test::pipeOutput(command, &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

void write(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// The cross-built fixtures, in the test's private directory.
struct Fixtures {
    std::string dir;
    // Both libraries define value, and libalpha.so ends up in directory a and in b while
    // libbeta.so is in b alone. The program's run path names b, so where libalpha.so is found
    // shows which search path came first.
    explicit Fixtures(const std::string &d) : dir(d)
    {
        write(dir + "/lib.c", "int value(void) { return 42; }\n");
        write(dir + "/main.c", "int value(void);\nvoid _start(void) { value(); for (;;) ; }\n");
        mkdirs();
        for (const char *cc : {"powerpc-linux-gnu-gcc", "sparc64-linux-gnu-gcc -m32"}) {
            std::string tag = std::string(cc).find("sparc") != std::string::npos ? "sparc" : "ppc";
            std::string c = std::string(cc) + " -nostdlib -fPIC ";
            std::string lib = dir + "/" + tag;
            // The soname is what the linker records in the program as the needed name.
            run(c + "-shared -o " + lib + "/a/libalpha.so " + dir + "/lib.c -Wl,-soname,libalpha.so 2>&1");
            run(c + "-shared -o " + lib + "/b/libbeta.so " + dir + "/lib.c -Wl,-soname,libbeta.so 2>&1");
            run("cp " + lib + "/a/libalpha.so " + lib + "/b/libalpha.so");
            // libalpha already supplies value, so --no-as-needed is what keeps libbeta in the
            // needed list. --disable-new-dtags makes the linker write RPATH instead of RUNPATH,
            // the form readelfDynamic looks for.
            run(c + "-no-pie -o " + lib + "/app " + dir + "/main.c -Wl,--no-as-needed -L" + lib + "/a -L" + lib + "/b -lalpha -lbeta " +
                "-Wl,--disable-new-dtags,-rpath," + lib + "/b 2>&1");
            // Compiled but not linked, to have an ELF file that is neither a program nor a shared
            // object.
            run(c + "-c -o " + lib + "/main.o " + dir + "/main.c 2>&1");
        }
    }
    void mkdirs() { run("mkdir -p " + dir + "/ppc/a " + dir + "/ppc/b " + dir + "/sparc/a " + dir + "/sparc/b " + dir + "/many"); }
};

// The needed names and run path as readelf prints them.
void readelfDynamic(const std::string &path, std::vector<std::string> *needed, std::string *rpath)
{
    std::string out = run("readelf -d " + path);
    std::regex n(R"(\(NEEDED\)\s+Shared library: \[([^\]]*)\])"), r(R"(\(RPATH\)\s+Library rpath: \[([^\]]*)\])");
    // Matches are taken in the order printed, which lets the test compare the order of the names
    // too.
    for (std::sregex_iterator i(out.begin(), out.end(), n), e; i != e; ++i)
        needed->push_back((*i)[1]);
    std::smatch m;
    if (std::regex_search(out, m, r))
        *rpath = m[1];
}

// A big-endian 32-bit ELF header of the given type and nothing else.
std::string bareHeader(int type)
{
    // 52 bytes is the full size of a 32-bit ELF header; fields not set below stay zero.
    std::string h(52, '\0');
    // The ELF magic, then 1 for 32-bit, 2 for big-endian and 1 for the identification version.
    h[0] = 0x7f, h[1] = 'E', h[2] = 'L', h[3] = 'F', h[4] = 1, h[5] = 2, h[6] = 1;
    // The type is a two-byte field at 16, so its low byte is at 17. Type 4 is a core file.
    h[17] = char(type);
    h[19] = 20;             // PowerPC
    h[23] = 1;              // version
    h[41] = 52;             // header size
    return h;
}

uint32_t be32(const std::string &s, size_t at)
{
    // The cast to uint8_t comes first because char may be signed: a byte of 0xff would otherwise
    // widen to 0xffffffff and swamp the other three. The caller must keep at + 3 inside the
    // string.
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}
void putBe32(std::string &s, size_t at, uint32_t v)
{
    // Highest byte first: 0x7ffffff0 is stored as 7f ff ff f0.
    for (int i = 0; i < 4; i++)
        s[at + size_t(i)] = char(v >> (24 - 8 * i));
}
uint16_t be16(const std::string &s, size_t at) { return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1])); }

// Offset of the section header of name in a big-endian 32-bit file.
size_t sectionHeader(const std::string &f, const char *name)
{
    // Bytes 32, 46, 48 and 50 of the header give the section table's offset, entry size, entry
    // count and the index of the section that holds the names. The offset of a section's data is
    // 16 bytes into its entry.
    uint32_t shoff = be32(f, 32);
    uint16_t shentsize = be16(f, 46), shnum = be16(f, 48), shstrndx = be16(f, 50);
    uint32_t strOff = be32(f, shoff + size_t(shstrndx) * shentsize + 16);
    for (uint16_t i = 0; i < shnum; i++) {
        size_t sh = shoff + size_t(i) * shentsize;
        // The terminating zero is part of the comparison, so a longer name that merely starts with
        // the wanted one does not match.
        if (f.compare(strOff + be32(f, sh), strlen(name) + 1, std::string(name) + '\0') == 0)
            return sh;
    }
    ADD_FAILURE() << "no section " << name;
    return 0;
}

TEST(ElfInspect, KindsOfFiles)
{
    InDir cwd;
    std::string d = cwd.dir.path();
    Fixtures fx(d);
    write(d + "/script", "#!/bin/sh\necho hi\n");
    write(d + "/core", bareHeader(4));
    // Confirms with readelf that the handmade header really reads as a core file before the cases
    // rely on it.
    EXPECT_NE(run("readelf -h " + d + "/core").find("CORE"), std::string::npos);
    struct Case {
        std::string path;
        int kind;
        // True where the file must also leave the line about unsupported executables. That is the
        // test program itself, an ELF file of another class and byte order; the script is refused
        // without it.
        bool faultLine;
    } cases[] = {
        {d + "/ppc/app", kExeExecutable, false},   {d + "/sparc/app", kExeExecutable, false},
        {d + "/ppc/a/libalpha.so", kExeShared, false}, {d + "/sparc/b/libbeta.so", kExeShared, false},
        {d + "/ppc/main.o", kExeOther, false},     {d + "/core", kExeCore, false},
        {d + "/script", kExeOther, false},         {d + "/missing", kExeUnreadable, false},
        {"/proc/self/exe", kExeOther, true},
    };
    for (const Case &c : cases) {
        // The log is removed before each case, so a line found in it belongs to the file just
        // inspected.
        unlink(".ruduvozerror");
        EXPECT_EQ(find_exe_type(c.path.c_str()), c.kind) << c.path;
        std::string log = slurp(".ruduvozerror");
        EXPECT_EQ(log.find("Only ELF 32-bit SPARC MSB executables are supported") != std::string::npos, c.faultLine)
            << c.path << "\n" << log;
    }
    // 0 means the file was read but is not a program to run, which includes a shared object; -1
    // means it could not be read.
    EXPECT_EQ(isanexe((d + "/script").c_str()), 0);
    EXPECT_EQ(isanexe((d + "/missing").c_str()), -1);
    EXPECT_EQ(isanexe((d + "/ppc/a/libalpha.so").c_str()), 0);

    // Where a core is looked for.
    run("mkdir -p " + d + "/bin && cp " + d + "/core " + d + "/bin/core");
    // The copy under bin becomes the sole core, so the results below depend on where the search
    // looks.
    unlink((d + "/core").c_str());
    std::string program = d + "/bin/app";
    EXPECT_EQ(isacore(program.c_str(), "core", 1), 1);    // beside the program
    EXPECT_EQ(isacore(program.c_str(), "core", 0), 0);    // in the working directory: none
    // A name with a directory part is taken from the working directory: beside the program it
    // would be bin/bin/core, which does not exist.
    EXPECT_EQ(isacore(program.c_str(), "./bin/core", 1), 1);
    // This program name has no directory to search, and the working directory holds no core.
    EXPECT_EQ(isacore("app", "core", 1), 0);
}

TEST(ElfInspect, NeededObjectsAgreeWithReadelfAndResolveInOrder)
{
    InDir cwd;
    std::string d = cwd.dir.path();
    Fixtures fx(d);
    for (const char *tag : {"ppc", "sparc"}) {
        std::string app = d + "/" + tag + "/app";
        std::vector<std::string> needed, ours;
        std::string rpath, ourRpath;
        readelfDynamic(app, &needed, &rpath);
        Elf_so so;
        // The calls build on one another: the file is opened, its header read, and then the
        // dynamic section is decoded with its strings.
        ASSERT_GE(so.open(app.c_str()), 0);
        ASSERT_EQ(so.fill_hdr(), 1);
        ElfDynamicSyms *syms = so.extract_elf_dynamic_symbols(".dynamic", ".dynstr");
        ASSERT_NE(syms, nullptr);
        for (ElfDynamicSym *e = syms->first(); e; e = syms->next()) {
            if (e->is_needed_so())
                ours.push_back(e->text);
            if (e->is_rpath())
                ourRpath = e->text;
        }
        // The list belongs to the caller.
        delete syms;
        EXPECT_EQ(ours, needed) << tag;
        EXPECT_EQ(ourRpath, rpath) << tag;
        EXPECT_EQ(needed, (std::vector<std::string>{"libalpha.so", "libbeta.so"}));

        struct Case {
            const char *ldpath;
            std::vector<std::string> want;
        } cases[] = {
            {nullptr, {"b/libalpha.so", "b/libbeta.so"}},     // the run path
            {"a", {"a/libalpha.so", "b/libbeta.so"}},         // LD_LIBRARY_PATH first
            {"::a:", {"a/libalpha.so", "b/libbeta.so"}},      // empty elements skipped
        };
        for (const Case &c : cases) {
            if (c.ldpath) {
                std::string v = c.ldpath;
                // Replaces just the first a. The loop step ends it after one pass, since the
                // inserted path may contain that letter itself.
                for (size_t at = v.find('a'); at != std::string::npos; at = std::string::npos)
                    v.replace(at, 1, d + "/" + tag + "/a");
                setenv("LD_LIBRARY_PATH", v.c_str(), 1);
            } else {
                unsetenv("LD_LIBRARY_PATH");
            }
            // Besides its result, the call fills the global imported_names and
            // imported_names_count, which are read next.
            EXPECT_EQ(isanexe(app.c_str()), 101);
            std::vector<std::string> got(imported_names, imported_names + imported_names_count);
            std::vector<std::string> want;
            for (const std::string &w : c.want)
                want.push_back(d + "/" + tag + "/" + w);
            // With LD_LIBRARY_PATH naming a, libalpha.so comes from there, but libbeta.so is not
            // in it and must still be found through the run path in b.
            EXPECT_EQ(got, want) << tag << " " << (c.ldpath ? c.ldpath : "unset");
        }
        unsetenv("LD_LIBRARY_PATH");
    }
    // A program whose needed objects are nowhere lists nothing; the next
    // call replaces the previous list.
    run("rm -r " + d + "/sparc/b");
    EXPECT_EQ(isanexe((d + "/sparc/app").c_str()), 101);
    EXPECT_EQ(imported_names_count, 0);
    EXPECT_EQ(isanexe((d + "/ppc/app").c_str()), 101);
    EXPECT_EQ(imported_names_count, 2);
}

TEST(ElfInspect, DamagedFilesAreCheckedWithAFaultLine)
{
    InDir cwd;
    std::string d = cwd.dir.path();
    Fixtures fx(d);
    std::string good = slurp(d + "/ppc/app");
    // Taken from the intact file but valid in the copies, because the damage overwrites bytes and
    // moves nothing.
    size_t dyn = sectionHeader(good, ".dynamic");
    struct Case {
        const char *name;
        // Within the section header, 16 is the data offset, 20 the size and 36 the entry size. A
        // dynamic entry is a four-byte tag and a four-byte value, so the second case spoils the
        // value of the first entry and leaves the other library to be listed.
        std::function<void(std::string &)> damage;
        const char *fault;
        int listed;
    } cases[] = {
        {"entry size 0", [&](std::string &f) { putBe32(f, dyn + 36, 0); }, "entry size 0", 0},
        {"string offset past the strings",
         [&](std::string &f) { putBe32(f, be32(f, dyn + 16) + 4, 0x7ffffff0); }, "outside the strings", 1},
        {"section size past the file", [&](std::string &f) { putBe32(f, dyn + 20, 0x7ffffff0); },
         "Failed to get .dynamic Symbol Table", 0},
    };
    for (const Case &c : cases) {
        std::string f = good;
        c.damage(f);
        std::string path = d + "/ppc/damaged";
        write(path, f);
        // The stream creates the file without execute permission.
        chmod(path.c_str(), 0755);
        unlink(".ruduvozerror");
        setenv("LD_LIBRARY_PATH", (d + "/ppc/b").c_str(), 1);
        int r = isanexe(path.c_str());
        unsetenv("LD_LIBRARY_PATH");
        // Either result is accepted; what must hold is the number of names listed and the line in
        // the log.
        EXPECT_TRUE(r == 101 || r == 0) << c.name;
        EXPECT_EQ(imported_names_count, c.listed) << c.name;
        EXPECT_NE(slurp(".ruduvozerror").find(c.fault), std::string::npos) << c.name;
    }

    // More needed objects than the list holds: the first hundred, and a line.
    std::string many = d + "/many";
    // Built without a soname, so the linker records each copy under its file name and they count
    // as different objects.
    run("powerpc-linux-gnu-gcc -nostdlib -fPIC -shared -o " + many + "/libm0.so " + d + "/lib.c");
    std::string libs;
    // 101 libraries, one more than the list takes.
    for (int i = 1; i <= 101; i++) {
        run("cp " + many + "/libm0.so " + many + "/libm" + std::to_string(i) + ".so");
        libs += " -lm" + std::to_string(i);
    }
    run("powerpc-linux-gnu-gcc -nostdlib -no-pie -o " + many + "/app " + d + "/main.c -Wl,--no-as-needed -L" + many +
        libs + " -Wl,--disable-new-dtags,-rpath," + many + " 2>&1");
    unlink(".ruduvozerror");
    EXPECT_EQ(isanexe((many + "/app").c_str()), 101);
    EXPECT_EQ(imported_names_count, kMaxImportedNames);
    EXPECT_NE(slurp(".ruduvozerror").find("more than 100 shared objects"), std::string::npos);
}

}  // namespace
