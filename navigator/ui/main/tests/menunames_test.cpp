// Menu items bind to their handlers by position; each item of a shipped
// menu file also names its handler after "##". These tests hold every
// shipped file, in every language, to every window's table by those names,
// and show what the check says of a file that drifted from its table.
// gtest before the X headers the tables bring (their None is a macro).
#include <gtest/gtest.h>

#include "navmain/menutables.h"

#include <celvane/testsupport.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using celvane::test::TempDir;
namespace fs = std::filesystem;

// The shipped files of a description name, one per language ("mainvwj.en",
// "mainvwj.euc"...).
std::vector<std::string> languageFiles(const std::string &name)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(celvane::test::sourcePath("resource/lang")))
        if (e.path().stem() == name)
            out.push_back(e.path().string());
    return out;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

TEST(MenuHandlerNames, EveryShippedFileNamesTheHandlersOfItsWindowsTable)
{
    std::vector<std::string> problems;
    for (const WindowMenuTable &w : window_menu_tables()) {
        // One check per language: each language's files must reach every
        // entry of the table between them.
        std::map<std::string, VizoMenuNameCheck> byLanguage;
        for (const char *file : w.files) {
            std::vector<std::string> paths = languageFiles(file);
            if (paths.empty())
                problems.push_back(std::string(w.window) + " reads \"" + file + "\", which is not shipped");
            for (const std::string &path : paths) {
                std::string language = fs::path(path).extension().string();
                auto it = byLanguage.try_emplace(language, w.window, w.table()).first;
                EXPECT_TRUE(it->second.check(path, problems)) << path;
            }
        }
        for (auto &[language, check] : byLanguage)
            for (const std::string &spare : check.unreached())
                problems.push_back(spare);
    }
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// A menu file no window reads escapes the check above: every file with
// items is some window's, or listed here with the reason.
TEST(MenuHandlerNames, EveryShippedMenuFileIsSomeWindowsFile)
{
    // The engine's usage reports have no window in this edition.
    const std::set<std::string> kNoWindow = {"reptview"};
    std::set<std::string> read;
    for (const WindowMenuTable &w : window_menu_tables())
        read.insert(w.files.begin(), w.files.end());
    for (const auto &e : fs::directory_iterator(celvane::test::sourcePath("resource/lang"))) {
        std::vector<MenuRecord> records;
        ASSERT_TRUE(readMenuDescription(e.path().string(), records)) << e.path();
        bool items = false;
        for (const MenuRecord &r : records)
            items = items || (r.ok && (r.kind == 10 || r.kind == 11));
        std::string name = e.path().stem().string();
        if (items) {
            EXPECT_TRUE(read.count(name) || kNoWindow.count(name)) << e.path() << " is read by no window's table";
        }
    }
}

// A window with two handlers, for files that drift from its table.
class Two : public VObject {
public:
    long open(VObject &) { return 1; }
    long close(VObject &) { return 1; }
    long spare(VObject &) { return 1; }
};

TEST(MenuHandlerNames, TheCheckNamesFileLineEntryAndTheHandlerExpected)
{
    const VizoMenuMethods table = {{menuMethod(Two, open), menuMethod(Two, close)}};
    const std::string head = "0 8 0 &File\n";
    const struct {
        const char *what, *items, *problem;
    } cases[] = {
        {"names that agree", "10 8 0 0 &Open ## open\n10 8 1 0 &Close\t## close\n", ""},
        {"two names swapped",
         "10 8 0 0 &Open ## close\n10 8 1 0 &Close ## open\n",
         "F line 2: menu 0 item 0 \"&Open\" names handler \"close\"; Two's table has \"open\" there\n"
         "F line 3: menu 0 item 1 \"&Close\" names handler \"open\"; Two's table has \"close\" there\n"},
        {"a name missing", "10 8 0 0 &Open\n10 8 1 0 &Close ## close\n",
         "F line 2: menu 0 item 0 \"&Open\" names no handler; Two's table has \"open\" there\n"},
        {"an item beyond the table",
         "10 8 0 0 &Open ## open\n10 8 1 0 &Close ## close\n10 8 2 0 &Quit ## quit\n",
         "F line 4: menu 0 item 2 \"&Quit\" names handler \"quit\"; Two's table has no handler there\n"},
        {"an alternate label's line is not an item",
         "11 8 0 0 &Open ## open\n1 ## close\n10 8 1 0 &Close ## close\n", ""},
    };
    for (const auto &c : cases) {
        TempDir dir;
        std::string path = dir.write("F", head + c.items);
        std::vector<std::string> problems;
        VizoMenuNameCheck check("Two", table);
        ASSERT_TRUE(check.check(path, problems)) << c.what;
        std::string said = joined(problems);
        for (size_t at; (at = said.find(path)) != std::string::npos;)
            said.replace(at, path.size(), "F");
        EXPECT_EQ(said, c.problem) << c.what;
    }

    // An entry that no item reaches: named with the files checked.
    const VizoMenuMethods three = {{menuMethod(Two, open), menuMethod(Two, close), menuMethod(Two, spare)}};
    TempDir dir;
    std::string path = dir.write("F", head + "10 8 0 0 &Open ## open\n10 8 1 0 &Close ## close\n");
    std::vector<std::string> problems;
    VizoMenuNameCheck check("Two", three);
    ASSERT_TRUE(check.check(path, problems));
    EXPECT_TRUE(problems.empty()) << joined(problems);
    EXPECT_EQ(joined(check.unreached()), "Two's table: menu 0 item 2 \"spare\" is reached by no item of " + path + "\n");
    EXPECT_FALSE(check.check(dir.file("absent"), problems));
}

// The remark is not part of the record: the label, the accelerator after
// its tab and the alternate label read as they did before names were added.
TEST(MenuHandlerNames, TheRemarkLeavesLabelsAndAcceleratorsAsTheyWere)
{
    TempDir dir;
    std::string path = dir.write("F", "0 8 0 &Search ## not an item\n"
                                      "  10 8 0 0 &Find...\tCtrl+F  \t## list_find\r\n"
                                      "11 8 1 0 Show &parameters ## show_parameters\n"
                                      "1 Hide &parameters\n"
                                      "13 8 0 - ##\n"
                                      "## a remark alone\n"
                                      "10 8 2 0 C## ## sharp\n");
    std::vector<MenuRecord> records;
    ASSERT_TRUE(readMenuDescription(path, records));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].text, "&Search");
    EXPECT_EQ(records[1].text, "&Find...\tCtrl+F");
    EXPECT_EQ(records[1].handler, "list_find");
    EXPECT_EQ(records[2].text, "Show &parameters");
    EXPECT_EQ(records[2].alternate, "Hide &parameters");
    EXPECT_EQ(records[2].handler, "show_parameters");
    EXPECT_TRUE(records[3].ok) << "a separator whose text is only the remark";
    // The first "##" starts the remark, as in every file of the folder.
    EXPECT_EQ(records[4].text, "C");
    EXPECT_EQ(records[4].handler, "## sharp");
}

}  // namespace
