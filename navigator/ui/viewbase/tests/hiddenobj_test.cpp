// A view's hidden objects, branches and classes: the keys and the flag on
// their own, then hiding through a real application database and engine
// link talking to the scripted engine (names holding ";" never leave), and
// the call-message window list.
#include "scriptedlink.h"

#include <appdb/appdb.h>
#include <navviewbase/hiddenobj.h>
#include <navviews/windowidmgr.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Keys = std::set<std::string>;

// The manager here has no database behind it, so its sets change only through the add, reveal and
// clear calls made below.
TEST(HiddenKeys, KeysRevealsAndTheFlag)
{
    EXPECT_EQ(HiddenObjectManager::key("Stack", 3), "Stack3");
    // No separator stands between name and number, so "Stack" with 123 yields this same key; a
    // lookup cannot tell the two pairs apart.
    EXPECT_EQ(HiddenObjectManager::key("Stack1", 23), "Stack123") << "the key is the plain concatenation";

    HiddenObjectManager m;
    EXPECT_EQ(m.view_kind(), HiddenObjectManager::NoView);
    // A manager of no view asks no engine and hides nothing.
    EXPECT_EQ(m.hide_object("s", "Stack", 3), 0);
    EXPECT_EQ(m.hide_class("Stack"), 0);
    EXPECT_EQ(m.things_hidden(), 0);

    m.add_hidden_object("Stack", 3);
    // A repeated add leaves one entry, which is why a single reveal of the object is enough
    // further down.
    m.add_hidden_object("Stack", 3);
    m.add_hidden_branch("Tree", 1);
    m.add_hidden_class("Queue");
    EXPECT_EQ(m.objects(), (Keys{"Stack3"})) << "each key once";
    EXPECT_EQ(m.is_object_hidden("Stack", 3), 1);
    EXPECT_EQ(m.is_object_hidden("s", "Stack", 3), 1) << "the object name is not part of the key";
    EXPECT_EQ(m.is_object_hidden("Stack", 4), 0);
    // A null class name counts as not hidden.
    EXPECT_EQ(m.is_object_hidden(nullptr, 3), 0);
    EXPECT_EQ(m.is_branch_hidden("Tree", 1), 1);
    EXPECT_EQ(m.is_branch_hidden("Stack", 3), 0) << "objects and branches are apart";
    EXPECT_EQ(m.is_class_hidden("Queue"), 1);
    EXPECT_EQ(m.is_class_hidden("Queu"), 0);

    // Revealing: the flag stays while anything is left.
    const struct {
        const char *what;
        std::function<void()> reveal;
        int flag;
    } steps[] = {
        {"a class name of nothing", [&] { m.reveal_class(nullptr); }, 1},
        {"something never hidden", [&] { m.reveal_object("Stack", 9); }, 1},
        {"the object", [&] { m.reveal_object("s", "Stack", 3); }, 1},
        {"the branch", [&] { m.reveal_branch("t", "Tree", 1); }, 1},
        {"the last class", [&] { m.reveal_class("Queue"); }, 0},
    };
    // The rows run in order on one manager and build on each other. Three entries exist at the
    // start; the first two rows remove none, the object leaves two, the branch leaves one, and the
    // class empties the sets, so only then does the flag drop to 0.
    for (auto &s : steps) {
        s.reveal();
        EXPECT_EQ(m.things_hidden(), s.flag) << s.what;
    }
    m.add_hidden_class("Queue");
    m.clear();
    EXPECT_EQ(m.things_hidden(), 0);
    EXPECT_TRUE(m.classes().empty());
    m.loaded();
    EXPECT_TRUE(m.objects().empty()) << "no engine, nothing loaded";
}

class HiddenWithEngine : public ::testing::Test {
protected:
    // Declared before db, so it is constructed first and destroyed last; the test reads the
    // recorded faults through it.
    linktest::InDir dir;
    ApplicationDatabase db{"hidden", 0, 0, 2000, 0};
};

TEST_F(HiddenWithEngine, TheEnginesListsAreMergedAndOnlyConfirmedSendableHidingsKept)
{
    // Replies are listed in the order they are used: two lists for the constructor of m, then one
    // confirmation for each accepted hiding. In an object item the fourth field picks the set:
    // "Stack;s1;3;0" becomes object Stack3, "Tree;t2;7;1" becomes branch Tree7. The closing 0 adds
    // no entry.
    ScriptedLink engine(db, {{"hidden_objects_are", "Stack;s1;3;0;Tree;t2;7;1;0;"},
                             {"hidden_classes_are", "Queue;0;"},
                             {"objects_hidden", ""},
                             {"classes_hidden", ""}});
    ASSERT_TRUE(engine.connected());

    // Nothing loaded: nothing asked.
    HiddenObjectManager idle(&db, HiddenObjectManager::OrderedObjects);
    EXPECT_EQ(idle.things_hidden(), 0);

    // A traced executable loaded (its kind, then the engine's "loaded").
    db.set_application_kind(2);
    // This has to precede the construction of m, because the constructor requests the lists only
    // when an executable is loaded.
    db.application_loaded();
    HiddenObjectManager m(&db, HiddenObjectManager::OrderedObjects);
    EXPECT_EQ(m.objects(), (Keys{"Stack3"}));
    EXPECT_EQ(m.branches(), (Keys{"Tree7"}));
    EXPECT_EQ(m.classes(), (Keys{"Queue"}));
    EXPECT_EQ(m.things_hidden(), 1);

    // The call takes the object name before the class, while the record sent puts the class first:
    // "Stack;s9;9;0;".
    EXPECT_EQ(m.hide_object("s9", "Stack", 9), 1);
    EXPECT_EQ(m.is_object_hidden("Stack", 9), 1);
    // Names that would split the engine's items are refused here and
    // never reach it: the next record the engine sees is the class below.
    EXPECT_EQ(m.hide_class("Evil;Class"), 0);
    // The object name is checked although it is not in the key, since it travels in the record.
    EXPECT_EQ(m.hide_object("s;x", "Stack", 1), 0);
    EXPECT_EQ(m.hide_branch("t", "Tree\n", 2), 0);
    EXPECT_EQ(m.is_class_hidden("Evil;Class"), 0);
    EXPECT_EQ(m.is_object_hidden("Stack", 1), 0);
    EXPECT_TRUE(dir.faulted("\"Evil;Class\" holds")) << dir.faults();
    EXPECT_EQ(m.hide_class("Deque"), 1);
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"hidden_objects=ordered_view", "hidden_classes=ordered_view",
                                             "hide_objects=ordered_view;Stack;s9;9;0;",
                                             "hide_classes=ordered_view;Deque;"}));
    EXPECT_TRUE(engine.quiet()) << "nothing else was sent";
    // Queue came from the engine's list and Deque from the confirmed hiding, so both sources end
    // in one set.
    EXPECT_EQ(m.classes(), (Keys{"Deque", "Queue"}));
    db.set_executable_loaded(0);
}

TEST(CallMessageWindows, RecordedOnlyWhileEnabledOnceEachAndLeftOpenWhenCleared)
{
    WindowIdMgr list;
    // The list keeps plain pointers to these windows, which are destroyed before it; it has been
    // cleared by then.
    VWindow a, b;
    list.add_window_to_list(&a);
    EXPECT_EQ(list.windows(), nullptr) << "disabled: nothing recorded";
    list.enable_window_list(1, 0);
    list.add_window_to_list(&a);
    list.add_window_to_list(&a);
    list.add_window_to_list(&b);
    ASSERT_NE(list.windows(), nullptr);
    EXPECT_EQ(*list.windows(), (std::vector<VWindow *>{&a, &b}));
    // Disabling stops changes but keeps what was recorded, unlike clearing.
    list.enable_window_list(0, 0);
    list.remove_window_from_list(&a);
    EXPECT_EQ(list.windows()->size(), 2u) << "disabled: nothing removed";
    list.enable_window_list(1, 0);
    list.remove_window_from_list(&a);
    EXPECT_EQ(*list.windows(), (std::vector<VWindow *>{&b}));
    list.enable_window_list(1, 3);
    list.clear_window_list(3);
    EXPECT_TRUE(list.enabled()) << "only slot 0 exists";
    // Clearing slot 0 also disables recording, and windows() returns null again, so callers must
    // test the pointer before using it.
    list.clear_window_list(0);
    EXPECT_FALSE(list.enabled());
    EXPECT_EQ(list.windows(), nullptr);
    EXPECT_STREQ(b.getName(), "") << "the windows themselves stay";
}

}  // namespace
