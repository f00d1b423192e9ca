// The class lattice's input and levels against the compiler: each fixture
// project is parsed by kstrndb (opened headless through the programming
// interface), laid out, and every class's direct bases and derivation
// depth are compared with what g++ -fdump-lang-class reports for the same
// sources.
// (GoogleTest comes before the X headers, whose macros it would trip on.)
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include "engine_project.h"
#include "intempdir.h"

#include <navclasses/classview.h>

#include <dirent.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

using celvane::test::TempDir;

struct Hierarchy {
    std::map<std::string, std::set<std::string>> bases;   // direct bases
    std::map<std::string, int> depth;
};

std::vector<std::string> sources(const std::string &dir)
{
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 3 && n.substr(n.size() - 3) == ".cc")
                out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// Every class the compiler lays out, with all its base subobjects; the
// direct bases are those that are no base of another base.
Hierarchy fromCompiler(const std::string &dir, const TempDir &work)
{
    std::map<std::string, std::set<std::string>> all;
    int n = 0;
    for (const std::string &src : sources(dir)) {
        std::string dump = work.file("dump" + std::to_string(n++) + ".class");
        int status = -1;
        std::string out = celvane::test::pipeOutput("g++ -fdump-lang-class=" + dump + " -I" + dir + " -c " + src +
                                                        " -o " + work.file("x.o") + " 2>&1",
                                                    &status);
        EXPECT_EQ(status, 0) << out;
        std::istringstream in(celvane::test::readFile(dump));
        std::string line, current;
        while (std::getline(in, line)) {
            if (line.rfind("Class ", 0) == 0) {
                current = line.substr(6);
                all[current];
                continue;
            }
            if (line.empty()) {
                current.clear();
                continue;
            }
            size_t paren = line.find(" (0x");
            if (!current.empty() && paren != std::string::npos && line[0] != ' ' && line.substr(0, paren) != current)
                all[current].insert(line.substr(0, paren));
        }
    }
    Hierarchy h;
    for (auto &[cls, every] : all) {
        std::set<std::string> direct = every;
        for (const std::string &b : every)
            for (const std::string &bb : all[b])
                direct.erase(bb);
        h.bases[cls] = direct;
    }
    std::function<int(const std::string &)> depth = [&](const std::string &c) {
        int d = 0;
        for (const std::string &b : h.bases[c])
            d = std::max(d, depth(b) + 1);
        return d;
    };
    for (auto &kv : h.bases)
        h.depth[kv.first] = depth(kv.first);
    return h;
}

class LatticeAgainstCompiler : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("lattice e2e", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("lattice e2e", nullptr, [](const char *, const char *) {}, [](const char *) {}),
                  1);
    }
    void TearDown() override
    {
        delete api_;
        InTempDir::TearDown();
    }

    // The engine's classes as the class canvas reads them.
    std::vector<LatticeClass> fromEngine(const std::string &fixture)
    {
        std::string list = dir_.write("project.dirs", fixture + "\n");
        EXPECT_TRUE(openEngineProject(api_, fixture, list)) << faults();
        // The same reading as the Class View's.
        return lattice_input(ApplicationDatabase::ApplBase()->class_hierarchy());
    }

    std::unique_ptr<ClassLattice> compare(const std::string &fixture)
    {
        TempDir work;
        Hierarchy want = fromCompiler(fixture, work);
        EXPECT_FALSE(want.bases.empty());
        std::vector<LatticeClass> input = fromEngine(fixture);
        auto made = std::make_unique<ClassLattice>([](const std::string &t) { return int(7 * t.size()); },
                                                   ClassBoxSizes{});
        ClassLattice &lattice = *made;
        lattice.scan_class_hierarchy(input, true);
        lattice.lattice_layout();
        EXPECT_TRUE(lattice.faults().empty()) << lattice.faults().front();

        std::set<std::string> engineNames, compilerNames;
        for (auto &n : lattice.nodes())
            engineNames.insert(*n->label);
        for (auto &kv : want.bases)
            compilerNames.insert(kv.first);
        EXPECT_EQ(engineNames, compilerNames);
        for (auto &[cls, bases] : want.bases) {
            const CDisplayObject *n = lattice.find(cls);
            if (!n)
                continue;
            std::set<std::string> got;
            for (const CDisplayObject *b : n->bases)
                got.insert(*b->label);
            EXPECT_EQ(got, bases) << cls;
            EXPECT_EQ(n->level, want.depth[cls]) << cls;
            EXPECT_TRUE(n->positioned) << cls;
            // Every base stands in a column left of the class.
            for (const CDisplayObject *b : n->bases)
                EXPECT_LT(b->x, n->x) << *b->label << " -> " << cls;
        }
        return made;
    }

    API *api_ = nullptr;
};

TEST_F(LatticeAgainstCompiler, ModelFixture) { EXPECT_EQ(compare(celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture"))->nodes().size(), 5u); }

TEST_F(LatticeAgainstCompiler, DiamondsAndDeepChains)
{
    auto lattice = compare(celvane::test::sourcePath("navigator/ui/classes/tests/diamonds"));
    // The chain runs past the first fifteen columns and the five-level
    // edge from Side to Mixed goes through four dummies.
    ASSERT_NE(lattice->find("Deep16"), nullptr);
    EXPECT_EQ(lattice->find("Deep16")->level, 18);
    const CDisplayObject *step = lattice->find("Side");
    ASSERT_NE(step, nullptr);
    int dummies = 0;
    while (step->children.size() == 1 && step->derived(0)->dummy()) {
        step = step->derived(0);
        ++dummies;
    }
    EXPECT_EQ(dummies, 4);
    ASSERT_EQ(step->children.size(), 1u);
    EXPECT_EQ(*step->derived(0)->label, "Mixed");
}

}  // namespace
