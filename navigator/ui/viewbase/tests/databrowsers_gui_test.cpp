// A view's data browsers on a real display against the scripted engine: an
// object's data, its elements expanded (plainly, as an array, cast to the
// class the class list dialog hands back) into browsers filed under the
// object, one closed from the window manager with its engine data, and the
// rest closed when the engine reports the object deleted; a call's
// automatics expanded from the list's own pop-up commands.
#include "databrowsercheck.h"
#include "kitgui.h"

#include "scriptedlink.h"
#include "stringtables.h"

#include <appstate/dbcallbacks.h>
#include <model/apelemnt.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/pio.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navviewbase/appvizoview.h>
#include <navviews/menus.h>
#include <navwidgets/finddlg.h>
#include <navwidgets/limitsbox.h>
#include <navwidgets/listdlg.h>

#include <Xm/Xm.h>

#include <csignal>
#include <cstring>
#include <sys/stat.h>

using namespace kitgui;
using namespace databrowsercheck;

namespace {

// The run-time object "s1" (0xa1) of class 0xc1, in the record cache.
void objectS1()
{
    new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), "s1", 2, 0, 1, 1, Sp<ApdObject>(), Sp<ApdObject>(), nullptr,
                          nullptr, 0xa1, APD_OBJECT));
}

class DataBrowsersGui : public KitGui {
protected:
    // Shown where it stays: under a window manager, once it has taken the
    // window into its frame (a click before that may land elsewhere).
    bool placed(VWindow *w)
    {
        Widget shell = w->outer();
        if (!shell || !viewable(shell))
            return false;
        if (!underMwm())
            return true;
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(XtDisplay(shell), XtWindow(shell), &root, &parent, &kids, &n))
            return false;
        if (kids)
            XFree(kids);
        return parent != root;
    }
    // Waits until a browser's list is on the screen where it stays.
    bool browserUp(DataView *b)
    {
        return waitFor([&] { return viewable(b->listbox()->widget()) && placed(b); });
    }
    // Waits until item `item` of a browser's element menu is on the screen.
    bool elementItemUp(DataView *b, int item)
    {
        return waitFor([&] {
            Widget w = b->menus()->menu(DataView::MenuPopup)->item(item)->widget();
            return w && viewable(w);
        });
    }
    // The right button pressed on line `line` of a browser's list and
    // held, as the user's: the element menu is up while it is held.
    void rightPress(DataView *b, int line)
    {
        auto *list = static_cast<QRKListBox *>(b->listbox());
        int h = list->lineHeight("7", "all");
        xdo("mousemove --window " + std::to_string(XtWindow(list->list())) + " 30 " +
            std::to_string(line * h + h / 2) + " mousedown 3");
    }
    // ...and let go over an item of the menu: the item is chosen.
    void releaseOn(Widget item)
    {
        Position x, y;
        XtTranslateCoords(item, Position(item->core.width / 2), Position(item->core.height / 2), &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 mouseup 3");
    }
};

TEST_F(DataBrowsersGui, AnObjectsDataExpandedCastAndClosed)
{
    start();
    set_motif_resource(0);
    ApplicationDatabase db("databrowsers", 0, 0, 2000, 0);
    db.set_application_kind(2);   // a traced executable, loaded as the
    db.application_loaded();      // engine's "loaded" notice leaves it
    // Records: id; elements (level; kind, 2 for an array; type; name;
    // length; value); "0".
    ScriptedLink engine(
        db, {{"expanded_data", "d1;1;0;int;count;000001;2;1;0;Node*;top;000006;0x5008;1;2;int[4];items;000001;@;0;"},
             {"expanded_data", "d2;2;0;int;value;000001;7;0;"},
             {"expanded_data", "d3;2;0;int;items[0];000001;1;2;0;int;items[1];000001;4;0;"},
             {"expanded_data", "d4;2;0;Stack*;owner;000001;0;0;"},
             {"dataview_free", ""},
             {"dataview_free", ""},
             {"dataview_free", ""},
             {"dataview_free", ""}});
    ASSERT_TRUE(engine.connected());
    objectS1();
    AppVizoView view(&db, nullptr, StyleDefault, VFrame(40, 40, 300, 200));

    DataView *data = view.data(Sp<ApdObject>(0xa1, APD_OBJECT));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(data->listbox()->widget()); }));
    EXPECT_EQ(shown(data), (std::vector<std::string>{"int count = 2", "Node* top = 0x5008", "int[4] items = "}));
    EXPECT_EQ(data->objectId(), 0xa1);

    // A double click on the second line expands it.
    // (Relative to the list's own window, wherever the window manager has
    // put the browser by then.)
    waitFor([&] { return viewable(data->listbox()->list()) && caughtUp(); });
    xdo("mousemove --window " + std::to_string(XtWindow(data->listbox()->list())) +
        " 20 23 click --repeat 2 --delay 80 1");
    ASSERT_TRUE(waitFor([&] {
        const std::vector<ManagedBrowser *> *c = view.browsers->findcollection(0xa1);
        return c && c->size() == 2;
    })) << "the double click expanded the line";
    EXPECT_EQ(data->listbox()->selectedIndex(), 1);
    // The element menu's items act on the selected line.
    VizoPopupMenu *element = data->menus()->menu(DataView::MenuPopup);
    ASSERT_NE(element, nullptr) << "the menu description \"dataview\" is shipped";
    data->listbox()->selectItem(2);
    element->item(1)->activate();   // as an array
    data->listbox()->selectItem(1);
    static std::vector<std::string> classes;
    classes = {"Stack", "Node"};
    set_class_names_source([](std::vector<std::string> &out) {
        out = classes;
        return true;
    });
    After pick(400, [&] {
        auto *d = dynamic_cast<ClassListDialog *>(notifier.currentModal());
        ASSERT_NE(d, nullptr);
        d->list->selectItem(1);   // sorted: Node, Stack
        click(d->ok_button->widget());
    });
    element->item(2)->activate();   // cast to the class chosen
    const std::vector<ManagedBrowser *> *filed = view.browsers->findcollection(0xa1);
    ASSERT_NE(filed, nullptr);
    ASSERT_EQ(filed->size(), 4u) << "the object's data and its three expansions";
    auto *plain = dynamic_cast<DataView *>((*filed)[1]);
    auto *array = dynamic_cast<DataView *>((*filed)[2]);
    auto *cast = dynamic_cast<DataView *>((*filed)[3]);
    ASSERT_TRUE(plain && array && cast);
    EXPECT_EQ(shown(plain), (std::vector<std::string>{"    int value = 7"}));
    EXPECT_EQ(shown(array), (std::vector<std::string>{"    int items[0] = 1", "    int items[1] = 4"}));
    EXPECT_EQ(cast->autoExpandName(), "top");
    EXPECT_EQ(array->parentDataId(), 0xd1);
    ASSERT_TRUE(waitFor([&] { return viewable(cast->listbox()->widget()); }));
    waitFor(caughtUp);
    shot("data-browser-expanded");

    // The window manager's close: the browser and its engine data go.
    wmClose(plain->outer());
    ASSERT_TRUE(waitFor([&] { return filed->size() == 3; }));
    // The File menu's Close does the same.
    cast->menus()->menu(DataView::MenuDismiss)->item(0)->activate();
    EXPECT_EQ(filed->size(), 2u);

    // The engine reports the object deleted: its browsers close with it.
    ApdObjects none(0);
    db.callbacks().FireInterestsTrigger(kTrigObjectDeleted, ApplicationDatabase::object_interest(0xa1).c_str(), &none);
    EXPECT_EQ(view.browsers->findcollection(0xa1), nullptr);
    expectSent(engine.finish(),
               {"expand=2;a1;s1;;", "expand=3;d1;top;;", "expand=3;d1;items;[];", "expand=3;d1;top;Stack;",
                "free_dataview=d2;", "free_dataview=d4;"},
               {"free_dataview=d1;", "free_dataview=d3;"});
    EXPECT_TRUE(engine.quiet());
}

TEST_F(DataBrowsersGui, ACallsAutomaticsExpandedFromTheList)
{
    start();
    set_motif_resource(0);
    ApplicationDatabase db("databrowsers", 0, 0, 2000, 0);
    db.set_application_kind(2);   // a traced executable, loaded as the
    db.application_loaded();      // engine's "loaded" notice leaves it
    ScriptedLink engine(db, {{"autos_list", "d5;1;0;int;i;000001;3;1;0;Node*;p;000006;0x5008;0;"},
                             {"expanded_data", "d6;2;0;int;n;000001;9;0;"},
                             {"dataview_free", ""},
                             {"dataview_free", ""}});
    ASSERT_TRUE(engine.connected());
    callOf(0x201, 0x5c);
    {
        AppVizoView view(&db, nullptr, StyleDefault, VFrame(40, 40, 300, 200));
        DataView *autos = view.autoslist(Sp<ApdCallMessage>(0x201, APD_CALL));
        ASSERT_NE(autos, nullptr);
        EXPECT_EQ(autos->expandMode(), 4);
        autos->run();
        autos->expand(1);
        EXPECT_EQ(view.browsers->autos().size(), 1u) << "nothing expands while the program runs";
        autos->halt();
        autos->expand(1);
        ASSERT_EQ(view.browsers->autos().size(), 2u);
        auto *child = dynamic_cast<DataView *>(view.browsers->autos()[1]);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->expandMode(), 3);
        EXPECT_EQ(child->parentDataId(), 0xd5);
        EXPECT_EQ(shown(child), (std::vector<std::string>{"    int n = 9"}));
    }
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"list_autos=5c;", "expand=4;d5;p;;", "free_dataview=d5;",
                                                         "free_dataview=d6;"}));
}


std::string titleOf(VWindow *w)
{
    char *t = nullptr;
    XtVaGetValues(w->outer(), XmNtitle, &t, nullptr);
    return t ? t : "";
}


TEST_F(DataBrowsersGui, TheElementMenuOnTheRightButtonModifiesInPlaceAndAsksTheArrayBounds)
{
    start();
    set_motif_resource(0);
    StringTables tables;
    ApplicationDatabase db("databrowsers", 0, 0, 2000, 0);
    db.set_application_kind(2);   // a traced executable, loaded as the
    db.application_loaded();      // engine's "loaded" notice leaves it
    DisplayMgr dm(nullptr);
    // The array's expansion: the engine asks for its bounds in the middle
    // of it, and the answer brings the expansion.
    ScriptedLink engine(db, {{"expanded_data", "d1;1;0;int;count;000001;2;1;2;int[4];items;000001;@;0;"},
                             {"value_replaced", "000003;42 ;"},
                             {"expand_query", "d1;"},
                             {"expanded_data", "d2;2;0;int;items[1];000001;5;2;0;int;items[2];000001;6;0;"},
                             {"dataview_free", ""},
                             {"dataview_free", ""}});
    ASSERT_TRUE(engine.connected());
    objectS1();
    {
        AppVizoView view(&db, &dm, StyleDefault, VFrame(40, 40, 300, 200));
        DataView *data = view.data(Sp<ApdObject>(0xa1, APD_OBJECT));
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(browserUp(data));
        EXPECT_EQ(titleOf(data), "Data: int count");
        waitFor(caughtUp);

        // The right button on the first line: the element menu names the
        // element, and an int is not expanded as an array.
        VizoMenuCollection *menus = data->menus();
        VizoPopupMenu *element = menus->menu(DataView::MenuPopup);
        rightPress(data, 0);
        ASSERT_TRUE(elementItemUp(data, DataView::ItemModify)) << "the element menu pops up";
        EXPECT_EQ(data->popupLine(), 0);
        EXPECT_STREQ(element->item(DataView::ItemModify)->label(), "Modify (count)");
        EXPECT_EQ(menus->enabled(DataView::MenuPopup, DataView::ItemExpandAsArray), 0);
        shot("data-browser-element-menu");
        releaseOn(element->item(DataView::ItemModify)->widget());
        ASSERT_TRUE(waitFor([&] { return data->editor() && viewable(data->editor()->widget()); }))
            << "Modify opens the editor over the line";
        EXPECT_STREQ(data->editor()->getText(), "int count = 2");
        // Until Enter: no menu item, no pop-up, no close.
        EXPECT_EQ(menus->enabled(DataView::MenuDismiss, 0), 0);
        EXPECT_EQ(menus->enabled(DataView::MenuPopup, DataView::ItemExpand), 0);
        EXPECT_FALSE(data->close());
        // The user's new value, a blank after it, and Enter.
        data->editor()->putText("int count = 42");
        Position ex, ey;
        XtTranslateCoords(data->editor()->widget(), 5, 5, &ex, &ey);
        xdo("mousemove " + std::to_string(ex) + " " + std::to_string(ey) + " click 1");
        xdo("key End type ' '");
        shot("data-browser-modify");
        xdo("key Return");
        ASSERT_TRUE(waitFor([&] { return data->editor() == nullptr; })) << "Enter sends the value";
        EXPECT_EQ(shown(data), (std::vector<std::string>{"int count = 42 ", "int[4] items = "}));
        EXPECT_EQ(menus->enabled(DataView::MenuDismiss, 0), 1);

        // The array: offered as one, and its bounds asked in the middle of
        // the expansion.
        data->altermenu(1);
        EXPECT_EQ(menus->enabled(DataView::MenuPopup, DataView::ItemExpandAsArray), 1);
        // (Looked for from the loop: the engine's question comes while the
        // expansion waits for its reply.)
        bool answered = false;
        Every answer(50, [&] {
            auto *box = dynamic_cast<LimitsBox *>(notifier.currentModal());
            if (answered || !box || !viewable(box->okButton()->widget()))
                return;
            answered = true;
            box->lowerEdit()->putText("1");
            box->upperEdit()->putText("2");
            shot("data-browser-array-bounds");
            click(box->okButton()->widget());
        });
        data->expand_as_array(1);
        answer.stop();
        EXPECT_TRUE(answered) << "the array limits dialog asked";
        const std::vector<ManagedBrowser *> *filed = view.browsers->findcollection(0xa1);
        ASSERT_NE(filed, nullptr);
        ASSERT_EQ(filed->size(), 2u) << "the expansion the bounds were asked for";
        EXPECT_EQ(shown(dynamic_cast<DataView *>((*filed)[1])),
                  (std::vector<std::string>{"    int items[1] = 5", "    int items[2] = 6"}));
    }
    expectSent(engine.finish(),
               {"expand=2;a1;s1;;", "replace_value=3;d1;count;000003;42 ;", "expand=3;d1;items;[];",
                "expand_query_response=d1;1;2;"},
               {"free_dataview=d1;", "free_dataview=d2;"});
}

// A call's arguments from a view: shown from the call, not changed from the
// element menu, their engine id asked for (through the call's automatics)
// on the first expansion and freed with the browser.
TEST_F(DataBrowsersGui, AParameterListFromAViewFetchesItsIdWhenFirstExpanded)
{
    start();
    set_motif_resource(0);
    StringTables tables;
    ApplicationDatabase db("databrowsers", 0, 0, 2000, 0);
    db.set_application_kind(2);   // a traced executable, loaded as the
    db.application_loaded();      // engine's "loaded" notice leaves it
    ScriptedLink engine(db, {{"autos_list", "d9;1;0;Node*;p;000006;0x5008;0;"},
                             {"expanded_data", "da;2;0;int;n;000001;9;0;"},
                             {"dataview_free", ""},
                             {"dataview_free", ""}});
    ASSERT_TRUE(engine.connected());
    auto *args = new VOrdCollect;
    args->add(new DataElement(1, 0, "Node*", "p", new GString("0x5008")));
    callOf(0x201, 0x5c, 0xf1, args);
    {
        AppVizoView view(&db, nullptr, StyleDefault, VFrame(40, 40, 300, 200));
        DataView *params = view.listparameters(Sp<ApdCallMessage>(0x201, APD_CALL));
        ASSERT_NE(params, nullptr);
        ASSERT_TRUE(browserUp(params));
        EXPECT_EQ(shown(params), (std::vector<std::string>{"Node* p = 0x5008"}));
        EXPECT_EQ(titleOf(params), "Parameters: draw");
        EXPECT_EQ(params->dataid(), 0) << "no engine id until one is needed";
        waitFor(caughtUp);
        rightPress(params, 0);
        VizoMenuCollection *menus = params->menus();
        ASSERT_TRUE(elementItemUp(params, DataView::ItemExpand));
        EXPECT_EQ(menus->enabled(DataView::MenuPopup, DataView::ItemModify), 0) << "arguments are not changed here";
        shot("data-browser-parameters");
        releaseOn(menus->menu(DataView::MenuPopup)->item(DataView::ItemExpand)->widget());
        ASSERT_TRUE(waitFor([&] { return view.browsers->autos().size() == 2; }));
        EXPECT_EQ(params->dataid(), 0xd9);
        EXPECT_EQ(shown(dynamic_cast<DataView *>(view.browsers->autos()[1])),
                  (std::vector<std::string>{"    int n = 9"}));
    }
    expectSent(engine.finish(), {"list_autos=5c;", "expand=3;d9;p;;"}, {"free_dataview=d9;", "free_dataview=da;"});
}

// An expression typed in the dialog a view opens: evaluated on Apply, not
// again for the same text until the engine's context changes, evaluated
// anew into the same result browser on the next call of the same function,
// and blank for a call of another function.
TEST_F(DataBrowsersGui, AnExpressionFromAViewFollowsTheContextAndTheCallsOfItsFunction)
{
    start();
    set_motif_resource(0);
    StringTables tables;
    ApplicationDatabase db("databrowsers", 0, 0, 2000, 0);
    db.set_application_kind(2);   // a traced executable, loaded as the
    db.application_loaded();      // engine's "loaded" notice leaves it
    ScriptedLink engine(db, {{"evaluated", "d3;1;0;int;a+b;000001;4;0;"},
                             {"dataview_free", ""},
                             {"evaluated", "d4;1;0;int;a+b;000001;5;0;"},
                             {"evaluated", "d5;1;0;int;a+b;000001;6;0;"},
                             {"dataview_free", ""}});
    ASSERT_TRUE(engine.connected());
    Sp<ApdCallMessage> first = callOf(0x201, 0x5c, 0xf1), again = callOf(0x202, 0x5d, 0xf1),
                       other = callOf(0x203, 0x5e, 0xf2);
    {
        AppVizoView view(&db, nullptr, StyleDefault, VFrame(40, 40, 300, 200));
        EvalExprDialog *d = view.evaluate(first, 60, 60, "draw");
        ASSERT_TRUE(waitFor([&] { return viewable(d->applybutton->widget()) && placed(d); }));
        d->exprline->putText("a+b");
        click(d->applybutton->widget());
        ASSERT_TRUE(waitFor([&] { return d->resultBrowser() != nullptr; }));
        auto *result = dynamic_cast<DataView *>(d->resultBrowser());
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(shown(result), (std::vector<std::string>{"int a+b = 4"}));
        EXPECT_EQ(titleOf(result), "Value of the expression: int a+b");
        // Out of the dialog's way (it opens just below the dialog, where a
        // window manager's frame covers the buttons).
        result->move(500, 500, 300, 200);
        waitFor([&] { return placedNear(result->outer(), 500, 500, 300, 200) && caughtUp(); });
        // The same text in the same context is not sent again.
        click(d->applybutton->widget());
        waitFor(caughtUp);
        EXPECT_EQ(d->resultBrowser(), result);
        // The engine applied new events: evaluated again.
        db.change_context();
        click(d->applybutton->widget());
        // (The new browser may take the old one's place in memory.)
        ASSERT_TRUE(waitFor([&] {
            result = dynamic_cast<DataView *>(d->resultBrowser());
            return result && shown(result) == std::vector<std::string>{"int a+b = 5"};
        })) << "a new result";
        // The next call of the same function: the same browser refilled.
        view.browsers->updateallexprcoll(again);
        EXPECT_EQ(d->resultBrowser(), result);
        EXPECT_EQ(shown(result), (std::vector<std::string>{"int a+b = 6"}));
        shot("expression-from-view");
        // Another function's call: blank until the function is called again.
        view.browsers->updateallexprcoll(other);
        EXPECT_EQ(shown(result), (std::vector<std::string>{DataView::BlankLine}));
    }
    std::vector<std::string> sent = engine.finish();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0], "evaluate=5c;000003;a+b;");
    EXPECT_EQ(sent[1], "free_dataview=d3;");
    EXPECT_EQ(sent[2], "evaluate=5c;000003;a+b;");
    EXPECT_EQ(sent[3], "evaluate=5d;000003;a+b;");
    EXPECT_EQ(sent[4], "free_dataview=d5;");
}

// The Find menu searches the browser's lines through the find dialog, and
// Find Again goes on to the next line that matches.
TEST_F(DataBrowsersGui, TheFindMenuSearchesTheLines)
{
    start();
    set_motif_resource(0);
    ApplicationDatabase db("databrowsers", 0, 0, 2000, 0);
    db.set_application_kind(2);   // a traced executable, loaded as the
    db.application_loaded();      // engine's "loaded" notice leaves it
    ScriptedLink engine(db, {{"expanded_data", "d1;1;0;int;a;000001;1;1;0;int;b;000001;2;1;0;int;ab;000001;3;0;"},
                             {"dataview_free", ""}});
    ASSERT_TRUE(engine.connected());
    objectS1();
    {
        AppVizoView view(&db, nullptr, StyleDefault, VFrame(40, 40, 300, 200));
        DataView *data = view.data(Sp<ApdObject>(0xa1, APD_OBJECT));
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(browserUp(data));
        EXPECT_EQ(shown(data), (std::vector<std::string>{"int a = 1", "int b = 2", "int ab = 3"}));
        VizoPopupMenu *find = data->menus()->menu(DataView::MenuFind);
        ASSERT_NE(find, nullptr);
        // The dialog: "b", Find Next, and once the line is found, closed.
        int step = 0;
        Every drive(50, [&] {
            auto *f = dynamic_cast<Find *>(notifier.currentModal());
            if (!f || !viewable(f->find_next_button->widget()) || !placed(f))
                return;
            if (step == 0) {
                f->search_field->putText("b");
                click(f->find_next_button->widget());
                step = 1;
            } else if (step == 1 && data->listbox()->selectedIndex() == 1) {
                shot("data-browser-find");
                wmClose(f->outer());
                step = 2;
            }
        });
        find->item(0)->activate();
        drive.stop();
        EXPECT_EQ(step, 2) << "the dialog found the line and was closed";
        EXPECT_EQ(data->listbox()->selectedIndex(), 1);
        find->item(1)->activate();
        EXPECT_EQ(data->listbox()->selectedIndex(), 2) << "Find Again: the next line holding \"b\"";
    }
    EXPECT_EQ(engine.finish(), (std::vector<std::string>{"expand=2;a1;s1;;", "free_dataview=d1;"}));
}

// Against the real engine on a small project: the global object's data is
// the engine's "list_globals", its one "Globals" header and, with no
// program run, no element: a header alone shows no line at all; freeing the browser's data a
// second time is answered as the first, and the engine goes on answering.
TEST_F(DataBrowsersGui, TheGlobalsOfTheRealEngine)
{
    celvane::test::TimeLimit limit{linktest::kRealEngineLimit, "(globals through kstrndb)"};
    start();
    set_motif_resource(0);
    StringTables tables;
    linktest::PrivateTmpDir tmp;
    mkdir((tmp.path() + "/src").c_str(), 0700);
    linktest::writeFile(tmp.path() + "/src/main.cpp", "int counter = 3;\nint main() { return counter; }\n");
    const std::string list = tmp.path() + "/project.dirs";
    linktest::writeFile(list, tmp.path() + "/src\n");

    ApplicationDatabase db("globals", 0, 0, 2000, 0);
    struct Counts {
        int loaded = 0, errors = 0;
    } counts;
    auto count = [](void *c, va_list) { ++*static_cast<int *>(c); return 0; };
    db.callbacks().Register(kTrigLoaded, count, &counts.loaded);
    db.callbacks().Register(kTrigError, count, &counts.errors);
    std::string kstrndb = celvane::test::program("kstrndb");
    ASSERT_EQ(db.StartMonitor(3, "globals", kstrndb.substr(0, kstrndb.rfind('/') + 1).c_str()), 1)
        << "kstrndb did not start";
    struct Reap {
        ApplicationDatabase &db;
        ~Reap()
        {
            if (db.vizo()->engine_pid() > 0) {
                kill(db.vizo()->engine_pid(), SIGKILL);
                db.vizo()->reap_engine(5000);
            }
        }
    } reap{db};
    std::string named = "@" + list;
    char *entries[] = {named.data(), nullptr};
    ASSERT_EQ(db.LoadDirectories(entries, ProjectSettings{}), 1);
    ASSERT_TRUE(waitFor([&] { return counts.loaded > 0; }, 30000)) << "the project did not load";

    // Object data is asked for only with an executable loaded: the flag an
    // executable's "loaded" sets stands for one here, since the engine for
    // projects runs no program. The object the engine reports first in a
    // run is the global one.
    db.set_application_kind(2);   // a traced executable, loaded as the
    db.application_loaded();      // engine's "loaded" notice leaves it
    new Pio(new ApdObject(Sp<ApdClass>(), "[Global]", 0, 3, 1, 0, Sp<ApdObject>(), Sp<ApdObject>(), nullptr,
                          nullptr, 0xa0, APD_OBJECT));
    db.set_global_object_id(0xa0);
    AppVizoView view(&db, nullptr, StyleDefault, VFrame(40, 40, 300, 200));
    DataView *globals = view.data(Sp<ApdObject>(0xa0, APD_OBJECT));
    ASSERT_NE(globals, nullptr) << "no browser on the engine's globals";
    ASSERT_TRUE(waitFor([&] { return viewable(globals->listbox()->widget()); }));
    EXPECT_EQ(shown(globals), std::vector<std::string>{});
    char *title = nullptr;
    XtVaGetValues(globals->outer(), XmNtitle, &title, nullptr);
    EXPECT_EQ(std::string(title ? title : ""), "Data: Globals *[Global]");
    waitFor(caughtUp);
    shot("data-browser-globals");

    // The engine knows the browser's data until the browser closes.
    const long long dataId = globals->dataId();
    EXPECT_NE(dataId, 0);
    Client &link = *db.vizo()->get_client();
    auto known = [&] {
        std::unique_ptr<VOrdCollect> got(db.UpdateData(dataId));
        if (got)
            got->freeContents();
        return got != nullptr;
    };
    EXPECT_TRUE(known());
    view.closeBrowser(globals);
    EXPECT_EQ(view.browsers->findcollection(0xa0), nullptr);
    EXPECT_STREQ(link.reply_name, "dataview_free");
    EXPECT_FALSE(known()) << "the browser's data was not freed";
    EXPECT_EQ(counts.errors, 1) << "the engine's error for the freed data";
    strcpy(link.reply_name, "-");
    db.FreeData(dataId);
    EXPECT_STREQ(link.reply_name, "dataview_free") << "the second free";
    EXPECT_EQ(counts.errors, 1) << "a second free is no error";

    // The engine still answers: a new browser on new data.
    DataView *again = view.data(Sp<ApdObject>(0xa0, APD_OBJECT));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->dataId(), dataId);
    EXPECT_EQ(shown(again), std::vector<std::string>{});
}

}  // namespace
