// The data browser on a real display: its lines built from the engine's
// elements and refreshed in place, its blank view, and the modification in
// place against the scripted engine: the value typed goes out as "replace_value" with its
// length in six digits, the line shows the value the engine answers, and a
// browser whose automatics cannot be found sends nothing at all.
#include "databrowsercheck.h"
#include "kitgui.h"

#include "scriptedlink.h"

#include <model/apddata.h>
#include <model/apelemnt.h>
#include <model/pio.h>
#include <navbase/gstring.h>
#include <navinfo/dataview.h>
#include <views/vcollect.h>

#include <memory>

using namespace kitgui;
using namespace databrowsercheck;

namespace {

struct ElementSpec {
    int level, kind;
    const char *type, *name, *value;
};

// The engine's elements as the application database hands them over.
struct Elements {
    explicit Elements(std::initializer_list<ElementSpec> specs) : list(new VOrdCollect)
    {
        for (const ElementSpec &e : specs)
            list->add(new DataElement(e.level, e.kind, e.type, e.name, new GString(e.value)));
    }
    ~Elements() { apd_free_elements(list); }
    Elements(const Elements &) = delete;
    Elements &operator=(const Elements &) = delete;
    VOrdCollect *list;
};

class DataBrowserGui : public KitGui {};

TEST_F(DataBrowserGui, AnInPlaceEditReachesTheEngineOnlyWithTheDataId)
{
    start();
    set_motif_resource(25);
    ApplicationDatabase db("dataview", 0, 0, 2000, 0);
    ScriptedLink engine(db, {{"value_replaced", fakeengine::FakeEngine::lp("12346")}});
    ASSERT_TRUE(engine.connected());

    DataView autos(&db, DataView::DV_AUTO, 1, 0x2a, "Stack::push", VFrame(100, 100, 360, 200));
    autos.setElements({{"count", "int count = 12"}, {"top", "Node* top = 0x5008"}});
    autos.show();
    ASSERT_TRUE(waitFor([&] { return viewable(autos.listbox()->widget()); }));
    EXPECT_TRUE(autos.modifyitem(0, "int count = 12345"));
    EXPECT_EQ(autos.elements()[0].line, "int count = 12346") << "the value as the engine now holds it";
    EXPECT_STREQ(autos.listbox()->stringAt(0).gets(), "int count = 12346");
    waitFor(caughtUp);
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

TEST_F(DataBrowserGui, ACrossReferenceShowsTheObjectPointedTo)
{
    start();
    set_motif_resource(25);
    ApplicationDatabase db("dataview", 0, 0, 2000, 0);
    ScriptedLink engine(db, {{"data_xref", "a2;"}, {"data_xref", "0;"}});
    ASSERT_TRUE(engine.connected());
    std::vector<long long> shownXref;
    DataView data(&db, DataView::DV_OBJECT, 1, 0xd1, "Stack s1", VFrame(100, 100, 300, 150));
    data.setXref([&](long long id) { shownXref.push_back(id); });
    data.setElements({{"top", "Node* top = 0x5008"}, {"count", "int count = 2"}});
    EXPECT_EQ(data.visual_xref(0), 0xa2);
    EXPECT_EQ(data.visual_xref(1), 0) << "an element that points nowhere";
    EXPECT_EQ(data.visual_xref(2), 0) << "no such line: nothing asked";

    // A parameter list whose call is on no stack: nothing sent.
    DataView params(&db, DataView::DV_PARAMETERS, 1, 0, "draw", VFrame(420, 100, 300, 150), [] { return 0; });
    params.setXref([&](long long id) { shownXref.push_back(id); });
    params.setElements({{"n", "Node* n = 0x10"}});
    EXPECT_EQ(params.visual_xref(0), 0);
    EXPECT_EQ(shownXref, (std::vector<long long>{0xa2}));
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"find_data_xref=d1;top;", "find_data_xref=d1;count;"}));
    EXPECT_TRUE(engine.quiet());
}

TEST_F(DataBrowserGui, ARefreshRewritesOnlyTheLinesThatChangedAndABlankViewLeavesNothingToActOn)
{
    start();
    set_motif_resource(25);
    DataView data(nullptr, DataView::DV_OBJECT, 1, 7, "Stack s1", VFrame(100, 100, 360, 220));
    Elements first{{1, 0, "Stack", "s1", "@aggregate"},
                   {1, 0, "int", "count", "2"},
                   {1, 0, "Node*", "top", "@"},
                   {2, 2, "int", "items", "@array"},
                   {3, 0, "int", "items[0]", "4"}};
    data.fill(first.list, true);
    data.show();
    ASSERT_TRUE(waitFor([&] { return viewable(data.listbox()->widget()); }));
    EXPECT_TRUE(data.headerSkipped());
    EXPECT_EQ(shown(data), (std::vector<std::string>{"int count = 2", "Node* top = ", "    int items = ",
                                                      "        int items[0] = 4"}));
    data.listbox()->selectItem(0);

    // The program moved on: one value changed, one element came.
    Elements second{{1, 0, "Stack", "s1", "@aggregate"},
                    {1, 0, "int", "count", "2"},
                    {1, 0, "Node*", "top", "@"},
                    {2, 2, "int", "items", "@array"},
                    {3, 0, "int", "items[0]", "9"},
                    {3, 0, "int", "items[1]", "5"}};
    data.fill(second.list, false);
    EXPECT_EQ(shown(data).at(3), "        int items[0] = 9");
    EXPECT_EQ(shown(data).at(4), "        int items[1] = 5");
    EXPECT_EQ(data.listbox()->selectedIndex(), 3) << "the changed line alone was rewritten";
    EXPECT_EQ(data.elements().at(2).expandable, 2) << "the array element can be expanded as one";
    waitFor(caughtUp);
    shot("data-browser-refreshed");

    // A shorter list refreshed in place leaves the lines beyond it; a
    // rebuild does not.
    Elements shorter{{1, 0, "int", "count", "3"}};
    data.fill(shorter.list, false);
    EXPECT_EQ(shown(data).size(), 5u);
    EXPECT_EQ(shown(data).at(0), "int count = 3");
    EXPECT_FALSE(data.headerSkipped());
    data.fill(shorter.list, true);
    EXPECT_EQ(shown(data), (std::vector<std::string>{"int count = 3"}));

    data.blank_view();
    EXPECT_EQ(shown(data), (std::vector<std::string>{"     "}));
    EXPECT_TRUE(data.effectivelyEmpty());
}

// A call of function f1 on stack `stack` (returned: its return message).
Sp<ApdCallMessage> callOn(long long id, long long stack, long long returned = 0)
{
    return callOf(id, stack, 0xf1, nullptr, Sp<ApdReturnMessage>(returned, returned ? long(APD_RETURN) : 0L));
}

TEST_F(DataBrowserGui, AutomaticsFollowTheCallsOfTheirFunctionAndTheirExpansionsFollowByName)
{
    start();
    ApplicationDatabase db("dataview", 0, 0, 2000, 0);
    // A traced executable, loaded (its kind, then the engine's "loaded").
    db.set_application_kind(2);
    db.application_loaded();
    // Records: id; elements (level; kind; type; name; length; value); "0".
    ScriptedLink engine(db, {{"autos_list", "d4;1;0;int;i;000001;3;1;0;Node*;p;000006;0x5008;0;"},
                             {"expanded_data", "d5;2;0;int;n;000001;9;0;"},
                             {"autos_list", "d6;1;0;int;i;000001;4;1;0;Node*;p;000006;0x6000;0;"},
                             {"expanded_data", "d7;2;0;int;n;000002;10;0;"},
                             {"autos_list", "d8;1;0;int;i;000001;5;0;"},
                             {"dataview_free", ""},
                             {"dataview_free", ""}});
    ASSERT_TRUE(engine.connected());
    ModelBrowserEngine model(db);
    auto mgr = std::make_unique<BrowserMgr>(nullptr, &model);

    Sp<ApdCallMessage> first = callOn(0x201, 0x5c);
    set_motif_resource(27);
    auto *top = new DataView(&db, DataView::DV_AUTO, 1, 0, "draw", VFrame(100, 100, 300, 200));
    std::unique_ptr<ApdDatas> autos(db.ApdGetAutoData(first));
    ASSERT_TRUE(autos && autos->count() == 1);
    top->setCall(first);
    top->setData(autos->element(0).operator->());
    set_motif_resource(28);
    auto *child = new DataView(&db, DataView::DV_AUTO, 0, 0, "p", VFrame(420, 100, 300, 200));
    std::unique_ptr<ApdDatas> expanded(db.ApdGetAutoData(first, 0xd4, 4, "p", ""));
    ASSERT_TRUE(expanded && expanded->count() == 1);
    std::vector<std::string> bounds;
    child->setCall(first);
    child->setData(expanded->element(0).operator->());
    child->setExpansion(0xd4, 4, "p", "", 0, 9, [&](bool set, int lower, int upper) {
        bounds.push_back(set ? std::to_string(lower) + ".." + std::to_string(upper) : "taken back");
    });
    mgr->addtoautocoll(top);
    mgr->addtoautocoll(child);
    top->show();
    child->show();
    ASSERT_TRUE(waitFor([&] { return viewable(child->listbox()->widget()); }));
    EXPECT_EQ(shown(*top), (std::vector<std::string>{"int i = 3", "Node* p = 0x5008"}));
    EXPECT_EQ(shown(*child), (std::vector<std::string>{"    int n = 9"}));

    // A new call of the same function: the automatics are fetched on its
    // stack, the child expands the same element of the new data again.
    mgr->updateautos(callOn(0x202, 0x5d), 1);
    EXPECT_EQ(top->dataId(), 0xd6);
    EXPECT_EQ(top->objectId(), 0x202);
    EXPECT_EQ(shown(*top), (std::vector<std::string>{"int i = 4", "Node* p = 0x6000"}));
    EXPECT_EQ(child->parentDataId(), 0xd6);
    EXPECT_EQ(child->dataId(), 0xd7);
    EXPECT_EQ(shown(*child), (std::vector<std::string>{"    int n = 10"}));
    EXPECT_EQ(bounds, (std::vector<std::string>{"0..9", "taken back"})) << "the bounds chosen the first time";
    waitFor(caughtUp);
    shot("data-browser-expansion");

    // The next call has no "p": the child goes blank, nothing is asked for it.
    mgr->updateautos(callOn(0x203, 0x5e), 1);
    EXPECT_EQ(shown(*top), (std::vector<std::string>{"int i = 5"}));
    EXPECT_EQ(child->inScope(), 0);
    EXPECT_EQ(shown(*child), (std::vector<std::string>{"     "}));

    // A call of the function that has returned: out of scope, not asked.
    mgr->updateautos(callOn(0x204, 0x5f, 0x301), 1);
    EXPECT_EQ(top->inScope(), 0);
    EXPECT_EQ(shown(*top), (std::vector<std::string>{"     "}));

    mgr.reset();   // the browsers and their engine data go with it
    EXPECT_EQ(engine.finish(),
              (std::vector<std::string>{"list_autos=5c;", "expand=4;d4;p;;", "list_autos=5d;", "expand=4;d6;p;;",
                                        "list_autos=5e;", "free_dataview=d8;", "free_dataview=d7;"}));
    EXPECT_TRUE(engine.quiet());
}

TEST(DataBrowserText, TheLinesOfTheEnginesElements)
{
    const struct {
        const char *what;
        std::vector<ElementSpec> elements;
        bool header;
        std::vector<std::string> lines;
    } cases[] = {
        {"no element: the blank line", {}, false, {"     "}},
        {"the header alone: no line at all", {{1, 0, "Node", "n", "@"}}, true, {}},
        {"levels 0 and 1 unindented, level 3 by eight",
         {{0, 0, "int", "a", "1"}, {1, 0, "int", "b", "2"}, {3, 0, "char", "c", "'x'"}},
         false,
         {"int a = 1", "int b = 2", "        char c = 'x'"}},
        {"a later aggregate ends in \" = \"",
         {{1, 0, "int", "a", "1"}, {1, 0, "Node", "n", "@0x10"}},
         false,
         {"int a = 1", "Node n = "}},
        {"the value kept as it stands", {{1, 0, "char*", "s", "\"a = b\" "}}, false, {"char* s = \"a = b\" "}},
    };
    for (auto &c : cases) {
        Elements e(std::initializer_list<ElementSpec>{});
        for (const ElementSpec &spec : c.elements)
            e.list->add(new DataElement(spec.level, spec.kind, spec.type, spec.name, new GString(spec.value)));
        bool header = !c.header;
        std::vector<std::string> lines;
        for (const DataView::Element &line : DataView::linesOf(e.list, &header))
            lines.push_back(line.line);
        EXPECT_EQ(header, c.header) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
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
