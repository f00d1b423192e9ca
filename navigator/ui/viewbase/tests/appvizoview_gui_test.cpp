// The view base on a real display: a test view derived from the base shows
// a canvas of 10,000 boxes, pages through it by key, answers the run states
// (browsers told, selection and parameter lists dropped), clears browsers by
// the remembered object, and goes when the window manager closes it.
#include "kitgui.h"

#include "boxcanvas.h"
#include "scriptedlink.h"
#include "stringtables.h"
#include "stubbrowser.h"

#include <model/apdclass.h>
#include <model/apdfile.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <navbase/errhand.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>
#include <navviewbase/appvizoview.h>
#include <navviews/menus.h>

#include <Xm/Xm.h>

using namespace kitgui;
using namespace boxcanvas;

namespace {

struct Browser : StubBrowser {
    Browser(std::vector<std::string> &l, std::string n, int k, long long object)
        : log(l), name(std::move(n)), object(object)
    {
        kind = k;
    }
    ~Browser() override { log.push_back("gone " + name); }
    long long dataId() const override { return object * 100; }
    long long objectId() const override { return object; }
    int topLevel() const override { return 1; }
    void run() override { log.push_back("run " + name); }
    void halt() override { log.push_back("halt " + name); }
    std::vector<std::string> &log;
    std::string name;
    long long object;
};

struct Item : CanvasItem {
    long long id;
    explicit Item(long long i) : id(i) {}
    int itemX() const override { return 0; }
    int itemY() const override { return 0; }
    long long itemObjectId() const override { return id; }
};

int exits = 0;
bool gone = false;

class TestView : public AppVizoView {
public:
    TestView() : AppVizoView(nullptr, nullptr, StyleDefault, VFrame(40, 40, 620, 440))
    {
        setTitle("test view");
        canvas = new BoxCanvas(VFrame(10, 10, 600, 400), this, Layout{});
        drawing_area->display = canvas;
    }
    ~TestView() override { gone = true; }
    // As a view of no manager does: it goes by itself. The kit must not
    // delete it a second time (a double delete ends the program).
    long exit(VObject *) override
    {
        ++exits;
        deleteLater();
        return 1;
    }
    BoxCanvas *canvas;
};

class ViewBase : public KitGui {
protected:
    TestView *open()
    {
        start();
        set_motif_resource(0);
        auto *v = new TestView;
        v->show();
        EXPECT_TRUE(waitFor([&] { return viewable(v->canvas->widget()) && v->canvas->areas > 0; }));
        return v;
    }
};

TEST_F(ViewBase, TheTestViewPagesThroughItsBoxesAndAnswersRunStates)
{
    std::unique_ptr<TestView> v(open());
    std::string first;
    EXPECT_EQ(wrongPoints(*v->canvas, 0, 0, &first), 0) << first;

    // A page down by key on the canvas, through the pointer's window.
    Position px, py;
    XtTranslateCoords(v->canvas->widget(), 100, 100, &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    ASSERT_TRUE(v->canvas->takeFocus());
    xdo("key Next Next");
    int page = v->canvas->pageStep();
    ASSERT_TRUE(waitFor([&] { return v->canvas->viewY() == 2 * page; }));
    EXPECT_EQ(wrongPoints(*v->canvas, 0, 2 * page, &first), 0) << first;
    shot("appview-paged");

    // Run states with a parameter list and an object's browser open.
    std::vector<std::string> log;
    v->browsers->addtoautocoll(new Browser(log, "params", ManagedBrowser::ParamList, 5));
    v->browsers->addtodbcoll(new Browser(log, "obj5", ManagedBrowser::ObjectData, 5), 5);
    Item selected(5);
    v->drawing_area->selected = &selected;
    EXPECT_EQ(v->halted, 1);
    v->run();
    EXPECT_EQ(v->halted, 0);
    EXPECT_EQ(v->drawing_area->selected, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"gone params", "run obj5"}));
    log.clear();
    v->halt();
    v->completed();
    EXPECT_EQ(v->halted, 1);
    EXPECT_EQ(v->completed_, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"halt obj5"}));
    v->step();
    EXPECT_EQ(v->completed_, 0);
    EXPECT_EQ(v->halted, 1) << "a step leaves the halt as it is";

    // Clearing "the browser": the remembered object first, else the
    // selected one, else nothing.
    VObject none;
    log.clear();
    v->clearbrowser(none);
    EXPECT_TRUE(log.empty()) << "nothing selected, nothing remembered";
    v->browsers->addtodbcoll(new Browser(log, "obj6", ManagedBrowser::ObjectData, 6), 6);
    v->drawing_area->selected = &selected;
    v->drawing_area->browser_object_id = 6;
    v->clearbrowser(none);
    EXPECT_EQ(log, (std::vector<std::string>{"gone obj6"}));
    EXPECT_EQ(v->drawing_area->browser_object_id, -1);
    log.clear();
    v->clearbrowser(none);
    EXPECT_EQ(log, (std::vector<std::string>{"gone obj5"}));
    v->drawing_area->selected = nullptr;
}

TEST_F(ViewBase, ClosingTheFrameCallsExitOnceWhichDecidesItsEnd)
{
    exits = 0;
    gone = false;
    TestView *v = open();
    wmClose(v->outer());
    EXPECT_TRUE(waitFor([&] { return gone; }));
    EXPECT_EQ(exits, 1);
}

// The object menu of a view built from the shipped "objview" on a canvas
// that notes the classes whose tracing changed, against the scripted
// engine.
struct NotingCanvas : BoxCanvas {
    NotingCanvas(const VFrame &f, VWindow *parent, std::vector<std::string> &l)
        : BoxCanvas(f, parent, Layout{}), log(l)
    {
    }
    void set_class_flags(const char *cls, int included) override
    {
        log.push_back(std::string("canvas ") + cls + "=" + std::to_string(included));
    }
    std::vector<std::string> &log;
};

// The main window's side, noted: its editor and the views it lacks.
struct NotingHost : DisplayHost {
    explicit NotingHost(std::vector<std::string> &l) : log(l) {}
    void edit_source_file(const char *file, int line) override
    {
        log.push_back(std::string("edit ") + file + ":" + std::to_string(line));
    }
    void view_unavailable(DisplayViewKind kind) override
    {
        log.push_back(std::string(display_view_kind(kind).name) + " unavailable");
    }
    std::vector<std::string> &log;
};

// A Class View noting the classes it is asked to show.
std::vector<std::string> *classViewLog = nullptr;
int classViewsMade = 0;
struct NotingClassView : DisplayView {
    void showclass(const char *cls) override { classViewLog->push_back(std::string("class ") + cls); }
};
DisplayView *makeNotingClassView(DisplayMgr &, const DisplayViewRequest &)
{
    ++classViewsMade;
    return new NotingClassView;
}

class ObjectMenuView : public AppVizoView {
public:
    ObjectMenuView(ApplicationDatabase *db, DisplayMgr *dm, std::vector<std::string> &log)
        : AppVizoView(db, dm, StyleDefault, VFrame(40, 40, 620, 440))
    {
        canvas = new NotingCanvas(VFrame(10, 10, 600, 400), this, log);
        drawing_area->display = canvas;
        VizoMenuMethods methods = {
            {methodOf(AppVizoView, clearexpansions), methodOf(AppVizoView, clearbrowser),
             methodOf(AppVizoView, clearbrowsers), methodOf(AppVizoView, clearautos),
             methodOf(AppVizoView, clearexpressions), methodOf(ObjectMenuView, other)},
            std::vector<VizoMenuMethod>(7, methodOf(ObjectMenuView, other)),
            {methodOf(AppVizoView, printview), methodOf(AppVizoView, printsetup)},
            {methodOf(AppVizoView, data), methodOf(AppVizoView, showclass), methodOf(AppVizoView, editsource),
             methodOf(AppVizoView, editdefinition), methodOf(AppVizoView, wherecreated),
             methodOf(AppVizoView, wheredeleted), methodOf(AppVizoView, excludeclass),
             methodOf(AppVizoView, object_attributes), methodOf(AppVizoView, showclass)},
            {methodOf(AppVizoView, hide_object), methodOf(AppVizoView, hide_class)},
        };
        drawing_area->menus = new VizoMenuCollection("objview", this, methods);
    }
    // The view's own items, not looked at here.
    long other(VObject &) { return 0; }
    int popupMenuIndex() override { return 3; }
    int clearBrowsersIndex() override { return 1; }
    int clearAllBrowsersIndex() override { return 2; }
    int clearAutomaticsIndex() override { return 3; }
    int clearExpressionsIndex() override { return 4; }
    int excludeClassIndex() override { return 6; }
    const char *titleKey() const override { return "ORDERED_VIEW_TITLE"; }
    NotingCanvas *canvas;
};

// The dialogs the error handler would show, noted.
std::vector<std::string> dialogs;

TEST_F(ViewBase, TheObjectMenuActsOnTheSelectedObjectThroughTheEngine)
{
    start();
    set_motif_resource(0);
    ErrorHandler handler(
        "test", nullptr, [](const char *title, const char *text) { dialogs.push_back(std::string(title) + "|" + text); },
        [](const char *) {});
    dialogs.clear();
    StringTables tables;
    ApplicationDatabase db("objmenu", 0, 0, 2000, 0);
    db.set_application_kind(2);   // a traced executable, as its start leaves it
    ScriptedLink engine(db, {{"created_in", "f5;/src/node.cpp;12;0"},
                             {"file_full_name_is", "/src/node.cpp"},
                             {"class_source_is", "f5;/src/node.cpp;4;0"},
                             {"file_full_name_is", "/src/node.cpp"},
                             {"classes_excluded", ""},
                             {"expanded_data", "d1;1;0;int;count;000001;2;0;"},
                             {"dataview_free", ""}},
                        {{"loaded", ""}});
    ASSERT_TRUE(engine.connected());
    // loaded as a run begins: by the engine's "loaded" notice
    ASSERT_TRUE(waitFor([&] { return db.executable_loaded() != 0; })) << "the engine's \"loaded\" notice";
    new Pio(new ApdFile("node.cpp", 0xf5));
    new Pio(new ApdClass("Node", 0, 1, 1, 0, 0, 0xc1, 0));
    new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), "n1", 3, 1, 1, 0, Sp<ApdObject>(), Sp<ApdObject>(), nullptr,
                          nullptr, 0xa1, APD_OBJECT));
    new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), "glob", 0, 3, 1, 0, Sp<ApdObject>(), Sp<ApdObject>(),
                          nullptr, nullptr, 0xa9, APD_OBJECT));
    db.set_global_object_id(0xa9);
    std::vector<std::string> log;
    // The class goes to the Class View and the places to the main window's
    // editor, both through the display manager.
    NotingHost host(log);
    classViewLog = &log;
    classViewsMade = 0;
    DisplayMgr::register_view(kViewClass, makeNotingClassView);
    DisplayMgr mgr(&host);
    {
        ObjectMenuView view(&db, &mgr, log);
        view.show();
        ASSERT_TRUE(waitFor([&] { return viewable(view.canvas->widget()); }));
        VizoMenuCollection *menus = view.drawing_area->menus;
        ASSERT_EQ(menus->faults(), 0) << "the shipped \"objview\" is read whole";
        VizoPopupMenu *object = menus->menu(3);
        ASSERT_NE(object, nullptr);

        // Nothing selected: no item asks anything.
        for (int item = 0; item <= 8; ++item)
            object->item(item)->activate();
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(dialogs.empty());

        Item n1(0xa1);
        view.drawing_area->selected = &n1;
        object->item(4)->activate();   // where created
        object->item(2)->activate();   // edit the class's source
        object->item(1)->activate();   // show the class: the Class View opens
        object->item(8)->activate();   // ...and is asked again, not opened twice
        EXPECT_EQ(classViewsMade, 1);
        EXPECT_EQ(mgr.count(kViewClass), 1);
        object->item(7)->activate();   // attributes: traced, not on a stack
        object->item(6)->activate();   // exclude the class
        object->item(7)->activate();   // attributes: excluded
        // A release without a Class View says so instead.
        mgr.close_kind(kViewClass);
        DisplayMgr::register_view(kViewClass, nullptr);
        object->item(1)->activate();
        EXPECT_EQ(log, (std::vector<std::string>{"edit /src/node.cpp:12", "edit /src/node.cpp:4", "class Node",
                                                 "class Node", "canvas Node=0", "class view unavailable"}));
        ASSERT_EQ(dialogs.size(), 2u);
        EXPECT_EQ(dialogs[0], "Attributes of n1|Class Node, instance 3: heap, not active");
        EXPECT_EQ(dialogs[1], "Attributes of n1|Class Node, instance 3: heap, excluded");

        // The global object has no attributes.
        Item global(0xa9);
        view.drawing_area->selected = &global;
        object->item(7)->activate();
        ASSERT_EQ(dialogs.size(), 3u);
        EXPECT_NE(dialogs[2].find("Not possible on the program's global object"), std::string::npos) << dialogs[2];

        // The object's data: a browser, and the dismiss menu names the
        // object on its clear item.
        view.drawing_area->selected = &n1;
        menus->enable(0, 0, 3, 0, 1, 2);   // as a view starts with no browser
        object->item(0)->activate();
        ASSERT_NE(view.browsers->findcollection(0xa1), nullptr);
        EXPECT_EQ(view.drawing_area->browser_object_id, 0xa1);
        EXPECT_EQ(std::vector<int>({menus->enabled(0, 0), menus->enabled(0, 1), menus->enabled(0, 2)}),
                  std::vector<int>({1, 1, 1}));
        EXPECT_STREQ(menus->menu(0)->item(1)->label(), "Clear Browsers (n1)");
        VObject none;
        view.clearbrowser(none);
        EXPECT_EQ(view.browsers->findcollection(0xa1), nullptr);

        // The title with and without the application.
        auto title = [&] {
            char *t = nullptr;
            XtVaGetValues(view.outer(), XmNtitle, &t, nullptr);
            return std::string(t ? t : "");
        };
        view.set_display_name("prog");
        EXPECT_EQ(title(), "Ordered objects - prog");
        view.set_display_name(nullptr);
        EXPECT_EQ(title(), "Ordered objects");

        // A cluster node's messages and the drawing area's own pop-up are
        // faults, not windows.
        struct : CanvasItem {
            int itemX() const override { return 0; }
            int itemY() const override { return 0; }
            Kind itemKind() const override { return ClusterNode; }
        } cluster;
        view.drawing_area->selected = &cluster;
        view.drawing_area->messages();
        view.drawing_area->popupat(&cluster, 0, 0);
        std::string faults = faultLog();
        EXPECT_NE(faults.find("Incorrect cluster message callback"), std::string::npos) << faults;
        EXPECT_NE(faults.find("still using VizoView::popupat"), std::string::npos) << faults;
        view.drawing_area->selected = nullptr;
    }
    const std::vector<std::string> &sent = engine.finish();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0], "created_where=a1;");
    EXPECT_EQ(sent[1], "file_full_name=f5;");
    EXPECT_EQ(sent[2], "find_class_source=c1;");
    EXPECT_EQ(sent[4].rfind("exclude_classes=", 0), 0u) << sent[4];
    EXPECT_EQ(sent[5], "expand=2;a1;n1;;");
    EXPECT_EQ(sent[6], "free_dataview=d1;");
}

// Which pop-up items apply to which object, before and after the run has
// completed.
TEST_F(ViewBase, PopUpStatesFollowTheObjectsLifeAndTheRun)
{
    std::unique_ptr<TestView> v(open());
    ApplicationDatabase db("states", 0, 0, 2000, 0);
    struct Case {
        long long id;
        int memory, state;   // 1 heap, 2 automatic, 3 static; 0 live, 1 deleted, 2 while active, 3 with children
        int no_data, no_deletion;
    } cases[] = {
        {0xb1, 1, 0, 0, 1}, {0xb2, 2, 0, 0, 1}, {0xb3, 1, 1, 0, 0},
        {0xb4, 3, 2, 0, 0}, {0xb5, 2, 1, 1, 0}, {0xb6, 2, 3, 1, 0},
    };
    for (const Case &c : cases)
        new Pio(new ApdObject(Sp<ApdClass>(), "o", 1, c.memory, 1, c.state, Sp<ApdObject>(), Sp<ApdObject>(), nullptr,
                              nullptr, c.id, APD_OBJECT));
    for (int completed = 0; completed <= 1; ++completed) {
        if (completed)
            v->completed();
        for (const Case &c : cases) {
            Item item(c.id);
            int no_data = -1, no_creation = -1, no_deletion = -1, run_completed = -1;
            v->getStates(&item, no_data, no_creation, no_deletion, run_completed);
            EXPECT_EQ(std::vector<int>({no_data, no_creation, no_deletion, run_completed}),
                      std::vector<int>({completed ? 1 : c.no_data, 0, c.no_deletion, completed}))
                << std::hex << c.id << " completed " << completed;
        }
    }
}

}  // namespace
