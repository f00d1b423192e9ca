// The filter wizard's rule set on real profile files: which profile a set
// is read from, the stored form written (hand-written file lines), the
// reset, the rule editor's changes taken over, and the bytes of the
// "wiz_init", "wiz_auto_exclude_all" and "wiz_on" requests the scripted
// engine receives.
#include "fakeengine.h"
#include "linktest.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <link/client.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/language.h>
#include <navbase/profile.h>
#include <navfilters/filterwizard.h>
#include <navfilters/wizardrules.h>
#include <navfilters/wizrules.h>

#include <memory>
#include <vector>

using celvane::test::readFile;
using celvane::test::TempDir;
using fakeengine::FakeEngine;

namespace {

class WizardRules : public testing::Test {
protected:
    void SetUp() override
    {
        CreateCurrentLanguage("en", (celvane::test::sourcePath("resource") + "/").c_str(), 0);
        ASSERT_TRUE(StartGStringTables());
        user = dir.write("rc", "");
        user_handle = CreateProfile(user.c_str(), "test");
        AppInfo::set_user_profile(user.c_str());
    }
    void TearDown() override
    {
        delete appinfo;
        appinfo = nullptr;
        FreeProfile(user_handle);
        AppInfo::set_user_profile(nullptr);
        GStringTables::DestroyGStringTables();
        DestroyCurrentLanguage();
    }
    // An application's project file (its own profile) with these lines.
    void application(const std::string &lines)
    {
        delete appinfo;
        appinfo = new AppInfo;
        appinfo->new_proj(dir.write("app.PRJ", lines).c_str());
    }
    // The rule's values in the order the stored form holds them.
    static std::vector<int> values(const WizRule *r)
    {
        return {r->active, r->auto_exclude, r->value(0), r->value(1)};
    }
    TempDir dir;
    std::string user;
    int user_handle = -1;
};

TEST_F(WizardRules, AFreshUserGetsTheTablesDefaultsAndTexts)
{
    WizRules rules;
    const std::vector<int> common{1, 0, 3, 8};
    const char *names[5] = {"Repeated function", "Repeated virtual function", "Many global calls",
                            "Repeated member name", "Busy class"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(rules.rule(i), nullptr);
        EXPECT_EQ(values(rules.rule(i)), i == 4 ? (std::vector<int>{1, 0, 14, 15}) : common);
        // The user reads the texts table's name; the engine gets the kind
        // (see TheSetReachesTheEngineAsCountedTexts).
        EXPECT_STREQ(rules.rule(i)->name->text(), names[i]);
        EXPECT_STREQ(rules.rule(i)->argument_names[0], "n copies");
        EXPECT_STREQ(rules.rule(i)->argument_names[1], "total");
        EXPECT_EQ(rules.find(rules.rule(i)->name), rules.rule(i));
    }
    EXPECT_EQ(rules.rule(5), nullptr);
    EXPECT_EQ(rules.rule(-1), nullptr);
    GString other("m_insts_of_class_x");
    EXPECT_EQ(rules.find(&other), nullptr);
    // The description format takes the two numbers by position.
    GString d;
    d.gsprintf(rules.rule(0)->format, 3, 8);
    EXPECT_STREQ(d.text(), "3 or more calls to the same function out of the last 8 calls");
    EXPECT_STREQ(WizRules::getsettings(4), "m_members_from_n;1;0;14;15;");
    EXPECT_EQ(WizRules::getsettings(5), nullptr);
}

// An application keeps a set of its own only once one was saved there;
// the stored kind name is not read (the texts go by position).
TEST_F(WizardRules, TheApplicationsSetCountsOnlyOnceDefined)
{
    application("NewFWRule:0 = anything;0;1;5;9;\n");
    EXPECT_EQ(values(WizRules().rule(0)), (std::vector<int>{1, 0, 3, 8}));
    application("NewFWRule:defined = 1\nNewFWRule:0 = anything;0;1;5;9;\nNewFWRule:1 = m_vfs_from_n;1;1;;7;\n"
                "NewFWRule:2 = m_gfs_from_n;0;1;\n");
    WizRules rules;
    EXPECT_EQ(values(rules.rule(0)), (std::vector<int>{0, 1, 5, 9}));
    EXPECT_STREQ(rules.rule(0)->name->text(), "Repeated function");
    // An empty field reads 0; a value missing fields keeps the defaults.
    EXPECT_EQ(values(rules.rule(1)), (std::vector<int>{1, 1, 0, 7}));
    EXPECT_EQ(values(rules.rule(2)), (std::vector<int>{1, 0, 3, 8}));
}

TEST_F(WizardRules, SavingGoesToTheApplicationAndResetKeepsTheNumbers)
{
    application("");
    {
        WizRules rules;
        rules.rule(0)->active = 0;
        rules.rule(3)->auto_exclude = 1;
        rules.rule(4)->values[0] = 11;
        rules.savesettings();
        // In memory the rules stay; in the file every rule is active
        // again and none excludes by itself, the wizard is off.
        rules.resetsettings();
        EXPECT_EQ(values(rules.rule(0)), (std::vector<int>{0, 0, 3, 8}));
    }
    std::string app = appinfo->get_appini();
    std::string file = readFile(app);
    EXPECT_NE(file.find("NewFWRule:defined = 1\nNewFWRule:0 = m_from_n;1;0;3;8;\nNewFWRule:1 = m_vfs_from_n;1;0;3;8;\n"
                        "NewFWRule:2 = m_gfs_from_n;1;0;3;8;\nNewFWRule:3 = m_fs_from_n_cls;1;0;3;8;\n"
                        "NewFWRule:4 = m_members_from_n;1;0;11;15;\nFW:autoall = 0\nFW:on = 0\n"),
              std::string::npos)
        << file;
    EXPECT_EQ(readFile(user).find("NewFWRule"), std::string::npos) << readFile(user);
    // Another application (none here) reads the user's set.
    delete appinfo;
    appinfo = nullptr;
    EXPECT_EQ(values(WizRules().rule(4)), (std::vector<int>{1, 0, 14, 15}));
}

// The rule editor's working copy taken over: the edited number, the
// loaded one where nothing was edited, both flags.
TEST_F(WizardRules, ChangeTakesTheEditedArgumentsAndFlags)
{
    WizRules rules;
    FilterWizardArgs args;
    args.set_args(2, "n copies", 3, "total", 8);
    args.add_new(1, 20);
    args.add_new(1, 21);   // a second edit of the same argument replaces the first
    EXPECT_EQ(args.edited(), 1);
    FilterWizardRule edited(rules.rule(2)->name, rules.rule(2)->format, 0, 1, &args);
    EXPECT_STREQ(edited.description()->text(), "3 or more calls to global functions out of the last 21 calls");
    rules.rule(2)->change(&edited);
    EXPECT_EQ(values(rules.rule(2)), (std::vector<int>{0, 1, 3, 21}));
}

// The whole set goes to the engine rule by rule, then the two "FW"
// settings of the profile; the bytes written here by hand.
TEST_F(WizardRules, TheSetReachesTheEngineAsCountedTexts)
{
    celvane::test::TimeLimit limit{linktest::kFakeEngineLimit, "(talking to the scripted engine)"};
    linktest::InDir in;
    celvane::test::SocketDir run;
    ApplicationDatabase::CreateApplicationDatabase("wizard", 0, 0, 2000, 0);
    struct Gone {
        ~Gone() { ApplicationDatabase::DestroyApplicationDatabase(); }
    } gone;
    ApplicationDatabase &db = *ApplicationDatabase::ApplBase();
    FakeEngine e(run.path(), getpid());
    std::vector<std::string> sent;
    db.vizo()->get_client()->createSockets(run.path().c_str());
    e.run([&](FakeEngine &f) {
        for (int i = 0; i < 5; ++i)
            f.answerNext(sent, "wiz_initted");
        f.answerNext(sent, "wiz_auto_excluded_all");
        f.answerNext(sent, "wiz_is_on");
    });
    ASSERT_EQ(db.vizo()->get_client()->openSockets(0), 1);
    db.set_application_kind(3);
    db.application_loaded();
    WriteQRKPrivateProfileString("FW", "autoall", "1", user.c_str());
    WizRules rules;
    rules.rule(0)->values[0] = 5;
    update_filter_wizard(&rules);
    e.join();
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0], "wiz_init=000008;m_from_n;1;0;000066;%1#d or more calls to the same function out of the "
                       "last %2#d calls;000020;Exclude the function;5;8;");
    EXPECT_EQ(sent[4].substr(0, 34), "wiz_init=000016;m_members_from_n;1");
    EXPECT_EQ(sent[4].substr(sent[4].size() - 7), ";14;15;");
    // "FW" "on" is absent: on.
    EXPECT_EQ(sent[5], "wiz_auto_exclude_all=1;");
    EXPECT_EQ(sent[6], "wiz_on=1;");
}

}  // namespace
