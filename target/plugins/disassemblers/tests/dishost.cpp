/*
 * Feeds raw instruction bytes to a disassembler plug-in and cuts its reply into fields that a test
 * can compare with objdump's view of the same bytes. inst goes through run, which takes the entry
 * points from the plug-in cache, and then through fields. The cache, the guarded page and the
 * target memory region are shared by the whole process without a lock, so calls belong on one
 * thread. targetMemory has to come before a run whose plug-in calls tgtMemRead.
 */
#include "dishost.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "celvane/testsupport.h"

namespace {

std::map<std::string, distest::Plugin> g_plugins;
// Address of the first byte of g_mem; the two change together in targetMemory. While g_mem is
// empty, a read of one byte or more gets -1.
uint32_t g_memBase = 0;
distest::Bytes g_mem;

// Two pages: the instruction bytes end where the second, unmapped page begins.
uint8_t *guardedBuffer() {
    // Mapped on the first call and kept for the life of the process, so each run overwrites the
    // bytes of the one before.
    static uint8_t *page = nullptr;
    if (!page) {
        long ps = sysconf(_SC_PAGESIZE);
        void *p = mmap(nullptr, 2 * ps, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) abort();
        mprotect((uint8_t *)p + ps, ps, PROT_NONE);
        page = (uint8_t *)p + ps;   // one past the readable bytes
    }
    return page;
}

}  // namespace

// What the target server gives a plug-in: reads of target memory.
extern "C" __attribute__((visibility("default"))) int tgtMemRead(uint32_t src, void *buf,
                                                                  uint32_t nBytes) {
    // The sums are 64-bit so that a read near the top of the address space cannot wrap: 0xfffffffc
    // plus 8 gives 0x100000004, not 4. A read that is only partly inside the region fails whole
    // and leaves buf untouched.
    if (src < g_memBase ||
        (uint64_t)src + (uint64_t)nBytes > (uint64_t)g_memBase + g_mem.size())
        return -1;
    memcpy(buf, g_mem.data() + (src - g_memBase), nBytes);
    return 0;
}

namespace distest {

// A failed load is cached too, with null entries, so it is reported once and later calls get the
// same empty Plugin. The reference stays good as more plug-ins load, because inserting into a
// std::map moves no element.
const Plugin &plugin(const std::string &name) {
    auto it = g_plugins.find(name);
    if (it != g_plugins.end()) return it->second;
    std::string path = celvane::test::buildBase() + "/host/lib/disassembler/" + name + ".so";
    // RTLD_NOW makes an unresolved function fail here, with a dlerror text, and not in the middle
    // of a test. The handle is never closed, which keeps the entry pointers valid.
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    Plugin p;
    if (!h) {
        ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
    } else {
        p.get = (DIS_INST_GET)dlsym(h, (name + "InstGet").c_str());
        p.size = (DIS_INST_SIZE_GET)dlsym(h, (name + "InstSizeGet").c_str());
        EXPECT_TRUE(p.get && p.size) << name << ": entries missing";
    }
    return g_plugins[name] = p;
}

Result run(const std::string &name, const Bytes &bytes, uint32_t address, int byteOrderFlag,
           int printAddr, int printOpcodes, DIS_ADDR_PRINTER prt) {
    Result r;
    const Plugin &p = plugin(name);
    if (!p.get) return r;
    // At most a caller's worth of bytes: what lies beyond is not readable.
    Bytes b(bytes.begin(), bytes.begin() + std::min(bytes.size(), (size_t)64));
    if (b.size() < DIS_INST_BYTES_MIN) b.resize(DIS_INST_BYTES_MIN, 0);
    // The padded copy ends exactly at the unmapped page, so its start moves with its length: 32
    // bytes begin 32 before the boundary.
    uint8_t *at = guardedBuffer() - b.size();
    memcpy(at, b.data(), b.size());
    char out[10000];
    // Gives an empty text if the plug-in writes nothing, and a terminated string for a printer
    // that appends.
    out[0] = '\0';
    r.ret = p.get(at, byteOrderFlag, address, prt, out, printAddr, printOpcodes);
    r.size = p.size(at, byteOrderFlag);
    r.text = out;
    return r;
}

// Counts brace depth, so braces nested inside a field stay part of it: "{10} {} {a{b}}" gives
// "10", "" and "a{b}". An unclosed brace, a newline after the last field or a count other than
// three gives an empty vector.
std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> f;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '{') return {};
        int depth = 0;
        size_t j = i;
        for (; j < line.size(); j++) {
            if (line[j] == '{') depth++;
            else if (line[j] == '}' && --depth == 0) break;
        }
        if (j == line.size()) return {};
        f.push_back(line.substr(i + 1, j - i - 1));
        i = j + 1;
        if (i < line.size()) {
            if (line[i] != ' ') return {};
            i++;
        }
    }
    if (f.size() != 3) return {};
    return f;
}

std::string inst(const std::string &name, const Bytes &bytes, uint32_t address, int flag,
                 DIS_ADDR_PRINTER prt) {
    Result r = run(name, bytes, address, flag, 1, 1, prt);
    auto f = fields(r.text);
    if (f.empty()) {
        ADD_FAILURE() << name << ": not one line of three fields: [" << r.text << "]";
        return "";
    }
    return f[2];
}

// Most significant byte first: 0x9421fff0 becomes 94 21 ff f0, where le32 gives f0 ff 21 94.
Bytes be32(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8) b.push_back((uint8_t)(w >> s));
    return b;
}
Bytes le32(std::initializer_list<uint32_t> words) {
    Bytes b;
    for (uint32_t w : words)
        for (int s = 0; s <= 24; s += 8) b.push_back((uint8_t)(w >> s));
    return b;
}
Bytes be16(std::initializer_list<uint16_t> words) {
    Bytes b;
    for (uint16_t w : words) b.push_back((uint8_t)(w >> 8)), b.push_back((uint8_t)w);
    return b;
}
Bytes le16(std::initializer_list<uint16_t> words) {
    Bytes b;
    for (uint16_t w : words) b.push_back((uint8_t)w), b.push_back((uint8_t)(w >> 8));
    return b;
}

void targetMemory(uint32_t base, const Bytes &bytes) {
    g_memBase = base;
    g_mem = bytes;
}

unsigned int symPrinter(unsigned int address, char *text) {
    // Appends after what the buffer already holds, so the text must be terminated when the plug-in
    // calls this.
    sprintf(text + strlen(text), "<sym:%x>", address);
    return address;
}

// Only standard output is captured, so callers add 2>&1 to see error text. The result is -1 when
// the command cannot be started or ends by a signal.
int shell(const std::string &cmd, std::string *out) {
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) return -1;
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    int st = pclose(f);
    if (out) *out = s;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool haveProgram(const std::string &name) {
    return shell("command -v " + name + " >/dev/null 2>&1") == 0;
}

std::vector<PeerLine> objdump(const Bytes &bytes, const std::string &arch, bool bigEndian,
                              const std::string &options, uint32_t vma) {
    celvane::test::TempDir dir;
    std::string bin = dir.file("code.bin");
    {
        // The inner block closes the stream, which flushes the bytes to disk before objdump opens
        // the file.
        std::ofstream o(bin, std::ios::binary);
        o.write((const char *)bytes.data(), (std::streamsize)bytes.size());
    }
    char vmaText[32];
    snprintf(vmaText, sizeof vmaText, "0x%x", vma);
    std::string cmd = "objdump -D -b binary -m " + arch + (bigEndian ? " -EB" : " -EL") +
                      " --adjust-vma=" + vmaText + " " + options + " " + bin + " 2>&1";
    std::string text;
    int st = shell(cmd, &text);
    EXPECT_EQ(st, 0) << cmd << "\n" << text;
    std::vector<PeerLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // "   1c:\t94 21 ff f0 \tstwu    r1,-16(r1)"
        size_t colon = line.find(":\t");
        if (colon == std::string::npos) continue;
        char *end = nullptr;
        unsigned long a = strtoul(line.c_str(), &end, 16);
        // The hex number must run right up to the colon, which drops other lines that happen to
        // contain a colon and a tab.
        if (end != line.c_str() + colon) continue;
        size_t tab = line.find('\t', colon + 2);
        if (tab == std::string::npos) continue;   // a continuation of raw bytes
        std::string insn = line.substr(tab + 1);
        PeerLine p;
        p.address = (uint32_t)a;
        size_t sp = insn.find_first_of(" \t");
        // Without a blank, sp is npos and the whole text is the mnemonic, as with "blr"; operands
        // then stays empty.
        p.mnemonic = insn.substr(0, sp);
        if (sp != std::string::npos) {
            size_t st2 = insn.find_first_not_of(" \t", sp);
            if (st2 != std::string::npos) p.operands = insn.substr(st2);
        }
        lines.push_back(p);
    }
    return lines;
}

Bytes compileText(const std::string &compiler, const std::string &flags, const std::string &source,
                  const std::string &objcopyTarget) {
    celvane::test::TempDir dir;
    std::string src = dir.write("code.c", source);
    std::string obj = dir.file("code.o"), bin = dir.file("text.bin");
    std::string out;
    std::string objcopy = "objcopy" + (objcopyTarget.empty() ? "" : " -I " + objcopyTarget);
    // The && skips objcopy after a failed compile, so the status covers both steps. Nothing is
    // linked, so fields that need relocation hold only what the assembler left there.
    std::string cmd = compiler + " " + flags + " -c -o " + obj + " " + src + " 2>&1 && " +
                      objcopy + " -O binary -j .text " + obj + " " + bin + " 2>&1";
    if (shell(cmd, &out) != 0) {
        ADD_FAILURE() << cmd << "\n" << out;
        return {};
    }
    std::ifstream in(bin, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace distest
