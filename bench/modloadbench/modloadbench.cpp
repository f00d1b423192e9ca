// Load time and peak memory of a large relocatable object (several MiB of
// PowerPC code, many thousands of relocations) loaded by the object-module
// library into an in-memory target, against the cross linker linking the
// same object at the same addresses, in the same run.
//
//   modloadbench [-m MiB] [-r repeats] [-k]      (-k keeps the work directory)
#include "dorn.h"
#include "fakeTarget.h"
#include "modload.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes an assembler source of about `mib` MiB of code: blocks that load
// symbol addresses (HA/LO pairs), call routines (REL24), and data words that
// point at code and data (ADDR32).
void generate(const std::string &path, int mib, size_t *pRelocs)
{
    FILE *f = fopen(path.c_str(), "w");
    const int blockBytes = 64;   // 16 instructions
    long blocks = (long(mib) << 20) / blockBytes;
    size_t relocs = 0;
    fprintf(f, "\t.text\n");
    for (long i = 0; i < blocks; i++) {
        fprintf(f, "\t.globl f%ld\n\t.type f%ld,@function\nf%ld:\n", i, i, i);
        fprintf(f, "\tlis 3,d%ld@ha\n\taddi 3,3,d%ld@l\n", i % 4096, i % 4096);
        fprintf(f, "\tlis 4,ext%ld@ha\n\tlwz 4,ext%ld@l(4)\n", i % 512, i % 512);
        fprintf(f, "\tbl f%ld\n", (i * 7919) % blocks);
        fprintf(f, "\tbl extfn%ld\n", i % 256);
        for (int k = 0; k < 9; k++)
            fprintf(f, "\tnop\n");
        fprintf(f, "\tblr\n");
        relocs += 6;
    }
    fprintf(f, "\t.data\n");
    for (int i = 0; i < 4096; i++) {
        fprintf(f, "\t.globl d%d\nd%d:\t.long f%ld\n\t.long d%d\n", i, i, (i * 31L) % blocks,
                (i + 1) % 4096);
        relocs += 2;
    }
    fclose(f);
    *pRelocs = relocs;
}

int run(const std::string &cmd)
{
    int rc = system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

struct Measure {
    double seconds = 0;     // wall time of the work the child reports
    long maxRssKib = 0;     // the child's peak resident size
    bool ok = false;
};

// Runs argv as a child process; its peak resident size, its wall time (or
// the time it writes on its standard output, when it writes one).
Measure child(const std::vector<std::string> &args)
{
    Measure m;
    int fds[2];
    if (pipe(fds) != 0)
        return m;
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        std::vector<char *> v;
        for (const std::string &a : args)
            v.push_back(const_cast<char *>(a.c_str()));
        v.push_back(nullptr);
        execvp(v[0], v.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    m.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!out.empty())
        m.seconds = atof(out.c_str());
    m.maxRssKib = ru.ru_maxrss;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

void targetSetUp(int mib)
{
    auto &t = fake::target();
    t.reset("PowerPC", true);
    t.mem.assign(size_t(mib + 16) << 20, 0);
    t.poolBase = t.poolNext = 0x01000000;
    t.poolEnd = t.base + uint32_t(t.mem.size());
}

void define(SYMTAB_ID tbl)
{
    char name[32];
    for (int i = 0; i < 512; i++) {
        snprintf(name, sizeof name, "ext%d", i);
        symAdd(tbl, name, 0x00F00000 + 4 * i, SYM_DATA | SYM_GLOBAL, 0);
    }
    for (int i = 0; i < 256; i++) {
        snprintf(name, sizeof name, "extfn%d", i);
        symAdd(tbl, name, 0x00800000 + 16 * i, SYM_TEXT | SYM_GLOBAL, 0);
    }
}

}  // namespace

// Child modes: "--load MiB object" loads and writes the load's seconds;
// "--read MiB object" only reads the file and sets the target up (the
// baseline of the process's own memory).
int childMode(const char *mode, int mib, const char *obj)
{
    std::string image = slurp(obj);
    targetSetUp(mib);
    if (loadLibInit(nullptr, "elf") != OK)
        return 1;
    define(loadSymTblGet());
    if (!strcmp(mode, "--read"))
        return image.empty() ? 1 : 0;
    auto t0 = Clock::now();
    TGT_ADDR_T a = LD_NO_ADDRESS, d = LD_NO_ADDRESS, b = LD_NO_ADDRESS;
    MODULE_ID m = loadModuleAtFromFileName("big.o", image.data(), image.size(),
                                           LOAD_GLOBAL_SYMBOLS, &a, &d, &b);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    printf("%.6f\n", s);
    return m != nullptr ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 4 && (!strcmp(argv[1], "--load") || !strcmp(argv[1], "--read")))
        return childMode(argv[1], atoi(argv[2]), argv[3]);
    int mib = 4, repeats = 3;
    bool keep = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-m") && i + 1 < argc)
            mib = atoi(argv[++i]);
        else if (!strcmp(argv[i], "-r") && i + 1 < argc)
            repeats = atoi(argv[++i]);
        else if (!strcmp(argv[i], "-k"))
            keep = true;
    }
    char tmpl[] = "/tmp/modloadbench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    std::string dir = tmpl, src = dir + "/big.s", obj = dir + "/big.o";
    size_t relocs = 0;
    generate(src, mib, &relocs);
    if (run("powerpc-linux-gnu-as " + src + " -o " + obj) != 0) {
        fprintf(stderr, "modloadbench: the PowerPC assembler failed\n");
        return 1;
    }
    std::string image = slurp(obj);

    // Where our loader places the module, for the linker to use too (the
    // in-memory target's pool hands out the same block in every process).
    targetSetUp(mib);
    if (loadLibInit(nullptr, "elf") != OK) {
        fprintf(stderr, "modloadbench: no ELF loader (ZORVAN_BASE?)\n");
        return 1;
    }
    define(loadSymTblGet());
    TGT_ADDR_T tx = LD_NO_ADDRESS, dx = LD_NO_ADDRESS, bx = LD_NO_ADDRESS;
    MODULE_ID m = loadModuleAtFromFileName("big.o", image.data(), image.size(),
                                           LOAD_GLOBAL_SYMBOLS, &tx, &dx, &bx);
    if (m == nullptr) {
        fprintf(stderr, "modloadbench: load failed (0x%x)\n", errnoGet());
        return 1;
    }
    std::string script = dir + "/link.ld";
    {
        std::ofstream ld(script);
        char buf[256];
        snprintf(buf, sizeof buf,
                 "SECTIONS { .text 0x%x : { *(.text) } .data 0x%x : { *(.data) } "
                 ".bss 0x%x : { *(.bss) } }\n",
                 tx, dx, bx);
        ld << buf;
    }
    std::string defs = dir + "/defs";
    {
        std::ofstream d(defs);
        for (int i = 0; i < 512; i++)
            d << "--defsym ext" << i << "=0x" << std::hex << (0x00F00000 + 4 * i) << std::dec << "\n";
        for (int i = 0; i < 256; i++)
            d << "--defsym extfn" << i << "=0x" << std::hex << (0x00800000 + 16 * i) << std::dec
              << "\n";
    }
    std::string self = "/proc/self/exe";
    char exe[4096];
    ssize_t len = readlink(self.c_str(), exe, sizeof exe - 1);
    if (len <= 0)
        return 1;
    exe[len] = '\0';
    std::string mibs = std::to_string(mib);
    std::vector<std::string> loadArgs = {exe, "--load", mibs, obj};
    std::vector<std::string> readArgs = {exe, "--read", mibs, obj};
    std::vector<std::string> ldArgs = {"powerpc-linux-gnu-ld", "-T", script, "@" + defs, obj,
                                       "-o", dir + "/big.x"};

    // The comparison is only worth making when both produce the same bytes.
    MODULE_INFO info;
    moduleInfoGet(m, &info);
    bool same = child(ldArgs).ok &&
                run("powerpc-linux-gnu-objcopy -O binary -j .text " + dir + "/big.x " + dir +
                    "/text.bin") == 0;
    if (same) {
        std::string text = slurp(dir + "/text.bin");
        auto mem = fake::target().raw(info.textAddr, uint32_t(text.size()));
        same = !text.empty() && std::string(mem.begin(), mem.end()) == text;
    }
    unldByModuleId(m, 0);

    Measure best{1e9, 0, true}, base{1e9, 0, true}, ldBest{1e9, 0, true};
    for (int r = 0; r < repeats; r++) {
        Measure b = child(readArgs), l = child(loadArgs), k = child(ldArgs);
        if (!b.ok || !l.ok || !k.ok) {
            fprintf(stderr, "modloadbench: a run failed (read %d, load %d, ld %d)\n", b.ok, l.ok,
                    k.ok);
            return 1;
        }
        if (l.seconds < best.seconds)
            best = l;
        if (k.seconds < ldBest.seconds)
            ldBest = k;
        base = b;
    }
    printf("module: %zu bytes of object, %d MiB of code, about %zu relocations\n", image.size(),
           mib, relocs);
    printf("load (libmodload):  %.3f s, peak RSS %ld KiB; without the load %ld KiB, so the "
           "load adds %ld KiB\n",
           best.seconds, best.maxRssKib, base.maxRssKib, best.maxRssKib - base.maxRssKib);
    printf("cross ld (same object, same addresses): %.3f s, peak RSS %ld KiB\n", ldBest.seconds,
           ldBest.maxRssKib);
    printf("text in the target equals the linker's: %s\n", same ? "yes" : "NO");
    printf("ratios load/ld: time %.2f, memory added by the load / ld peak %.2f\n",
           best.seconds / ldBest.seconds,
           double(best.maxRssKib - base.maxRssKib) / double(ldBest.maxRssKib));
    if (!keep)
        run("rm -rf " + dir);
    else
        printf("work directory kept: %s\n", dir.c_str());
    return 0;
}
