// The filter wizard's questions and its rule editor on the scripted engine
// (only a running program makes the engine ask, and the real engine runs
// none): a question shown and answered with its whole 64-bit id, a second
// question that first declines the open one, the rule editor opened from a
// question, a rule's numbers edited through its pop-up (a field that is no
// number refused), and the changes the engine receives with "wiz_init".
// Driven through the pointer with xdotool, under Xvfb and under mwm.
#include "kitgui.h"
#include "drawn.h"

#include "scriptedrun.h"

#include <appstate/appinfo.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navfilters/filterwizard.h>
#include <navfilters/wizardrules.h>
#include <navfilters/wizrules.h>
#include <navviews/menus.h>
#include <views/vdump.h>
#include <views/vmenu.h>

#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>

#include <functional>

using namespace kitgui;
using fakeengine::FakeEngine;

namespace {

std::string question(const char *id, const char *rule, const char *description, const char *action)
{
    return std::string(id) + ";" + FakeEngine::lp(rule) + FakeEngine::lp(description) + FakeEngine::lp(action);
}

class WizardGui : public linktest::ScriptedRun {
protected:
    void SetUp() override
    {
        ScriptedRun::SetUp();
        ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
        rc_ = home_.write("navrc", "");
        rc_handle_ = CreateProfile(rc_.c_str(), "test");
        AppInfo::set_user_profile(rc_.c_str());
        rules_ = std::make_unique<WizRules>();
        questions_ = std::make_unique<WizardQuestions>(nullptr, db_, [this] { filter_wizard_rules(nullptr, rules_.get()); });
        // The program runs: the engine asks only while it does.
        db_->go(0, 0, 0);
        ASSERT_TRUE(waitFor([&] { return runs() > 0; }, 20000));
        base_ = asked("").size();
    }
    void TearDown() override
    {
        driver_.reset();
        questions_.reset();
        rules_.reset();
        FreeProfile(rc_handle_);
        AppInfo::set_user_profile(nullptr);
        ScriptedRun::TearDown();
    }
    void answer(FakeEngine &e, const std::string &name, const std::string &) override
    {
        static const std::map<std::string, std::string> replies = {
            {"wiz_exclude", "wiz_excluded"},  {"wiz_cancel", "wiz_cancelled"},
            {"wiz_init", "wiz_initted"},      {"wiz_on", "wiz_is_on"},
            {"wiz_auto_exclude_all", "wiz_auto_excluded_all"}, {"animation", "animation_set"}};
        auto r = replies.find(name);
        if (r != replies.end())
            e.send(r->second, "");
        else if (name != "run")
            e.send("error", FakeEngine::lp("MM_InternalError"));
    }
    // The requests since the program was started, in the order they came.
    std::vector<std::string> requests()
    {
        auto all = asked("");
        return std::vector<std::string>(all.begin() + long(std::min(base_, all.size())), all.end());
    }
    size_t runs()
    {
        size_t n = 0;
        for (auto &r : requests())
            n += r == "run=";
        return n;
    }
    size_t base_ = 0;
    FWDialog *shownQuestion()
    {
        FilterWizard *w = questions_->open();
        return w && w->dialog && w->dialog->ok_button && viewable(w->dialog->ok_button->widget()) ? w->dialog
                                                                                                 : nullptr;
    }
    // Steps run from a timer while a modal loop runs: each waits for its
    // moment (true once it acted).
    using Step = Script::Step;
    void script(std::vector<Step> steps) { driver_ = std::make_unique<Script>(std::move(steps)); }
    template <class D>
    static D *modalOf()
    {
        return dynamic_cast<D *>(notifier.currentModal());
    }
    // The right button pressed on a control and released on the pop-up's
    // item, as a user chooses from it.
    void popupChoose(VWindow *on, VizoMenuCollection **menus, int id)
    {
        Position x = 0, y = 0;
        XtTranslateCoords(on->widget(), 20, 8, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 3");
        ASSERT_TRUE(waitFor([&] {
            VizoPopupMenu *m = *menus ? (*menus)->menu(0) : nullptr;
            return m && m->item(id) && viewable(m->item(id)->widget());
        }));
        Position ix = 0, iy = 0;
        XtTranslateCoords((*menus)->menu(0)->item(id)->widget(), 12, 6, &ix, &iy);
        xdo("mousemove " + std::to_string(ix) + " " + std::to_string(iy) + " sleep 0.05 mouseup 3");
    }
    void typeInto(VEditLine *line, const std::string &text)
    {
        line->putText("");
        click(line->widget());
        xdo("type --delay 20 '" + text + "'");
    }

    std::string rc_;
    int rc_handle_ = -1;
    std::unique_ptr<WizRules> rules_;
    std::unique_ptr<WizardQuestions> questions_;
    std::unique_ptr<Script> driver_;
};

TEST_F(WizardGui, AQuestionShowsAtThePointerAndIsAnsweredWithItsWholeId)
{
    // The first question of the run opens at the pointer, on the screen.
    xdo("mousemove 1270 1010");
    ASSERT_TRUE(waitFor([] {
        int x = 0, y = 0;
        notifier.getCursorPos(&x, &y);
        return x > 1200;
    }));
    // An id beyond 32 bits: the answer must carry all of it.
    notice("wizard", question("1234567890ab", "m_from_n", "3 or more calls to draw out of the last 8 calls",
                              "Exclude Shape::draw"));
    ASSERT_TRUE(waitFor([&] { return shownQuestion() != nullptr; }, 20000));
    FWDialog *d = shownQuestion();
    // On the screen where the window manager put it, before its place is read.
    ASSERT_TRUE(waitFor([&] { return viewable(d->ok_button->widget()) && caughtUp(); }));
    EXPECT_EQ(questions_->open()->id, 0x1234567890abLL);
    EXPECT_STREQ(d->description->getText(), "3 or more calls to draw out of the last 8 calls");
    EXPECT_STREQ(d->action->getText(), "Exclude Shape::draw");
    EXPECT_STREQ(d->ok_button->getText(), "Yes");
    EXPECT_STREQ(d->edit_button->getText(), "Edit Rules...");
    int x = 0, y = 0, w = 0, h = 0;
    d->getAbs(&x, &y, &w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 170);
    EXPECT_LE(x + w, 1280);
    EXPECT_LE(y + h, 1024);
    EXPECT_GT(x, 400) << "at the pointer";
    waitFor(caughtUp);
    shot("wizard-question");
    click(d->ok_button->widget());
    ASSERT_TRUE(waitFor([&] { return runs() > 0; }, 20000));
    auto sent = requests();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], "wiz_exclude=1234567890ab;");
    EXPECT_EQ(sent.back(), "run=");
    EXPECT_EQ(questions_->open(), nullptr);

    // The next question opens where the last one was.
    notice("wizard", question("7", "m_gfs_from_n", "global", "Exclude g"));
    ASSERT_TRUE(waitFor([&] { return shownQuestion() != nullptr; }, 20000));
    // Read once the window manager has framed it, as the first one was: its
    // place moved by the frame's width and title after it was first read.
    ASSERT_TRUE(waitFor([&] { return viewable(shownQuestion()->ok_button->widget()) && caughtUp(); }));
    int x2 = 0, y2 = 0;
    shownQuestion()->getAbs(&x2, &y2, &w, &h);
    EXPECT_NEAR(x2, x, 2);
    EXPECT_NEAR(y2, y, 2);
    click(shownQuestion()->cancel_button->widget());
    ASSERT_TRUE(waitFor([&] { return runs() == 2; }, 20000));
    EXPECT_EQ(asked("wiz_cancel"), std::vector<std::string>{"wiz_cancel=7;"});
}

// The engine waits for an answer to each question: one replaced by a new
// one is declined first, and the program stays held for the new one.
TEST_F(WizardGui, ASecondQuestionDeclinesTheOpenOneBeforeItShows)
{
    notice("wizard", question("a1", "m_from_n", "first", "Exclude f"));
    ASSERT_TRUE(waitFor([&] { return shownQuestion() != nullptr; }, 20000));
    notice("wizard", question("b2", "m_vfs_from_n", "second", "Exclude v"));
    ASSERT_TRUE(waitFor([&] { return shownQuestion() && std::string(shownQuestion()->description->getText()) == "second"; },
                        20000));
    EXPECT_EQ(requests(), std::vector<std::string>{"wiz_cancel=a1;"});
    EXPECT_EQ(questions_->open()->id, 0xb2);
    // The replacement held the program: nothing resumed it by itself.
    EXPECT_EQ(db_->vizo()->get_client()->held, 1);
    click(shownQuestion()->cancel_button->widget());
    ASSERT_TRUE(waitFor([&] { return runs() > 0; }, 20000)) << ::testing::PrintToString(requests());
    EXPECT_EQ(requests(), (std::vector<std::string>{"wiz_cancel=a1;", "wiz_cancel=b2;", "run="}));
}

// A question that cannot be shown (its resource file is missing: told
// once) is declined, or the program would wait for an answer for ever.
TEST_F(WizardGui, AQuestionThatCannotBeShownIsDeclined)
{
    TempDir elsewhere;
    setenv("ZORVAN_BASE", elsewhere.path().c_str(), 1);
    std::string told;
    script({[&] {
        auto *r = modalOf<VReport>();
        if (!r || !viewable(XmMessageBoxGetChild(r->messageBox(), XmDIALOG_OK_BUTTON)))
            return false;
        XmString s = nullptr;
        XtVaGetValues(r->messageBox(), XmNmessageString, &s, NULL);
        char *t = views::textOf(s);
        told = t ? t : "";
        XtFree(t);
        XmStringFree(s);
        click(XmMessageBoxGetChild(r->messageBox(), XmDIALOG_OK_BUTTON));
        return true;
    }});
    notice("wizard", question("d4", "m_from_n", "unseen", "Exclude u"));
    ASSERT_TRUE(waitFor([&] { return runs() > 0; }, 20000)) << ::testing::PrintToString(requests());
    unsetenv("ZORVAN_BASE");
    EXPECT_EQ(requests(), (std::vector<std::string>{"wiz_cancel=d4;", "run="}));
    EXPECT_NE(told.find("fwiz.vrf"), std::string::npos) << told;
    EXPECT_EQ(questions_->open(), nullptr);
}

// From a question's Edit Rules: the editor (710 by 423 for five rules), a
// rule switched off, another's first number edited through its pop-up (a
// field that is no number refused, the dialog kept), OK: the two "FW"
// settings and the whole set go to the engine with the changes, and the
// question is still open.
TEST_F(WizardGui, RulesEditedFromAQuestionReachTheEngine)
{
    notice("wizard", question("c3", "m_from_n", "third", "Exclude h"));
    ASSERT_TRUE(waitFor([&] { return shownQuestion() != nullptr; }, 20000));
    std::vector<std::string> refusals;
    FWADialog::refuse = [&](const char *key, const char *text) {
        refusals.push_back(std::string(key) + " " + text);
    };
    std::string editorSize, alternate;
    bool argsShot = false;
    script({
        [&] {
            auto *r = modalOf<FWRDialog>();
            if (!r || !viewable(r->ok_button->widget()))
                return false;
            editorSize = dumpedSize(r);
            waitFor(caughtUp);
            shot("wizard-rules");
            click(r->active_boxes[2]->widget());
            return true;
        },
        [&] {
            auto *r = modalOf<FWRDialog>();
            if (r->active_boxes[2]->isChecked())
                return false;
            popupChoose(r->description_lines[0], &r->menus, 1);
            // The first item names what a click on it does.
            alternate = r->menus->menu(0)->item(0)->label();
            return true;
        },
        [&] {
            auto *a = modalOf<FWADialog>();
            if (!a || !a->fields[0] || !viewable(a->fields[0]->widget()))
                return false;
            EXPECT_STREQ(a->names[0]->getText(), "n copies");
            EXPECT_STREQ(a->fields[1]->getText(), "8");
            typeInto(a->fields[0], "12x");
            return true;
        },
        [&] {
            auto *a = modalOf<FWADialog>();
            if (std::string(a->fields[0]->getText()) != "12x")
                return false;
            if (!argsShot) {
                waitFor(caughtUp);
                shot("wizard-arguments");
                argsShot = true;
            }
            click(a->findWindow("OK")->widget());
            return true;
        },
        [&] {
            auto *a = modalOf<FWADialog>();
            if (!a || refusals.empty())
                return false;
            typeInto(a->fields[0], "5");
            return true;
        },
        [&] {
            auto *a = modalOf<FWADialog>();
            if (!a || std::string(a->fields[0]->getText()) != "5")
                return false;
            click(a->findWindow("OK")->widget());
            return true;
        },
        [&] {
            auto *r = modalOf<FWRDialog>();
            if (!r || std::string(r->description_lines[0]->getText()).rfind("5 or more", 0) != 0)
                return false;
            click(r->ok_button->widget());
            return true;
        },
    });
    click(shownQuestion()->edit_button->widget());
    ASSERT_TRUE(waitFor([&] { return asked("wiz_init").size() == 5; }, 60000)) << requests().size();
    EXPECT_EQ(editorSize, "710x423");
    EXPECT_EQ(alternate, "Deactivate rule");
    EXPECT_EQ(refusals, std::vector<std::string>{"FA_ARGUMENT_NOT_VALID_MSG 12x"});
    // The two settings, then, with rules changed, the whole set and the
    // settings again as the profile now holds them.
    auto sent = requests();
    ASSERT_EQ(sent.size(), 9u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0], "wiz_auto_exclude_all=0;");
    EXPECT_EQ(sent[1], "wiz_on=1;");
    EXPECT_EQ(sent[7], "wiz_auto_exclude_all=0;");
    EXPECT_EQ(sent[8], "wiz_on=1;");
    EXPECT_EQ(sent[2].substr(0, 26), "wiz_init=000008;m_from_n;1");
    EXPECT_EQ(sent[2].substr(sent[2].size() - 5), ";5;8;");
    EXPECT_EQ(sent[4].substr(0, 30), "wiz_init=000012;m_gfs_from_n;0");
    // Kept in the user's profile (no application's here), read back anew.
    FlushProfile(rc_.c_str());
    std::string rc = celvane::test::readFile(rc_);
    EXPECT_NE(rc.find("NewFWRule:0 = m_from_n;1;0;5;8;\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("NewFWRule:2 = m_gfs_from_n;0;0;3;8;\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("FW:on = 1\n"), std::string::npos) << rc;
    // The question waits for its answer still.
    ASSERT_NE(shownQuestion(), nullptr);
    click(shownQuestion()->ok_button->widget());
    ASSERT_TRUE(waitFor([&] { return runs() > 0; }, 20000));
    EXPECT_EQ(asked("wiz_exclude"), std::vector<std::string>{"wiz_exclude=c3;"});
}

// The rule editor shows every word in the font of its profile section
// ("FWRDialog": a face and a size), the navigator's global font lending
// what the section leaves out.
TEST_F(WizardGui, TheRuleEditorTakesTheFontOfItsSection)
{
    create_global_fonts();
    WriteQRKPrivateProfileString("FWRDialog", "font", "Courier", rc_.c_str());
    WriteQRKPrivateProfileString("FWRDialog", "fontsize", "14", rc_.c_str());
    std::string wanted;
    std::vector<std::string> seen;
    script({[&] {
        auto *r = modalOf<FWRDialog>();
        if (!r || !viewable(r->ok_button->widget()))
            return false;
        wanted = r->font && r->font->load() ? r->font->loadedName() : "";
        for (VWindow *w : std::initializer_list<VWindow *>{r->ok_button, r->cancel_button, r->on_box, r->all_box,
                                                          r->name_labels[0], r->name_lines[0], r->active_boxes[4],
                                                          r->auto_boxes[4], r->description_lines[4]})
            seen.push_back(fontOf(w->widget()));
        waitFor(caughtUp);
        shot("wizard-rules-font");
        click(r->cancel_button->widget());
        return true;
    }});
    filter_wizard_rules(nullptr, rules_.get());
    EXPECT_NE(wanted.find("courier"), std::string::npos) << wanted;
    EXPECT_EQ(seen, std::vector<std::string>(9, wanted));
    delete_global_fonts();
}

}  // namespace
