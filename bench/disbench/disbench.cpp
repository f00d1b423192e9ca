// Disassembly speed of each CPU's plug-in against objdump on the same bytes,
// measured in the same run (the machines are noisy, so only the ratio of two
// figures taken side by side means much).
//
//   disbench [-k KiB] [-r repeats] [cpu ...]
//
// The code is real: a generated C source compiled by the CPU's cross
// compiler, its .text repeated up to the wanted size. i960 has no compiler
// or objdump here, so its bytes are random words and it has no peer figure.
// objdump is run as "objdump -D -b binary -m ARCH" (raw bytes carry no code
// section for -d to choose) with its output thrown away.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "celvane/disasm.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

uint32_t g_memBase;
const Bytes *g_mem;

struct Cpu {
    const char *name;        // the command-line name
    const char *plugin;
    const char *compiler;    // empty: random words
    const char *flags;
    const char *arch;        // objdump -m, empty: no peer
    bool bigEndian;
    int byteOrderFlag;
};

const Cpu kCpus[] = {
    {"ppc", "disPpc", "powerpc-linux-gnu-gcc", "-O2", "powerpc:403", true, 0},
    {"arm", "disArm", "arm-linux-gnueabi-gcc", "-O2 -marm -march=armv4", "armv4", false, 1},
    {"thumb", "disArmThumb", "arm-linux-gnueabi-gcc", "-O2 -mthumb -march=armv4t", "armv4t -M force-thumb", false, 1},
    {"mips", "disMips", "mips-linux-gnu-gcc", "-O2 -march=mips3 -mabi=32 -mno-abicalls -fno-pic -G0", "mips:4000", true, 0},
    {"sparc", "disSparc", "sparc64-linux-gnu-gcc", "-O2 -m32 -mcpu=v8 -fno-pic", "sparc", true, 0},
    {"m68k", "dis68k", "m68k-linux-gnu-gcc", "-O2 -m68040", "m68k:68040", true, 0},
    {"i960", "disI960", "", "", "", false, 1},
};

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A C source of many small functions of varied shapes.
std::string source() {
    std::string s = "extern int ext(int, int); extern double fext(double);\n";
    char buf[1024];
    for (int i = 0; i < 200; i++) {
        snprintf(buf, sizeof buf,
                 "int f%d(int *p, int n, short k) { int t = %d; for (int i = 0; i < n; i++) {"
                 " switch ((p[i] + k) & 7) { case 0: t += p[i] * %d; break; case 1: t ^= p[i] >> %d; break;"
                 " case 2: t -= ext(t, p[i]); break; case 3: t |= (unsigned)p[i] / %du; break;"
                 " default: t += (int)fext((double)t * %d.5); } } return t; }\n",
                 i, i * 7, i % 13 + 3, i % 5 + 1, i % 9 + 2, i % 11);
        s += buf;
    }
    return s;
}

bool run(const std::string &cmd) {
    int st = system(cmd.c_str());
    return st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

Bytes codeFor(const Cpu &c, const std::string &dir, size_t want) {
    Bytes text;
    if (*c.compiler) {
        std::string src = dir + "/b.c", obj = dir + "/b.o", bin = dir + "/b.text";
        std::ofstream(src) << source();
        if (!run(std::string(c.compiler) + " " + c.flags + " -c -o " + obj + " " + src +
                 " 2>/dev/null && objcopy -O binary -j .text " + obj + " " + bin)) {
            fprintf(stderr, "disbench: %s: cannot build code with %s\n", c.name, c.compiler);
            return {};
        }
        std::string t = slurp(bin);
        text.assign(t.begin(), t.end());
    } else {
        std::mt19937 rng(1);
        text.resize(64 * 1024);
        for (auto &b : text) b = (uint8_t)rng();
    }
    if (text.empty()) return text;
    Bytes out;
    while (out.size() < want) out.insert(out.end(), text.begin(), text.end());
    out.resize(want);
    return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tgtMemRead(uint32_t src, void *buf, uint32_t n) {
    if (!g_mem || src < g_memBase || (uint64_t)src + n > (uint64_t)g_memBase + g_mem->size()) return -1;
    memcpy(buf, g_mem->data() + (src - g_memBase), n);
    return 0;
}

int main(int argc, char **argv) {
    size_t kib = 1024;
    int repeats = 3;
    std::vector<std::string> only;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-k") && i + 1 < argc) kib = strtoul(argv[++i], nullptr, 0);
        else if (!strcmp(argv[i], "-r") && i + 1 < argc) repeats = atoi(argv[++i]);
        else if (argv[i][0] == '-') {
            fprintf(stderr, "usage: disbench [-k KiB] [-r repeats] [cpu ...]\n");
            return 2;
        } else only.push_back(argv[i]);
    }
    const char *base = getenv("ZORVAN_BASE");
    std::string libdir;
    if (base) {
        libdir = std::string(base) + "/host/lib/disassembler";
    } else {
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = '\0';
        std::string s = self;
        libdir = s.substr(0, s.rfind("/host/bench/")) + "/host/lib/disassembler";
    }
    char tmpl[] = "/tmp/disbench.XXXXXX";
    if (!mkdtemp(tmpl)) {
        perror("disbench: mkdtemp");
        return 1;
    }
    std::string dir = tmpl;
    printf("%-6s %8s %10s %14s %14s %8s\n", "cpu", "KiB", "insts", "plugin inst/s", "objdump inst/s", "ratio");
    int status = 0;
    for (const Cpu &c : kCpus) {
        if (!only.empty() && std::find(only.begin(), only.end(), std::string(c.name)) == only.end()) continue;
        std::string path = libdir + "/" + c.plugin + ".so";
        void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            fprintf(stderr, "disbench: %s\n", dlerror());
            status = 1;
            continue;
        }
        auto get = (DIS_INST_GET)dlsym(h, (std::string(c.plugin) + "InstGet").c_str());
        auto size = (DIS_INST_SIZE_GET)dlsym(h, (std::string(c.plugin) + "InstSizeGet").c_str());
        Bytes code = codeFor(c, dir, kib * 1024);
        if (!get || !size || code.empty()) {
            status = 1;
            continue;
        }
        Bytes padded = code;
        padded.resize(code.size() + 64, 0);   // room for the last instruction's 32 bytes
        const uint32_t vma = 0x10000;
        g_memBase = vma;
        g_mem = &padded;
        // Our plug-in: size entry to step, print entry for the text, as the
        // target server's listing does.
        double best = 1e30;
        size_t insts = 0;
        char out[10000];
        for (int r = 0; r < repeats; r++) {
            auto t0 = Clock::now();
            insts = 0;
            for (size_t off = 0; off < code.size();) {
                out[0] = '\0';
                get(&padded[off], c.byteOrderFlag, vma + (uint32_t)off, nullptr, out, 1, 1);
                int n = size(&padded[off], c.byteOrderFlag);
                off += n > 0 ? (size_t)n : 2;
                insts++;
            }
            best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
        }
        double ours = insts / best;
        double peer = 0;
        if (*c.arch) {
            std::string bin = dir + "/code.bin";
            std::ofstream(bin, std::ios::binary).write((const char *)code.data(), (std::streamsize)code.size());
            std::string cmd = std::string("objdump -D -b binary -m ") + c.arch + (c.bigEndian ? " -EB " : " -EL ") +
                              bin + " >/dev/null";
            double pbest = 1e30;
            for (int r = 0; r < repeats; r++) {
                auto t0 = Clock::now();
                if (!run(cmd)) {
                    fprintf(stderr, "disbench: %s failed\n", cmd.c_str());
                    status = 1;
                    break;
                }
                pbest = std::min(pbest, std::chrono::duration<double>(Clock::now() - t0).count());
            }
            peer = insts / pbest;
        }
        if (peer > 0)
            printf("%-6s %8zu %10zu %14.0f %14.0f %8.2f\n", c.name, kib, insts, ours, peer, ours / peer);
        else
            printf("%-6s %8zu %10zu %14.0f %14s %8s\n", c.name, kib, insts, ours, "-", "-");
        fflush(stdout);
        g_mem = nullptr;
        dlclose(h);
    }
    run("rm -rf " + dir);
    return status;
}
