/*
 * Runs programs as child processes and builds their input files byte by byte in memory, so that
 * tests can compare output exactly. A builder appends its fields through put16 and put32 in the
 * byte order asked for and returns the file as a string; a test stores it with writeFile and names
 * it as the standard input of run. run sends both output streams to files in a temporary folder
 * and reads them back into a Result. sh and crossCompile go through run as well. The functions
 * share no state, so calls can come in any order.
 */
#include "hutiltest.h"

#include "celvane/testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace hutiltest {

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The stream is closed on return, so a child started next finds the data in the file.
void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
}

// Runs a program to its end and returns its exit status and both streams. A bare name is looked up
// with celvane::test::program, while one with a slash is used as it is. Status 126 means that the
// child could not be set up, 127 that the program could not be started.
Result run(const std::string& prog, const std::vector<std::string>& args, const std::string& stdinPath,
           const std::string& dir, const std::map<std::string, std::string>& env)
{
    // Output goes to files and not pipes, so the child cannot block on a full pipe while the
    // parent waits. The folder lives until the return, after both files have been read.
    celvane::test::TempDir cap;
    std::string outPath = cap.file("out"), errPath = cap.file("err");
    std::string path = prog.find('/') == std::string::npos ? celvane::test::program(prog) : prog;
    pid_t pid = fork();
    // The child leaves through _exit on failure: a normal exit or return could run the parent's
    // cleanup a second time, including the removal of the capture folder.
    if (pid == 0) {
        // Opened before the chdir below, so a relative stdinPath counts from the test's own
        // directory. An empty one gives /dev/null, so the program sees end of file at once.
        int in = open(stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(126);
        for (const auto& [k, v] : env)
            setenv(k.c_str(), v.c_str(), 1);
        // The pointers lead into path and args, which stay alive until execv replaces the process.
        // execv needs the null at the end.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    Result r;
    // Death by a signal is reported the way shells do it: signal 6 gives 134.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = readFile(outPath);
    r.err = readFile(errPath);
    return r;
}

Result sh(const std::string& command)
{
    return run("/bin/sh", {"-c", command});
}

// Appends the low 16 bits of v: 0x0160 becomes 01 60 in big-endian order and 60 01 in
// little-endian.
void put16(std::string& s, bool be, uint32_t v)
{
    if (be) {
        s += (char)(v >> 8);
        s += (char)v;
    } else {
        s += (char)v;
        s += (char)(v >> 8);
    }
}

// Both the order of the halves and the order inside them change: little-endian 0x12345678 becomes
// 78 56 34 12.
void put32(std::string& s, bool be, uint32_t v)
{
    if (be) {
        put16(s, true, v >> 16);
        put16(s, true, v & 0xFFFF);
    } else {
        put16(s, false, v & 0xFFFF);
        put16(s, false, v >> 16);
    }
}

uint32_t get16(const std::string& s, size_t at, bool be)
{
    // The casts stop bytes from 0x80 up from turning negative where char is signed. at() throws if
    // the output is shorter than expected.
    unsigned a = (unsigned char)s.at(at), b = (unsigned char)s.at(at + 1);
    return be ? (a << 8 | b) : (b << 8 | a);
}

uint32_t get32(const std::string& s, size_t at, bool be)
{
    return be ? (get16(s, at, true) << 16 | get16(s, at + 2, true))
              : (get16(s, at + 2, false) << 16 | get16(s, at, false));
}

// Adds nothing when the size is already a multiple. align must not be 0.
static void padTo(std::string& s, size_t align)
{
    while (s.size() % align)
        s += '\0';
}

// Builds a 32-bit ELF file in this order: ELF header, program headers, segment bytes, section
// bytes, section names, section headers. Segments and sections do not share bytes; content given
// as both is stored twice.
std::string buildElf(const ElfSpec& spec)
{
    const bool be = spec.be;
    std::vector<ElfSec> secs = spec.secs;
    // Offset 0 is the empty name, used by the null section. The first real name starts at 1, and
    // after ".text" with its zero byte the next one starts at 7.
    std::string shstr(1, '\0');
    std::vector<uint32_t> nameOff;
    for (auto& s : secs) {
        nameOff.push_back((uint32_t)shstr.size());
        shstr += s.name + '\0';
    }
    uint32_t shstrName = (uint32_t)shstr.size();
    shstr += std::string(".shstrtab") + '\0';

    size_t phoff = 52, body = phoff + 32 * spec.segs.size();
    // Reserves zeroed room for the headers, which can be written only once the offsets behind them
    // are known. Two segments take 52 + 64 = 116 bytes.
    std::string data(body, '\0');
    std::vector<uint32_t> segOff, secOff;
    for (const auto& g : spec.segs) {
        padTo(data, 16);
        segOff.push_back((uint32_t)data.size());
        data += g.bytes;
    }
    for (const auto& s : secs) {
        padTo(data, 4);
        secOff.push_back((uint32_t)data.size());
        data += s.bytes;
    }
    uint32_t shstrOff = (uint32_t)data.size();
    data += shstr;
    padTo(data, 4);
    uint32_t shoff = (uint32_t)data.size();
    // Two more than were given: the null section in front and .shstrtab at the end, whose index is
    // therefore shnum - 1.
    size_t shnum = secs.size() + 2;

    std::string h;
    // Split in two because E is a hex digit and would otherwise be read as part of the escape.
    h += "\x7f" "ELF";
    h += (char)1;
    h += (char)(be ? 2 : 1);
    h += (char)1;
    h += std::string(9, '\0');
    put16(h, be, spec.type);
    put16(h, be, spec.machine);
    put32(h, be, 1);
    put32(h, be, spec.entry);
    put32(h, be, spec.segs.empty() ? 0 : (uint32_t)phoff);
    put32(h, be, shoff);
    put32(h, be, 0);
    put16(h, be, 52);
    put16(h, be, 32);
    put16(h, be, (uint32_t)spec.segs.size());
    put16(h, be, 40);
    put16(h, be, (uint32_t)shnum);
    put16(h, be, (uint32_t)shnum - 1);
    for (size_t i = 0; i < spec.segs.size(); i++) {
        const auto& g = spec.segs[i];
        put32(h, be, g.type);
        put32(h, be, segOff[i]);
        put32(h, be, g.vaddr);
        put32(h, be, g.vaddr);
        put32(h, be, (uint32_t)g.bytes.size());
        // A memory size of 0 stands for "same as the file size".
        put32(h, be, g.memsz ? g.memsz : (uint32_t)g.bytes.size());
        put32(h, be, g.flags);
        put32(h, be, g.align);
    }
    // h is exactly as long as the room reserved, so the offsets taken earlier stay right.
    data.replace(0, h.size(), h);

    // Starts with the 40 zero bytes of the null section header, so entry i of secs has section
    // index i + 1. Link values have to count that way.
    std::string sh(40, '\0');
    auto shdr = [&](uint32_t name, uint32_t type, uint32_t flags, uint32_t addr, uint32_t off, uint32_t size,
                    uint32_t link, uint32_t entsize) {
        for (uint32_t v : {name, type, flags, addr, off, size, link, 0u, 4u, entsize})
            put32(sh, be, v);
    };
    for (size_t i = 0; i < secs.size(); i++) {
        const auto& s = secs[i];
        // Type 8 is SHT_NOBITS: such a section has a size but no bytes in the file.
        uint32_t size = s.type == 8 ? s.size : (uint32_t)s.bytes.size();
        shdr(nameOff[i], s.type, s.flags, s.addr, secOff[i], size, s.link, s.entsize);
    }
    shdr(shstrName, 3, 0, 0, shstrOff, (uint32_t)shstr.size(), 0, 0);
    return data + sh;
}

// Lays out the file header, optional header, section headers, section bytes, symbols and string
// table without gaps. Three sections and a 32-byte optional header put the first section's bytes
// at 20 + 32 + 132 = 184.
std::string buildCoff(const CoffSpec& c)
{
    const bool be = c.be;
    uint32_t secBase = 20 + c.opthdr + 44 * (uint32_t)c.secs.size();
    uint32_t symptr = secBase;
    for (const auto& s : c.secs)
        symptr += (uint32_t)s.bytes.size();
    std::string f;
    put16(f, be, c.magic);
    put16(f, be, (uint32_t)c.secs.size());
    put32(f, be, 0x12345678);
    put32(f, be, symptr);
    put32(f, be, c.nsyms);
    put16(f, be, c.opthdr);
    put16(f, be, c.flags);
    std::string o;
    put16(o, be, 0x10B);
    put16(o, be, 1);
    for (uint32_t v : {c.tsize, c.dsize, c.bsize, c.entry, 0x1000u, 0x2000u, 0xAABBCCDDu})
        put32(o, be, v);
    // The fields above make 32 bytes; a larger opthdr is filled with zeros and a smaller one cuts
    // them off.
    o.resize(c.opthdr, '\0');
    f += o;
    uint32_t at = secBase;
    for (const auto& s : c.secs) {
        std::string name = s.name;
        // The name field has a fixed 8 bytes, so shorter names are padded and longer ones cut.
        name.resize(8, '\0');
        f += name;
        for (uint32_t v : {0x1000u, 0x1000u, (uint32_t)s.bytes.size(), at, 0x77u, 0x88u})
            put32(f, be, v);
        put16(f, be, 3);
        put16(f, be, 4);
        put32(f, be, s.flags);
        put32(f, be, 4);
        at += (uint32_t)s.bytes.size();
    }
    for (const auto& s : c.secs)
        f += s.bytes;
    f += pattern(24 * c.nsyms, 7);
    // The length of the string table counts its own four bytes, so an empty table says 4.
    put32(f, be, (uint32_t)c.strings.size() + 4);
    f += c.strings;
    return f;
}

// Eight 32-bit words of header, then the parts without padding. The header lists the sizes in
// another order than the parts follow, and bss is a size alone.
std::string buildAout(bool be, uint32_t magic, const std::string& text, const std::string& data, uint32_t bss,
                      uint32_t entry, const std::string& trel, const std::string& drel, const std::string& syms,
                      const std::string& strings)
{
    std::string f;
    for (uint32_t v : {magic, (uint32_t)text.size(), (uint32_t)data.size(), bss, (uint32_t)syms.size(), entry,
                       (uint32_t)trel.size(), (uint32_t)drel.size()})
        put32(f, be, v);
    return f + text + data + trel + drel + syms + strings;
}

// Gives the same bytes on each run. 31 is odd, so 256 steps visit each byte value once; i >> 8
// then shifts the next block, so misplaced blocks do not compare equal. Seed 1 starts with 17, 48,
// 79, and byte 256 is 18.
std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = (char)((i * 31 + seed * 17 + (i >> 8)) & 0xFF);
    return s;
}

// Returns the path of the executable, or an empty string if the compiler is absent or the build
// fails; callers must check it.
std::string crossCompile(const std::string& dir, const std::string& compiler, const std::string& extraFlags,
                         const std::string& script)
{
    if (sh("command -v " + compiler + " >/dev/null").status != 0)
        return "";
    // Has initialised data, constants, code and an uninitialised array, so the image gets text,
    // data and a bss at its end. It is built but not run, so the endless loop does no harm.
    writeFile(dir + "/prog.c",
              "int counter = 5;\n"
              "int table[8] = {1, 2, 3, 4, 5, 6, 7, 8};\n"
              "const char message[] = \"hello from the target\";\n"
              "int area[64];\n"
              "int helper(int x) { return x * 3 + table[x & 7]; }\n"
              "void _start(void) { counter += helper(table[1]) + message[0]; area[3] = counter; for (;;) ; }\n");
    writeFile(dir + "/prog.ld", script);
    std::string exe = dir + "/prog-" + compiler;
    Result r = sh(compiler + " -O1 -nostdlib -static -fno-pic -fno-asynchronous-unwind-tables " + extraFlags +
                  " -Wl,--build-id=none -Wl,-T," + dir + "/prog.ld -o " + exe + " " + dir + "/prog.c 2>&1");
    if (r.status != 0) {
        fprintf(stderr, "%s", r.out.c_str());
        return "";
    }
    return exe;
}

// A big-endian variant with section headers of 40 bytes. They hold filler, so the text and data
// sizes can be taken from the optional header alone.
std::string buildCoff29k(uint16_t magic, uint16_t opthdr, const std::string& text, const std::string& data,
                         uint32_t entry, int nscns)
{
    std::string f;
    put16(f, true, magic);
    put16(f, true, nscns);
    put32(f, true, 0);
    put32(f, true, 0);
    put32(f, true, 0);
    put16(f, true, opthdr);
    put16(f, true, 3);
    std::string o;
    put16(o, true, 0x10B);
    put16(o, true, 0);
    for (uint32_t v : {(uint32_t)text.size(), (uint32_t)data.size(), 0u, entry, entry, entry + 0x1000})
        put32(o, true, v);
    o.resize(opthdr, '\0');
    return f + o + std::string(40 * nscns, 'S') + text + data;
}

// The fixed base gives known addresses, and .data at 0x10800 leaves a gap behind the constants.
// .bss comes last, so its zeros end the image; notes and tables that differ between compilers are
// discarded.
const char* kScript = R"(ENTRY(_start)
SECTIONS {
  . = 0x10000;
  .text : { *(.text*) }
  .rodata : { *(.rodata*) }
  . = 0x10800;
  .data : { *(.data*) *(.sdata*) }
  .bss : { *(.bss*) *(.sbss*) *(COMMON) }
  /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.MIPS.*) *(.reginfo) *(.gnu.attributes) *(.ARM.*) *(.pdr) *(.got*) }
}
)";


}  // namespace hutiltest
