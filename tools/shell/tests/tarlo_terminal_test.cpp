// tarlo on a terminal of its own, driven key by key: attaching, the two
// modes, the line editor and its history, completion and synopsis,
// signals, exits and restarts, and the target's I/O between keystrokes.
#include "shellRig.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/wait.h>

using namespace shelltest;

namespace {

const char ESC[] = "\x1b";
const char CTRL_C[] = "\x03";
const char CTRL_D[] = "\x04";
const char CTRL_X[] = "\x18";
const char CTRL_Z[] = "\x1a";

class TarloTerminal : public ::testing::Test {
protected:
    ShellRig rig{"tterm"};
    void SetUp() override { ASSERT_TRUE(rig.up()); }

    // tarlo at its first prompt.
    std::unique_ptr<PtySession> shell(std::vector<std::string> args = {}, int cols = 80)
    {
        auto s = rig.terminal(std::move(args), cols);
        EXPECT_TRUE(s->started());
        EXPECT_TRUE(s->waitFor("-> ")) << s->all();
        s->mark();
        return s;
    }
    // Types a line and waits for the next prompt; answers what came.
    static std::string line(PtySession &s, const std::string &text, const char *prompt = "-> ")
    {
        s.mark();
        s.send(text + "\r");
        EXPECT_TRUE(s.waitForAfter(text + "\r\n", prompt)) << text << "\n" << s.sinceMark();
        return s.sinceMark();
    }
};

TEST_F(TarloTerminal, ModesTclCommandsAndContinuedLines)
{
    auto s = shell();
    EXPECT_NE(line(*s, "1 + 2").find("value = 3 = 0x3"), std::string::npos);
    // A load that fails is told and the shell reads on.
    std::string missing = rig.home.path() + "/missing.o";
    EXPECT_NE(line(*s, "ld < " + missing).find("ld: " + missing + ": ZPX Error 0x1013c"), std::string::npos);
    EXPECT_NE(line(*s, "1 + 3").find("value = 4 = 0x4"), std::string::npos);
    // "?" and a command in C mode: evaluated, result shown, still C mode.
    std::string got = line(*s, "?expr 6 * 7");
    EXPECT_NE(got.find("42\r\n-> "), std::string::npos) << got;
    // "?" alone switches to Tcl mode and prints nothing else.
    got = line(*s, "?", "tcl> ");
    EXPECT_EQ(got.find("value"), std::string::npos) << got;
    // An open brace leaves the command pending; blank and comment lines
    // inside it are dropped by the reader.
    s->mark();
    s->send("proc twice {x} {\r\r# nothing\rexpr {2 * $x}\r}\r");
    ASSERT_TRUE(s->waitFor("tcl> }\r\n")) << s->sinceMark();
    s->drain(std::chrono::milliseconds(300));
    got = line(*s, "twice 21", "tcl> ");
    EXPECT_NE(got.find("42"), std::string::npos) << got;
    got = line(*s, "nosuchcommand", "tcl> ");
    EXPECT_NE(got.find("invalid command name \"nosuchcommand\""), std::string::npos) << got;
    line(*s, "?");
    // Prompts: "!" shows the number of the next command.
    std::string numbered = line(*s, "?shPromptSet {[!] shell: }", "] shell: ");
    EXPECT_NE(line(*s, "counter", "] shell: ").find("value = 5"), std::string::npos);
    // The number counts the lines executed so far: the next is shown.
    size_t at = numbered.rfind('[');
    ASSERT_NE(at, std::string::npos) << numbered;
    int n = atoi(numbered.c_str() + at + 1);
    EXPECT_GT(n, 5);
    EXPECT_NE(s->sinceMark().find("[" + std::to_string(n + 1) + "] shell: "), std::string::npos);
    s->send("exit\r");
}

TEST_F(TarloTerminal, HistoryAcrossRunsViKeysSearchAndG)
{
    {
        auto s = shell();
        line(*s, "add3 1, 1, 1");
        line(*s, "add3 2, 2, 2");
        line(*s, "add3 2, 2, 2");   // the same line twice: one entry
        line(*s, "   ");             // a blank line: none
        line(*s, "counter");
        s->send("?exit\r");
        EXPECT_EQ(s->wait(), 0);
    }
    std::string saved = readFile(rig.home.file(".zorvan/shellHistory.dat"));
    EXPECT_NE(saved.find("  1  add3 1, 1, 1\n  2  add3 2, 2, 2\n  3  counter\n"),
              std::string::npos)
        << saved;

    auto s = shell();
    // The history of the first run is there: ESC k k shows the line
    // before the newest; x deletes the character under the cursor.
    s->mark();
    s->send(std::string(ESC) + "kkk");   // the newest is "?exit", then counter
    ASSERT_TRUE(s->waitFor("add3 2, 2, 2")) << s->sinceMark();
    s->send("$xA3\r");   // the last 2 deleted, 3 appended
    ASSERT_TRUE(s->waitFor("value = 7 = 0x7")) << s->sinceMark();
    // Search towards older entries, then G with a count.
    s->mark();
    s->send(std::string(ESC) + "/1, 1\r");
    ASSERT_TRUE(s->waitFor("add3 1, 1, 1")) << s->sinceMark();
    s->send("\r");
    ASSERT_TRUE(s->waitFor("value = 3 = 0x3")) << s->sinceMark();
    s->mark();
    s->send(std::string(ESC) + "3G\r");
    ASSERT_TRUE(s->waitFor("value = 5 = 0x5")) << s->sinceMark();   // entry 3: counter
    // A number no longer kept rings the bell and changes nothing.
    s->mark();
    s->send(std::string(ESC) + "99G");
    ASSERT_TRUE(s->waitFor("\a")) << s->sinceMark();
    // cw changes a word; ~ toggles case; u undoes.
    s->send("ccadd3 4, 4, 4" + std::string(ESC) + "0cwadd3" + std::string(ESC) + "\r");
    ASSERT_TRUE(s->waitFor("value = 12 = 0xc")) << s->sinceMark();
    line(*s, "?shHistory 3");
    std::string listed = line(*s, "?shHistory");
    EXPECT_NE(listed.find("  add3 4, 4, 4\r\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("  ?shHistory 3\r\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("counter"), std::string::npos) << listed;   // only three kept
    s->send("exit\r");
}

// A line with letters of several bytes ("\u00e9" in UTF-8) is kept in the
// history file as typed, so that the next run recalls the same line and not
// one whose letters became "?".
TEST_F(TarloTerminal, HistoryKeepsLettersOfSeveralBytes)
{
    const std::string typed = "?puts [string length \"h\u00e9\u00e9\"]";   // 3 letters, 5 bytes
    {
        auto s = shell();
        s->send(typed + "\r");
        ASSERT_TRUE(s->waitFor("\r\n3\r")) << s->sinceMark();
        s->send("exit\r");
        EXPECT_EQ(s->wait(), 0);
    }
    std::string saved = readFile(rig.home.file(".zorvan/shellHistory.dat"));
    EXPECT_NE(saved.find("  1  " + typed + "\n"), std::string::npos) << saved;

    auto s = shell();
    s->mark();
    s->send(std::string(ESC) + "kk\r");   // the newest is "exit", then the line
    ASSERT_TRUE(s->waitFor("\r\n3\r")) << s->sinceMark();
    s->send("exit\r");
}

// The line editor's u (back to the line as it was before the last change or
// move in the history; u again undoes the undo) and ~ (toggle the case under
// the cursor and step right), checked by what the edited line does when it
// runs.
TEST_F(TarloTerminal, UndoAndCaseToggleKeys)
{
    auto s = shell();
    struct Row {
        const char *name;
        std::string keys;
        const char *says;
    } rows[] = {
        {"~ toggles and steps right", std::string("COUNTER") + ESC + "0~~~~~~~", "value = 5 = 0x5"},
        {"~ toggles one character", std::string("counter") + ESC + "0~", "undefined symbol: Counter"},
        {"u undoes ~", std::string("counter") + ESC + "0~u", "value = 5 = 0x5"},
        {"u again undoes the undo", std::string("counter") + ESC + "0~uu", "undefined symbol: Counter"},
        {"u undoes x", std::string("add3 1, 2, 3") + ESC + "xu", "value = 6 = 0x6"},
        {"u undoes a move in the history", std::string("counted") + ESC + "ku", "value = 1 = 0x1"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        s->mark();
        s->send(r.keys + "\r");
        ASSERT_TRUE(s->waitFor(r.says)) << s->sinceMark();
        ASSERT_TRUE(s->waitFor("-> ")) << s->sinceMark();
    }
    s->send("exit\r");
    EXPECT_EQ(s->wait(), 0);
}

// When the target server ends under the shell, the first line that needs
// it says once that the connection is lost and how to attach again; later
// lines say it in one short line, never "undefined symbol"; the prompt
// stays, and ?shRestart attaches to the server started again.
TEST_F(TarloTerminal, LostServerIsToldOnceAndShRestartAttachesAgain)
{
    auto s = shell({"-p", "100"});
    EXPECT_NE(line(*s, "counter").find("value = 5 = 0x5"), std::string::npos);
    rig.server->stop(SIGKILL);
    const std::string lost = "The connection to the target server " + rig.fullName() + " is lost";
    std::string got = line(*s, "counter");
    EXPECT_NE(got.find(lost), std::string::npos) << got;
    EXPECT_NE(got.find("type ?shRestart to attach to it again"), std::string::npos) << got;
    EXPECT_EQ(got.find("undefined symbol"), std::string::npos) << got;
    struct Row {
        const char *line;
        const char *says;
    } rows[] = {
        {"add3 1, 2, 3", "no connection to the target server"},
        {"counted + counter", "no connection to the target server"},
        {"*0x110000", "no connection to the target server"},
        {"1 + 2", "value = 3 = 0x3"},   // what needs no server still works
    };
    for (const Row &r : rows) {
        got = line(*s, r.line);
        EXPECT_NE(got.find(r.says), std::string::npos) << r.line << "\n" << got;
        EXPECT_EQ(got.find(lost), std::string::npos) << r.line << "\n" << got;
        EXPECT_EQ(got.find("undefined symbol"), std::string::npos) << r.line << "\n" << got;
        EXPECT_EQ(got.find("ZPX Error"), std::string::npos) << r.line << "\n" << got;
        // One short line for the whole line, however many names it has.
        size_t first = got.find("no connection");
        if (first != std::string::npos) {
            EXPECT_EQ(got.find("no connection", first + 1), std::string::npos) << got;
        }
    }
    // Polls at the prompt add nothing.
    s->mark();
    s->drain(milliseconds(600));
    EXPECT_EQ(s->sinceMark(), "");
    // The server again; ?shRestart attaches to it.
    ASSERT_TRUE(rig.startServer());
    s->mark();
    s->send("?shRestart\r");
    ASSERT_TRUE(s->waitForAfter("?shRestart\r\n", "-> ", milliseconds(30000))) << s->sinceMark();
    EXPECT_NE(line(*s, "counter").find("value = 5 = 0x5"), std::string::npos);
    s->send("exit\r");
    EXPECT_EQ(s->wait(), 0);
}

TEST_F(TarloTerminal, CompletionColumnsAndSynopsis)
{
    auto s = shell({}, 40);
    // One symbol: completed with a blank after it.
    s->mark();
    s->send("add\t1, 2, 3\r");
    ASSERT_TRUE(s->waitFor("value = 6 = 0x6")) << s->sinceMark();
    // Several: TAB gives their common beginning, CTRL+D lists them in
    // columns and prints the line again.
    s->mark();
    s->send("coun\t");
    ASSERT_TRUE(s->waitFor("counte")) << s->sinceMark();
    s->mark();
    s->send(CTRL_D);
    // 40 columns, names of 7: four columns of 10.
    ASSERT_TRUE(s->waitFor("\r\ncounted   counter   ")) << s->sinceMark();
    ASSERT_TRUE(s->waitFor("-> counte")) << s->sinceMark();
    s->send("r\r");
    ASSERT_TRUE(s->waitFor("value = 5")) << s->sinceMark();
    // A file name after "<".
    rig.home.write("modfile-unique.o", "x");
    s->mark();
    s->send(std::string("?set f ") + rig.home.path() + "/modfile-un\t\r");
    // The completed name, then the prompt once the line has run: keys typed
    // before it would reach the shell while it is not editing a line.
    ASSERT_TRUE(s->waitForAfter("modfile-unique.o", "-> ")) << s->sinceMark();
    // CTRL+D on an empty word: the synopsis of the line's routine.
    s->mark();
    s->send(std::string("ld ") + CTRL_D);
    ASSERT_TRUE(s->waitFor("ld() - load an object module")) << s->sinceMark();
    ASSERT_TRUE(s->waitFor("-> ld ")) << s->sinceMark();
    EXPECT_EQ(s->sinceMark().find("-----"), std::string::npos);
    s->send(std::string(ESC) + "cc" + "exit\r");
    EXPECT_EQ(s->wait(), 0);
}

TEST_F(TarloTerminal, InterruptsAtThePromptAndInACall)
{
    auto s = shell();
    // At the prompt CTRL+C is ignored: the line goes on.
    s->mark();
    s->send("1 +");
    s->drain(std::chrono::milliseconds(200));
    s->send(CTRL_C);
    s->drain(std::chrono::milliseconds(200));
    s->send(" 1\r");
    ASSERT_TRUE(s->waitFor("value = 2 = 0x2")) << s->sinceMark();
    // In a call it ends the call.
    s->mark();
    s->send("hostWait 20000\r");
    ASSERT_TRUE(s->waitFor("hostWait 20000\r\n")) << s->sinceMark();   // accepted: the call starts
    s->drain(std::chrono::milliseconds(300));
    auto t0 = std::chrono::steady_clock::now();
    s->send(CTRL_C);
    ASSERT_TRUE(s->waitFor("interrupted")) << s->sinceMark();
    ASSERT_TRUE(s->waitFor("-> ")) << s->sinceMark();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    // The shell still evaluates. Its answer is looked for anywhere after
    // the line was sent: the interrupted call's own prompt may come after
    // the new line's echo.
    line(*s, "counter");
    EXPECT_TRUE(s->waitFor("value = 5")) << s->sinceMark();
    // A routine of the target that runs on: the prompt is back at once,
    // with one message.
    s->mark();
    s->send("spinFor 2000000000\r");
    ASSERT_TRUE(s->waitFor("spinFor 2000000000\r\n")) << s->sinceMark();
    s->drain(std::chrono::milliseconds(300));
    s->mark();
    t0 = std::chrono::steady_clock::now();
    s->send(CTRL_C);
    ASSERT_TRUE(s->waitFor("-> ")) << s->sinceMark();
    // The bound is the behaviour itself (half a second), with slack for a
    // loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500)) << s->sinceMark();
    std::string said = s->sinceMark();
    size_t first = said.find("interrupted");
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("interrupted", first + 1), std::string::npos) << "said twice:\n" << said;
    line(*s, "counter");
    EXPECT_TRUE(s->waitFor("value = 5", std::chrono::milliseconds(20000))) << s->sinceMark();
    // The interrupted call is stopped on the target, not left to run: a
    // routine that counts for ever counts no more, and the server answers
    // the next request at once.
    s->mark();
    s->send("spinForever\r");
    ASSERT_TRUE(s->waitFor("spinForever\r\n")) << s->sinceMark();
    s->drain(std::chrono::milliseconds(300));
    s->send(CTRL_C);
    ASSERT_TRUE(s->waitFor("interrupted")) << s->sinceMark();
    auto spun = [&] {
        s->mark();
        auto asked = std::chrono::steady_clock::now();
        line(*s, "?puts [string toupper spun=][shParse spun]");   // the echo says it in small letters
        EXPECT_TRUE(s->waitFor("SPUN=", std::chrono::milliseconds(20000))) << s->sinceMark();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1500)) << s->sinceMark();
        std::string said = s->sinceMark();
        return atol(said.c_str() + said.find("SPUN=") + 5);
    };
    long before = spun();
    EXPECT_GT(before, 0);
    s->drain(std::chrono::milliseconds(300));
    EXPECT_EQ(spun(), before);
    s->send("exit\r");
}

TEST_F(TarloTerminal, QuitKeyResetsTheTargetAndEnds)
{
    auto s = shell();
    line(*s, "counter = 99");
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "watch"));
    uint32_t counter = symbol("counter", rig.image);
    std::string b;
    ASSERT_EQ(t.read(counter, 4, b), 0u);
    ASSERT_EQ(be32(b), 99u);
    s->send(CTRL_X);
    EXPECT_EQ(s->wait(milliseconds(20000)), 0) << s->all();
    EXPECT_NE(s->all().find("Rebooting the target"), std::string::npos) << s->all();
    EXPECT_TRUE(rig.sim->waitForLine("target reset"));
}

TEST_F(TarloTerminal, SuspendAndContinueRestoreTheTerminal)
{
    // A job-control shell on the terminal runs tarlo as its job.
    std::string cmd = "set -m; " + program("tarlo") + " " + rig.fullName() +
                      "; echo SUSPENDED; read go; fg; echo BACK-IN-BASH";
    PtySession s({"bash", "--norc", "-c", cmd}, rig.env());
    ASSERT_TRUE(s.waitFor("-> ")) << s.all();
    EXPECT_EQ(s.mode().c_lflag & ICANON, 0u);   // the editor's mode
    s.send(CTRL_Z);
    ASSERT_TRUE(s.waitFor("SUSPENDED")) << s.all();
    EXPECT_NE(s.mode().c_lflag & ICANON, 0u);   // the start-up mode while stopped
    EXPECT_NE(s.mode().c_lflag & ECHO, 0u);
    s.send("\r");   // bash reads it, then fg brings tarlo back
    s.drain(std::chrono::milliseconds(300));
    s.mark();
    s.send("\r");   // an empty line: the prompt again
    ASSERT_TRUE(s.waitFor("-> ")) << s.all();
    EXPECT_EQ(s.mode().c_lflag & ICANON, 0u);
    s.mark();
    s.send("add3 1, 2, 4\r");
    ASSERT_TRUE(s.waitFor("value = 7 = 0x7")) << s.all();
    s.send("exit\r");
    ASSERT_TRUE(s.waitFor("BACK-IN-BASH")) << s.all();
}

TEST_F(TarloTerminal, ExitStatusesHistoryAndRestart)
{
    {
        auto s = shell();
        line(*s, "add3 3, 3, 3");
        s->send("?exit -i 3\r");
        EXPECT_EQ(WEXITSTATUS(s->wait()), 3);
        // -i: no history saved.
        EXPECT_EQ(readFile(rig.home.file(".zorvan/shellHistory.dat")), "");
    }
    {
        auto s = shell();
        std::string got = line(*s, "?exit notanumber");
        EXPECT_NE(got.find("expected integer"), std::string::npos) << got;
        // The user's cleanup runs on exit, not on exitNow.
        line(*s, "?proc shCleanup {} {puts CLEANUP-RAN}");
        s->send("?exitNow 4\r");
        EXPECT_EQ(WEXITSTATUS(s->wait()), 4);
        EXPECT_EQ(s->all().find("\nCLEANUP-RAN"), std::string::npos) << s->all();
    }
    {
        // CTRL+C while the restart waits in the user's cleanup ends the
        // shell, with the history saved as every other end saves it.
        auto s = shell();
        line(*s, "add3 6, 6, 6");
        line(*s, "?proc shCleanup {} {puts CLEANUP-WAITS; flush stdout; after 60000}");
        s->mark();
        s->send("?shRestart\r");
        ASSERT_TRUE(s->waitForAfter("?shRestart\r\n", "CLEANUP-WAITS")) << s->sinceMark();
        s->send("\x03");
        EXPECT_EQ(s->wait(), 0);
        EXPECT_NE(readFile(rig.home.file(".zorvan/shellHistory.dat")).find("add3 6, 6, 6"),
                  std::string::npos)
            << readFile(rig.home.file(".zorvan/shellHistory.dat"));
    }
    auto s = shell();
    line(*s, "?proc shCleanup {} {puts CLEANUP-RAN}");
    s->mark();
    s->send("?shRestart\r");
    ASSERT_TRUE(s->waitFor("\nCLEANUP-RAN")) << s->all();
    ASSERT_TRUE(s->waitFor("-> ")) << s->all();   // the same process, started again
    EXPECT_NE(line(*s, "add3 5, 5, 5").find("value = 15"), std::string::npos);
    s->send("exit 0\r");
    EXPECT_EQ(s->wait(), 0);
}

TEST_F(TarloTerminal, TargetOutputAtThePromptAndInputToTheTarget)
{
    // A long poll period: the line for the target surely comes within it.
    auto s = shell({"-p", "3000"});
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "io"));
    s->mark();
    ASSERT_EQ(t.command("vio 1 hello from the target"), 0u);
    ASSERT_TRUE(s->waitFor("hello from the target", milliseconds(20000))) << s->sinceMark();
    // shInputToVio: the line typed next goes to channel 6 of the target.
    // Both lines go in one write: the command reads the second line with
    // a wait of one poll period per key, and a loaded machine can delay
    // the test's second write past that.
    s->mark();
    s->send("?shInputToVio 6\rtyped for the target\r");
    ASSERT_TRUE(s->waitForAfter("?shInputToVio 6\r\n", "-> ", milliseconds(20000)))
        << s->sinceMark();
    std::string queued;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (queued.find("typed for the target") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        t.command("vioin 6", &queued);
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_NE(queued.find("typed for the target\n"), std::string::npos) << queued;
    s->send("exit\r");
}

// Another tool attaching and leaving while the user types: each is told in
// words on a line of its own, and the prompt comes back with what was
// typed, which still runs as one line.
TEST_F(TarloTerminal, ToolEventsAtThePromptInWords)
{
    auto s = shell({"-p", "100"});
    s->mark();
    s->send("add3 1, 2,");
    ASSERT_TRUE(s->waitFor("add3 1, 2,")) << s->sinceMark();
    {
        Tool t;
        ASSERT_TRUE(t.attach(rig.fullName(), "browser"));
        ASSERT_TRUE(s->waitFor("-> add3 1, 2,", milliseconds(20000))) << s->sinceMark();
    }
    std::string seen = s->sinceMark();
    seen.erase(std::remove(seen.begin(), seen.end(), '\r'), seen.end());
    EXPECT_NE(seen.find("add3 1, 2,\ntool browser attached to the target server (id 0x"), std::string::npos)
        << seen;
    EXPECT_EQ(seen.find("ZPX_EVENT_TOOL_ATTACH"), std::string::npos) << seen;
    ASSERT_TRUE(s->waitFor("tool browser detached from the target server", milliseconds(20000)))
        << s->sinceMark();
    s->mark();
    s->send(" 3\r");
    ASSERT_TRUE(s->waitFor("value = 6 = 0x6")) << s->sinceMark();
    s->send("exit\r");
}

TEST(TarloAttach, SpinnerUntilTheServerComesAndAmbiguousNames)
{
    ShellRig rig("tlate");
    ASSERT_TRUE(rig.build());
    ASSERT_TRUE(rig.reg.start());
    ASSERT_TRUE(rig.startSim());
    auto s = rig.terminal();
    ASSERT_TRUE(s->waitFor("Waiting to attach to target server            (press CTRL+C to stop)  "))
        << s->all();
    ASSERT_TRUE(s->waitFor("\b/")) << s->all();   // the spinner turns
    ASSERT_TRUE(rig.startServer());
    ASSERT_TRUE(s->waitFor("-> ", milliseconds(20000))) << s->all();
    s->send("exit\r");
    EXPECT_EQ(s->wait(), 0);

    // Not on a terminal: one attempt, the reason, status 1.
    Process::Options o;
    o.env = registryEnv(rig.reg.port);
    o.env["ZORVAN_BASE"] = buildBase();
    o.env["HOME"] = rig.home.path();
    Process once("tarlo", {program("tarlo"), "nobody-here"}, o);
    once.start();
    EXPECT_EQ(WEXITSTATUS(once.wait()), 1);
    EXPECT_NE(once.log().find("ZPX_ERR_API_SERVER_NOT_FOUND"), std::string::npos) << once.log();

    // CTRL+C while waiting ends the shell (status 0) between attempts.
    auto w = std::make_unique<PtySession>(
        std::vector<std::string>{program("tarlo"), "nobody-here"}, rig.env());
    ASSERT_TRUE(w->waitFor("Waiting to attach")) << w->all();
    w->send(CTRL_C);
    EXPECT_EQ(w->wait(), 0) << w->all();

    // A second name for the same server: "tl" names two.
    HZPX h = nullptr;
    zpxInitialize(&h);
    ZPX_SVR_DESC *d = zpxInfoGet(h, rig.fullName().c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(zpxRegister(h, ("tlother@" + hostName()).c_str(), "brokd", d->dornKey), nullptr);
    zpxTerminate(h);
    auto a = std::make_unique<PtySession>(std::vector<std::string>{program("tarlo"), "tl"},
                                          rig.env());
    ASSERT_TRUE(a->waitFor("Specify enough of the name to identify a unique server.")) << a->all();
    EXPECT_NE(a->all().find("Target server name given is ambiguous."), std::string::npos);
    EXPECT_EQ(WEXITSTATUS(a->wait()), 1);
    // The beginning of one name is enough.
    auto b = std::make_unique<PtySession>(std::vector<std::string>{program("tarlo"), "tla"},
                                          rig.env());
    ASSERT_TRUE(b->waitFor("-> ")) << b->all();
    b->send("exit\r");
    EXPECT_EQ(b->wait(), 0);

    // "tlate" begins "tlate@..." and "tlatex@...", but it is the whole
    // name of the first before its host: that one is meant. It used to be
    // ambiguous, so a server whose name began another's could not be
    // reached by its own short name.
    zpxInitialize(&h);
    d = zpxInfoGet(h, rig.fullName().c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(zpxRegister(h, ("tlatex@" + hostName()).c_str(), "brokd", d->dornKey), nullptr);
    zpxTerminate(h);
    Process::Options so = o;
    so.stdinPath = rig.dir.write("own-name", "?puts [zpxTargetName]\n");
    Process own("tarlo", {program("tarlo"), "tlate"}, so);
    own.start();
    EXPECT_EQ(WEXITSTATUS(own.wait()), 0) << own.log();
    EXPECT_NE(own.log().find(rig.fullName() + "\n"), std::string::npos) << own.log();
    Process both("tarlo", {program("tarlo"), "tlat"}, so);
    both.start();
    EXPECT_EQ(WEXITSTATUS(both.wait()), 1) << both.log();
    EXPECT_NE(both.log().find("ZPX_ERR_API_AMBIGUOUS_SERVER_NAME"), std::string::npos) << both.log();
}

}  // namespace
