// Reading the source set: the source list in both forms and the macro
// definitions as the parser takes them.
#include "dbtest.h"

#include "progdb.h"

#include "navbase/strlist.h"

namespace {
std::vector<std::string> items_of(StrList *list)
{
    std::vector<std::string> out;
    for (const char *s = list->first_string(); s; s = list->next_string())
        out.push_back(s);
    return out;
}
}  // namespace

TEST_F(EngineDb, SourceListsSplitAtSemicolons)
{
    struct Case {
        const char *text;
        std::vector<std::string> items;
    } cases[] = {
        {"dirA;dirB;", {"dirA", "dirB"}},
        {"a;;b", {"a", "", "b"}},
        {";", {""}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        auto items = EXEinfos::source_items(c.text);
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items_of(items.get()), c.items);
    }
    // A list by text is the navigator's own form: no fault to record.
    EXPECT_EQ(faults().find("names not a filename"), std::string::npos) << faults();

    // An "@" list is read from its file; a line break ends an item too,
    // so a file of one directory a line lists each.
    std::string path = dir.write("list", "dirA;\ndirB\ndirC\n");
    auto items = EXEinfos::source_items(("@" + path).c_str());
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items_of(items.get()), (std::vector<std::string>{"dirA", "", "dirB", "dirC"}));
    // Items are kept whole, however long.
    std::string longname(1500, 'x');
    path = dir.write("long", longname + ";");
    items = EXEinfos::source_items(("@" + path).c_str());
    EXPECT_EQ(items_of(items.get()), (std::vector<std::string>{longname}));

    EXPECT_EQ(EXEinfos::source_items(("@" + dir.file("missing")).c_str()), nullptr);
    EXPECT_NE(faults().find("Unable to open " + dir.file("missing")), std::string::npos);
}

TEST_F(EngineDb, MacroDefinitionsBecomeNameValuePairs)
{
    EXEinfos infos;
    std::string text = "DEBUG;LEVEL=2;EMPTY=;A=B=C;";
    infos.set_macros(new StrList(text.data(), ';', 1));
    std::unique_ptr<StrList> pairs(infos.macro_pairs());
    EXPECT_EQ(items_of(pairs.get()),
              (std::vector<std::string>{"DEBUG", "1", "LEVEL", "2", "EMPTY", "", "A=B", "C"}));
    // A second setting replaces the first whole.
    std::string second = "ONLY=1;";
    infos.set_macros(new StrList(second.data(), ';', 1));
    pairs.reset(infos.macro_pairs());
    EXPECT_EQ(items_of(pairs.get()), (std::vector<std::string>{"ONLY", "1"}));
}

TEST_F(EngineDb, ReadingAListThatCannotBeOpenedFails)
{
    EXEinfos infos;
    EXPECT_EQ(infos.read(("@" + dir.file("nothing")).c_str(), "", 0), 0);
    EXPECT_TRUE(infos.list.empty());
    EXPECT_NE(faults().find("Unable to open"), std::string::npos);
}
