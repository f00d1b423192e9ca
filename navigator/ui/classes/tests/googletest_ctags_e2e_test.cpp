// The Class View's class set on a real project: googletest's sources as
// Debian installs them, loaded by kstrndb as the navigator opens a project,
// read as the Class View reads them (the lattice of the class hierarchy,
// anonymous structures hidden as by default), against universal-ctags'
// classes and structs on the same files, the host compiler's macros given
// as the project's. What lies in "#if" branches the engine's preprocessor
// does not take is left out of ctags' classes by the same rule as the
// parser's corpus comparison.
//
// Every difference is listed in googletest_class_differences.txt with its
// explanation; the test fails on a difference not listed and on a listed
// one that no longer occurs, so the list stays what the load does.
// CELVANE_WRITE_DIFFERENCES=<file> writes the differences found, for review.
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include "corpus_sources.h"
#include "engine_project.h"
#include "intempdir.h"
#include "edgecheck.h"

#include <navclasses/classview.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using celvane::test::pipeOutput;
using celvane::test::readFile;

// A class is named as both sides name it: its own name, without its scope
// and template arguments; each side's classes are counted by that name, so
// that classes of one name in different scopes, and a template's
// specialisations, are each one class.
using ClassSet = std::map<std::string, int>;

ClassSet ctags_classes(const corpus::Tree &tree)
{
    std::vector<std::string> files = corpus::source_files(tree.dirs);
    corpus::Lines compiled = corpus::compiled_lines(files, tree.includes, corpus::host_macros());
    std::string all;
    for (const std::string &f : files)
        all += " " + f;
    int status = -1;
    std::string json = pipeOutput("ctags --languages=C++ --langmap=C++:+.cc.h --kinds-C++=cs --output-format=json "
                                  "--fields=+nKsZ -o - " + all + " 2>/dev/null",
                                  &status);
    EXPECT_EQ(status, 0) << "universal-ctags failed: install universal-ctags";
    ClassSet out;
    std::stringstream lines(json);
    for (std::string line; std::getline(lines, line);) {
        std::string kind = corpus::json_field(line, "kind"), name = corpus::json_field(line, "name");
        if ((kind != "class" && kind != "struct") || name.rfind("__anon", 0) == 0 || !corpus::kept(compiled, line))
            continue;
        ++out[corpus::last_scope(name)];
    }
    return out;
}

// One reviewed difference: "<class> | ctags <n>, class view <m> | <explanation>",
// the number of classes of the name on each side (the side with more has
// the class), the explanation "fault: <a line of the fault log>" or
// "language: <the feature>".
std::string side_of(int on_ctags, int on_view)
{
    return "ctags " + std::to_string(on_ctags) + ", class view " + std::to_string(on_view);
}

struct Listed {
    std::string side, explanation;
};

std::map<std::string, Listed> reviewed(const std::string &text, std::string &errors)
{
    std::map<std::string, Listed> out;
    for (const corpus::ReviewedLine &r : corpus::reviewed_lines(text)) {
        Listed l{r.what, r.why};
        int on_ctags = -1, on_view = -1;
        char end = 0;
        bool counted = sscanf(l.side.c_str(), "ctags %d, class view %d%c", &on_ctags, &on_view, &end) == 2 &&
                       on_ctags >= 0 && on_view >= 0 && on_ctags != on_view && l.side == side_of(on_ctags, on_view);
        if (r.key.empty() || !counted || !r.explained({"fault: ", "language: "}))
            errors += "line " + std::to_string(r.number) +
                      ": not \"<class> | ctags <n>, class view <m> | fault:|language: ...\": " + r.text + "\n";
        else if (!out.emplace(r.key, l).second)
            errors += "line " + std::to_string(r.number) + ": " + r.key + " listed twice\n";
    }
    return out;
}

class ClassViewAgainstCtags : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("googletest classes", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("googletest classes", nullptr, [](const char *, const char *) {},
                                      [](const char *) {}),
                  1);
    }
    void TearDown() override
    {
        delete api_;
        InTempDir::TearDown();
    }

    // The project loaded by the engine.
    void load(const corpus::Tree &tree)
    {
        std::string list;
        for (const std::string &d : tree.dirs)
            list += d + "\n";
        EXPECT_TRUE(openEngineProject(api_, tree.dirs.front(), dir_.write("project.dirs", list), tree.includes,
                                      {"cc", "cpp", "h"}, std::chrono::seconds(180), corpus::host_macros()))
            << faults();
    }
    // The classes the Class View draws for the project.
    ClassSet class_view(const corpus::Tree &tree)
    {
        load(tree);
        ClassLattice lattice([](const std::string &t) { return int(7 * t.size()); }, ClassBoxSizes{});
        lattice.scan_class_hierarchy(lattice_input(ApplicationDatabase::ApplBase()->class_hierarchy()), false);
        ClassSet out;
        for (auto &n : lattice.nodes())
            if (!n->dummy())
                ++out[corpus::last_scope(*n->label)];
        return out;
    }

    API *api_ = nullptr;
};

// The reviewed list's own form: a line without a side or an explanation,
// or a class listed twice, is refused.
TEST(ClassDifferencesList, RefusesLinesWithoutSideOrExplanation)
{
    std::string errors;
    auto got = reviewed("# comment\n"
                        "Foo | ctags 2, class view 1 | language: nested classes of one name\n"
                        "Bar | ctags 0, class view 1 | fault: gtest.h:12: syntax error\n"
                        "NoSide | fault: x\n"
                        "Odd | ctags 1, class view 1 | language: x\n"
                        "Bare | ctags 1, class view 0 | because\n"
                        "Empty | ctags 1, class view 0 | language: \n"
                        "Foo | ctags 0, class view 1 | language: again\n"
                        "Loose | ctags  1,class view 0 | language: x\n"
                        "Side | ctags | language: x\n",
                        errors);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(got["Bar"].side, "ctags 0, class view 1");
    for (const char *bad : {"line 4:", "line 5:", "line 6:", "line 7:", "line 8: Foo listed twice", "line 9:",
                            "line 10:"})
        EXPECT_NE(errors.find(bad), std::string::npos) << bad << "\n" << errors;
}

TEST_F(ClassViewAgainstCtags, GoogletestSources)
{
    corpus::Tree tree = corpus::googletest_tree();
    ASSERT_FALSE(tree.dirs.empty()) << corpus::kGoogletest << " is missing: install googletest";
    ClassSet peer = ctags_classes(tree);
    ASSERT_GT(peer.size(), 20u) << "universal-ctags gave nothing";
    ClassSet ours = class_view(tree);
    ASSERT_GT(ours.size(), 20u) << "the Class View is empty\n" << faults();

    std::string errors;
    std::map<std::string, Listed> listed =
        reviewed(readFile(celvane::test::sourcePath("navigator/ui/classes/tests/googletest_class_differences.txt")),
                 errors);
    EXPECT_EQ(errors, "");

    // A name one side has more often than the other is a difference of
    // the side with more.
    std::map<std::string, std::string> found;  // class -> how many each side has
    std::map<std::string, std::pair<int, int>> counts;
    for (auto &[c, n] : peer)
        counts[c].first = n;
    for (auto &[c, n] : ours)
        counts[c].second = n;
    int peer_total = 0, ours_total = 0, matched = 0;
    for (auto &[c, n] : counts) {
        peer_total += n.first;
        ours_total += n.second;
        matched += std::min(n.first, n.second);
        if (n.first != n.second)
            found[c] = side_of(n.first, n.second);
    }
    printf("googletest: ctags %d classes (%zu names), the Class View %d (%zu names), %d matched, %zu names differ\n",
           peer_total, peer.size(), ours_total, ours.size(), matched, found.size());
    if (const char *out = getenv("CELVANE_WRITE_DIFFERENCES")) {
        std::ofstream w(out);
        for (auto &[c, side] : found)
            w << c << " | " << side << " | \n";
        w << "# fault log:\n" << faults();
    }

    std::string unlisted, gone;
    for (auto &[c, side] : found) {
        auto l = listed.find(c);
        if (l == listed.end() || l->second.side != side)
            unlisted += "  " + c + " | " + side + "\n";
    }
    for (auto &[c, l] : listed) {
        auto f = found.find(c);
        if (f == found.end() || f->second != l.side)
            gone += "  " + c + " | " + l.side + "\n";
    }
    EXPECT_EQ(unlisted, "") << "differences not in the reviewed list";
    EXPECT_EQ(gone, "") << "listed differences that no longer occur: review the list";
    // A fault the list names is one the engine still writes.
    std::string log = faults();
    for (auto &[c, l] : listed) {
        if (l.explanation.rfind("fault: ", 0) == 0) {
            EXPECT_NE(log.find(l.explanation.substr(7)), std::string::npos) << c << ": no such fault line";
        }
    }
}

// The whole lattice of googletest's library classes laid out as the Class
// View lays it out, with the shipped spacing (10 pixels between columns, 5
// between a box's shadow and the next box): every line joins its own two
// boxes and passes under or along no other, pixel by pixel; drawn
// straight, lines did.
TEST_F(ClassViewAgainstCtags, GoogletestsLinesPassUnderNoBox)
{
    corpus::Tree tree = corpus::googletest_tree();
    ASSERT_FALSE(tree.dirs.empty()) << corpus::kGoogletest << " is missing: install googletest";
    load(tree);
    ClassLattice lattice([](const std::string &t) { return int(7 * t.size()); }, ClassBoxSizes{20, 14, 10, 25},
                         LatticeTuning{});
    lattice.scan_class_hierarchy(lattice_input(ApplicationDatabase::ApplBase()->class_hierarchy()), false);
    lattice.lattice_layout();
    ASSERT_GT(lattice.nodes().size(), 100u);
    std::vector<ClassEdge> edges = EdgeRouter(lattice).route_all();
    EXPECT_GT(edges.size(), 20u);
    EXPECT_NE(edgecheck::faults(lattice, edgecheck::straight(edges)), "");
    EXPECT_EQ(edgecheck::faults(lattice, edges), "");
}

}  // namespace
