// The engine's own library in process: the payload tokeniser, the output
// buffers, event messages and length-prefixed texts (against hand-written
// bytes), source-path expansion in temp dirs, and the block allocator.
#include "engine.h"
#include "hostos.h"
#include "obuff.h"
#include "sparse.h"

#include "navbase/gstring.h"
#include "navbase/strlist.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using celvane::test::readFile;
using celvane::test::TempDir;

namespace {

std::vector<std::string> strings(StrList &l)
{
    std::vector<std::string> v;
    for (const char *s = l.first_string(); s; s = l.next_string())
        v.push_back(s);
    return v;
}

TEST(Sparse, FieldTypes)
{
    {
        char p[] = "7;0x1a2b;5;ab;cd;x;";
        int i = 0;
        unsigned long id = 0;
        char *lst = nullptr, *st = nullptr;
        Sparse s(p);
        EXPECT_EQ(s.tokens(";", Token{XIT, &i}, Token{XPT, &id}, Token{XLST, &lst}, Token{XST, &st}), 4);
        EXPECT_EQ(i, 7);
        EXPECT_EQ(id, 0x1a2bul);
        EXPECT_STREQ(lst, "ab;cd");
        EXPECT_STREQ(st, "x");
    }
    struct Case {
        const char *name;
        const char *payload;
        int type;
        int stored;
        std::string value;
    } cases[] = {
        {"empty payload", "", XST, 0, "unset"},
        {"no separator", "abc", XST, 0, "unset"},
        {"empty field", ";;", XST, 1, ""},
        {"empty integer", ";", XIT, 1, "0"},
        {"counted, empty", "0;;next;", XLST, 1, ""},
        {"counted, with separators", "5;a;b;c;", XLST, 1, "a;b;c"},
        {"counted past the end", "50;short;", XLST, 0, "unset"},
        {"counted to the very end", "3;abc", XLST, 1, "abc"},
        {"unsigned wraps", "-1;", XLT, 1, std::to_string(~0ul)},
        {"unknown type", "x;", 9, 0, "unset"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string buf = c.payload;
        Sparse s(buf.data());
        char *text = nullptr;
        int number = -99;
        unsigned long ul = 0;
        void *dest = c.type == XIT ? static_cast<void *>(&number)
                     : c.type == XLT ? static_cast<void *>(&ul)
                                     : static_cast<void *>(&text);
        EXPECT_EQ(s.tokens(";", Token{c.type, dest}), c.stored);
        std::string got = c.type == XIT ? (number == -99 ? "unset" : std::to_string(number))
                          : c.type == XLT ? std::to_string(ul)
                                          : (text ? std::string(text) : "unset");
        if (c.type == XLT && c.stored == 0)
            got = "unset";
        EXPECT_EQ(got, c.value);
    }
    {
        char p[] = "x;y;p;q;r;";
        char *a, *b;
        StrList list;
        Sparse s(p);
        EXPECT_EQ(s.tokens(";", Token{XST, &a}, Token{XST, &b}, Token{XLISTT, &list}), 3);
        EXPECT_EQ(strings(list), (std::vector<std::string>{"p", "q", "r"}));
    }
    {
        char p[] = "4;abcd;";
        GString g("");
        Sparse s(p);
        EXPECT_EQ(s.tokens(";", Token{XLGST, &g}), 1);
        EXPECT_EQ(std::string(g.text()), "abcd");
    }
}

TEST(OStack, PushPopValue)
{
    OStack s(2);
    EXPECT_EQ(s.value(0), nullptr);
    EXPECT_EQ(s.pop(), 0);
    int a, b, c;
    s.push(&a);
    s.push(&b);
    s.push(&c);
    EXPECT_EQ(s.value(0), &c);
    EXPECT_EQ(s.value(2), &a);
    EXPECT_EQ(s.high_water(), 3);
    EXPECT_EQ(s.pop(), 1);
    EXPECT_EQ(s.depth(), 2);
}

TEST(Opbuff, Thresholds)
{
    std::vector<char> area(10000);
    Opbuff b(area.data(), 10000, 1000);
    std::string chunk(100, 'x');
    while (b.used() < 9000)
        ASSERT_GT(b.store("%s", chunk.c_str()), 0);
    EXPECT_EQ(b.ok(), 0);            // full at 9000
    EXPECT_EQ(b.store("%s", chunk.c_str()), 100);   // 9000..9100 still taken
    while (b.used() < 9400)
        b.store("%s", chunk.c_str());
    EXPECT_EQ(b.store("%s", chunk.c_str()), 100);   // a store at 9400 is accepted
    EXPECT_EQ(b.used(), 9500u);
    EXPECT_EQ(b.store("%s", chunk.c_str()), 0);     // one at 9500 is refused
    // A record larger than the room left is refused whole.
    Opbuff small(area.data(), 200, 20);
    std::string big(300, 'y');
    EXPECT_EQ(small.store("%s", big.c_str()), 0);
    EXPECT_EQ(small.used(), 0u);
}

TEST(Opbuff, LengthPrefixAndStoreAt)
{
    char area[64];
    memset(area, '#', sizeof area);
    Opbuff b(area, 64, 4);
    b.start_lp();
    b.end_lp();
    EXPECT_EQ(std::string(area, 8), "000000;#");   // the byte after the prefix is kept
    Opbuff c(area, 64, 4);
    c.start_lp();
    c.store("%s", "hello");
    c.end_lp();
    EXPECT_EQ(std::string(area, 12), "000005;hello");
    char field[] = "abcdef";
    Opbuff d(field, 7, 0);
    d.store_at(reinterpret_cast<unsigned long>(field), "%s", "XYZ");
    EXPECT_STREQ(field, "XYZdef");
}

TEST(Ofbuff, TransferFileIsEmptiedAndNeverFollowsALink)
{
    TempDir d;
    std::string path = d.file("x");
    {
        Ofbuff f(path.c_str());
        ASSERT_EQ(f.open(), 1);
        f.store("%s;", "first");
    }
    {
        Ofbuff f(path.c_str());
        ASSERT_EQ(f.open(), 1);
        f.store("%s;", "second");
        unsigned long at = f.position();
        f.store("%s", "....");
        f.store_at(at, "%s", "ab");
    }
    EXPECT_EQ(readFile(path), "second;ab..");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string victim = d.write("victim", "keep");
    std::string link = d.file("link"), nowhere = d.file("no/such/dir");
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    Ofbuff l(link.c_str());
    EXPECT_EQ(l.open(), 0);
    EXPECT_EQ(readFile(victim), "keep");
    Ofbuff missing(nowhere.c_str());
    EXPECT_EQ(missing.open(), 0);
}

TEST(LengthPrefixedText, HandWrittenBytes)
{
    char buf[32];
    memset(buf, '#', sizeof buf);
    char *p = buf;
    add_lp_string(&p, sizeof buf, "%s", "twelve chars");
    EXPECT_EQ(p - buf, 21);
    EXPECT_EQ(std::string(buf, 20), "000012;twelve chars;");
    // A text larger than the room is cut, never written past it.
    char small[12];
    p = small;
    add_lp_string(&p, sizeof small, "%s", "much too long for it");
    EXPECT_EQ(p - small, 12);
    EXPECT_EQ(std::string(small, 11), "000003;muc;");
}

TEST(EventMessage, OneBreakIsTwentyEightBytes)
{
    static Xdata x;
    xdata_app_init_eventM(&x);
    xdata_add_break(&x);
    xdata_app_complete_eventM(&x);
    EXPECT_EQ(x.code, R_EVENTS);
    ASSERT_EQ(xdata_app_eventM_length(&x), 28);
    std::string want("   1\0      14\0break\0" "000001;\0", 28);
    EXPECT_EQ(std::string(x.payload, 28), want);
    // An information event: a length-prefixed text as its body.
    xdata_app_init_eventM(&x);
    xdata_add_info(&x, "%s", "hi");
    xdata_app_complete_eventM(&x);
    std::string info("   1\0      30\0information\0" "000011;000002;hi;", 43);
    EXPECT_EQ(std::string(x.payload, 43), info);
}

TEST(ExpandPath, ItemsInTempDirs)
{
    TempDir d;
    mkdir(d.file("top").c_str(), 0700);
    mkdir(d.file("top/a").c_str(), 0700);
    mkdir(d.file("top/b").c_str(), 0700);
    d.write("top/plain", "file");
    setenv("KSTRN_TEST_DIR", d.path().c_str(), 1);
    setenv("HOME", d.path().c_str(), 1);
    unsetenv("KSTRN_TEST_UNSET");
    struct Case {
        std::string item;
        std::vector<std::string> want;
    } cases[] = {
        {"~", {d.path()}},
        {"~/src", {d.path() + "/src"}},
        {"$KSTRN_TEST_DIR/x", {d.path() + "/x"}},
        {"$KSTRN_TEST_DIR/", {d.path()}},
        {"$KSTRN_TEST_UNSET/x", {"$KSTRN_TEST_UNSET/x"}},
        {"plain/dir", {"plain/dir"}},
        {d.path() + "/top/*/more", {d.path() + "/top/*/more"}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.item);
        StrList l;
        std::string item = c.item;
        HostOS::ExpandPath(item.data(), &l);
        EXPECT_EQ(strings(l), c.want);
    }
    StrList l;
    std::string wild = d.path() + "/top/*";
    HostOS::ExpandPath(wild.data(), &l);
    auto got = strings(l);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{d.path() + "/top/a", d.path() + "/top/b"}));
}

TEST(ExpandPath, ScriptRunsWithoutAShell)
{
    TempDir d;
    mkdir(d.file("one").c_str(), 0700);
    mkdir(d.file("two").c_str(), 0700);
    // A program whose name holds blanks, ";" and "$(...)": it must run as
    // that one file, and no shell may see its name.
    std::string name = d.file("list dirs; touch pwned $(touch pwned2)");
    std::ofstream(name) << "#!/bin/sh\nread line || true\necho \"" << d.file("one") << "\"\necho \""
                        << d.file("missing") << "\"\necho \"" << d.file("two") << "\"\necho \"$line\" > \""
                        << d.file("stdin-seen") << "\"\n";
    chmod(name.c_str(), 0700);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(d.path().c_str()), 0);
    StrList l;
    std::string item = "#" + name;
    HostOS::ExpandPath(item.data(), &l);
    EXPECT_EQ(chdir(old), 0);
    EXPECT_EQ(strings(l), (std::vector<std::string>{d.file("one"), d.file("two")}));
    struct stat st;
    EXPECT_NE(stat(d.file("pwned").c_str(), &st), 0);
    EXPECT_NE(stat(d.file("pwned2").c_str(), &st), 0);
    EXPECT_EQ(readFile(d.file("stdin-seen")), "\n");   // standard input was /dev/null
    StrList none;
    std::string absent = "#" + d.file("absent");
    HostOS::ExpandPath(absent.data(), &none);
    EXPECT_TRUE(none.empty());
}

TEST(NAlloc, HundredRecordsABlock)
{
    NAlloc a;
    char *first = static_cast<char *>(a.alloc(16));
    for (int i = 1; i < 100; i++)
        EXPECT_EQ(static_cast<char *>(a.alloc(16)), first + 16 * i);
    char *next = static_cast<char *>(a.alloc(16));
    EXPECT_TRUE(next < first || next >= first + 1600);
}

TEST(Tables, EveryReplyNameFitsAndNumbersDiffer)
{
    int n = 0;
    const RequestEntry *t = request_table(&n);
    EXPECT_EQ(n, 166);
    for (int i = 0; i < n; i++) {
        EXPECT_LT(strlen(t[i].name), 32u);
        EXPECT_FALSE(reply_number_known(t[i].number)) << t[i].name;   // no request number is a reply number
        EXPECT_EQ(vizo_message_code(t[i].name), t[i].number);
    }
    EXPECT_STREQ(mon_message_string(4210), "class_list");
    EXPECT_STREQ(mon_message_string(128), "");
    EXPECT_STREQ(mon_message_string(11161), "files_grepped");
}

}  // namespace
