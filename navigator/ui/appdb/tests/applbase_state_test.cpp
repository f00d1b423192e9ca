// The application database's own state without an engine: the message
// cache and its counts, run state, thread and cluster settings with their
// colours, engine options, signals and hidden items, the per-application
// files and the version text.
#include "linktest.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/version.h>
#include <model/apdmsg.h>
#include <navbase/profile.h>

#include <cstdlib>
#include <regex>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

class ApplState : public testing::Test {
protected:
    ApplState() : db("state", 0, 0, 2000, 0) {}
    linktest::InDir dir;
    ApplicationDatabase db;
};

int count_firing(void *data, va_list)
{
    ++*static_cast<int *>(data);
    return 0;
}

TEST_F(ApplState, AFreshDatabaseIsStoppedWithNothingAsked)
{
    EXPECT_EQ(db.stopped(), 1);
    EXPECT_EQ(db.run_kind(), -1);
    EXPECT_TRUE(db.stepped());
    EXPECT_EQ(db.class_hierarchy_stale(), 1);
    EXPECT_EQ(db.message_slots(), 1001);
    EXPECT_EQ(db.terminated() + db.abort_requested() + db.exception_seen() + db.source_tracing(), 0);
    EXPECT_EQ(db.title(), "state");
    // Nothing loaded: the commands that need an executable send nothing.
    EXPECT_EQ(db.MonitorDump(), 0);
}

// One object under every name: a database made by its maker, as a test
// or a tool makes one, is ApplBase, the class's ApplBase() and the model's
// store alike; DestroyApplicationDatabase deletes only the one
// CreateApplicationDatabase made, and each name lets go of the object it
// named when that object goes.
TEST(ApplBaseNames, EveryNameReachesTheOneLiveDatabase)
{
    linktest::InDir dir;
    {
        ApplicationDatabase mine("mine", 0, 0, 2000, 0);
        EXPECT_EQ(ApplicationDatabase::ApplBase(), &mine);
        EXPECT_EQ(ApplBase, static_cast<ApplicationDatabaseIf *>(&mine));
        EXPECT_EQ(apd_store(), static_cast<ApdStore *>(&mine));
        ApplicationDatabase::DestroyApplicationDatabase();   // not its own: kept
        EXPECT_EQ(ApplicationDatabase::ApplBase(), &mine);
        EXPECT_EQ(ApplicationDatabase::ApplBase()->title(), "mine");
    }
    EXPECT_EQ(ApplicationDatabase::ApplBase(), nullptr);
    EXPECT_EQ(ApplBase, nullptr);
    EXPECT_EQ(apd_store(), nullptr);

    ApplicationDatabase::CreateApplicationDatabase("made", 0, 0, 2000, 0);
    ASSERT_NE(ApplicationDatabase::ApplBase(), nullptr);
    EXPECT_EQ(ApplicationDatabase::ApplBase()->title(), "made");
    EXPECT_EQ(apd_store(), static_cast<ApdStore *>(ApplicationDatabase::ApplBase()));
    ApplicationDatabase::DestroyApplicationDatabase();
    EXPECT_EQ(ApplicationDatabase::ApplBase(), nullptr);
    EXPECT_EQ(apd_store(), nullptr);
}

// Slots follow the ids: 1001 fits, 1002 adds one slot, 5000 jumps to
// 1000 slots beyond its own; every other slot answers the dud handle.
TEST_F(ApplState, TheMessageCacheGrowsByTheRule)
{
    struct Row {
        long long id;
        int slots;
    };
    for (Row r : {Row{1001, 1001}, Row{1002, 1002}, Row{5000, 6000}}) {
        db.add_message(Sp<ApdMessage>(r.id, APD_CALL), 0);
        EXPECT_EQ(db.message_slots(), r.slots) << r.id;
        EXPECT_EQ(db.message_slot(int(r.id - 1)).id(), r.id);
    }
    EXPECT_EQ(db.message_slot(4998).id(), -1);
    EXPECT_EQ(db.message_slot(5999).id(), -1);
    db.add_message(Sp<ApdMessage>(0, APD_CALL), 0);
    EXPECT_TRUE(dir.faulted("add message -1"));
    // Beyond the total count: a fault line and a handle that binds nothing.
    EXPECT_EQ(db.messageAt(0).id(), -1);
    Sp<ApdMessage> beyond = db.messageAt(1);
    EXPECT_EQ(beyond.type(), 0);
    EXPECT_TRUE(dir.faulted("message 1 0 6000"));
    db.delete_message(77);
    EXPECT_EQ(db.deleted_no_of_messages(), 1);
}

TEST_F(ApplState, StopFiresOnceAndContextsWrap)
{
    int halted = 0;
    db.callbacks().Register(kTrigHalted, count_firing, &halted);
    db.set_halted(false);
    db.stop();
    db.stop();
    EXPECT_EQ(halted, 1);
    // A pause while replaying asks no view whether to delay.
    int asked = 0;
    db.callbacks().Register(kTrigPause, count_firing, &asked);
    db.start_replay();
    db.set_halted(false);
    db.set_running(true);
    db.pause_run();
    EXPECT_EQ(asked, 0);
    for (int i = 0; i < 3; ++i)
        db.change_context();
    EXPECT_EQ(db.context(), 3);
}

TEST_F(ApplState, ThreadSettingsNumberAndColourThemselves)
{
    int added = 0;
    db.callbacks().Register(kTrigThreadAdded, count_firing, &added);
    db.add_thread(Sp<ApdThread>(0x2a, APD_THREAD));
    db.add_thread(Sp<ApdThread>(0x2a, APD_THREAD));
    EXPECT_EQ(db.no_of_threads(), 1);
    EXPECT_EQ(added, 1);
    ApplicationThread *t = db.threadAt(0);
    EXPECT_STREQ(t->default_colour(), "black");
    ApplicationThread twelve(Sp<ApdThread>(1, APD_THREAD), 12);
    EXPECT_STREQ(twelve.default_colour(), "red");
    EXPECT_STREQ(ApplicationThread::colour_str(15), "white");
    EXPECT_STREQ(ApplicationThread::colour_str(16), "black");
    EXPECT_TRUE(dir.faulted("Invalid colour number for thread: 16"));

    // Colours: what is refused leaves the previous colour whole.
    struct Row {
        std::string name;
        int taken;
        const char *kept;
    };
    const std::vector<Row> rows = {
        {"#00ff00", 1, "#00ff00"}, {"#0f0", 0, "#00ff00"},          {"#00ff0g", 0, "#00ff00"},
        {std::string(256, 'a'), 0, "#00ff00"},                     {"no such colour at all", 0, "#00ff00"},
        {"#FF8000", 1, "#FF8000"}, {"", 1, ""},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(t->set_colour(r.name.c_str()), r.taken) << r.name.size();
        EXPECT_STREQ(t->get_colour_name(), r.kept);
        if (r.taken && r.name == "#00ff00") {
            EXPECT_EQ((std::vector<int>{t->red(), t->green(), t->blue()}), (std::vector<int>{0, 255, 0}));
        }
    }
    EXPECT_STREQ(ApplicationThread::add_thread_specifier("def", "x"), "x");
    EXPECT_STREQ(ApplicationThread::add_thread_specifier("7", "x"), "7:x");
    ApplicationThread::set_show_thread_specifier(0);
    EXPECT_STREQ(ApplicationThread::add_thread_specifier("7", "x"), "x");
    ApplicationThread::set_show_thread_specifier(1);

    db.clear_all();
    db.add_thread(Sp<ApdThread>(0x2b, APD_THREAD));
    EXPECT_STREQ(db.threadAt(0)->number(), "0");
}

TEST_F(ApplState, ClusterSettingsColourByIdAndScreen)
{
    new Pio(new ApdCluster("Shapes", 1, 17));
    ApplicationCluster::set_monochrome(0);
    ApplicationCluster colour(Sp<ApdCluster>(17, APD_CLUSTER));
    EXPECT_STREQ(colour.get_colour_name(), "green");
    ApplicationCluster::set_monochrome(1);
    ApplicationCluster grey(Sp<ApdCluster>(17, APD_CLUSTER));
    EXPECT_STREQ(ApplicationCluster::clusters_greys_str(grey.clusterNoD), "grey");
    ApplicationCluster::set_monochrome(-1);
    EXPECT_STREQ(ApplicationCluster::colour_str(15), "red");
    EXPECT_STREQ(ApplicationCluster::clusters_greys_str(5), "white");

    db.add_cluster(Sp<ApdCluster>(17, APD_CLUSTER));
    ApplicationCluster *kept = db.clusterAt(0);
    db.add_cluster(Sp<ApdCluster>(17, APD_CLUSTER));
    EXPECT_EQ(db.no_of_clusters(), 1);
    EXPECT_EQ(db.get_cluster(Sp<ApdCluster>(17, APD_CLUSTER)), kept);
    EXPECT_EQ(db.add_cluster(&colour), 0);   // one of that cluster is there
    db.remove_cluster(Sp<ApdCluster>(17, APD_CLUSTER));
    EXPECT_EQ(db.no_of_clusters(), 0);
    EXPECT_EQ(ApplicationCluster().addApdCluster("x", "A"), 0) << "no \";\": no names";
}

TEST_F(ApplState, OptionsSignalsAndHiddenItems)
{
    ApplicationConfig c;
    EXPECT_EQ(c.filtering_on(), 0);
    c.ExOB = 1;
    EXPECT_EQ(c.filtering_on(), 1);
    ApplicationConfig d;
    d.ExFC = 0;
    EXPECT_EQ(d.filtering_on(), 1);

    auto *table = new ApplicationSignals(5);
    table->set(new ApplicationSignal("SIGINT", 1, 1, 0), 2);
    EXPECT_EQ(db.ApplSetSignals(table), 5);   // nothing loaded: kept, not sent
    EXPECT_EQ(db.ApplSetSignals(table), 5);   // the same table again is not freed
    ApplicationSignals copy(db.signals());
    ASSERT_NE(copy.signal(2), nullptr);
    EXPECT_STREQ(copy.signal(2)->nameD, "SIGINT");
    EXPECT_NE(copy.signal(2), table->signal(2));
    EXPECT_EQ(ApplicationSignals(0).count(), 0);

    HiddenObject branch(0, "A", "a", 2, 1);
    char *text = branch.description();
    EXPECT_STREQ(text, "Object Branch a (Class A Instance 2)");
    free(text);
    HiddenClass cls(1, "A");
    text = cls.description();
    EXPECT_STREQ(text, "Class A");
    free(text);
}

// The "no object" and "no message" tests, and the global object before a
// run made one.
TEST_F(ApplState, DudHandlesAndTheGlobalObject)
{
    EXPECT_TRUE(db.is_dud_object_smart_pointer(Sp<ApdObject>(-1, -1)));
    EXPECT_FALSE(db.is_dud_object_smart_pointer(Sp<ApdObject>(5, APD_OBJECT)));
    // A message handle counts as dud until it is bound.
    EXPECT_TRUE(db.is_dud_message_smart_pointer(Sp<ApdCallMessage>(5, APD_CALL)));
    Pio *p = new Pio(new ApdCallMessage(Sp<ApdThread>(), 1, 0, Sp<ApdObject>(), Sp<ApdObject>(), Sp<ApdFunction>(),
                                        Sp<ApdReturnMessage>(), "m", nullptr, 5, APD_CALL));
    EXPECT_FALSE(db.is_dud_message_smart_pointer(Sp<ApdCallMessage>(5, APD_CALL, p)));
    EXPECT_EQ(db.is_global_object_id(Sp<ApdObject>(0, APD_OBJECT)), 1);
    db.set_global_replay_object_id(nullptr);
    EXPECT_EQ(db.global_replay_object_id(), 0);
}

// Per-application files: named beside the executable, or in the directory
// the user's profile names for it (or for every program, "*"); a project
// is its own settings file. Closing flushes what was written.
TEST_F(ApplState, PerApplicationFilesAndTheirProfiles)
{
    std::string profile = dir.path() + "/user.rc";
    linktest::writeFile(profile, "ExeDirectory:prog=/tmp/s\nExeDirectory:*=/var/s\n");
    int h = CreateProfile(profile.c_str(), "test");
    ASSERT_GE(h, 0);
    AppInfo::set_user_profile(profile.c_str());
    AppInfo info;
    struct Row {
        const char *name;
        const char *ini, *bmp, *appname;
    };
    for (Row r : {Row{"/usr/bin/prog", "/tmp/s/prog.LNI", "/tmp/s/prog.BMF", "prog"},
                  Row{"/usr/bin/other", "/var/s/other.LNI", "/var/s/other.BMF", "other"}}) {
        info.new_app(r.name);
        EXPECT_STREQ(info.get_appini(), r.ini);
        EXPECT_STREQ(info.get_bmp_file(), r.bmp);
        EXPECT_STREQ(info.get_appname(), r.appname);
        EXPECT_STREQ(info.get_fullappname(), r.name);
    }
    info.clear_info();
    FreeProfile(h);
    AppInfo::set_user_profile(nullptr);

    // Beside the program, in the working directory here.
    info.new_app("prog");
    EXPECT_STREQ(info.get_appini(), "prog.LNI");
    EXPECT_STREQ(info.get_rgb_file(), "prog.RGB");
    EXPECT_GE(info.ini_handle(), 0);
    WriteQRKPrivateProfileString("DS", "ldir", "/home/u/src", info.get_appini());
    info.new_app("prog");   // closing flushes: the setting survives
    char value[64];
    GetQRKPrivateProfileString("DS", "ldir", "", value, sizeof value, info.get_appini());
    EXPECT_STREQ(value, "/home/u/src");
    info.new_proj((dir.path() + "/p.PRJ").c_str());
    EXPECT_EQ(info.get_appini(), dir.path() + "/p.PRJ");
    EXPECT_EQ(info.get_bmp_file(), nullptr);
    EXPECT_EQ(info.bmf_handle(), -1);
    info.clear_info();
    EXPECT_EQ(info.get_appini(), nullptr);
    EXPECT_EQ(info.get_mode(), 1);
}

// The text names the platform the program was built for and the build's
// date and time.
TEST(VersionText, NamesTheBuildPlatformDateAndTime)
{
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    std::string text = vizo_version_string();
    std::string want = std::string("Version V1_0_1Ruduvoz for ") + u.sysname + " " + u.machine + " [";
    EXPECT_EQ(text.substr(0, want.size()), want);
    EXPECT_TRUE(std::regex_match(text.substr(want.size()),
                                 std::regex("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\]\n")))
        << text;
}

}  // namespace
