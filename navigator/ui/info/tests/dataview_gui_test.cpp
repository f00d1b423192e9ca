// The data browser's modification in place on a real display, against the
// scripted engine: the value typed goes out as "replace_value" with its
// length in six digits, the line shows the value the engine answers, and a
// browser whose automatics cannot be found sends nothing at all.
#include "kitgui.h"

#include "scriptedlink.h"

#include <navinfo/dataview.h>

using namespace kitgui;

namespace {

class DataBrowserGui : public KitGui {};

TEST_F(DataBrowserGui, AnInPlaceEditReachesTheEngineOnlyWithTheDataId)
{
    start();
    set_motif_resource(25);
    ModelDatabase db("dataview", 0, 0, 2000, 0);
    ScriptedLink engine(db, {{"value_replaced", fakeengine::FakeEngine::lp("12346")}});
    ASSERT_TRUE(engine.connected());

    DataView autos(&db, DataView::DV_AUTO, 1, 0x2a, "Stack::push", VFrame(100, 100, 360, 200));
    autos.setElements({{"count", "int count = 12"}, {"top", "Node* top = 0x5008"}});
    autos.show();
    ASSERT_TRUE(waitFor([&] { return viewable(autos.listbox()->widget()); }));
    EXPECT_TRUE(autos.modifyitem(0, "int count = 12345"));
    EXPECT_EQ(autos.elements()[0].line, "int count = 12346") << "the value as the engine now holds it";
    EXPECT_STREQ(autos.listbox()->stringAt(0).gets(), "int count = 12346");
    settle(200);
    shot("data-browser");

    // A parameter list whose call is on no stack any more: no id, nothing
    // sent (the engine would take 0 for another item).
    int asked = 0;
    DataView params(&db, DataView::DV_PARAMETERS, 1, 0, "Stack::push", VFrame(500, 100, 300, 150),
                    [&] { return ++asked, 0; });
    params.setElements({{"value", "int value = 3"}});
    EXPECT_FALSE(params.modifyitem(0, "value = 4"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(params.elements()[0].line, "int value = 3");
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"replace_value=4;2a;count;000005;12345;"}));
    EXPECT_TRUE(engine.quiet()) << "nothing more reached the engine";
}

TEST(DataBrowserText, TheValueTypedAndTheLineRebuilt)
{
    EXPECT_EQ(DataView::newValue("int count = 12345"), "12345");
    EXPECT_EQ(DataView::newValue("  7 "), "7 ") << "leading blanks go, trailing ones stay";
    EXPECT_EQ(DataView::newValue("a = b = c"), "b = c") << "after the first \"=\"";
    EXPECT_EQ(DataView::rebuiltLine("int count = 12", "13"), "int count = 13");
    EXPECT_EQ(DataView::rebuiltLine("no value", "1"), "no value = 1");
    const struct {
        int kind, toplevel, mode;
    } modes[] = {{DataView::DV_OBJECT, 1, 3}, {DataView::DV_AUTO, 1, 4}, {DataView::DV_AUTO, 0, 3},
                 {DataView::DV_PARAMETERS, 1, 1}, {DataView::DV_EXPRESSION, 0, 3}};
    for (auto &m : modes)
        EXPECT_EQ(DataView::replaceMode(m.kind, m.toplevel), m.mode) << m.kind << " " << m.toplevel;
}

}  // namespace
