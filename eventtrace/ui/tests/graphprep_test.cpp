// The timeline's drawing resources, made from a real event base's Tcl
// tables and BMP files written here under a private installation root:
// stipples by state with their colours and sizes, the processors' colours
// of the executing state, icons by event name and type (interrupt levels
// sharing one, user events falling back to the default icon, icons the
// scripts name for user events), the classes with their palettes and
// defaults, and the reference count that frees and rebuilds them. In a
// program of its own: the tables are the process's.
#include "timeline.h"
#include "loadjob.h"

#include "bmpfiles.h"
#include "celvane/testsupport.h"
#include "winapi/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace celvane::test;

namespace {
// ZORVAN_BASE names another root while one lives
struct Root {
    // What the variable held before. An unset variable is kept as an empty string, so afterwards
    // it is set but empty.
    std::string kept;
    explicit Root(const std::string &dir)
    {
        kept = getenv("ZORVAN_BASE") ? getenv("ZORVAN_BASE") : "";
        setenv("ZORVAN_BASE", dir.c_str(), 1);
    }
    ~Root() { setenv("ZORVAN_BASE", kept.c_str(), 1); }
};

void writeFile(const std::string &path, const std::string &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this function only: the calling test goes on and fails later,
    // where the picture is wanted.
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Eight rows of eight pixels, and six rows of eight: with a height unlike its width, the icon
// shows up a swapped pair.
const std::vector<std::string> kSolid(8, "########"), kIcon = {"#......#", ".#....#.", "..####..", "..####..",
                                                               ".#....#.", "#......#"};

TEST(JevronGraph, ColoursAreThreeDecimalsOrBlack)
{
    // A colour needs exactly three whole numbers with nothing after them; two or four parts give
    // black. Each number is cut to its low byte, not clamped: 256 becomes 0, 257 becomes 1 and -1
    // becomes 255.
    const struct {
        const char *text;
        COLORREF want;
    } cases[] = {
        {"0:200:0", RGB(0, 200, 0)}, {"255:255:0", RGB(255, 255, 0)}, {"256:257:-1", RGB(0, 1, 255)},
        {"1:2", RGB(0, 0, 0)},       {"red", RGB(0, 0, 0)},           {"", RGB(0, 0, 0)},
        {"1:2:3:4", RGB(0, 0, 0)},   {"1:2:3x", RGB(0, 0, 0)},
    };
    for (auto &c : cases)
        EXPECT_EQ(asColorRef(c.text), c.want) << c.text;
    EXPECT_EQ(asColorRef(nullptr), RGB(0, 0, 0));
}

TEST(JevronGraph, FatalShowsItsMessageAndEndsTheProgram)
{
    // The statement runs in a child process, so the exit ends the child and not this program, and
    // the pattern is looked for in what the child wrote to stderr.
    EXPECT_DEATH(fatal("Couldn't load state brush %d", 7), "Couldn't load state brush 7");
}

TEST(JevronGraph, PreparedFromTheTablesSharedAndFreedByTheLastView)
{
    // a real event base: the dictionary of the installation, two contexts
    TempDir dir;
    std::string log = dir.file("idle.jvr");
    ASSERT_EQ(system(("python3 " + sourcePath("eventtrace/tests/jvgen.py") + " scenario idle_first -o " + log).c_str()), 0);
    Tcl_Interp *interp = Tcl_CreateInterp();
    JvMailbox mailbox;
    auto *eb = new JVEventBase(interp);
    eb->tclLinkSet(new JvOwnerThreadLink(interp, &mailbox));
    JvLoadJob job(eb, &mailbox);
    job.Start(log);
    ASSERT_TRUE(job.Wait()) << job.Message();

    // the pictures and tables of this test
    std::string states = dir.path() + "/host/resource/bitmaps/Jevron/states/",
                events = dir.path() + "/host/resource/bitmaps/Jevron/events/";
    for (std::string d : {"/host", "/host/resource", "/host/resource/bitmaps", "/host/resource/bitmaps/Jevron"})
        mkdir((dir.path() + d).c_str(), 0755);
    mkdir(states.c_str(), 0755);
    mkdir(events.c_str(), 0755);
    writeFile(states + "exec.bmp", monoRows(kSolid).bytes());
    writeFile(states + "stripes", monoRows(std::vector<std::string>(4, "##..##..")).bytes());
    for (const char *name : {"DISPATCH", "intEnt", "defaultUser", "taskSuspend"})
        writeFile(events + name + ".bmp", monoRows(kIcon).bytes());
    Bmp deep;  // 24 bits a pixel: refused
    deep.width = 2, deep.height = 1, deep.bits = 24;
    // One row of two pixels at three bytes each is 6 bytes; BMP rows are filled up to a multiple
    // of four, hence the two zeros that make 8.
    deep.pixels = bytes({0, 0, 255, 255, 0, 0, 0, 0});
    writeFile(events + "taskSpawned.bmp", deep.bytes());
    std::string own = dir.file("mine.bmp");
    writeFile(own, monoRows({"########", "########"}).bytes());
    Tcl_SetVar(interp, "own", own.c_str(), TCL_GLOBAL_ONLY);
    // array set overwrites or adds entries and keeps the rest of a table. offByDefault is keyed by
    // the display name, System calls, not by syscall. The proc returns one good pair, then a
    // single word, a type that is no number, a file that does not exist and a word that is no
    // valid Tcl list; those four must not spoil the first.
    ASSERT_EQ(Tcl_Eval(interp, R"(
        array set jvStippleInfo {
            0x40 {0:200:0 0:100:0 exec.bmp} 0x50 {255:255:0 128:128:0 stripes}
            0x30 {1:2:3 4:5:6 missing.bmp} 0x41 {1:2:3 4:5:6}
        }
        array set jvClass {
            ud,name {User events} ud,bColor 255:255:0 ud,wColor 128:128:0
            kernel,name Kernel kernel,bColor 0:255:0 kernel,wColor 0:128:0 interrupt,name Interrupts
            syscall,name {System calls} {System calls,offByDefault} yes
        }
        set jvEventInfo(102,name) intEnt-0
        set jvEventInfo(40020,name) userTwenty
        set jvEventSearchList {DISPATCH taskSuspend taskSpawned intEnt-5}
        proc jvFindUserDefinedIcons {} {
            return [list [list 17 $::own] {bad} {x y} [list 18 /no/such.bmp] {"unbalanced}]
        }
    )"),
              TCL_OK)
        << Tcl_GetStringResult(interp);

    // Set only after the load, which ran under the root the environment named before; from here
    // pictures are looked up under the private one.
    Root root(dir.path());
    {
        CJevron first;
        first.PrepareGraph(interp);
        EXPECT_EQ(CJevron::m_resourceRefcnt, 1);
        // stipples: 8 pixels are 21 units of 0.1 mm at the logical inch
        const STATE_DRAW &exec = CJevron::stateDraw[0x40];
        // A flag of 0 marks a stipple that loaded, -1 one that did not.
        EXPECT_EQ(exec.flag, 0);
        EXPECT_EQ(exec.deviceSize.cx, 8);
        EXPECT_EQ(exec.logicalSize.cx, 21);
        EXPECT_EQ(exec.logicalSize.cy, 21);
        EXPECT_EQ(exec.colorOnBlack, RGB(0, 200, 0));
        EXPECT_EQ(exec.colorOnWhite, RGB(0, 100, 0));
        ASSERT_NE(exec.brush, nullptr);
        EXPECT_EQ(exec.brush->kind_, CBrush::kPattern);
        EXPECT_EQ(CJevron::stateDraw[0x50].flag, 0) << "a file named as it stands, no extension added";
        EXPECT_EQ(CJevron::stateDraw[0x50].deviceSize.cy, 4);
        EXPECT_EQ(CJevron::stateDraw[0x30].flag, -1) << "a missing file";
        EXPECT_EQ(CJevron::stateDraw[0x41].flag, -1) << "two items";
        // The message gives the state in decimal: 0x41 is 65. Only the last box's text is
        // compared, so 0x41 must be the last state to fail.
        EXPECT_EQ(winapi::lastMessageBoxText(), "Error loading state-stipple 65!");
        EXPECT_EQ(CJevron::stateDraw[0x00].flag, -1) << "no entry: never drawn";
        // the executing state by processor, modulo 4: the stipple of 0x40
        const COLORREF black[] = {RGB(0, 255, 0), RGB(255, 0, 255), RGB(0, 0, 255), RGB(0, 255, 255)},
                       white[] = {RGB(0, 128, 0), RGB(128, 0, 128), RGB(0, 0, 128), RGB(0, 128, 128)};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(CJevron::mpExecState[i].colorOnBlack, black[i]);
            EXPECT_EQ(CJevron::mpExecState[i].colorOnWhite, white[i]);
            // Compared by address: the four rows share the brush of 0x40 and differ in colours
            // alone, so it must be freed once and not once a row.
            EXPECT_EQ(CJevron::mpExecState[i].brush, exec.brush);
        }
        // The processor picks the row for 0x40; 0x50 comes straight from the table, and 0x1000
        // gets the shared fallback description instead of a null pointer.
        JVContext idle = eb->ctxFromName("idle"), tA = eb->ctxFromName("tA");
        EXPECT_EQ(stateDrawDescFind(0x40, idle), &CJevron::mpExecState[idle.processorNumber() % 4]);
        EXPECT_EQ(stateDrawDescFind(0x50, tA), &CJevron::stateDraw[0x50]);
        EXPECT_EQ(stateDrawDescFind(0x1000, tA), &CJevron::nonExistentState);

        // icons by name and type
        int dispatch = CJevron::m_eventNameMap.at("DISPATCH"), interrupt = CJevron::m_eventNameMap.at("intEnt-496");
        EXPECT_EQ(CJevron::m_eventNameMap.at("intEnt-0"), interrupt);
        EXPECT_EQ(CJevron::m_eventNameMap.count("intEnt-5"), 1u);
        EXPECT_EQ(CJevron::eventDrawIndexFind(52), dispatch);
        EXPECT_EQ(CJevron::eventDrawIndexFind(350), interrupt) << "every level shares the icon of 102";
        EXPECT_EQ(CJevron::eventDrawIndexFind(102), interrupt);
        // The refused picture leaves an entry of -1 in the map, so at() finds the type though it
        // has no icon.
        EXPECT_EQ(CJevron::m_eventIdMap.at(600), -1) << "a 24-bit picture is refused";
        EXPECT_EQ(CJevron::eventDrawIndexFind(600), -1);
        int user = CJevron::m_eventNameMap.at("user"), mine = CJevron::m_eventNameMap.at("user17");
        EXPECT_NE(user, mine);
        EXPECT_EQ(CJevron::eventDrawIndexFind(40017), mine) << "the scripts' own icon";
        EXPECT_EQ(CJevron::eventDrawIndexFind(40018), user) << "its file did not load: the default";
        EXPECT_EQ(CJevron::eventDrawIndexFind(40020), -1) << "a user event the dictionary names without an icon";
        EXPECT_EQ(CJevron::eventDrawIndexFind(7), -1);
        const EVENT_DRAW &d = CJevron::m_eventDrawArray[(size_t)dispatch];
        EXPECT_EQ(d.width, 21);
        // At 96 pixels an inch, 6 * 254 / 96 is 15.9: rounded to 16, where cutting off would give
        // 15. The width of 8 pixels is 21.2 and becomes 21.
        EXPECT_EQ(d.height, 16) << "6 pixels";
        EXPECT_EQ(CJevron::widestIconWidth, 21);
        EXPECT_EQ(CJevron::m_eventDrawArray[(size_t)mine].height, 5);

        // classes: "ud" first, then as the types with icons meet them
        EXPECT_EQ(CJevron::m_classIndexMap.at("ud"), 0);
        EXPECT_EQ(CJevron::m_classIndexMap.at("kernel"), 1);
        EXPECT_EQ(CJevron::m_classIndexMap.at("interrupt"), 2);
        EXPECT_EQ(CJevron::m_classIndexMap.at("syscall"), 3);
        EXPECT_EQ(CJevron::m_classIndexMap.count("object"), 0u) << "taskSpawned has no icon";
        EXPECT_EQ(d.classIndex, 1);
        EXPECT_EQ(CJevron::m_eventDrawArray[(size_t)mine].classIndex, 0);
        ASSERT_EQ(CJevron::m_eventClassArray.size(), 4u);
        EXPECT_EQ(CJevron::m_eventClassArray[2].name, "Interrupts");
        // A class's index is also its place in both palettes and in each view's flags, so the
        // numbers checked above decide the colours and flags below.
        ASSERT_EQ(CJevron::m_paletteB.GetEntryCount(), 4u);
        EXPECT_EQ(CJevron::m_paletteB.Colour(0), RGB(255, 255, 0));
        EXPECT_EQ(CJevron::m_paletteB.Colour(1), RGB(0, 255, 0));
        EXPECT_EQ(CJevron::m_paletteB.Colour(2), RGB(255, 255, 255)) << "no colour: white on black";
        EXPECT_EQ(CJevron::m_paletteW.Colour(1), RGB(0, 128, 0));
        EXPECT_EQ(CJevron::m_paletteW.Colour(3), RGB(0, 0, 0)) << "no colour: black on white";
        EXPECT_EQ(first.ClassEnabled(), (std::vector<int> {1, 1, 1, 0})) << "system calls off by default";

        // a second view shares all of it and sets only its own class flags
        {
            CJevron second;
            // Changed before the second view is prepared, so that a reset of the first view's
            // flags would show below.
            first.ClassEnabled()[1] = 0;
            size_t icons = CJevron::m_eventDrawArray.size();
            // Overwrites the remembered message: loading the stipples again would fail on 0x41
            // again and replace this text.
            AfxMessageBox("before the second");
            second.PrepareGraph(interp);
            EXPECT_EQ(CJevron::m_resourceRefcnt, 2);
            EXPECT_EQ(CJevron::m_eventDrawArray.size(), icons);
            EXPECT_EQ(winapi::lastMessageBoxText(), "before the second") << "no stipple loaded again";
            EXPECT_EQ(second.ClassEnabled(), (std::vector<int> {1, 1, 1, 0}));
            EXPECT_EQ(first.ClassEnabled()[1], 0);
            // The view that built the resources leaves first; they last as long as the count, not
            // as long as that view.
            first.UnprepareGraph();
            EXPECT_EQ(CJevron::m_resourceRefcnt, 1);
            EXPECT_NE(CJevron::stateDraw[0x40].brush, nullptr) << "the second view still draws";
            second.UnprepareGraph();
        }
        EXPECT_EQ(CJevron::m_resourceRefcnt, 0);
        EXPECT_EQ(CJevron::stateDraw[0x40].brush, nullptr);
        // A flag of 0 therefore does not promise a brush once the last view has gone.
        EXPECT_EQ(CJevron::stateDraw[0x40].flag, 0) << "the flag and colours stay";
        EXPECT_TRUE(CJevron::m_eventDrawArray.empty());
        EXPECT_EQ(CJevron::eventDrawIndexFind(52), -1);

        // a third view builds them again: the same classes and palettes
        CJevron third;
        // The count rises from 0 again, so the brushes and icons are made anew from the same
        // tables.
        third.PrepareGraph(interp);
        EXPECT_NE(CJevron::stateDraw[0x40].brush, nullptr);
        EXPECT_EQ(CJevron::m_classIndexMap.at("syscall"), 3);
        EXPECT_EQ(CJevron::m_paletteB.Colour(1), RGB(0, 255, 0));
        EXPECT_EQ(CJevron::eventDrawIndexFind(52), CJevron::m_eventNameMap.at("DISPATCH"));
        third.UnprepareGraph();
    }
    // The base goes first, while the interpreter it was made with still exists.
    delete eb;
    Tcl_DeleteInterp(interp);
}
}  // namespace
