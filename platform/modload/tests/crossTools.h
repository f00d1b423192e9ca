// The Debian cross toolchains that tests compile, link and inspect real
// target objects with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cross {

struct Cpu {
    const char *family;     // target family name ("PowerPC", ...)
    const char *prefix;     // tool prefix
    const char *cflags;     // CPU-specific compiler flags
    const char *ldflags;    // CPU-specific linker flags
    unsigned machine;       // ELF machine number
    bool big = true;        // byte order of the objects and the target
    const char *label = nullptr;
};

inline const std::vector<Cpu> &cpus()
{
    static const std::vector<Cpu> list = {
        {"PowerPC", "powerpc-linux-gnu", "-msdata=none -G0", "", 20},
        {"MIPS", "mips-linux-gnu", "-mno-abicalls -fno-pic -G0", "", 8},
        {"SPARC", "sparc64-linux-gnu", "-m32 -mcpu=v8", "-m elf32_sparc", 2},
        {"MIPS", "mips-linux-gnu", "-EL -mno-abicalls -fno-pic -G0", "-EL", 8, false,
         "MIPS little-endian"},
    };
    return list;
}

// Flags that keep the compiler from producing sections a fixed linker
// script would lay out differently (merged strings, unwind tables, commons).
inline const char *commonFlags()
{
    return "-O1 -fno-pic -fno-asynchronous-unwind-tables -fno-merge-constants -fno-common "
           "-ffreestanding";
}

// Runs a shell command; answers its exit status and puts its output in *out.
inline int run(const std::string &cmd, std::string *out = nullptr)
{
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int st = pclose(p);
    if (out != nullptr)
        *out = text;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline bool have(const Cpu &c)
{
    return run(std::string("command -v ") + c.prefix + "-gcc >/dev/null") == 0;
}

inline std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void spit(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace cross
