// The general preferences' getters and the signal table's stored form on
// real profile files: defaults, the editor setting's parts, twins that cut
// a value and twins that are no length, the move of make and the source
// path into the application's profile (only when it has one), the
// terminal default, and the signal table read, cut and written.
#include <appstate/appinfo.h>
#include <appstate/settings.h>
#include <celvane/testsupport.h>
#include <gtest/gtest.h>
#include <navbase/profile.h>
#include <prefs/preferences.h>
#include <prefs/signals.h>

#include <memory>
#include <string>

using celvane::test::readFile;
using celvane::test::TempDir;

namespace {

class GeneralPrefs : public testing::Test {
protected:
    void TearDown() override
    {
        delete appinfo;
        appinfo = nullptr;
        if (user_handle >= 0)
            FreeProfile(user_handle);
        AppInfo::set_user_profile(nullptr);
    }
    void user(const std::string &lines)
    {
        user_path = dir.write("rc", lines);
        user_handle = CreateProfile(user_path.c_str(), "test");
        AppInfo::set_user_profile(user_path.c_str());
    }
    void application(const std::string &lines)
    {
        appinfo = new AppInfo;
        appinfo->new_proj(dir.write("app.PRJ", lines).c_str());
    }
    TempDir dir;
    std::string user_path;
    int user_handle = -1;
};

TEST_F(GeneralPrefs, NoKeysGiveTheDefaults)
{
    user("");
    EXPECT_EQ(Preferences::get_no_of_messages_to_keep(), 20000);
    EXPECT_STREQ(Preferences::get_editor(), "");
    EXPECT_EQ(Preferences::get_editor_requires_term(), 0);
    EXPECT_EQ(Preferences::get_make_requires_term(), 1);
    // No Solaris here: the terminal that exists.
    EXPECT_STREQ(Preferences::defaultTerm(), "xterm");
    EXPECT_STREQ(Preferences::get_editor_term(), "xterm");
    EXPECT_STREQ(Preferences::get_make_term(), "xterm");
    EXPECT_STREQ(Preferences::get_app_term(), "xterm");
    EXPECT_STREQ(Preferences::get_editor_term_params(), "-geometry 80x60+0-0");
    EXPECT_STREQ(Preferences::get_make_term_params(), "-sb -geometry 80x24-0+0");
    EXPECT_STREQ(Preferences::get_app_term_params(), "-sb -geometry 80x24-0+0");
    EXPECT_STREQ(Preferences::get_make(), "");
    Preferences::get_environment();
    EXPECT_EQ(Preferences::envline, "");
    int x = 0, y = 0;
    Preferences::getsize(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
}

TEST_F(GeneralPrefs, MessagesToKeep)
{
    struct Case {
        const char *lines;
        int kept;
    } cases[] = {
        {"Preferences dialog:messages_to_keep = 10\n", 50},
        {"Preferences dialog:messages_to_keep = 300\n", 300},
        {"Preferences dialog:keep_all_messages = 1\nPreferences dialog:messages_to_keep = 300\n", 0},
    };
    for (const Case &c : cases) {
        user(c.lines);
        EXPECT_EQ(Preferences::get_no_of_messages_to_keep(), c.kept) << c.lines;
        FreeProfile(user_handle);
        user_handle = -1;
    }
}

TEST_F(GeneralPrefs, TheEditorSettingAndItsTwin)
{
    struct Case {
        const char *setting, *editor, *pre, *post;
    } cases[] = {
        {"vi +%LINE", "vi", "+", " "},
        {"xed %LINE -n", "xed", " ", " -n"},
        {"gvim", "gvim", "", ""},
        {"emacs -nw", "emacs -nw", "", ""},
    };
    for (const Case &c : cases) {
        Preferences::parse_editor(c.setting);
        EXPECT_EQ(Preferences::editor, c.editor) << c.setting;
        EXPECT_EQ(Preferences::pre_line_specifier, c.pre) << c.setting;
        EXPECT_EQ(Preferences::post_line_specifier, c.post) << c.setting;
    }
    // The twin cuts a longer value; a twin that is absent or no length is
    // a hint taken for nothing, and a huge one sizes nothing.
    struct Twin {
        const char *twin;
        const char *editor;
    } twins[] = {{"4", "long"},   {"-7", "longtext"}, {"2147483647", "longtext"},
                 {"many", "longtext"}, {nullptr, "longtext"}};
    for (const Twin &t : twins) {
        std::string lines = "Preferences dialog:editor = longtext\n";
        if (t.twin)
            lines = std::string("Preferences dialog:editor_length = ") + t.twin + "\n" + lines;
        user(lines);
        EXPECT_STREQ(Preferences::get_editor(), t.editor) << (t.twin ? t.twin : "no twin");
        FreeProfile(user_handle);
        user_handle = -1;
    }
}

// An older navigator kept make and the source path in the user's profile:
// with an application profile they move there, and both files are
// written; without one they stay where they are.
TEST_F(GeneralPrefs, MakeAndTheSourcePathMoveOnlyIntoAnApplicationsProfile)
{
    user("Preferences dialog:make_length = 5\nPreferences dialog:make = gmake\n"
         "Preferences dialog:path_length = 9\nPreferences dialog:ls_path = /src;/inc\n");
    EXPECT_STREQ(Preferences::get_make(), "gmake");
    Preferences::get_environment();
    EXPECT_EQ(Preferences::envline, "/src;/inc");
    // Nothing was moved, nothing lost.
    EXPECT_STREQ(Preferences::get_make(), "gmake");
    FlushProfile(user_path.c_str());
    EXPECT_NE(readFile(user_path).find("Preferences dialog:make = gmake\n"), std::string::npos);

    application("");
    EXPECT_STREQ(Preferences::get_make(), "gmake");
    Preferences::get_environment();
    EXPECT_EQ(Preferences::envline, "/src;/inc");
    std::string app = readFile(appinfo->get_appini()), rc = readFile(user_path);
    EXPECT_NE(app.find("Preferences dialog:make_length = 5\nPreferences dialog:make = gmake\n"), std::string::npos)
        << app;
    EXPECT_NE(app.find("Preferences dialog:path_length = 9\nPreferences dialog:ls_path = /src;/inc\n"),
              std::string::npos)
        << app;
    EXPECT_NE(rc.find("Preferences dialog:make_length = 0\nPreferences dialog:make = \n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("Preferences dialog:path_length = 0\nPreferences dialog:ls_path = \n"), std::string::npos) << rc;
    // Read again: from the application's profile.
    EXPECT_STREQ(Preferences::get_make(), "gmake");
}

TEST_F(GeneralPrefs, DialogSizesByShades)
{
    struct Case {
        int flags, height;
    } cases[] = {{0x37, 655}, {4, 225}, {12, 375}, {0x3f, 805}, {0, 75}};
    for (const Case &c : cases)
        EXPECT_EQ(Preferences::PrefHeight(c.flags), c.height) << c.flags;
    EXPECT_EQ(Preferences::PrefWidth(), 400);
}

// ---------------------------------------------------------------- signals

std::string entries(ApplicationSignals *t)
{
    std::string out;
    for (int i = 0; t && i < t->count(); ++i) {
        const ApplicationSignal *s = t->signal(i);
        out += s ? std::string(s->nameD) + ":" + std::to_string(s->stopD) + std::to_string(s->showD) +
                       std::to_string(s->passD) + " "
                 : std::string("- ");
    }
    return out;
}

TEST_F(GeneralPrefs, TheSignalTableFromTheApplicationsProfile)
{
    user("Signals dialog:no_of_signals = 1\nSignals dialog:signals = SIGUSR1;1;1;1;\n");
    application("Signals dialog:no_of_signals = 2\nSignals dialog:signals = SIGHUP;1;0;1;SIGINT;0;1;0;\n");
    std::unique_ptr<ApplicationSignals> t(Signals::getsettings());
    EXPECT_EQ(entries(t.get()), "SIGHUP:101 SIGINT:010 ");
    // Written back: the same text, to the application's profile.
    t->signal(1)->stopD = 1;
    Signals::savesettings(t.get());
    EXPECT_NE(readFile(appinfo->get_appini())
                  .find("Signals dialog:no_of_signals = 2\nSignals dialog:signals = SIGHUP;1;0;1;SIGINT;1;1;0;\n"),
              std::string::npos)
        << readFile(appinfo->get_appini());
}

TEST_F(GeneralPrefs, SignalTextsThatAreNoWholeTable)
{
    struct Case {
        const char *count, *text, *entries;
    } cases[] = {
        {nullptr, "SIGHUP;1;0;1;", nullptr},
        {"0", "SIGHUP;1;0;1;", nullptr},
        // A count no system has is no table, and sizes nothing.
        {"2000000000", "SIGHUP;1;0;1;", nullptr},
        {"-3", "SIGHUP;1;0;1;", nullptr},
        // Fewer entries than the count: the places after stay empty.
        {"3", "SIGHUP;1;0;1;SIGINT;0;1", "SIGHUP:101 - - "},
        {"1", "SIGHUP;1;0;1;SIGINT;0;1;0;", "SIGHUP:101 "},
    };
    for (const Case &c : cases) {
        std::string lines = std::string("Signals dialog:signals = ") + c.text + "\n";
        if (c.count)
            lines += std::string("Signals dialog:no_of_signals = ") + c.count + "\n";
        user(lines);
        std::unique_ptr<ApplicationSignals> t(Signals::getsettings());
        if (!c.entries)
            EXPECT_EQ(t, nullptr) << c.count;
        else
            EXPECT_EQ(entries(t.get()), c.entries) << c.count;
        FreeProfile(user_handle);
        user_handle = -1;
    }
    // A table cut short is written with its whole entries only.
    std::unique_ptr<ApplicationSignals> t(Signals::parse(3, "SIGHUP;1;0;1;SIGINT;0;1"));
    int n = 0;
    EXPECT_EQ(Signals::format(t.get(), &n), "SIGHUP;1;0;1;");
    EXPECT_EQ(n, 1);
}

TEST_F(GeneralPrefs, ALongSignalTextIsCutAtItsCount)
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "SIGNAL_WITH_A_RATHER_LONG_NAME_" + std::to_string(i) + "_PADDED_TO_MAKE_IT_LONGER_THAN_ONE_HUNDRED_"
                "AND_TWENTY_EIGHT_CHARACTERS_ALL_TOLD_IN_THE_END;1;1;1;";
    user("Signals dialog:no_of_signals = 1\nSignals dialog:signals = " + text + "\n");
    std::unique_ptr<ApplicationSignals> t(Signals::getsettings());
    // 127 characters hold no whole entry of these.
    EXPECT_EQ(entries(t.get()), "- ");
}

}  // namespace
