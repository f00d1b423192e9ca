// Differential tests against objdump (binutils-multiarch): the same bytes,
// real code built by the cross compilers and generated words, go through
// our plug-in and through objdump; after normalising the syntax differences
// that are ours by design, mnemonics and operand values must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>

#include "dishost.h"

using namespace distest;

namespace {

// A piece of C that exercises loads and stores of every width, signed and
// unsigned arithmetic, shifts, multiply and divide, 64-bit values, floating
// point, calls, loops, switch tables and structures.
const char *kSource = R"C(
struct node { struct node *next; short kind; unsigned char flags; int value; double weight; };
extern int ext_call(int, int, long long);
extern double fext(double, float);
static volatile int sink;
int walk(struct node *n, int limit) {
    int total = 0;
    for (; n && limit > 0; n = n->next, limit--) {
        switch (n->kind) {
        case 0: total += n->value; break;
        case 1: total -= n->value * 3; break;
        case 2: total ^= n->value << 5; break;
        case 3: total |= (unsigned)n->value >> 7; break;
        case 4: total += n->value / 10; break;
        case 5: total += (unsigned)n->value % 13u; break;
        case 6: total = total * n->flags + 1; break;
        default: total += ext_call(n->kind, n->value, (long long)total << 33); break;
        }
        if (n->flags & 0x80) sink = total;
    }
    return total;
}
long long mix64(long long a, unsigned long long b, int s) {
    return (a >> s) + (long long)(b << (s & 31)) - a * (long long)b + (long long)(b / 7u);
}
double fpwork(double *v, int n, float f) {
    double acc = 0.0;
    for (int i = 0; i < n; i++) {
        acc = acc * 1.5 + v[i] / (double)f;
        if (acc > 1e9) acc = fext(acc, f) - (double)i;
        v[i] = acc < 0 ? -acc : acc;
    }
    return acc + (double)(int)f;
}
int copybytes(unsigned char *d, const unsigned char *s, int n) {
    unsigned short h = 0; signed char c = 0;
    while (n-- > 0) { *d++ = *s; h += *s; c ^= (signed char)*s++; }
    return h + c;
}
)C";

struct Tok {
    bool num = false;
    int64_t v = 0;
    std::string s;
};
struct Norm {
    std::string mn;
    std::vector<Tok> toks;
};
// nullopt: the instruction cannot be compared (a documented difference).
using Normalizer = std::function<std::optional<Norm>(std::string mn, std::string ops)>;

std::string strip(std::string s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool parseNum(const std::string &t, int64_t *v) {
    if (t.empty()) return false;
    const char *p = t.c_str();
    bool neg = false;
    if (*p == '-') neg = true, p++;
    else if (*p == '+') p++;
    if (*p == '#') p++;
    if (!*p) return false;
    char *end = nullptr;
    errno = 0;
    long long x = (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) ? strtoll(p + 2, &end, 16)
                                                                : strtoll(p, &end, 10);
    if (*end || end == p) return false;
    *v = neg ? -x : x;
    return true;
}

// Splits operand text into tokens at the given separators; `canon` turns
// a token into a number or a canonical name (nullopt: not comparable).
std::optional<std::vector<Tok>> tokens(const std::string &ops, const std::string &seps,
                                       const std::function<std::optional<Tok>(const std::string &)> &canon) {
    std::vector<Tok> out;
    std::string cur;
    auto flush = [&]() -> bool {
        std::string t = strip(cur);
        cur.clear();
        if (t.empty()) return true;
        auto k = canon(t);
        if (!k) return false;
        out.push_back(*k);
        return true;
    };
    for (char c : ops) {
        if (seps.find(c) != std::string::npos) {
            if (!flush()) return std::nullopt;
        } else {
            cur += c;
        }
    }
    if (!flush()) return std::nullopt;
    return out;
}

Tok numTok(int64_t v) {
    Tok t;
    t.num = true;
    t.v = v;
    return t;
}
Tok nameTok(const std::string &s) {
    Tok t;
    t.s = s;
    return t;
}

// Numbers agree when equal as 32-bit values, or when they are the same
// 16- or 8-bit field shown signed by one side and unsigned by the other.
bool numEq(int64_t a, int64_t b) {
    if ((uint32_t)a == (uint32_t)b) return true;
    for (int bits : {8, 16}) {
        int64_t lim = 1LL << bits;
        if (a > -lim && a < lim && b > -lim && b < lim && ((a - b) & (lim - 1)) == 0) return true;
    }
    return false;
}

std::string show(const Norm &n) {
    std::string s = n.mn;
    for (const Tok &t : n.toks) {
        char buf[64];
        if (t.num) snprintf(buf, sizeof buf, " %lld", (long long)t.v);
        else snprintf(buf, sizeof buf, " %s", t.s.c_str());
        s += buf;
    }
    return s;
}

bool same(const Norm &a, Norm b) {
    if (a.mn != b.mn) return false;
    // The peer may show optional trailing fields that are zero.
    while (b.toks.size() > a.toks.size() && b.toks.back().num && b.toks.back().v == 0)
        b.toks.pop_back();
    if (a.toks.size() != b.toks.size()) return false;
    for (size_t i = 0; i < a.toks.size(); i++) {
        const Tok &x = a.toks[i], &y = b.toks[i];
        if (x.num != y.num) return false;
        if (x.num ? !numEq(x.v, y.v) : x.s != y.s) return false;
    }
    return true;
}

struct DiffSetup {
    std::string plugin;
    std::string arch;
    bool bigEndian;
    int flag;                 // our byte-order flag
    std::string options;      // objdump -M ...
    int unit;                 // bytes per instruction unit
    Normalizer ours, peer;
};

// Disassembles `code` with both and compares instruction by instruction
// (our sizes drive the walk; objdump lines are matched by address).
// `generated`: words made by mutation may set bits that our tables fix as
// reserved (they print as data with us while objdump ignores those bits);
// such words are left out rather than compared.
void differential(const DiffSetup &s, const Bytes &code, uint32_t vma, const char *what,
                  double maxSkipped = 0.05, bool generated = false) {
    ASSERT_FALSE(code.empty()) << what;
    auto peerLines = objdump(code, s.arch, s.bigEndian, s.options, vma);
    std::map<uint32_t, PeerLine> byAddr;
    for (auto &p : peerLines) byAddr[p.address] = p;
    int compared = 0, skipped = 0, failed = 0;
    std::string report, skippedReport;
    for (size_t off = 0; off + s.unit <= code.size();) {
        Bytes b(code.begin() + off, code.end());
        Result r = run(s.plugin, b, vma + (uint32_t)off, s.flag, 0, 0);
        auto f = fields(r.text);
        int size = r.size > 0 ? r.size : s.unit;
        auto it = byAddr.find(vma + (uint32_t)off);
        if (f.size() != 3 || it == byAddr.end() || off + size > code.size()) {
            skipped++;
            off += size;
            continue;
        }
        std::string text = strip(f[2]);
        size_t sp = text.find_first_of(" \t");
        std::string mn = text.substr(0, sp), ops = sp == std::string::npos ? "" : text.substr(sp);
        bool data = mn == ".long" || mn == ".word" || mn == "DC.W";
        auto a = s.ours(mn, strip(ops));
        auto b2 = s.peer(it->second.mnemonic, it->second.operands);
        if (!a || !b2 || (generated && data)) {
            if (++skipped <= 10)
                skippedReport += text + "  |  " + it->second.mnemonic + " " + it->second.operands + "\n";
        } else if (!same(*a, *b2)) {
            if (++failed <= 25) {
                char buf[64];
                snprintf(buf, sizeof buf, "%08x: ", vma + (unsigned)off);
                report += buf + text + "  |  " + it->second.mnemonic + " " + it->second.operands +
                          "   [" + show(*a) + " | " + show(*b2) + "]\n";
            }
        } else {
            compared++;
        }
        off += size;
    }
    EXPECT_EQ(failed, 0) << what << ": " << failed << " disagreements\n" << report;
    EXPECT_GT(compared, 0) << what;
    EXPECT_LE(skipped, (compared + skipped) * maxSkipped)
        << what << ": " << skipped << " of " << compared + skipped << " not comparable, e.g.\n"
        << skippedReport;
}

// Generated words: each word of real code with its register and immediate
// fields (`fieldMask`) replaced by random bits, so that the opcodes stay
// valid and the operand decoding is exercised over its whole range.
Bytes mutate(const Bytes &code, uint32_t fieldMask, bool bigEndian, int count, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    size_t words = code.size() / 4;
    for (int i = 0; i < count && words; i++) {
        size_t k = rng() % words;
        const uint8_t *p = &code[k * 4];
        uint32_t w = bigEndian ? (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]
                               : (uint32_t)p[3] << 24 | p[2] << 16 | p[1] << 8 | p[0];
        w = (w & ~fieldMask) | (rng() & fieldMask);
        Bytes b = bigEndian ? be32({w}) : le32({w});
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

bool havePeers(const std::vector<std::string> &progs) {
    for (auto &p : progs)
        if (!haveProgram(p)) return false;
    return true;
}

// ---------------------------------------------------------------- PowerPC
// Differences by design: our simplified mnemonics (nop, li, lis, blr, bctr,
// the decrement forms) are rewritten to the raw forms objdump -Mraw prints;
// special-purpose registers print by name with us and by number in raw
// objdump; our immediates carry a "(signed)" echo, dropped here; condition
// bits print as numbers with us and as "4*crN+eq" names in objdump.
const std::map<int, std::string> kPpcSpr = {
    {1, "XER"}, {8, "LR"}, {9, "CTR"}, {18, "DSISR"}, {19, "DAR"}, {22, "DEC"}, {25, "SDR1"},
    {26, "SRR0"}, {27, "SRR1"}, {268, "TBL"}, {284, "TBL"}, {269, "TBU"}, {285, "TBU"},
    {272, "SPRG0"}, {273, "SPRG1"}, {274, "SPRG2"}, {275, "SPRG3"}, {287, "PVR"}, {0, "MQ"},
    {4, "RTCU"}, {20, "RTCU"}, {5, "RTCL"}, {21, "RTCL"}};

std::optional<Tok> ppcTok(const std::string &t) {
    static const std::regex crbit(R"(4\*cr([0-7])\+(lt|gt|eq|so|un))");
    static const std::map<std::string, int> bits = {{"lt", 0}, {"gt", 1}, {"eq", 2}, {"so", 3}, {"un", 3}};
    std::smatch m;
    int64_t v;
    if (parseNum(t, &v)) return numTok(v);
    if (std::regex_match(t, m, crbit)) return numTok(4 * std::stoi(m[1]) + bits.at(m[2]));
    if (bits.count(t)) return numTok(bits.at(t));
    for (const char *pre : {"crf", "crb", "cr", "fr", "r", "f"}) {
        size_t n = strlen(pre);
        if (t.compare(0, n, pre) == 0 && t.size() > n && parseNum(t.substr(n), &v))
            return numTok(v);
    }
    for (auto &[num, name] : kPpcSpr)
        if (name == t) return nameTok(t);
    return std::nullopt;
}

std::optional<Norm> ppcOurs(std::string mn, std::string ops) {
    static const std::regex echo(R"( \(-?\d+\))");
    ops = std::regex_replace(ops, echo, "");
    static const std::map<std::string, std::pair<std::string, std::string>> simplified = {
        {"nop", {"ori", "r0, r0, 0"}},      {"blr", {"bclr", "20, 0"}},
        {"blrl", {"bclrl", "20, 0"}},       {"bctr", {"bcctr", "20, 0"}},
        {"bctrl", {"bcctrl", "20, 0"}},     {"bdzlr", {"bclr", "18, 0"}},
        {"bdzlrl", {"bclrl", "18, 0"}},     {"bdnzlr", {"bclr", "16, 0"}},
        {"bdnzlrl", {"bclrl", "16, 0"}}};
    auto s = simplified.find(mn);
    if (s != simplified.end()) mn = s->second.first, ops = s->second.second;
    if (mn == "li" || mn == "lis") {   // addi/addis with rA = 0
        size_t c = ops.find(',');
        ops = ops.substr(0, c) + ", 0" + ops.substr(c);
        mn = mn == "li" ? "addi" : "addis";
    }
    auto t = tokens(ops, ",() ", ppcTok);
    if (!t) return std::nullopt;
    return Norm{mn, *t};
}

std::optional<Norm> ppcPeer(std::string mn, std::string ops) {
    if (mn == ".long") return std::nullopt;
    auto t = tokens(ops, ",()", ppcTok);
    if (!t) return std::nullopt;
    // Special-purpose registers by number here, by name with us.
    int spr = mn == "mtspr" ? 0 : (mn == "mfspr" || mn == "mftb") ? 1 : -1;
    if (spr >= 0 && (int)t->size() > spr) {
        auto it = kPpcSpr.find((int)(*t)[spr].v);
        if (it != kPpcSpr.end()) (*t)[spr] = nameTok(it->second);
    }
    return Norm{mn, *t};
}

DiffSetup ppcSetup() {
    return {"disPpc", "powerpc:403", true, 0, "-M raw", 4, ppcOurs, ppcPeer};
}

}  // namespace

TEST(DisPpcPeer, CompiledCodeAgreesWithObjdump) {
    if (!havePeers({"powerpc-linux-gnu-gcc", "objdump"})) GTEST_SKIP() << "no cross tools";
    for (const char *flags : {"-O2", "-O0", "-Os -mcpu=403 -msoft-float"}) {
        Bytes code = compileText("powerpc-linux-gnu-gcc", flags, kSource);
        differential(ppcSetup(), code, 0x10000, flags);
    }
}

TEST(DisPpcPeer, GeneratedWordsAgreeWithObjdump) {
    if (!havePeers({"powerpc-linux-gnu-gcc", "objdump"})) GTEST_SKIP() << "no cross tools";
    Bytes code = compileText("powerpc-linux-gnu-gcc", "-O2", kSource);
    // Registers (bits 25-11) and, for D-form words, the 16-bit field too.
    differential(ppcSetup(), mutate(code, 0x03fff800, true, 4000, 1), 0x400000, "registers",
                 0.25, true);
    differential(ppcSetup(), mutate(code, 0x03ffffff & ~0x3u, true, 4000, 2), 0x400000,
                 "fields", 0.5, true);
}
