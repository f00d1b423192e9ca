// The assistant and its tours on a main window of the visualiser's kind
// (run controls, option ribbons, an Options menu) over the scripted
// engine: the screens and buttons, each step of a tour framed in red on
// the real control (read back as pixels) and done by the user through the
// pointer, the Options menu highlighted for the filter assistant's tour,
// the rules dialog guided and also closed in the middle of a step, and
// Done and Help without a tour. Under Xvfb and under mwm.
#include "assistantdriving.h"
#include "kitgui.h"
#include "drawn.h"

#include "scriptedrun.h"

#include <appstate/appinfo.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navfilters/assistant.h>
#include <navfilters/filterreport.h>
#include <navfilters/filterview.h>
#include <navfilters/wizardrules.h>
#include <navfilters/wizrules.h>
#include <navviews/menus.h>
#include <navwidgets/cbars.h>
#include <navwidgets/lribbon.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdump.h>
#include <views/vmenu.h>

#include <Xm/CascadeB.h>

#include <functional>

using namespace kitgui;
using fakeengine::FakeEngine;

namespace {

// The main window the tours point at: its tool bar, ribbons and menus.
class TourMain : public VAppView {
public:
    TourMain() : VAppView(VFrame(0, 0, 700, 330), StyleCaption | StyleSizable) {}
    long rules(VObject &)
    {
        filter_wizard_rules(this, wiz);
        return 1;
    }
    long reference(VObject &)
    {
        reference_shown = 1;
        return 1;
    }
    long activity_set(VObject &)
    {
        if (displaymgr)
            displaymgr->filterreport();
        return 1;
    }
    WizRules *wiz = nullptr;
    int reference_shown = 0;
};

class TourHost : public AssistantHost {
public:
    TourMain *main = nullptr;
    ControlBars *bars = nullptr;
    VizoMenuCollection *collection = nullptr;
    WizRules *wiz = nullptr;
    std::vector<std::string> pages;
    std::vector<int> runs_enabled;
    VAppView *main_window() override { return main; }
    const char *program_title() override { return "Ruduvoz"; }
    ControlBars *control_bars() override { return bars; }
    VizoMenuCollection *menus() override { return collection; }
    int application_loaded() override { return 1; }
    int application_running() override { return 0; }
    void enablerun(int on) override
    {
        runs_enabled.push_back(on);
        for (const char *name : {"RunBtn", "MStepBtn", "UnloadBtn"})
            if (LToolBarButton *b = bars->toolbar->button(name))
                b->set_enabled(on);
    }
    void reset_prefs_to_defaults() override
    {
        ApplicationDatabase::ApplBase()->ApplResetConfig();
        for (MVRibbon *r : bars->ribbons->ribbons)
            r->setup_initial_settings();
    }
    void reset_filter_wizard() override
    {
        wiz->resetsettings();
        update_filter_wizard(wiz);
    }
    int is_filtering() override { return 0; }
    int target_server() override { return 0; }
    void browser_for_html(int, const GString *, const char *directory, const char *page, const char *home) override
    {
        pages.push_back(std::string(directory) + "/" + page + " " + home);
    }
    int class_list_shown() override { return 0; }
    void class_list() override {}
    int filter_report_shown() override { return 0; }
    void filter_report() override {}
    int reference_view_shown() override { return main->reference_shown; }
    int creation_view_shown() override { return 0; }
    int object_view_shown() override { return 0; }
};

ApplicationConfig *database_config()
{
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    return db ? db->config() : nullptr;
}

class AssistantGui : public AssistantDriving<linktest::ScriptedRun> {
protected:
    void SetUp() override
    {
        ScriptedRun::SetUp();
        ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
        rc_ = home_.write("navrc", profile());
        rc_handle_ = CreateProfile(rc_.c_str(), "test");
        AppInfo::set_user_profile(rc_.c_str());
        db_->ApplSetConfig(std::make_unique<ApplicationConfig>().get());
        ribbon_settings().applicationConfig = database_config;
        wiz_ = std::make_unique<WizRules>();
        set_motif_resource(0);
        main_ = new TourMain;
        main_->wiz = wiz_.get();
        bars_ = std::make_unique<ControlBars>(main_, 0, nullptr);
        bars_->setup_data();
        bars_->create();
        bars_->toolbar->set_state(MainLoad);
        if (LToolBarButton *b = bars_->toolbar->button("RefBtn"))
            b->set_callback(main_, methodOf(TourMain, reference));
        if (LToolBarButton *b = bars_->toolbar->button("ActivitySetBtn"))
            b->set_callback(main_, methodOf(TourMain, activity_set));
        menus_ = std::make_unique<VizoMenuCollection>(
            "mainvwj", main_,
            VizoMenuMethods{{}, {}, {}, {nullptr, nullptr, nullptr, methodOf(TourMain, rules)}});
        main_->show();
        host_.main = main_;
        host_.bars = bars_.get();
        host_.collection = menus_.get();
        host_.wiz = wiz_.get();
        register_filter_windows();
        mgr_ = std::make_unique<DisplayMgr>(&display_host_);
        displaymgr = mgr_.get();
        ASSERT_TRUE(waitFor([&] { return viewable(button("RunBtn")); }));
    }
    void TearDown() override
    {
        driver_.reset();
        delete assistant_control;
        assistant_control = nullptr;
        mgr_.reset();
        displaymgr = nullptr;
        DisplayMgr::register_view(kViewFilter, nullptr);
        DisplayMgr::register_view(kViewFilterReport, nullptr);
        menus_.reset();
        bars_.reset();
        delete main_;
        ribbon_settings().applicationConfig = nullptr;
        wiz_.reset();
        FreeProfile(rc_handle_);
        AppInfo::set_user_profile(nullptr);
        ScriptedRun::TearDown();
    }
    virtual std::string profile() { return ""; }
    void answer(FakeEngine &e, const std::string &name, const std::string &) override
    {
        static const std::map<std::string, std::pair<std::string, std::string>> replies = {
            {"configure", {"configured", ""}},
            {"wiz_init", {"wiz_initted", ""}},
            {"wiz_on", {"wiz_is_on", ""}},
            {"wiz_auto_exclude_all", {"wiz_auto_excluded_all", ""}},
            // No activity set is open.
            {"fdb_name", {"fdb_name_is", "0"}},
        };
        auto r = replies.find(name);
        if (r != replies.end())
            e.send(r->second.first, r->second.second);
        else
            e.send("error", FakeEngine::lp("MM_InternalError"));
    }
    Widget button(const char *name)
    {
        LToolBarButton *b = bars_->toolbar->button(name);
        return b && b->button ? b->button->widget() : nullptr;
    }
    Widget ribbonBox(const char *key)
    {
        LCheckBox *c = bars_->ribbons->checkbox(key);
        return c && c->box ? c->box->widget() : nullptr;
    }
    AssistantControl *open() { return openAssistant(&host_, mgr_.get()); }
    using Step = Script::Step;
    void script(std::vector<Step> steps) { driver_ = std::make_unique<Script>(std::move(steps)); }
    // A step: when the assistant marks `item` and its control shows the
    // red frame, `then` acts (the user's click).
    Step marked(int item, Widget control, std::function<void()> then)
    {
        return [=, this] {
            AssistantControl *a = assistant_control;
            if (!a || a->current_item != item || !framedRed(control))
                return false;
            framed_.push_back(item);
            then();
            return true;
        };
    }
    // The user opens the rules from the highlighted Options menu; `lit`
    // runs while the menu is marked, before the click.
    std::vector<Step> rulesFromTheMenu(AssistantControl *a, std::function<void()> lit = nullptr)
    {
        return {
            [=, this] {
                if (a->current_menu != 1)
                    return false;
                if (lit)
                    lit();
                click(menus_->menu(3)->menu()->cascadeButton());
                return true;
            },
            [this] {
                VizoPopupMenu *m = menus_->menu(3);
                if (!viewable(m->item(3)->widget()))
                    return false;
                click(m->item(3)->widget());
                return true;
            },
        };
    }
    static std::vector<Step> then(std::vector<Step> first, std::vector<Step> rest)
    {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    }

    struct NoHost : DisplayHost {} display_host_;
    std::string rc_;
    int rc_handle_ = -1;
    std::unique_ptr<WizRules> wiz_;
    TourMain *main_ = nullptr;
    std::unique_ptr<ControlBars> bars_;
    std::unique_ptr<VizoMenuCollection> menus_;
    std::unique_ptr<DisplayMgr> mgr_;
    TourHost host_;
    std::unique_ptr<Script> driver_;
    std::vector<int> framed_;
};

// Topic 2: the ribbons are hidden, so the tour first points at the ribbon
// button; then at each run option to switch off, one after the other; then
// at the reference view's button (no object view is open), and it ends on
// the Run button with the run controls back on.
TEST_F(AssistantGui, ObjectStructureFramesEachStepInRedUntilTheUserDoesIt)
{
    bars_->toggle_ribbons();
    ASSERT_TRUE(bars_->ribbons->are_hidden());
    AssistantControl *a = open();
    ASSERT_NE(a, nullptr);
    int x, y, w, h;
    a->getAbs(&x, &y, &w, &h);
    EXPECT_EQ(w, 520);
    EXPECT_EQ(h, 380);
    std::string dump = views::dumpWidgets(a->outer());
    EXPECT_NE(dump.substr(0, dump.find('\n')).find(" 520x380+"), std::string::npos) << dump.substr(0, 200);
    // The introduction: only Continue.
    EXPECT_EQ(a->screen, AssistantControl::IntroScreen);
    EXPECT_TRUE(a->continue_button->isEnabled());
    EXPECT_FALSE(a->help_button->isEnabled());
    EXPECT_FALSE(a->done_button->isEnabled());
    EXPECT_EQ(host_.runs_enabled, std::vector<int>{0});
    waitFor(caughtUp);
    shot("assistant-intro");
    bool stepShot = false;
    auto unclick = [&](const char *key) { return [this, key] { click(ribbonBox(key)); }; };
    script({
        marked(6, button("RibbonBtn"), [&] { click(button("RibbonBtn")); }),
        [&] {
            if (a->current_item != 15 || !framedRed(ribbonBox("O_SMF")))
                return false;
            // A check box is framed 3 pixels thick on all four edges.
            EXPECT_EQ(a->frame_thickness, 3);
            Widget box = ribbonBox("O_SMF");
            EXPECT_EQ(widgetPixel(box, int(box->core.width) - 2, int(box->core.height) - 2), 0xff0000u);
            EXPECT_NE(widgetPixel(box, 4, int(box->core.height) / 2), 0xff0000u) << "inside the frame";
            if (!stepShot) {
                waitFor(caughtUp);
                shot("assistant-step");
                stepShot = true;
            }
            framed_.push_back(15);
            click(box);
            return true;
        },
        marked(16, ribbonBox("O_SGF"), unclick("O_SGF")),
        marked(17, ribbonBox("O_SAO"), unclick("O_SAO")),
        marked(18, ribbonBox("O_SSO"), unclick("O_SSO")),
        marked(19, ribbonBox("O_STO"), unclick("O_STO")),
        marked(5, button("RefBtn"), [&] { click(button("RefBtn")); }),
    });
    startTour(a, 2);
    ASSERT_TRUE(waitFor([&] { return lastStepShown(a); }, 90000)) << ::testing::PrintToString(framed_);
    EXPECT_EQ(framed_, (std::vector<int>{6, 15, 16, 17, 18, 19, 5}));
    // The boxes the user switched, in the engine's record.
    ApplicationConfig *c = db_->config();
    EXPECT_EQ(c->ExFM + c->ExFG + c->ExOA + c->ExOS + c->ExOT, 0);
    EXPECT_EQ(c->ExFC + c->ExFD + c->ExOH, 3);
    // The last step: the Run button marked, the run controls on again,
    // only Help and Restart left.
    EXPECT_TRUE(waitFor([&] { return framedRed(button("RunBtn")); }));
    EXPECT_EQ(host_.runs_enabled.back(), 1);
    EXPECT_FALSE(a->done_button->isEnabled());
    EXPECT_TRUE(a->restart_button->isEnabled());
    EXPECT_EQ(a->help_topic, 8);
    waitFor(caughtUp);
    shot("assistant-last-step");
}

// Topic 6: the Options menu is highlighted until the user opens the rules
// from it; the rules dialog then runs modeless and the tour walks through
// its boxes (the wizard is off after the reset; the fifth rule is to be
// left off) to its OK button.
TEST_F(AssistantGui, FilterAssistantHighlightsTheMenuAndGuidesTheRulesDialog)
{
    AssistantControl *a = open();
    ASSERT_NE(a, nullptr);
    Widget cascade = menus_->menu(3)->menu()->cascadeButton();
    ASSERT_NE(cascade, nullptr);
    unsigned long plain = widgetPixel(cascade, 0, 0);
    unsigned long lit = 0;
    std::string label, rulesSize;
    auto rules = [&]() -> FWRDialog * { return a->filter_wizard_rules ? a->filter_wizard_rules->dialog : nullptr; };
    script(then(rulesFromTheMenu(a,
                                 [&] {
                                     lit = widgetPixel(cascade, 0, 0);
                                     label = a->menu_label->getText();
                                     waitFor(caughtUp);
                                     shot("assistant-menu-step");
                                 }),
                {[&] {
            FWRDialog *d = rules();
            if (!d || !framedRed(d->on_box->widget()) || a->current_item != 23)
                return false;
            rulesSize = std::to_string(d->outer()->core.width) + "x" + std::to_string(d->outer()->core.height);
            // Modeless: nothing else is locked out meanwhile.
            EXPECT_EQ(notifier.currentModal(), nullptr);
            framed_.push_back(23);
            click(d->on_box->widget());
            return true;
        },
        [&] {
            FWRDialog *d = rules();
            if (!d || a->current_item != 28 || !framedRed(d->active_boxes[4]->widget()))
                return false;
            framed_.push_back(28);
            click(d->active_boxes[4]->widget());
            return true;
        },
        [&] {
            FWRDialog *d = rules();
            if (!d || a->current_item != 22 || !framedRed(d->ok_button->widget()))
                return false;
            framed_.push_back(22);
            waitFor(caughtUp);
            shot("assistant-rules-step");
            click(d->ok_button->widget());
            return true;
        },
        marked(5, button("RefBtn"), [&] { click(button("RefBtn")); }),
    }));
    startTour(a, 6);
    ASSERT_TRUE(waitFor([&] { return lastStepShown(a); }, 90000)) << ::testing::PrintToString(framed_);
    EXPECT_NE(lit, plain) << "the menu's title is drawn highlighted";
    EXPECT_EQ(label, "Options");
    EXPECT_EQ(rulesSize, "710x423");
    EXPECT_EQ(framed_, (std::vector<int>{23, 28, 22, 5}));
    EXPECT_EQ(a->filter_wizard_rules, nullptr);
    EXPECT_EQ(a->help_topic, 28);
    // The rules dialog's OK took the changes over: the fifth rule off.
    EXPECT_EQ(wiz_->rule(4)->active, 0);
    FlushProfile(rc_.c_str());
    EXPECT_NE(celvane::test::readFile(rc_).find("NewFWRule:4 = m_members_from_n;0;0;14;15;"), std::string::npos);
    EXPECT_EQ(widgetPixel(cascade, 0, 0), plain) << "the highlight is gone";
}

// The rules dialog closed by the window manager while a step points into
// it: the step ends, the tour goes to its last step and nothing is drawn
// on the dialog's controls any more.
TEST_F(AssistantGui, ARulesDialogClosedInTheMiddleOfAStepEndsIt)
{
    AssistantControl *a = open();
    ASSERT_NE(a, nullptr);
    FWRDialog *closed = nullptr;
    script(then(rulesFromTheMenu(a), {[&] {
            FWRDialog *d = a->filter_wizard_rules ? a->filter_wizard_rules->dialog : nullptr;
            if (!d || a->current_item != 23 || !framedRed(d->on_box->widget()))
                return false;
            closed = d;
            wmClose(d->outer());
            return true;
        },
        marked(5, button("RefBtn"), [&] { click(button("RefBtn")); }),
    }));
    startTour(a, 6);
    ASSERT_TRUE(waitFor([&] { return lastStepShown(a); }, 90000));
    EXPECT_NE(closed, nullptr);
    EXPECT_EQ(a->filter_wizard_rules, nullptr);
    EXPECT_EQ(a->interrupt, AssistantControl::NoInterrupt);
    // Cancelled: nothing of the rules changed.
    EXPECT_EQ(wiz_->rule(4)->active, 1);
}

// Topic 5: the activity-set report is opened from the marked button, its
// File menu is then highlighted; the user closes the report instead: the
// step ends with the window (nothing of it is touched after), and the tour
// goes on to its end.
TEST_F(AssistantGui, AnActivitySetReportClosedInTheMiddleOfAStepEndsIt)
{
    AssistantControl *a = open();
    ASSERT_NE(a, nullptr);
    auto report = [&]() -> FilterReport * {
        DisplayView *v = mgr_->view(kViewFilterReport);
        return v ? dynamic_cast<FilterReport *>(v->window()) : nullptr;
    };
    script({
        marked(4, button("ActivitySetBtn"), [&] { click(button("ActivitySetBtn")); }),
        [&] {
            FilterReport *r = report();
            if (!r || a->current_menu != 2 || a->current_view != 5)
                return false;
            framed_.push_back(-2);
            waitFor([&] { return viewable(r->outer()) && caughtUp(); }, 3000);
            shot("assistant-report-step");
            wmClose(r->outer());
            return true;
        },
        marked(5, button("RefBtn"), [&] { click(button("RefBtn")); }),
    });
    startTour(a, 5);
    ASSERT_TRUE(waitFor([&] { return lastStepShown(a); }, 90000)) << ::testing::PrintToString(framed_);
    EXPECT_EQ(framed_, (std::vector<int>{4, -2, 5}));
    EXPECT_EQ(report(), nullptr);
    EXPECT_EQ(a->help_topic, 23);
}

// Done on the control screen before any tour: the last step with no
// message, the Run button marked, the run controls on. Help then shows
// the page of the chosen topic, else of the control screen.
TEST_F(AssistantGui, DoneAndHelpWithoutATour)
{
    AssistantControl *a = open();
    ASSERT_NE(a, nullptr);
    click(a->continue_button->widget());
    ASSERT_TRUE(waitFor([&] { return a->screen == AssistantControl::ControlScreen; }));
    click(a->done_button->widget());
    ASSERT_TRUE(waitFor([&] { return lastStepShown(a) && framedRed(button("RunBtn")); }));
    EXPECT_EQ(a->screen, AssistantControl::ActionScreen);
    EXPECT_EQ(a->help_topic, 7);
    EXPECT_EQ(host_.runs_enabled.back(), 1);
    // No message: the box is blank.
    EXPECT_EQ(std::string(a->message_text->getText()).find_first_not_of(" \n"), std::string::npos)
        << a->message_text->getText();
    // Restart: the topics again, the run controls off.
    click(a->restart_button->widget());
    ASSERT_TRUE(waitFor([&] { return a->screen == AssistantControl::ControlScreen; }));
    EXPECT_EQ(host_.runs_enabled.back(), 0);
    EXPECT_EQ(a->final_step_shown, 0);
    click(a->help_button->widget());
    ASSERT_TRUE(waitFor([&] { return host_.pages.size() == 1; }));
    click(a->topic_radios[4]->widget());
    ASSERT_TRUE(waitFor([&] { return a->topic == 4; }));
    click(a->help_button->widget());
    ASSERT_TRUE(waitFor([&] { return host_.pages.size() == 2; }));
    EXPECT_EQ(host_.pages, (std::vector<std::string>{"help/en/vzh00166.htm default.htm",
                                                     "help/en/vzh00171.htm default.htm"}));
    EXPECT_EQ(std::string(AssistantControl::help_page(4, 1)), "vzh00163.htm");
    // Topic 3, then 5: only the fifth is chosen, and the title names it.
    click(a->topic_radios[3]->widget());
    ASSERT_TRUE(waitFor([&] { return a->topic == 3; }));
    click(a->topic_radios[5]->widget());
    ASSERT_TRUE(waitFor([&] { return a->topic == 5; }));
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(a->topic_radios[i]->isChecked(), i == 5) << i;
    waitFor(caughtUp);
    shot("assistant-topics");
}

// The assistant's section names its font; windows opened while it is up
// stand beside it.
class AssistantFontGui : public AssistantGui {
protected:
    std::string profile() override { return "Assistant:fontname = Courier\nAssistant:fontsize = 14\n"; }
};

// Every word of the assistant and of its preferences is in the font its
// section names. The activity-set report, kept at the screen's left edge,
// opens at the assistant's right edge instead of over it.
TEST_F(AssistantFontGui, ItsFontComesFromItsSectionAndWindowsOpenBesideIt)
{
    AssistantControl *a = open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->font && a->font->load());
    const std::string font = a->font->loadedName();
    EXPECT_NE(font.find("courier"), std::string::npos) << font;
    for (VWindow *w : std::initializer_list<VWindow *>{a->continue_button, a->done_button, a->no_intro_box,
                                                      a->remove_views_box, a->control_text, a->topic_texts[6],
                                                      a->message_text})
        EXPECT_EQ(fontOf(w->widget()), font) << w->getName();
    auto *prefs = new AssistantPreferences(&host_, mgr_.get(), 100, 100);
    for (VWindow *w : std::initializer_list<VWindow *>{prefs->no_intro_box, prefs->no_assistant_box, prefs->ok_button})
        EXPECT_EQ(fontOf(w->widget()), font) << w->getName();
    delete prefs;

    int ax = 0, ay = 0, aw = 0, ah = 0;
    a->getAbs(&ax, &ay, &aw, &ah);
    click(button("ActivitySetBtn"));
    FilterReport *r = nullptr;
    ASSERT_TRUE(waitFor([&] {
        DisplayView *v = mgr_->view(kViewFilterReport);
        r = v ? dynamic_cast<FilterReport *>(v->window()) : nullptr;
        return r && viewable(r->outer());
    }));
    int rx = 0, ry = 0, rw = 0, rh = 0;
    r->getAbs(&rx, &ry, &rw, &rh);
    EXPECT_GE(rx, ax + aw) << "the report at " << rx << ", the assistant from " << ax << " to " << ax + aw;
    waitFor(caughtUp);
    shot("assistant-font-and-report-beside");
}

}  // namespace
