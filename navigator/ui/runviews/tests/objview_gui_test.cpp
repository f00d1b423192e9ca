// The objects view on the scripted engine (the real engine runs no
// program): opened through the display manager, it follows the objects the
// engine creates, deletes and marks and the calls between them, in creation
// order and by class. The checks read the screen: each object's picture in
// its state's colour at its computed place, the call arrows blue at their
// computed ends, the message of an open call under its callee. Hiding and
// revealing go to the engine, whose hidden lists the view reads back; a
// hide the engine refuses leaves the object shown and the filter report
// untouched. A part of the view is printed through the print dialog to a
// PostScript file that Ghostscript renders.
#include "assistantheard.h"
#include "kitgui.h"

#include "scriptedrun.h"
#include "stringtables.h"

#include <model/apdclass.h>
#include <navdisplay/arrows.h>
#include <navdisplay/displaymgr.h>
#include <navrunviews/objdisplay.h>
#include <navviewbase/hiddenobj.h>
#include <navviews/menus.h>
#include <navrunviews/objview.h>
#include <navrunviews/replay.h>
#include <navrunviews/textwindow.h>
#include <navwidgets/listdlg.h>
#include <navwidgets/printview.h>
#include <views/vprint.h>

#include <X11/IntrinsicP.h>

#include <cstdio>
#include <map>
#include <set>

using namespace kitgui;
using fakeengine::FakeEngine;

namespace {

constexpr unsigned long kBackground = 0xe0e0e0, kBlue = 0x0000ff;
// The state colours of the built-in object pictures.
constexpr unsigned long kActive = 0x00ff00, kNotActive = 0xffffff, kDeletedActive = 0xff00ff, kMarked = 0xffff00,
                        kSelected = 0x87ceeb, kXref = 0x40e0d0;

// A filter report that notes each update the view asks for.
int reportUpdates = 0;
struct Report : DisplayView {
    void update_report(int) override { ++reportUpdates; }
};
DisplayView *makeReport(DisplayMgr &, const DisplayViewRequest &) { return new Report; }

std::string hex(long long v)
{
    char b[32];
    snprintf(b, sizeof b, "%llx", v);
    return b;
}

class ObjectsView : public linktest::ScriptedRun {
protected:
    void SetUp() override
    {
        ScriptedRun::SetUp();
        tables_ = std::make_unique<StringTables>();
        // Room for two rows of five.
        profile_write("ObjView", "w", "760");
        profile_write("ObjView", "h", "480");
        // The classes are known from the program's structure.
        new Pio(new ApdClass("Shape", 0, 1, 1, 0, 0, 0xc1, 0));
        new Pio(new ApdClass("Node", 0, 1, 1, 0, 0, 0xc2, 0));
        register_objview();
        DisplayMgr::register_view(kViewFilterReport, makeReport);
        reportUpdates = 0;
    }
    void TearDown() override
    {
        mgr_.reset();
        DisplayMgr::register_view(kViewOrdered, nullptr);
        DisplayMgr::register_view(kViewFilterReport, nullptr);
        tables_.reset();
        ScriptedRun::TearDown();
    }

    // ---- the engine's side (its own thread) ----
    void answer(FakeEngine &e, const std::string &name, const std::string &text) override
    {
        std::lock_guard<std::mutex> l(m_);
        auto entries = [](const std::set<std::string> &s) {
            std::string out;
            for (auto &k : s)
                out += k;
            return out + "0;";
        };
        if (name == "list_objects")
            e.send("object_list", "0;");
        else if (name == "get_object")
            e.send("object_is", records_[text.substr(0, text.find(';'))] + "0;");
        else if (name == "hidden_objects")
            e.send("hidden_objects_are", entries(hiddenObjects_));
        else if (name == "hidden_classes")
            e.send("hidden_classes_are", entries(hiddenClasses_));
        else if (name == "hide_objects" && refuse_)
            e.send("error", FakeEngine::lp("MM_InvalidObject"));
        else if (name == "hide_objects") {
            // "ordered_view;Class;name;instance;branch;": kept as the list
            // gives it, "Class;name;instance;branch;".
            hiddenObjects_.insert(text.substr(text.find(';') + 1));
            e.send("objects_hidden");
        } else if (name == "reveal_objects") {
            hiddenObjects_.erase(text.substr(text.find(';') + 1));
            e.send("objects_revealed");
        } else if (name == "hide_classes") {
            hiddenClasses_.insert(text.substr(text.find(';') + 1));
            e.send("classes_hidden");
        } else if (name == "reveal_classes") {
            hiddenClasses_.erase(text.substr(text.find(';') + 1));
            e.send("classes_revealed");
        } else if (name == "replay_start")
            e.send("replay_started", replayed_);
        else if (name == "list_stack")
            e.send("stack", "0;");
        else if (name == "current_thread")
            e.send("current_thread_is", "2a;1;0;");
        else if (name != "run")
            e.send("error", FakeEngine::lp("MM_InternalError"));
    }

    // ---- the run's notices ----
    // A heap object of a class; state 0 live, 1 deleted, 2 deleted while
    // active.
    std::string record(long long id, const std::string &name, long long cls, int instance, int state = 0)
    {
        std::string r = hex(id) + ";" + name + ";" + hex(cls) + ";" + std::to_string(instance) + ";1;1;0;1;0;1;" +
                        std::to_string(state) + ";[];[];";
        std::lock_guard<std::mutex> l(m_);
        records_[hex(id)] = r;
        return r;
    }
    void create(long long id, const std::string &name, long long cls, int instance)
    {
        notice("create", record(id, name, cls, instance) + "0;");
    }
    void call(long long from, long long to, const std::string &name, int id)
    {
        notice("msg", hex(from) + ";" + hex(to) + ";f7;" + name + ";2a;3;" + std::to_string(id) + ";" +
                          std::to_string(id + 1) + ";0;0;");
    }
    void ret(int call) { notice("ret", std::to_string(call) + ";2a;3;" + std::to_string(call + 1) + ";0;0;"); }

    // ---- the view ----
    ObjView *open()
    {
        mgr_->objdisplay();
        DisplayView *v = mgr_->view(kViewOrdered);
        view_ = v ? static_cast<ObjView *>(v->window()) : nullptr;
        EXPECT_NE(view_, nullptr) << faultLog();
        if (view_) {
            EXPECT_TRUE(waitFor([&] { return viewable(view_->canvas->widget()); }));
        }
        return view_;
    }
    ObjDisplay *canvas() { return view_->canvas; }
    ObjObject *object(long long id) { return canvas()->getobject(id); }
    // The colour at a drawing point of the canvas.
    unsigned long pixel(int x, int y)
    {
        return widgetPixel(canvas()->widget(), x - canvas()->viewX(), y - canvas()->viewY());
    }
    // An object's picture colour: left of its centre, where the disc has
    // ink and the memory letter has none.
    unsigned long pictureOf(long long id)
    {
        ObjObject *d = object(id);
        return d ? pixel(d->x - 5, d->y) : ~0ul;
    }
    bool settled(const std::function<bool()> &done)
    {
        bool ok = waitFor(done);
        waitFor([this] { return engineCaughtUp(); });
        return ok;
    }
    // Whether none of the view's pop-up menus is on the screen.
    bool popUpsDown()
    {
        for (int i = 0; menus()->menu(i); ++i)
            if (menus()->menu(i)->menu() && viewable(menus()->menu(i)->menu()->widget()))
                return false;
        return true;
    }
    // A right click on an object where the user would make it.
    void rightClick(long long id)
    {
        ObjObject *d = object(id);
        ASSERT_NE(d, nullptr);
        Position sx = 0, sy = 0;
        XtTranslateCoords(canvas()->widget(), Position(d->x - canvas()->viewX()), Position(d->y - canvas()->viewY()),
                          &sx, &sy);
        xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " click 3");
    }
    VizoMenuCollection *menus() { return view_->drawing_area->menus; }
    // A window's own background colour, as the screen shows it.
    unsigned long background(VWindow *w)
    {
        Pixel p = 0;
        XtVaGetValues(w->widget(), XmNbackground, &p, NULL);
        XColor c;
        c.pixel = p;
        XQueryColor(XtDisplay(w->widget()), DefaultColormapOfScreen(XtScreen(w->widget())), &c);
        return (c.red >> 8) << 16 | (c.green >> 8) << 8 | c.blue >> 8;
    }

    std::unique_ptr<StringTables> tables_;
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(nullptr);
    ObjView *view_ = nullptr;
    std::map<std::string, std::string> records_;
    std::set<std::string> hiddenObjects_, hiddenClasses_;
    std::string replayed_ = "0;";
    bool refuse_ = false;
};

TEST_F(ObjectsView, FollowsTheRunInCreationOrder)
{
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(canvas()->layout().empty());
    db_->set_global_object_id(0xa1);
    // Seven objects of two classes: five a row from (107, 82), cells of 32
    // and gaps of 80.
    const char *names[] = {"main", "s1", "n1", "s2", "n2", "s3", "n3"};
    for (int i = 0; i < 7; ++i)
        create(0xa1 + i, names[i], i % 2 ? 0xc1 : 0xc2, i + 1);
    ASSERT_TRUE(settled([&] { return canvas()->layout().count() == 7; })) << faultLog();
    const int xs[] = {107, 219, 331, 443, 555, 107, 219}, ys[] = {82, 82, 82, 82, 82, 194, 194};
    for (int i = 0; i < 7; ++i) {
        ObjObject *d = object(0xa1 + i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->x, xs[i]) << names[i];
        EXPECT_EQ(d->y, ys[i]) << names[i];
        EXPECT_EQ(pictureOf(0xa1 + i), kNotActive) << names[i];
    }
    EXPECT_EQ(pixel(160, 140), kBackground);

    // s1 calls n1 (to its right, direction 0): both active, the caller's
    // arrow leaving right, the callee's entering from the left, the
    // message under the callee.
    call(0xa2, 0xa3, "draw", 101);
    ASSERT_TRUE(settled([&] { return canvas()->animation.call_stack.size() == 1; }));
    ObjObject *s1 = object(0xa2), *n1 = object(0xa3);
    EXPECT_EQ(arrows::direction(s1->x, s1->y, n1->x, n1->y), 0);
    EXPECT_EQ(pictureOf(0xa2), kActive);
    EXPECT_EQ(pictureOf(0xa3), kActive);
    EXPECT_EQ(pixel(s1->x + 11, s1->y), kBlue) << "shaft from 8 to 14 pixels right of the caller";
    EXPECT_EQ(pixel(n1->x - 18, n1->y), kBlue) << "shaft from 15 to 21 pixels left of the callee";
    EXPECT_EQ(pixel(n1->x - 19, n1->y - 4), kBlue) << "the head's upper stroke, back from the tip";
    ASSERT_EQ(n1->message_windows().size(), 1u);
    ASSERT_TRUE(n1->labels && n1->labels->messages.size() == 1u);
    VWindow *message = n1->labels->messages[0].second->label_window();
    EXPECT_EQ(pixel(n1->x + 1, n1->y + 16 + 6 + 2), background(message)) << "the message window below the picture";
    EXPECT_EQ(n1->call_names.begin()->second, "draw");
    ASSERT_TRUE(n1->labels->name);
    EXPECT_EQ(pixel(n1->x - 16 - 12 + 2, n1->y - 16 - 28 + 2), background(n1->labels->name->label_window()))
        << "the name window above it";
    shot("objview-temporal");

    // The return takes it all back.
    ret(101);
    ASSERT_TRUE(settled([&] { return canvas()->animation.call_stack.empty(); }));
    EXPECT_EQ(pictureOf(0xa2), kNotActive);
    EXPECT_EQ(pictureOf(0xa3), kNotActive);
    EXPECT_EQ(pixel(s1->x + 11, s1->y), kBackground);
    EXPECT_EQ(pixel(n1->x - 18, n1->y), kBackground);
    EXPECT_EQ(pixel(n1->x + 1, n1->y + 24), kBackground);

    // Deleted: gone from the canvas. Deleted while a call on it is open:
    // drawn so, until its call returns. Marked: yellow.
    notice("delete", record(0xa4, "s2", 0xc1, 4, 1) + "0;");
    call(0xa2, 0xa5, "push", 103);
    notice("delete", record(0xa5, "n2", 0xc2, 5, 2) + "0;");
    notice("mark_object", "a6;0;");
    ASSERT_TRUE(settled([&] { return !object(0xa4) && object(0xa6) && object(0xa6)->marked; })) << faultLog();
    EXPECT_EQ(pixel(443 - 5, 82), kBackground);
    EXPECT_EQ(pictureOf(0xa5), kDeletedActive);
    EXPECT_EQ(pictureOf(0xa6), kMarked);
    ret(103);
    ASSERT_TRUE(settled([&] { return !object(0xa5); }));
    EXPECT_EQ(pixel(555 - 5, 82), kBackground);
    EXPECT_TRUE(canvas()->animation.call_stack.empty());

    // A cross-reference from another view marks the object; the next one
    // gives the first its own picture back (the marked one stays marked).
    mgr_->visual_xref(Sp<ApdObject>(0xa6, APD_OBJECT));
    waitFor([&] { return pictureOf(0xa6) == kXref; });
    EXPECT_EQ(pictureOf(0xa6), kXref);
    mgr_->visual_xref(Sp<ApdObject>(0xa7, APD_OBJECT));
    waitFor([&] { return pictureOf(0xa7) == kXref; });
    EXPECT_EQ(pictureOf(0xa7), kXref);
    EXPECT_EQ(pictureOf(0xa6), kMarked);
    EXPECT_EQ(canvas()->xref_object, object(0xa7));
}

TEST_F(ObjectsView, LaysTheObjectsOutByClassAndBack)
{
    db_->set_global_object_id(0xa1);
    ASSERT_NE(open(), nullptr);
    for (int i = 0; i < 5; ++i)
        create(0xa1 + i, "o" + std::to_string(i), i % 2 ? 0xc1 : 0xc2, i + 1);
    ASSERT_TRUE(settled([&] { return canvas()->layout().count() == 5; }));
    EXPECT_EQ(menus()->checked(1, 0), 1);
    EXPECT_EQ(menus()->enabled(1, 2), 1);

    // One column a class: Node (the global object's) first, then Shape.
    menus()->menu(1)->item(1)->activate();
    const int xs[] = {107, 219, 107, 219, 107}, ys[] = {82, 82, 194, 194, 306};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(object(0xa1 + i)->x, xs[i]) << i;
        EXPECT_EQ(object(0xa1 + i)->y, ys[i]) << i;
    }
    waitFor([&] { return pictureOf(0xa5) == kNotActive; });
    EXPECT_EQ(pictureOf(0xa5), kNotActive);
    EXPECT_EQ(pixel(331 - 5, 82), kBackground);
    EXPECT_EQ(menus()->checked(1, 1), 1);
    EXPECT_EQ(menus()->enabled(1, 2), 0) << "objects per row count only in rows";
    // A new object of a class goes below its class.
    create(0xa6, "o5", 0xc1, 6);
    ASSERT_TRUE(settled([&] { return object(0xa6) != nullptr; }));
    EXPECT_EQ(object(0xa6)->x, 219);
    EXPECT_EQ(object(0xa6)->y, 306);
    EXPECT_EQ(pictureOf(0xa6), kNotActive);
    shot("objview-byclass");

    // Objects per row: what strtol takes whole and above 0; the canvas is
    // laid out again whatever the answer (in rows again first).
    menus()->menu(1)->item(0)->activate();
    EXPECT_EQ(menus()->enabled(1, 2), 1);
    std::vector<std::string> told;
    view_->tell = [&](const GString *m) {
        std::unique_ptr<char[]> t(m ? m->chstr() : nullptr);
        told.push_back(t ? t.get() : "");
    };
    struct Answer {
        const char *typed;
        int perRow;
    } answers[] = {{"", 5}, {"7", 7}, {"3 ", 7}, {"0", 7}, {"-2", 7}, {" 3", 3}, {"+2", 2}};
    for (const Answer &a : answers) {
        view_->ask = [&](const char *title, const char *prompt, const char *initial, std::string *answer) {
            EXPECT_STREQ(title, "Layout");
            EXPECT_STREQ(prompt, "Objects in a row:");
            EXPECT_EQ(std::to_string(canvas()->layout().settings.objects_per_row), initial);
            *answer = a.typed;
            return true;
        };
        VObject none;
        view_->configure(none);
        EXPECT_EQ(canvas()->layout().settings.objects_per_row, a.perRow) << "'" << a.typed << "'";
    }
    EXPECT_EQ(told, std::vector<std::string>(4, "Give a whole number of 1 or more"));
    EXPECT_EQ(object(0xa3)->x, 107) << "two a row";
    EXPECT_EQ(object(0xa3)->y, 194);
    // A cancel lays the canvas out again too.
    object(0xa3)->x = 900;
    view_->ask = [](const char *, const char *, const char *, std::string *) { return false; };
    VObject none;
    view_->configure(none);
    EXPECT_EQ(object(0xa3)->x, 107);
}

TEST_F(ObjectsView, HidesAndRevealsThroughTheEngine)
{
    db_->set_global_object_id(0xa1);
    ASSERT_NE(open(), nullptr);
    mgr_->filterreport();
    for (int i = 0; i < 4; ++i)
        create(0xa1 + i, "o" + std::to_string(i), i < 2 ? 0xc2 : 0xc1, i + 1);
    ASSERT_TRUE(settled([&] { return canvas()->layout().count() == 4; }));

    // The user picks o1 with the right button: selected, its pop-up named.
    rightClick(0xa2);
    ASSERT_TRUE(settled([&] { return view_->selectedNode() == object(0xa2); })) << faultLog();
    EXPECT_EQ(pictureOf(0xa2), kSelected);
    EXPECT_STREQ(menus()->menu(4)->item(0)->label(), "Hide Object (o1)");
    EXPECT_STREQ(menus()->menu(4)->item(1)->label(), "Hide Class (Node)");
    xdo("key Escape");
    waitFor([&] { return popUpsDown() && caughtUp(); });
    menus()->menu(4)->item(0)->activate();
    EXPECT_TRUE(object(0xa2)->hidden());
    EXPECT_EQ(reportUpdates, 1);
    // Hidden objects stand aside; the others close up.
    EXPECT_EQ(object(0xa3)->x, 219);
    EXPECT_EQ(object(0xa4)->x, 331);
    waitFor([&] { return pixel(443 - 5, 82) == kBackground; });
    EXPECT_EQ(pixel(443 - 5, 82), kBackground);

    // The whole class of o2 (Shape).
    rightClick(0xa3);
    ASSERT_TRUE(settled([&] { return view_->selectedNode() == object(0xa3); }));
    xdo("key Escape");
    waitFor([&] { return popUpsDown() && caughtUp(); });
    menus()->menu(4)->item(1)->activate();
    EXPECT_TRUE(object(0xa3)->hidden());
    EXPECT_TRUE(object(0xa4)->hidden());
    EXPECT_EQ(asked("hide_objects"), std::vector<std::string>{"hide_objects=ordered_view;Node;o1;2;0;"});
    EXPECT_EQ(asked("hide_classes"), std::vector<std::string>{"hide_classes=ordered_view;Shape;"});
    waitFor(caughtUp);
    shot("objview-hidden");

    // The lists read back from the engine keep the canvas as it is.
    HiddenObjectManager *hidden = view_->drawing_area->hidden;
    mgr_->set_new_hiding();
    EXPECT_EQ(hidden->objects(), std::set<std::string>{"Node2"});
    EXPECT_EQ(hidden->classes(), std::set<std::string>{"Shape"});
    EXPECT_TRUE(object(0xa2)->hidden());
    EXPECT_TRUE(object(0xa4)->hidden());

    // Revealed as the reveal dialog would, through the display manager.
    mgr_->reveal(2, "Object o1 (Class Node Instance 2)");
    EXPECT_FALSE(object(0xa2)->hidden());
    mgr_->reveal(2, "Class Shape");
    EXPECT_FALSE(object(0xa4)->hidden());
    EXPECT_EQ(hidden->things_hidden(), 0);
    waitFor([&] { return pictureOf(0xa2) == kNotActive && pictureOf(0xa4) == kNotActive; });
    EXPECT_EQ(pictureOf(0xa2), kNotActive);
    EXPECT_EQ(pictureOf(0xa4), kNotActive);
    std::lock_guard<std::mutex> l(m_);
    EXPECT_TRUE(hiddenObjects_.empty());
    EXPECT_TRUE(hiddenClasses_.empty());
}

TEST_F(ObjectsView, AHideTheEngineRefusesLeavesTheObjectShown)
{
    db_->set_global_object_id(0xa1);
    ASSERT_NE(open(), nullptr);
    mgr_->filterreport();
    create(0xa1, "main", 0xc2, 1);
    create(0xa2, "s1", 0xc1, 1);
    ASSERT_TRUE(settled([&] { return canvas()->layout().count() == 2; }));
    refuse_ = true;
    rightClick(0xa2);
    ASSERT_TRUE(settled([&] { return view_->selectedNode() == object(0xa2); }));
    xdo("key Escape");
    waitFor([&] { return popUpsDown() && caughtUp(); });
    menus()->menu(4)->item(0)->activate();
    EXPECT_EQ(asked("hide_objects").size(), 1u);
    EXPECT_FALSE(object(0xa2)->hidden());
    EXPECT_EQ(view_->drawing_area->hidden->things_hidden(), 0);
    EXPECT_EQ(reportUpdates, 0) << "the filter report is as it was";
    EXPECT_NE(faultLog().find("the engine did not hide s1"), std::string::npos) << faultLog();
    waitFor([&] { return pictureOf(0xa2) == kSelected; });
    EXPECT_EQ(pictureOf(0xa2), kSelected) << "still shown, still selected";

    // The global object cannot be hidden at all: nothing goes to the engine.
    rightClick(0xa1);
    ASSERT_TRUE(settled([&] { return view_->selectedNode() == object(0xa1); }));
    xdo("key Escape");
    waitFor([&] { return popUpsDown() && caughtUp(); });
    menus()->menu(4)->item(0)->activate();
    EXPECT_EQ(asked("hide_objects").size(), 1u);
    EXPECT_FALSE(object(0xa1)->hidden());
}

// A page rendered by Ghostscript as a raw PPM: one canvas pixel is one
// page pixel at 96 dots an inch (a canvas pixel prints as 0.75 point).
struct Page {
    int w = 0, h = 0;
    std::string rgb;
    bool read(const std::string &path)
    {
        std::string data = slurp(path);
        // "P6", then width, height and 255, with comment lines between.
        std::vector<int> numbers;
        size_t p = 2;
        while (numbers.size() < 3 && p < data.size()) {
            if (data[p] == '#')
                p = data.find('\n', p);
            else if (isdigit((unsigned char)data[p])) {
                size_t end = p;
                numbers.push_back(std::stoi(data.substr(p), &end));
                p += end;
                continue;
            }
            ++p;
        }
        if (data.rfind("P6", 0) != 0 || numbers.size() < 3 || numbers[2] != 255)
            return false;
        w = numbers[0], h = numbers[1];
        rgb = data.substr(p + 1);
        return rgb.size() >= size_t(w) * size_t(h) * 3;
    }
    unsigned long at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return ~0ul;
        size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
        return (unsigned long)(unsigned char)rgb[i] << 16 | (unsigned long)(unsigned char)rgb[i + 1] << 8 |
               (unsigned char)rgb[i + 2];
    }
    // Some pixel within one of (x, y) passes the test.
    template <class F>
    bool near(int x, int y, F f) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (f(at(x + dx, y + dy)))
                    return true;
        return false;
    }
    template <class F>
    int count(F f) const
    {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += f(at(x, y)) ? 1 : 0;
        return n;
    }
};

bool green(unsigned long p) { return (p >> 8 & 255) > 200 && (p >> 16) < 80 && (p & 255) < 80; }
bool yellow(unsigned long p) { return (p >> 16) > 200 && (p >> 8 & 255) > 200 && (p & 255) < 80; }
bool dark(unsigned long p) { return (p >> 16) < 100 && (p >> 8 & 255) < 100 && (p & 255) < 100; }

TEST_F(ObjectsView, PrintsAPartOfTheViewThroughThePrintDialog)
{
    db_->set_global_object_id(0xa1);
    ASSERT_NE(open(), nullptr);
    for (int i = 0; i < 4; ++i)
        create(0xa1 + i, "o" + std::to_string(i), 0xc1, i + 1);
    call(0xa1, 0xa2, "draw", 101);
    notice("mark_object", "a4;0;");
    ASSERT_TRUE(settled([&] {
        return canvas()->layout().count() == 4 && !canvas()->animation.call_stack.empty() && object(0xa4)->marked;
    }));

    // The print dialog asked for a part, the part dragged out over o0
    // and o1 (window pixels 60, 40 to 280, 140), the printer set to a file.
    TempDir out;
    const std::string file = out.path() + "/part.ps";
    int dialogs = 0, drags = 0, printers = 0;
    Every driver(200, [&] {
        VWindow *w = notifier.currentModal();
        if (w && w->isA(&PrintViewCls) && dialogs == 0) {
            ++dialogs;
            auto *pv = static_cast<PrintView *>(w);
            pv->completeViewBox()->check(false);
            shot("objview-print-dialog");
            click(pv->findWindow("OKButton")->widget());
        } else if (w == view_ && drags == 0) {
            ++drags;
            Position sx = 0, sy = 0;
            XtTranslateCoords(canvas()->widget(), 0, 0, &sx, &sy);
            xdo("mousemove " + std::to_string(sx + 60) + " " + std::to_string(sy + 40) + " mousedown 1 mousemove " +
                std::to_string(sx + 280) + " " + std::to_string(sy + 140) + " mouseup 1");
        } else if (w && w->isA(&VPrintDialogCls) && printers == 0) {
            ++printers;
            static_cast<VCheckBox *>(w->findWindow("ToFile"))->check(true);
            static_cast<VCheckBox *>(w->findWindow("ToCommand"))->check(false);
            static_cast<VEditLine *>(w->findWindow("FileEditLine"))->putText(file.c_str());
            click(w->findWindow("OKButton")->widget());
        }
    });
    VObject none;
    view_->printview(none);
    driver.stop();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(printers, 1);
    EXPECT_EQ(canvas()->print_view, nullptr);
    EXPECT_EQ(menus()->enabled(1, 0), 1) << "the menus are back after the band";
    std::string ps = slurp(file);
    ASSERT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u) << faultLog();
    EXPECT_NE(ps.find("(Ordered View) show"), std::string::npos);
    // The page has no label windows: the objects' names are written on it.
    for (const char *name : {"(o0", "(o1"})
        EXPECT_NE(ps.find(name), std::string::npos) << name << ") not on the page";

    const std::string ppm = out.path() + "/part.ppm";
    std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r96 -o '" + ppm + "' '" + file + "' 2>&1";
    ASSERT_EQ(system(gs.c_str()), 0) << gs;
    Page page;
    ASSERT_TRUE(page.read(ppm));
    std::string png = artifact("objview-printed-part");
    EXPECT_EQ(system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r96 -o '" + png + "' '" + file + "'").c_str()),
              0);
    // The band's corner is at (20, 40) of the page: a canvas point (x, y)
    // prints at (x - 40, y).
    EXPECT_TRUE(page.near(107 - 5 - 40, 82, green)) << "o0, active";
    EXPECT_TRUE(page.near(219 - 5 - 40, 82, green)) << "o1, active";
    EXPECT_TRUE(page.near(107 + 11 - 40, 82, dark)) << "the arrow leaving o0";
    EXPECT_TRUE(page.near(219 - 18 - 40, 82, dark)) << "the arrow entering o1";
    EXPECT_EQ(page.count(yellow), 0) << "the marked o3 lies outside the part";
    // The pictures' memory letter (H) is black: o0's is there, o2's not.
    EXPECT_TRUE(page.near(107 - 40, 81, dark));
    EXPECT_FALSE(page.near(331 - 40, 81, dark)) << "o2 lies outside the part";
    int title = 0;
    for (int y = 8; y < 34; ++y)
        for (int x = 20; x < 140; ++x)
            title += dark(page.at(x, y)) ? 1 : 0;
    EXPECT_GT(title, 20) << "the page's title";
}

// The calls' messages are windows of their own below their callees: short
// until a double click widens one to its text (the canvas's extent
// follows), with the call's whole name or its last part; Control on the
// canvas lists them, and the one chosen opens its menu of the called
// function; the call's return takes its window away.
TEST_F(ObjectsView, TheCallsMessagesAreWindowsOfTheirOwn)
{
    profile_write("ObjView", "expandnames", "0");
    db_->set_global_object_id(0xa1);
    ASSERT_NE(open(), nullptr);
    for (int i = 0; i < 5; ++i)
        create(0xa1 + i, "o" + std::to_string(i), 0xc1, i + 1);
    ASSERT_TRUE(settled([&] { return canvas()->layout().count() == 5; }));
    const std::string name = "Shape::drawEverySideOfTheShapeAtOnce";
    call(0xa1, 0xa5, name, 101);
    ASSERT_TRUE(settled([&] { return canvas()->animation.call_stack.size() == 1; }));
    ObjObject *o4 = object(0xa5);
    ASSERT_TRUE(o4->labels && o4->labels->messages.size() == 1u);
    auto *w = dynamic_cast<TextWindow *>(o4->labels->messages[0].second);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewable(w->widget()); }));
    const WindowPlace at = o4->message_windows()[0].second;
    EXPECT_EQ(w->widget()->core.x, at.x - canvas()->viewX());
    EXPECT_EQ(w->widget()->core.y, at.y - canvas()->viewY());
    EXPECT_EQ(w->getmessage(), "2a:" + name);
    const int shortWidth = w->widget()->core.width;
    EXPECT_LT(shortWidth, 100) << "a short window";
    EXPECT_LT(canvas()->extentWidth(), o4->x + 300);

    // A double click as the user gives it widens the window to its text;
    // the canvas's extent takes it in.
    Position sx = 0, sy = 0;
    XtTranslateCoords(w->widget(), 4, 4, &sx, &sy);
    xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " click --repeat 2 --delay 60 1");
    ASSERT_TRUE(settled([&] { return w->expanded == 1; })) << faultLog();
    EXPECT_GT(int(w->widget()->core.width), shortWidth + 200);
    EXPECT_GE(canvas()->extentWidth(), o4->x + int(w->widget()->core.width));
    shot("objview-message-window");

    // Only the part after the last "::".
    menus()->menu(1)->item(4)->activate();
    EXPECT_EQ(menus()->checked(1, 4), 0);
    EXPECT_EQ(w->getmessage(), "2a:drawEverySideOfTheShapeAtOnce");

    // Control lists the message windows; the one chosen opens its menu.
    std::vector<std::string> listed;
    canvas()->choose = [&](ListDialog *d) {
        for (int i = 0; i < d->list->count(); ++i)
            listed.push_back(d->list->stringAt(i).gets());
        After act(300, [&] {
            Widget lw = d->list->list();
            ASSERT_TRUE(waitFor([&] { return viewable(lw); }));
            Position x = 0, y = 0;
            Dimension iw = 0, ih = 0;
            ASSERT_TRUE(XmListPosToBounds(lw, 1, &x, &y, &iw, &ih));
            Position px = 0, py = 0;
            XtTranslateCoords(lw, Position(x + 10), Position(y + ih / 2), &px, &py);
            xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click --repeat 2 --delay 60 1");
        });
        d->show();
    };
    ASSERT_TRUE(canvas()->takeFocus());
    Position cx = 0, cy = 0;
    XtTranslateCoords(canvas()->widget(), 40, 300, &cx, &cy);
    xdo("mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " key ctrl");
    ASSERT_TRUE(waitFor([&] { return w->menus && w->menus->menu(0) && viewable(w->menus->menu(0)->menu()->widget()); }))
        << faultLog();
    EXPECT_EQ(listed, std::vector<std::string>{"2a:drawEverySideOfTheShapeAtOnce"});
    EXPECT_NE(std::string(w->menus->menu(0)->item(0)->label()).find(name), std::string::npos)
        << "the called function";
    xdo("key Escape");
    waitFor([&] { return !viewable(w->menus->menu(0)->menu()->widget()) && caughtUp(); });

    // The return takes the window away.
    ret(101);
    ASSERT_TRUE(settled([&] { return canvas()->animation.call_stack.empty(); }));
    EXPECT_TRUE(o4->labels->messages.empty());
    EXPECT_EQ(pixel(at.x + 2, at.y + 2), kBackground);
}

// What goes while a menu or list is up is not touched afterwards: the
// pop-up of an object the engine deletes meanwhile acts on nothing, and an
// object chosen from the keyboard's list after it went pops nothing up.
TEST_F(ObjectsView, WhatGoesWhileAMenuIsUpIsNotTouched)
{
    db_->set_global_object_id(0xa1);
    ASSERT_NE(open(), nullptr);
    create(0xa1, "main", 0xc2, 1);
    create(0xa2, "s1", 0xc1, 1);
    create(0xa3, "s2", 0xc1, 2);
    ASSERT_TRUE(settled([&] { return canvas()->layout().count() == 3; }));
    rightClick(0xa2);
    ASSERT_TRUE(settled([&] { return view_->selectedNode() == object(0xa2); }));
    notice("delete", record(0xa2, "s1", 0xc1, 1, 1) + "0;");
    ASSERT_TRUE(settled([&] { return !object(0xa2); }));
    EXPECT_EQ(view_->drawing_area->selected, nullptr);
    EXPECT_EQ(canvas()->selected_object, nullptr);
    xdo("key Escape");
    waitFor([&] { return popUpsDown() && caughtUp(); });
    for (int item = 0; item <= 8; ++item)
        menus()->menu(3)->item(item)->activate();
    menus()->menu(4)->item(0)->activate();
    menus()->menu(4)->item(1)->activate();
    EXPECT_TRUE(asked("created_where").empty());
    EXPECT_TRUE(asked("hide_").empty());
    EXPECT_TRUE(asked("expand").empty());

    // Shift on the canvas lists the objects; s2 goes before it is chosen.
    std::vector<std::string> listed;
    int lists = 0;
    canvas()->choose = [&](ListDialog *d) {
        ++lists;
        for (int i = 0; i < d->list->count(); ++i)
            listed.push_back(d->list->stringAt(i).gets());
        notice("delete", record(0xa3, "s2", 0xc1, 2, 1) + "0;");
        EXPECT_TRUE(waitFor([&] { return !object(0xa3); }));
        After act(300, [&] {
            Widget lw = d->list->list();
            ASSERT_TRUE(waitFor([&] { return viewable(lw); }));
            Position x = 0, y = 0;
            Dimension w = 0, h = 0;
            ASSERT_TRUE(XmListPosToBounds(lw, 2, &x, &y, &w, &h));
            Position sx = 0, sy = 0;
            XtTranslateCoords(lw, Position(x + 10), Position(y + h / 2), &sx, &sy);
            xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " click --repeat 2 --delay 60 1");
        });
        d->show();
    };
    ASSERT_TRUE(canvas()->takeFocus());
    Position cx = 0, cy = 0;
    XtTranslateCoords(canvas()->widget(), 40, 300, &cx, &cy);
    xdo("mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " key shift");
    ASSERT_TRUE(waitFor([&] { return lists == 1 && !notifier.currentModal(); })) << faultLog();
    EXPECT_EQ(listed, (std::vector<std::string>{"main", "s2"}));
    EXPECT_EQ(view_->drawing_area->selected, nullptr) << "nothing to pop up";
    EXPECT_EQ(canvas()->selected_object, nullptr);
}

// The view closes from its own menu and through the window manager: the
// display manager lets it go at once, the kit deletes it after the call-
// back that asked, and its settings are kept.
TEST_F(ObjectsView, ClosesFromItsOwnMenuAndTheWindowManager)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "window manager" : "File/Close");
        ASSERT_NE(open(), nullptr);
        bool destroyed = false;
        XtAddCallback(
            view_->outer(), XtNdestroyCallback, [](Widget, XtPointer flag, XtPointer) { *static_cast<bool *>(flag) = true; },
            &destroyed);
        if (round == 0) {
            menus()->menu(0)->item(5)->activate();
            EXPECT_EQ(mgr_->count(kViewOrdered), 0);
            EXPECT_FALSE(destroyed) << "not while its own call-back runs";
        } else {
            wmClose(view_->outer());
        }
        EXPECT_TRUE(waitFor([&] { return destroyed && mgr_->count(kViewOrdered) == 0; }));
        view_ = nullptr;
    }
    std::string profile = kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini")));
    EXPECT_NE(profile.find("objects per row=5"), std::string::npos) << profile;
    EXPECT_NE(profile.find("class_layout=0"), std::string::npos) << profile;
    EXPECT_NE(profile.find("w=7"), std::string::npos) << profile;
}

// The replay form, opened by the replay manager for a stretch of a
// recorded run: it opens on the objects alive at the stretch's start,
// follows the replay's own triggers (not the run's) and animates the
// replayed calls on the replay's threads, keeps its settings apart, offers
// no pop-up, halts at the replay's end and starts again from the start mark
// when it is run after it, and closes through the manager, which lets the
// kit delete it after the view's own call-back.
TEST_F(ObjectsView, TheReplayFormShowsTheStretchOfARecordedRun)
{
    new Pio(new ApdClass("Main", 0, 1, 1, 0, 0, 0xc3, 0));
    db_->set_global_object_name("Main");
    {
        std::lock_guard<std::mutex> l(m_);
        replayed_ = "b1;main;c3;1;1;1;0;1;0;1;0;[b2;b3;];[];b2;s1;c1;1;1;1;b1;1;0;1;0;[];[];"
                    "b3;n1;c2;1;1;1;b1;1;0;1;0;[];[];0;";
    }
    profile_write("ObjReplayView", "w", "640");
    profile_write("Replay options", "ordered", "1");
    ReplayMgr rm(mgr_.get(), nullptr, nullptr);
    ASSERT_EQ(rm.current_mode(), ReplayMgr::Ordered);
    mgr_->set_replay_target(&rm);
    mgr_->replay_started(10, 20, nullptr);
    auto *v = dynamic_cast<ObjView *>(rm.ordered_view());
    ASSERT_NE(v, nullptr) << faultLog();
    view_ = v;
    EXPECT_EQ(rm.replaywindow_exists(), 1);
    EXPECT_TRUE(db_->replaying());
    ASSERT_TRUE(waitFor([&] { return viewable(v->canvas->widget()); }));
    EXPECT_EQ(asked("replay_start"), std::vector<std::string>{"replay_start=10;20;"});
    EXPECT_EQ(db_->global_replay_object_id(), 0xb1);
    ASSERT_EQ(canvas()->layout().count(), 3);
    EXPECT_EQ(object(0xb1)->x, 107) << "the replay's root first";
    EXPECT_EQ(object(0xb3)->x, 331);
    EXPECT_EQ(canvas()->section(), std::string("ObjReplayView"));
    EXPECT_EQ(canvas()->returnTrigger(), 0) << "returns come through the canvas's own registration";
    EXPECT_EQ(db_->callbacks().registered(kTrigReplayObjectsCreated), 1);
    EXPECT_EQ(db_->callbacks().registered(kTrigObjectsCreated), 0);
    EXPECT_EQ(v->drawing_area->hidden, nullptr) << "nothing is hidden in a replay";
    EXPECT_EQ(v->halted, 1);

    // Run: the replay's creations (trigger 7) and calls (trigger 11, on
    // the replay's thread) are drawn; a right click offers no menu.
    mgr_->set_views_to_run();
    EXPECT_EQ(v->halted, 0);
    create(0xb4, "s2", 0xc1, 2);
    ASSERT_TRUE(settled([&] { return object(0xb4) != nullptr; })) << faultLog();
    EXPECT_EQ(object(0xb4)->x, 443);
    EXPECT_EQ(pictureOf(0xb4), kNotActive);
    call(0xb2, 0xb3, "draw", 201);
    ASSERT_TRUE(settled([&] { return canvas()->animation.call_stack.size() == 1; })) << faultLog();
    ObjObject *s1 = object(0xb2), *n1 = object(0xb3);
    EXPECT_EQ(pictureOf(0xb2), kActive);
    EXPECT_EQ(pictureOf(0xb3), kActive);
    EXPECT_EQ(pixel(s1->x + 11, s1->y), kBlue) << "the caller's arrow";
    EXPECT_EQ(pixel(n1->x - 18, n1->y), kBlue) << "the callee's arrow";
    ASSERT_EQ(n1->message_windows().size(), 1u);
    shot("objview-replay");
    rightClick(0xb2);
    // The click reached the view: a window manager that gives the focus on
    // a click holds it until it has given the focus.
    waitFor([&] { return keysReach(canvas()->widget()) && caughtUp(); });
    EXPECT_EQ(v->drawing_area->selected, nullptr);
    ret(201);
    ASSERT_TRUE(settled([&] { return canvas()->animation.call_stack.empty(); }));
    EXPECT_EQ(pixel(s1->x + 11, s1->y), kBackground);

    // The end of the replay halts the view and lets it close; run again,
    // it starts from the start mark once more.
    mgr_->halt();
    mgr_->replay_completed();
    EXPECT_EQ(rm.has_ended(), 1);
    EXPECT_EQ(v->halted, 1);
    EXPECT_EQ(menus()->enabled(0, 5), 1);
    mgr_->set_views_to_run();
    EXPECT_EQ(rm.has_ended(), 0);
    EXPECT_EQ(asked("replay_start").back(), "replay_start=10;20;");
    EXPECT_EQ(asked("replay_start").size(), 2u);
    EXPECT_EQ(canvas()->layout().count(), 3);
    EXPECT_EQ(object(0xb4), nullptr) << "created after the start";
    mgr_->halt();

    // Closing goes through the manager, which lets the kit delete it once
    // the menu's call-back has returned, and ends the replay.
    bool destroyed = false;
    XtAddCallback(
        v->outer(), XtNdestroyCallback, [](Widget, XtPointer flag, XtPointer) { *static_cast<bool *>(flag) = true; },
        &destroyed);
    menus()->menu(0)->item(5)->activate();
    EXPECT_EQ(rm.ordered_view(), nullptr);
    EXPECT_EQ(rm.replaywindow_exists(), 0);
    EXPECT_FALSE(db_->replaying());
    EXPECT_EQ(db_->callbacks().registered(kTrigReplayObjectsCreated), 0) << "it hears nothing more";
    EXPECT_TRUE(waitFor([&] { return destroyed; }));
    view_ = nullptr;
    mgr_->set_replay_target(nullptr);
    std::string profile = kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini")));
    EXPECT_NE(profile.find("[ObjReplayView]"), std::string::npos) << profile;
}

}  // namespace

// The objects view, in both forms, asks the assistant's placement rule
// where to open, with the width it would take; without an assistant it
// keeps its own place.
TEST(ObjViewPlacement, BothFormsAskTheAssistantWhereToOpen)
{
    int x = 0, y = 0, w = 0, h = 0;
    ObjView::getsize(&x, &y, &w, &h, 0);
    EXPECT_EQ(x, 0);
    AssistantHeard heard;
    heard.place_x = 640;
    for (int replay : {0, 1}) {
        ObjView::getsize(&x, &y, &w, &h, replay);
        EXPECT_EQ(x, 640) << replay;
    }
    EXPECT_EQ(heard.asked_widths, (std::vector<int>{320, 320}));
}
