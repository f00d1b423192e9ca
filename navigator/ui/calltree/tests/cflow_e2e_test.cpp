// The call tree against GNU cflow on a generated C program of a few
// hundred functions with shared callees and recursion: the program is
// parsed by kstrndb (opened headless through the programming interface),
// the tree of main is expanded at all levels and laid out, and its calls
// must be cflow's callee graph of main; the callers of a leaf expanded at
// all levels must be what cflow --reverse says calls into it. Differences
// are listed, each explained, in cflow_differences.txt.
// (GoogleTest comes before the X headers, whose macros it would trip on.)
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include "engine_project.h"
#include "intempdir.h"

#include <navcalltree/calltreedisplay.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Edges = std::set<std::pair<std::string, std::string>>;   // caller, callee

std::string plain(const std::string &name) { return name.substr(0, name.find('(')); }

// cflow's brief tree: one function a line, indented four spaces a level;
// a line's function is a callee of the line above it one level up (with
// --reverse, a caller).
Edges cflowEdges(const std::string &text, bool reverse)
{
    Edges out;
    std::vector<std::string> stack;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t indent = line.find_first_not_of(' ');
        size_t paren = line.find("()");
        if (indent == std::string::npos || paren == std::string::npos)
            continue;
        size_t depth = indent / 4;
        std::string name = line.substr(indent, paren - indent);
        stack.resize(depth);
        if (depth > 0)
            out.insert(reverse ? std::make_pair(name, stack[depth - 1]) : std::make_pair(stack[depth - 1], name));
        stack.push_back(name);
    }
    return out;
}

// The calls the laid-out graph shows: every node's and recursion copy's
// callees, dummy chains followed to the function they lead to.
Edges graphEdges(const CallTreeGraph &g)
{
    Edges out;
    auto add = [&](const FDisplayObject *n) {
        for (size_t i = 0; i < n->calls().size(); ++i) {
            const FDisplayObject *c = n->callee(i);
            while (c->dummy() && !c->calls().empty())
                c = c->callee(0);
            if (!c->dummy())
                out.emplace(*n->plain_name, *c->plain_name);
        }
    };
    for (const FDisplayObject *n : g.node_list()) {
        add(n);
        if (n->copy_for_recursion)
            add(n->copy_for_recursion);
    }
    return out;
}

// The edges of `all` that lead, in any number of steps, into `target`.
Edges intoFunction(const Edges &all, const std::string &target)
{
    std::set<std::string> reach{target};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto &[from, to] : all)
            if (reach.count(to) && reach.insert(from).second)
                grew = true;
    }
    Edges out;
    for (auto &e : all)
        if (reach.count(e.second))
            out.insert(e);
    return out;
}

// "only-cflow a -> b" / "only-calltree a -> b" for each difference.
std::set<std::string> differences(const std::string &what, const Edges &cflow, const Edges &tree)
{
    std::set<std::string> out;
    for (auto &e : cflow)
        if (!tree.count(e))
            out.insert(what + " only-cflow " + e.first + " -> " + e.second);
    for (auto &e : tree)
        if (!cflow.count(e))
            out.insert(what + " only-calltree " + e.first + " -> " + e.second);
    return out;
}

// The reviewed list: its lines without the "#" explanations.
std::set<std::string> reviewed()
{
    std::set<std::string> out;
    std::ifstream in(celvane::test::sourcePath("navigator/ui/calltree/tests/cflow_differences.txt"));
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty())
            out.insert(line);
    }
    return out;
}

class CallTreeAgainstCflow : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        program_ = dir_.file("program");
        int status = -1;
        std::string out = celvane::test::pipeOutput(
            std::string("python3 ") + celvane::test::sourcePath("navigator/ui/calltree/tests/gen_callgraph.py") + " " + program_ + " 300 46 4 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
        sources_ = program_ + "/main.c " + program_ + "/part0.c " + program_ + "/part1.c " + program_ +
                   "/part2.c " + program_ + "/part3.c";
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("calltree e2e", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("calltree e2e", nullptr, [](const char *, const char *) {}, [](const char *) {}),
                  1);
        ASSERT_TRUE(openEngineProject(api_, program_, dir_.write("project.dirs", program_ + "\n"), {program_},
                                      {"c", "h"}))
            << faults();
        ApdFunctions *all = ApplicationDatabase::ApplBase()->ApdGetFunctions("*");
        ASSERT_NE(all, nullptr) << faults();
        for (int i = 0; i < all->count(); ++i) {
            CtFunction f = ApdCallSource::describe(all->function(i));
            functions_[plain(f.plain_name)] = f;
        }
        delete all;
        ASSERT_EQ(functions_.size(), 301u) << faults();
    }
    void TearDown() override
    {
        delete api_;
        InTempDir::TearDown();
    }
    std::string cflow(const std::string &options)
    {
        int status = -1;
        std::string out = celvane::test::pipeOutput("cflow " + options + " " + sources_ + " 2>&1", &status);
        EXPECT_EQ(status, 0) << "cflow: " << out;
        return out;
    }
    // A graph on the engine's lists, seeded from one function and
    // expanded at all levels one way.
    void expand(CallTreeGraph &g, const std::string &name, bool callers)
    {
        g.set_source(&source_);
        g.set_text_width([](const std::string &t) { return int(7 * t.size()); });
        g.settings.ShowCallsAll = g.settings.ShowCallersAll = 1;
        ASSERT_TRUE(functions_.count(name)) << name;
        g.set_root(functions_[name]);
        g.manageselected(g.getobject(functions_[name].id));
        ASSERT_NE(g.selected_node, nullptr);
        EXPECT_EQ(callers ? g.show_callers(0) : g.show_calls(0), 1);
        // Laid out: every call goes one column right, through dummies.
        for (const FDisplayObject *n : g.node_list()) {
            EXPECT_TRUE(n->positioned) << *n->name;
            for (size_t i = 0; i < n->calls().size(); ++i)
                EXPECT_EQ(n->callee(i)->level, n->level + 1) << *n->name;
        }
    }

    std::string program_, sources_;
    API *api_ = nullptr;
    ApdCallSource source_;
    std::map<std::string, CtFunction> functions_;
};

TEST_F(CallTreeAgainstCflow, CallsOfMainAtAllLevels)
{
    Edges want = cflowEdges(cflow("-b"), false);
    ASSERT_GT(want.size(), 300u);
    CallTreeGraph g;
    expand(g, "main", false);
    Edges got = graphEdges(g);
    std::set<std::string> diff = differences("calls-of-main", want, got);
    std::set<std::string> known = reviewed();
    for (const std::string &d : diff)
        EXPECT_TRUE(known.count(d)) << "not reviewed: " << d;
    // Self recursion is drawn through a grey copy, never as a cycle.
    int copies = 0;
    for (const FDisplayObject *n : g.node_list())
        if (n->copy_for_recursion) {
            ++copies;
            EXPECT_EQ(n->copy_for_recursion->level, n->level + 1) << *n->name;
        }
    EXPECT_GT(copies, 10);
    // Asked again: the lists the records keep answer, nothing changes and
    // nothing is laid out again.
    EXPECT_EQ(g.show_calls(0), 0);
    EXPECT_EQ(graphEdges(g), got);
}

TEST_F(CallTreeAgainstCflow, CallersOfALeafAtAllLevels)
{
    Edges reverse = cflowEdges(cflow("-b -r"), true);
    // The leaf that most functions call directly (the first by name).
    std::map<std::string, int> callers;
    std::set<std::string> calling;
    for (auto &[from, to] : reverse) {
        ++callers[to];
        calling.insert(from);
    }
    std::string leaf;
    for (auto &[name, count] : callers)
        if (!calling.count(name) && (leaf.empty() || count > callers[leaf]))
            leaf = name;
    ASSERT_FALSE(leaf.empty());
    ASSERT_GE(callers[leaf], 2);
    Edges want = intoFunction(reverse, leaf);
    CallTreeGraph g;
    expand(g, leaf, true);
    Edges got = graphEdges(g);
    std::set<std::string> diff = differences("callers-of-leaf", want, got);
    std::set<std::string> known = reviewed();
    for (const std::string &d : diff)
        EXPECT_TRUE(known.count(d)) << "not reviewed: " << d;
    EXPECT_GT(got.size(), 20u);
}

}  // namespace
