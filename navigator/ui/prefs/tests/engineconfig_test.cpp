// The engine configuration keys on real profile files: the readers'
// defaults and overlays, what the Preferences dialog's writer stores, and
// the "configure" request a profile leads to, against hand-written bytes.
#include "linktest.h"

#include <appstate/settings.h>
#include <link/vizo.h>
#include <navbase/profile.h>
#include <prefs/engineconfig.h>

#include <memory>
#include <vector>

namespace {

using celvane::test::TempDir;

// Gives each test its own directory and open profiles. The destructor body runs before the members
// are destroyed, so the profiles are released while their directory still exists.
class EngineKeys : public testing::Test {
protected:
    ~EngineKeys() override
    {
        for (int h : handles)
            FreeProfile(h);
    }
    // Writes the file first and then opens it as a profile; the handle is kept for the destructor.
    // The returned path is what the readers take.
    std::string profile(const std::string &name, const std::string &lines)
    {
        std::string path = dir.write(name, lines);
        handles.push_back(CreateProfile(path.c_str(), "test"));
        return path;
    }
    std::unique_ptr<ApplicationConfig> config(const std::string &app, const std::string &user)
    {
        // The caller owns the record that get_config returns, hence the unique_ptr.
        return std::unique_ptr<ApplicationConfig>(EngineConfig::get_config(app.c_str(), user.c_str()));
    }
    TempDir dir;
    std::vector<int> handles;
};

// The fields in their record order, for comparing whole records.
std::vector<short> fields(const ApplicationConfig &c)
{
    // The tests address entries by position: 7 is break_dwa, 9 is ExFC and 24 is RefLevel, out of
    // 26. A field added in the middle shifts those numbers.
    return {c.hidden, c.string, c.aggregate, c.base, c.ptr_val, c.break_ptr, c.break_dwc, c.break_dwa, c.show_struct,
            c.ExFC,   c.ExFD,   c.ExFM,      c.ExFG, c.ExOH,    c.ExOA,      c.ExOS,      c.ExOT,      c.ExOB,
            c.ExOAG,  c.SOasi,  c.SOsix,     c.SOani, c.LRef,   c.MovRefOnDel, c.RefLevel, c.spare};
}

TEST_F(EngineKeys, EmptyProfilesGiveTheProfileDefaults)
{
    std::string app = profile("app.PRJ", ""), user = profile("rc", "");
    auto c = config(app, user);
    EXPECT_EQ(fields(*c), (std::vector<short>{0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1,
                                              1, 0}));
    // A fresh record differs only in stopping on deleted-while-active.
    std::vector<short> fresh = fields(ApplicationConfig()), read = fields(*c);
    // Clears break_dwa, the one field in which the two records differ, so that the rest can be
    // compared as a whole.
    read[7] = 0;
    EXPECT_EQ(fresh, read);
    // ExOB and ExOAG are 0 in this record, so those two being off does not count as filtering.
    EXPECT_EQ(c->filtering_on(), 0);
}

TEST_F(EngineKeys, AppConfigOverlaysOnlyZeroOrOne)
{
    std::string app = profile("app.PRJ", "Preferences dialog:ExFC = 0\nPreferences dialog:hidden = 5\n"
                                         "Preferences dialog:SOasi = 1\n");
    std::string user = profile("rc", "Preferences dialog:RefLevel = 3\nPreferences dialog:ExFD = 0\n");
    ApplicationConfig base;
    // Two values unlike the defaults, with no line in either profile, show that the overlay keeps
    // what the base record holds.
    base.aggregate = 1;
    base.ExOB = 1;
    std::unique_ptr<ApplicationConfig> c(EngineConfig::get_app_config(&base, app.c_str(), user.c_str()));
    std::vector<short> expected = fields(base);
    expected[9] = 0;    // ExFC from the application's profile
    expected[24] = 3;   // RefLevel from the user's
    EXPECT_EQ(fields(*c), expected);   // hidden=5 ignored, SOasi only from the user's, ExFD not
    // The plain reader stores what it reads.
    auto plain = config(app, user);
    EXPECT_EQ(plain->hidden, 5);
    EXPECT_EQ(plain->ExFC, 0);
    // The 1 in the application's profile has no effect here either: the key is looked up in the
    // user's profile, which lacks it, and the default 0 applies.
    EXPECT_EQ(plain->SOasi, 0);
    EXPECT_EQ(plain->filtering_on(), 1);
}

TEST_F(EngineKeys, DialogWriterStoresEighteenSwitches)
{
    std::string app = profile("app.PRJ", "");
    ApplicationConfig c;
    c.hidden = 7;   // any non-zero is "1"
    c.ExOT = 0;
    // show_struct and RefLevel are given values unlike their defaults, yet neither appears in the
    // expected file: the writer leaves both out.
    c.show_struct = 1;
    c.RefLevel = 4;
    EngineConfig::save_config_settings(c, app.c_str());
    // The file is read back only after the flush, so the comparison sees the writer's finished
    // output.
    ASSERT_EQ(FlushProfile(app.c_str()), 0);
    EXPECT_EQ(linktest::readFile(app),
              "Preferences dialog:hidden = 1\nPreferences dialog:string = 0\nPreferences dialog:aggregate = 0\n"
              "Preferences dialog:base = 0\nPreferences dialog:ExFC = 1\nPreferences dialog:ExFD = 1\n"
              "Preferences dialog:ExFM = 1\nPreferences dialog:ExFG = 1\nPreferences dialog:ExOH = 1\n"
              "Preferences dialog:ExOA = 1\nPreferences dialog:ExOS = 1\nPreferences dialog:ExOT = 0\n"
              "Preferences dialog:ExOAG = 0\nPreferences dialog:ExOB = 0\nPreferences dialog:ptr_val = 0\n"
              "Preferences dialog:break_ptr = 0\nPreferences dialog:break_dwc = 0\nPreferences dialog:break_dwa = 0\n");
}

// From the profile lines to the bytes of the request the engine gets.
TEST_F(EngineKeys, ConfigurePayloadFromProfiles)
{
    linktest::InDir run;
    VizoInterface v(0, 0, 2000);
    v.get_client()->createSockets(run.path().c_str());
    struct Case {
        const char *name, *app, *user, *payload;
    };
    // The Ex switches go out inverted: ExFC 1 is sent as off, and ExFG 0 in the second case as on.
    // The others go out as they stand, so base 1 gives BaseExpand,on. ShowStructs is on in both
    // cases, although show_struct is 0 in the first and 1 in the second. The second case also
    // takes RefLevel, SOsix and LRef from the user's profile.
    const Case cases[] = {
        {"defaults", "", "",
         "[HiddenArguments,off,StringArgExpand,off,AggrExpand,off,BaseExpand,off,ExOAG,on,ExOB,on,ExFC,off,"
         "ExFD,off,ExFM,off,ExFG,off,ExOH,off,ExOA,off,ExOS,off,ExOT,off,ObjectPtrValidation,off,"
         "BreakOnInvalid,off,BreakOnDWC,off,BreakOnDWA,on,SO_ASI,off,SO_SIX,on,SO_ANI,on,LRef,on,"
         "MovRefOnDel,on,RefLevel,1,ShowStructs,on]"},
        {"switched",
         "Preferences dialog:ExOB = 1\nPreferences dialog:show_struct = 1\nPreferences dialog:ExFG = 0\n"
         "Preferences dialog:base = 1\nPreferences dialog:break_dwa = 0\n",
         "Preferences dialog:RefLevel = 3\nPreferences dialog:SOsix = 0\nPreferences dialog:LRef = 0\n",
         "[HiddenArguments,off,StringArgExpand,off,AggrExpand,off,BaseExpand,on,ExOAG,on,ExOB,off,ExFC,off,"
         "ExFD,off,ExFM,off,ExFG,on,ExOH,off,ExOA,off,ExOS,off,ExOT,off,ObjectPtrValidation,off,"
         "BreakOnInvalid,off,BreakOnDWC,off,BreakOnDWA,off,SO_ASI,off,SO_SIX,off,SO_ANI,on,LRef,off,"
         "MovRefOnDel,on,RefLevel,3,ShowStructs,on]"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The case name goes into both file names, because the profiles of earlier cases stay open
        // until the fixture is destroyed.
        std::string app = profile(std::string(k.name) + ".PRJ", k.app);
        std::string user = profile(std::string(k.name) + ".rc", k.user);
        auto c = config(app, user);
        v.SetConfig(c.get());
        // Both checks are EXPECT, so a mismatch in one case is reported under its name and the
        // next case still runs.
        EXPECT_STREQ(v.get_message(), "configure");
        EXPECT_EQ(linktest::payloadOf(v), k.payload);
    }
}

}  // namespace
