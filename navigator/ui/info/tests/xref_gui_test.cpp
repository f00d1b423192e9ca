// A data browser's visual cross-reference handed to the object views: the
// object the engine (scripted) finds reaches the creation tree, first
// reference and ordered views through the display manager, in that order.
#include "kitgui.h"

#include "scriptedlink.h"

#include <navdisplay/displaymgr.h>
#include <navinfo/dataview.h>

using namespace kitgui;

namespace {

// Each visual_xref call that reaches a view adds one entry here, so the vector records both which
// views were called and in what order.
std::vector<std::string> shown;

class ObjectView : public DisplayView {
public:
    explicit ObjectView(DisplayViewKind k) : kind(k) {}
    void visual_xref(Sp<ApdObject> o) override
    {
        char id[32];
        snprintf(id, sizeof id, "%llx", o.id());
        shown.push_back(std::string(display_view_kind(kind).name) + " " + id);
    }
    DisplayViewKind kind;
};

// The kind is a template argument, so each registered maker builds its own kind of view without
// looking at the request.
template <DisplayViewKind K>
DisplayView *makeView(DisplayMgr &, const DisplayViewRequest &)
{
    return new ObjectView(K);
}

class DataXrefGui : public KitGui {
protected:
    // An ASSERT that fails leaves the test body early, with displaymgr still pointing at the
    // body's destroyed local manager. The registered makers belong to the class, not to one
    // manager, so they too would last into the next test.
    ~DataXrefGui() override
    {
        displaymgr = nullptr;
        for (DisplayViewKind k : {kViewOrdered, kViewCreationTree, kViewFirstReference})
            DisplayMgr::register_view(k, nullptr);
    }
};

TEST_F(DataXrefGui, TheObjectPointedToGoesToTheObjectViews)
{
    start();
    set_motif_resource(25);
    ApplicationDatabase db("xref", 0, 0, 2000, 0);
    // The replies are used up in order: a2 and 0 for the two elements, then b3 for the call made
    // without a display manager.
    ScriptedLink engine(db, {{"data_xref", "a2;"}, {"data_xref", "0;"}, {"data_xref", "b3;"}});
    ASSERT_TRUE(engine.connected());
    DisplayMgr::register_view(kViewOrdered, makeView<kViewOrdered>);
    DisplayMgr::register_view(kViewCreationTree, makeView<kViewCreationTree>);
    DisplayMgr::register_view(kViewFirstReference, makeView<kViewFirstReference>);
    DisplayMgr mgr(nullptr);
    // The opening order differs from the order expected below, so a match cannot come from the
    // order in which the views were opened.
    for (DisplayViewKind k : {kViewOrdered, kViewFirstReference, kViewCreationTree})
        ASSERT_NE(mgr.open(k), nullptr);
    displaymgr = &mgr;

    DataView data(&db, DataView::DV_OBJECT, 1, 0xd1, "Stack s1", VFrame(100, 100, 300, 150));
    data.setElements({{"top", "Node* top = 0x5008"}, {"count", "int count = 2"}});
    data.show();
    EXPECT_EQ(data.visual_xref(0), 0xa2);
    EXPECT_EQ(data.visual_xref(1), 0) << "points nowhere: nothing shown";
    EXPECT_EQ(shown, (std::vector<std::string>{"creation tree view a2", "first reference view a2", "ordered view a2"}));
    // Without a display manager the object is still found, and shown nowhere.
    displaymgr = nullptr;
    EXPECT_EQ(data.visual_xref(0), 0xb3);
    // Still the three entries of the first call.
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"find_data_xref=d1;top;", "find_data_xref=d1;count;",
                                                         "find_data_xref=d1;top;"}));
}

}  // namespace
