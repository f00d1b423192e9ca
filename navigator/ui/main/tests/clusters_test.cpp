// What the main window keeps of an application in its settings file: the
// clusters with their display settings and kept names, and the function
// list's name pattern chosen through the too-many question; checked on real
// profile files against hand-written lines.
#include <navmain/clusters.h>

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <model/apdclust.h>
#include <navbase/profile.h>
#include <views/vcollect.h>
#include <views/vstring.h>

#include <celvane/testsupport.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AppSettings : public testing::Test {
protected:
    AppSettings() : db("clusters", 0, 0, 2000, 0)
    {
        profile = dir.write("prog.LNI", "");
        handle = CreateProfile(profile.c_str(), "test");
    }
    ~AppSettings() override { FreeProfile(handle); }
    celvane::test::TempDir dir;
    ApplicationDatabase db;
    std::string profile;
    int handle = -1;
};

TEST_F(AppSettings, ClustersAreSavedWithTheirSettingsAndKeptNames)
{
    // None: an empty list of names and no cluster keys.
    ASSERT_EQ(save_clusters(db, profile.c_str()), 0);
    EXPECT_EQ(read_file(profile), "clusters:clustersAre = \n");

    new Pio(new ApdCluster("Shapes", 1, 17));
    new Pio(new ApdCluster("Io", 1, 18));
    db.add_cluster(Sp<ApdCluster>(17, APD_CLUSTER));
    db.add_cluster(Sp<ApdCluster>(18, APD_CLUSTER));
    ApplicationCluster *shapes = db.clusterAt(0);
    ASSERT_NE(shapes, nullptr);
    shapes->showInObjViewD = 0;
    shapes->clusterNoD = 3;
    db.clusterAt(1)->clusterNoD = 14;
    // Names the program no longer has stay with their cluster.
    auto *kept = new VOrdCollect;
    kept->add(new VString("Circle"));
    kept->add(new VString("Square"));
    Sp<ApdCluster>(17, APD_CLUSTER)->setClassNamesCollection(kept);
    EXPECT_EQ(cluster_display_settings(*shapes), "1;1;0;3;");

    ASSERT_EQ(save_clusters(db, profile.c_str()), 0);
    std::string text = read_file(profile);
    for (const char *line : {"clusters:clustersAre = Shapes;Io;\n", "clustersSettings:Shapes = 1;1;0;3;\n",
                             "clustersSettings:Io = 1;1;1;14;\n", "clusters:Shapes = Circle;Square;\n",
                             "clusters:Io = \n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;

    // A cluster gone keeps its keys; only the list of names drops it.
    db.remove_cluster(Sp<ApdCluster>(18, APD_CLUSTER));
    ASSERT_EQ(save_clusters(db, profile.c_str()), 0);
    text = read_file(profile);
    EXPECT_NE(text.find("clusters:clustersAre = Shapes;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("clustersSettings:Io = 1;1;1;14;\n"), std::string::npos) << text;
    EXPECT_EQ(save_clusters(db, nullptr), -1);
}

// The user's answers in order: a typed pattern (or Cancel, as "\x18"), and
// for each too-many question 1 (another pattern), 0 (all the same) or -1.
struct PatternCase {
    const char *name;
    const char *stored;   // in the settings file before, null for none
    std::vector<std::string> typed;
    std::vector<int> answers;
    bool chosen;
    const char *pattern;                 // chosen (and stored)
    std::vector<std::string> offered;    // what each input dialog offered
    std::vector<int> asked;              // the counts the questions named
};

TEST_F(AppSettings, FunctionPatternAsksUntilFewEnoughMatch)
{
    // Functions per pattern, as the engine would count them.
    const std::map<std::string, int> counts = {{"*", 5000}, {"a*", 1000}, {"b*", 1001}, {"c*", 4000},
                                               {"d*", 20},  {"e*", -1}};
    const PatternCase cases[] = {
        {"1000 match: no question", "b*", {"a*"}, {}, true, "a*", {"b*"}, {}},
        {"1001 match: asked; No lists them", nullptr, {"b*"}, {0}, true, "b*", {"*"}, {1001}},
        {"empty answer: every function", "d*", {""}, {0}, true, "*", {"d*"}, {5000}},
        {"Cancel at first: nothing", "d*", {"\x18"}, {}, false, "d*", {"d*"}, {}},
        {"Yes offers the stored pattern first, then the last tried",
         "d*",
         {"c*", "b*", "a*"},
         {1, 1},
         true,
         "a*",
         {"d*", "d*", "b*"},
         {4000, 1001}},
        {"Cancel in the question: nothing", "a*", {"c*"}, {-1}, false, "a*", {"a*"}, {4000}},
        {"Cancel in the second input: every function", "a*", {"c*", "\x18"}, {1, 0}, true, "*",
         {"a*", "a*"}, {4000, 5000}},
        {"a pattern the engine cannot count is taken", "a*", {"e*"}, {}, true, "e*", {"a*"}, {}},
    };
    for (const PatternCase &c : cases) {
        SCOPED_TRACE(c.name);
        WriteQRKPrivateProfileString("Initial", "Regular Expression", c.stored, profile.c_str());
        FlushProfile(profile.c_str());
        size_t typed = 0, answered = 0;
        std::vector<std::string> offered;
        std::vector<int> asked;
        FunctionPatternQuestions q;
        q.count = [&](const std::string &p) {
            auto it = counts.find(p);
            return it == counts.end() ? 0 : it->second;
        };
        q.ask = [&](const std::string &initial, std::string *answer) {
            offered.push_back(initial);
            if (typed >= c.typed.size()) {
                ADD_FAILURE() << "asked once too often";
                return false;
            }
            const std::string &t = c.typed[typed++];
            if (t == "\x18")
                return false;
            *answer = t;
            return true;
        };
        q.too_many = [&](int n) {
            asked.push_back(n);
            if (answered >= c.answers.size()) {
                ADD_FAILURE() << "questioned once too often";
                return -1;
            }
            return c.answers[answered++];
        };
        std::string pattern = "untouched";
        EXPECT_EQ(choose_function_pattern(profile.c_str(), 1, q, &pattern), c.chosen);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(asked, c.asked);
        if (c.chosen) {
            EXPECT_EQ(pattern, c.pattern);
        }
        std::string expected_line = std::string("Initial:Regular Expression = ") + c.pattern + "\n";
        if (c.stored || c.chosen) {
            EXPECT_NE(read_file(profile).find(expected_line), std::string::npos) << read_file(profile);
        }
    }
}

}  // namespace
