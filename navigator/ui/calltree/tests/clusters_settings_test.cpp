// The cluster settings as the profiles keep them: a cluster's value in the
// application's settings file (hand-written lines, colour numbers clamped
// to the colours of the screen), the alternate pictures' key of the
// navigator profile with its fallback to the built-in pictures, and the
// radius box's text.
#include "intempdir.h"

#include <navcalltree/clustersdlg.h>

#include <appstate/appinfo.h>
#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <model/apdclust.h>
#include <model/pio.h>
#include <navbase/profile.h>
#include <navdisplay/displrecs.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using celvane::test::readFile;

class ClusterSettings : public InTempDir {
protected:
    void TearDown() override
    {
        notifier.pretendMonochrome(-1);
        delete appinfo;
        appinfo = nullptr;
        kit_set_profile(nullptr);
        InTempDir::TearDown();
    }
    void open_app(const std::string &lni)
    {
        dir_.write("app.LNI", lni);
        appinfo = new AppInfo;
        appinfo->new_app(dir_.file("app").c_str());
    }
    bool faulted(size_t before, const char *text) const { return faults().find(text, before) != std::string::npos; }
};

TEST_F(ClusterSettings, ColourNumbersAreClampedToTheScreensColours)
{
    struct Case {
        const char *value;
        int monochrome;
        int number;
        bool fault;
    } cases[] = {
        {"1;1;1;13;", 0, 13, false}, {"1;1;1;14;", 0, 14, false}, {"1;1;1;15;", 0, 14, true},
        {"1;1;1;99;", 0, 14, true},  {"1;1;1;-2;", 0, 0, true},   {"1;1;1;0;", 0, 0, false},
        {"1;1;1;4;", 1, 4, false},   {"1;1;1;5;", 1, 4, true},    {"1;1;1;13;", 1, 4, true},
        {"1;1;1;-1;", 1, 0, true},
    };
    for (const Case &c : cases) {
        ApplicationCluster s;
        s.clusterNoD = 7;
        size_t before = faults().size();
        std::vector<char> exact(c.value, c.value + strlen(c.value) + 1);
        Cluster::parse(exact.data(), &s, c.monochrome);
        EXPECT_EQ(s.clusterNoD, c.number) << c.value << " monochrome " << c.monochrome;
        EXPECT_EQ(faulted(before, "Invalid cluster number"), c.fault) << c.value << " monochrome " << c.monochrome;
    }
}

// Lines written by hand into the application's settings file are read
// through the settings profile (on a monochrome screen a colour number
// past the greys becomes the last grey), and a cluster's settings are
// written back in the same form.
TEST_F(ClusterSettings, HandWrittenLinesReadAndWrittenBack)
{
    open_app("clustersSettings:Tools = 0;1;0;21;\n"
             "clustersSettings:Shapes = 1;0;1;3;\n");
    ApplicationCluster tools, shapes;
    Cluster(&tools).getsettings("Tools");
    Cluster(&shapes).getsettings("Shapes");
    EXPECT_EQ(tools.showInFrefViewD, 0);
    EXPECT_EQ(tools.showInTreeViewD, 1);
    EXPECT_EQ(tools.showInObjViewD, 0);
    EXPECT_EQ(tools.clusterNoD, 14);
    EXPECT_EQ(shapes.showInTreeViewD, 0);
    EXPECT_EQ(shapes.clusterNoD, 3);
    notifier.pretendMonochrome(1);
    ApplicationCluster grey;
    Cluster(&grey).getsettings("Tools");
    EXPECT_EQ(grey.clusterNoD, 4);

    // The record cache the cluster's name is found through.
    ApplicationDatabase db("settings", 0, 0, 2000, 0);
    new Pio(new ApdCluster("Gadgets", 1, 0xc8));
    ApplicationCluster gadgets(Sp<ApdCluster>(0xc8, APD_CLUSTER));
    gadgets.showInTreeViewD = 0;
    gadgets.clusterNoD = 13;
    Cluster(&gadgets).savesettings();
    FlushProfile(appinfo->get_appini());
    std::string text = readFile(dir_.file("app.LNI"));
    EXPECT_NE(text.find("clustersSettings:Gadgets = 1;0;1;13;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("clustersSettings:Shapes = 1;0;1;3;\n"), std::string::npos) << text;
}

TEST_F(ClusterSettings, AnUnknownAlternatePictureFallsBackToTheBuiltInOne)
{
    struct Case {
        const char *stored;   // null: no key
        int taken;
        bool fault;
    } cases[] = {
        {nullptr, 0, false}, {"0", 0, false}, {"1", 1, false}, {"2", 0, true}, {"-1", 0, true}, {"7", 0, true},
    };
    for (const Case &c : cases) {
        std::string ini;
        if (c.stored)
            ini = std::string("clustersSettings:alternate = ") + c.stored + "\n";
        dir_.write("navrc", ini);
        kit_set_profile(dir_.file("navrc").c_str());
        size_t before = faults().size();
        EXPECT_EQ(read_cluster_bitmaps_alternate(), c.taken) << (c.stored ? c.stored : "none");
        EXPECT_EQ(faulted(before, "unknown alternate cluster pictures"), c.fault) << (c.stored ? c.stored : "none");
        // Exactly one line for one reading.
        if (c.fault) {
            EXPECT_EQ(faults().find("unknown alternate", faults().find("unknown alternate", before) + 1),
                      std::string::npos);
        }
    }
}

TEST_F(ClusterSettings, RadiusTextReadsItsLeadingDigits)
{
    struct Case {
        const char *text;
        int radius;
    } cases[] = {{"150", 150}, {"60abc", 60}, {"abc", 0}, {"", 0}, {" 5", 0}, {"007", 7}};
    for (const Case &c : cases)
        EXPECT_EQ(radius_from_text(c.text), c.radius) << c.text;
}

}  // namespace
