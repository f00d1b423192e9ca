// The engine program's own pieces: the rounding it defines in place of the
// maths library's, the libraries the built program asks for, the layout
// of its code and the start-up pages it gives back.
#include "../startpages.h"
#include "linkerpages.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" double ceil(double x) noexcept;

namespace {
uint64_t bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}
}  // namespace

TEST(EngineProgram, CeilGivesTheLibrarysAnswerForEveryKindOfValue)
{
    // The hash tables' bucket counts go through it, so every class of
    // value is checked to the bit: signed zeros, fractions either side of
    // zero, the last doubles with a fraction (below 2^52), whole numbers
    // beyond, the smallest values, infinities and NaN.
    // Called through its address: the compiler otherwise works a call
    // out in place and never reaches the function.
    double (*volatile round_up)(double) = &ceil;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in, out;
    } cases[] = {
        {0.0, 0.0},
        {-0.0, -0.0},
        {0.25, 1.0},
        {-0.25, -0.0},
        {1.0, 1.0},
        {1.5, 2.0},
        {-1.5, -1.0},
        {-2.0, -2.0},
        {11.000001, 12.0},
        {1024.0 / 0.75, 1366.0},
        {4503599627370495.5, 4503599627370496.0},
        {-4503599627370495.5, -4503599627370495.0},
        {4503599627370497.0, 4503599627370497.0},
        {9007199254740993.0, 9007199254740993.0},
        {1e300, 1e300},
        {-1e300, -1e300},
        {DBL_MIN, 1.0},
        {-DBL_MIN, -0.0},
        {DBL_TRUE_MIN, 1.0},
        {inf, inf},
        {-inf, -inf},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bits(round_up(c.in)), bits(c.out)) << c.in;
    }
    double r = round_up(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(r, r) << "NaN stays NaN";
}

TEST(EngineProgram, TheEngineAsksForNoMathsLibrary)
{
    // The engine's resident memory before a load counts every page of a
    // library it loads; the maths library's start-up alone was 0.3 MB.
    std::string cmd = std::string("readelf -d '") + celvane::test::program("kstrndb") + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << out;
    ASSERT_NE(out.find("(NEEDED)"), std::string::npos) << out;
    EXPECT_NE(out.find("[libc.so"), std::string::npos) << out;
    EXPECT_EQ(out.find("[libm.so"), std::string::npos) << out;
}

namespace {
std::string run(const std::string &cmd)
{
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return {};
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    pclose(p);
    return out;
}
}  // namespace

TEST(EngineProgram, TheFunctionsALoadRunsLieTogether)
{
    // A load maps the program's code 64 KB around each page it runs: spread
    // over the whole program, the functions a load runs made nearly all of
    // its 1.4 MB of code resident. The link lays out those named in the
    // order file together: nine in ten of those the program has must lie
    // in a stretch not much longer than their own sizes.
    const std::string orderFile = celvane::test::sourcePath("navigator/engine/program/executed.order");
    std::ifstream order(orderFile);
    ASSERT_TRUE(order) << orderFile;
    std::set<std::string> listed;
    for (std::string line; std::getline(order, line);) {
        if (line.rfind(".text.", 0) == 0 && line.rfind(".text.unlikely.", 0) && line.rfind(".text.hot.", 0) &&
            line.rfind(".text.startup.", 0))
            listed.insert(line.substr(6));
    }
    ASSERT_GT(listed.size(), 100u);
    std::istringstream nm(run(std::string("nm -S --defined-only '") + celvane::test::program("kstrndb") + "'"));
    std::vector<std::pair<uint64_t, uint64_t>> placed;
    uint64_t text = 0, first = UINT64_MAX;
    const std::regex numbered(R"(\.(constprop|lto_priv|isra|part)\.[0-9]+)");
    for (std::string line; std::getline(nm, line);) {
        std::istringstream f(line);
        std::string at, size, kind, name;
        if (!(f >> at >> size >> kind >> name) || kind.find_first_of("tTwW") == std::string::npos)
            continue;
        text += std::stoull(size, nullptr, 16);
        first = std::min<uint64_t>(first, std::stoull(at, nullptr, 16));
        // The list matches a compiler's numbered copy of a function by any
        // number.
        name = std::regex_replace(name, numbered, ".$1.*");
        if (listed.count(name))
            placed.push_back({std::stoull(at, nullptr, 16), std::stoull(size, nullptr, 16)});
    }
    // Most of them are in this program: a renamed function or two drops out.
    ASSERT_GT(placed.size(), listed.size() * 3 / 4);
    std::sort(placed.begin(), placed.end());
    // The densest stretch holding nine in ten of them.
    size_t keep = placed.size() * 9 / 10;
    uint64_t own = 0, span = UINT64_MAX, from = 0;
    for (size_t i = 0; i + keep <= placed.size(); i++) {
        uint64_t s = placed[i + keep - 1].first + placed[i + keep - 1].second - placed[i].first;
        if (s < span) {
            span = s;
            from = placed[i].first;
            own = 0;
            for (size_t j = i; j < i + keep; j++)
                own += placed[j].second;
        }
    }
    EXPECT_LT(span, own + own / 4) << "their own " << own << " bytes of the program's " << text;
    // And they come first, beside the call stubs into the C library in
    // front of the code (every such call runs them): the system maps 64 KB
    // around a page that runs, so functions no load runs there (the link
    // put all that the list does not name first) kept one more window.
    EXPECT_LT(from - first, 64u * 1024) << "the stretch begins " << from - first << " bytes into the code";
}

TEST(EngineProgram, TheEnginesConstantsAndCodeKeepTheirOwnRights)
{
    // The link that orders the functions maps constants with the code
    // unless told otherwise: no segment may be writable and executable, and
    // the read-only data (with the parser's tables) must not be executable.
    std::istringstream out(run(std::string("readelf -lW '") + celvane::test::program("kstrndb") + "'"));
    std::vector<std::string> flags;
    bool mapping = false;
    int checked = 0;
    for (std::string line; std::getline(out, line);) {
        std::istringstream f(line);
        std::string first;
        f >> first;
        std::vector<std::string> words;
        for (std::string w; f >> w;)
            words.push_back(w);
        if (!mapping && words.size() >= 6 && words[0].rfind("0x", 0) == 0) {
            // Type Offset VirtAddr PhysAddr FileSiz MemSiz Flg Align: the
            // flags are the letters between the sizes and the alignment.
            std::string flg;
            for (size_t i = 5; i + 1 < words.size(); i++)
                flg += words[i];
            flags.push_back(first == "LOAD" ? flg : std::string());
            if (first == "LOAD") {
                EXPECT_FALSE(flg.find('W') != std::string::npos && flg.find('E') != std::string::npos) << line;
            }
        } else if (line.find("Section to Segment mapping") != std::string::npos) {
            mapping = true;
        } else if (mapping && !first.empty() && std::isdigit(static_cast<unsigned char>(first[0]))) {
            size_t seg = std::stoul(first);
            ASSERT_LT(seg, flags.size()) << line;
            for (const std::string &sec : words) {
                if (sec == ".rodata") {
                    checked++;
                    EXPECT_EQ(flags[seg].find('E'), std::string::npos) << "segment " << seg << ": " << line;
                }
            }
        }
    }
    EXPECT_EQ(checked, 1);
}

TEST(EngineProgram, TheEnginesSegmentsAlignToTheWindowsTheSystemMaps)
{
    // The system maps 64 KB around each page of a file that a fault reads;
    // a program whose segments ask for that alignment is placed at an
    // address of it, so the functions a load runs, laid out together,
    // fall on the same windows in every run.
    std::istringstream out(run(std::string("readelf -lW '") + celvane::test::program("kstrndb") + "'"));
    int loads = 0;
    for (std::string line; std::getline(out, line);) {
        std::istringstream f(line);
        std::vector<std::string> words;
        for (std::string w; f >> w;)
            words.push_back(w);
        if (words.empty() || words[0] != "LOAD")
            continue;
        loads++;
        EXPECT_EQ(words.back(), "0x10000") << line;
    }
    EXPECT_GE(loads, 2);
}

TEST(EngineProgram, TheStartUpPagesAreGivenBack)
{
    // The dynamic linker's pages are resident after start-up and read no
    // more once the calls are bound; every load's peak counted them.
    long before = linkerResidentKb();
    ASSERT_GT(before, 16) << "the dynamic linker's pages after start-up";
    EXPECT_GT(give_back_start_up_pages(), 0u);
    long after = linkerResidentKb();
    EXPECT_LT(after, before / 2) << before << " KB before";
    // Given back, not unmapped: a page read again comes back.
    EXPECT_GT(give_back_start_up_pages(), 0u);
    // The C library's symbol tables go too, and stay out: the headers the
    // give-back reads lie in their first page (read after it, they mapped
    // 68 of the 152 KB again).
    long front = libraryFrontResidentKb();
    ASSERT_GE(front, 0) << "no mapping of the C library";
    EXPECT_LE(front, 8) << "KB of the C library's symbol tables resident";
}

namespace {
// Whether the page at `address` of this process is resident.
bool resident(uintptr_t address)
{
    int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    uint64_t entry = 0;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    bool read = map >= 0 && pread(map, &entry, sizeof entry, off_t(address / page * sizeof entry)) == sizeof entry;
    if (map >= 0)
        close(map);
    return read && (entry >> 63);
}

// The load address of this program (the ELF header's place).
uintptr_t programBase()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    std::getline(maps, line);
    return std::stoull(line.substr(0, line.find('-')), nullptr, 16);
}
}  // namespace

TEST(EngineProgram, TheSymbolTablesAndRelocationsAreGivenBackWhereverTheLinkPutThem)
{
    // This test is linked as the engine is (see the CMakeLists): the gold
    // link puts the symbol tables and relocations after the code, where the
    // pages in front of the code no longer hold them; the dynamic linker
    // read them all at start-up. The sections' places from readelf.
    std::istringstream out(run("readelf -SW /proc/" + std::to_string(getpid()) + "/exe"));
    const uintptr_t base = programBase(), page = uintptr_t(sysconf(_SC_PAGESIZE));
    struct Case {
        const char *section;
        uint64_t from = 0, to = 0;
    } cases[] = {{".dynsym"}, {".dynstr"}, {".rela.dyn"}};
    uint64_t text = 0;
    for (std::string line; std::getline(out, line);) {
        // "  [Nr] Name Type Address Off Size ...".
        size_t after = line.find(']');
        if (after == std::string::npos)
            continue;
        std::istringstream f(line.substr(after + 1));
        std::string name, type, at, offset, size;
        if (!(f >> name >> type >> at >> offset >> size))
            continue;
        if (name == ".text")
            text = std::stoull(at, nullptr, 16);
        for (Case &c : cases)
            if (name == c.section) {
                c.from = std::stoull(at, nullptr, 16);
                c.to = c.from + std::stoull(size, nullptr, 16);
            }
    }
    ASSERT_NE(text, 0u);
    std::vector<uintptr_t> pages;
    for (const Case &c : cases) {
        ASSERT_NE(c.to, 0u) << c.section;
#ifdef KSTRNDB_TEST_GOLD_LINK
        EXPECT_GT(c.from, text) << c.section << " in front of the code: this test is not linked as the engine is";
#endif
        for (uintptr_t p = (base + c.from + page - 1) & ~(page - 1); p + page <= base + c.to; p += page)
            pages.push_back(p);
    }
    ASSERT_FALSE(pages.empty()) << "no whole page of the tables";
    // Read as the dynamic linker read them (a test before may have given
    // them back in this process already).
    for (uintptr_t p : pages)
        (void)*reinterpret_cast<const volatile char *>(p);
    size_t before = std::count_if(pages.begin(), pages.end(), resident);
    ASSERT_EQ(before, pages.size()) << "the tables once read";
    give_back_start_up_pages();
    for (uintptr_t p : pages)
        EXPECT_FALSE(resident(p)) << std::hex << p - base;
}
