// The engine string and its positional formats, the language and its
// message tables, and the C-string helpers.
#include "navbase/gstring.h"
#include "navbase/language.h"
#include "navbase/lfile.h"
#include "navbase/strutil.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

using celvane::test::TempDir;

namespace {

// Reads chstr's buffer as a C string, so a counted text is cut at its first NUL; whole() below is
// for those.
std::string text(const GString &g)
{
    char *c = g.chstr();
    std::string s = c;
    delete[] c;
    return s;
}

TEST(GString, PositionalFormats)
{
    GString f1("%2#s has %1#d"), f2("%1#s%1#s"), f3("%1#d %3#d"), f4("plain"), f5("%1#5d|%2#ld|%3#x"),
        f6("%d %1#s"), f7("%1#S!");
    GString arg("wide or not");
    struct Case {
        const char *name;
        std::string got;
        std::string want;
    };
    // One target serves every call, so each result is copied into cases before the next call
    // overwrites it.
    GString g;
    std::vector<Case> cases;
    g.gsprintf(&f1, 3, "x");
    cases.push_back({"arguments in any order", text(g), "x has 3"});
    g.gsprintf(&f2, "a");
    cases.push_back({"a repeated position stays", text(g), "a%1#s"});
    // Position 3 exceeds the two arguments, so it stays as written and the 6 goes unprinted.
    g.gsprintf(&f3, 5, 6);
    cases.push_back({"a position above the count stays", text(g), "5 %3#d"});
    g.gsprintf(&f4);
    cases.push_back({"no specifier", text(g), "plain"});
    // Each argument must have the type its conversion names: %2#ld needs a long, and this value
    // does not fit in 32 bits.
    g.gsprintf(&f5, 42, 1234567890123L, 255);
    cases.push_back({"width, long and hex conversions", text(g), "   42|1234567890123|ff"});
    g.gsprintf(&f6, "v");
    cases.push_back({"a plain specifier stays and takes nothing", text(g), "%d v"});
    g.gsprintf(&f7, &arg);
    cases.push_back({"an engine string argument", text(g), "wide or not!"});
    for (auto &c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_EQ(g.gsprintf(nullptr), 0);
}

TEST(GString, CompareCopyStrip)
{
    GString b("b"), aa("aa"), ab("ab");
    // The shorter string sorts first, whatever its characters: "b" comes before "aa". Strings of
    // equal length are ordered by character, as with "ab" and "aa".
    EXPECT_EQ(b.gstrcmp(&aa), -1);
    EXPECT_EQ(ab.gstrcmp(&aa), 1);
    EXPECT_EQ(ab.gstrcmp("ab"), 0);
    GString s("ab  cd");
    // Removes two characters and then the blanks that follow, so "ab  cd" leaves "cd" and not "
    // cd".
    s.strip_off(2);
    EXPECT_EQ(text(s), "cd");
    GString w(L"wide");
    EXPECT_TRUE(w.is_wide());
    // Sizes are in bytes of a four-byte wchar_t without the ending NUL: 4 characters make 16
    // bytes, and 8 bytes hold 2.
    EXPECT_EQ(w.bytes(), 16);
    EXPECT_EQ(w.chars(8), 2);
    w.gstrcat("!");
    EXPECT_EQ(text(w), "wide!");
    GString n("x");
    n.gstrcpy("longer text than before");
    EXPECT_EQ(text(n), "longer text than before");
    EXPECT_EQ(endian_convert16(0x1234), 0x3412);
    EXPECT_EQ(endian_convert32(0x12345678u), 0x78563412u);
}

// Every character of a counted text, read through data() and bytes().
std::string whole(const GString &g)
{
    std::string s;
    // gstrlen includes the NUL bytes of a counted text, so the loop goes past them. The mask
    // reduces a wide character to its low byte, so narrow and wide strings compare with the same
    // bytes.
    for (int i = 0; i < g.gstrlen(); i++)
        s.push_back(char(g.charAt(i) & 0xff));
    return s;
}

TEST(GString, CountedTextKeepsNulBytes)
{
    // The length 8 is needed: built from the literal alone, the string would end at the first NUL,
    // after three characters.
    const std::string bytes("a;b\0c\0;d", 8);
    GString g(bytes.data(), bytes.size());
    EXPECT_TRUE(g.is_counted());
    EXPECT_EQ(g.gstrlen(), 8);
    EXPECT_EQ(std::string(static_cast<const char *>(g.data()), size_t(g.bytes())), bytes);
    EXPECT_STREQ(g.text(), "a;b");   // as a C string it ends at the first NUL
    char *c = g.chstr();
    EXPECT_EQ(std::string(c, 8), bytes);
    delete[] c;

    // Copies, assignment, copying from it and appending keep every byte.
    GString copy(g), viaPtr(&g), assigned("x"), copied("something longer"), appended("<");
    // assigned starts shorter than the source and copied starts longer, so the target's old length
    // must not matter.
    assigned = g;
    copied.gstrcpy(&g);
    appended.gstrcat(&g);
    appended.gstrcat(">");
    EXPECT_EQ(whole(copy), bytes);
    EXPECT_EQ(whole(viaPtr), bytes);
    EXPECT_EQ(whole(assigned), bytes);
    EXPECT_EQ(whole(copied), bytes);
    EXPECT_EQ(whole(appended), "<" + bytes + ">");
    EXPECT_EQ(g.gstrcmp(&copy), 0);
    // As C strings both would read "a;b" and be equal; the counts 8 and 4 tell them apart.
    GString shorter(bytes.data(), 4);
    EXPECT_NE(g.gstrcmp(&shorter), 0);

    // Growing keeps what is past a NUL; strip_off counts what is left.
    GString grown(bytes.data(), bytes.size());
    grown.gstrcat(std::string(100, 'z').c_str());
    EXPECT_EQ(whole(grown), bytes + std::string(100, 'z'));
    GString stripped(bytes.data(), bytes.size());
    stripped.strip_off(2);
    EXPECT_EQ(whole(stripped), bytes.substr(2));

    // A wide string takes the same characters.
    GString wide(L"");
    wide.gstrcpy_counted(bytes.data(), int(bytes.size()));
    EXPECT_TRUE(wide.is_wide());
    EXPECT_EQ(whole(wide), bytes);
    EXPECT_EQ(wide.bytes(), 32);

    // Writing a plain text makes it NUL-ended again, as a plain string is.
    GString plain(bytes.data(), bytes.size());
    plain.gstrcpy("plain\0ignored");
    EXPECT_FALSE(plain.is_counted());
    EXPECT_EQ(plain.gstrlen(), 5);
    GString formatted(bytes.data(), bytes.size()), format("%1#s!");
    formatted.gsprintf(&format, "f");
    EXPECT_EQ(text(formatted), "f!");
    EXPECT_FALSE(formatted.is_counted());
    GString fromPlain("p");
    // The counted state follows the source: copying g above carried its NUL bytes over, while
    // copying a plain string gives a plain one.
    fromPlain.gstrcpy(&plain);
    EXPECT_FALSE(fromPlain.is_counted());

    // No bytes at all, and a null pointer, are the empty counted text.
    GString empty(nullptr, 0);
    EXPECT_TRUE(empty.is_counted());
    EXPECT_EQ(empty.gstrlen(), 0);
    EXPECT_STREQ(empty.text(), "");
}

TEST(GString, GetLineEscapes)
{
    TempDir d;
    std::string f = d.write("lines", std::string("a\\tb\ncontinued\\\nx\\qy\nlast"));
    FILE *fp = fopen(f.c_str(), "rb");
    char buf[64];
    EXPECT_EQ(GString::getLine(fp, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "a\tb");
    // A backslash at the end of a line is dropped, but the next line is not joined on and comes
    // from the next call.
    EXPECT_EQ(GString::getLine(fp, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "continued");
    EXPECT_EQ(GString::getLine(fp, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "x\\qy");
    // The result is 0 when the file ends without a newline, yet the buffer holds text, so a caller
    // must use the buffer before it stops.
    EXPECT_EQ(GString::getLine(fp, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "last");
    fclose(fp);
    // A line longer than the buffer is cut, never written past it.
    std::string big = d.write("big", std::string(100, 'z') + "\n");
    fp = fopen(big.c_str(), "rb");
    char small[8];
    EXPECT_EQ(GString::getLine(fp, small, sizeof small), 1);
    EXPECT_STREQ(small, "zzzzzzz");
    fclose(fp);
}

TEST(Language, KindsAndDirectories)
{
    // "lang" is added unless the directory already ends with it, and no slash is put in between:
    // "/lang/opt" has it only at the front and becomes "/lang/optlang".
    struct Case {
        const char *code;
        const char *dir;
        int kind;
        const char *directory;
    } cases[] = {
        {"japanese", "/opt/x/", 2, "/opt/x/lang"},
        {"en_US", "/opt/x/lang", 1, "/opt/x/lang"},
        {"fr", "/lang/opt", 1, "/lang/optlang"},
        {"", "/d/", 0, "/d/lang"},
    };
    for (auto &c : cases) {
        Language l(c.code, c.dir, 0);
        EXPECT_EQ(l.kind(), c.kind) << c.code;
        EXPECT_STREQ(l.directory(), c.directory) << c.dir;
    }
    Language j("ja", "/x", 1);
    EXPECT_STREQ(j.fullpath_for_filename("monitor"), "/xlang/monitor");
}

TEST(GStringTable, LinesKeysAndDuplicates)
{
    TempDir d;
    mkdir(d.file("lang").c_str(), 0700);
    // The first line carries a leading tab, several blanks after the key and a carriage return,
    // none of which may reach the key or the text. The last line lacks a newline and must still be
    // read.
    d.write("lang/monitor.en", "\tKEY_ONE   first text\r\n"
                               "#KEY_TWO commented\n"
                               "KEY_ONE later duplicate\n"
                               "ONLY_KEY\n"
                               "\n"
                               "ESCAPED a\\tb\n"
                               "LAST no newline");
    Language l("en", (d.path() + "/").c_str(), 0);
    GStringTable t("monitor", &l, 1024);
    ASSERT_EQ(t.reading(), 0);
    EXPECT_EQ(text(*t.seek("KEY_ONE")), "first text");
    EXPECT_EQ(t.seek("#KEY_TWO"), nullptr);
    // A key without text is found and empty, unlike an absent key, which gives null.
    EXPECT_EQ(text(*t.seek("ONLY_KEY")), "");
    EXPECT_EQ(text(*t.seek("ESCAPED")), "a\tb");
    EXPECT_EQ(text(*t.seek("LAST")), "no newline");
    EXPECT_EQ(t.seek("ABSENT"), nullptr);
    GStringTable missing("nothing", &l, 16);
    EXPECT_EQ(missing.reading(), 1);
    Language wide("ja", (d.path() + "/").c_str(), 1);   // ".en" files, wide texts
    GStringTable w("monitor", &wide, 64);
    ASSERT_EQ(w.reading(), 0);
    EXPECT_TRUE(w.seek("KEY_ONE")->is_wide());
}

TEST(StringHelpers, Table)
{
    char buf[64];
    top_n_tail_whitespace(" \t a b \n", buf);
    EXPECT_STREQ(buf, "a b");
    strip_whitespace(" a b\tc ", buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(strlen(tabs(20)), 15u);
    EXPECT_STREQ(tabs(-1), "");
    // Splitting at the first "::" would give "C>::f", as that one sits inside the template
    // brackets.
    EXPECT_STREQ(fmember_name_function_part("A<B::C>::f"), "f");
    EXPECT_STREQ(fmember_name_function_part("f"), "f");
    int i = -1;
    EXPECT_EQ(get_array_index("buf[12]", &i), 1);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(get_array_index("buf", &i), 0);
    sstrncpy(buf, "truncate me", 5);
    EXPECT_STREQ(buf, "trun");
    char before[64] = "", name[64] = "";
    // Blanks are removed from both parts, and the name ends before the parenthesis.
    extract(" int  x :: get ( )", before, "::", name);
    EXPECT_STREQ(before, "intx");
    EXPECT_STREQ(name, "get");
    // The result of bundle is released with free, unlike the delete[] that chstr needs.
    char *b = bundle("%d-%s", 7, "x");
    EXPECT_STREQ(b, "7-x");
    free(b);
    char small[6];
    // Returns the length kept, 5, where snprintf would return the full 12.
    EXPECT_EQ(qrk_sprintf(small, sizeof small, "%s", "far too long"), 5);
    EXPECT_STREQ(small, "far t");
    // The length of the text up to its first NUL, where sprintf would
    // count all it wrote.
    char withNul[16];
    EXPECT_EQ(qrk_sprintf(withNul, sizeof withNul, "ab%cde", 0), 2);
    EXPECT_EQ(qrk_sprintf(withNul, sizeof withNul, "%s#%d", "Stack", 3), 7);
}

TEST(GString, NumbersOfTheText)
{
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit, so " 7 rows" gives 7; with no leading number the result is 0.
    struct Case {
        const char *text;
        long value;
    } cases[] = {{"42", 42}, {" 7 rows", 7}, {"+3", 3}, {"-12", -12}, {"x9", 0}, {"", 0}};
    for (const Case &c : cases) {
        GString narrow(c.text);
        EXPECT_EQ(narrow.gatoi(), c.value) << c.text;
        std::wstring w(c.text, c.text + strlen(c.text));
        GString wide(w.c_str());
        EXPECT_EQ(wide.gatoi(), c.value) << "wide " << c.text;
    }
    GString hex("ff;"), rest("kept");
    // Base 16 reads "ff" and stops at the semicolon, giving 255, and rest keeps its old text.
    EXPECT_EQ(hex.gstrtol(&rest, 16), 255);
    EXPECT_STREQ(rest.text(), "kept") << "the end is not reported";
    EXPECT_EQ(GString().gatoi(), 0);
}

}  // namespace
