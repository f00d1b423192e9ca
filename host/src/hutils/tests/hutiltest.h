// Test helpers for the object-file utilities: running a program on a file
// with its output captured, and writers for the small object files that no
// Debian tool produces (i960 and 29k COFF, a.out) or whose layout a test
// must control exactly (ELF with chosen segments and sections).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hutiltest {

struct Result {
    int status = -1;   // exit status, or 128 + signal
    std::string out, err;
};

// Runs bin/<prog> (or an absolute path) with stdin from a file (empty:
// /dev/null), in dir (empty: current), with extra environment entries.
Result run(const std::string& prog, const std::vector<std::string>& args, const std::string& stdinPath = "",
           const std::string& dir = "", const std::map<std::string, std::string>& env = {});
// Runs a shell command line; returns its exit status and captures output.
Result sh(const std::string& command);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);

// Little byte-order helpers used by the writers and by checks.
void put16(std::string& s, bool be, uint32_t v);
void put32(std::string& s, bool be, uint32_t v);
uint32_t get16(const std::string& s, size_t at, bool be);
uint32_t get32(const std::string& s, size_t at, bool be);

struct ElfSeg {
    uint32_t vaddr;
    std::string bytes;     // file contents (p_filesz = size)
    uint32_t memsz = 0;    // 0: same as the bytes
    uint32_t flags = 5;    // R|X
    uint32_t align = 0x1000;
    uint32_t type = 1;
};
struct ElfSec {
    std::string name;
    uint32_t type = 1, flags = 6, addr = 0;
    std::string bytes;
    uint32_t size = 0;     // for NOBITS
    uint32_t link = 0, entsize = 0;
};
struct ElfSpec {
    bool be = true;
    uint16_t type = 2;
    uint16_t machine = 20;
    uint32_t entry = 0;
    std::vector<ElfSeg> segs;
    std::vector<ElfSec> secs;   // index 0 (null) and .shstrtab are added
};
std::string buildElf(const ElfSpec& spec);

struct CoffSec {
    std::string name;
    uint32_t flags;
    std::string bytes;
};
struct CoffSpec {
    bool be = true;            // order of the file
    uint16_t magic = 0x160;
    uint16_t flags = 3;        // relocation stripped, executable
    uint16_t opthdr = 32;
    uint32_t tsize = 0, dsize = 0, bsize = 0, entry = 0;
    std::vector<CoffSec> secs;
    uint32_t nsyms = 0;        // symbol entries of 24 bytes (patterned)
    std::string strings;       // string table contents after its length
};
// An i960 COFF file.
std::string buildCoff(const CoffSpec& spec);

// An AMD 29000 COFF executable (big-endian): file header, optional header
// of `opthdr` bytes, nscns dummy section headers, then text and data.
std::string buildCoff29k(uint16_t magic, uint16_t opthdr, const std::string& text, const std::string& data,
                         uint32_t entry, int nscns = 3);

// An a.out file: header, text, data, relocations, symbols, strings.
std::string buildAout(bool be, uint32_t magic, const std::string& text, const std::string& data, uint32_t bss,
                      uint32_t entry, const std::string& trel, const std::string& drel, const std::string& syms,
                      const std::string& strings);

// A run of n patterned bytes starting at seed.
std::string pattern(size_t n, unsigned seed);

// The linker script of the cross-compiled test executables: text and
// read-only data at 0x10000, data and bss at 0x10800.
extern const char* kScript;

// Compiles a small C program with a cross compiler into an executable
// laid out by a linker script; returns "" when the compiler is missing.
std::string crossCompile(const std::string& dir, const std::string& compiler, const std::string& extraFlags,
                         const std::string& script);

}  // namespace hutiltest
