// A Motif tool of this project under a private Xvfb, driven through its
// Tcl prompt (-T) on standard input; shared by the tools' window tests.
#pragma once

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace motiftest {

using namespace celvane::test;

inline std::string testName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

inline std::string artifact(const std::string &name)
{
    return artifactDir() + "/motif-" + name + ".png";
}

inline int exitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// `objdump` -d -l of a program (the peer the views are checked against): for each source line of `file`, the addresses
// of its instructions.
inline std::map<int, std::set<uint64_t>> objdumpLines(const std::string &objdump, const std::string &program,
                                                       const std::string &file)
{
    std::map<int, std::set<uint64_t>> lines;
    FILE *p = popen((objdump + " -d -l " + program).c_str(), "r");
    char buf[1024];
    int current = 0;
    std::regex where("^/.*/" + file + ":(\\d+)"), insn(R"(^\s+([0-9a-f]+):\s)");
    std::cmatch m;
    while (p && fgets(buf, sizeof buf, p)) {
        if (std::regex_search(buf, m, where))
            current = std::stoi(m[1]);
        else if (buf[0] != ' ')
            ;
        else if (current && std::regex_search(buf, m, insn))
            lines[current].insert(std::stoull(m[1], nullptr, 16));
    }
    if (p)
        pclose(p);
    return lines;
}

struct ToolRun {
    Xvfb x;
    std::unique_ptr<Process> p;
    int seq = 0;

    // `env` is added to ours; ZORVAN_BASE defaults to the build tree and
    // PELLMAR_DEBUGGER is unset unless given. Without `prompt` the tool
    // runs without -T (for start-up failures).
    ToolRun(const std::string &program, std::vector<std::string> args,
            std::map<std::string, std::string> env = {}, const std::string &cwd = "", bool prompt = true)
    {
        std::vector<std::string> argv = {program};
        if (prompt)
            argv.push_back("-T");
        argv.insert(argv.end(), args.begin(), args.end());
        Process::Options o;
        o.env = env;
        o.env["DISPLAY"] = x.display();
        if (!o.env.count("ZORVAN_BASE"))
            o.env["ZORVAN_BASE"] = buildBase();
        if (!o.env.count("PELLMAR_DEBUGGER"))
            o.unsetEnv.push_back("PELLMAR_DEBUGGER");
        if (!o.env.count("HOME"))
            o.env["HOME"] = home.path();
        o.cwd = cwd;
        o.keepStdinPipe = true;
        std::string name = program.substr(program.rfind('/') + 1);
        p = std::make_unique<Process>(name, argv, o);
        p->start();
    }
    ~ToolRun()
    {
        if (p->running())
            shot(testName() + "-" + std::to_string(++shots));
    }

    // Evaluates a script in the tool; answers "code result".
    std::string eval(const std::string &script)
    {
        return celvane::test::evalInTool(*p, seq, script, milliseconds(30000));
    }
    std::string ok(const std::string &script)
    {
        std::string r = eval(script);
        EXPECT_EQ(r.substr(0, 2), "0 ") << script << " -> " << r;
        return r.size() >= 2 ? r.substr(2) : r;
    }
    void shot(const std::string &name) { x.screenshot(artifact(name)); }

private:
    TempDir home;
    static inline int shots = 0;
};

// A window as `xwininfo -root -tree` lists it: where it is on the screen
// and how many windows it holds.
struct Win {
    int depth = 0, x = 0, y = 0, w = 0, h = 0, children = 0;   // depth: the indent of its line
    std::string name;
};

inline std::vector<Win> windowTree(const std::string &display)
{
    std::vector<Win> all;
    FILE *p = popen(("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null").c_str(), "r");
    if (p == nullptr)
        return all;
    std::regex win(R"(^( *)0x[0-9a-f]+ (.*): \(.*\)  (\d+)x(\d+)\+-?\d+\+-?\d+  \+(-?\d+)\+(-?\d+))");
    std::regex kids(R"(^ *(\d+) childr?e?n?:)");
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::cmatch m;
        if (std::regex_search(line, m, win)) {
            Win w;
            w.depth = (int)m[1].length();
            w.name = m[2];
            w.w = std::stoi(m[3]);
            w.h = std::stoi(m[4]);
            w.x = std::stoi(m[5]);
            w.y = std::stoi(m[6]);
            all.push_back(w);
        } else if (std::regex_search(line, m, kids) && !all.empty()) {
            all.back().children = std::stoi(m[1]);
        }
    }
    pclose(p);
    return all;
}

// Rows of buttons (a menu bar, a tool bar): windows whose children lie
// side by side at one height, each row's buttons left to right, the rows
// from the top of the screen down.
inline std::vector<std::vector<Win>> buttonRows(const std::vector<Win> &tree)
{
    std::vector<std::pair<int, std::vector<Win>>> rows;
    for (size_t k = 0; k + 1 < tree.size(); k++) {
        if (tree[k].children < 1 || tree[k + 1].depth <= tree[k].depth)
            continue;
        std::vector<Win> kids;
        for (size_t j = k + 1; j < tree.size() && tree[j].depth > tree[k].depth; j++)
            if (tree[j].depth == tree[k + 1].depth)
                kids.push_back(tree[j]);
        bool row = (int)kids.size() == tree[k].children;
        for (const Win &b : kids)
            row = row && b.y == kids[0].y && b.h == kids[0].h && b.h >= 15 && b.h <= 40 && b.w < 200;
        if (!row)
            continue;
        std::sort(kids.begin(), kids.end(), [](const Win &l, const Win &r) { return l.x < r.x; });
        rows.push_back({tree[k].y, kids});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &l, const auto &r) { return l.first < r.first; });
    std::vector<std::vector<Win>> out;
    for (auto &r : rows)
        out.push_back(r.second);
    return out;
}

// The windows below the top window whose title is `title`, the top one first.
inline std::vector<Win> below(const std::vector<Win> &tree, const std::string &title)
{
    std::vector<Win> out;
    for (size_t k = 0; k < tree.size(); k++)
        if (tree[k].name == "\"" + title + "\"") {
            out.push_back(tree[k]);
            for (size_t j = k + 1; j < tree.size() && tree[j].depth > tree[k].depth; j++)
                out.push_back(tree[j]);
            break;
        }
    return out;
}

// The browser's show field: the left one of a form's two windows, its
// right side against the Show button, which ends the form.
inline Win showField(const std::vector<Win> &tree)
{
    std::vector<Win> in = below(tree, "browser");
    for (size_t i = 0; i + 2 < in.size(); i++) {
        const Win &f = in[i], &button = in[i + 1], &field = in[i + 2];
        if (f.children == 2 && button.depth > f.depth && field.depth == button.depth && field.x == f.x &&
            button.x + button.w == f.x + f.w && field.x + field.w == button.x && field.w > button.w)
            return field;
    }
    return Win();
}

// Clicks with the first button at a place of the screen.
inline void clickAt(const std::string &display, int x, int y)
{
    (void)!system(("DISPLAY=" + display + " xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   " click 1 >/dev/null 2>&1")
                      .c_str());
}

}  // namespace motiftest
