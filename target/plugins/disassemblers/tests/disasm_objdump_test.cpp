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
#include <set>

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
// The peer's normalizer also gets the instruction's address.
using PeerNormalizer = std::function<std::optional<Norm>(std::string mn, std::string ops, uint32_t addr)>;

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
    Normalizer ours;
    PeerNormalizer peer;
    bool unordered = false;   // operands compared as a multiset (different operand orders)
    std::function<void(Norm &ours, Norm &peer)> fixup;   // last adjustments of a pair
    bool checkSize = false;   // instruction lengths must agree too
};

DiffSetup setup(std::string plugin, std::string arch, bool bigEndian, int flag, std::string options,
                int unit, Normalizer ours, PeerNormalizer peer) {
    DiffSetup s;
    s.plugin = plugin;
    s.arch = arch;
    s.bigEndian = bigEndian;
    s.flag = flag;
    s.options = options;
    s.unit = unit;
    s.ours = ours;
    s.peer = peer;
    return s;
}

// Operands as multisets: every token of one side pairs with an equal token
// of the other.
bool sameUnordered(const Norm &a, const Norm &b) {
    if (a.mn != b.mn || a.toks.size() != b.toks.size()) return false;
    std::vector<bool> used(b.toks.size(), false);
    for (const Tok &x : a.toks) {
        bool found = false;
        for (size_t i = 0; i < b.toks.size() && !found; i++) {
            const Tok &y = b.toks[i];
            if (used[i] || x.num != y.num) continue;
            if (x.num ? numEq(x.v, y.v) : x.s == y.s) used[i] = found = true;
        }
        if (!found) return false;
    }
    return true;
}

// Disassembles `code` with both and compares instruction by instruction
// (our sizes drive the walk; objdump lines are matched by address).
// `generated`: words made by mutation may set bits that our tables fix as
// reserved (they print as data with us while objdump ignores those bits);
// such words are left out rather than compared.
// How many instructions were compared, and why the others could not be.
struct DiffCounts {
    int compared = 0;
    int unlisted = 0;      // we gave no listing line, or it runs past the bytes
    int peerGap = 0;       // objdump has no instruction at that address
    int oursOdd = 0;       // our text does not parse as an instruction
    int peerOdd = 0;       // objdump's text does not parse ("(bad)" and the like)
    int dataWord = 0;      // generated word that we print as data (reserved bits set)
    int skipped() const { return unlisted + peerGap + oursOdd + peerOdd + dataWord; }
    std::string str() const {
        char buf[200];
        snprintf(buf, sizeof buf,
                 "%d compared; not comparable: %d unlisted, %d without an objdump line, "
                 "%d our text odd, %d objdump text odd, %d data words",
                 compared, unlisted, peerGap, oursOdd, peerOdd, dataWord);
        return buf;
    }
};

DiffCounts differential(const DiffSetup &s, const Bytes &code, uint32_t vma, const char *what,
                        double maxSkipped = 0.05, bool generated = false,
                        const std::set<uint32_t> *only = nullptr) {
    DiffCounts n;
    EXPECT_FALSE(code.empty()) << what;
    if (code.empty()) return n;
    if (s.plugin == "disSparc") {
        // That plug-in reads the target memory itself, a word before the
        // instruction up to 44 bytes after it.
        Bytes mem(code.size() + 52, 0);
        std::copy(code.begin(), code.end(), mem.begin() + 4);
        targetMemory(vma - 4, mem);
    }
    auto peerLines = objdump(code, s.arch, s.bigEndian, s.options, vma);
    std::map<uint32_t, PeerLine> byAddr;
    for (auto &p : peerLines) byAddr[p.address] = p;
    int failed = 0;
    std::string report, skippedReport;
    for (size_t off = 0; off + s.unit <= code.size();) {
        Bytes b(code.begin() + off, code.end());
        Result r = run(s.plugin, b, vma + (uint32_t)off, s.flag, 0, 1);
        auto f = fields(r.text);
        int size = r.size > 0 ? r.size : s.unit;
        auto it = byAddr.find(vma + (uint32_t)off);
        if (only && !only->count(vma + (uint32_t)off)) {
            off += size;
            continue;
        }
        if (f.size() != 3 || it == byAddr.end() || off + size > code.size()) {
            (it == byAddr.end() && f.size() == 3 ? n.peerGap : n.unlisted)++;
            off += size;
            continue;
        }
        std::string text = strip(f[2]);
        size_t sp = text.find_first_of(" \t");
        std::string mn = text.substr(0, sp), ops = sp == std::string::npos ? "" : text.substr(sp);
        bool data = mn == ".long" || mn == ".word" || mn == "DC.W";
        auto a = s.ours(mn, strip(ops));
        auto b2 = s.peer(it->second.mnemonic, it->second.operands, it->second.address);
        if (!a || !b2 || (generated && data)) {
            (generated && data ? n.dataWord : !a ? n.oursOdd : n.peerOdd)++;
            if (n.skipped() <= 10)
                skippedReport += text + "  |  " + it->second.mnemonic + " " + it->second.operands + "\n";
        } else if ((s.fixup ? s.fixup(*a, *b2), false : false) ||
                   (s.unordered ? !sameUnordered(*a, *b2) : !same(*a, *b2))) {
            if (++failed <= 25) {
                char buf[64];
                snprintf(buf, sizeof buf, "%08x: ", vma + (unsigned)off);
                report += buf + ("[" + f[1] + "] ") + text + "  |  " + it->second.mnemonic + " " + it->second.operands +
                          "   [" + show(*a) + " | " + show(*b2) + "]\n";
            }
        } else if (s.checkSize && std::next(it) != byAddr.end() &&
                   std::next(it)->first - it->first != (uint32_t)size) {
            if (++failed <= 25) {
                char buf[96];
                snprintf(buf, sizeof buf, "%08x: size %d, objdump %u: ", vma + (unsigned)off, size,
                         std::next(it)->first - it->first);
                report += buf + text + "  |  " + it->second.mnemonic + " " + it->second.operands + "\n";
            }
        } else {
            n.compared++;
        }
        off += size;
    }
    if (getenv("DISASM_DIFF_VERBOSE"))
        printf("%s %s: %s\n", s.plugin.c_str(), what, n.str().c_str());
    int skipped = n.skipped();
    EXPECT_EQ(failed, 0) << what << ": " << failed << " disagreements\n" << report;
    EXPECT_GT(n.compared, 0) << what;
    EXPECT_LE(skipped, (n.compared + skipped) * maxSkipped)
        << what << ": " << skipped << " of " << n.compared + skipped << " not comparable, e.g.\n"
        << skippedReport;
    return n;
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

std::optional<Norm> ppcPeer(std::string mn, std::string ops, uint32_t) {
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
    return setup("disPpc", "powerpc:403", true, 0, "-M raw", 4, ppcOurs, ppcPeer);
}

}  // namespace

TEST(DisPpcPeer, CompiledCodeAgreesWithObjdump) {
    ASSERT_TRUE(havePeers({"powerpc-linux-gnu-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    for (const char *flags : {"-O2", "-O0", "-Os -mcpu=403 -msoft-float"}) {
        Bytes code = compileText("powerpc-linux-gnu-gcc", flags, kSource);
        differential(ppcSetup(), code, 0x10000, flags);
    }
}

TEST(DisPpcPeer, GeneratedWordsAgreeWithObjdump) {
    ASSERT_TRUE(havePeers({"powerpc-linux-gnu-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    Bytes code = compileText("powerpc-linux-gnu-gcc", "-O2", kSource);
    // Registers (bits 25-11) and, for D-form words, the 16-bit field too.
    differential(ppcSetup(), mutate(code, 0x03fff800, true, 4000, 1), 0x400000, "registers",
                 0.25, true);
    differential(ppcSetup(), mutate(code, 0x03ffffff & ~0x3u, true, 4000, 2), 0x400000,
                 "fields", 0.5, true);
}

// ---------------------------------------------------------------- ARM, Thumb
// Differences by design: we print the pre-unified syntax (condition before
// the size letters, "LDMIA"/"STMDB" instead of pop/push, shifts as MOV
// operands, "LDSB"/"NEG" in Thumb, register lists as ranges, pc-relative
// loads as the target address); objdump prints the unified syntax. Both
// sides are reduced to base name, suffix letters, condition and operand
// values. Status-register and coprocessor forms are not compared (objdump
// knows other coprocessors and field names than the FPA-era ones).
namespace {

const std::vector<std::string> kArmBases = {
    "UMULL", "UMLAL", "SMULL", "SMLAL", "MUL", "MLA", "SWP", "LDR", "STR", "LDM", "STM", "BX",
    "BL", "B", "AND", "EOR", "SUB", "RSB", "ADD", "ADC", "SBC", "RSC", "TST", "TEQ", "CMP",
    "CMN", "ORR", "MOV", "BIC", "MVN", "SWI", "SVC", "NOP", "PUSH", "POP", "LSL", "LSR", "ASR",
    "ROR", "RRX", "NEG", "LDSB", "LDSH", "ADR"};
const std::vector<std::string> kArmConds = {"EQ", "NE", "CS", "CC", "MI", "PL", "VS", "VC",
                                            "HI", "LS", "GE", "LT", "GT", "LE", "AL", "HS", "LO"};
const std::vector<std::string> kArmSuffixes = {"S", "B", "T", "H", "SH", "SB", "IA", "IB",
                                               "DA", "DB", "P", "BT", "FD", "ED", "FA", "EA"};

std::string upper(std::string s) {
    for (auto &c : s) c = (char)toupper((unsigned char)c);
    return s;
}

bool isIn(const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// Splits a mnemonic into base, suffix letters and condition, accepting the
// condition before or after the suffix.
std::optional<std::string> armMnemonic(std::string mn, bool ual) {
    mn = upper(mn);
    for (const char *w : {".N", ".W"})
        if (mn.size() > 2 && mn.compare(mn.size() - 2, 2, w) == 0) mn.resize(mn.size() - 2);
    std::vector<std::string> bases = kArmBases;
    std::sort(bases.begin(), bases.end(), [](auto &a, auto &b) { return a.size() > b.size(); });
    for (const std::string &b : bases) {
        if (mn.compare(0, b.size(), b) != 0) continue;
        std::string rest = mn.substr(b.size());
        auto suffixOk = [&](const std::string &suf) {
            return suf.empty() || (b != "B" && b != "BL" && isIn(kArmSuffixes, suf));
        };
        auto make = [&](const std::string &cond, const std::string &suf) {
            std::string c = cond == "AL" ? "" : cond == "HS" ? "CS" : cond == "LO" ? "CC" : cond;
            std::string base = b == "SVC" ? "SWI" : b;
            return base + "/" + suf + "/" + c;
        };
        // Ours: condition then suffix; unified syntax: suffix then condition.
        for (int pass = 0; pass < 2; pass++) {
            bool atBack = (pass == 0) == ual;
            for (const std::string &c : kArmConds) {
                if (atBack) {
                    if (rest.size() >= c.size() && rest.compare(rest.size() - c.size(), c.size(), c) == 0 &&
                        suffixOk(rest.substr(0, rest.size() - c.size())))
                        return make(c, rest.substr(0, rest.size() - c.size()));
                } else if (rest.compare(0, c.size(), c) == 0 && suffixOk(rest.substr(c.size()))) {
                    return make(c, rest.substr(c.size()));
                }
            }
        }
        if (suffixOk(rest)) return make("", rest);
    }
    return std::nullopt;
}

std::optional<Tok> armTok(const std::string &t0) {
    static const std::map<std::string, int> names = {
        {"pc", 15}, {"lr", 14}, {"sp", 13}, {"ip", 12}, {"fp", 11}, {"sl", 10}, {"sb", 9}};
    std::string t = t0;
    int64_t v;
    if (!t.empty() && t[0] == '#') t = t.substr(1);
    if (parseNum(t, &v)) return numTok(v);
    bool neg = !t.empty() && t[0] == '-';
    if (neg) t = t.substr(1);
    Tok r;
    auto it = names.find(t);
    if (it != names.end()) r = numTok(it->second);
    else if (t.size() > 1 && t[0] == 'r' && parseNum(t.substr(1), &v)) r = numTok(v);
    else if (isIn({"LSL", "LSR", "ASR", "ROR", "RRX"}, upper(t))) return nameTok(upper(t));
    else return std::nullopt;
    if (neg) r = nameTok("-r" + std::to_string(r.v));
    return r;
}

// Register ranges "r4-r7" become the registers one by one.
std::string expandRanges(const std::string &ops) {
    static const std::regex range(R"(r(\d+)-(r(\d+)|pc))");
    std::string out;
    std::smatch m;
    std::string rest = ops;
    while (std::regex_search(rest, m, range)) {
        out += m.prefix();
        int a = std::stoi(m[1]), b = m[2] == "pc" ? 15 : std::stoi(m[3]);
        for (int r = a; r <= b; r++) out += (r > a ? "," : "") + std::string("r") + std::to_string(r);
        rest = m.suffix();
    }
    return out + rest;
}

Norm armShiftAsMove(Norm n) {
    // "lsl rd, rm, #n" is MOV rd, rm, LSL #n; "rrx rd, rm" is MOV rd, rm, RRX.
    std::string base = n.mn.substr(0, n.mn.find('/'));
    if (isIn({"LSL", "LSR", "ASR", "ROR", "RRX"}, base) && n.toks.size() >= 2) {
        std::vector<Tok> t = {n.toks[0], n.toks[1], nameTok(base)};
        for (size_t i = 2; i < n.toks.size(); i++) t.push_back(n.toks[i]);
        n.toks = t;
        n.mn = "MOV" + n.mn.substr(base.size());
    }
    return n;
}

std::optional<Norm> armOurs(std::string mn, std::string ops) {
    if (mn == "Undefined" || upper(mn) == "NOP") return mn == "NOP" ? std::optional<Norm>(Norm{"NOP", {}}) : std::nullopt;
    auto m = armMnemonic(mn, false);
    if (!m) return std::nullopt;
    if (ops.find(';') != std::string::npos) return std::nullopt;
    ops = std::regex_replace(ops, std::regex(R"(,#0\])"), "]");
    auto t = tokens(expandRanges(ops), ", []{}!^", armTok);
    if (!t) return std::nullopt;
    return Norm{*m, *t};
}

std::optional<Norm> armPeer(std::string mn, std::string ops, uint32_t addr, bool thumb) {
    if (mn.empty() || mn[0] == '.' || mn == "udf" || mn == "UNDEFINED" || mn == "@") return std::nullopt;
    // Encodings objdump calls illegal or undefined decode by the older rules with us.
    if (ops.find("illegal") != std::string::npos || ops.find("UNDEFINED") != std::string::npos)
        return std::nullopt;
    // pc-relative loads and address arithmetic: objdump's comment holds the target.
    size_t at = ops.find('@');
    std::string comment = at == std::string::npos ? "" : ops.substr(at + 1);
    ops = strip(ops.substr(0, at));
    if (upper(mn) == "NOP" && !thumb) return Norm{"NOP", {}};
    // "push {r14} @ (str r14, [r13, #-4]!)": the bracketed form is the one we print.
    static const std::regex alias(R"(^\s*\((\w+) (.*)\)\s*$)");
    std::smatch am;
    if (std::regex_match(comment, am, alias)) return armPeer(am[1], am[2], addr, thumb);
    if (upper(mn) == "NOP") return Norm{"NOP", {}};
    auto m = armMnemonic(mn, true);
    if (!m) return std::nullopt;
    std::string base = m->substr(0, m->find('/'));
    static const std::regex pcload(R"(\[pc, #(-?\d+)\]!?$)");
    std::smatch sm;
    std::string suffix = m->substr(m->find('/') + 1);
    suffix = suffix.substr(0, suffix.find('/'));
    if ((base == "LDR" || base == "STR") && (suffix.empty() || suffix == "B") &&
        std::regex_search(ops, sm, pcload)) {
        int64_t target;
        if (!parseNum(strip(comment.substr(0, comment.find(' ', 1))), &target)) {
            int64_t off = std::stoll(sm[1]);
            target = (thumb ? ((addr + 4) & ~3u) : addr + 8) + (uint32_t)off;
        }
        ops = ops.substr(0, sm.position(0)) + std::to_string(target);
    }
    auto t = tokens(expandRanges(ops), ", []{}!^", armTok);
    if (!t) return std::nullopt;
    Norm n{*m, *t};
    // "#imm8, rot" is the rotated immediate we print as its value.
    static const std::regex rotated(R"(#(\d+), (\d+)$)");
    if (std::regex_search(ops, sm, rotated) && n.toks.size() >= 2) {
        uint32_t v = (uint32_t)std::stoul(sm[1]), r = (uint32_t)std::stoul(sm[2]) & 31;
        n.toks.pop_back();
        n.toks.back() = numTok(r ? (v >> r | v << (32 - r)) : v);
    }
    if (!thumb && (base == "ADD" || base == "SUB") && n.toks.size() == 3 && n.toks[1].num &&
        n.toks[1].v == 15 && ops.find('#') != std::string::npos) {
        // add rd, pc, #imm: we show the address it makes.
        uint32_t target = addr + 8 + (uint32_t)(base == "ADD" ? n.toks[2].v : -n.toks[2].v);
        n.toks = {n.toks[0], n.toks[1], numTok(target)};
    }
    if (base == "PUSH" || base == "POP") {
        std::vector<Tok> t2 = {numTok(13)};
        t2.insert(t2.end(), n.toks.begin(), n.toks.end());
        n.toks = t2;
        n.mn = (base == "PUSH" ? "STM/DB/" : "LDM/IA/") + m->substr(m->rfind('/') + 1);
        if (thumb) n.mn = base + "//", n.toks.erase(n.toks.begin());
    }
    if (base == "LDM" || base == "STM") {
        std::string suf = m->substr(m->find('/') + 1);
        suf = suf.substr(0, suf.find('/'));
        if (suf.empty() || suf == "FD" || suf == "EA")   // stack aliases
            n.mn = base + "/" + (suf.empty() ? "IA" : base == "LDM" ? (suf == "FD" ? "IA" : "DB") : (suf == "FD" ? "DB" : "IA")) +
                   m->substr(m->rfind('/'));
    }
    (void)comment;
    return thumb ? n : armShiftAsMove(n);
}

DiffSetup armSetup() {
    return setup("disArm", "armv4", false, 0, "-M reg-names-raw", 4, armOurs,
                 [](std::string mn, std::string ops, uint32_t a) { return armPeer(mn, ops, a, false); });
}

}  // namespace

TEST(DisArmPeer, CompiledCodeAgreesWithObjdump) {
    ASSERT_TRUE(havePeers({"arm-linux-gnueabi-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    for (const char *flags : {"-O2 -marm -march=armv4", "-O0 -marm -march=armv4",
                              "-Os -marm -march=armv4t"}) {
        Bytes code = compileText("arm-linux-gnueabi-gcc", flags, kSource);
        differential(armSetup(), code, 0x8000, flags, 0.1);
    }
}

TEST(DisArmPeer, GeneratedWordsAgreeWithObjdump) {
    ASSERT_TRUE(havePeers({"arm-linux-gnueabi-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    Bytes code = compileText("arm-linux-gnueabi-gcc", "-O2 -marm -march=armv4", kSource);
    differential(armSetup(), mutate(code, 0x000fffff, false, 4000, 3), 0x20000, "operands", 0.4, true);
    differential(armSetup(), mutate(code, 0x01ffffff, false, 4000, 4), 0x20000, "opcodes", 0.4, true);
    differential(armSetup(), mutate(code, 0x000fffff | 0xf0000000u, false, 4000, 5), 0x20000,
                 "conditions", 0.4, true);
}

namespace {

// Thumb: objdump's unified syntax sets flags explicitly ("movs", "adds"),
// repeats the destination ("adds r0, r0, #1"), names sp-relative forms with
// "sp" and calls negation "rsbs ... #0"; we print the older forms.
// Two-operand forms "op rd, x" are "op rd, rd, x" in both texts; a shift
// by an immediate 0 is a move.
Norm thumbThree(Norm n, bool immediate) {
    std::string base = n.mn.substr(0, n.mn.find('/'));
    if (isIn({"LSL", "LSR", "ASR", "ADD", "SUB"}, base) && n.toks.size() == 2 && n.toks[0].num)
        n.toks.insert(n.toks.begin(), n.toks[0]);
    if (base == "LSL" && immediate && n.toks.size() == 3 && n.toks[2].num && n.toks[2].v == 0) {
        n.mn = "MOV//";
        n.toks.pop_back();
    }
    return armShiftAsMove(n);
}

std::optional<Norm> thumbOurs(std::string mn, std::string ops) {
    if (mn == "first" || mn == "second" || mn == "Undefined") return std::nullopt;
    if (mn == "LDSB" || mn == "LDSH") mn = "LDRS" + mn.substr(3);
    if (mn == "ADR") return std::nullopt;   // objdump: add rd, pc, #imm
    auto n = armOurs(mn, ops);
    if (!n) return n;
    return thumbThree(*n, ops.find('#') != std::string::npos);
}

std::optional<Norm> thumbPeer(std::string mn, std::string ops, uint32_t addr) {
    std::string u = upper(mn);
    if (u.size() > 2 && (u.compare(u.size() - 2, 2, ".N") == 0 || u.compare(u.size() - 2, 2, ".W") == 0))
        u.resize(u.size() - 2);
    // Flag-setting "s" of the unified syntax: Thumb data operations always set flags.
    static const std::vector<std::string> flagOps = {"MOVS", "ADDS", "SUBS", "LSLS", "LSRS", "ASRS",
        "ANDS", "EORS", "ADCS", "SBCS", "RORS", "MULS", "BICS", "MVNS", "ORRS", "RSBS", "NEGS"};
    bool flags = isIn(flagOps, u);
    if (flags) u.pop_back();
    if (u == "RSB") {   // rsbs rd, rm, #0 is NEG rd, rm
        auto pos = ops.rfind(", #0");
        if (pos != std::string::npos) ops = ops.substr(0, pos);
        u = "NEG";
    }
    auto n = armPeer(u, ops, addr, true);
    if (!n) return n;
    std::string base = n->mn.substr(0, n->mn.find('/'));
    if (flags && base == "ADD" && n->toks.size() == 3 && n->toks[2].num && n->toks[2].v == 0 &&
        ops.find('#') != std::string::npos) {   // adds rd, rs, #0 is our MOV rd, rs
        n->mn = "MOV//";
        n->toks.pop_back();
    }
    return thumbThree(*n, ops.find('#') != std::string::npos);
}

DiffSetup thumbSetup() {
    return setup("disArmThumb", "armv4t", false, 0, "-M reg-names-raw,force-thumb", 2, thumbOurs, thumbPeer);
}

}  // namespace

TEST(DisThumbPeer, CompiledCodeAgreesWithObjdump) {
    ASSERT_TRUE(havePeers({"arm-linux-gnueabi-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    for (const char *flags : {"-O2 -mthumb -march=armv4t", "-O0 -mthumb -march=armv4t",
                              "-Os -mthumb -march=armv5t"}) {
        Bytes code = compileText("arm-linux-gnueabi-gcc", flags, kSource);
        differential(thumbSetup(), code, 0x8000, flags, 0.1);
    }
}

TEST(DisThumbPeer, GeneratedHalfwordsAgreeWithObjdump) {
    ASSERT_TRUE(havePeers({"arm-linux-gnueabi-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    Bytes code = compileText("arm-linux-gnueabi-gcc", "-O2 -mthumb -march=armv4t", kSource);
    // The low eleven bits of each halfword: the format (top five bits) stays.
    Bytes words = mutate(code, 0x07ff07ff, false, 4000, 6);
    // objdump also knows the later "it" prefix (0xbfxx), which would put the
    // following halfwords under a condition; leave it out.
    for (size_t i = 0; i + 1 < words.size(); i += 2)
        if (words[i + 1] == 0xbf) words[i + 1] = 0x46, words[i] = 0xc0;
    differential(thumbSetup(), words, 0x20000, "operands", 0.3, true);
}

// ---------------------------------------------------------------- MIPS
// Differences by design: "liu" is our name for ori with rs zero (objdump:
// li), "dmove" for daddu with rt zero (objdump: move); objdump prints the
// shift amount in hexadecimal, we in decimal (values compare equal). System
// coprocessor registers are named differently and are not compared; the
// second code of "break" is the whole 20-bit field with us.
namespace {

std::optional<Tok> mipsTok(const std::string &t) {
    static const std::vector<std::string> regs = {
        "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
        "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "s8", "ra"};
    int64_t v;
    if (parseNum(t, &v)) return numTok(v);
    for (size_t i = 0; i < regs.size(); i++)
        if (t == regs[i] || (t == "fp" && i == 30)) return numTok((int64_t)i);
    if (t.compare(0, 2, "$f") == 0 && parseNum(t.substr(2), &v)) return numTok(100 + v);
    return std::nullopt;
}

std::optional<Norm> mipsOurs(std::string mn, std::string ops) {
    if (mn == "reserved" || mn == ".word") return std::nullopt;
    if (mn == "bgez" && ops.compare(0, 5, "zero,") == 0) {   // objdump: b
        mn = "b";
        ops = ops.substr(5);
    }
    if (mn == "liu") mn = "li";
    if (mn == "dmove") mn = "move";
    auto t = tokens(ops, ",()", mipsTok);
    if (!t) return std::nullopt;
    return Norm{mn, *t};
}

std::optional<Norm> mipsPeer(std::string mn, std::string ops, uint32_t) {
    // Generic coprocessor operations: objdump has no e, q, w and l arithmetic.
    if (mn == ".word" || mn.empty() || mn == "c0" || mn == "c1" || mn == "c2") return std::nullopt;
    auto t = tokens(ops, ",()", mipsTok);
    if (!t) return std::nullopt;
    auto isZero = [&](size_t i) { return t->size() > i && (*t)[i].num && (*t)[i].v == 0; };
    // "div zero,rs,rt" is the assembler's form of our "div rs,rt".
    if ((mn == "div" || mn == "divu" || mn == "ddiv" || mn == "ddivu") && t->size() == 3 && isZero(0))
        t->erase(t->begin());
    // Trap codes that we leave out.
    if (isIn({"tge", "tgeu", "tlt", "tltu", "teq", "tne"}, mn) && t->size() == 3) t->pop_back();
    // addu/or/daddu with rs zero are moves with us.
    if ((mn == "addu" || mn == "or") && t->size() == 3 && isZero(1)) {
        t->erase(t->begin() + 1);
        mn = "move";
    }
    if (mn == "nor" && t->size() == 3 && isZero(2)) {   // our "not"
        t->pop_back();
        mn = "not";
    }
    // break code1,code2: we show bits 25-16 and then bits 25-6 as one number.
    if (mn == "break" && t->size() == 2) (*t)[1].v |= (*t)[0].v << 10;
    return Norm{mn, *t};
}

DiffSetup mipsSetup(bool big) {
    return setup("disMips", "mips:4000", big, big ? 0 : 1, "", 4, mipsOurs, mipsPeer);
}

}  // namespace

TEST(DisMipsPeer, CompiledCodeAgreesWithObjdumpInBothByteOrders) {
    ASSERT_TRUE(havePeers({"mips-linux-gnu-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    for (bool big : {true, false}) {
        for (const char *flags : {"-O2", "-O0", "-Os -msoft-float"}) {
            std::string f = std::string(flags) + " -march=mips3 -mabi=32 -mno-abicalls -fno-pic -G0" +
                            (big ? " -EB" : " -EL");
            Bytes code = compileText("mips-linux-gnu-gcc", f, kSource, big ? "" : "");
            differential(mipsSetup(big), code, 0x80020000, f.c_str());
        }
    }
}

TEST(DisMipsPeer, GeneratedWordsAgreeWithObjdump) {
    ASSERT_TRUE(havePeers({"mips-linux-gnu-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    Bytes code = compileText("mips-linux-gnu-gcc", "-O2 -march=mips3 -mabi=32 -mno-abicalls -fno-pic -G0", kSource);
    // Registers; then the low half (immediates, shift amounts, functions).
    differential(mipsSetup(true), mutate(code, 0x03fff800, true, 4000, 7), 0x80020000, "registers", 0.3, true);
    differential(mipsSetup(true), mutate(code, 0x0000ffff, true, 4000, 8), 0x80020000, "low half", 0.6, true);
    // The same words in the other byte order.
    Bytes le = mutate(code, 0x03fff800, true, 4000, 7);
    for (size_t i = 0; i + 3 < le.size(); i += 4) std::reverse(le.begin() + i, le.begin() + i + 4);
    differential(mipsSetup(false), le, 0x80020000, "fields, little-endian", 0.3, true);
}

// ---------------------------------------------------------------- SPARC
// Differences by design: we show a sethi/or (or sethi/ld...) pair as the
// whole address in "%hi (...)" and "%lo (...)" (compared here by their high
// 22 and low 10 bits); our address printer writes "_0x%08x" and
// "rs1 - magnitude"; objdump uses more synthetic names (inc, dec, bset, ...)
// which are rewritten to the instructions they stand for. Lines that
// objdump annotates with "!" (its own folding of sethi pairs) are not
// compared.
namespace {

std::optional<Tok> sparcTok(const std::string &t0) {
    static const std::map<std::string, int> named = {{"%sp", 14}, {"%fp", 30}};
    std::string t = t0;
    int64_t v;
    if (t.compare(0, 1, "_") == 0) t = t.substr(1);
    if (parseNum(t, &v)) return numTok(v);
    auto it = named.find(t);
    if (it != named.end()) return numTok(it->second);
    if (t.size() == 3 && t[0] == '%' && strchr("goli", t[1]) && isdigit((unsigned char)t[2])) {
        int base = t[1] == 'g' ? 0 : t[1] == 'o' ? 8 : t[1] == 'l' ? 16 : 24;
        return numTok(base + (t[2] - '0'));
    }
    if (t.compare(0, 2, "%f") == 0 && parseNum(t.substr(2), &v)) return numTok(100 + v);
    if (t.compare(0, 2, "%c") == 0 && parseNum(t.substr(2), &v)) return numTok(200 + v);
    if (t[0] == '%') return nameTok(t);
    return std::nullopt;
}

std::string sparcCanonName(std::string mn) {
    static const std::map<std::string, std::string> same = {
        {"blu", "bcs"}, {"bgeu", "bcc"}, {"bnz", "bne"}, {"bz", "be"}, {"ba", "b"},
        {"fbnz", "fbne"}, {"fbz", "fbe"}, {"fba", "fb"}, {"cba", "cb"}, {"tz", "te"},
        {"tnz", "tne"}, {"tlu", "tcs"}, {"tgeu", "tcc"}, {"t", "ta"}, {"wrasr", "wr"},
        {"rdasr", "rd"}, {"pwr", "wr"}};
    std::string annul;
    size_t comma = mn.find(',');
    if (comma != std::string::npos) annul = mn.substr(comma), mn = mn.substr(0, comma);
    auto it = same.find(mn);
    return (it == same.end() ? mn : it->second) + annul;
}

// Zeros (%g0 and immediate 0) are left out of the operand lists: the two
// sides omit different ones.
std::vector<Tok> sparcNoZeros(std::vector<Tok> t) {
    std::vector<Tok> out;
    for (auto &k : t)
        if (!(k.num && k.v == 0)) out.push_back(k);
    return out;
}

std::optional<Norm> sparcOurs(std::string mn, std::string ops) {
    // The "%lo" half shows the whole address: checked by the table tests.
    if (mn == ".word" || ops.find("%lo") != std::string::npos) return std::nullopt;
    static const std::regex hi(R"(%hi \(_0x([0-9a-f]+)\))"), lo(R"(%lo \(_0x([0-9a-f]+)\))");
    std::smatch m;
    if (std::regex_search(ops, m, hi))
        ops = m.prefix().str() + std::to_string(std::stoul(m[1], nullptr, 16) & ~0x3ffu) + m.suffix().str();
    if (std::regex_search(ops, m, lo))
        ops = m.prefix().str() + std::to_string(std::stoul(m[1], nullptr, 16) & 0x3ffu) + m.suffix().str();
    ops = std::regex_replace(ops, std::regex(" - _0x"), " + -0x");
    auto t = tokens(ops, ",[] +", sparcTok);
    if (!t) return std::nullopt;
    if (mn == "mov" && !t->empty() && !t->back().num) mn = "wr";   // mov to %y, %psr ...
    if (mn == "mov" && t->size() == 2 && (*t)[0].num && (*t)[0].v == 0 && ops[0] == '0')
        mn = "clr";   // or %g0, 0, rd
    if (mn == "or" && ((t->size() == 3 && (*t)[1].num && (*t)[1].v == 0) || t->size() == 2))
        mn = "mov";   // or rs1, 0, rd and or rs1, %g0, rd
    return Norm{sparcCanonName(mn), sparcNoZeros(*t)};
}

std::optional<Norm> sparcPeer(std::string mn, std::string ops, uint32_t) {
    if (mn.empty() || mn[0] == '.' || mn == "unknown" || ops.find('!') != std::string::npos)
        return std::nullopt;
    static const std::regex hi(R"(%hi\((-?0x[0-9a-f]+|\d+)\))");
    ops = std::regex_replace(ops, hi, "$1");
    auto t = tokens(ops, ",[] +", sparcTok);
    if (!t) return std::nullopt;
    // Synthetic names of objdump that we print as the instruction itself.
    if (mn == "inc" || mn == "dec" || mn == "inccc" || mn == "deccc") {
        Tok amount = t->size() == 2 ? (*t)[0] : numTok(1);
        Tok rd = t->back();
        std::string base = mn.compare(0, 3, "inc") == 0 ? "add" : "sub";
        mn = base + (mn.size() == 5 ? "cc" : "");
        *t = {rd, amount, rd};
    } else if ((mn == "bset" || mn == "bclr" || mn == "btog") && t->size() == 2) {
        mn = mn == "bset" ? "or" : mn == "bclr" ? "andn" : "xor";
        *t = {(*t)[1], (*t)[0], (*t)[1]};
    }
    if (mn == "restore" && t->size() == 3) t->pop_back();   // we leave out rd
    if (mn == "sethi" && ops.size() >= 3 && ops.compare(ops.size() - 3, 3, "%g0") == 0)
        return Norm{"nop", {}};   // every sethi to %g0 is a nop with us
    // Register forms that we name by their synthetic instruction.
    std::vector<std::string> parts;
    for (size_t a = 0, b; a <= ops.size(); a = b + 1) {
        b = ops.find(',', a);
        if (b == std::string::npos) b = ops.size();
        parts.push_back(strip(ops.substr(a, b - a)));
    }
    if ((mn == "sub" || mn == "subcc") && parts.size() == 3 && parts[0] == "%g0" && parts[1][0] == '%')
        mn = mn == "sub" ? "neg" : "negcc";
    if ((mn == "xnor" || mn == "xnorcc") && parts.size() == 3 && parts[1] == "%g0")
        mn = mn == "xnor" ? "not" : "notcc";
    // objdump's coprocessor operations read as memory operands; not compared.
    if (mn == "cpop1" || mn == "cpop2") return std::nullopt;
    if (mn == "unimp" && t->size() == 1) t->front().v &= 0x3fffff;   // the 22-bit constant
    // A trap number counts modulo 128 (we show the low seven bits).
    static const std::vector<std::string> traps = {"tn", "te", "tz", "tle", "tl", "tleu", "tcs",
        "tlu", "tneg", "tvs", "ta", "t", "tne", "tnz", "tg", "tge", "tgu", "tcc", "tgeu", "tpos", "tvc"};
    std::string lastWord = ops.substr(ops.find_last_of(" ,") == std::string::npos ? 0 : ops.find_last_of(" ,") + 1);
    if (isIn(traps, mn) && !t->empty() && t->back().num && !lastWord.empty() && lastWord[0] != '%')
        t->back().v &= 0x7f;
    // "std %g0, [...]" is our "clrd [...]".
    if ((mn == "std" || mn == "stda") && parts.size() >= 2 && parts[0] == "%g0") {
        mn = mn == "std" ? "clrd" : "clrda";
        t->erase(t->begin());
    }
    for (auto &k : *t)   // registers of the later 64-bit numbering
        if (k.num && k.v >= 132 && k.v < 200) return std::nullopt;
    return Norm{sparcCanonName(mn), sparcNoZeros(*t)};
}

DiffSetup sparcSetup() { return setup("disSparc", "sparc", true, 0, "", 4, sparcOurs, sparcPeer); }

}  // namespace

TEST(DisSparcPeer, CompiledCodeAgreesWithObjdump) {
    ASSERT_TRUE(havePeers({"sparc64-linux-gnu-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    for (const char *flags : {"-O2", "-O0", "-Os -msoft-float"}) {
        std::string f = std::string(flags) + " -m32 -mcpu=v8 -fno-pic";
        Bytes code = compileText("sparc64-linux-gnu-gcc", f, kSource);
        differential(sparcSetup(), code, 0x40000000, f.c_str(), 0.15);
    }
}

TEST(DisSparcPeer, GeneratedWordsAgreeWithObjdump) {
    ASSERT_TRUE(havePeers({"sparc64-linux-gnu-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    Bytes code = compileText("sparc64-linux-gnu-gcc", "-O2 -m32 -mcpu=v8 -fno-pic", kSource);
    // The register fields; then the immediates (objdump refuses register
    // forms whose unused bits 12-5 are set, so those are left alone).
    differential(sparcSetup(), mutate(code, 0x3e07c01f, true, 4000, 9), 0x40000000, "registers", 0.3, true);
    differential(sparcSetup(), mutate(code, 0x00001fff, true, 4000, 10), 0x40000000, "immediates", 0.6, true);
}

// ---------------------------------------------------------------- 680x0
// objdump prints the MIT syntax ("movel %a2@(8),%d1"), we print Motorola
// syntax ("MOVE.L (0x8,A2),D1"), so operands are compared as multisets of
// registers, numbers and the pre-decrement/post-increment markers; the
// size letter is compared where we print one. Differences by design: our
// floating-point conditional instructions carry no condition (FB, FS, ...),
// FBcc shows its displacement where objdump shows the target, index scale
// and size letters are not compared, and PC-relative operands (objdump
// shows the target address) are not compared.
namespace {

std::optional<std::vector<Tok>> m68kTokens(std::string ops, bool mit) {
    std::vector<Tok> out;
    if (mit) {
        ops = std::regex_replace(ops, std::regex("%fp(?![0-7a-z])"), "%a6");
        ops = std::regex_replace(ops, std::regex("%sp"), "%a7");
        if (ops.find("#0e") != std::string::npos) return std::nullopt;   // floating-point literal
        ops = std::regex_replace(ops, std::regex(R"(\{#-?\d+\})"), "");   // k-factor, not shown by us
        // Memory-indirect and base-suppressed index forms read differently.
        if (ops.find(")@(") != std::string::npos || ops.find("@(") == 0 ||
            ops.find(",@(") != std::string::npos)
            return std::nullopt;
        // Displacements of index forms "@(d,Xn...)" and of the long forms
        // are hexadecimal without a prefix (64-bit when negative); plain
        // 16-bit "@(d)" ones are decimal.
        static const std::regex hexDisp(R"(@\(([0-9a-f]+(?=,)|[0-9a-f]*[a-f][0-9a-f]*|[0-9]{6,}))");
        std::smatch hm;
        std::string rebuilt;
        while (std::regex_search(ops, hm, hexDisp)) {
            int64_t v = (int64_t)std::stoull(hm[1], nullptr, 16);
            rebuilt += hm.prefix().str() + "@(" + std::to_string(v);
            ops = hm.suffix();
        }
        ops = rebuilt + ops;
    }
    // Register ranges become the registers one by one (a range may run on
    // from the data into the address registers: "%d7-%a0").
    static const std::regex range(R"((%?)([dDaA])([0-7])-%?([dDaA])([0-7]))");
    static const std::regex frange(R"((%?)([fF][pP]?)([0-7])-%?[fF][pP]?([0-7]))");
    std::smatch m;
    std::string expanded;
    while (std::regex_search(ops, m, range)) {
        expanded += m.prefix();
        auto idx = [](const std::string &bank, const std::string &n) {
            return (toupper((unsigned char)bank[0]) == 'A' ? 8 : 0) + std::stoi(n);
        };
        for (int r = idx(m[2], m[3]); r <= idx(m[4], m[5]); r++)
            expanded += m[1].str() + (m[1].str().empty() ? (r < 8 ? "D" : "A") : (r < 8 ? "d" : "a")) +
                        std::to_string(r & 7) + "/";
        ops = m.suffix();
    }
    ops = expanded + ops;
    expanded.clear();
    while (std::regex_search(ops, m, frange)) {
        expanded += m.prefix();
        for (int r = std::stoi(m[3]); r <= std::stoi(m[4]); r++)
            expanded += m[1].str() + m[2].str() + std::to_string(r) + "/";
        ops = m.suffix();
    }
    ops = expanded + ops;
    static const std::regex tok(
        R"(%fp[0-7]|%[a-z]+[0-7]?|\b[DAF][0-7]\b|\bPC\b|\b(SR|CCR|USP|SFC|DFC|CACR|VBR|MSP|ISP|FPCR|FPSR|FPIAR|TC|SRP|CRP|MMUSR|URP|TT0|TT1|ITT0|ITT1|DTT0|DTT1)\b|#?-?0x[0-9a-fA-F]+|#0[0-9a-fA-F]+|#?-?\d+|@-|@\+|-\(|\)\+|\*\d|:[wl]:\d)");
    for (auto it = std::sregex_iterator(ops.begin(), ops.end(), tok); it != std::sregex_iterator(); ++it) {
        std::string t = it->str();
        int64_t v;
        if (t == "@-" || t == "-(") out.push_back(nameTok("-"));
        else if (t == "@+" || t == ")+") out.push_back(nameTok("+"));
        else if (t[0] == '*' || t[0] == ':') {
            int scale = t.back() - '0';
            if (scale != 1) out.push_back(numTok(scale));
        } else if (t[0] == '%') {
            std::string r = upper(t.substr(1));
            if (r == "SP") r = "A7";
            else if (r == "FP") r = "A6";
            else if (r.size() == 3 && r.compare(0, 2, "FP") == 0 && isdigit((unsigned char)r[2])) r = "F" + r.substr(2);
            if (r == "PC" || r == "ZPC") return std::nullopt;   // PC-relative: objdump shows the target
            out.push_back(nameTok(r));
        } else if (t.compare(0, 2, "#0") == 0 && t.size() > 2 && t[2] != 'x') {
            // "#%#x%04x" with a zero high word: the digits are hexadecimal.
            out.push_back(numTok((int64_t)std::stoull(t.substr(1), nullptr, 16)));
        } else if (parseNum(t[0] == '#' ? t.substr(1) : t, &v)) {
            out.push_back(numTok(v));
        } else {
            if (t == "PC") return std::nullopt;
            out.push_back(nameTok(t));
        }
    }
    // Zero displacements are shown by one side and left out by the other.
    std::vector<Tok> kept;
    for (auto &k : out)
        if (!(k.num && k.v == 0)) kept.push_back(k);
    out = kept;
    return out;
}

const std::vector<std::string> &m68kBases() {
    static const std::vector<std::string> b = [] {
        std::vector<std::string> v = {
            "divu", "divs", "divul", "divsl", "mulu", "muls", "ori", "andi", "eori", "subi", "addi", "cmpi",
            "cas", "cas2", "chk2", "cmp2", "moves", "fmove", "fmovem", "fmovecr", "fint", "fintrz", "fsqrt",
            "fabs", "fneg", "fadd", "fsub", "fmul", "fdiv", "fcmp", "ftst", "fsmove", "fdmove", "fsadd",
            "fdadd", "fssub", "fdsub", "fsmul", "fdmul", "fsdiv", "fddiv", "fsneg", "fdneg", "fssqrt",
            "fdsqrt", "fsave", "frestore", "cinvl", "cinvp", "cinva", "cpushl", "cpushp", "cpusha", "move16",
            "btst", "bchg", "bclr", "bset", "callm", "rtm", "reset", "nop", "stop", "rte", "rtd", "rts",
            "trapv", "rtr", "movec", "bfchg", "bfclr", "bfset", "bftst", "bfextu", "bfexts", "bfffo",
            "bfins", "link", "unlk", "swap", "bkpt", "ext", "extb", "trap", "move", "movea", "movep", "moveq",
            "movem", "nbcd", "pea", "tas", "jsr", "jmp", "asr", "asl", "lsr", "lsl", "roxr", "roxl", "ror",
            "rol", "cmpm", "exg", "sbcd", "abcd", "pack", "unpk", "subx", "addx", "negx", "clr", "neg", "not",
            "tst", "bra", "bsr", "chk", "lea", "sub", "suba", "cmp", "cmpa", "add", "adda", "addq", "subq",
            "or", "eor", "and", "illegal", "ftwotox", "ftentox", "fetox", "fetoxm1", "flogn", "flognp1",
            "flog10", "flog2", "fcosh", "fsinh", "ftanh", "fatan", "fatanh", "fasin", "facos", "fcos",
            "fsin", "ftan", "fgetexp", "fgetman", "fmod", "frem", "fscale", "fsgldiv", "fsglmul",
            "fsincos"};
        const char *conds[] = {"t", "f", "hi", "ls", "cc", "cs", "ne", "eq", "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};
        for (const char *c : conds) {
            v.push_back(std::string("db") + c);
            v.push_back(std::string("s") + c);
            v.push_back(std::string("trap") + c);
            if (strcmp(c, "t") && strcmp(c, "f")) v.push_back(std::string("b") + c);
        }
        return v;
    }();
    return b;
}

std::optional<Norm> m68kOurs(std::string mn, std::string ops) {
    if (mn == "DC.W") return std::nullopt;
    std::string size;
    size_t dot = mn.find('.');   // names of six letters and more run into the size
    if (dot != std::string::npos) {
        ops = mn.substr(dot) + " " + ops;
        mn = mn.substr(0, dot);
    }
    if (ops.size() >= 2 && ops[0] == '.' && isalpha((unsigned char)ops[1])) {
        size = std::string(1, (char)tolower((unsigned char)ops[1]));
        ops = ops.substr(2);
    }
    std::string base = mn;
    for (auto &ch : base) ch = (char)tolower((unsigned char)ch);
    if (base == "ill") base = "illegal";
    // Control registers without a name print nothing with us.
    if (base == "movec" && (strip(ops).front() == ',' || strip(ops).back() == ',')) return std::nullopt;
    // MOVEP displacements are hexadecimal without a prefix.
    static const std::regex movep(R"((^|,)\s*([0-9a-f]+)\(A)");
    if (base == "movep") ops = std::regex_replace(ops, movep, "$1 0x$2(A");
    auto t = m68kTokens(ops, false);
    if (!t) return std::nullopt;
    if (!size.empty()) t->insert(t->begin(), nameTok("size:" + size));
    return Norm{base, *t};
}

// Floating-point condition suffixes, which our names leave out.
bool fpCond(const std::string &c) {
    static const std::vector<std::string> conds = {
        "f", "eq", "ogt", "oge", "olt", "ole", "ogl", "or", "un", "ueq", "ugt", "uge", "ult", "ule", "ne",
        "t", "sf", "seq", "gt", "ge", "lt", "le", "gl", "gle", "ngle", "ngl", "nle", "nlt", "nge", "ngt",
        "sne", "st"};
    return isIn(conds, c);
}

std::optional<Norm> m68kPeer(std::string mn, std::string ops, uint32_t addr) {
    if (mn.empty() || mn[0] == '.') return std::nullopt;
    if (mn == "dbra") mn = "dbf";
    // Memory-management coprocessor branches: we show the displacement.
    if (mn.compare(0, 2, "pb") == 0 || mn.compare(0, 3, "pdb") == 0 || mn.compare(0, 5, "ptrap") == 0)
        return std::nullopt;
    if (mn == "fnop") return Norm{"fb", {nameTok("size:w"), numTok(0)}};
    std::string base = mn, size;
    const auto &bases = m68kBases();
    if (!isIn(bases, base) && base.size() > 1 && strchr("bwlsxpd", base.back()) &&
        isIn(bases, base.substr(0, base.size() - 1))) {
        size = base.substr(base.size() - 1);
        base.pop_back();
    }
    // Conditional floating-point instructions: the condition goes.
    for (const char *pre : {"ftrap", "fdb", "fb", "fs"}) {
        std::string p = pre;
        if (base.compare(0, p.size(), p) != 0 || isIn(bases, base)) continue;
        std::string rest = base.substr(p.size());
        if (!rest.empty() && strchr("wl", rest.back()) && fpCond(rest.substr(0, rest.size() - 1)))
            size = rest.substr(rest.size() - 1), rest.pop_back();
        if (fpCond(rest)) {
            base = p;
            break;
        }
    }
    if (base == "fdb" || base == "ftrap") return std::nullopt;
    auto t = m68kTokens(ops, true);
    if (!t) return std::nullopt;
    if (base == "fb" && t->size() == 1 && t->front().num)   // target -> displacement
        t->front().v = t->front().v - (int64_t)(addr + 2);
    if (!size.empty()) t->insert(t->begin(), nameTok("size:" + size));
    return Norm{base, *t};
}

DiffSetup m68kSetup() {
    DiffSetup s = setup("dis68k", "m68k:68040", true, 0, "", 2, m68kOurs, m68kPeer);
    s.unordered = true;
    s.checkSize = true;
    // Size letters are compared only where both sides print one (objdump
    // gives branches the displacement's size, we give some forms none).
    s.fixup = [](Norm &a, Norm &b) {
        auto sizeAt = [](Norm &n) {
            for (size_t i = 0; i < n.toks.size(); i++)
                if (!n.toks[i].num && n.toks[i].s.compare(0, 5, "size:") == 0) return (int)i;
            return -1;
        };
        int x = sizeAt(a), y = sizeAt(b);
        if (x >= 0 && y < 0) a.toks.erase(a.toks.begin() + x);
        if (y >= 0 && x < 0) b.toks.erase(b.toks.begin() + y);
    };
    return s;
}

}  // namespace

TEST(Dis68kPeer, CompiledCodeAgreesWithObjdump) {
    ASSERT_TRUE(havePeers({"m68k-linux-gnu-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    for (const char *flags : {"-O2 -m68020", "-O0 -m68000", "-Os -m68040", "-O2 -m68030 -msoft-float"}) {
        Bytes code = compileText("m68k-linux-gnu-gcc", flags, kSource);
        differential(m68kSetup(), code, 0x10000, flags, 0.1);
    }
}

// Generated 680x0 instructions: the first word of each instruction of real
// code with its effective-address field (bits 5-0) replaced at random and
// random extension words, each in a slot of its own padded with NOPs so
// that a length disagreement cannot shift the instructions after it.
TEST(Dis68kPeer, GeneratedInstructionsAgreeWithObjdump) {
    ASSERT_TRUE(havePeers({"m68k-linux-gnu-gcc", "objdump"})) << "a peer program is missing (run the setup script)";
    Bytes code = compileText("m68k-linux-gnu-gcc", "-O2 -m68040", kSource);
    std::vector<uint16_t> firsts;
    for (size_t off = 0; off + 2 <= code.size();) {
        Bytes b(code.begin() + off, code.end());
        firsts.push_back((uint16_t)(code[off] << 8 | code[off + 1]));
        off += run("dis68k", b).size;
    }
    std::mt19937 rng(11);
    Bytes gen;
    std::set<uint32_t> starts;
    for (int i = 0; i < 3000; i++) {
        starts.insert(0x20000 + (uint32_t)gen.size());
        uint16_t w = (uint16_t)((firsts[rng() % firsts.size()] & 0xffc0) | (rng() & 0x3f));
        std::vector<uint16_t> slot = {w};
        for (int k = 0; k < 5; k++) slot.push_back((uint16_t)rng());
        while (slot.size() < 24) slot.push_back(0x4e71);
        for (uint16_t x : slot) gen.push_back((uint8_t)(x >> 8)), gen.push_back((uint8_t)x);
    }
    // Only the first instruction of each slot is compared (the random words
    // after it are not instructions of their own).
    differential(m68kSetup(), gen, 0x20000, "effective addresses", 0.3, true, &starts);
}

// Random first words over the whole opcode space.
TEST(Dis68kPeer, RandomInstructionsAgreeWithObjdump) {
    ASSERT_TRUE(haveProgram("objdump")) << "objdump is missing (run the setup script)";
    std::mt19937 rng(12);
    Bytes gen;
    std::set<uint32_t> starts;
    for (int i = 0; i < 6000; i++) {
        starts.insert(0x20000 + (uint32_t)gen.size());
        std::vector<uint16_t> slot;
        for (int k = 0; k < 6; k++) slot.push_back((uint16_t)rng());
        // Room for the longest instruction starting at the last random word.
        while (slot.size() < 24) slot.push_back(0x4e71);
        for (uint16_t x : slot) gen.push_back((uint8_t)(x >> 8)), gen.push_back((uint8_t)x);
    }
    differential(m68kSetup(), gen, 0x20000, "random", 0.6, true, &starts);
}

// Random words over the whole encoding space of the fixed-length CPUs. Not
// every instruction can be compared: each row says how many are (80000
// random bytes from a fixed seed, so the count is exact for a given
// objdump) and why the rest cannot be. A count below a row's figure means
// a decoder stopped reading instructions it used to read right.
TEST(DisAllPeer, RandomWordsAgreeWithObjdump) {
    ASSERT_TRUE(haveProgram("objdump")) << "objdump is missing (run the setup script)";
    struct R {
        DiffSetup setup;
        int minCompared;
        const char *why;   // why the other instructions are not compared
    };
    std::vector<R> all = {
        {ppcSetup(), 13042,
         "of 20000 words, about 6500 are unassigned opcodes or forms with reserved bits set, "
         "which both sides print as data, and about 450 are invalid forms (lmw loading its "
         "own base register, ...) that objdump prints as data while we decode them"},
        {armSetup(), 12943,
         "of 20000 words, about 6500 are undefined encodings and the never (NV) condition "
         "space, which we decode by the older rules and objdump calls undefined, and about "
         "600 are coprocessor forms that objdump names for one coprocessor (cfldrd ...)"},
        {mipsSetup(true), 13824,
         "of 20000 words, about 2400 use opcodes that later revisions assigned (jalx, "
         "special2/3) and we print as reserved, about 1700 are generic coprocessor operations "
         "and words objdump prints as data, and about 2100 have reserved fields set that "
         "objdump ignores and we print as data"},
        {mipsSetup(false), 13706, "as big-endian MIPS, the same words in the other byte order"},
        {sparcSetup(), 10166,
         "of 20000 words, about 5100 are ones objdump, reading the 64-bit instruction set, "
         "calls unknown (state-register writes, unused bits set) while we decode them, and "
         "about 4700 have reserved or unused fields set and print as data with us"},
        {thumbSetup(), 30161,
         "of 38801 halfword instructions, about 5000 are BL halves and encodings we call "
         "undefined that objdump reads as later 16-bit (cbz, uxth) or 32-bit instructions, "
         "about 2300 are halves objdump took as part of a 32-bit instruction, and about 1200 "
         "end past the random bytes or give no listing line"},
    };
    uint32_t seed = 20;
    for (auto &r : all) {
        std::mt19937 rng(seed++);
        Bytes words(4 * 20000);
        for (auto &b : words) b = (uint8_t)rng();
        if (r.setup.plugin == "disArmThumb")   // no "it" prefixes (see above)
            for (size_t i = 0; i + 1 < words.size(); i += 2)
                if (words[i + 1] == 0xbf) words[i + 1] = 0x46, words[i] = 0xc0;
        DiffCounts n = differential(r.setup, words, 0x100000, r.setup.plugin.c_str(), 0.8, true);
        EXPECT_GE(n.compared, r.minCompared)
            << r.setup.plugin << " (" << (r.setup.bigEndian ? "big" : "little") << "-endian): "
            << n.str() << "\nnot compared because: " << r.why;
    }
}
