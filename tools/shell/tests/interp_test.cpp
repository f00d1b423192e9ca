// The C-expression interpreter through a host interface of the test's own:
// a small memory, a symbol table, and target routines that record their
// calls.  Each case is lines in, text out, the line status and what
// memory holds afterwards.
#include "interp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- the fake target ----
struct Sym {
    uint32_t value;
    int kind;            // SH_K_LVALUE for variables, functions by their address
    unsigned char type;  // 4 text, 6 data
    bool host = false;
};

std::map<uint32_t, uint8_t> mem;
std::map<std::string, Sym> syms;
std::vector<std::vector<uint32_t>> calls;   // every target call's words
std::vector<uint32_t> callKinds;             // and their kinds
std::vector<std::string> hostCalls;
uint32_t nextFree = 0x8000;
int stringsStored = 0;
bool evenDoubles = false;
bool littleTarget = false;

uint32_t word(uint32_t a)
{
    uint32_t w;
    uint8_t b[4] = {mem[a], mem[a + 1], mem[a + 2], mem[a + 3]};
    memcpy(&w, b, 4);   // cells are kept in host order in this memory
    return w;
}
void setWord(uint32_t a, uint32_t w)
{
    uint8_t b[4];
    memcpy(b, &w, 4);
    for (int i = 0; i < 4; i++)
        mem[a + i] = b[i];
}

void readCell(void *dst, uint32_t a, int size)
{
    if (size != 1 && size != 2 && size != 4 && size != 8)
        return;
    for (int i = 0; i < size; i++)
        static_cast<uint8_t *>(dst)[i] = mem[a + i];
}
void writeCell(uint32_t a, const void *src, int size)
{
    for (int i = 0; i < size; i++)
        mem[a + i] = static_cast<const uint8_t *>(src)[i];
}
int findC(const char *name, ShValue *rec, unsigned char *type)
{
    // A lookup the host cannot make (its target is unreachable): it says why.
    if (strcmp(name, "gone") == 0) {
        printf("host: target unreachable\n");
        return SH_LOOKUP_FAILED;
    }
    auto it = syms.find(name);
    if (it == syms.end())
        return -1;
    rec->kind = it->second.kind;
    rec->type = it->second.host ? SH_T_HOSTFN : SH_T_INT;
    rec->v.u = it->second.value;
    *type = it->second.type;
    return 0;
}
int notFound(const char *, ShValue *, unsigned char *) { return -1; }
uint32_t stringAlloc(const char *text)
{
    uint32_t a = nextFree;
    size_t n = strlen(text) + 1;
    for (size_t i = 0; i < n; i++)
        mem[a + i] = (uint8_t)text[i];
    nextFree += (uint32_t)(n + 7) & ~7u;
    stringsStored++;
    return a;
}
uint32_t symbolAdd(const char *name, int)
{
    uint32_t a = nextFree;
    nextFree += 8;
    syms[name] = {a, SH_K_LVALUE, 6};
    return a;
}
void addressPrint(uint32_t v, const char *prefix, const char *suffix)
{
    const std::pair<const std::string, Sym> *best = nullptr;
    for (auto &s : syms)
        if (!s.second.host && s.second.value != 0 && s.second.value <= v && v - s.second.value <= 4095 &&
            (!best || s.second.value > best->second.value))
            best = &s;
    if (!best)
        return;
    if (v == best->second.value)
        printf("%s%s%s", prefix, best->first.c_str(), suffix);
    else
        printf("%s%s + 0x%x%s", prefix, best->first.c_str(), v - best->second.value, suffix);
}
int noFirst(uint32_t) { return 0; }
uint32_t callInt(uint32_t addr, const uint32_t *args, uint32_t kinds)
{
    callKinds.push_back(kinds);
    calls.push_back(std::vector<uint32_t>(args, args + 10));
    calls.back().insert(calls.back().begin(), addr);
    uint32_t sum = 0;
    for (int i = 0; i < 10; i++)
        sum += args[i];
    return sum;
}
float callFloat(uint32_t addr, const uint32_t *args, uint32_t kinds) { return (float)callInt(addr, args, kinds); }
double callDouble(uint32_t addr, const uint32_t *args, uint32_t kinds)
{
    callInt(addr, args, kinds);
    return 2.5;
}
uint32_t hostCall(uint32_t handle, const uint32_t *args)
{
    hostCalls.push_back(std::to_string(handle) + ":" + std::to_string(args[0]));
    return 77;
}
int little() { return littleTarget; }
int even() { return evenDoubles; }

const HostInterface fake = {readCell,    writeCell,  findC,     notFound, notFound,
                            stringAlloc, symbolAdd,  addressPrint, noFirst, callInt,
                            callFloat,   callDouble, hostCall,  little,   even};

// Variables x (0x1000, int 10), a (0x1100), b (0x1104), d (0x1200); the
// next word after x holds a marker; f is a routine at 0x3000; cnt one at
// 0x3100; hf a host procedure (handle 5).
void resetTarget()
{
    mem.clear();
    syms = {{"x", {0x1000, SH_K_LVALUE, 6}},  {"a", {0x1100, SH_K_LVALUE, 6}},
            {"b", {0x1104, SH_K_LVALUE, 6}},  {"d", {0x1200, SH_K_LVALUE, 6}},
            {"f", {0x3000, SH_K_LVALUE, 4}},  {"cnt", {0x3100, SH_K_LVALUE, 5}},
            {"hf", {5, SH_K_RVALUE, 4, true}}, {"p", {0x1300, SH_K_LVALUE, 6}}};
    setWord(0x1000, 10);
    setWord(0x1004, 0x11111111);
    setWord(0x1100, 0x04030201);
    setWord(0x1104, 0x08070605);
    setWord(0x1300, 0x1100);
    calls.clear();
    hostCalls.clear();
    nextFree = 0x8000;
    stringsStored = 0;
    evenDoubles = false;
    littleTarget = false;
    interpreter_init(&fake);
    interpreter_print_set(1);
}

struct Outcome {
    std::string out;
    int status;
    int rc;
};
Outcome run(const std::string &line)
{
    testing::internal::CaptureStdout();
    Outcome r;
    r.rc = interpreter_eval_line(line.c_str(), -1, -1, -1, &r.status);
    fflush(stdout);
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

struct Case {
    const char *line;
    const char *out;
    int status;   // -1 for a failing line
};

void runTable(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        resetTarget();
        Outcome r = run(c.line);
        EXPECT_EQ(r.out, c.out) << "line: " << c.line;
        EXPECT_EQ(r.status, c.status) << "line: " << c.line;
        EXPECT_EQ(r.rc, c.status == -1 ? -1 : 0) << "line: " << c.line;
    }
}

TEST(Interp, NumbersCharactersAndStrings)
{
    runTable({
        {"012", "value = 10 = 0xa\n", 10},
        {"0x1F", "value = 31 = 0x1f\n", 31},
        {"$ff", "value = 255 = 0xff\n", 255},
        {"0", "value = 0 = 0x0\n", 0},
        {"09", "invalid number: 09\n", -1},
        {"0x", "invalid number: 0x\n", -1},
        {"0x1fz", "invalid number: 0x1fz\n", -1},
        {"12ab", "invalid number: 12a\n", -1},
        {"1.5e3", "invalid number: 1.5e\n", -1},
        {"1.2.3", "invalid number: 1.2.\n", -1},
        {"12.5", "value = 12.5\n", 0},
        {".5 + 1", "value = 1.5\n", 0},
        {". + 1", "value = 1\n", 0},                       // a lone point is 0.0
        {"'A'", "value = 65 = 0x41 = 'A'\n", 65},
        {"'\\101'", "value = 65 = 0x41 = 'A'\n", 65},
        {"'\\n'", "value = 10 = 0xa\n", 10},
        {"'ab'", "invalid char: 'ab'\n", -1},
        {"'a", "invalid char: 'a\n", -1},
        {"\"abc", "invalid string: \"abc\n", -1},
        {"1 /* open comment", "value = 1 = 0x1\n", 1},
        {"1 /* shut */ + 2", "value = 3 = 0x3\n", 3},
        {"1 \x80 2", "value = 1 = 0x1\nsyntax error\n", -1},                 // bytes 128-255 are tokens
        {"\"hi\"", "value = 32768 = 0x8000\n", 32768},      // stored, its address printed
    });
}

TEST(Interp, OperatorsPrecedenceAndWrapping)
{
    runTable({
        {"2 + 3 * 4", "value = 14 = 0xe\n", 14},
        {"(2 + 3) * 4", "value = 20 = 0x14\n", 20},
        {"10 - 2 - 3", "value = 5 = 0x5\n", 5},
        {"1 << 33", "value = 2 = 0x2\n", 2},                      // counts modulo 32
        {"-8 >> 1", "value = -4 = 0xfffffffc\n", -4},
        {"0x7fffffff + 1", "value = -2147483648 = 0x80000000\n", INT32_MIN},
        {"0x10000 * 0x10000", "value = 0 = 0x0\n", 0},
        {"0x80000000 / -1", "value = -2147483648 = 0x80000000\n", INT32_MIN},
        {"0x80000000 % -1", "value = 0 = 0x0\n", 0},
        {"7 / 0", "division by zero\nvalue = 7 = 0x7\n", 7},
        {"7 % 0", "division by zero\nvalue = 7 = 0x7\n", 7},
        {"-7 % 4", "value = -3 = 0xfffffffd\n", -3},
        {"1 < 2 == 1", "value = 1 = 0x1\n", 1},
        {"~0 & 0xf0 | 1 ^ 3", "value = 242 = 0xf2\n", 242},
        {"!0 + !5", "value = 1 = 0x1\n", 1},
        {"3 > 2 ? 1 : 0 ? 2 : 3", "value = 1 = 0x1\n", 1},
        {"1.0 / 0.0", "value = inf\n", 0},
        {"1.0 % 2.0", "operands have incompatible types.\nvalue = 0\n", -1},
        {"(double) 16777217 == 16777216.0", "value = 0\n", 0},   // no trip through float
        {"(int) 2.9 + (int) -2.9", "value = 0 = 0x0\n", 0},
        {"(char) 300", "value = 44 = 0x2c = ','\n", 44},
        {"(short) 0x18000", "value = -32768 = 0xffff8000\n", -32768},
        {"(float) 0.1 == 0.1", "value = 0\n", 0},
        {"1; 2; 3", "value = 1 = 0x1\nvalue = 2 = 0x2\nvalue = 3 = 0x3\n", 3},
        {"1; q; 3", "value = 1 = 0x1\nundefined symbol: q\n", -1},
        {"zz + 1", "undefined symbol: zz\n", -1},
        // A lookup that could not be made is not an undefined symbol, and
        // no later lookup of the line is tried.
        {"gone + 1", "host: target unreachable\n", -1},
        {"1; gone; 3", "value = 1 = 0x1\nhost: target unreachable\n", -1},
        {"x + gone + gone", "host: target unreachable\n", -1},
        {"a, b", "a = 0x1100: value = 67305985 = 0x4030201\nsyntax error\n", -1},
    });
}

TEST(Interp, PlacesAssignmentsAndNewSymbols)
{
    runTable({
        {"x", "x = 0x1000: value = 10 = 0xa\n", 10},
        {"&x", "value = 4096 = 0x1000 = x\n", 4096},
        {"*0x1000", "x = 0x1000: value = 10 = 0xa\n", 10},
        {"p[1]", "a + 0x1 = 0x1101: value = 84148994 = 0x5040302\n", 0x05040302},
        {"p -> -1", "x + 0xff = 0x10ff: value = 50462976 = 0x3020100\n", 0x03020100},
        {"x = 1.5", "x = 0x1000: value = 1 = 0x1\n", 1},
        {"x += 2.5", "value = 12 = 0xc\n", 12},
        {"x++", "x = 0x1000: value = 11 = 0xb\n", 11},   // read after the change
        {"++x + 1", "value = 12 = 0xc\n", 12},
        {"-x++", "invalid application of 'address of' operator.\nbad assignment.\n", -1},
        {"1 ? x : b = 3",
         "invalid application of 'address of' operator.\nbad assignment.\nvalue = 10 = 0xa\n", -1},
        {"(double) d = 1.5", "d = 0x1200: value = 1.5\n", 0},
        {"y = 7", "new symbol \"y\" added to symbol table.\ny = 0x8000: value = 7 = 0x7\n", 7},
        {"z = 2.5", "new symbol \"z\" added to symbol table.\nz = 0x8000: value = 2.5\n", 0},
        {"y + 1 = 2", "undefined symbol: y\n", -1},
        {"gone = 7", "host: target unreachable\n", -1},   // no new symbol made
    });
    // What memory holds after the assignments that matter.
    resetTarget();
    run("x = 1.5");
    EXPECT_EQ(word(0x1000), 1u);
    EXPECT_EQ(word(0x1004), 0x11111111u);   // the next word untouched
    resetTarget();
    run("a = b = 5");
    EXPECT_EQ(word(0x1100), 5u);
    EXPECT_EQ(word(0x1104), 5u);
    resetTarget();
    run("(double) d = 1.5");
    double dv;
    uint8_t raw[8];
    for (int i = 0; i < 8; i++)
        raw[i] = mem[0x1200 + i];
    memcpy(&dv, raw, 8);
    EXPECT_EQ(dv, 1.5);
    resetTarget();
    run("x = 16777217; (double) d = x");
    for (int i = 0; i < 8; i++)
        raw[i] = mem[0x1200 + i];
    memcpy(&dv, raw, 8);
    EXPECT_EQ(dv, 16777217.0);
}

TEST(Interp, SkippedOperandsDoNothing)
{
    struct Skip {
        const char *line;
        const char *out;
        size_t calls;
        int strings;
        bool wCreated;
    };
    const Skip cases[] = {
        {"0 && cnt()", "value = 0 = 0x0\n", 0, 0, false},
        {"1 && cnt()", "value = 0 = 0x0\n", 1, 0, false},   // cnt() returns 0 here
        {"1 || cnt()", "value = 1 = 0x1\n", 0, 0, false},
        {"0 ? cnt() : 5", "value = 5 = 0x5\n", 0, 0, false},
        {"1 ? 5 : cnt()", "value = 5 = 0x5\n", 0, 0, false},
        {"0 ? 1 : cnt(7)", "value = 7 = 0x7\n", 1, 0, false},
        {"0 && (w = 5)", "value = 0 = 0x0\n", 0, 0, false},
        {"1 || f(\"s\")", "value = 1 = 0x1\n", 0, 0, false},
        {"0 && (x = 99)", "value = 0 = 0x0\n", 0, 0, false},
        {"(char) 256 ? 1 : 2", "value = 2 = 0x2\n", 0, 0, false},   // tested by value
        {"(short) 0x10000 || 0", "value = 0 = 0x0\n", 0, 0, false},
    };
    for (const Skip &c : cases) {
        resetTarget();
        Outcome r = run(c.line);
        EXPECT_EQ(r.out, c.out) << c.line;
        EXPECT_EQ(calls.size(), c.calls) << c.line;
        EXPECT_EQ(stringsStored, c.strings) << c.line;
        EXPECT_EQ(syms.count("w") != 0, c.wCreated) << c.line;
        EXPECT_EQ(word(0x1000), 10u) << c.line;
    }
}

TEST(Interp, CallsArgumentsAndHostProcedures)
{
    resetTarget();
    Outcome r = run("f 1, 2");
    EXPECT_EQ(r.out, "value = 3 = 0x3\n");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][0], 0x3000u);
    r = run("f");
    EXPECT_EQ(r.out, "value = 0 = 0x0\n");
    r = run("f; f 4");
    EXPECT_EQ(r.out, "value = 0 = 0x0\nvalue = 4 = 0x4\n");
    r = run("x = f");
    EXPECT_EQ(word(0x1000), 0x3000u);
    r = run("f = 3");
    EXPECT_EQ(r.status, -1);
    r = run("f(1, f(2, 3), 4)");
    EXPECT_EQ(r.out, "value = 10 = 0xa\n");
    EXPECT_EQ(calls.back()[2], 5u);   // the inner call's result in place

    calls.clear();
    r = run("f(1,2,3,4,5,6,7,8,9,10,11)");
    EXPECT_EQ(r.out, "warning: functions called from tarlo accept only 10 arguments.\n"
                     "value = 55 = 0x37 = '7'\n");
    r = run("f(1,2,3,4,5,6,7,8,9,10,11,12,13)");
    EXPECT_EQ(r.out, "too many arguments to functions.\n");
    EXPECT_EQ(r.status, -1);

    // Doubles take two words, high first on a big-endian target, starting
    // at an even word when the target wants them aligned; the call says
    // which words are what (two bits a word: 0 an int, 1 a double's first,
    // 3 no argument), so that the host can pass a double where the
    // routine's convention takes it.
    calls.clear();
    callKinds.clear();
    evenDoubles = true;
    r = run("(double ()) f(3, 2.5)");
    EXPECT_EQ(r.out, "value = 2.5\n");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][1], 3u);
    EXPECT_EQ(calls[0][2], 0u);
    EXPECT_EQ(calls[0][3], 0x40040000u);
    EXPECT_EQ(calls[0][4], 0u);
    EXPECT_EQ(callKinds[0], 0xdcu);   // int, fill, double (two words)
    evenDoubles = false;
    littleTarget = true;
    calls.clear();
    callKinds.clear();
    run("f(3, 2.5)");
    EXPECT_EQ(calls[0][2], 0u);
    EXPECT_EQ(calls[0][3], 0x40040000u);
    EXPECT_EQ(callKinds[0], 0x34u);   // int, double
    // A float goes as a double; integers alone give no kinds; a double
    // cut at the tenth word goes as the integer word it has become.
    run("f((float) 1.5, 7)");
    EXPECT_EQ(callKinds[1], 0xdu);
    run("f(1, 2, 3)");
    EXPECT_EQ(callKinds[2], 0u);
    run("f(1, 2, 3, 4, 5, 6, 7, 8, 9, 2.5)");
    EXPECT_EQ(callKinds[3], 0u);
    run("f(1, 2, 3, 4, 5, 6, 7, 8, 2.5)");
    EXPECT_EQ(callKinds[4], 0xd0000u);
    r = run("(char ()) f(0x1ff)");
    EXPECT_EQ(r.out, "value = -1 = 0xffffffff\n");

    r = run("hf 9");
    EXPECT_EQ(r.out, "value = 77 = 0x4d = 'M'\n");
    EXPECT_EQ(hostCalls, std::vector<std::string>{"5:9"});
    r = run("f(hf)");
    EXPECT_EQ(r.out, "A host function cannot be used as an argument.\n");
    EXPECT_EQ(r.status, -1);
}

TEST(Interp, LongLinesAndPrintingOff)
{
    resetTarget();
    // A line over the limit is refused whole: cut to its first part, it
    // would run as something else than was written.
    std::string longLine(1000, '1');
    Outcome r = run(longLine);
    EXPECT_EQ(r.out, "line too long: a line has at most 400 characters\n");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.status, -1);
    r = run("1 +" + std::string(395, ' ') + "2");   // 400 characters: the whole line
    EXPECT_EQ(r.out, "value = 3 = 0x3\n");
    std::string manyStrings;
    for (int i = 0; i < 13; i++)
        manyStrings += "\"abcdefghijklmnopqrstuvwxyz\";";
    r = run(manyStrings);
    EXPECT_EQ(r.rc, 0);

    r = run("");   // an empty line keeps the last value
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "");
    run("41 + 1");
    EXPECT_EQ(run("  ").status, 42);

    interpreter_print_set(0);
    r = run("1 + 2");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(interpreter_last_value(), 3);
    interpreter_print_set(1);
}

}  // namespace
