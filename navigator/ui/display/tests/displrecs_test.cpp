// Cluster and thread display settings read from and written to a real
// application profile, with values short, malformed and out of range.
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <appstate/appinfo.h>
#include <appdb/apthread.h>
#include <navbase/profile.h>
#include <navdisplay/displrecs.h>
#include <views/vdraw.h>

#include "intempdir.h"

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using celvane::test::readFile;
using celvane::test::TempDir;

class DisplayRecords : public InTempDir {
protected:
    void TearDown() override
    {
        delete appinfo;
        appinfo = nullptr;
        InTempDir::TearDown();
    }
    void open(const std::string &lni)
    {
        dir_.write("app.LNI", lni);
        appinfo = new AppInfo;
        appinfo->new_app(dir_.file("app").c_str());
    }
};

TEST_F(DisplayRecords, ClusterValuesShortMalformedAndOutOfRange)
{
    struct Case {
        const char *value;
        int fref, tree, obj, number;
        bool fault;
    } cases[] = {
        {"0;1;0;12;", 0, 1, 0, 12, false},
        {"1;1;1;15;", 1, 1, 1, 14, true},   // out of range: the nearest colour
        {"1;1;1;7x;", 1, 1, 1, 0, true},    // trailing characters: 0
        {"10;1;1;3;", 1, 1, 1, 0, true},    // fixed positions: the flags read "1", ";", ";"; the number is empty
        {"0", 0, 1, 1, 9, false},           // short: the missing flags keep their defaults
        {"1;0", 1, 0, 1, 9, false},
        {"1;1;1;4", 1, 1, 1, 9, false},     // no ';' after the number: nothing more
        {"", 1, 1, 1, 9, false},
    };
    for (const Case &c : cases) {
        ApplicationCluster s;
        s.clusterNoD = 9;
        std::string before = faults();
        // An exact copy on the heap: a read past the value's end is an
        // overflow the address-sanitised build of this test reports.
        std::vector<char> exact(c.value, c.value + strlen(c.value) + 1);
        Cluster::parse(exact.data(), &s);
        EXPECT_EQ(s.showInFrefViewD, c.fref) << c.value;
        EXPECT_EQ(s.showInTreeViewD, c.tree) << c.value;
        EXPECT_EQ(s.showInObjViewD, c.obj) << c.value;
        EXPECT_EQ(s.clusterNoD, c.number) << c.value;
        EXPECT_EQ(faults().size() > before.size(), c.fault) << c.value;
        if (c.fault) {
            EXPECT_NE(faults().find("Invalid cluster number", before.size()), std::string::npos);
        }
    }
}

TEST_F(DisplayRecords, ThreadFlagsShortValuesKeepTheirDefaults)
{
    struct Case {
        const char *value;
        int flags[6];
    } cases[] = {
        {"1;0;1;1;1;1;", {1, 0, 1, 1, 1, 1}},
        {"0;0;0;0;0;0;", {0, 0, 0, 0, 0, 0}},
        {"0;0", {0, 0, 1, 1, 1, 1}},
        {"1;1;1;1;1;0", {1, 1, 1, 1, 1, 0}},
        {"", {1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        ApplicationThread t;
        for (auto set : {&ApplicationThread::set_frefview_setting, &ApplicationThread::set_treeview_setting,
                         &ApplicationThread::set_objview_setting, &ApplicationThread::set_msgview_setting,
                         &ApplicationThread::set_stackview_setting, &ApplicationThread::set_fullstackview_setting})
            (t.*set)(1);
        std::vector<char> exact(c.value, c.value + strlen(c.value) + 1);
        Thread::parse_flags(exact.data(), &t);
        int got[6] = {t.frefview_setting(), t.treeview_setting(),  t.objview_setting(),
                      t.msgview_setting(),  t.stackview_setting(), t.fullstackview_setting()};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(got[i], c.flags[i]) << c.value << " flag " << i;
    }
}

TEST_F(DisplayRecords, SettingsGoThroughTheApplicationProfile)
{
    open("clustersSettings:Shapes = 0;1;0;12;\n"
         "threads:3 = 1;0;1;1;1;0;\n"
         "threads_colour:3 = #102030\n");
    ApplicationCluster c;
    Cluster(&c).getsettings("Shapes");
    EXPECT_EQ(c.showInFrefViewD, 0);
    EXPECT_EQ(c.showInTreeViewD, 1);
    EXPECT_EQ(c.clusterNoD, 12);

    ApplicationThread t(Sp<ApdThread>(), 3);
    Thread th(&t);
    th.getsettings();
    EXPECT_EQ(t.treeview_setting(), 0);
    EXPECT_EQ(t.fullstackview_setting(), 0);
    EXPECT_EQ(t.clusterview_setting(), 1);
    EXPECT_STREQ(t.get_colour_name(), "#102030");
    Thread coloured(&t);
    ASSERT_NE(coloured.colour(), nullptr);
    EXPECT_EQ(coloured.colour()->red(), 16);
    EXPECT_EQ(coloured.colour()->blue(), 48);

    // Written back in the stored form.
    t.set_objview_setting(0);
    th.savesettings();
    ApplicationThread t4(Sp<ApdThread>(), 4);
    t4.set_colour("");
    Thread(&t4).savesettings();
    FlushProfile(appinfo->get_appini());
    std::string text = readFile(dir_.file("app.LNI"));
    EXPECT_NE(text.find("threads:3 = 1;0;0;1;1;0;"), std::string::npos) << text;
    EXPECT_EQ(Thread(&t4).pen(), nullptr);   // no colour name: no pen
}

}  // namespace
