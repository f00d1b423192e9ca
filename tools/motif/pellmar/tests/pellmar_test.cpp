// Window tests of the debugger front end under Xvfb: its commands and
// usage texts, the framing of the debugger dialogue against a scripted
// stand-in, the choice of the debugger program, the code view's caches,
// and a session on a host program with the real debugger, checked against
// objdump. Each test keeps a screenshot under test-artifacts/.
#include "celvane/mwm.h"
#include "motiftool.h"

#include <algorithm>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace motiftest;

namespace {

// Messages reach the tool between the lines it reads, so conditions on
// them are polled from here. A condition that cannot be evaluated yet (a
// variable the first message makes) counts as not met.
std::string waitFor(ToolRun &t, const std::string &condition)
{
    std::string r;
    for (int i = 0; i < 200 && (r = t.eval("expr {" + condition + "}")) != "0 1"; i++)
        std::this_thread::sleep_for(milliseconds(50));
    return r.size() >= 2 ? r.substr(2) : r;
}

std::string standIn() { return celvane::test::sourcePath("tools/motif/pellmar/tests") + "/standin-debugger.py"; }

// pellmar with the stand-in debugger playing `play` (JSON steps, one per line).
std::unique_ptr<ToolRun> pellmarWith(TempDir &dir, const std::string &play,
                                     std::vector<std::string> args = {},
                                     std::map<std::string, std::string> env = {})
{
    env["PELLMAR_DEBUGGER"] = standIn();
    env["STANDIN_LOG"] = dir.file("standin.log");
    if (!play.empty())
        env["STANDIN_PLAY"] = dir.write("play.json", play);
    return std::make_unique<ToolRun>(celvane::test::buildPath("host/bin/pellmar"), args, env);
}

}  // namespace

TEST(Pellmar, CommandsAndUsageTexts)
{
    TempDir dir;
    auto t = pellmarWith(dir, "");
    struct Case {
        std::string script, want;
    } cases[] = {
        {"downtcl", "1 Usage: downtcl ?-noresult? arg..."},
        {"downtcl -noresult", "1 Usage: downtcl ?-noresult? arg..."},
        {"demangle gnu", "1 usage: demangle <style> <symbol>"},
        {"demangle lucid _Z3fooi", "1 unknown demangling style"},
        {"demangle gnu _Z3fooi", "0 foo(int)"},
        {"demangle arm _ZN2ns3BarC1ERKS0_", "0 ns::Bar::Bar(ns::Bar const&)"},
        {"demangle gnu plain_c_name", "0 plain_c_name"},
        {"selection x", "1 usage: selection"},
        {"selection", "0 "},
        {"debugStatusSet {Stopped here}", "0 "},
        {"sourceContextDisplay a.c", "1 Usage: sourceContextDisplay path line [addr]"},
        {"sourceContextDisplay a.c x", "1 Usage: sourceContextDisplay path line [addr]"},
        {"sourceContext", "0 "},
        {"sourceContextForget", "1 Usage: sourceContextForget file"},
        {"sourceContextForgetAll x", "1 Usage: sourceContextForgetAll"},
        {"sourceRedisplay x", "1 Usage: sourceRedisplay"},
        {"markSet a here f.c", "1 Usage: markSet name type path line [addr]"},
        {"markInfo", "1 Usage: markInfo name"},
        {"markDelete", "1 Usage: markDelete name"},
        {"markGoto", "1 Usage: markGoto name"},
        {"markList x", "1 Usage: markList"},
        {"markInfo none", "0 "},
        {"markDelete none", "0 "},
        {"markGoto none", "0 "},
        // A mark keeps its name; setting it again replaces every field, and
        // host addresses above 32 bits stay whole.
        {"markSet m1 break f.c 3; markSet m1 here g.c 7 0x555555555140; markList",
         "0 {m1 here g.c 7 0x555555555140} "},
        {"markInfo m1", "0 here g.c 7 0x555555555140"},
        {"markSet m2 tbreak f.c 9; markList", "0 {m2 tbreak f.c 9 0xffffffffffffffff} {m1 here g.c 7 0x555555555140} "},
        {"markDelete m2; markDelete m1; markList", "0 "},
        {"downtcl ping x", "0 "},
        {"downtcl -noresult go", "0 "},
    };
    for (auto &c : cases)
        EXPECT_EQ(t->eval(c.script), c.want) << c.script;
    // The stand-in got both requests, the second with its "noresult " prefix
    // (a request without a result is not waited for: its line may come late).
    std::string log;
    for (int i = 0; i < 500 && (log = readFile(dir.file("standin.log"))).find("noresult go") == std::string::npos; i++)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_NE(log.find("request \"ping x\""), std::string::npos) << log;
    EXPECT_NE(log.find("request \"noresult go\""), std::string::npos) << log;
}

// Before any source is shown the code view's heading is empty: no widget
// name shows there.
TEST(Pellmar, EmptyCodeViewHasNoHeading)
{
    TempDir dir;
    auto t = pellmarWith(dir, "");
    t->ok("wsHierarchy");
    ASSERT_TRUE(t->p->waitForLine("codeContext [XmLabel]")) << t->p->log();
    std::string log = t->p->log();
    size_t at = log.find("codeContext [XmLabel]");
    std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(line, "codeContext [XmLabel] \" \"");
}

TEST(Pellmar, DialogueFraming)
{
    TempDir dir;
    std::string longLine(600, 'a');
    std::string longMessage = "note " + std::string(300, 'm');
    std::string play =
        "[\"expect\"]\n"
        "[\"answer\", \"first line\"]\n"
        "[\"answer\", \"" + longLine + "\"]\n"
        "[\"answer\", \"back\\\\slash {brace\"]\n"
        "[\"answer\", \"#end ok\"]\n"
        "[\"expect\"]\n"
        "[\"answer\", \"no such symbol\"]\n"
        "[\"answer\", \"#end error\"]\n"
        "[\"expect\"]\n"
        "[\"message\", \"stopped C:\\\\dir\\\\a.c 12\"]\n"
        "[\"message\", \"unbalanced { [exit 3]\"]\n"
        "[\"message\", \"" + longMessage + "\"]\n"
        "[\"expect\"]\n"
        "[\"answer\", \"half an answer\"]\n"
        "[\"close\"]\n"
        "[\"stdin\"]\n"
        "[\"exit\"]\n";
    auto t = pellmarWith(dir, play, {"-xrm", "*debugProto: 1", "word1", "two words"});
    t->ok("proc protocolMessageHandler {args} {lappend ::got $args; return}");
    EXPECT_EQ(t->eval("downtcl show x"), "0 first line\n" + longLine + "\nback\\slash {brace\n");
    EXPECT_EQ(t->eval("downtcl bad"), "1 no such symbol\n");
    t->ok("downtcl -noresult go");
    // Messages: a backslash arrives unchanged, a line that is not a list is
    // one argument and never runs as script, a long line arrives whole.
    EXPECT_EQ(waitFor(*t, "[llength $::got] == 3"), "1");
    EXPECT_EQ(t->ok("lindex $::got 0"), "stopped {C:\\dir\\a.c} 12");
    EXPECT_EQ(t->ok("llength [lindex $::got 1]"), "1");
    EXPECT_EQ(t->ok("lindex $::got 1 0"), "unbalanced { [exit 3]");
    EXPECT_EQ(t->ok("lindex $::got 2 1"), std::string(300, 'm'));
    // An answer stream that ends before "#end" fails and does not leave the
    // request pending.
    EXPECT_EQ(t->eval("downtcl last"), "1 the debugger's answer ended before \"#end\"");
    std::string again = t->eval("downtcl once more");
    EXPECT_EQ(again.substr(0, 2), "1 ");
    EXPECT_EQ(again.find("already pending"), std::string::npos) << again;
    // The debugger got "-proto r,m" and the tool's own words.
    std::string log = readFile(dir.file("standin.log"));
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(argv \["-proto", "\d+,\d+", "word1", "two words"\])")))
        << log;
    // The protocol trace of debugProto.
    for (std::string line : {"downtcl: show x\n", "Partial result: first line\n", "downtcl result: {first line\n",
                             "message: stopped C:\\dir\\a.c 12\n", "downtcl: noresult go\n"})
        EXPECT_NE(t->p->log().find(line), std::string::npos) << line;
    // Its end ends the tool.
    t->ok("ttySend bye\\n");
    t->p->wait(milliseconds(10000));
    EXPECT_NE(t->p->log().find("Pellmar exiting (a subprocess exited)."), std::string::npos) << t->p->log();
}

TEST(Pellmar, DebuggerProgramChoice)
{
    // PELLMAR_DEBUGGER first, then the installation's adapter (ZORVAN_BASE's,
    // else that of the tree pellmar runs from), then the one on PATH; never
    // a "gdb" that happens to be in the current directory.
    TempDir dir;
    auto script = [&](const std::string &name, const std::string &tag) {
        std::string path = dir.write(name, "#!/bin/sh\necho " + tag + " >> " + dir.file("ran") +
                                               "\nexec sleep 30\n");
        chmod(path.c_str(), 0755);
        return path;
    };
    mkdir(dir.file("base").c_str(), 0700);
    mkdir(dir.file("base/host").c_str(), 0700);
    mkdir(dir.file("base/host/bin").c_str(), 0700);
    mkdir(dir.file("path").c_str(), 0700);
    mkdir(dir.file("cwd").c_str(), 0700);
    script("cwd/gdb", "cwd-gdb");
    std::string env = script("env-debugger", "env");
    script("base/host/bin/pellmar-gdb", "installation");
    script("path/pellmar-gdb", "path");
    std::string emptyBase = dir.file("cwd");
    // A tree of its own that pellmar runs from, its libraries and files
    // those of the build.
    mkdir(dir.file("tree").c_str(), 0700);
    mkdir(dir.file("tree/host").c_str(), 0700);
    mkdir(dir.file("tree/host/bin").c_str(), 0700);
    for (const char *d : {"host/lib", "host/resource"})
        ASSERT_EQ(symlink(celvane::test::buildPath(d).c_str(), dir.file(std::string("tree/") + d).c_str()), 0) << d;
    std::string own = dir.write("tree/host/bin/pellmar", readFile(celvane::test::buildPath("host/bin/pellmar")));
    chmod(own.c_str(), 0755);
    script("tree/host/bin/pellmar-gdb", "tree");
    std::string built = celvane::test::buildPath("host/bin/pellmar");
    struct Case {
        std::map<std::string, std::string> env;
        std::string program, want;
    } cases[] = {
        {{{"PELLMAR_DEBUGGER", env}}, built, "env"},
        {{{"ZORVAN_BASE", dir.file("base")}}, built, "installation"},
        {{{"ZORVAN_BASE", emptyBase}}, built, "path"},
        {{{"ZORVAN_BASE", ""}}, own, "tree"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.want);
        unlink(dir.file("ran").c_str());
        c.env["PATH"] = dir.file("path") + ":/usr/bin:/bin";
        ToolRun t(c.program, {}, c.env, dir.file("cwd"));
        std::string ran;
        for (int i = 0; i < 100 && ran.empty(); i++) {
            std::this_thread::sleep_for(milliseconds(50));
            ran = readFile(dir.file("ran"));
        }
        EXPECT_EQ(ran, c.want + "\n");
    }
}

TEST(Pellmar, CodeViewCachesAndTargetMemory)
{
    TempDir dir;
    mkdir(dir.file("src").c_str(), 0700);
    for (int i = 0; i <= 128; i++)
        dir.write("src/f" + std::to_string(i) + ".c", "one\ntwo\n");
    // A recording disassembleRange: 4-byte instructions, "fn" at 0x1000.
    std::string rec =
        "proc disassembleRange {s e} {"
        "  lappend ::calls [format {%#x %#x} $s $e];"
        "  set l {};"
        "  for {set a $s} {$a < $e} {incr a 4} {"
        "    lappend l [expr {$a == 0x1000 ? [format {%#x <fn>:\tnop} $a] : [format {%#x <fn+%d>:\tnop} $a [expr {$a-0x1000}]]}]"
        "  };"
        "  return [list $s $e $l]"
        "}";
    auto lastLine = [](ToolRun &t, const std::string &path) {
        t.ok("sourceContextDisplay " + path + " 999");
        return t.ok("lindex [sourceContext] 1");
    };
    {
        // One slot: a second file pushes the first out, so it is read again.
        auto t = pellmarWith(dir, "", {"-xrm", "*cachedFiles: 0"});
        EXPECT_EQ(lastLine(*t, dir.file("src/f0.c")), dir.file("src/f0.c") + " 2");
        dir.write("src/f0.c", "one\ntwo\nthree\n");
        lastLine(*t, dir.file("src/f1.c"));
        EXPECT_EQ(lastLine(*t, dir.file("src/f0.c")), dir.file("src/f0.c") + " 3");
        dir.write("src/f0.c", "one\ntwo\n");
    }
    {
        // 500 asks for more than 128: showing a 129th file pushes the least
        // recently shown one out, and only that one.
        auto t = pellmarWith(dir, "", {"-xrm", "*cachedFiles: 500"});
        for (int i = 0; i < 128; i++)
            t->ok("sourceContextDisplay " + dir.file("src/f" + std::to_string(i) + ".c") + " 1");
        dir.write("src/f0.c", "one\ntwo\nthree\n");
        dir.write("src/f1.c", "one\ntwo\nthree\n");
        t->ok("sourceContextDisplay " + dir.file("src/f0.c") + " 1");
        t->ok("sourceContextDisplay " + dir.file("src/f128.c") + " 1");
        EXPECT_EQ(lastLine(*t, dir.file("src/f0.c")), dir.file("src/f0.c") + " 2");   // still cached
        EXPECT_EQ(lastLine(*t, dir.file("src/f1.c")), dir.file("src/f1.c") + " 3");   // read again
        dir.write("src/f0.c", "one\ntwo\n");
        dir.write("src/f1.c", "one\ntwo\n");
    }
    auto t = pellmarWith(dir, "");
    t->ok(rec);
    // A bare name finds the cached source of that name from any directory.
    t->ok("sourceContextDisplay " + dir.file("src/f5.c") + " 2");
    EXPECT_EQ(t->ok("sourceContextDisplay f5.c 1; sourceContext"),
              dir.file("src/f5.c") + " {" + dir.file("src/f5.c") + " 1}");
    // Forgetting the shown source shows nothing.
    EXPECT_EQ(t->ok("sourceContextForget f5.c; sourceContext"), "");
    // Mode 2 shows target memory at the address even with a path.
    EXPECT_EQ(t->ok("set srcDisplayMode 2; sourceContextDisplay " + dir.file("src/f5.c") +
                    " 1 0x1008; sourceContext"),
              "{Target Ram} {address 0x1008}");
    EXPECT_EQ(t->ok("set calls"), "{0x1008 0x1108}");
    // 100 bytes behind the block's end extend it; 200 bytes start a new one.
    EXPECT_EQ(t->ok("sourceContextDisplay nil 0 0x116c; sourceContext"), "{Target Ram} {address 0x116c}");
    EXPECT_EQ(t->ok("sourceContextDisplay nil 0 0x12d0; sourceContext"), "{Target Ram} {address 0x12d0}");
    EXPECT_EQ(t->ok("set calls"), "{0x1008 0x1108} {0x1108 0x1208} {0x12d0 0x13d0}");
    // Cached blocks are not fetched again; forgetting everything empties them.
    t->ok("sourceContextDisplay nil 0 0x1010");
    EXPECT_EQ(t->ok("llength $calls"), "3");
    t->ok("markSet here here nil 0 0x1010; sourceRedisplay");
    t->shot("pellmar-memory");
    EXPECT_EQ(t->ok("sourceContextForgetAll; sourceContext"), "");
    t->ok("sourceContextDisplay nil 0 0x1010");
    EXPECT_EQ(t->ok("llength $calls"), "4");
    // An answer that does not parse gives no context.
    t->ok("proc disassembleRange {s e} {return {not three elements}}");
    EXPECT_EQ(t->ok("sourceContextForgetAll; sourceContextDisplay nil 0 0x1010; sourceContext"), "");
}

namespace {

bool processGone(pid_t pid)
{
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t rp = stat.rfind(')');
    return stat.empty() || (rp != std::string::npos && stat.compare(rp + 2, 1, "Z") == 0);
}

}  // namespace

TEST(Pellmar, HostProgramSessionWithGdb)
{
    TempDir dir;
    dir.write("prog.c",
              "#include <stdio.h>\n"
              "int square(int x)\n"
              "{\n"
              "\tint y = x * x;\n"
              "\treturn y;\n"
              "}\n"
              "int main(void)\n"
              "{\n"
              "\tint total = 0;\n"
              "\tfor (int i = 0; i < 3; i++)\n"
              "\t\ttotal += square(i);\n"
              "\tprintf(\"total %d\\n\", total);\n"
              "\treturn 0;\n"
              "}\n");
    std::string prog = dir.file("prog");
    ASSERT_EQ(system(("gcc -g -O0 -fpie -pie -o " + prog + " " + dir.file("prog.c")).c_str()), 0);
    auto objdump = objdumpLines("objdump", prog, "prog.c");
    ASSERT_FALSE(objdump[4].empty());
    ToolRun t(celvane::test::buildPath("host/bin/pellmar"), {prog}, {}, dir.path());
    EXPECT_EQ(t.ok("downtcl ping"), "pong\n");   // the debugger is up
    t.ok("ttySend \"break square\\n\"");
    EXPECT_EQ(waitFor(t, "[llength [markInfo break1]] == 4"), "1");
    EXPECT_EQ(t.ok("lrange [markInfo break1] 0 2"), "break prog.c 4");
    t.ok("ttySend \"run\\n\"");
    EXPECT_EQ(waitFor(t, "[lindex [markInfo here] 2] == 4"), "1");
    EXPECT_EQ(t.ok("lrange [sourceContext] 0 0"), dir.file("prog.c"));
    EXPECT_EQ(t.ok("lindex [sourceContext] 1"), dir.file("prog.c") + " 4");
    uint64_t here = std::stoull(t.ok("lindex [markInfo here] 3"), nullptr, 16);
    // The program is position independent: its addresses lie above 4 GiB
    // and differ from objdump's by the page-aligned load address.
    uint64_t base = 0;
    for (uint64_t a : objdump[4])
        if ((a & 0xfff) == (here & 0xfff))
            base = here - a;
    EXPECT_GT(base, 0xffffffffull);
    EXPECT_EQ(base % 4096, 0u);
    t.ok("ttySend \"step\\n\"");
    EXPECT_EQ(waitFor(t, "[lindex [markInfo here] 2] == 5"), "1");
    t.ok("ttySend \"finish\\n\"");
    EXPECT_EQ(waitFor(t, "[lindex [markInfo here] 2] == 11"), "1");
    // The status line tells what stopped it.
    EXPECT_EQ(t.ok("debugStatusGet"), "Stopped at prog.c:11 (finish)");
    EXPECT_EQ(t.ok("lindex [markInfo here] 1"), "prog.c");
    // Mode 1: the here mark sits on its own instruction, and every
    // instruction the view lists for a line is one objdump lists for it.
    t.ok("set srcDisplayMode 1; markGoto here");
    char want[64];
    snprintf(want, sizeof want, "address %#llx",
             (unsigned long long)std::stoull(t.ok("lindex [markInfo here] 3"), nullptr, 16));
    EXPECT_EQ(t.ok("lindex [sourceContext] 1"), want);
    t.shot("pellmar-mixed");
    std::string info = t.ok("downtcl gdbFileLineInfo prog.c");
    std::regex range(R"(\{(\d+) (0x[0-9a-f]+) (0x[0-9a-f]+)\})");
    int ranges = 0, instructions = 0;
    for (std::sregex_iterator it(info.begin(), info.end(), range), end; it != end; ++it, ranges++) {
        int line = std::stoi((*it)[1]);
        std::istringstream addrs(t.ok("lmap l [lindex [disassembleRange " + (*it)[2].str() + " " +
                                      (*it)[3].str() + "] 2] {lindex [split $l { :}] 0}"));
        for (std::string a; addrs >> a; instructions++)
            EXPECT_EQ(objdump[line].count(std::stoull(a, nullptr, 16) - base), 1u) << "line " << line << ": " << a;
    }
    EXPECT_GE(ranges, 8);
    EXPECT_GE(instructions, 20);
    // Leaving ends the debugger and its program.
    pid_t gdbPid = std::stoi(t.ok("downtcl gdb python {print(__import__('os').getpid())}"));
    std::smatch m;
    std::string inferiors = t.ok("downtcl gdb info inferiors");
    ASSERT_TRUE(std::regex_search(inferiors, m, std::regex(R"(process (\d+))"))) << inferiors;
    pid_t inferior = std::stoi(m[1]);
    t.shot("pellmar-host");
    t.p->send("exit\n");
    t.p->wait(milliseconds(10000));
    for (int i = 0; i < 100 && !(processGone(gdbPid) && processGone(inferior)); i++)
        std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(processGone(gdbPid));
    EXPECT_TRUE(processGone(inferior));
}

// While the program runs its input is the terminal pane, where the run
// controls would type their commands: they are grey then. A click on the
// tool bar's Step while the program waits for a line sends nothing; the
// line typed next is the program's.
TEST(Pellmar, RunControlsAreGreyWhileTheProgramRuns)
{
    TempDir dir;
    dir.write("reader.c",
              "#include <stdio.h>\n"
              "int main(int argc, char **argv)\n"
              "{\n"
              "\tchar line[80] = \"\";\n"
              "\tfgets(line, sizeof line, stdin);\n"
              "\tFILE *f = fopen(argv[1], \"w\");\n"
              "\tfprintf(f, \"got %s\", line);\n"
              "\tfclose(f);\n"
              "\treturn 0;\n"
              "}\n");
    std::string prog = dir.file("reader");
    ASSERT_EQ(system(("gcc -g -O0 -o " + prog + " " + dir.file("reader.c")).c_str()), 0);
    ToolRun t(celvane::test::buildPath("host/bin/pellmar"), {prog}, {}, dir.path());
    std::unique_ptr<Mwm> wm;
    if (getenv("CELVANE_TEST_WM") && std::string(getenv("CELVANE_TEST_WM")) == "mwm")
        wm = std::make_unique<Mwm>(t.x.display());
    EXPECT_EQ(t.ok("downtcl ping"), "pong\n");
    // The tool bar: a row of five buttons, run cont step next finish.
    std::vector<Win> bar;
    for (int i = 0; i < 200 && bar.size() != 5; i++) {
        std::vector<Win> tree = windowTree(t.x.display());
        for (size_t k = 0; k < tree.size() && bar.size() != 5; k++) {
            if (tree[k].children != 5)
                continue;
            bar.clear();
            // its children: the windows listed under it at the first one's indent
            for (size_t j = k + 1; j < tree.size() && tree[j].depth > tree[k].depth; j++)
                if (tree[j].depth == tree[k + 1].depth)
                    bar.push_back(tree[j]);
            bool row = bar.size() == 5;
            for (const Win &b : bar)
                row = row && b.y == bar[0].y && b.h == bar[0].h;
            if (!row)
                bar.clear();
        }
        if (bar.size() != 5)
            std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_EQ(bar.size(), 5u) << "the tool bar";
    std::sort(bar.begin(), bar.end(), [](const Win &l, const Win &r) { return l.x < r.x; });
    t.ok("ttySend \"run " + dir.file("out.txt") + "\\n\"");
    EXPECT_EQ(waitFor(t, "[debugStatusGet] eq {Running}"), "1");
    t.shot("pellmar-running");
    clickAt(t.x.display(), bar[2].x + bar[2].w / 2, bar[2].y + bar[2].h / 2);   // Step
    t.ok("update; ttySend \"hello\\n\"");
    EXPECT_EQ(waitFor(t, "[string match {Program exited*} [debugStatusGet]]"), "1");
    EXPECT_EQ(readFile(dir.file("out.txt")), "got hello\n");
    // Ended, they are live again: Run starts the program anew.
    clickAt(t.x.display(), bar[0].x + bar[0].w / 2, bar[0].y + bar[0].h / 2);
    EXPECT_EQ(waitFor(t, "[debugStatusGet] eq {Running}"), "1");
    t.ok("ttySend \"again\\n\"");
    EXPECT_EQ(waitFor(t, "[string match {Program exited*} [debugStatusGet]]"), "1");
    EXPECT_EQ(readFile(dir.file("out.txt")), "got again\n");
}
