// The kit side of the strings: VString conversions, split, and the table
// lookups that answer new VStrings.
#include "navbase/gtables.h"
#include "navbase/vgstring.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(VGString, ConversionsAndSplit)
{
    CreateCurrentLanguage("en", (celvane::test::sourcePath("resource") + "/").c_str(), 0);
    VString v("key:value:more");
    VGString g(v);
    EXPECT_FALSE(g.is_wide());
    // The split happens at the first ':' only: g shrinks to "key" and the returned string takes
    // "value:more", later colons included. The result is the caller's to delete.
    std::unique_ptr<VGString> rest(g.split(':'));
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(g.text(), "key");
    EXPECT_STREQ(rest->text(), "value:more");
    // Without the separator the answer is null and g keeps its text.
    EXPECT_EQ(g.split('#'), nullptr);
    EXPECT_STREQ(g.text(), "key");
    EXPECT_TRUE(g.gisascii());
    // A single byte above 0x7f, here 0xe9, is enough to make gisascii false.
    VGString high("caf\xe9");
    EXPECT_FALSE(high.gisascii());
    std::unique_ptr<VString> back(rest->vstr());
    EXPECT_STREQ(back->gets(), "value:more");
    // The number in each mark picks the argument, whatever the order in the text: %2 takes "B" and
    // %1 takes "A".
    GString format("%2#s before %1#s");
    std::unique_ptr<VString> made(VGString::gsprintf(&format, "A", "B"));
    EXPECT_STREQ(made->gets(), "B before A");
    VGString w(L"wide:text");
    std::unique_ptr<VGString> wrest(w.split(':'));
    ASSERT_NE(wrest, nullptr);
    EXPECT_STREQ(w.wtext(), L"wide");
    EXPECT_STREQ(wrest->wtext(), L"text");
    DestroyCurrentLanguage();
}

TEST(VGString, TableLookupsAnswerNewStrings)
{
    CreateCurrentLanguage("en", (celvane::test::sourcePath("resource") + "/").c_str(), 0);
    ASSERT_TRUE(StartGStringTables());
    // An unknown key gives an empty string, not null, and that string still has to be deleted.
    std::unique_ptr<VString> missing(GetVString(0, "NO_SUCH_KEY"));
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing->gets(), "");
    std::unique_ptr<VString> found(GetVString(1, PUSHBTTN_OK_TXT));
    EXPECT_STREQ(found->gets(), "OK");
    std::unique_ptr<VString> label(GetInternationalTranslation("Add DLL"));
    EXPECT_STREQ(label->gets(), "Add DLL");
    std::unique_ptr<VString> none(GetInternationalTranslation("Not a kit label"));
    EXPECT_STREQ(none->gets(), "");
    // Taken down in the reverse order of the start.
    GStringTables::DestroyGStringTables();
    DestroyCurrentLanguage();
}

}  // namespace
