// A real load through kstrndb and the scripted navigator: the parser
// settings, "load" of a two-module project, every progress text released in
// turn, and "loaded"; the builder's refusals reach the engine's fault log.
#include "fakeNavigator.h"
#include "linkerpages.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

using namespace fakenav;

namespace {

class Load : public testing::TestWithParam<std::string> {
protected:
    FakeNavigator::Options opts()
    {
        FakeNavigator::Options o;
        o.program = GetParam();
        return o;
    }
    // Sends a settings request and answers its reply's name.
    static std::string set(FakeNavigator &nav, const std::string &name, const std::string &payload)
    {
        EXPECT_TRUE(nav.sendText(name, payload));
        auto r = nav.receive();
        return r ? r->name : "<nothing>";
    }
    // After "load": every information text, each released, up to "loaded".
    static std::vector<std::string> progress(FakeNavigator &nav)
    {
        std::vector<std::string> texts;
        for (;;) {
            auto r = nav.receive();
            if (!r) {
                ADD_FAILURE() << "no \"loaded\" after " << texts.size() << " texts";
                return texts;
            }
            if (r->name == "loaded")
                return texts;
            EXPECT_EQ(r->name, "information");
            texts.push_back(r->lpText());
            EXPECT_TRUE(nav.release());
        }
    }
};

TEST_P(Load, SettingsThenATwoModuleProjectIsParsed)
{
    TempDir proj;
    std::string src = proj.file("src"), inc = proj.file("inc");
    mkdir(src.c_str(), 0700);
    mkdir(inc.c_str(), 0700);
    proj.write("inc/shared.h", "#ifndef SHARED_H\n#define SHARED_H\nstruct Shared { int s; };\n#endif\n");
    // Declares Shared again, and Level only when the project macro LEVEL is 2:
    // the builder refuses both and, with parse messages on, says so.
    proj.write("inc/twice.h", "struct Shared { int t; };\n#if LEVEL == 2 && defined(DEBUG)\n"
                              "struct Level { int l; };\n#endif\n");
    proj.write("src/a.cpp", "#include \"shared.h\"\n#include \"twice.h\"\nstruct Level { int m; };\n"
                            "int a(int x) { return x; }\n");
    proj.write("src/b.c", "#include \"shared.h\"\nint b(int y) { return y; }\n");
    proj.write("src/notes.txt", "not a source\n");

    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    EXPECT_EQ(set(nav, "set_ks_include_paths", inc + ";"), "ks_include_paths_set");
    // A paths file that cannot be opened: an error, the path stays.
    ASSERT_TRUE(nav.sendText("set_ks_include_paths", "@" + proj.file("absent")));
    EXPECT_EQ(nav.expect("error").lpText(), "MM_TransmissionError");
    EXPECT_EQ(set(nav, "set_ks_macros", "DEBUG;LEVEL=2;"), "ks_macros_set");
    EXPECT_EQ(set(nav, "set_ks_parsing", "1;1;0;0;0;"), "ks_parsing_set");
    EXPECT_EQ(set(nav, "set_ks_source_xtn", "*.cpp;.c;"), "ks_source_xtn_set");
    EXPECT_EQ(set(nav, "set_ks_clinkage_xtn", "*.c;"), "ks_clinkage_xtn_set");
    EXPECT_EQ(set(nav, "set_ks_include_xtn", "*.h;"), "ks_include_xtn_set");
    EXPECT_EQ(set(nav, "set_ks_ignored_files", "anything;"), "ks_ignored_files_set");

    ASSERT_TRUE(nav.sendText("load", src + ";"));
    std::vector<std::string> texts = progress(nav);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "MM_Reading " + src);
    // Directory order decides which module comes first.
    std::multiset<std::string> got(texts.begin() + 1, texts.end());
    std::multiset<std::string> want = {" parsing " + src + "/a.cpp", " parsing " + src + "/b.c",
                                       "   parsing include " + inc + "/shared.h",
                                       "   parsing include " + inc + "/shared.h",
                                       "   parsing include " + inc + "/twice.h", "MM_SourceFilesRead 2"};
    EXPECT_EQ(got, want);
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_EQ(nav.waitExit(), 0);
    std::string faults = nav.faultLog();
    EXPECT_NE(faults.find("class Shared already found"), std::string::npos) << faults;
    EXPECT_NE(faults.find("class Level already found"), std::string::npos) << faults;
}

TEST_P(Load, WithoutSourceExtensionsNothingIsParsed)
{
    TempDir proj;
    mkdir(proj.file("src").c_str(), 0700);
    proj.write("src/a.cpp", "int a;\n");
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    ASSERT_TRUE(nav.sendText("load", proj.file("src") + ";"));
    EXPECT_EQ(progress(nav), (std::vector<std::string>{"MM_Reading " + proj.file("src"), "MM_NoSourceExtensions"}));
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_EQ(nav.waitExit(), 0);
}

// A load that reads nothing says why, once it ends: a list of no folder
// (what the navigator sends for a project without one: ";"), a folder of
// headers alone, a folder that is not there (named beside one that is).
// The line that names the folder read first is left out when there is
// none. It said "Reading" with no name, and nothing after it.
TEST_P(Load, ALoadThatReadsNothingSaysWhy)
{
    TempDir proj;
    for (const char *d : {"headers", "src"})
        mkdir(proj.file(d).c_str(), 0700);
    proj.write("headers/only.h", "struct Only { int o; };\n");
    proj.write("src/a.cpp", "int a;\n");
    const std::string headers = proj.file("headers"), absent = proj.file("absent"), src = proj.file("src");
    struct Case {
        std::string name, list;
        std::vector<std::string> texts;
    } cases[] = {
        {"no folder", ";", {"MM_NoFoldersToRead"}},
        {"an empty list", "", {"MM_NoFoldersToRead"}},
        {"headers alone", headers + ";", {"MM_Reading " + headers, "MM_NoSourceFilesFound .c, .cc or .cpp"}},
        {"a missing folder", absent + ";" + src + ";",
         {"MM_Reading " + absent, " parsing " + src + "/a.cpp", "MM_FoldersNotRead 1 " + absent + "\nMM_SourceFilesRead 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNavigator nav(opts());
        ASSERT_TRUE(nav.start());
        EXPECT_EQ(set(nav, "set_ks_source_xtn", "c;cc;cpp;"), "ks_source_xtn_set");
        ASSERT_TRUE(nav.sendText("load", c.list));
        EXPECT_EQ(progress(nav), c.texts);
        ASSERT_TRUE(nav.sendText("unload"));
        EXPECT_EQ(nav.waitExit(), 0);
    }
}

// The files left out of a load (the navigator's way to open a project
// again without the file an engine died reading) are not read, and a later
// list replaces the one before; a header a left-out file would read is
// still read for the others.
TEST_P(Load, LeftOutFilesAreNotRead)
{
    TempDir proj;
    std::string src = proj.file("src");
    mkdir(src.c_str(), 0700);
    proj.write("src/shared.h", "struct Shared { int s; };\n");
    for (const char *f : {"a.cpp", "b.cpp", "c.cpp"})
        proj.write(std::string("src/") + f, "#include \"shared.h\"\nint " + std::string(1, f[0]) + ";\n");
    // "S" stands for the source directory; the names compare as the
    // progress texts give them, so a name alone or another directory's
    // file leaves nothing out.
    struct Case {
        std::vector<std::string> lists;   // each sent in turn before the load
        std::multiset<std::string> read;
    } cases[] = {
        {{"S/a.cpp;"}, {"b.cpp", "c.cpp"}},
        {{"S/a.cpp;S/c.cpp;"}, {"b.cpp"}},
        {{"S/a.cpp;S/c.cpp;", "S/b.cpp;"}, {"a.cpp", "c.cpp"}},
        {{"a.cpp;;S/../b.cpp;"}, {"a.cpp", "b.cpp", "c.cpp"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lists.back());
        FakeNavigator nav(opts());
        ASSERT_TRUE(nav.start());
        EXPECT_EQ(set(nav, "set_ks_source_xtn", "cpp;"), "ks_source_xtn_set");
        EXPECT_EQ(set(nav, "set_ks_parsing", "0;1;0;0;0;"), "ks_parsing_set");   // the includes told too
        for (std::string list : c.lists) {
            // Searched on after each path put in: the temporary directory's
            // own name may hold an "S/".
            for (size_t at = 0; (at = list.find("S/", at)) != std::string::npos; at += src.size())
                list.replace(at, 1, src);
            EXPECT_EQ(set(nav, "set_ks_ignored_files", list), "ks_ignored_files_set");
        }
        ASSERT_TRUE(nav.sendText("load", src + ";"));
        std::vector<std::string> texts = progress(nav);
        std::multiset<std::string> read, includes;
        for (const std::string &t : texts)
            if (t.rfind(" parsing " + src + "/", 0) == 0)
                read.insert(t.substr(10 + src.size()));
            else if (t.find("parsing include") != std::string::npos)
                includes.insert(t);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(includes.size(), c.read.size());
        ASSERT_TRUE(nav.sendText("unload"));
        EXPECT_EQ(nav.waitExit(), 0);
    }
}

TEST_P(Load, CachingAccumulatedOptionsAndAnUnendedExtension)
{
    // "0;1;1;4;1;" asks for parse messages, caching (4 MB) and macro
    // checking; a later "0;0;0;0;0;" takes nothing back. The second module
    // then replays the header instead of reading it. "*.c" has no ";" after
    // it, so it is no extension and b.c stays unparsed.
    TempDir proj;
    std::string src = proj.file("src");
    mkdir(src.c_str(), 0700);
    proj.write("src/shared.h", "struct Shared { int s; };\n");
    proj.write("src/a.cpp", "#include \"shared.h\"\nint a;\n");
    proj.write("src/b.cpp", "#include \"shared.h\"\nShared b;\n");
    proj.write("src/c.c", "int c;\n");
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    EXPECT_EQ(set(nav, "set_ks_parsing", "0;1;1;4;1;"), "ks_parsing_set");
    EXPECT_EQ(set(nav, "set_ks_parsing", "0;0;0;0;0;"), "ks_parsing_set");
    EXPECT_EQ(set(nav, "set_ks_source_xtn", "*.cpp;*.c"), "ks_source_xtn_set");
    ASSERT_TRUE(nav.sendText("load", src + ";"));
    std::vector<std::string> texts = progress(nav);
    std::multiset<std::string> got(texts.begin() + 1, texts.end());
    EXPECT_EQ(got, (std::multiset<std::string>{" parsing " + src + "/a.cpp", " parsing " + src + "/b.cpp",
                                               "   parsing include " + src + "/shared.h", "MM_SourceFilesRead 2"}));
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_EQ(nav.waitExit(), 0);
}

// Directories and an include path as a project file or a typed directory
// may name them, from the engine's working directory: the shared header is
// one file, parsed for the first module and replayed for the second, as it
// is when the same project is named by absolute paths.
TEST_P(Load, RelativeDirectoriesShareTheirHeadersCache)
{
    FakeNavigator nav(opts());
    std::string work = nav.workDir();
    for (const char *d : {"proj", "proj/inc", "proj/a", "proj/b"})
        ASSERT_EQ(mkdir((work + "/" + d).c_str(), 0700), 0);
    auto write = [&](const std::string &rel, const std::string &text) { std::ofstream(work + "/" + rel) << text; };
    write("proj/inc/shared.h", "struct Shared { int s; };\n");
    write("proj/a/a.cpp", "#include \"shared.h\"\nint a;\n");
    write("proj/b/b.cpp", "#include \"shared.h\"\nShared b;\n");
    ASSERT_TRUE(nav.start());
    EXPECT_EQ(set(nav, "set_ks_parsing", "0;1;1;4;0;"), "ks_parsing_set");
    EXPECT_EQ(set(nav, "set_ks_source_xtn", "cpp;"), "ks_source_xtn_set");
    EXPECT_EQ(set(nav, "set_ks_include_paths", "proj/inc;"), "ks_include_paths_set");
    ASSERT_TRUE(nav.sendText("load", "proj/a;./proj/b/;"));
    std::vector<std::string> texts = progress(nav);
    std::string root = work + "/proj";
    EXPECT_EQ(texts, (std::vector<std::string>{"MM_Reading proj/a", " parsing " + root + "/a/a.cpp",
                                               "   parsing include " + root + "/inc/shared.h",
                                               " parsing " + root + "/b/b.cpp", "MM_SourceFilesRead 2"}));
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_EQ(nav.waitExit(), 0);
}

TEST_P(Load, APercentSignInAPathReachesTheNavigatorAsItIs)
{
    TempDir proj;
    std::string src = proj.file("src%1#s%d");
    mkdir(src.c_str(), 0700);
    proj.write("src%1#s%d/a.cpp", "int a;\n");
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    EXPECT_EQ(set(nav, "set_ks_source_xtn", "cpp;"), "ks_source_xtn_set");
    ASSERT_TRUE(nav.sendText("load", src + ";"));
    EXPECT_EQ(progress(nav), (std::vector<std::string>{"MM_Reading " + src, " parsing " + src + "/a.cpp",
                                                       "MM_SourceFilesRead 1"}));
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_EQ(nav.waitExit(), 0);
}

// Without parse messages, texts that come within a tenth of a second of the
// last one sent go together, one line each: the first file's text at once
// and alone, then at most one information a tenth of a second (and one when
// the parse ends), yet every file's " parsing" line, in order; the headers
// found nowhere are told in one line at the end, how many and the first
// five, and last how many source files were read.
TEST_P(Load, ProgressTextsGoTogetherWithoutOneRoundTripEach)
{
    TempDir proj;
    std::string src = proj.file("src");
    mkdir(src.c_str(), 0700);
    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i)
        proj.write("src/m" + std::to_string(i) + ".cpp",
                   "#include \"absent" + std::to_string(i) + ".h\"\nint f" + std::to_string(i) + "() { return 0; }\n");
    FakeNavigator nav(opts());
    ASSERT_TRUE(nav.start());
    EXPECT_EQ(set(nav, "set_ks_parsing", "1;0;1;4;0;"), "ks_parsing_set");
    EXPECT_EQ(set(nav, "set_ks_source_xtn", "cpp;"), "ks_source_xtn_set");
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(nav.sendText("load", src + ";"));
    std::vector<std::string> texts = progress(nav);
    double tenths = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 10;
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "MM_Reading " + src);
    EXPECT_EQ(texts[1].find('\n'), std::string::npos) << texts[1];
    std::vector<std::string> lines;
    size_t bytes = 0;
    for (size_t i = 1; i < texts.size(); ++i) {
        bytes += texts[i].size();
        for (size_t at = 0; at <= texts[i].size();) {
            size_t end = std::min(texts[i].find('\n', at), texts[i].size());
            lines.push_back(texts[i].substr(at, end - at));
            at = end + 1;
        }
    }
    // (And the lines of the headers found nowhere and of the files read.)
    EXPECT_LE(double(texts.size() - 1), 3 + tenths + double(bytes) / 16384) << texts.size() << " informations";
    ASSERT_EQ(lines.size(), kFiles + 2u);
    std::set<std::string> files;
    std::vector<std::string> order;
    for (size_t i = 0; i < kFiles; ++i) {
        const std::string prefix = " parsing " + src + "/m";
        ASSERT_EQ(lines[i].compare(0, prefix.size(), prefix), 0) << lines[i];
        std::string n = lines[i].substr(prefix.size(), lines[i].size() - prefix.size() - 4);
        files.insert(n);
        order.push_back("absent" + n + ".h");
    }
    EXPECT_EQ(files.size(), size_t(kFiles));
    EXPECT_EQ(lines[kFiles], "MM_HeadersNotRead " + std::to_string(kFiles) + " " + order[0] + ", " + order[1] + ", " +
                                 order[2] + ", " + order[3] + ", " + order[4] + ", ...");
    EXPECT_EQ(lines.back(), "MM_SourceFilesRead " + std::to_string(kFiles));
    ASSERT_TRUE(nav.sendText("unload"));
    EXPECT_EQ(nav.waitExit(), 0);
}

// A load of a small project by a fresh engine, up to "loaded": the pages
// the engine holds then are those a load leaves resident to its peak. The
// project meets the parse's and the tables' reused buffers: members
// defined outside their class in a namespace, calls with blanks in them,
// macros with arguments and "##", a base's member, a header that is also
// a top file.
class LoadPages : public testing::Test {
protected:
    void SetUp() override
    {
        std::string src = proj.file("src");
        mkdir(src.c_str(), 0700);
        proj.write("src/shape.h", "#define TWICE(x) ((x) + (x))\n#define JOIN(a, b) a##b\n"
                                  "namespace geo {\nstruct Base { virtual int area(); int JOIN(ba, se)(); };\n"
                                  "struct Shape : Base {\n  int area();\n  int side(int n);\n"
                                  "  int inl() { return side(1) + base(); }\n};\n}\n");
        proj.write("src/shape.cpp", "#include \"shape.h\"\nint geo::Shape::side(int n) { return TWICE(n); }\n"
                                    "int geo::Shape::area() { return side(2) * Base :: area() + base(); }\n"
                                    "int use(geo::Shape &s) { return s.area() + s . side(1); }\n");
        proj.write("src/more.cpp", "#include \"shape.h\"\nint more(geo::Shape &s) { return s.inl() + use(s); }\n");
        proj.write("src/top.h", "#include \"shape.h\"\nint geo::Base::area() { return 1; }\n");
        proj.write("src/last.cpp", "#include \"top.h\"\nint last() { return TWICE(3); }\n");
        FakeNavigator::Options o;
        o.program = "kstrndb";
        nav = std::make_unique<FakeNavigator>(o);
        ASSERT_TRUE(nav->start());
        ASSERT_TRUE(nav->sendText("set_ks_parsing", "1;0;1;4;0;"));
        ASSERT_EQ(nav->receive()->name, "ks_parsing_set");
        ASSERT_TRUE(nav->sendText("set_ks_source_xtn", "*.cpp;*.h;"));
        ASSERT_EQ(nav->receive()->name, "ks_source_xtn_set");
        ASSERT_TRUE(nav->sendText("load", src + ";"));
        for (auto r = nav->receive(); r && r->name != "loaded"; r = nav->receive())
            ASSERT_TRUE(r->name == "information" && nav->release()) << r->name;
    }
    void TearDown() override
    {
        if (nav && nav->engine().pid() > 0) {
            EXPECT_TRUE(nav->sendText("unload"));
            EXPECT_EQ(nav->waitExit(), 0);
        }
    }
    std::string proc(const char *what) const { return "/proc/" + std::to_string(nav->engine().pid()) + "/" + what; }
    TempDir proj;
    std::unique_ptr<FakeNavigator> nav;
};

TEST_F(LoadPages, ALoadRunsNoneOfTheDynamicLinkersCode)
{
    // The engine gives the dynamic linker's pages back after start-up; a
    // load that ran its code would map 64 KB around each page of it again,
    // kept to the peak. A thread-local object with a destructor does, at
    // its first use (the C library registers the destructor through the
    // linker): the parse's and the tables' buffers were such objects (148 KB
    // of the linker resident after this load, 20 KB without them).
    long kb = linkerResidentKb(proc("smaps"));
    EXPECT_LT(kb, 32) << "KB of the dynamic linker's code and constants resident after the load";
}

TEST_F(LoadPages, NothingRunsInTheLastWindowOfTheProgramsCode)
{
    // The link lays out the functions a load runs first and every other
    // function after them, so the end of the code is what no load runs (the
    // system maps the 64 KB around a page that runs). The program's own
    // stub of the C library's `atexit` lies there, after all the
    // functions: the engine's one call of it at its start kept 52 KB of
    // the code resident to every load's peak.
    std::ifstream maps(proc("maps"));
    uint64_t from = 0, to = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream f(line);
        std::string range, perms, offset, dev, inode, path;
        if (f >> range >> perms >> offset >> dev >> inode >> path && perms == "r-xp" &&
            path.size() > 8 && path.compare(path.size() - 8, 8, "/kstrndb") == 0) {
            from = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
            to = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
            break;
        }
    }
    ASSERT_GT(to, from) << "no mapping of the engine's code";
    constexpr uint64_t kWindow = 64 * 1024;
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    uint64_t last = std::max(from, (to - 1) / kWindow * kWindow);
    int map = open(proc("pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(map, 0) << proc("pagemap");
    std::vector<uint64_t> entries((to - last) / page);
    ssize_t want = ssize_t(entries.size() * sizeof(uint64_t));
    ssize_t got = pread(map, entries.data(), size_t(want), off_t(last / page * sizeof(uint64_t)));
    close(map);
    ASSERT_EQ(got, want);
    int resident = 0;
    for (uint64_t e : entries)
        resident += int(e >> 63);
    EXPECT_EQ(resident, 0) << "pages of the code's last " << (to - last) / 1024 << " KB resident after the load";
}

INSTANTIATE_TEST_SUITE_P(Builds, Load, testing::Values("kstrndb", "kstrndb_asan"),
                         [](const auto &info) { return info.param; });

}  // namespace
