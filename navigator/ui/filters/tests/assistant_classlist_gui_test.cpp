// The assistant's tours on the navigator's own windows, over the fixture
// project parsed by the real kstrndb: the main window's project tool bar,
// the class list with its Exclude all and Include selected buttons, and the
// function list the class list opens. Each step's control is framed in red
// (read back as pixels) and the user's part is done through the pointer;
// the engine's lists are read back after every change; a function list
// closed by the window manager in the middle of its step ends that step.
// Under Xvfb and under mwm.
#include "assistantdriving.h"
#include "filtersgui.h"

#include <navfilters/assistant.h>
#include <navlists/classinfo.h>
#include <navinfo/methodinfo.h>
#include <model/apdclass.h>
#include <model/apdfunc.h>
#include <navwidgets/cbars.h>
#include <navwidgets/tbars.h>

using namespace filtersgui;

namespace {

// The navigator's main window: its project tool bar, whose class-list
// button opens and closes the class list.
class ProjectMain : public VAppView {
public:
    ProjectMain() : VAppView(VFrame(0, 0, 520, 90), StyleCaption | StyleSizable) {}
    long class_list(VObject &)
    {
        toggle();
        return 1;
    }
    std::function<void()> toggle;
};

class ProjectHost : public AssistantHost {
public:
    ProjectMain *main = nullptr;
    ControlBars *bars = nullptr;
    DisplayMgr *mgr = nullptr;
    std::vector<int> runs_enabled;
    VAppView *main_window() override { return main; }
    const char *program_title() override { return "Ruduvoz"; }
    ControlBars *control_bars() override { return bars; }
    VizoMenuCollection *menus() override { return nullptr; }
    int application_loaded() override { return 1; }
    int application_running() override { return 0; }
    void enablerun(int on) override { runs_enabled.push_back(on); }
    void reset_prefs_to_defaults() override {}
    void reset_filter_wizard() override {}
    int is_filtering() override { return ApplicationDatabase::ApplBase()->AreFiltersOn(); }
    int target_server() override { return 0; }
    void browser_for_html(int, const GString *, const char *, const char *, const char *) override {}
    int class_list_shown() override { return mgr->count(kViewClassList); }
    void class_list() override
    {
        if (DisplayView *v = mgr->view(kViewClassList))
            mgr->view_exit(v);
        else
            mgr->list_classes();
    }
    int filter_report_shown() override { return mgr->count(kViewFilterReport); }
    void filter_report() override {}
    int reference_view_shown() override { return 0; }
    int creation_view_shown() override { return 0; }
    int object_view_shown() override { return 0; }
};

class AssistantClassListGui : public AssistantDriving<FiltersGui> {
protected:
    // A tour waits inside the Continue click: a step the user can never
    // finish would keep it there.
    celvane::test::TimeLimit limit_{std::chrono::seconds(90), "(the assistant's tours through kstrndb)"};
    void SetUp() override
    {
        AssistantDriving::SetUp();
        if (HasFatalFailure())
            return;
        register_class_info();
        main_ = new ProjectMain;
        main_->toggle = [this] { host_.class_list(); };
        bars_ = std::make_unique<ControlBars>(main_, 1, nullptr);
        bars_->setup_data();
        bars_->create();
        bars_->toolbar->set_state(MainOpen);
        bars_->toolbar->button("ClassListBtn")->set_callback(main_, methodOf(ProjectMain, class_list));
        main_->show();
        host_.main = main_;
        host_.bars = bars_.get();
        host_.mgr = mgr_.get();
        ASSERT_TRUE(waitFor([&] { return viewable(mainButton("ClassListBtn")); }));
    }
    void TearDown() override
    {
        delete assistant_control;
        assistant_control = nullptr;
        mgr_.reset();
        DisplayMgr::register_view(kViewClassList, nullptr);
        bars_.reset();
        delete main_;
        AssistantDriving::TearDown();
    }
    Widget mainButton(const char *name)
    {
        LToolBarButton *b = bars_->toolbar->button(name);
        return b && b->button ? b->button->widget() : nullptr;
    }
    ClassInfo *classList()
    {
        DisplayView *v = mgr_->view(kViewClassList);
        auto *w = v ? dynamic_cast<ClassInfo *>(v->window()) : nullptr;
        return w && w->list && viewable(w->list->list()) ? w : nullptr;
    }
    Widget classButton(const char *name)
    {
        ClassInfo *w = classList();
        LToolBarButton *b = w ? w->toolbar->button(name) : nullptr;
        return b && b->button && viewable(b->button->widget()) ? b->button->widget() : nullptr;
    }
    int lineOf(ClassInfo *w, const std::string &name)
    {
        std::vector<std::string> l = lines(w->list);
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].substr(5) == name)
                return int(i);
        return -1;
    }
    // A class's line clicked, as the user selects it.
    bool selectWithPointer(ClassInfo *w, const std::string &name)
    {
        xdo("mousemove " + lineAt(w->list, lineOf(w, name)) + " click 1");
        return waitFor([&] { return w->list->selectedIndex() == lineOf(w, name); });
    }
    // The step of `item` shows its red frame on `control`.
    bool marking(int item, Widget control)
    {
        AssistantControl *a = assistant_control;
        return a && a->current_item == item && framedRed(control);
    }
    AssistantControl *open() { return openAssistant(&host_, mgr_.get()); }
    // The first two steps of topics 3 and 4: the class list opened from the
    // main tool bar, then Exclude all pressed; every listed class is then
    // excluded in the engine and marked. `picture`: the step's screenshot.
    std::vector<Step> openAndExcludeAll(const std::string &picture = "")
    {
        return {
            [this] {
                if (!marking(3, mainButton("ClassListBtn")))
                    return false;
                click(mainButton("ClassListBtn"));
                return true;
            },
            [this, picture] {
                if (!marking(8, classButton("EXVExAllBtn")))
                    return false;
                if (!picture.empty()) {
                    waitFor(caughtUp);
                    shot(picture);
                }
                listed_ = std::set<std::string>();
                for (const std::string &l : lines(classList()->list))
                    listed_.insert(l.substr(5));
                click(classButton("EXVExAllBtn"));
                return true;
            },
            [this] {
                ClassInfo *w = classList();
                if (!w)
                    return false;
                for (const std::string &l : lines(w->list))
                    if (l[0] != 'x')
                        return false;
                excluded_after_all_ = excluded_class_names();
                return true;
            },
        };
    }

    ProjectMain *main_ = nullptr;
    std::unique_ptr<ControlBars> bars_;
    ProjectHost host_;
    std::set<std::string> listed_, excluded_after_all_;
};

}  // namespace

// Topic 3 (view selected classes): the tour points at the main tool bar's
// class-list button, then at the class list's Exclude all, then at its
// Include selected; each press reaches the engine, whose excluded-class
// list is read back, and the list's marks follow. The activity-set step has
// no button on the navigator's tool bar: Done goes to the last step, and
// the class list is closed as the assistant's box asks.
TEST_F(AssistantClassListGui, SelectedClassesTourExcludesAllThenIncludesTheSelectedOne)
{
    AssistantControl *a = open();
    ASSERT_NE(a, nullptr);
    std::set<std::string> after_include;
    bool include_framed = false;
    std::vector<Step> s = openAndExcludeAll("assistant-classlist-exclude-all");
    s.push_back([&] {
        if (!marking(9, classButton("EXVInSelBtn")))
            return false;
        include_framed = true;
        ClassInfo *w = classList();
        // The user selects Shape with the pointer, then presses the button.
        if (!selectWithPointer(w, "Shape"))
            return false;
        waitFor(caughtUp);
        shot("assistant-classlist-include-selected");
        click(classButton("EXVInSelBtn"));
        return true;
    });
    s.push_back([&] {
        ClassInfo *w = classList();
        if (!w || a->current_item != 4 || lines(w->list)[size_t(lineOf(w, "Shape"))] != "     Shape")
            return false;
        after_include = excluded_class_names();
        click(a->done_button->widget());
        return true;
    });
    script(s);
    startTour(a, 3);
    ASSERT_TRUE(waitFor([&] { return lastStepShown(a); }, 30000)) << a->current_item << "\n" << faultLog();
    EXPECT_FALSE(listed_.empty());
    EXPECT_TRUE(listed_.count("Shape") && listed_.count("Square"));
    EXPECT_EQ(excluded_after_all_, listed_) << faultLog();
    EXPECT_TRUE(include_framed);
    std::set<std::string> rest = listed_;
    rest.erase("Shape");
    EXPECT_EQ(after_include, rest);
    // The last step: the run controls on; the class list closed.
    EXPECT_EQ(host_.runs_enabled.back(), 1);
    EXPECT_TRUE(waitFor([&] { return mgr_->count(kViewClassList) == 0; }));
    EXPECT_EQ(a->frame_thickness, 0) << "no Run button on the navigator's tool bar: nothing framed";
}

// Topic 4 (source-level debugging): after Exclude all the tour frames the
// class list's list (1 pixel, a tall control) and waits for a function
// list opened from it; it finds that window, frames its list, and waits
// for an entry stop point, which the user sets from the line's pop-up and
// the engine then lists. Topic 4 shows no object-view step.
TEST_F(AssistantClassListGui, SourceDebuggingTourFindsTheFunctionListTheClassListOpens)
{
    AssistantControl *a = open();
    ASSERT_NE(a, nullptr);
    MethodInfo *functions = nullptr;
    int list_frame = 0, functions_frame = 0;
    std::vector<Step> s = openAndExcludeAll();
    s.push_back([&] {
        ClassInfo *w = classList();
        if (!w || a->current_item != 10 || widgetPixel(w->list->list(), 0, 0) != 0xff0000)
            return false;
        list_frame = a->frame_thickness;
        // Shape selected with the pointer, then its member functions from
        // the tool bar.
        if (!selectWithPointer(w, "Shape"))
            return false;
        click(classButton("SubFuncBtn"));
        return true;
    });
    s.push_back([&] {
        ClassInfo *w = classList();
        functions = w ? w->methinfo(-1) : nullptr;
        if (!functions || a->current_item != 11 || !viewable(functions->list->list()) ||
            widgetPixel(functions->list->list(), 0, 0) != 0xff0000)
            return false;
        functions_frame = a->frame_thickness;
        waitFor(caughtUp);
        shot("assistant-classlist-functions");
        pressOn(functions->list, 0);
        return true;
    });
    s.push_back([&] {
        VizoPopupMenu *p = functions->menus->menu(2);
        if (!p->item(2) || !viewable(p->item(2)->widget()))
            return false;
        releaseOn(p->item(2));
        return true;
    });
    script(s);
    startTour(a, 4);
    ASSERT_TRUE(waitFor([&] { return lastStepShown(a); }, 30000)) << a->current_item << "\n" << faultLog();
    EXPECT_EQ(excluded_after_all_, listed_) << faultLog();
    EXPECT_EQ(list_frame, 1);
    EXPECT_EQ(functions_frame, 1);
    ASSERT_NE(functions, nullptr);
    EXPECT_EQ(functions->opening.kind, MethodInfoOpening::kClassList);
    EXPECT_EQ(functions->opening.name, "Shape");
    // The engine lists the entry stop point of the function on line 0.
    ApdFunctions *with = db_->ApdGetFunctionsWithBreakPoints(0);
    ASSERT_NE(with, nullptr) << faultLog();
    ASSERT_EQ(with->count(), 1);
    EXPECT_TRUE(with->function(0)->stop_on_entry());
    EXPECT_NE(std::string(with->function(0)->name()).find("Shape::"), std::string::npos) << with->function(0)->name();
    delete with;
    waitFor(caughtUp);
    shot("assistant-classlist-last-step");
    // The class list and the function list it opened are closed together.
    EXPECT_TRUE(waitFor([&] { return mgr_->count(kViewClassList) == 0; }));
}

// The function list closed by the window manager while the tour waits for
// its entry stop point: the step ends (the tour looks the window up again
// after every round and never touches the gone one), and the last step
// follows.
TEST_F(AssistantClassListGui, AFunctionListClosedInTheMiddleOfItsStepEndsIt)
{
    AssistantControl *a = open();
    ASSERT_NE(a, nullptr);
    bool closed = false;
    std::vector<Step> s = openAndExcludeAll();
    s.push_back([&] {
        ClassInfo *w = classList();
        if (!w || a->current_item != 10)
            return false;
        if (!selectWithPointer(w, "Square"))
            return false;
        click(classButton("SubFuncBtn"));
        return true;
    });
    s.push_back([&] {
        ClassInfo *w = classList();
        MethodInfo *f = w ? w->methinfo(-1) : nullptr;
        if (!f || a->current_item != 11 || !viewable(f->list->list()))
            return false;
        wmClose(f->outer());
        closed = true;
        return true;
    });
    script(s);
    startTour(a, 4);
    ASSERT_TRUE(waitFor([&] { return lastStepShown(a); }, 30000)) << a->current_item << "\n" << faultLog();
    EXPECT_TRUE(closed);
    ApdFunctions *with = db_->ApdGetFunctionsWithBreakPoints(0);
    EXPECT_TRUE(!with || with->count() == 0);
    delete with;
}
