// The kit's display-less core: class registry, strings and their wide forms,
// collections, memory with its retry question, timers and deferred deletion
// in the loop, and application views with no X server at all.
#include <gtest/gtest.h>

#include "views/vcollect.h"
#include "views/vhooks.h"
#include "views/vmemory.h"
#include "views/vnotifier.h"
#include "views/vrsc.h"
#include "celvane/testsupport.h"
#include "views/vstring.h"
#include "views/vstyle.h"
#include "views/vwindow.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Goes up in the constructor and down in the destructor, so it tells how many Counted objects are
// alive. Tests that check it set it to 0 first.
int liveCounted = 0;
class Counted : public VObject {
    V_DECLARE_CLASS(Counted)
public:
    Counted() { liveCounted++; }
    ~Counted() override { liveCounted--; }
    long hello(VObject &) { return 42; }
};
V_DEFINE_CLASS(Counted, VObject)

}  // namespace

TEST(ViewsCore, ClassesAreFoundByNameMadeAndTested)
{
    VClass *s = VClass::find("VString");
    ASSERT_EQ(s, &VStringCls);
    EXPECT_TRUE(s->isa(&VObjectCls));
    EXPECT_FALSE(VObjectCls.isa(s));
    VObject *o = s->make();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->isA(&VStringCls));
    EXPECT_EQ(o->free(), 1);
    EXPECT_EQ(VClass::find("NoSuchClass"), nullptr);

    // Named call-backs are found along the base chain and called by perform.
    CountedCls.addMethod("hello", methodOf(Counted, hello));
    // The failed lookup on VObjectCls below is handed the same m, and perform still reaches hello
    // through it afterwards. The test therefore also relies on a failed search leaving the earlier
    // result usable.
    method m = nullptr;
    ASSERT_TRUE(CountedCls.findMethod("hello", &m));
    EXPECT_FALSE(VObjectCls.findMethod("hello", &m));
    Counted c;
    VString arg("x");
    EXPECT_EQ(c.perform(m, arg), 42);
}

TEST(ViewsCore, StringsOwnTheirTextAndConvertWideForms)
{
    // A writable array rather than a literal, so that changing it after construction proves the
    // string holds its own copy.
    char buf[] = "editable";
    VString a(buf);
    buf[0] = 'X';
    EXPECT_STREQ(a.gets(), "editable");
    // Copies are independent: appending to b must leave a at "editable".
    VString b = a;
    b.concat(" more");
    EXPECT_STREQ(a, "editable");
    EXPECT_STREQ(b, "editable more");
    VString same("editable");
    EXPECT_TRUE(a.isEqual(&same));
    VString empty(static_cast<const char *>(nullptr));
    EXPECT_STREQ(empty.gets(), "");
    EXPECT_TRUE(empty.empty());

    // The wide conversions follow the process-wide LC_CTYPE locale, so a UTF-8 one has to be in
    // force before the first getw. It is put back to "C" at the end so that other tests don't
    // inherit it.
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    VString u("caf\xc3\xa9");
    // Five bytes make four wide characters here, because the last two bytes encode one letter.
    EXPECT_EQ(u.sizeOfWide(), 4u);
    EXPECT_EQ(u.getw()[3], L'\u00e9');
    VString w(L"\u00e9t\u00e9");
    EXPECT_STREQ(w.gets(), "\xc3\xa9t\xc3\xa9");
    // A byte sequence the locale cannot read ends the wide text there.
    VString bad("ab\xff" "cd");
    // The literal above is written in two pieces because c and d are hex digits and would
    // otherwise be read as part of the \xff escape.
    EXPECT_EQ(std::wstring(bad.getw()), L"ab");
    setlocale(LC_CTYPE, "C");
}

TEST(ViewsCore, OrderedCollectionsKeepOrderAndFindByEquality)
{
    // The argument 2 is neither a limit nor a starting count: five adds give a count of 5.
    VOrdCollect c(2);
    VString *s[5];
    const char *texts[] = {"d", "b", "a", "c", "b"};
    for (int i = 0; i < 5; i++)
        c.add(s[i] = new VString(texts[i]));
    ASSERT_EQ(c.count(), 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(c.idAt(i), s[i]) << i;
    // Indexes outside 0 to count-1 answer null on both sides, so callers can probe without
    // checking the range first.
    EXPECT_EQ(c.idAt(5), nullptr);
    EXPECT_EQ(c.idAt(-1), nullptr);

    VString probe("b");
    EXPECT_EQ(c.find(&probe), s[1]);           // equality, first match
    EXPECT_EQ(c.removeSame(&probe), nullptr);  // removal is by identity only
    // Removal hands the object back without deleting it, which is why the test deletes s[1]
    // itself. With it gone, the equal string at s[4] becomes the first match.
    EXPECT_EQ(c.removeSame(s[1]), s[1]);
    EXPECT_EQ(c.find(&probe), s[4]);
    delete s[1];
    c.insertAt(0, s[1] = new VString("first"));
    EXPECT_EQ(c.idAt(0), s[1]);
    // Deletes the elements as well as emptying the collection, so it suits only heap objects that
    // nobody else will delete. The 40 Counted objects below prove the deletion.
    c.freeContents();
    EXPECT_EQ(c.count(), 0);

    liveCounted = 0;
    VOrdCollect owned;
    for (int i = 0; i < 40; i++)
        owned.add(new Counted);
    EXPECT_EQ(liveCounted, 40);
    owned.freeContents();
    EXPECT_EQ(liveCounted, 0);
}

TEST(ViewsCore, SetsIterateInInsertionOrderWithoutDuplicates)
{
    VSet set;
    const char *texts[] = {"zeta", "alpha", "mid", "alpha", "zeta", "omega"};
    for (const char *t : texts) {
        auto *s = new VString(t);
        // add answers the element the set holds. For the second "alpha" that is the earlier equal
        // string, so the new one was not taken over and must be deleted here.
        if (set.add(s) != s)
            delete s;
    }
    const char *expect[] = {"zeta", "alpha", "mid", "omega"};
    ASSERT_EQ(set.count(), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_STREQ(static_cast<VString *>(set.idAt(i))->gets(), expect[i]);
    VString probe("mid");
    // Unlike removeSame on the ordered collection, a set removes by equality. The stack probe only
    // finds the stored "mid"; what comes back, and is deleted, is the stored object.
    delete set.remove(&probe);
    EXPECT_EQ(set.count(), 3);
    // The set closes up after a removal: "omega" moves from index 3 to index 2.
    EXPECT_STREQ(static_cast<VString *>(set.idAt(2))->gets(), "omega");
    set.freeContents();
}

// The layouts' look-ahead: after each element the walk scans the rest of
// the set for a marked one, then resumes exactly where it was.
TEST(ViewsCore, SetIteratorsLookAheadAndResumeWhereTheyWere)
{
    VSet set;
    for (const char *t : {"a", "r1", "b", "c", "r2", "d"})
        set.add(new VString(t));
    VSetIterator walk(set);
    std::string order, found;
    while (VObject *o = walk.next()) {
        order += static_cast<VString *>(o)->gets();
        order += " ";
        // Taken after the outer next, so it marks the element following o. For "a" the scan from
        // here finds r1; for r1 it starts behind r1 itself and finds r2.
        int saved = walk.position();
        VObject *ahead = nullptr;
        while (VObject *n = walk.next())
            if (static_cast<VString *>(n)->gets()[0] == 'r') {
                ahead = n;
                break;
            }
        // Inner and outer loops share one iterator. Without this step, the scan after "a" would
        // have used up r1 and the outer walk would go on with "b".
        walk.setPosition(saved);
        found += ahead ? static_cast<VString *>(ahead)->gets() : "-";
        found += " ";
    }
    EXPECT_EQ(order, "a r1 b c r2 d ");
    EXPECT_EQ(found, "r1 r2 r2 r2 - - ");
    EXPECT_TRUE(walk.atEnd());
    EXPECT_EQ(walk.next(), nullptr);

    // Removing the element just returned keeps the following one next.
    walk.reset();
    walk.next();
    VObject *b = walk.next();   // r1
    delete set.remove(b);
    // The removal moves "b" into the place r1 had, which the walk has already passed. The iterator
    // has to be told, or it would skip "b" and answer "c".
    walk.removedCurrent();
    EXPECT_STREQ(static_cast<VString *>(walk.next())->gets(), "b");
    // A negative position is taken as the start.
    walk.setPosition(-4);
    EXPECT_EQ(walk.position(), 0);
    set.freeContents();
}

// Style groups: with a group exclusive, a member put into a style drives
// the group's other members out; otherwise styles only add up.
TEST(ViewsCore, ExclusiveStyleGroupsReplaceTheirOtherMembers)
{
    const auto &groups = VExclusiveStyle::groups();
    ASSERT_EQ(groups.size(), 25u);
    EXPECT_EQ(groups.front(), &vStyleCloseBoxSet);
    EXPECT_EQ(groups.back(), &vStyleButtonShiftSet);
    // Collects the bits of the groups visited so far. A style bit may belong to one group only, or
    // setting it could drive out members of two groups.
    long seen = 0;
    for (const VExclusiveStyle *g : groups) {
        EXPECT_EQ(seen & g->members(), 0) << g->name() << " shares bits with an earlier group";
        seen |= g->members();
    }

    // Each row gives the style before, the style added and the result. In the third row
    // StyleBorder drives out StyleModalBorder, but StyleCaption stays because it is not in that
    // group. Two members added together both stay, StyleHorizontal and StyleVertical do not
    // exclude each other, and adding StyleDefault drives nothing out.
    struct Case {
        bool exclusive;
        long style, add, expect;
    } cases[] = {
        {false, StyleBorder, StyleModalBorder, StyleBorder | StyleModalBorder},
        {true, StyleBorder, StyleModalBorder, StyleModalBorder},
        {true, StyleModalBorder | StyleCaption, StyleBorder, StyleBorder | StyleCaption},
        {true, StyleBorder | StyleCaption, StyleCloseBox, StyleBorder | StyleCaption | StyleCloseBox},
        {true, StyleBorder, StyleBorder | StyleModalBorder, StyleBorder | StyleModalBorder},
        {true, StyleHorizontal, StyleVertical, StyleHorizontal | StyleVertical},
        {true, StyleBorder | StyleMinimized, StyleDefault, StyleBorder | StyleMinimized},
    };
    for (const Case &c : cases) {
        // The exclusive flag lives in the shared group objects, so each case sets it on all of
        // them instead of relying on what the previous case left.
        for (VExclusiveStyle *g : groups)
            g->setExclusive(c.exclusive);
        EXPECT_EQ(VExclusiveStyle::combine(c.style, c.add), c.expect)
            << std::hex << c.style << " + " << c.add << (c.exclusive ? " exclusive" : " adding");
        VAppView view(false);
        view.addStyle(c.style);
        view.addStyle(c.add);
        EXPECT_EQ(view.style(), c.expect) << "a view's added styles go through the groups";
    }
    // Put back for later tests, since views made there combine their styles through the same
    // groups.
    for (VExclusiveStyle *g : groups)
        g->setExclusive(false);
    EXPECT_FALSE(vStyleBorderSet.isExclusive());
}

TEST(ViewsCore, StacksAndIndexArraysAnswerEmptyForMissingElements)
{
    VStack stack;
    EXPECT_EQ(stack.pop(), nullptr) << "an empty stack pops nothing";
    VString a("a"), b("b"), c("c");
    // The stack holds plain pointers to these locals and doesn't delete them; popping just hands
    // them back.
    stack.push(&a), stack.push(&b), stack.push(&c);
    EXPECT_EQ(stack.top(), &c);
    EXPECT_EQ(stack.at(0), &a);
    EXPECT_EQ(stack.at(3), nullptr);
    // Taking out the middle element closes the gap, so the next two pops give c and then a.
    EXPECT_EQ(stack.removeAt(1), &b);
    EXPECT_EQ(stack.pop(), &c);
    EXPECT_EQ(stack.pop(), &a);
    EXPECT_EQ(stack.count(), 0);

    // Elements can be numbers, read with at, or object pointers, read with idAt. A gap reads as 0
    // in the first form and null in the second.
    VObjArray levels(2);
    EXPECT_EQ(levels.at(5), 0) << "a read past the end";
    levels.atPut(0, 7);
    levels.atPut(1, 8);
    levels.atPut(2, 9);   // at the end: grows by one
    EXPECT_EQ(levels.count(), 3);
    // Writing index 40 makes the count 41; indexes 3 to 39 were never written.
    levels.atPut(40, -1L);   // far past it: the gap reads 0
    EXPECT_EQ(levels.count(), 41);
    EXPECT_EQ(levels.at(2), 9);
    EXPECT_EQ(levels.at(20), 0);
    EXPECT_EQ(levels.at(40), -1);
    levels.atPut(-1, 5);
    EXPECT_EQ(levels.count(), 41) << "negative indexes are ignored";
    VObjArray menus;
    menus.atPut(3, &a);
    EXPECT_EQ(menus.idAt(3), &a);
    EXPECT_EQ(menus.idAt(2), nullptr);
}

TEST(ViewsCore, PathsAndFilesKeepTheWorkingDirectoryAndWholeTexts)
{
    celvane::test::TempDir dir;
    // Remembers the working directory, which belongs to the whole process. It has to be restored
    // before the test ends, because the temporary directory entered below lasts only as long as
    // dir.
    VPathString was;
    was.asCurrent();
    ASSERT_FALSE(was.empty());
    VPathString there(dir.path().c_str());
    ASSERT_TRUE(there.setCurrent());
    VPathString now;
    EXPECT_STREQ(now.asCurrent().gets(), dir.path().c_str());
    EXPECT_FALSE(VPathString((dir.path() + "/missing").c_str()).setCurrent());
    EXPECT_FALSE(VPathString("").setCurrent());
    EXPECT_TRUE(was.setCurrent());

    VFile file((dir.path() + "/filters.flt").c_str());
    EXPECT_FALSE(file.exists());
    VString text("kept");
    // Reading a missing file must report failure without touching the caller's string, so text is
    // given a value beforehand to show it.
    EXPECT_FALSE(file.read(text));
    EXPECT_STREQ(text.gets(), "kept") << "a failed read keeps the text";
    ASSERT_TRUE(file.write("line 1\nline 2\n"));
    EXPECT_TRUE(file.exists());
    ASSERT_TRUE(file.read(text));
    EXPECT_STREQ(text.gets(), "line 1\nline 2\n");
    EXPECT_FALSE(VFile(dir.path().c_str()).read(text)) << "a directory is not a file";
    // write creates the file but not the directories leading to it.
    EXPECT_FALSE(VFile((dir.path() + "/no/such/dir/f").c_str()).write("x"));
}

TEST(ViewsCore, ContainersHoldFixedSizeTextsByValue)
{
    VContainer ids;
    std::string longId(100, 'x');
    const char *in[] = {"Class::method", "", longId.c_str()};
    for (int round = 0; round < 10; round++)
        for (const char *t : in)
            ids.addText(t);
    ASSERT_EQ(ids.count(), 30);
    // Room for the 64 characters a slot keeps plus the ending zero. Ten rounds of three texts fill
    // indexes 0 to 29, so 27, 28 and 29 are the last round's three texts and 30 is one past the
    // end.
    char out[65];
    ASSERT_TRUE(ids.fetch(27, out));
    EXPECT_STREQ(out, "Class::method");
    EXPECT_STREQ(static_cast<char *>(ids.at(28)), "");
    EXPECT_EQ(strlen(static_cast<char *>(ids.at(29))), 64u);   // cut, still ended
    EXPECT_FALSE(ids.fetch(30, out));
}

namespace {
int questions = 0, yesAnswers = 0, exits = 0;
// Says yes to the first yesAnswers questions and no from then on. With yesAnswers at 1 the first
// call compares 0 < 1 and the second 1 < 1, so two questions are asked in all.
int answer(size_t) { return questions++ < yesAnswers; }
void exitRequested() { exits++; }
// 64 TiB, a size the allocator is expected to refuse, so that the failure path runs.
const size_t kHuge = size_t(1) << 46;
}  // namespace

TEST(ViewsCore, MemoryAsksBeforeGivingUpAndKeepsTheBlock)
{
    views::hooks().allocFailure = answer;
    views::hooks().exitRequest = exitRequested;
    struct Case {
        int yes;
        int asked;
    } cases[] = {{0, 1}, {1, 2}, {3, 4}};
    for (auto c : cases) {
        questions = 0, yesAnswers = c.yes;
        char *block = static_cast<char *>(VMemory::memory(nullptr, 16));
        ASSERT_NE(block, nullptr);
        strcpy(block, "kept");
        // A refused resize answers null while the old block stays valid and still belongs to the
        // caller. The result must not be assigned over block here, or the only pointer to it would
        // be lost.
        EXPECT_EQ(VMemory::memory(block, (long)kHuge), nullptr);
        EXPECT_EQ(questions, c.asked) << c.yes;
        EXPECT_STREQ(block, "kept");   // left as it was
        block = static_cast<char *>(VMemory::memory(block, 4096));
        EXPECT_STREQ(block, "kept");
        // Size 0 releases the block and answers null, so this ends the block's life in each case.
        EXPECT_EQ(VMemory::memory(block, 0), nullptr);
    }
    EXPECT_EQ(VMemory::memory(nullptr, 0), nullptr);
    // VMemory reports failure through its null result alone; even a final "no" does not run the
    // exit hook.
    EXPECT_EQ(exits, 0);

    // operator new never answers null: after the last "no" the exit hook
    // runs and the failure is thrown.
    views::installNewHandler();
    questions = 0, yesAnswers = 1;
    volatile size_t huge = kHuge;   // kept from the optimiser, which may drop new/delete pairs
    char *volatile got = nullptr;
    EXPECT_THROW(got = new char[huge], std::bad_alloc);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(exits, 1);
    // The new handler is process-wide and would go on asking through the hooks, so it is removed
    // along with them.
    std::set_new_handler(nullptr);
    views::hooks() = views::Hooks();
}

namespace {
std::string faultSource, faultMessage;
int faultLine = 0;
void faultSeen(const char *source, int line, const char *message)
{
    // Kept as strings so that the checks made after the call don't depend on the caller's buffers.
    faultSource = source, faultLine = line, faultMessage = message;
}
}  // namespace

// The kit logs nothing of its own: a fault goes, formatted, to the program's
// hook, and to standard error while no program has set one.
TEST(ViewsCore, FaultsGoFormattedToTheHookElseToStandardError)
{
    // Starts from default hooks, because the standard error route is taken only while no fault
    // hook is set.
    views::hooks() = views::Hooks();
    testing::internal::CaptureStderr();
    views::fault("draw.cpp", 507, "no font for face %s size %d", "Gothic", 12);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "draw.cpp:507: no font for face Gothic size 12\n");

    views::hooks().fault = faultSeen;
    testing::internal::CaptureStderr();
    std::string longer(5000, 'x');
    views::fault("draw.cpp", 508, "%s", longer.c_str());
    // The hook replaces standard error; the message does not go to both.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(faultSource, "draw.cpp");
    EXPECT_EQ(faultLine, 508);
    EXPECT_EQ(faultMessage, longer.substr(0, 4095));   // cut, as the fault log cuts
    views::hooks() = views::Hooks();
}

namespace {
class Ticker : public VObject {
public:
    int ticks = 0;
    VTimer *own = nullptr;
    long tick(VObject &)
    {
        if (++ticks == 3) {
            // The timer is deleted while its own call-back is still running, so the timer code
            // must not touch the object once the call-back returns.
            delete own;   // a client may end its timer in its own call-back
            own = nullptr;
        }
        return 0;
    }
    long finish(VObject &)
    {
        // Makes the notifier.start() call in the test return.
        notifier.stop();
        return 0;
    }
};
}  // namespace

TEST(ViewsCore, TimersAndDeferredDeletionRunInTheLoopWithoutADisplay)
{
    ASSERT_FALSE(notifier.hasDisplay());
    Ticker t;
    t.own = new VTimer;
    t.own->uponTimeout(&t, methodOf(Ticker, tick));
    t.own->start(5);
    VTimer once, end;
    once.uponTimeout(&t, methodOf(Ticker, tick));
    end.uponTimeout(&t, methodOf(Ticker, finish));
    // The second argument makes the timer fire once: it has fired 1 time and is no longer running
    // at the end. At 150 it leaves ample time for three ticks at intervals of 5, and it is what
    // ends the loop.
    end.start(150, true);

    liveCounted = 0;
    Counted *doomed = new Counted;
    notifier.deferDelete(doomed);
    notifier.deferDelete(doomed);   // asked twice, deleted once
    // deferDelete only queues the object. It is still alive here and goes away once the loop runs.
    EXPECT_EQ(liveCounted, 1);
    notifier.start();
    EXPECT_EQ(liveCounted, 0);
    EXPECT_EQ(t.ticks, 3);   // the repeating timer ended itself at 3
    EXPECT_EQ(end.fired(), 1);
    EXPECT_FALSE(end.running());
}

TEST(ViewsCore, HiddenApplicationViewsTakeTheKindNameAndRegister)
{
    noticedAppViewCreation = 0;
    // New application views take their name from this shared buffer, not from the name argument,
    // so it must be filled before each construction.
    strcpy(motif_qrk_resource, "MessageView");
    auto *main = new VAppView("MyOwnName");
    EXPECT_STREQ(main->getName(), "MessageView");
    EXPECT_TRUE(main->isHidden() || !notifier.hasDisplay());
    EXPECT_EQ(main->widget(), nullptr);
    // The first application view made becomes the main view; deleting it at the end sets mainView
    // back to null.
    EXPECT_EQ(notifier.mainView(), main);
    EXPECT_EQ(noticedAppViewCreation, 1);

    strcpy(motif_qrk_resource, "InputDialog");
    auto *a = new VAppView(VFrame(0, 0, 10, 10), StyleDefault);
    VAppView b(false);
    // b was constructed with false and receives its frame, style and name only in this call. The
    // name given is passed over here too.
    b(VFrame(1, 2, 3, 4), StyleHidden, "Ignored");
    EXPECT_STREQ(a->getName(), "InputDialog");
    EXPECT_STREQ(b.getName(), "InputDialog");
    EXPECT_EQ(b.frame().w, 3);
    // Three application views exist, yet the list counts 2, and deleting a lowers it to 1.
    EXPECT_EQ(notifier.views().count(), 2);

    auto *child = new VWindow(VFrame(), a);   // deleted with its parent
    // The child was given no name, yet it is found under the one in the shared buffer.
    EXPECT_EQ(a->findWindow("InputDialog"), child);
    delete a;
    EXPECT_EQ(notifier.views().count(), 1);
    delete main;
    EXPECT_EQ(notifier.mainView(), nullptr);
    // Emptied so that views made by later tests don't pick up the leftover name.
    motif_qrk_resource[0] = 0;
}

TEST(ViewsCore, ArchivesReadDialogsAndPicturesAndRefuseMalformedLines)
{
    celvane::test::TempDir dir;
    // error is looked for as a part of the archive's message, so the empty one of the good case
    // always matches. The number between colons is the line at fault: an unknown style on the
    // control line below a dialog line gives ":2:".
    struct Case {
        const char *text;
        bool ok;
        const char *error;
    } cases[] = {
        {"# c\ndialog D 0 0 10 10 \"T x\"\n control VButton b 1 2 3 4 style Default|Center call okPressed "
         "text \"a \\\"b\\\"\"\nend\nbitmap P\n\"2 1 1 1\",\n\". c #000000\",\n\"..\"\nend\n",
         true, ""},
        {"dialog D 0 0 10\nend\n", false, ":1: dialog NAME"},
        {"dialog D 0 0 10 x\nend\n", false, ":1: bad frame"},
        {"control VButton b 1 2 3 4\n", false, ":1: control"},
        {"dialog D 0 0 1 1\n control VButton b 1 2 3 4 style Bold\nend\n", false, ":2: unknown style Bold"},
        {"dialog D 0 0 1 1\n control VButton b 1 2 3 4 call\nend\n", false, ":2: value missing after call"},
        {"dialog D 0 0 1 1\n", false, "end missing"},
        {"window D\n", false, ":1: unknown line window"},
    };
    for (auto &c : cases) {
        VRscArchiver a(dir.write("a.vrf", c.text).c_str());
        EXPECT_EQ(a.open(2), c.ok) << c.text;
        EXPECT_NE(a.error().find(c.error), std::string::npos) << a.error();
        if (!c.ok) {
            // A refused archive gives out nothing, not even a dialog whose own line was well
            // formed before the error.
            EXPECT_EQ(a.getObject(VString("D"), nullptr, nullptr, nullptr), nullptr);
        }
    }
    // Every case wrote the same file and the last one left malformed text in it, so the good text
    // is written again.
    VRscArchiver a(dir.write("a.vrf", cases[0].text).c_str());
    ASSERT_TRUE(a.open(2));
    // Asks for P as a VBitMap. The object made belongs to the caller, who deletes it below.
    VObject *p = a.getObject(VString("P"), nullptr, &VBitMapCls, nullptr);
    ASSERT_NE(p, nullptr);
    int w = 0, h = 0;
    // The picture's first line, "2 1 1 1", gives width 2, height 1, one colour and one character
    // per pixel.
    static_cast<VBitMap *>(p)->sizeOfImage(&w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    delete p;
    EXPECT_EQ(a.getObject(VString("Nothing"), nullptr, nullptr, nullptr), nullptr);
    // The shipped archives read.
    for (const char *f : {"dropdown.vrf", "prtview.vrf", "icons.vrf"}) {
        VRscArchiver shipped((celvane::test::buildBase() + "/host/resource/" + f).c_str());
        EXPECT_TRUE(shipped.open(2)) << f << ": " << shipped.error();
    }
}
