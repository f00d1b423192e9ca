// Lists, arrays, queues, byte readers, the hex dump, string lists, the
// settings store, the message ring and the lookup table.
#include "navbase/config.h"
#include "navbase/dlist.h"
#include "navbase/lfile.h"
#include "navbase/msglog.h"
#include "navbase/pathlist.h"
#include "navbase/strlist.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include "inDir.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using celvane::test::readFile;
using celvane::test::TempDir;

namespace {


// Walks the list with its own first_string and next_string, so the list's current position is
// changed by the call.
std::vector<std::string> strings(StrList &l)
{
    std::vector<std::string> v;
    for (const char *s = l.first_string(); s; s = l.next_string())
        v.push_back(s);
    return v;
}

TEST(Dlist, FillSplitsTheBracketedPart)
{
    // The result tells the shapes apart: 1 for no bracket, 2 for a bracket never closed, 0 for a
    // split. Empty items are dropped and text after the closing bracket still adds items, so
    // "k[a,,b]c,d" yields a, b, c and d. head is what remains in the text itself, since fill cuts
    // it at the bracket.
    struct Case {
        const char *text;
        int result;
        std::vector<std::string> tokens;
        const char *head;
    } cases[] = {
        {"no brackets", 1, {}, "no brackets"},
        {"open [a,b", 2, {}, "open [a,b"},
        {"k[a,,b]c,d", 0, {"a", "b", "c", "d"}, "k"},
        {"[]", 0, {}, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh writable copy, because fill changes the text it is given.
        std::string text = c.text;
        Dlist l;
        EXPECT_EQ(l.fill(text.data()), c.result);
        std::vector<std::string> got;
        for (l.first(); l.data_value(); l.next())
            got.push_back(static_cast<const char *>(l.data_value()));
        EXPECT_EQ(got, c.tokens);
        EXPECT_STREQ(text.c_str(), c.head);
    }
}

TEST(Dlist, ViewsAndFindKeepThePosition)
{
    StrList l;
    l.add("a");
    l.add("b");
    l.add("c");
    {
        Dlist view(&l);   // a second position over the same items; owns nothing
        view.first();
        view.next();
        EXPECT_STREQ(static_cast<const char *>(view.data_value()), "b");
    }
    // The view has been destroyed by now, and the three items must have survived it.
    EXPECT_EQ(strings(l), (std::vector<std::string>{"a", "b", "c"}));
    l.first();
    // find compares stored data pointers and not text, so the pointer is taken out of the second
    // node first.
    void *second = dll_next(dll_first(l.head()))->data;
    EXPECT_NE(l.find(second), nullptr);
    // Still "a": a successful find does not move the list to the item found.
    EXPECT_STREQ(static_cast<const char *>(l.data_value()), "a");
    // The address of the list is certain not to be the data of an item.
    EXPECT_EQ(l.find(&l), nullptr);
    Dlist *copy = l.copy(nullptr);
    EXPECT_EQ(copy->length(), 3);
    delete copy;
}

TEST(Darray, GrowsToExactlyTheIndexAccessed)
{
    // Starts empty with four-byte elements. Asking for index 10 makes the count 11, not some
    // rounded-up size, and the new elements read as zero.
    Darray a(0, 4);
    int *e = static_cast<int *>(a.access(10));
    EXPECT_EQ(a.count(), 11u);
    for (unsigned i = 0; i < 11; i++)
        EXPECT_EQ(*static_cast<int *>(a.access(i)), 0);
    *e = 7;
    a.resize(40);
    // Read through access again and not through e, so the check holds even if growing moved the
    // elements.
    EXPECT_EQ(*static_cast<int *>(a.access(10)), 7);
    EXPECT_EQ(*static_cast<int *>(a.access(39)), 0);
}

TEST(Queue, BoundedRing)
{
    Queue q(0);   // holds one
    int a = 1, b = 2, c = 3;
    EXPECT_EQ(q.add(&a), 1);
    EXPECT_EQ(q.add(&b), 0);
    // Where add refuses with 0 on a full queue, always_add pushes out the oldest entry and hands
    // it back, so the caller can still dispose of it.
    EXPECT_EQ(q.always_add(&b), &a);
    EXPECT_EQ(q.element(0), &b);
    Queue r(3);
    r.add(&a);
    r.add(&b);
    r.add(&c);
    // element counts from the newest entry and remove takes the oldest, so the two run in opposite
    // directions: after a, b, c, element(0) is c while the first remove gives a.
    EXPECT_EQ(r.element(0), &c);
    EXPECT_EQ(r.element(2), &a);
    EXPECT_EQ(r.remove(), &a);
    EXPECT_EQ(r.remove(), &b);
    EXPECT_EQ(r.remove(), &c);
    EXPECT_EQ(r.remove(), nullptr);
    EXPECT_EQ(r.element(0), nullptr);
}

TEST(ByteReaders, OrderAndCursor)
{
    char bytes[] = {0x01, 0x02, 0x03, 0x04, 'h', 'i'};
    char *c = bytes;
    // Memory is read low byte first, so 01 02 becomes 0x0201, and the cursor moves past the bytes
    // consumed.
    EXPECT_EQ(read_ushort(&c), 0x0201);
    EXPECT_EQ(c, bytes + 2);
    c = bytes;
    EXPECT_EQ(read_ulong(&c), 0x04030201ul);
    // The two characters have no terminator in the buffer; the reader adds one to its new[] copy,
    // which the caller deletes.
    char *s = read_string(&c, 2);
    EXPECT_STREQ(s, "hi");
    delete[] s;
    // Length zero gives null and not an empty string, so there is nothing to delete.
    EXPECT_EQ(read_string(&c, 0), nullptr);
    TempDir d;
    // The stream readers take the high byte first, the reverse of read_ulong: 12 34 56 78 becomes
    // 0x12345678.
    std::string f = d.write("b", std::string("\x12\x34\x56\x78\xab", 5));
    FILE *fp = fopen(f.c_str(), "rb");
    EXPECT_EQ(get_ulong(fp), 0x12345678ul);
    EXPECT_EQ(get_uchar(fp), 0xab);
    fclose(fp);
}

TEST(HexDump, LinesAndColumns)
{
    TempDir d;
    std::string path = d.file("dump");
    FILE *f = fopen(path.c_str(), "w");
    char data[20];
    // Twenty bytes fill one line and leave four for a second. Byte 1 is a control character, which
    // must show as a dot in the text column and as a blank-padded " 5" in hex.
    for (int i = 0; i < 20; i++)
        data[i] = char(i == 0 ? 'A' : i == 1 ? 5 : 'a' + i);
    array_out_to_file(f, 0, data, 20);
    // A length of zero must add no line at all.
    array_out_to_file(f, 0, data, 0);
    fclose(f);
    // Hand-written: 16 columns of "%2x ", three blanks, the characters.
    std::string want =
        "0000: 41  5 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70    A.cdefghijklmnop\n"
        "0010: 71 72 73 74 " + std::string(12 * 3 + 3, ' ') + "qrst" + std::string(12, ' ') + "\n";
    EXPECT_EQ(readFile(path), want);
}

TEST(StrList, SplittingTextsAndStreams)
{
    // Without keepLast, text after the final separator counts as unfinished and is dropped, so
    // "x;y;z" gives x and y. Empty items between separators are kept, unlike in Dlist::fill.
    struct Case {
        const char *text;
        bool keepLast;
        std::vector<std::string> items;
    } cases[] = {
        {"x;y;z;", false, {"x", "y", "z"}},
        {"x;y;z", false, {"x", "y"}},
        {"x;y;z", true, {"x", "y", "z"}},
        {"a;;b", true, {"a", "", "b"}},
        {";", false, {""}},
        {"", true, {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string t = c.text;
        StrList l = c.keepLast ? StrList(t.data(), ';', 1) : StrList(t.data(), ';');
        EXPECT_EQ(strings(l), c.items);
    }
    TempDir d;
    // No separator occurs in 2000 characters. Keeping the tail gives pieces of 1023 and 977;
    // otherwise nothing ends in a separator and the list stays empty.
    std::string f = d.write("long", std::string(2000, 'q'));
    for (bool keep : {false, true}) {
        FILE *fp = fopen(f.c_str(), "r");
        StrList l = keep ? StrList(fp, ';', 1) : StrList(fp, ';');
        fclose(fp);
        auto v = strings(l);
        if (keep) {
            ASSERT_EQ(v.size(), 2u);
            EXPECT_EQ(v[0].size(), 1023u);
            EXPECT_EQ(v[1].size(), 977u);
        } else {
            EXPECT_TRUE(v.empty());
        }
    }
    StrList l;
    l.add("abc");
    // The second argument asks for an exact match; 0 ignores case.
    EXPECT_EQ(l.includes("ABC", 0), 1);
    EXPECT_EQ(l.includes("ABC", 1), 0);
}

TEST(Config, ReadMatchWrite)
{
    InDir in;
    // The lines cover trimming at both ends with inner blanks kept, splitting at the first equals
    // sign, an empty key, an empty value, a line without an equals sign and a repeated key.
    in.dir.write("settings", "  key one \t=  value with blanks  \n"
                             "two=a=b\n"
                             "=empty key\n"
                             "empty value=\n"
                             "no equals sign\n"
                             "dup = first\n"
                             "dup = second\n");
    Config c("", "settings");
    ASSERT_EQ(c.loaded(), 1);
    EXPECT_STREQ(c.match("key one"), "value with blanks");
    EXPECT_STREQ(c.match("two"), "a=b");
    EXPECT_STREQ(c.match(""), "empty key");
    EXPECT_STREQ(c.match("empty value"), "");
    EXPECT_EQ(c.match("no equals sign"), nullptr);
    EXPECT_STREQ(c.match("dup"), "first");
    // Carries on from the entry the previous match found, so the order of these calls matters.
    EXPECT_STREQ(c.match_next("dup"), "second");
    EXPECT_EQ(c.match_next("dup"), nullptr);
    EXPECT_EQ(c.match_value("dup", "first"), 1);
    // A default given for an unknown key is stored as well as returned, which is why it turns up
    // in the written file below.
    EXPECT_STREQ(c.match("added", "last"), "last");
    EXPECT_EQ(c.write("", "settings"), 0);
    std::string written = readFile(in.dir.file("settings"));
    // 13 is the length of "added = last" with its newline, so the new entry must be the last line.
    EXPECT_EQ(written.substr(written.size() - 13), "added = last\n");
    // A store whose file is missing: nothing found, nothing taken, nothing written.
    Config none("", "absent");
    EXPECT_EQ(none.match("x", "y"), nullptr);
    EXPECT_EQ(none.write("", "absent"), 0);
    struct stat st;
    // write returned 0 in the successful case too, so its result cannot show that no file was
    // made; stat can.
    EXPECT_NE(stat(in.dir.file("absent").c_str(), &st), 0);
}

TEST(Config, FoundAlongAPathText)
{
    InDir in;
    mkdir(in.dir.file("b").c_str(), 0700);
    in.dir.write("b/rc", "k = v\n");
    // Directory a is never created, so the search has to go past it to b.
    Config c((in.dir.file("a") + ";" + in.dir.file("b")).c_str(), "rc");
    EXPECT_STREQ(c.match("k"), "v");
}

TEST(MsgLog, RingKeepsTheLast99)
{
    InDir in;
    // Set before the ring is constructed; the one built after unsetenv below records nothing.
    setenv("QRK_LOGGING", "1", 1);
    MsgLog_if ring(100);
    ring.add("same");
    ring.add("same");   // the same text twice in a row is logged once
    EXPECT_EQ(ring.ring()->held(), 1);
    for (int i = 0; i < 150; i++)
        ring.add("message %d", i);
    // A ring of 100 holds 99. Of messages 0 to 149 that leaves 51 to 149, and "same" has been
    // pushed out as well.
    EXPECT_EQ(ring.ring()->held(), 99);
    ring.log_to_file();
    std::string text = readFile(in.dir.file("qrk_" + std::to_string(getpid()) + ".msg"));
    EXPECT_EQ(text.find("message 50\n"), std::string::npos);
    EXPECT_NE(text.find(": message 51\n"), std::string::npos);
    // "message 149" and its newline are 12 characters, so the newest message must end the file.
    EXPECT_EQ(text.rfind("message 149\n") + 12, text.size());
    unsetenv("QRK_LOGGING");
    MsgLog_if off(100);
    off.add("ignored");
    EXPECT_EQ(off.ring()->held(), 0);
}

TEST(MsgLog, FileNeverFollowsALink)
{
    InDir in;
    TempDir elsewhere;
    std::string target = elsewhere.write("victim", "keep");
    std::string name = "qrk_" + std::to_string(getpid()) + ".msg";
    // The link sits in the working directory under the very name open_file will want there.
    ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    MsgLog_if::set_fallback_dir(elsewhere.path().c_str());
    int fd = MsgLog_if::open_file();
    ASSERT_GE(fd, 0);   // the fallback directory instead
    close(fd);
    EXPECT_EQ(readFile(target), "keep");
    struct stat st;
    EXPECT_EQ(stat(elsewhere.file(name).c_str(), &st), 0);
    // Readable and writable by the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link put first in the fallback directory is refused there too.
    TempDir shared;
    ASSERT_EQ(symlink(target.c_str(), shared.file(name).c_str()), 0);
    MsgLog_if::set_fallback_dir(shared.path().c_str());
    // With a link in both places there is nowhere left to write, and the call gives -1.
    EXPECT_EQ(MsgLog_if::open_file(), -1);
    EXPECT_EQ(readFile(target), "keep");

    // With no fallback set, TMPDIR is used; a second write replaces our file.
    TempDir tmp;
    const char *old = getenv("TMPDIR");
    // Copied at once, because the later setenv may overwrite or free the text getenv points to.
    std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    MsgLog_if::set_fallback_dir(nullptr);
    // The second pass meets the file left by the first and must still succeed.
    for (int i = 0; i < 2; i++) {
        fd = MsgLog_if::open_file();
        ASSERT_GE(fd, 0) << i;
        close(fd);
    }
    EXPECT_EQ(stat(tmp.file(name).c_str(), &st), 0);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(LUtable, FirstOfDuplicates)
{
    // Arguments come as key and value pairs. The repeated "a" still counts as an entry, but lookup
    // stops at the first.
    LUtable t("a", "1", "b", "2", "a", "3", "");
    EXPECT_STREQ(t.lookup("a"), "1");
    EXPECT_EQ(t.lookup("z"), nullptr);
    EXPECT_EQ(t.lookup_int("b"), 2);
    // A missing key gives 0, the same as a stored "0"; lookup can tell them apart by its null.
    EXPECT_EQ(t.lookup_int("z"), 0);
    EXPECT_EQ(t.count(), 3);
}

TEST(Htable, InsertSeekScanCleanup)
{
    auto match = [](void *a, void *b) { return strcmp(static_cast<char *>(a), static_cast<char *>(b)); };
    auto hash = [](void *e, unsigned size) { return AlphaHash(static_cast<char *>(e), size); };
    Htable t(match, 8, hash, nullptr);
    // a and a2 hold the same text at different addresses, which shows that entries are compared
    // through match and not by pointer.
    char a[] = "alpha", b[] = "beta", a2[] = "alpha";
    EXPECT_EQ(t.insert(nullptr), 1);
    EXPECT_EQ(t.insert(a), 0);
    EXPECT_EQ(t.insert(b), 0);
    // insert gives 0 for a new entry, 1 for null and 2 for a duplicate. The first entry stays, so
    // seek with a2 returns a.
    EXPECT_EQ(t.insert(a2), 2);
    EXPECT_EQ(t.seek(a2), a);
    // Static so that the lambda can count without a capture. It is reset separately because a
    // static is initialised once, even if the test is repeated.
    static int visited;
    visited = 0;
    t.scan([](void *) { visited++; });
    EXPECT_EQ(visited, 2);
    t.remove(a2);
    EXPECT_EQ(t.seek(a), nullptr);
    EXPECT_LT(AlphaHash("anything", 16), 16u);
}

TEST(PathLists, SearchOrderAndEmptyItems)
{
    InDir in;
    mkdir(in.dir.file("one").c_str(), 0700);
    mkdir(in.dir.file("two").c_str(), 0700);
    in.dir.write("two/f", "x");
    std::string path = in.dir.file("one") + ";;" + in.dir.file("two");
    set_vizo_source_path(path.c_str());
    ASSERT_NE(vizo_source_path(), nullptr);
    EXPECT_EQ(vizo_source_path()->length(), 3);   // the middle one empty
    const char *found = nullptr;
    FILE *fp = nullptr;
    // On success the caller receives both the full name and an open stream, which it must close.
    EXPECT_EQ(newvizofile("f", &found, &fp, "r"), 1);
    EXPECT_EQ(std::string(found), in.dir.file("two") + "/f");
    fclose(fp);
    set_vizo_source_path((in.dir.file("one") + ";").c_str());
    // A separator at the end adds no empty item, while the doubled one above did.
    EXPECT_EQ(vizo_source_path()->length(), 1);
    add_default_directory("d");
    add_default_directory("d");
    // Two missing files are not newer than one another, but an existing file counts as newer than
    // a missing one.
    EXPECT_EQ(lfile_newer_than("missing", "missing"), 0);
    EXPECT_EQ(lfile_newer_than(in.dir.file("two/f").c_str(), "missing"), 1);
}

}  // namespace
