// A view's data browsers on a real display against the scripted engine: an
// object's data, its elements expanded (plainly, as an array, cast to the
// class the class list dialog hands back) into browsers filed under the
// object, one closed from the window manager with its engine data, and the
// rest closed when the engine reports the object deleted; a call's
// automatics expanded from the list's own pop-up commands.
#include "kitgui.h"

#include "scriptedlink.h"

#include <appdb/dbcallbacks.h>
#include <model/apdobj.h>
#include <model/pio.h>
#include <navviews/appvizoview.h>
#include <navviews/menus.h>
#include <navwidgets/listdlg.h>

using namespace kitgui;

namespace {

class DataBrowsersGui : public KitGui {};

std::vector<std::string> shown(DataView *view)
{
    std::vector<std::string> lines;
    for (int i = 0; i < view->listbox()->count(); ++i)
        lines.push_back(view->listbox()->stringAt(i).gets());
    return lines;
}

TEST_F(DataBrowsersGui, AnObjectsDataExpandedCastAndClosed)
{
    start();
    set_motif_resource(0);
    ModelDatabase db("databrowsers", 0, 0, 2000, 0);
    db.set_executable_loaded(1);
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
    new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), "s1", 2, 0, 1, 1, Sp<ApdObject>(), Sp<ApdObject>(), nullptr,
                          nullptr, 0xa1, APD_OBJECT));
    AppVizoView view(&db, nullptr, StyleDefault, VFrame(40, 40, 300, 200));

    DataView *data = view.data(Sp<ApdObject>(0xa1, APD_OBJECT));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(data->listbox()->widget()); }));
    EXPECT_EQ(shown(data), (std::vector<std::string>{"int count = 2", "Node* top = 0x5008", "int[4] items = "}));
    EXPECT_EQ(data->objectId(), 0xa1);

    // A double click on the second line expands it.
    // (Relative to the list's own window, wherever the window manager has
    // put the browser by then.)
    settle(200);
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
    settle(200);
    shot("data-browser-expanded");

    // The window manager's close: the browser and its engine data go.
    wmClose(plain->outer());
    ASSERT_TRUE(waitFor([&] { return filed->size() == 3; }));
    // The File menu's Close does the same.
    cast->menus()->menu(DataView::MenuDismiss)->item(0)->activate();
    EXPECT_EQ(filed->size(), 2u);

    // The engine reports the object deleted: its browsers close with it.
    VOrdCollect none;
    db.callbacks().FireInterestsTrigger(kTrigObjectDeleted, ModelDatabase::object_interest(0xa1).c_str(), &none);
    EXPECT_EQ(view.browsers->findcollection(0xa1), nullptr);
    std::vector<std::string> sent = engine.finish();
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 5),
              (std::vector<std::string>{"expand=2;a1;s1;;", "expand=3;d1;top;;", "expand=3;d1;items;[];",
                                        "expand=3;d1;top;Stack;", "free_dataview=d2;"}));
    EXPECT_EQ(sent[5], "free_dataview=d4;");
    std::sort(sent.begin() + 6, sent.end());
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 6, sent.end()),
              (std::vector<std::string>{"free_dataview=d1;", "free_dataview=d3;"}));
    EXPECT_TRUE(engine.quiet());
}

TEST_F(DataBrowsersGui, ACallsAutomaticsExpandedFromTheList)
{
    start();
    set_motif_resource(0);
    ModelDatabase db("databrowsers", 0, 0, 2000, 0);
    db.set_executable_loaded(1);
    ScriptedLink engine(db, {{"autos_list", "d5;1;0;int;i;000001;3;1;0;Node*;p;000006;0x5008;0;"},
                             {"expanded_data", "d6;2;0;int;n;000001;9;0;"},
                             {"dataview_free", ""},
                             {"dataview_free", ""}});
    ASSERT_TRUE(engine.connected());
    new Pio(new ApdCallMessage(Sp<ApdThread>(0x2a, APD_THREAD), 3, 0x5c, Sp<ApdObject>(0xa1, APD_OBJECT),
                               Sp<ApdObject>(0x6b, APD_OBJECT), Sp<ApdFunction>(0xf1, APD_FUNCTION),
                               Sp<ApdReturnMessage>(), "draw", nullptr, 0x201, APD_CALL));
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

}  // namespace
