// The C lists' whole set of operations, the growing array's limits and its
// spare element, the out-of-memory message, colon-separated path lists and
// directory listings (with a link that points back up the tree).
#include "navbase/dlist.h"
#include "navbase/fault.h"
#include "navbase/pathlist.h"
#include "navbase/strlist.h"
#include "navbase/strutil.h"

#include "inDir.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

using celvane::test::readFile;

namespace {

// The list is a ring closed by its head, so the walk starts after the head and ends on coming back
// to it. An empty list gives an empty vector. Every item's data must be a C string.
std::vector<std::string> texts(Dll_item_s *head)
{
    std::vector<std::string> v;
    for (Dll_item_s *i = dll_first(head); i != head; i = dll_next(i))
        v.push_back(static_cast<const char *>(i->data));
    return v;
}

// The list takes non-const data pointers, hence the cast; nothing here writes through them. The
// caller releases the list with dll_free.
Dll_item_s *listOf(std::initializer_list<const char *> items)
{
    Dll_item_s *h = dll_mkinit_head();
    for (const char *s : items)
        dll_mk_append(h, const_cast<char *>(s));
    return h;
}

TEST(CLists, ElementSearchRemoveGraftAndTranscribe)
{
    Dll_item_s *empty = dll_mkinit_head();
    Dll_item_s *three = listOf({"a", "b", "c"});
    struct {
        Dll_item_s *head;
        int n;
        const char *expect;   // null: the head
    } elements[] = {{empty, 0, nullptr}, {three, 0, "a"}, {three, 2, "c"}, {three, 3, nullptr},
                    {three, 7, nullptr}, {three, -1, nullptr}};
    // A position outside the list answers the head, never null: with three items that covers 3, 7
    // and -1, and in the empty list position 0 too.
    for (auto e : elements) {
        Dll_item_s *got = dll_element(e.head, e.n);
        if (e.expect) {
            ASSERT_NE(got, e.head) << e.n;
            EXPECT_STREQ(static_cast<const char *>(got->data), e.expect) << e.n;
        } else {
            EXPECT_EQ(got, e.head) << e.n;
        }
    }
    // The comparison gets the key first and the whole item second, not the item's data, and
    // answers 0 for a match as strcmp does.
    auto byText = [](void *key, Dll_item_s *item) { return strcmp(static_cast<char *>(key), static_cast<char *>(item->data)); };
    EXPECT_EQ(dll_search(empty, const_cast<char *>("a"), byText), empty);
    EXPECT_EQ(dll_search(three, const_cast<char *>("b"), byText), dll_element(three, 1));
    EXPECT_EQ(dll_length(three), 3);
    EXPECT_EQ(dll_prev(dll_first(three)), three);

    // The only item removed: an empty list, and the head came before it.
    Dll_item_s *one = listOf({"x"});
    // Kept in a variable because dll_remove only unlinks: the item is removed a second time below
    // and then deleted by hand, since freeing the list no longer reaches it.
    Dll_item_s *item = dll_first(one);
    EXPECT_EQ(dll_remove(item), one);
    EXPECT_TRUE(dll_empty(one));
    EXPECT_EQ(dll_remove(item), item);   // a second removal changes nothing
    delete item;

    // Grafting an empty list changes nothing; three items go in order.
    Dll_item_s *other = listOf({"p", "q"});
    dll_graft(dll_last(other), empty);
    EXPECT_EQ(texts(other), (std::vector<std::string>{"p", "q"}));
    dll_graft(dll_last(other), three);
    // The three items now hang in the other list, but the old head still points at them. Resetting
    // it makes it an empty list again; otherwise the dll_free calls at the end would reach the
    // same items through two heads.
    dll_init(three);
    EXPECT_EQ(texts(other), (std::vector<std::string>{"p", "q", "a", "b", "c"}));
    // The receiving list is empty here, so the exchange carries over just the item "p" and leaves
    // q, a, b, c behind, which the numbered walk below relies on.
    dll_swaplist(one, dll_first(other));
    EXPECT_EQ(texts(one), (std::vector<std::string>{"p"}));
    dll_mk_insert(one, const_cast<char *>("first"));
    EXPECT_EQ(texts(one), (std::vector<std::string>{"first", "p"}));

    // Positions from 1; data or items.
    std::string seen;
    dll_apply(other, [](Dll_item_s *i, int pos, void *arg) {
        *static_cast<std::string *>(arg) += std::to_string(pos) + static_cast<char *>(i->data);
    }, &seen);
    dll_data_apply(one, [](void *d, int pos, void *arg) {
        *static_cast<std::string *>(arg) += std::to_string(pos) + static_cast<char *>(d);
    }, &seen);
    dll_print(one, [](Dll_item_s *i, void *arg) { *static_cast<std::string *>(arg) += static_cast<char *>(i->data); }, &seen);
    // The three walks add up in order: "1q2a3b4c" from the items, "1first2p" from the data, and
    // "firstp" from the print, which passes no positions.
    EXPECT_EQ(seen, "1q2a3b4c1first2pfirstp");

    // Filter and map at once; null for every item gives a head only.
    Dll_item_s *none = dll_transcribe(other, [](void *) -> void * { return nullptr; });
    EXPECT_TRUE(dll_empty(none));
    Dll_item_s *some = dll_transcribe(other, [](void *d) -> void * { return *static_cast<char *>(d) < 'c' ? d : nullptr; });
    EXPECT_EQ(texts(some), (std::vector<std::string>{"a", "b"}));
    // Each call answers a whole list that is joined in at that place, so one item may become
    // several. Null adds nothing, which is why "b" leaves no "-" behind.
    Dll_item_s *grafted = dll_transcribe_g(other, [](void *d) -> Dll_item_s * {
        return *static_cast<char *>(d) == 'b' ? nullptr : listOf({static_cast<char *>(d), "-"});
    });
    EXPECT_EQ(texts(grafted), (std::vector<std::string>{"q", "-", "a", "-", "c", "-"}));
    for (Dll_item_s *h : {empty, three, one, other, none, some, grafted})
        dll_free(h);
}

TEST(CLists, DlistWalksAnswerTheData)
{
    std::string text = "set[a,b,c]";
    Dlist l;
    EXPECT_EQ(l.fill(text.data()), 0);
    // Filling cuts the caller's text at the bracket, so it needs a writable buffer. The comparison
    // goes through c_str() because the string object still has its old length.
    EXPECT_EQ(text.c_str(), std::string("set"));
    std::vector<std::string> got;
    for (void *d = l.first(); d; d = l.next())
        got.push_back(static_cast<char *>(d));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
    std::string same = "b";
    // Moves the cursor to "b" first, so that the null data_value() after the failed search shows
    // the cursor was really moved.
    l.first();
    l.next();
    EXPECT_EQ(l.find(same.data()), nullptr);   // equal text, another pointer
    EXPECT_EQ(l.data_value(), nullptr);         // the cursor went back to the head
}

TEST(Darray, GrowsExactlyAndFailsIntoTheSpareElement)
{
    Darray a(1, 4);
    *static_cast<int *>(a.access(0)) = 42;
    // Access past the end grows the array to the index plus one, here from 1 element to 10, and
    // zeroes the new ones. The first element is fetched again afterwards instead of through a
    // pointer kept across the growth.
    a.access(9);
    EXPECT_EQ(a.count(), 10u);
    EXPECT_EQ(*static_cast<int *>(a.access(0)), 42);
    for (unsigned i = 1; i < 9; i++)
        EXPECT_EQ(*static_cast<int *>(a.access(i)), 0) << i;

    // The navigator's arrays: failures give the spare element and keep
    // what the array held.
    a.set_spare_on_failure(true);
    void *spare = a.access(UINT_MAX);   // one past it cannot be counted
    EXPECT_EQ(a.error(), 1);
    EXPECT_EQ(a.count(), 10u);
    EXPECT_NE(spare, a.access(9));
    // One element of 2^30 bytes; index 2^20 would then need about 2^50 bytes.
    Darray big(1, 1u << 30);
    big.set_spare_on_failure(true);
    *static_cast<char *>(big.access(0)) = 'k';
    EXPECT_NE(big.access(1u << 20), nullptr);   // a petabyte: refused
    EXPECT_EQ(big.error(), 1);
    EXPECT_EQ(big.count(), 1u);
    EXPECT_EQ(*static_cast<char *>(big.access(0)), 'k');
}

TEST(Darray, TheEnginesArraysEndTheRunWhenGrowthFails)
{
    InDir d;
    // Without the spare element a failed growth exits with status 1. EXPECT_EXIT runs the
    // statement in a child process, so the test itself goes on.
    EXPECT_EXIT({
        Darray a(1, 4);
        a.access(UINT_MAX);
    }, testing::ExitedWithCode(1), "");
    EXPECT_EXIT(navbase::no_memory_message(), testing::ExitedWithCode(1), "New failed allocating: Out of memory: run terminated");
    // The child processes share this working directory, so the log they wrote is still there for
    // the parent to read.
    EXPECT_NE(readFile(d.dir.file(".ruduvozerror")).find("\tNew failed allocating: Out of memory: run terminated\n"),
              std::string::npos);
}

TEST(ColonPaths, SplittingAndSearchOrder)
{
    // Blanks and newlines are dropped even inside a name, and each colon separates two items: a
    // colon at the end adds an empty last item, and an empty path is one empty item.
    struct {
        const char *path;
        std::vector<std::string> items;
    } splits[] = {
        {"/usr/local bin", {"/usr/localbin"}},
        {"/bin::/usr/bin", {"/bin", "", "/usr/bin"}},
        {"/a:\n/b:", {"/a", "/b", ""}},
        {"", {""}},
    };
    for (auto &s : splits) {
        std::string buffer(strlen(s.path) + 1, '\0');
        char *array[kMaxPathItems];
        int count = 0;
        path_to_array(s.path, buffer.data(), array, &count);
        EXPECT_EQ(std::vector<std::string>(array, array + count), s.items) << s.path;
    }
    InDir d;
    std::string many;
    // 1005 names and a closing colon make more items than the array holds. The surplus is dropped
    // and logged, while the first ones keep their places.
    for (int i = 0; i < 1005; i++)
        many += "/d" + std::to_string(i) + ":";
    std::string buffer(many.size() + 1, '\0');
    char *array[kMaxPathItems];
    int count = 0;
    path_to_array(many.c_str(), buffer.data(), array, &count);
    EXPECT_EQ(count, kMaxPathItems);
    EXPECT_STREQ(array[999], "/d999");
    EXPECT_NE(readFile(".ruduvozerror").find("max path size reached"), std::string::npos);

    // The first directory holding the name wins; an empty element is "/".
    for (const char *dir : {"one", "two", "three"})
        mkdir(dir, 0755);
    std::ofstream("two/x") << "2";
    std::ofstream("three/x") << "3";
    std::string top = d.dir.path();
    // The empty second element makes the search try "/x" before the directory "two", so the test
    // counts on no such file in the root directory.
    std::string path = top + "/one::" + top + "/two:" + top + "/three";
    std::string pb(path.size() + 1, '\0');
    path_to_array(path.c_str(), pb.data(), array, &count);
    const char *found = nullptr;
    FILE *f = lfpatharrayopen(array, count, "x", &found, "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), '2');
    fclose(f);
    EXPECT_EQ(std::string(found), top + "/two/x");
    EXPECT_EQ(lfpatharrayopen(array, count, "absent", &found, "r"), nullptr);
    EXPECT_EQ(std::string(found), top + "/three/absent");   // the last one tried
    char *rootOnly[] = {const_cast<char *>("")};
    EXPECT_EQ(lfpatharrayexists(rootOnly, 1, "etc/passwd"), 1);
    EXPECT_STREQ(found_name(), "/etc/passwd");

    // Quoted names are looked up without their quotes.
    struct {
        const char *name;
        int exists;
    } names[] = {{"/usr/bin/env", 1}, {"\"/usr/bin/env\"", 1}, {"\"/no/such/file\"", 0}, {"x", 1}, {"\"x\"", 1},
                 {"\"\"", 0}};
    std::string searched = top + "/one:" + top + "/three";
    // A name with a leading slash is used as it stands, while "x" is found through "three". An
    // empty quoted name does not exist, although the directories searched do.
    for (auto n : names)
        EXPECT_EQ(lfpathexists(searched.c_str(), n.name), n.exists) << n.name;
}

TEST(Listings, DirectoriesInPreOrderWithoutFollowingLinks)
{
    InDir d;
    for (const char *dir : {"top", "top/a", "top/a/b", "top/c"})
        mkdir(dir, 0755);
    std::ofstream("top/file") << "f";
    // The link resolves to "top/a", so a walk that entered it would go round a, b, up without end.
    ASSERT_EQ(symlink("..", "top/a/b/up"), 0);   // back up the tree
    std::string top = d.dir.path() + "/top";
    // Takes over the list: it copies the strings out and then deletes it, so the argument must not
    // be null or used again.
    auto strings = [](StrList *l) {
        std::vector<std::string> v;
        for (const char *s = l->first_string(); s; s = l->next_string())
            v.push_back(s);
        delete l;
        return v;
    };
    // Sorted because a directory's entries come in no fixed order; the recursive listing is
    // therefore checked by relative positions.
    std::vector<std::string> flat = strings(GetDirectories(top.c_str()));
    std::sort(flat.begin(), flat.end());
    EXPECT_EQ(flat, (std::vector<std::string>{top + "/a", top + "/c"}));
    std::vector<std::string> deep = strings(GetRecursiveDirectories(top.c_str()));
    ASSERT_EQ(deep.size(), 4u) << ::testing::PrintToString(deep);
    // A path that is not listed gives the size of the list, 4 here, so the check that "/c" is
    // below 4 means it was found.
    auto at = [&](const std::string &p) { return std::find(deep.begin(), deep.end(), top + p) - deep.begin(); };
    EXPECT_EQ(at("/a/b"), at("/a") + 1);       // each followed at once by its own
    EXPECT_EQ(at("/a/b/up"), at("/a/b") + 1);  // listed, not entered
    EXPECT_LT(at("/c"), 4);
    EXPECT_TRUE(strings(GetFileList(top.c_str())).empty());
    EXPECT_EQ(GetRecursiveFiles(top.c_str()), nullptr);
    // A directory that cannot be read gives an empty list, not null.
    EXPECT_TRUE(strings(GetDirectories((top + "/missing").c_str())).empty());
    // The entry ".." is refused although it is a directory, which keeps a walk from climbing to
    // the parent.
    EXPECT_EQ(unix_entry_is_a_directory(top.c_str(), ".."), 0);
    EXPECT_EQ(unix_entry_is_a_directory((top + "/file").c_str(), "file"), 0);

    // Outputs of a given size are cut, never overrun.
    char before[4] = "", name[4] = "";
    // The one size holds for both outputs: 4 bytes take three characters and the closing zero. The
    // blank after the separator is skipped, so the name starts at "fun".
    extract("Alpha :: function (int)", before, "::", name, sizeof before);
    EXPECT_STREQ(before, "Alp");
    EXPECT_STREQ(name, "fun");
    char b2[64], n2[64];
    // The name ends before the parenthesis, so "f(int)" gives "f".
    extract("A::f(int)", b2, "::", n2);
    EXPECT_STREQ(b2, "A");
    EXPECT_STREQ(n2, "f");
}

}  // namespace
