// The three string tables: every key has a text in the English files,
// lookups by table, the kit-label translations and start-up without a file.
#include "inDir.h"
#include "navbase/gtables.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// chstr hands over a new[] buffer that the caller must release with delete[]. A null string
// becomes "<null>", so a failed lookup can be printed and compared.
std::string narrow(const GString *g)
{
    if (!g)
        return "<null>";
    char *c = g->chstr();
    std::string s = c;
    delete[] c;
    return s;
}

std::string slurp(const std::string &path) { return celvane::test::readFile(path); }

// The tables of the shipped English files, as the navigator starts them.
struct Shipped {
    // The language must exist before the tables start, since StartGStringTables takes no argument.
    // The directory needs its trailing slash because "lang" is joined straight on to it.
    Shipped()
    {
        CreateCurrentLanguage("en", (celvane::test::sourcePath("resource") + "/").c_str(), 0);
        ok = StartGStringTables();
    }
    ~Shipped()
    {
        GStringTables::DestroyGStringTables();
        DestroyCurrentLanguage();
    }
    bool ok;
};

TEST(StringTables, EveryKeyHasAnEnglishText)
{
    Shipped s;
    ASSERT_TRUE(s.ok);
    std::vector<std::string> missing;
    for (int i = 0; i < kStringKeyCount; i++) {
        const GString *t = GStringTables::GetGString(kStringKeys[i].table, kStringKeys[i].key);
        // A key that stands alone on its line is found with an empty text, so a null check by
        // itself would pass it.
        if (!t || t->gstrlen() == 0)
            missing.push_back(std::to_string(kStringKeys[i].table) + " " + kStringKeys[i].key);
    }
    EXPECT_TRUE(missing.empty()) << "first missing: " << (missing.empty() ? "" : missing[0]) << " of "
                                 << missing.size();
    // Every line of the list became one row, and each key is its own name.
    std::ifstream list(celvane::test::sourcePath("navigator/ui/base/keys/stringkeys.list"));
    int rows = 0;
    for (std::string line; std::getline(list, line);)
        rows += !line.empty() && line[0] != '#';
    EXPECT_EQ(rows, kStringKeyCount);
    EXPECT_STREQ(CANNOT_READ_FILE_MSG, "CANNOT_READ_FILE_MSG");
    EXPECT_STREQ(ABOUT_TITLE, "ABOUT_TITLE");
}

TEST(StringTables, FilesHoldNoKeyOutsideTheList)
{
    std::set<std::string> known[3];
    for (int i = 0; i < kStringKeyCount; i++)
        known[kStringKeys[i].table].insert(kStringKeys[i].key);
    for (int t = 0; t < 3; t++) {
        std::ifstream in(celvane::test::sourcePath("resource/lang/") + GStringTables::name_of_table(t) + ".en");
        // A file that did not open would make the loop below run zero times and pass, so it ends
        // the test here.
        ASSERT_TRUE(in) << t;
        for (std::string line; std::getline(in, line);) {
            // The key runs to the first blank or tab. With neither, find_first_of gives npos and
            // substr takes the whole line; a line that starts with one gives an empty key and is
            // skipped.
            std::string key = line.substr(0, line.find_first_of(" \t"));
            if (key.empty() || key[0] == '#')
                continue;
            EXPECT_TRUE(known[t].count(key)) << "table " << t << " stray key " << key;
        }
    }
}

TEST(StringTables, LookupsByTable)
{
    InDir cwd;   // unknown table numbers go to the fault log here
    Shipped s;
    ASSERT_TRUE(s.ok);
    // FATAL_ERROR_MSG is found in tables 0 and 2, but INTERNAL_SIGNAL_MSG in 2 and not in 0, so
    // the number must select the table. Numbers 3 and -1 are out of range and give null, as an
    // unknown key does.
    struct Case {
        int table;
        const char *key;
        bool found;
    } cases[] = {
        {2, INTERNAL_SIGNAL_MSG, true},  {0, INTERNAL_SIGNAL_MSG, false}, {1, COLOR_NOT_DEFINED_MSG, true},
        {2, COLOR_NOT_DEFINED_MSG, false}, {0, FATAL_ERROR_MSG, true},     {2, FATAL_ERROR_MSG, true},
        {3, ABOUT_TITLE, false},          {-1, ABOUT_TITLE, false},        {0, "NO_SUCH_KEY", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GStringTables::GetGString(c.table, c.key) != nullptr, c.found) << c.table << " " << c.key;
        EXPECT_EQ(GStringTables::GetString(c.table, c.key) != nullptr, c.found) << c.table << " " << c.key;
    }
    EXPECT_NE(narrow(GStringTables::GetGString(0, FATAL_ERROR_MSG)),
              narrow(GStringTables::GetGString(2, FATAL_ERROR_MSG)));
    // These lines come from the lookups above, so the checks must follow the loop. The path is
    // relative and depends on InDir.
    EXPECT_NE(slurp(".ruduvozerror").find("gtables"), std::string::npos);
    EXPECT_NE(slurp(".ruduvozerror").find("Unknown table 3"), std::string::npos);
    EXPECT_STREQ(GStringTables::name_of_table(7), " ");
    // The kit's built-in labels come back in the current language.
    EXPECT_EQ(narrow(GTables->get_translation("Add Include Directory")),
              narrow(GStringTables::GetGString(1, ADD_INCLUDE_TXT)));
    EXPECT_TRUE(CompareInternationalTranslation("OK", narrow(GStringTables::GetGString(1, PUSHBTTN_OK_TXT)).c_str()));
    EXPECT_FALSE(CompareInternationalTranslation("Unknown label", "OK"));
}

// A language directory holding copies of the shipped files, with edits.
struct Edited {
    // As a member, the directory outlives the destructor's body, so the tables and the language
    // are gone before their files are removed.
    celvane::test::TempDir dir;
    // drop names one file to leave out; null copies all three. Only the language is created here,
    // so a test can still edit the files before it calls StartGStringTables.
    explicit Edited(const char *drop)
    {
        fs::create_directories(dir.path() + "/lang");
        for (int t = 0; t < 3; t++) {
            std::string name = std::string(GStringTables::name_of_table(t)) + ".en";
            if (drop && name == drop)
                continue;
            fs::copy_file(celvane::test::sourcePath("resource/lang/") + name, dir.path() + "/lang/" + name);
        }
        CreateCurrentLanguage("en", (dir.path() + "/").c_str(), 0);
    }
    ~Edited()
    {
        GStringTables::DestroyGStringTables();
        DestroyCurrentLanguage();
    }
};

std::string reported;
void remember(const char *path) { reported = path; }

TEST(StringTables, StartUpStopsAtTheFirstMissingFileAndNamesItsPath)
{
    // The rows fix the reading order: titles, then texts, then messages. Without uiftxts.en the
    // titles are there but ABOUT_MSG is not, although uifmsgs.en is present, because the start
    // stopped before reaching it.
    struct Case {
        const char *drop;
        const char *named;
        bool titlesRead;
        bool messagesRead;
    } cases[] = {
        {nullptr, "", true, true},
        {"uifttls.en", "uifttls.en", false, false},
        {"uiftxts.en", "uiftxts.en", true, false},
        {"uifmsgs.en", "uifmsgs.en", true, false},
    };
    navbase::setCannotAccessFileHook(remember);
    for (const Case &c : cases) {
        reported.clear();
        // Built anew for each case: its destructor clears the shared tables, so titles read by one
        // case cannot answer the lookups of the next.
        Edited e(c.drop);
        EXPECT_EQ(StartGStringTables(), c.drop == nullptr) << c.named;
        if (c.drop)
            EXPECT_EQ(reported, e.dir.path() + "/lang/" + c.named);
        else
            EXPECT_EQ(reported, "");
        EXPECT_EQ(GStringTables::GetGString(0, ABOUT_TITLE) != nullptr, c.titlesRead) << c.named;
        EXPECT_EQ(GStringTables::GetGString(2, ABOUT_MSG) != nullptr, c.messagesRead) << c.named;
    }
    navbase::setCannotAccessFileHook(nullptr);
}

TEST(StringTables, KitLabelWithoutItsKeyHasNoTranslation)
{
    Edited e(nullptr);
    std::string path = e.dir.path() + "/lang/uiftxts.en";
    std::string all = slurp(path), kept;
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("PUSHBTTN_CANCEL_TXT", 0) != 0)
            kept += line + "\n";
    // The temporary stream closes at the end of this statement, so the whole file is written
    // before the tables are read.
    std::ofstream(path) << kept;
    ASSERT_TRUE(StartGStringTables());
    // A missing key does not fail the start. The label then has no translation and matches neither
    // an empty text nor itself, while "Yes" still translates.
    EXPECT_EQ(GTables->get_translation("Cancel"), nullptr);
    EXPECT_FALSE(CompareInternationalTranslation("Cancel", ""));
    EXPECT_FALSE(CompareInternationalTranslation("Cancel", "Cancel"));
    EXPECT_TRUE(CompareInternationalTranslation("Yes", narrow(GStringTables::GetGString(1, PUSHBTTN_YES_TXT)).c_str()));
}

TEST(StringTables, TranslationContainers)
{
    GString a("label"), b("text");
    GTranslationTable table(1, 16);
    EXPECT_EQ(table.insert(new GTranslation(&a, &b)), 0);
    GString other("second");
    auto *dup = new GTranslation(&a, &other);
    // insert returns 0 when it takes a pair and 2 when the label is already there. A refused pair
    // stays with the caller, so it is deleted here.
    EXPECT_EQ(table.insert(dup), 2);   // the first pair for a label wins
    delete dup;
    EXPECT_EQ(narrow(table.seek(&a)), "text");
    GString absent("absent");
    EXPECT_EQ(table.seek(&absent), nullptr);
    GTranslationArray array(1);
    array.add(new GTranslation(&a, nullptr));
    EXPECT_EQ(array.elementAt(0)->text, nullptr);
    EXPECT_EQ(array.elementAt(1), nullptr);
    EXPECT_EQ(array.elementAt(-1), nullptr);
}

}  // namespace
