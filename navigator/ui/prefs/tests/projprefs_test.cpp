// The Project Preferences dialog's OK: fields cut into settings, the
// verbosity buttons, and the header-cache size refused unless it is a
// number of megabytes the engine can hold; the dialog's display form of a
// hand-written project file.
#include <celvane/testsupport.h>
#include <navbase/profile.h>
#include <prefs/projprefs.h>

#include <gtest/gtest.h>

namespace {

// Rows of this type drive the parameterised test: the fields go through
// accept_project_preferences, and the verdict, then either the message or the settings, is
// checked. A refused row can leave expected as {} because the test returns before reading it. The
// last test starts from a file on disk instead and sends the fields it yields through the same
// function.
struct AcceptCase {
    const char *name;
    ProjectPreferencesFields fields;
    bool accepted;
    ProjectParseSettings expected;   // compared when accepted
};
void PrintTo(const AcceptCase &c, std::ostream *os) { *os << c.name; }

// The default for clinkage matches the one in settings(), so a row that leaves out both still
// agrees with itself.
ProjectPreferencesFields fields(const char *macros, const char *extensions, const char *memory, int verbose,
                                const char *clinkage = "c")
{
    ProjectPreferencesFields f;
    f.macros = macros;
    f.extensions = extensions;
    f.cache_memory = memory;
    f.verbose_button = verbose;
    f.clinkage_extensions = clinkage;
    return f;
}

// The cache size stays text here, so a row states the exact string wanted: " 16 " typed must come
// out as "16".
ProjectParseSettings settings(TextList macros, TextList extensions, const char *memory, int verbose,
                              TextList clinkage = {"c"})
{
    ProjectParseSettings s;
    s.macros = std::move(macros);
    s.source_extensions = std::move(extensions);
    s.cache_memory = memory;
    s.verbose = verbose;
    s.clinkage_extensions = std::move(clinkage);
    return s;
}

class AcceptPreferences : public testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptPreferences, Fields)
{
    const AcceptCase &c = GetParam();
    ProjectParseSettings got;
    // A marker that tells the two outcomes apart: a refusal must leave it alone, while an accepted
    // row must replace it, even with an empty list.
    got.macros = {"untouched"};
    std::string message;
    ASSERT_EQ(accept_project_preferences(c.fields, &got, &message), c.accepted) << message;
    if (!c.accepted) {
        EXPECT_NE(message.find("from 1 to 2047"), std::string::npos) << message;
        // The refusal must quote the text as typed, so 16MB has to appear whole and in double
        // quotes.
        EXPECT_NE(message.find("\"" + c.fields.cache_memory + "\""), std::string::npos) << message;
        EXPECT_EQ(got.macros, TextList{"untouched"});   // nothing taken
        return;
    }
    EXPECT_EQ(got.macros, c.expected.macros);
    EXPECT_EQ(got.source_extensions, c.expected.source_extensions);
    EXPECT_EQ(got.cache_memory, c.expected.cache_memory);
    EXPECT_EQ(got.verbose, c.expected.verbose);
    EXPECT_EQ(got.clinkage_extensions, c.expected.clinkage_extensions);
}

// The limits are tested from both sides: 2047 passes and 2048 fails, 0 and -4 fall below 1, and
// the long row of nines is too big for a 64-bit integer.
const AcceptCase kAcceptCases[] = {
    {"EmptyMemoryIsFour", fields("", "c\ncc\ncpp\n", "", 0), true, settings({}, {"c", "cc", "cpp"}, "4", 0)},
    {"SixteenTyped", fields("", "c", " 16 ", 1), true, settings({}, {"c"}, "16", 1)},
    {"MixedSeparators", fields("A=1\nB=2,C=3", "c, cc ; cpp", "4", 2, "c h,x"), true,
     settings({"A=1", "B=2", "C=3"}, {"c", "cc", "cpp"}, "4", 2, {"c", "h", "x"})},
    {"CommaSplitsAMacro", fields("A=1,2\n", "c", "4", 0), true, settings({"A=1", "2"}, {"c"}, "4", 0)},
    {"NoRadioCheckedIsNormal", fields("", "c", "4", -1), true, settings({}, {"c"}, "4", 0)},
    {"LargestSize", fields("", "c", "2047", 0), true, settings({}, {"c"}, "2047", 0)},
    {"Letters", fields("", "c", "lots", 0), false, {}},
    {"NumberThenLetters", fields("", "c", "16MB", 0), false, {}},
    {"Zero", fields("", "c", "0", 0), false, {}},
    {"Negative", fields("", "c", "-4", 0), false, {}},
    {"TooLarge", fields("", "c", "2048", 0), false, {}},
    {"Overflow", fields("", "c", "99999999999999999999999", 0), false, {}},
};
// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AcceptPreferences, testing::ValuesIn(kAcceptCases),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(PreferencesFields, DisplayFormOfAHandWrittenFile)
{
    celvane::test::TempDir dir;
    // Length counts the characters of List with its semicolons: "DEBUG=1;UNIX;" is 8 + 5 = 13. No
    // source extensions are given, yet c, cc and cpp are expected below.
    std::string path = dir.write("p.PRJ", "Macros:Length = 13\nMacros:List = DEBUG=1;UNIX;\nVerbose:on = 3\n"
                                          "CLinkageExtentions:Length = 4\nCLinkageExtentions:List = c;h;\n"
                                          "CacheHeaderMemory:Length = 2\nCacheHeaderMemory:List = 32\n");
    int h = CreateProfile(path.c_str(), "test");
    ProjectPreferencesFields f = project_preferences_fields(ProjectFile(path));
    FreeProfile(h);
    EXPECT_EQ(f.macros, "DEBUG=1\nUNIX\n");
    EXPECT_EQ(f.extensions, "c\ncc\ncpp\n");
    EXPECT_EQ(f.verbose_button, -1);   // level 3 has no button
    EXPECT_EQ(f.clinkage_extensions, "c h ");
    EXPECT_EQ(f.cache_memory, "32");
    ProjectParseSettings s;
    std::string message;
    ASSERT_TRUE(accept_project_preferences(f, &s, &message)) << message;
    // Level 3 does not survive the round trip: it shows as -1, which is accepted as 0.
    EXPECT_EQ(s.verbose, 0);
    // The newline after UNIX must not produce an empty third macro.
    EXPECT_EQ(s.macros, (TextList{"DEBUG=1", "UNIX"}));
    EXPECT_EQ(s.clinkage_extensions, (TextList{"c", "h"}));
}

}  // namespace
