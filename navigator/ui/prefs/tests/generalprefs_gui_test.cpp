// The Preferences and Signals dialogs against the real kstrndb on the
// fixture project, driven through the pointer and the keyboard: sizes from
// the widget dump, values refused with the dialog kept, the profile lines
// written, and the requests the engine receives and answers (read back
// from the link's message log): "configure", "set_lspath",
// "limit_messages", and "set_signals" by position as the engine reads it.
// Under Xvfb and under mwm.
#include "kitgui.h"

#include "celvane/timelimit.h"
#include "engine_project.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/settings.h>
#include <link/client.h>
#include <navbase/profile.h>
#include <navwidgets/lribbon.h>
#include <prefs/preferences.h>
#include <prefs/signals.h>
#include <views/vdump.h>

#include <Xm/TextF.h>

#include <functional>
#include <memory>

using namespace kitgui;

namespace {

class PrefsOnEngine : public KitGui {
protected:
    void SetUp() override
    {
        start("en", "");
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("prefs", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("prefs", nullptr, [](const char *, const char *) {}, [](const char *) {}), 1);
        std::string list = home_.write("project.dirs", celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "\n");
        ASSERT_TRUE(openEngineProject(api_, celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture"), list)) << faultLog();
        db_ = ApplicationDatabase::ApplBase();
        ASSERT_NE(db_, nullptr);
        // An executable loaded, set by hand: this edition's engine opens projects
        // and runs no program, so its "loaded" notice leaves a project loaded;
        // nothing the program does with it reaches this state.
        db_->set_executable_loaded(1);
        rc_ = home_.write("navrc", profile());
        rc_handle_ = CreateProfile(rc_.c_str(), "test");
        AppInfo::set_user_profile(rc_.c_str());
        link_ = db_->vizo()->get_client();
        link_->set_log_messages(1);
    }
    void TearDown() override
    {
        driver_.reset();
        if (link_)
            link_->set_log_messages(0);
        if (db_)
            db_->set_executable_loaded(0);
        FreeProfile(rc_handle_);
        AppInfo::set_user_profile(nullptr);
        delete api_;
        KitGui::TearDown();
    }
    virtual std::string profile() { return ""; }
    // The link's log: ">" lines the navigator sent, "<" the engine's.
    std::string log() { return slurp(home_.file(link_->log_name())); }
    bool logged(const std::string &line) { return log().find(line) != std::string::npos; }
    std::string rc()
    {
        FlushProfile(rc_.c_str());
        return slurp(rc_);
    }
    using Step = Script::Step;
    void script(std::vector<Step> steps) { driver_ = std::make_unique<Script>(std::move(steps)); }
    void typeInto(VEditLine *line, const std::string &text)
    {
        click(line->widget());
        XmTextFieldSetString(line->widget(), const_cast<char *>(""));
        xdo("type --delay 20 '" + text + "'");
    }

    celvane::test::TimeLimit limit_{std::chrono::seconds(120), "(the dialogs on the engine)"};
    API *api_ = nullptr;
    ApplicationDatabase *db_ = nullptr;
    Client *link_ = nullptr;
    std::string rc_;
    int rc_handle_ = -1;
    std::unique_ptr<Script> driver_;
};

// The preferences of the Options menu: all shades but make. A messages
// line that is no whole number, or fewer than 50, is refused and the
// dialog stays; OK keeps the values and the engine takes the dialog's
// record, the source path and the new limit.
TEST_F(PrefsOnEngine, PreferencesRefuseBadCountsKeepTheRestAndReachTheEngine)
{
    int limitBefore = Preferences::get_no_of_messages_to_keep();
    auto *d = new Preferences(nullptr, 0, "Ruduvoz Preferences", 0x37);
    EXPECT_EQ(dumpedSize(d), "400x655");
    std::vector<std::string> refusals;
    auto refusedWith = [&](const char *key) {
        return [&, key] {
            if (!d->refused || std::string(d->refused) != key)
                return false;
            refusals.push_back(d->refused);
            d->refused = nullptr;
            return true;
        };
    };
    script({
        [&] {
            if (!viewable(d->ok_button->widget()))
                return false;
            EXPECT_STREQ(d->messages->getText(), "20000");
            EXPECT_STREQ(d->app_term_line->getText(), "xterm");
            waitFor(caughtUp);
            shot("preferences");
            typeInto(d->messages, "300x");
            return true;
        },
        [&] {
            if (std::string(d->messages->getText()) != "300x")
                return false;
            click(d->ok_button->widget());
            return true;
        },
        refusedWith("MSGS_TO_KEEP_NOT_VALID_MSG"),
        [&] {
            typeInto(d->messages, "20");
            return true;
        },
        [&] {
            if (std::string(d->messages->getText()) != "20")
                return false;
            click(d->ok_button->widget());
            return true;
        },
        refusedWith("MSGS_TO_KEEP_MIN_VALUE_MSG"),
        [&] {
            typeInto(d->messages, "300");
            typeInto(d->path_line, "/src;/inc");
            // A run option switched in the dialog's ribbon: the dialog's own
            // record, not the application's.
            click(d->ribbons[0]->checkbox("O_SCF")->box->widget());
            return true;
        },
        [&] {
            if (std::string(d->path_line->getText()) != "/src;/inc" || d->config->ExFC != 0)
                return false;
            EXPECT_EQ(db_->config() ? db_->config()->ExFC : 1, 1);
            click(d->ok_button->widget());
            return true;
        },
    });
    d->modal();
    EXPECT_EQ(d->cancelled, 0);
    EXPECT_EQ(refusals, (std::vector<std::string>{"MSGS_TO_KEEP_NOT_VALID_MSG", "MSGS_TO_KEEP_MIN_VALUE_MSG"}));
    std::string file = rc();
    for (const char *line : {"Preferences dialog:messages_to_keep = 300\n", "Preferences dialog:keep_all_messages = 0\n",
                             "Preferences dialog:path_length = 9\nPreferences dialog:ls_path = /src;/inc\n",
                             "Preferences dialog:ExFC = 0\n", "Preferences dialog:editor_term_length = 5\n"
                             "Preferences dialog:editor_term = xterm\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
    EXPECT_EQ(send_preferences(d, db_, limitBefore), 1);
    delete d;
    std::string l = log();
    EXPECT_NE(l.find("> configure [HiddenArguments,off"), std::string::npos) << l;
    EXPECT_NE(l.find(",ExFC,on,"), std::string::npos) << l;
    EXPECT_NE(l.find("< configured"), std::string::npos) << l;
    EXPECT_NE(l.find("> set_lspath /src;/inc\n"), std::string::npos) << l;
    EXPECT_NE(l.find("< lspath_set"), std::string::npos) << l;
    EXPECT_NE(l.find("> limit_messages 300;\n"), std::string::npos) << l;
    EXPECT_NE(l.find("< messages_limited"), std::string::npos) << l;
    // The dialog's Enter: the first runs OK, the one after it is let go.
    auto *e = new Preferences(nullptr, 0, "", Preferences::Editor);
    EXPECT_EQ(dumpedSize(e), "400x225");
    EXPECT_EQ(e->enterHit(), 1);
    EXPECT_EQ(e->enterHit(), 1);
    EXPECT_EQ(e->enter_flag, 0);
    delete e;
}

class SignalsOnEngine : public PrefsOnEngine {
protected:
    std::string profile() override
    {
        return "Signals dialog:no_of_signals = 3\nSignals dialog:signals = SIGHUP;1;0;1;SIGINT;0;1;0;SIGUSR1;1;1;1;\n";
    }
};

// The table kept in the profile, one row a signal; two boxes switched, OK:
// the profile holds the new table and the engine takes it by position.
// Reset asks the engine for its defaults (none here), the rows follow, and
// Cancel keeps the profile.
TEST_F(SignalsOnEngine, TheTableIsEditedKeptAndSentByPosition)
{
    std::unique_ptr<ApplicationSignals> stored(Signals::getsettings());
    ASSERT_NE(stored, nullptr);
    auto *d = new Signals(nullptr, "Ruduvoz Signals");
    d->create_controls(stored.get());
    d->show();
    ASSERT_EQ(d->names.size(), 3u);
    EXPECT_STREQ(d->names[1]->getText(), "SIGINT");
    EXPECT_TRUE(d->reset_button->isEnabled());
    EXPECT_EQ(dumpedSize(d), "550x700");
    script({
        [&] {
            if (!viewable(d->stops[1]->widget()))
                return false;
            waitFor(caughtUp);
            shot("signals");
            click(d->stops[1]->widget());
            click(d->passes[2]->widget());
            return true;
        },
        [&] {
            if (!d->stops[1]->isChecked() || d->passes[2]->isChecked())
                return false;
            click(d->ok_button->widget());
            return true;
        },
    });
    d->modal();
    EXPECT_EQ(d->accepted, 1);
    delete d;
    EXPECT_NE(rc().find("Signals dialog:no_of_signals = 3\n"
                        "Signals dialog:signals = SIGHUP;1;0;1;SIGINT;1;1;0;SIGUSR1;1;1;0;\n"),
              std::string::npos)
        << rc();
    // Position, stop, show, pass, each ended by ";", as the engine walks it.
    EXPECT_TRUE(logged("> set_signals 0;1;0;1;1;1;1;0;2;1;1;0;\n")) << log();
    EXPECT_TRUE(logged("< signals_set")) << log();
    ASSERT_NE(db_->signals(), nullptr);
    EXPECT_EQ(db_->signals()->count(), 3);

    std::string kept = rc();
    stored.reset(Signals::getsettings());
    auto *r = new Signals(nullptr, "Ruduvoz Signals");
    r->create_controls(stored.get());
    r->show();
    script({
        [&] {
            if (!viewable(r->reset_button->widget()))
                return false;
            click(r->reset_button->widget());
            return true;
        },
        [&] {
            // The engine's default table has no signal: the rows go.
            if (!r->names.empty())
                return false;
            click(r->cancel_button->widget());
            return true;
        },
    });
    r->modal();
    EXPECT_EQ(r->accepted, 0);
    delete r;
    EXPECT_TRUE(logged("> initialise_signals")) << log();
    EXPECT_TRUE(logged("< signals_initialised")) << log();
    EXPECT_EQ(rc(), kept);
}

}  // namespace
