// The stored lists of the load selections, in a private HOME with a real
// profile file: what a stored value reads as, what is written (checked
// against hand-written file lines), the bound that the stored value sets on
// a length entry, and the refusal of a name holding ";".
#include "linktest.h"

#include <appstate/appinfo.h>
#include <navsource/appsel.h>
#include <navbase/profile.h>
#include <views/vstring.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Items = std::vector<std::string>;

// Longer than the first buffer a stored value is read into.
const std::string kLong = std::string(300, 'a') + ";b;";

VOrdCollect *list_of(const Items &items)
{
    auto *c = new VOrdCollect;
    for (auto &i : items)
        c->add(new VString(i.c_str()));
    return c;
}

Items items_of(VOrdCollect *c)
{
    Items out;
    for (int i = 0; i < c->count(); ++i)
        out.push_back(static_cast<VString *>(c->idAt(i))->gets());
    c->freeContents();
    delete c;
    return out;
}

class StoredLists : public testing::Test {
protected:
    StoredLists()
    {
        old_home = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", dir.path().c_str(), 1);
        rc = dir.path() + "/.ruduvozrc";
        exe = dir.path() + "/app";
    }
    ~StoredLists() override
    {
        for (int h : handles)
            FreeProfile(h);
        setenv("HOME", old_home.c_str(), 1);
        AppInfo::set_user_profile(nullptr);
    }
    // A profile file with these lines, opened as the program opens it.
    void profile(const std::string &path, const std::string &lines)
    {
        std::ofstream(path) << lines;
        handles.push_back(CreateProfile(path.c_str(), "test"));
    }
    std::string file(const std::string &path) { return linktest::readFile(path); }

    linktest::InDir dir;
    std::string old_home, rc, exe;
    std::vector<int> handles;
};

struct ReadCase {
    const char *name;
    const char *length;   // the stored length entry, null: none
    const char *value;    // the stored list entry, null: none
    Items expected;
};

// Parameters print as their case name, so test listings and failures name the case
// rather than dumping the struct's bytes.
void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class Reading : public StoredLists, public testing::WithParamInterface<ReadCase> {};

TEST_P(Reading, TheStoredValueReadsAsItsItems)
{
    const ReadCase &c = GetParam();
    std::string lines;
    if (c.length)
        lines += std::string("Initial:Included DLL length = ") + c.length + "\n";
    if (c.value)
        lines += std::string("Initial:Included DLL list = ") + c.value + "\n";
    std::string ini = exe + ".LNI";
    profile(ini, lines);
    auto *got = new VOrdCollect;
    EXPECT_EQ(AppDLLs::read_stored_dlls(got, ini.c_str()), 1);
    EXPECT_EQ(items_of(got), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    AppSel, Reading,
    testing::Values(ReadCase{"TwoItems", "21", "libc.so.1;libXm.so.3;", {"libc.so.1", "libXm.so.3"}},
                    ReadCase{"LastItemWithoutItsSemicolonIsDropped", "3", "a;b", {"a"}},
                    ReadCase{"TwoEmptyItems", "2", ";;", {"", ""}},
                    ReadCase{"ALengthShorterThanTheListCutsTheLastItem", "12", "libc.so.1;libXm.so.3;",
                             {"libc.so.1"}},
                    ReadCase{"AHugeLengthIsBoundedByTheStoredValue", "2000000000", "a;b;", {"a", "b"}},
                    ReadCase{"ANegativeLengthReadsNothing", "-40", "a;b;", {}},
                    ReadCase{"ALongStoredListReadsWhole", "5000", kLong.c_str(),
                             {std::string(300, 'a'), "b"}},
                    ReadCase{"NothingStored", nullptr, nullptr, {}}),
    [](const testing::TestParamInfo<ReadCase> &i) { return std::string(i.param.name); });

TEST_F(StoredLists, WithoutAFileNameNothingIsRead)
{
    auto *got = new VOrdCollect;
    EXPECT_EQ(read_stored_list(got, nullptr, kListFile, 1), 0);
    EXPECT_TRUE(items_of(got).empty());
}

TEST_F(StoredLists, BothListsAreWrittenWithTheirLengthsAndFlushed)
{
    std::string ini = exe + ".LNI";
    profile(ini, "");
    VOrdCollect *inc = list_of({"libc.so.1"}), *exc = list_of({"libXm.so.3"});
    write_stored_lists(ini.c_str(), kListDll, inc, exc);
    items_of(inc);
    items_of(exc);
    std::string text = file(ini);
    for (const char *line : {"Initial:Included DLL length = 10\n", "Initial:Included DLL list = libc.so.1;\n",
                             "Initial:Excluded DLL length = 11\n", "Initial:Excluded DLL list = libXm.so.3;\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    // Empty lists: length 0 and the empty text; read back as nothing.
    VOrdCollect *none = list_of({}), *none2 = list_of({});
    write_stored_lists(ini.c_str(), kListModule, none, none2);
    items_of(none);
    items_of(none2);
    text = file(ini);
    EXPECT_NE(text.find("Initial:Included Module length = 0\n"), std::string::npos) << text;
    auto *back = new VOrdCollect;
    AppModules::read_stored_modules(back, ini.c_str(), 0);
    EXPECT_TRUE(items_of(back).empty());
}

TEST_F(StoredLists, ANameHoldingASemicolonIsRefusedWithOneFaultLineNamingIt)
{
    AppInfo::set_user_profile(rc.c_str());
    profile(rc, "");
    VOrdCollect *inc = list_of({"/x/a.o", "/x/evil;rm.o"}), *exc = list_of({"/x/b.o"});
    write_stored_lists(rc.c_str(), kListFile, inc, exc);
    items_of(inc);
    items_of(exc);
    std::string faults = dir.faults();
    EXPECT_NE(faults.find("/x/evil;rm.o"), std::string::npos) << faults;
    EXPECT_EQ(faults.find("/x/evil;rm.o"), faults.rfind("/x/evil;rm.o"));
    auto *got = new VOrdCollect;
    read_stored_list(got, rc.c_str(), kListFile, 1);
    EXPECT_EQ(items_of(got), (Items{"/x/a.o"}));
    EXPECT_NE(file(rc).find("Initial:Included File length = 7\n"), std::string::npos) << file(rc);
}

}  // namespace
