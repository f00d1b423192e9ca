// The project file on real profile files: what hand-written files read
// as (defaults, the "Length" hints clamped, unended and empty items), the
// exact lines a confirmed project writes, and the list encoding's counts.
#include <celvane/testsupport.h>
#include <navbase/profile.h>
#include <prefs/projectfile.h>

#include <gtest/gtest.h>


namespace {

using celvane::test::readFile;
using celvane::test::TempDir;

// A project file with these lines, open in the profile store while the
// object lives.
class Project {
public:
    // The file is written in the initialiser list, so it is on disk before the body creates a
    // profile for it.
    explicit Project(const std::string &lines) : path_(dir_.write("p.PRJ", lines))
    {
        handle_ = CreateProfile(path_.c_str(), "test");
    }
    // The body runs before the members are destroyed, so the profile is freed while dir_ still
    // exists.
    ~Project() { FreeProfile(handle_); }
    // Each call builds a new ProjectFile from the path alone, so no call depends on what an
    // earlier object held.
    ProjectFile file() const { return ProjectFile(path_); }
    // Reads the file itself, past ProjectFile and its parsing, so it shows exactly what has
    // reached the disk.
    std::string text() const { return readFile(path_); }

private:
    // Must stay declared before path_: members are initialised in declaration order, and path_
    // comes from dir_.write().
    TempDir dir_;
    std::string path_;
    int handle_;
};

// One file, read by two routes. The expected lists are kept apart because the routes treat a last
// item without ";" differently.
struct ReadCase {
    const char *name;
    const char *lines;
    TextList directories;
    TextList macros;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase; a failure then prints the case's name.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class ProjectFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProjectFileRead, ListsAsTheWindowAndTheDialogGetThem)
{
    const ReadCase &c = GetParam();
    Project p(c.lines);
    // entries() drops a last item that no ";" ends, while the macros from settings() keep it.
    EXPECT_EQ(p.file().entries(ProjectFile::kDirectories), c.directories);
    EXPECT_EQ(p.file().settings().macros, c.macros);
}

// The length is applied before the text is split. In LengthShorterCuts, 7 characters of
// "/s/a;/s/b;" leave "/s/a;/s", and the unended "/s" is dropped; 6 of "A=1;BCD;" leave "A=1;BC",
// and "BC" stays as a macro. A missing length counts as 1: "/" is an unended directory, "X" a
// macro. A negative length or one that is no number gives no items, and one beyond the text, even
// too big for an int, gives all that is stored.
const ReadCase kReadCases[] = {
    {"Empty", "", {}, {}},
    {"UnendedRest",
     "Directories:Length = 10\nDirectories:List = /s/a;/s/b\nMacros:Length = 6\nMacros:List = A=1;B\n",
     {"/s/a"},
     {"A=1", "B"}},
    {"DoubleSeparator",
     "Directories:Length = 11\nDirectories:List = /s/a;;/s/b;\nMacros:Length = 11\nMacros:List = /s/a;;/s/b;\n",
     {"/s/a", "/s/b"},
     {"/s/a", "/s/b"}},
    {"LengthShorterCuts",
     "Directories:Length = 7\nDirectories:List = /s/a;/s/b;\nMacros:Length = 6\nMacros:List = A=1;BCD;\n",
     {"/s/a"},
     {"A=1", "BC"}},
    {"LengthMissingReadsOneCharacter",
     "Directories:List = /s/a;\nMacros:List = XY;\n", {}, {"X"}},
    {"NegativeLength",
     "Directories:Length = -40\nDirectories:List = /s/a;\nMacros:Length = -1\nMacros:List = A;\n", {}, {}},
    {"HugeLengthTakesWhatIsStored",
     "Directories:Length = 2147483647\nDirectories:List = /s/a;/s/b;\n"
     "Macros:Length = 99999999999999999999\nMacros:List = A;B;\n",
     {"/s/a", "/s/b"},
     {"A", "B"}},
    {"LengthNotANumber",
     "Directories:Length = many\nDirectories:List = /s/a;\nMacros:Length = x\nMacros:List = A;\n", {}, {}},
};
// The case name becomes part of the test's name, so it must be unique here and hold only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectFileRead, testing::ValuesIn(kReadCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(ProjectFileDefaults, EmptyFileIsANewProject)
{
    Project p("");
    ProjectParseSettings s = p.file().settings();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(s.source_extensions, (TextList{"c", "cc", "cpp"}));
    EXPECT_EQ(s.clinkage_extensions, TextList{"c"});
    EXPECT_EQ(s.cache_memory, "4");
    EXPECT_EQ(s.build_call_tree, 1);
    EXPECT_EQ(s.verbose, 0);
    EXPECT_EQ(s.cache_headers, 1);
    EXPECT_EQ(s.check_macro_changes, 0);
    EXPECT_EQ(s.clinkage, 0);
    EXPECT_TRUE(p.file().entries(ProjectFile::kIncludePaths).empty());
    // "*" is the answer for both kinds while no directory has been saved as last added.
    EXPECT_EQ(p.file().last_added(false), "*");
    EXPECT_EQ(p.file().last_added(true), "*");
    // With no key in the file the given default is used, and each ";" comes out as the requested
    // character.
    EXPECT_EQ(p.file().text(ProjectFile::kSourceExtensions, 10, "c;cc;cpp;", '\n'), "c\ncc\ncpp\n");
    EXPECT_EQ(p.text(), "");   // reading writes nothing
}

// A confirmed project as the user builds it: directories added one by
// one, the window confirmed, then the preferences confirmed.
TEST(ProjectFileWrite, ConfirmedProjectLinesByteForByte)
{
    Project p("");
    ProjectFile f = p.file();
    ASSERT_EQ(f.save_last_added(false, "/work/proj/src"), 0);
    // Replaces the value saved just before: the expected text holds one LastAdded:Directory line,
    // with this path.
    ASSERT_EQ(f.save_last_added(false, "/work/proj/src/util"), 0);
    ASSERT_EQ(f.save_last_added(true, "/work/proj/include"), 0);
    ASSERT_EQ(f.save_directories({"/work/proj/src", "/work/proj/src/util"}, {"/work/proj/include"}), 0);
    // Only the macros are set, so the remaining lines written by save_settings() show the defaults
    // of a fresh ProjectParseSettings.
    ProjectParseSettings s;
    s.macros = {"DEBUG=1", "UNIX"};
    ASSERT_EQ(f.save_settings(s), 0);
    // The lines stand in the order of the saves above. A list's length counts the ";" after each
    // item (14 + 1 + 19 + 1 = 35 for the directories), while a last added path is counted bare,
    // 19.
    EXPECT_EQ(p.text(), "LastAdded:DirectoryLength = 19\n"
                        "LastAdded:Directory = /work/proj/src/util\n"
                        "LastAdded:IncludeLength = 18\n"
                        "LastAdded:Include = /work/proj/include\n"
                        "Directories:Length = 35\n"
                        "Directories:List = /work/proj/src;/work/proj/src/util;\n"
                        "IncludePaths:Length = 19\n"
                        "IncludePaths:List = /work/proj/include;\n"
                        "Macros:Length = 13\n"
                        "Macros:List = DEBUG=1;UNIX;\n"
                        "SourceExtentions:Length = 9\n"
                        "SourceExtentions:List = c;cc;cpp;\n"
                        "BuildCallTree:on = 1\n"
                        "Verbose:on = 0\n"
                        "CacheHeaders:on = 1\n"
                        "CacheHeaderMemory:Length = 1\n"
                        "CacheHeaderMemory:List = 4\n"
                        "CheckMacroChanges:on = 0\n"
                        "CLinkage:on = 0\n"
                        "CLinkageExtentions:Length = 2\n"
                        "CLinkageExtentions:List = c;\n");
    EXPECT_EQ(f.last_added(false), "/work/proj/src/util");
    EXPECT_EQ(f.settings().macros, s.macros);
}

struct WriteCase {
    const char *name;
    // Passes a null pointer in place of items; this is not the same as an empty list, which writes
    // length 0 where null writes 1.
    bool null_list;
    TextList items;
    const char *lines;
};
void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.name; }

class ProjectFileList : public testing::TestWithParam<WriteCase> {};

TEST_P(ProjectFileList, WrittenLines)
{
    const WriteCase &c = GetParam();
    Project p("");
    ProjectFile f = p.file();
    f.save_list(ProjectFile::kMacros, c.null_list ? nullptr : &c.items);
    // Flushed explicitly, since the comparison below reads the file on disk.
    ASSERT_EQ(FlushProfile(f.path().c_str()), 0);
    EXPECT_EQ(p.text(), c.lines);
}

// In LineEndCountedAsItsCharacter the line end is left out of the text but still counted: "A=1;B;"
// has 6 characters and its length says 7. An empty item keeps its place as a bare ";".
const WriteCase kWriteCases[] = {
    {"TwoItems", false, {"x", "yz"}, "Macros:Length = 5\nMacros:List = x;yz;\n"},
    {"LineEndCountedAsItsCharacter", false, {"A=1\n", "B"}, "Macros:Length = 7\nMacros:List = A=1;B;\n"},
    {"EmptyItem", false, {"", "a"}, "Macros:Length = 3\nMacros:List = ;a;\n"},
    {"NoItems", false, {}, "Macros:Length = 0\nMacros:List = \n"},
    {"NullList", true, {}, "Macros:Length = 1\nMacros:List = \n"},
};
INSTANTIATE_TEST_SUITE_P(Cases, ProjectFileList, testing::ValuesIn(kWriteCases),
                         [](const auto &i) { return std::string(i.param.name); });

// Handles the profile itself instead of using Project, because it has to free and create it again
// halfway.
TEST(ProjectFileWrite, ListsSurviveAReopen)
{
    TempDir dir;
    std::string path = dir.file("long.PRJ");
    TextList dirs;
    // Stops at 125 directories, which make a stored list of 5015 characters with their separators.
    for (int i = 0; dirs.size() * 40 < 5000; ++i)
        dirs.push_back("/work/a/rather/long/source/directory/" + std::to_string(i));
    TextList empty;
    int h = CreateProfile(path.c_str(), "test");
    ProjectFile(path).save_directories(dirs, empty);
    // Freed and created anew, so that the lists below are read through a new profile and not the
    // one they were saved in.
    FreeProfile(h);
    h = CreateProfile(path.c_str(), "test");
    EXPECT_EQ(ProjectFile(path).entries(ProjectFile::kDirectories), dirs);
    EXPECT_TRUE(ProjectFile(path).entries(ProjectFile::kIncludePaths).empty());
    FreeProfile(h);
}

TEST(ProjectFileDisplay, DisplayFormDropsTheUnendedRest)
{
    // The length covers all 17 characters, so "rest" is lost below for want of a closing ";" and
    // not by a cut.
    Project p("Macros:Length = 17\nMacros:List = DEBUG=1;UNIX;rest\n"
              "CLinkageExtentions:Length = 5\nCLinkageExtentions:List = c;h;\n");
    ProjectFile f = p.file();
    EXPECT_EQ(f.text(ProjectFile::kMacros, 1, "", '\n'), "DEBUG=1\nUNIX\n");
    EXPECT_EQ(f.text(ProjectFile::kCLinkageExtensions, 3, "c;", ' '), "c h ");
    EXPECT_EQ(f.settings().clinkage_extensions, (TextList{"c", "h"}));
}

struct SplitCase {
    const char *name;
    const char *text;
    // A set of characters, each of which separates on its own.
    const char *separators;
    TextList items;
};
void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }

class SplitText : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitText, Pieces)
{
    EXPECT_EQ(split_text(GetParam().text, GetParam().separators), GetParam().items);
}

// Empty pieces between, before or after separators are dropped, and a last piece needs no
// separator to count. A comma in the set also splits inside a macro: "A=1,2" gives "A=1" and "2".
const SplitCase kSplitCases[] = {
    {"Null", nullptr, ";", {}},
    {"MixedSeparators", "A=1\nB=2,C=3", ",:;\n", {"A=1", "B=2", "C=3"}},
    {"CommaInsideAMacro", "A=1,2\nB", ",:;\n", {"A=1", "2", "B"}},
    {"ExtensionsWithBlanks", "c, cc ; cpp", " ,:;\n", {"c", "cc", "cpp"}},
    {"OnlySeparators", ";;\n;", ";\n", {}},
    {"LeadingAndTrailing", ";a;;b;", ";", {"a", "b"}},
    {"NoSeparator", "alone", ";", {"alone"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, SplitText, testing::ValuesIn(kSplitCases),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
