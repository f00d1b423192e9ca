// The Object Information window on a real display, following the scripted
// engine's run: the live objects of one class listed by name and instance,
// creations and deletions of that class only (a second creation report of
// an object adds nothing), an empty list that stays open and offers no
// pop-up, the pop-up's commands on the object of their line (also when the
// object went while the pop-up was open), the tracing switch's label; and
// opened from the Class View, which passes the run states on and forgets
// the window once it has closed itself.
#include "objectrun.h"
#include "drawn.h"

#include <navclasses/classdisplay.h>
#include <navclasses/classview.h>
#include <navlists/objectinfo.h>
#include <navviews/menus.h>
#include <views/vmenu.h>
#include <views/vnotifier.h>

#include <Xm/List.h>

#include <set>
#include <sstream>

using namespace objectrun;

namespace {

// An object message view as the display manager keeps it: it notes the
// object it was asked for.
std::vector<long long> messages_of;
class ObjectMessages : public DisplayView {};
DisplayView *open_messages(DisplayMgr &, const DisplayViewRequest &r)
{
    messages_of.push_back(r.subject ? static_cast<Sp<ApdObject> *>(r.subject)->id() : 0);
    return new ObjectMessages;
}

class ObjectInfoGui : public RunGui {
protected:
    void SetUp() override
    {
        startRun("[Object Information]\nw=300\nh=260\n");
        register_object_list();
        DisplayMgr::register_view(kViewObjectMessages, open_messages);
        messages_of.clear();
    }
    void TearDown() override
    {
        DisplayMgr::register_view(kViewObjectMessages, nullptr);
        RunGui::TearDown();
    }
    static std::vector<std::string> lines(ObjectInfo *w)
    {
        std::vector<std::string> out;
        for (int i = 0; i < w->size_of_list(); ++i)
            out.push_back(w->list->stringAt(i).gets());
        return out;
    }
    // The engine's answer to the objects of a class: their records.
    static std::string objectsOf(Program &p, long long cls)
    {
        std::string out;
        for (const RunObject &o : p.objects)
            if (o.cls == cls && o.state != 1)
                out += Program::record(o);
        return out + "0;";
    }
    // The right button on a line posts the pop-up; the pointer goes onto
    // the item and the button is released there.
    void choose(ObjectInfo *w, int line, int item)
    {
        Widget list = w->list->widget();
        int top = 0, visible = 0;
        Dimension height = 0;
        XtVaGetValues(list, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, XmNheight, &height, nullptr);
        Position px, py;
        XtTranslateCoords(list, 20, Position((line - (top - 1)) * height / std::max(visible, 1) + 6), &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " mousedown 3");
        VMenuItem *chosen = w->menus->menu(ObjectInfo::PopupMenu)->item(item);
        ASSERT_TRUE(waitFor([&] { return chosen->widget() && viewable(chosen->widget()); }));
        Widget cw = chosen->widget();
        XtTranslateCoords(cw, Position(cw->core.width / 2), Position(cw->core.height / 2), &px, &py);
        xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
        // the motion handled (the item armed) before the release chooses it
        ASSERT_TRUE(waitFor(kitgui::caughtUp));
        xdo("mouseup 3");
        ASSERT_TRUE(waitFor([&] { return !viewable(cw); }));
    }
    std::string warned;
};

const long long kCircle = 0xc3;

TEST_F(ObjectInfoGui, FollowsCreationsAndDeletionsOfItsClassOnly)
{
    // Circles: 0x101 C1, 0x104 C2, 0x107 C3, 0x10a C4.
    Program p(12);
    connect([&](FakeEngine &e) {
        e.expect("list_modules");
        notify(e, "starting", "");
        bundle(e, [&] {
            std::vector<std::pair<std::string, std::string>> ev;
            for (const RunObject &o : p.objects)
                ev.push_back({"create", Program::record(o) + "0;"});
            return ev;
        }());
        e.send("modules_list", "0;");
        auto asked = e.expect("list_objects");
        EXPECT_EQ(asked.text(), "c3;");
        e.send("object_list", objectsOf(p, kCircle));
        // A new circle, a square, and C1 reported again.
        e.expect("list_modules");
        notify(e, "create", Program::record({0x200, "C10", kCircle, 10, 1, 0xa1, 0xa1, 0}) + "0;");
        notify(e, "create", Program::record({0x201, "Q9", 0xc4, 9, 1, 0xa1, 0xa1, 0}) + "0;");
        notify(e, "create", p.record(0x101) + "0;");
        e.send("modules_list", "0;");
        // C2 deleted, then every other circle.
        e.expect("list_modules");
        RunObject c2 = p[0x104];
        c2.state = 1;
        notify(e, "delete", Program::record(c2) + "0;");
        e.send("modules_list", "0;");
        e.expect("list_modules");
        for (long long id : {0x101LL, 0x107LL, 0x10aLL, 0x200LL}) {
            RunObject o = id == 0x200 ? RunObject{0x200, "C10", kCircle, 10, 1, 0xa1, 0xa1, 1} : p[id];
            o.state = 1;
            notify(e, "delete", Program::record(o) + "0;");
        }
        e.send("modules_list", "0;");
    });
    running();
    exchange();
    db_->set_running(false);
    db_->set_halted(true);
    listwin::Tell tell = [this](const std::string &t) { warned = t; };
    ObjectInfo *w = open_object_list(mgr_.get(), kCircle, "Circle", nullptr, tell, nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(w->list->widget()); }));
    EXPECT_EQ(lines(w), (std::vector<std::string>{"C1", "C2", "C3", "C4"}));
    char *title = nullptr;
    XFetchName(notifier.display(), XtWindow(w->outer()), &title);
    EXPECT_STREQ(title, "Objects of Circle");
    XFree(title);
    int x, y, width, height;
    w->getAbs(&x, &y, &width, &height);
    EXPECT_EQ(width, 300);
    // Items 0 and 1 of the File menu start disabled.
    EXPECT_FALSE(w->menus->enabled(ObjectInfo::DismissMenu, 0));
    EXPECT_FALSE(w->menus->enabled(ObjectInfo::DismissMenu, 1));

    // The pop-up names the object and the class; Messages opens the
    // object's message view.
    waitFor(kitgui::caughtUp);
    choose(w, 2, ObjectInfo::kMessages);
    ASSERT_TRUE(waitFor([&] { return !messages_of.empty(); }));
    EXPECT_EQ(messages_of, (std::vector<long long>{0x107}));
    EXPECT_STREQ(w->menus->menu(ObjectInfo::PopupMenu)->item(ObjectInfo::kMessages)->label(), "Messages (C3)");
    EXPECT_STREQ(w->menus->menu(ObjectInfo::PopupMenu)->item(ObjectInfo::kEditSource)->label(),
                 "Edit Source (Circle)");
    shot("objectinfo");

    // Creations: only circles, each once, sorted by name in byte order.
    exchange();
    waitFor([&] { return lines(w) == std::vector<std::string>{"C1", "C10", "C2", "C3", "C4"}; });
    EXPECT_EQ(lines(w), (std::vector<std::string>{"C1", "C10", "C2", "C3", "C4"}));
    // A pop-up opened on C2, which goes before its command is chosen: the
    // command finds nothing to act on.
    w->list_popup(w->list, 2, 0, 100, 100);
    VMenuItem *first = w->menus->menu(ObjectInfo::PopupMenu)->item(0);
    ASSERT_TRUE(waitFor([&] { return viewable(first->widget()); }));
    xdo("key Escape");
    ASSERT_TRUE(waitFor([&] { return !viewable(first->widget()); }));
    exchange();
    waitFor([&] { return lines(w) == std::vector<std::string>{"C1", "C10", "C3", "C4"}; });
    EXPECT_EQ(lines(w), (std::vector<std::string>{"C1", "C10", "C3", "C4"}));
    messages_of.clear();
    VObject none;
    w->messages(none);
    EXPECT_TRUE(messages_of.empty()) << std::hex << (messages_of.empty() ? 0 : messages_of[0]);

    // The class excluded elsewhere: the switch's item shows its other
    // label at the next pop-up.
    Sp<ApdClass> circle(kCircle, APD_CLASS);
    circle->set_included(0);
    ApdClasses one(1);
    one.set(circle, 0);
    db_->callbacks().FireTrigger(kTrigClassInclusion, &one, 2);
    EXPECT_EQ(w->excluded, 1);
    w->altermenu(0);
    EXPECT_STREQ(w->menus->menu(ObjectInfo::PopupMenu)->item(ObjectInfo::kExcludeClass)->label(),
                 "Include Class (Circle)");

    // Every circle gone: the window stays, empty, and offers no pop-up.
    exchange();
    waitFor([&] { return lines(w).empty() || lines(w) == std::vector<std::string>{""}; });
    EXPECT_TRUE(lines(w).empty() || lines(w) == std::vector<std::string>{""});
    EXPECT_TRUE(viewable(w->list->widget()));
    Position px, py;
    XtTranslateCoords(w->list->widget(), 20, 8, &px, &py);
    xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 3");
    // the press handled: a pop-up it opened would be up by now
    ASSERT_TRUE(waitFor(kitgui::caughtUp));
    EXPECT_FALSE(viewable(w->menus->menu(ObjectInfo::PopupMenu)->item(0)->widget()));
    delete w;
}

TEST_F(ObjectInfoGui, OpenedFromTheClassViewFollowsItsRunStatesAndClosesItself)
{
    Program p(6);   // circles 0x101 C1, 0x104 C2
    connect([&](FakeEngine &e) {
        e.expect("list_modules");
        notify(e, "starting", "");
        for (const RunObject &o : p.objects)
            notify(e, "create", Program::record(o) + "0;");
        e.send("modules_list", "0;");
        e.expect("list_objects");
        e.send("object_list", "0;");   // Main has none
        e.expect("list_objects");
        e.send("object_list", objectsOf(p, kCircle));
        e.expect("list_objects");
        e.send("object_list", objectsOf(p, kCircle));
    });
    running();
    exchange();
    db_->set_running(false);
    db_->set_halted(true);
    std::vector<LatticeClass> classes;
    for (const Class &c : objectrun::classes())
        classes.push_back({c.name, 0, 1, 0, 0, c.id, {}});
    auto *view = new AppClassView(db_, mgr_.get(), classes);
    view->show();
    view->canvas->tell = [this](const char *t) { warned = t; };
    ASSERT_TRUE(waitFor([&] { return viewable(view->canvas->widget()); }));
    VObject none;
    // A class with no live objects: a warning, no window.
    view->current_class = view->canvas->lattice()->find("Main");
    view->m_object_list(none);
    EXPECT_EQ(warned, "The class Main has no live objects");
    EXPECT_TRUE(view->class_windows.empty());
    view->current_class = view->canvas->lattice()->find("Circle");
    view->m_object_list(none);
    ASSERT_EQ(view->class_windows.size(), 1u);
    auto *w = dynamic_cast<ObjectInfo *>(view->class_windows[0]);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(w->list->widget()); }));
    EXPECT_EQ(lines(w), (std::vector<std::string>{"C1", "C2"}));

    // Run states through the Class View.
    view->run();
    EXPECT_FALSE(w->menus->enabled(ObjectInfo::PopupMenu, ObjectInfo::kData));
    EXPECT_FALSE(w->menus->enabled(ObjectInfo::DismissMenu, 2));
    view->halt();
    EXPECT_TRUE(w->menus->enabled(ObjectInfo::PopupMenu, ObjectInfo::kData));
    EXPECT_TRUE(w->menus->enabled(ObjectInfo::DismissMenu, 2));
    view->completed();
    EXPECT_FALSE(w->menus->enabled(ObjectInfo::PopupMenu, ObjectInfo::kData));

    // Closed from its own File menu: the view forgets it at once, the kit
    // deletes it (and its X window) after the command, and its size is kept.
    w->move(40, 40, 360, 240);
    waitFor(kitgui::caughtUp);
    const Window xw = XtWindow(w->outer());
    auto exists = [xw] {
        XWindowAttributes a;
        XSync(notifier.display(), False);
        return XGetWindowAttributes(notifier.display(), xw, &a) != 0;
    };
    w->menus->menu(ObjectInfo::DismissMenu)->item(2)->activate();
    EXPECT_TRUE(view->class_windows.empty());
    EXPECT_TRUE(exists());
    waitFor([&] { return !exists(); });
    EXPECT_FALSE(exists());
    int width, height;
    ObjectInfo::getsize(&width, &height);
    EXPECT_EQ(width, 360);

    // Terminated with the program: it goes the same way.
    view->m_object_list(none);
    ASSERT_EQ(view->class_windows.size(), 1u);
    w = dynamic_cast<ObjectInfo *>(view->class_windows[0]);
    ASSERT_TRUE(waitFor([&] { return viewable(w->list->widget()); }));
    view->terminate();
    EXPECT_TRUE(view->class_windows.empty());
    waitFor(kitgui::caughtUp);
    delete view;
}

}  // namespace
