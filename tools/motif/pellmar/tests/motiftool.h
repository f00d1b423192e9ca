// A Motif tool of this project under a private Xvfb, driven through its
// Tcl prompt (-T) on standard input; shared by the tools' window tests.
#pragma once

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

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

}  // namespace motiftest
