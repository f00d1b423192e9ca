// In-process tests of the scripted window library's tables and texts:
// registries, the parser's messages, accelerators, command identifiers,
// the help map, colours, dialog units, script evaluation and BMP reading.
#include "winscript.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace {

// Process-wide setup shared by the tests. Suites derived from this fixture inherit SetUpTestSuite,
// so it runs again for each of them and replaces interp. What a test registers stays registered
// for the tests after it, which is why they use probe names of their own.
struct WinScriptLib : ::testing::Test {
    static Tcl_Interp *interp;
    static void SetUpTestSuite()
    {
        // With DISPLAY gone, code that consults it finds no X server, so the results don't depend
        // on the desktop the tests run on.
        unsetenv("DISPLAY");
        // Tcl wants this call before its other functions, so it comes ahead of creating the
        // interpreter.
        Tcl_FindExecutable(nullptr);
        WinScriptInitialize();
        interp = Tcl_CreateInterp();
    }
    // Runs the parser alone, without executing the command, and returns the message it left. The
    // result is cleared first because a successful parse leaves it empty, and an older message
    // would be taken for a new one. ok receives 1 for success and 0 for failure.
    std::string parse(const char *command, std::vector<const char *> words, unsigned control = 0, int *ok = nullptr)
    {
        Tcl_ResetResult(interp);
        CWinScriptCommmadInfo info(interp);
        int r = ParseArguments(info, interp, (int)words.size(), words.data(), FindRegisteredCmd(command), control);
        if (ok)
            *ok = r;
        return Tcl_GetStringResult(interp);
    }
};
Tcl_Interp *WinScriptLib::interp = nullptr;

TEST_F(WinScriptLib, CommandAndControlRegistries)
{
    // A repeated command name gives back the first number, and the record keeps its first kind:
    // CMD_CONTROL in the second call changes nothing. An empty name gives 0.
    unsigned a = RegisterCommand("probeCommand", CMD_WINDOW, nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(RegisterCommand("probeCommand", CMD_CONTROL, nullptr), a);
    EXPECT_EQ(FindRegisteredCmdMap(a)->kind, CMD_WINDOW);
    EXPECT_EQ(RegisterCommand("", CMD_WINDOW, nullptr), 0u);
    auto make = []() -> CWinScriptCtrlHelper * { return nullptr; };
    unsigned t = RegisterControl("probeType", make, nullptr);
    EXPECT_NE(t, 0u);
    // Control types differ from commands here: a repeated name gives 0, while the lookup still
    // finds the first number. A null creator is refused as well.
    EXPECT_EQ(RegisterControl("probeType", make, nullptr), 0u);
    EXPECT_EQ(FindControlType("probeType"), t);
    EXPECT_EQ(RegisterControl("probeNull", nullptr, nullptr), 0u);
}

TEST_F(WinScriptLib, OptionAbbreviations)
{
    unsigned c1 = RegisterCommand("probeA", CMD_WINDOW, nullptr), c2 = RegisterCommand("probeB", CMD_WINDOW, nullptr);
    // The bar marks the shortest accepted spelling: "-q|pos" enters -q, -qp, -qpo and -qpos.
    // Without a bar only the full name is entered, so "-qyz" is not reached through -qy. Options
    // of different commands share this one table of spellings.
    unsigned xpos = WinScriptRegisterOption(c1, 0, "-q|pos", OPT_INT, 0);
    WinScriptRegisterOption(c2, 0, "-qyz", OPT_INT, 0);
    unsigned height = WinScriptRegisterOption(c1, 0, "-k|eight", OPT_INT, 0);
    unsigned hidden = WinScriptRegisterOption(c2, 0, "-kid|den", OPT_FLAG, 0);
    const auto &names = WinScriptOptionNames();
    struct { const char *spelling; unsigned number; } cases[] = {
        {"-q", xpos}, {"-qp", xpos}, {"-qpos", xpos}, {"-qy", 0}, {"-k", height}, {"-ke", height}, {"-kid", hidden},
        {"-kidden", hidden},
    };
    for (auto &c : cases) {
        auto it = names.find(c.spelling);
        EXPECT_EQ(it == names.end() ? 0u : it->second, c.number) << c.spelling;
    }
    // Registering the same value twice counts as two values; equal entries are not merged.
    WinScriptRegisterValue(c1, 0, 1);
    WinScriptRegisterValue(c1, 0, 1);
    CCommandOptions *co;
    ASSERT_TRUE(FindCmdOptions(c1, &co));
    EXPECT_EQ(co->valueCount, 2);
    EXPECT_EQ(WinScriptRegisterValue("noSuchCommand", 0, 1), 0);
}

TEST_F(WinScriptLib, DumpCommands)
{
    // The dump procedures are called directly, with argv[0] as the command word. Case is ignored
    // ("-BYN" lists by name), and "-x", which fits neither listing word, still succeeds with a
    // list that puts the number first. The unimplemented listing also returns TCL_OK, so its text
    // is the sole sign.
    struct { Tcl_CmdProc *proc; const char *word; const char *expect; } cases[] = {
        {Tcl_DumpOptionTypes, "-byc", "unimplemented"},
        {Tcl_DumpOptionTypes, "-bycontrol", "unimplemented"},
        {Tcl_DumpCommandTypes, "-BYN", "{controlCreate "},
        {Tcl_DumpCommandTypes, "-x", "{1 mainWindowCreate}"},
        {Tcl_DumpOptionTypes, "-byname", "{-xp "},
    };
    for (auto &c : cases) {
        Tcl_ResetResult(interp);
        const char *argv[] = {"dump", c.word};
        EXPECT_EQ(c.proc(nullptr, interp, 2, argv), TCL_OK);
        EXPECT_NE(std::string(Tcl_GetStringResult(interp)).find(c.expect), std::string::npos) << c.word;
    }
}

TEST_F(WinScriptLib, ParserTexts)
{
    unsigned type = 500;  // a control type with no record of its own
    int ok;
    // controlSizeSet takes two values, so the third word is left over. The leftover words come
    // first in the message and the syntax follows the arrow.
    EXPECT_EQ(parse("controlSizeSet", {"5", "10", "foo"}, type, &ok),
              "unused command argument(s): 'foo'; <-- errors parsing command; syntax is: "
              "'controlSizeSet  [] <command value> <command value>'");
    EXPECT_EQ(ok, 0);
    // rfind(text, 0) == 0 is a starts-with test: the syntax part that follows is left unchecked.
    EXPECT_EQ(parse("controlTextSet", {"a", "b"}, type).rfind("unused command argument(s): 'b'; ", 0), 0u);
    // A command value that is missing altogether passes here, with an empty message, whereas
    // windowTitleSet below reports one.
    EXPECT_EQ(parse("controlTextSet", {}, type, &ok), "");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(parse("windowTitleSet", {"-name", "x"}).rfind("required value arguments not provided '; <-- errors", 0), 0u);
    EXPECT_EQ(parse("windowCreate", {"-xpos", "abc"}).rfind("expected integer but got \"abc\" for option -xpos; <--", 0), 0u);
    // "-nonew" is shorter than the accepted abbreviation, so it is reported as a leftover
    // argument. "-nonewinterp" further down is long enough.
    EXPECT_EQ(parse("windowCreate", {"-nonew"}).rfind("unused command argument(s): '-nonew'; ", 0), 0u);
    EXPECT_EQ(parse("windowCreate", {"-x"}).rfind("no value given for option -x; ", 0), 0u);
    // options in any order, the later of two wins
    Tcl_ResetResult(interp);
    CWinScriptCommmadInfo info(interp);
    const char *words[] = {"-name", "a", "-wi", "5", "-name", "b", "-nonewinterpreter"};
    ASSERT_EQ(ParseArguments(info, interp, 7, words, FindRegisteredCmd("windowCreate"), 0), 1);
    CString name;
    int width = 0, flag = 0;
    // Values are stored under the option, not under the spelling typed: "-wi" on the command line
    // is read back through "-w".
    EXPECT_TRUE(CWinScriptHelper::ExtractStringValue(info, "-name", &name));
    EXPECT_STREQ(name, "b");
    EXPECT_TRUE(CWinScriptHelper::ExtractIntValue(info, "-w", &width));
    EXPECT_EQ(width, 5);
    EXPECT_TRUE(CWinScriptHelper::ExtractBoolValue(info, "-nonewinterp", &flag));
    EXPECT_EQ(flag, 1);
    // The 7 shows whether the output was written. A registered option that was not given returns
    // false and sets 0; an unregistered one returns false and leaves the 7 alone. Callers that
    // preset a default lose it in the first case.
    flag = 7;
    EXPECT_FALSE(CWinScriptHelper::ExtractBoolValue(info, "-exit", &flag));
    EXPECT_EQ(flag, 0);
    flag = 7;
    EXPECT_FALSE(CWinScriptHelper::ExtractBoolValue(info, "-notregistered", &flag));
    EXPECT_EQ(flag, 7);
}

TEST_F(WinScriptLib, TargetNames)
{
    // The last argument decides the form: a null control pointer asks for a plain window name, a
    // non-null one demands "window.control". The return value 1 means failure, and since each case
    // fails, w and ctl are not read afterwards. In the second case two messages are appended one
    // after the other.
    struct { const char *name; bool control; const char *expect; } cases[] = {
        {"nowin", false, "unable to locate window name 'nowin'"},
        {"win.ctl", false, "unable to locate window name 'win'spcifying control name is incorrect in 'win.ctl'"},
        {"nodot", true, "missing required control name in 'nodot'"},
        {"nowin.ctl", true, "unable to locate window name 'nowin'"},
    };
    for (auto &c : cases) {
        Tcl_ResetResult(interp);
        CWinScriptWndHelper *w;
        CWinScriptCtrlHelper *ctl;
        EXPECT_EQ(ParseWinScriptNameValidate(interp, c.name, &w, c.control ? &ctl : nullptr), 1);
        EXPECT_STREQ(Tcl_GetStringResult(interp), c.expect) << c.name;
    }
}

TEST_F(WinScriptLib, Accelerators)
{
    // Modifiers and key form a list separated by blanks, hence "ctrl+x" is refused. Keys are
    // virtual key codes: F1 is 112, so f5 is 112 + 4 = 116, and a letter is stored in upper case.
    // A modifier without a key fails, and text that is no valid Tcl list gives the same message as
    // other bad input.
    struct { const char *text; bool ok; BYTE flags; WORD key; } cases[] = {
        {"ctrl shift f5", true, FVIRTKEY | FCONTROL | FSHIFT, 116}, {"alt x", true, FVIRTKEY | FALT, 'X'},
        {"F1", true, FVIRTKEY, 112}, {"ctrl home", true, FVIRTKEY | FCONTROL, 36}, {"delete", true, FVIRTKEY, 46},
        {"ctrl", false, 0, 0}, {"ctrl+x", false, 0, 0}, {"", false, 0, 0}, {"ctrl Fx", false, 0, 0},
        {"{unbalanced", false, 0, 0},
    };
    for (auto &c : cases) {
        Tcl_ResetResult(interp);
        ACCEL a {0, 0, 0};
        EXPECT_EQ(ParseAccelerator(interp, c.text, &a) != 0, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a.fVirt, c.flags) << c.text;
            EXPECT_EQ(a.key, c.key) << c.text;
        } else {
            EXPECT_EQ(std::string(Tcl_GetStringResult(interp)), std::string("Invalid accelerator sequence: \"") + c.text + "\"");
        }
    }
}

TEST_F(WinScriptLib, CommandIdentifierRange)
{
    // The table of identifiers is global, so it is reset here and again at the end to keep this
    // test and others independent of their order.
    InitializeGlobalCommandsArray();
    EXPECT_EQ(ReserveCommandID(48999), 48999u);
    EXPECT_TRUE(IsCommandIDReserved(48999));
    // Both limits lie outside the range: 42301 is the first usable identifier and 48999 the last.
    // Reserving 49000 or 42300 has no effect.
    ReserveCommandID(49000);
    ReserveCommandID(42300);
    EXPECT_FALSE(IsCommandIDReserved(49000));
    EXPECT_FALSE(IsCommandIDReserved(42300));
    // Needed before the loop, whose last step expects 48999 again: 42301 + 6698. The range holds
    // 48999 - 42300 = 6699 identifiers, and the next request after them returns 0.
    UnReserveCommandID(48999);
    for (unsigned i = 0; i < 6699; i++)
        ASSERT_EQ(GetUniqueCommandID(), 42301 + i);
    EXPECT_EQ(GetUniqueCommandID(), 0u);
    // Freed in descending order, handed out in ascending order: the lowest free identifier goes
    // first, whatever was released last.
    UnReserveCommandID(45000);
    UnReserveCommandID(44000);
    EXPECT_EQ(GetUniqueCommandID(), 44000u);
    EXPECT_EQ(GetUniqueCommandID(), 45000u);
    InitializeGlobalCommandsArray();
}

TEST_F(WinScriptLib, HelpMapReadRewrite)
{
    celvane::test::TempDir dir;
    std::string map = dir.path() + "/help.map";
    {
        // The inner block closes the stream, so the text is on disk before the manager reads it.
        std::ofstream f(map);
        f << "// help map\nHIDW_main\t0x50010\nHIDC_main_ok 0x2a\nnot an entry at all\n";
    }
    CWinScriptHelpIdManager m;
    EXPECT_EQ(m.GetHelpId(0x50000, "tools", ""), -1);  // mode 0, empty map: no lookup
    // With mode 1 a lookup that finds no entry can assign a new identifier, as "tools" shows
    // below.
    ASSERT_TRUE(m.SetMapFileName(map.c_str(), 1));
    EXPECT_EQ(m.nextOffset, 10000);
    EXPECT_EQ(m.GetHelpId(0x50000, "main", ""), 0x50010);
    EXPECT_EQ(m.GetHelpId(0, "main", "ok"), 0x2a);
    // The new identifier is the base plus the incremented offset: nextOffset goes from 10000 to
    // 10001 = 0x2711, and 0x50000 + 0x2711 = 0x52711. The small offsets 0x10 and 0x2a in the file
    // do not pull the start below 10000.
    EXPECT_EQ(m.GetHelpId(0x50000, "tools", ""), 0x52711);
    // A base of 0x30000 gets no identifier, even in the mode that assigns them.
    EXPECT_EQ(m.GetHelpId(0x30000, "x", ""), -1);
    CString ctx;
    // Blanks, the ampersand and the dots of a menu text are dropped to make one symbol.
    m.GetContextId(0x10000, " File", "&Save As...", ctx);
    EXPECT_STREQ(ctx, "HIDM_File_SaveAs");
    ASSERT_TRUE(m.WriteMapToFile());
    std::ifstream in(map);
    std::stringstream all;
    all << in.rdbuf();
    // Existing lines come back byte for byte, including the comment and the line that is no entry;
    // the new entry is appended with two tabs.
    EXPECT_EQ(all.str(), "// help map\nHIDW_main\t0x50010\nHIDC_main_ok 0x2a\nnot an entry at all\nHIDW_tools\t\t0x52711\n");
    // the rewrite leaves nothing beside the map
    int files = 0;
    DIR *d = opendir(dir.path().c_str());
    while (dirent *e = readdir(d))
        files += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(files, 1);
    CWinScriptHelpIdManager reread;
    ASSERT_TRUE(reread.SetMapFileName(map.c_str(), 0));
    // Reading takes up the highest offset found, so numbering goes on after 0x52711 and does not
    // hand out 10001 twice.
    EXPECT_EQ(reread.nextOffset, 10001);
    EXPECT_FALSE(reread.SetMapFileName((dir.path() + "/missing.map").c_str(), 0));
}

TEST_F(WinScriptLib, ColoursAndUnits)
{
    // Names are matched with their letter case. A COLORREF holds red in its lowest byte, so "Red"
    // is 0xFF and not 0xFF0000.
    EXPECT_EQ(GetColorrefFromString("red"), (COLORREF)-1);
    EXPECT_EQ(GetColorrefFromString("Red"), 0x000000FFu);
    EXPECT_EQ(GetColorrefFromString("DarkBlueGreen"), 0x00808000u);
    EXPECT_STREQ(GetStringFromColorref(0x00010203), "Invalid");
    EXPECT_STREQ(GetStringFromColorref(RGB(128, 128, 0)), "Bile");
    CString n;
    // Index 15 is the last colour. Past it the function returns false but still writes "Invalid"
    // into the name.
    EXPECT_TRUE(EnumerateColors(15, n));
    EXPECT_STREQ(n, "DarkBlueGreen");
    EXPECT_FALSE(EnumerateColors(16, n));
    EXPECT_STREQ(n, "Invalid");
    // Pixels are x * width / 4 and y * height / 8, rounded: 1 * 6 / 4 = 1.5 becomes 2. The way
    // back gives 10 * 4 / 7 = 5.7, so 6, and 7 * 8 / 12 = 4.67, so 5. A zero average size returns
    // the point unchanged, with no division.
    struct { CSize avg; CPoint in; bool toPixels; CPoint out; } points[] = {
        {CSize(6, 13), CPoint(4, 8), true, CPoint(6, 13)}, {CSize(6, 13), CPoint(1, 1), true, CPoint(2, 2)},
        {CSize(7, 15), CPoint(10, 10), false, CPoint(6, 5)}, {CSize(6, 12), CPoint(3, 7), false, CPoint(2, 5)},
        {CSize(0, 12), CPoint(3, 7), false, CPoint(3, 7)},
    };
    for (auto &c : points) {
        CPoint r = c.toPixels ? DialogUnitsToPixels(c.avg, c.in) : PixelsToDialogUnits(c.avg, c.in);
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y);
    }
    // The same 4.67 as in the point case gives 4 here, so the CPoint and CSize forms must not be
    // swapped.
    CSize s = PixelsToDialogUnits(CSize(6, 12), CSize(3, 7));
    EXPECT_EQ(s.cx, 2);
    EXPECT_EQ(s.cy, 4);  // sizes truncate their height
    // A point is 20 twips: 190 / 20 = 9.5. Negative input gives an empty text.
    EXPECT_STREQ(TwipsToPointString(200), "10");
    EXPECT_STREQ(TwipsToPointString(190), "9.5");
    EXPECT_STREQ(TwipsToPointString(-1), "");
}

TEST_F(WinScriptLib, FormatEvalMeasuresItsText)
{
    Tcl_Interp *in = TclInterpCreate(nullptr, nullptr, 0);
    ASSERT_NE(in, nullptr);
    // The counter runs over the whole process, so differences are compared and not absolute
    // values.
    int before = WinScriptFormatEvalAllocations();
    // The promised size decides about the heap, not the real length: both scripts have 7
    // characters, yet 256 stays off the heap and 257 allocates once.
    EXPECT_EQ(Tcl_FormatEval(in, 256, "set a %d", 1), TCL_OK);
    EXPECT_EQ(WinScriptFormatEvalAllocations(), before);
    EXPECT_EQ(Tcl_FormatEval(in, 257, "set a %d", 2), TCL_OK);
    EXPECT_EQ(WinScriptFormatEvalAllocations(), before + 1);
    // a text longer than the promised size is measured, not overrun
    std::string big(5000, 'x');
    EXPECT_EQ(Tcl_FormatEval(in, 16, "set a %s", big.c_str()), TCL_OK);
    EXPECT_EQ(std::string(Tcl_GetVar(in, "a", 0)), big);
    EXPECT_EQ(Tcl_EvalWrapper(in, "exit 1"), TCL_ERROR);  // no "exit" in these interpreters
    EXPECT_EQ(Tcl_EvalWrapper(in, "info commands menuCreate"), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(in), "menuCreate");
    TclInterpDelete(in);
}

// ---------------------------------------------------------------- BMP files
struct WinScriptBmp : WinScriptLib {
    // The picture that the tools convert and the decoded results are compared with. Each test gets
    // its own directory, and pixels holds the colours as 0xRRGGBB, top row first.
    celvane::test::TempDir dir;
    int w = 7, h = 5;
    std::vector<uint32_t> pixels;
    std::string ppm;
    void SetUp() override
    {
        ppm = dir.path() + "/in.ppm";
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << w << " " << h << "\n255\n";
        static const uint32_t palette[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x102030};
        // Five colours fit any 8-bit palette, so conversion to a palette format loses nothing and
        // results can be compared exactly. Horizontal neighbours lie two palette entries apart: 0,
        // 2, 4, 1, 3.
        for (int i = 0; i < w * h; i++) {
            uint32_t v = palette[(i * 7 + i / w) % 5];
            pixels.push_back(v);
            char rgb[3] = {(char)(v >> 16), (char)(v >> 8), (char)v};
            f.write(rgb, 3);
        }
    }
    // Most tools write to standard output, which is redirected. For convert the input goes in
    // after the program name, and the quote left open in the command is closed after the output
    // path: "convert BMP3:'" becomes convert 'in.ppm' BMP3:'out'.
    std::string make(const std::string &command, const std::string &name)
    {
        std::string out = dir.path() + "/" + name;
        std::string cmd = command + " '" + ppm + "' > '" + out + "' 2>/dev/null";
        if (command.rfind("convert", 0) == 0)
            cmd = command.substr(0, command.find(' ')) + " '" + ppm + "'" + command.substr(command.find(' ')) + out +
                  "' 2>/dev/null";
        EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
        return out;
    }
};

TEST_F(WinScriptBmp, PixelsEqualTheToolsInput)
{
    struct { const char *command, *name; } tools[] = {
        {"ppmtobmp", "netpbm.bmp"}, {"ppmtobmp -bpp 24", "netpbm24.bmp"}, {"ppmtobmp -windows -bpp 8", "netpbm8.bmp"},
        {"convert BMP3:'", "im3.bmp"}, {"convert BMP2:'", "im2.bmp"},
    };
    for (auto &t : tools) {
        std::string file = make(t.command, t.name);
        EXPECT_EQ(CDib::GetFileType(file.c_str()), 1) << t.name;
        CDib *d = CDib::Load(file.c_str());
        ASSERT_NE(d, nullptr) << t.name;
        EXPECT_EQ(d->GetWidth(), w);
        std::vector<uint32_t> got;
        ASSERT_TRUE(d->ToRGB(got)) << t.name;
        // Equality needs the row padding removed and the rows in top-down order: at 24 bits, 7
        // pixels take 21 bytes but are stored in 24.
        EXPECT_EQ(got, pixels) << t.name;
        EXPECT_EQ(d->FindBitmapHeader()->biSize, 40u);
        delete d;
    }
}

TEST_F(WinScriptBmp, CoreHeaderThroughGlobalMemory)
{
    std::string file = make("convert BMP2:'", "core.bmp");
    {
        std::ifstream f(file, std::ios::binary);
        // 14 bytes of file header and the 4-byte size field of the info header, whose low byte
        // comes first, at index 14.
        char head[18];
        f.read(head, 18);
        ASSERT_EQ(head[14], 12);  // an independent look: the tool wrote the 12-byte header
    }
    HANDLE h = ReadDIBFromFile(file.c_str());
    ASSERT_NE(h, nullptr);
    auto *bi = (BITMAPINFOHEADER *)GlobalLock(h);
    EXPECT_EQ(bi->biSize, 40u);
    EXPECT_EQ(bi->biWidth, w);
    // Four bytes a colour: the three-byte entries of the old header form have been widened along
    // with the header.
    EXPECT_EQ(PaletteSize(bi), DibNumColors(bi) * 4);
    // The caller owns the handle; bi points into its memory and ends with it.
    GlobalFree(h);
}

TEST_F(WinScriptBmp, FileTypesAndRefusals)
{
    auto write = [&](const std::string &name, const std::string &bytes) {
        std::string p = dir.path() + "/" + name;
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    };
    std::string good = make("ppmtobmp -bpp 24", "good.bmp");
    std::string bytes;
    {
        std::ifstream f(good, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        bytes = s.str();
    }
    // The type comes from the leading bytes alone, so a stub can have a known type and still fail
    // to load. Texts with zero bytes need an explicit length, or they would end at the first zero.
    // An icon file counts as type 4 with one image; "ico2" claims two and gets 0.
    struct { std::string name, bytes; int type; } cases[] = {
        {"gif", "GIF89a......", 2}, {"pcx", std::string("\x0a\x05\x01", 3) + "xx", 3},
        {"ico", std::string("\0\0\1\0\1\0\x20\x20", 8) + "rest", 4}, {"ico2", std::string("\0\0\1\0\2\0\x20\x20", 8), 0},
        {"text", "hello world", 0},
    };
    for (auto &c : cases) {
        std::string p = write(c.name, c.bytes);
        EXPECT_EQ(CDib::GetFileType(p.c_str()), c.type) << c.name;
        EXPECT_EQ(CDib::Load(p.c_str()), nullptr) << c.name;
    }
    // a header that claims more rows than the file holds is refused
    std::string truncated = bytes.substr(0, bytes.size() - 10);
    EXPECT_EQ(CDib::Load(write("short.bmp", truncated).c_str()), nullptr);
    // Bytes 18 to 21 are the width, lowest byte first. At 24 bits a pixel the row size no longer
    // fits in 32 bits, so both loaders have to refuse it before using a wrapped product.
    std::string huge = bytes;
    huge[18] = '\xff';
    huge[19] = '\xff';
    huge[20] = '\x00';
    huge[21] = '\x7f';  // width 0x7f00ffff
    EXPECT_EQ(CDib::Load(write("wide.bmp", huge).c_str()), nullptr);
    EXPECT_EQ(ReadDIBFromFile(write("wide2.bmp", huge).c_str()), nullptr);
    CDib empty;
    CDC dc;
    EXPECT_FALSE(empty.Paint(&dc));
}

// ---------------------------------------------------------------- GIF, PCX and icon files
// 10 by 16: rows of 12 bytes, and 16 rows for the four interlace passes
struct WinScriptPictures : WinScriptBmp {
    // The constructor runs before SetUp, so the picture is written in this size. At width 10 each
    // row starts one palette entry further than the row above (10 * 7 + 1 = 71, modulo 5 is 1), so
    // neighbouring rows that change places are noticed.
    WinScriptPictures()
    {
        w = 10;
        h = 16;
    }
    std::string run(const std::string &cmd)
    {
        EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
        return cmd;
    }
    std::string bytesOf(const std::string &p)
    {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string write(const std::string &name, const std::string &bytes)
    {
        std::string p = dir.path() + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST_F(WinScriptPictures, PixelsEqualThePeersInput)
{
    const std::string d = dir.path() + "/", py = "/usr/bin/python3 -c ";
    // The Python code stands in double quotes for the shell, so it must use single quotes itself.
    auto pil = [&](const std::string &save) {
        return py + "\"from PIL import Image; im = Image.open('" + ppm + "').convert('P', palette=Image.ADAPTIVE); " +
               save + "\"";
    };
    struct { std::string name, command; int type; } cases[] = {
        {"netpbm.gif", "pamtogif " + ppm + " > " + d + "netpbm.gif", 2},
        {"interlaced.gif", "pamtogif -interlace " + ppm + " > " + d + "interlaced.gif", 2},
        {"commented.gif", "pamtogif -comment 'made for a test' " + ppm + " > " + d + "commented.gif", 2},
        {"im.gif", "convert " + ppm + " " + d + "im.gif", 2},
        {"im-interlaced.gif", "convert " + ppm + " -interlace GIF " + d + "im-interlaced.gif", 2},
        {"pil.gif", pil("im.save('" + d + "pil.gif', comment=b'a comment block')"), 2},
        {"netpbm8.pcx", "ppmtopcx -8bit " + ppm + " > " + d + "netpbm8.pcx", 3},
        {"packed.pcx", "ppmtopcx -packed " + ppm + " > " + d + "packed.pcx", 3},
        {"pil.pcx", pil("im.save('" + d + "pil.pcx')"), 3},
    };
    for (auto &c : cases) {
        run(c.command + " 2>/dev/null");
        std::string file = d + c.name;
        ASSERT_EQ(CDib::GetFileType(file.c_str()), c.type) << c.name;
        CDib *dib = CDib::Load(file.c_str());
        ASSERT_NE(dib, nullptr) << c.name;
        EXPECT_EQ(dib->GetWidth(), w) << c.name;
        EXPECT_EQ(dib->GetHeight(), h) << c.name;
        std::vector<uint32_t> got;
        ASSERT_TRUE(dib->ToRGB(got)) << c.name;
        EXPECT_EQ(got, pixels) << c.name;
        delete dib;
    }
    // independent looks at what the tools wrote
    EXPECT_EQ(bytesOf(d + "netpbm.gif").substr(0, 6), "GIF87a");
    std::string pilGif = bytesOf(d + "pil.gif");
    EXPECT_EQ(pilGif.substr(0, 6), "GIF89a");
    EXPECT_NE(pilGif.find("a comment block"), std::string::npos);
    std::string gif = bytesOf(d + "interlaced.gif");
    // The image descriptor starts with a comma, but palette bytes may have that value too, so the
    // search starts behind the palette. That is 13 bytes of header plus 3 * 2^(n+1), with n the
    // low three bits of byte 10: n = 2 gives 8 colours, and the search starts at 37.
    size_t desc = gif.find(',', 13 + 3 * (2 << (gif[10] & 7)));
    ASSERT_NE(desc, std::string::npos);
    EXPECT_TRUE(gif[desc + 9] & 0x40) << "the tool wrote an interlaced image";
    // a 10-pixel GIF row is stored in 12 bytes
    CDib *dib = CDib::Load((d + "netpbm.gif").c_str());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->FindBitmapHeader()->biBitCount, 8);
    delete dib;
}

TEST_F(WinScriptPictures, IconFilesGoToThePlatform)
{
    // a 32 by 32 icon: one image of that size, as the type test wants
    std::string big = dir.path() + "/big.ppm", ico = dir.path() + "/one.ico";
    run("pamscale -xsize 32 -ysize 32 " + ppm + " > " + big + " 2>/dev/null");
    run("pamtowinicon " + big + " > " + ico + " 2>/dev/null");
    ASSERT_EQ(CDib::GetFileType(ico.c_str()), 4);
    CDib *dib = CDib::Load(ico.c_str());
    ASSERT_NE(dib, nullptr);
    auto *icon = dynamic_cast<CIco *>(dib);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->GetIcon(), nullptr);
    CDC dc;
    EXPECT_FALSE(dib->Paint(&dc)) << "an icon has no packed bitmap";
    delete dib;
}

TEST_F(WinScriptPictures, MalformedFilesAreRefusedOrKeepWhatDecoded)
{
    const std::string d = dir.path() + "/";
    run("pamtogif " + ppm + " > " + d + "good.gif");
    run("ppmtopcx -8bit " + ppm + " > " + d + "good.pcx");
    std::string gif = bytesOf(d + "good.gif"), pcx = bytesOf(d + "good.pcx");
    size_t desc = gif.find(',', 13 + 3 * (2 << (gif[10] & 7)));
    ASSERT_NE(desc, std::string::npos);
    // The descriptor takes 10 bytes with its comma; without a local palette the LZW code size
    // comes next.
    size_t codeSize = desc + 10;
    // s is a copy, so the good file stays intact for the next case, and equal lengths keep the
    // later offsets valid.
    auto with = [](std::string s, size_t at, const std::string &bytes) {
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // Damaged sizes, depths or palettes refuse the file, while picture data that merely ends early
    // still loads. In the GIF, width and height start at desc + 5, and bit 0x80 of byte 10
    // announces the palette. In the PCX, byte 3 is the depth, 4 xmin, 8 xmax and 65 the planes.
    struct { const char *name; std::string bytes; bool loads; } cases[] = {
        {"code size 1", with(gif, codeSize, "\x01"), false},
        {"code size 10", with(gif, codeSize, "\x0a"), false},
        {"huge dimensions", with(gif, desc + 5, std::string("\xff\xff\xff\xff", 4)), false},
        {"zero width", with(gif, desc + 5, std::string("\0\0", 2)), false},
        {"no image", gif.substr(0, desc) + ";", false},
        {"no palette", with(gif, 10, std::string(1, (char)(gif[10] & 0x7f))), false},
        {"header only", gif.substr(0, 13), false},
        {"truncated LZW data", gif.substr(0, codeSize + 4), true},
        {"pcx bits 3", with(pcx, 3, "\x03"), false},
        {"pcx planes 0", with(pcx, 65, std::string(1, '\0')), false},
        {"pcx huge", with(pcx, 8, std::string("\xff\xff\xff\xff", 4)), false},
        {"pcx xmax before xmin", with(pcx, 4, std::string("\x09\x00", 2)) .replace(8, 2, std::string("\x01\x00", 2)), false},
        {"pcx truncated bits", pcx.substr(0, 140), true},
    };
    for (auto &c : cases) {
        std::string p = write("bad", c.bytes);
        CDib *dib = CDib::Load(p.c_str());
        EXPECT_EQ(dib != nullptr, c.loads) << c.name;
        if (dib) {
            std::vector<uint32_t> got;
            EXPECT_TRUE(dib->ToRGB(got)) << c.name;
            delete dib;
        }
    }
}

TEST(WinScriptPcx, RunsAndTheEndPalette)
{
    celvane::test::TempDir dir;
    // 8-bit, 4 by 2, runs: 0xC3 0x07 (three 7s), 0xC0 0x09 (nothing), literal 1, then line 2 as a run of 4
    std::string h(128, '\0');
    h[0] = 10; h[1] = 5; h[2] = 1; h[3] = 8;
    // The limits are inclusive: xmax 3 and ymax 1 mean 4 by 2 pixels. Byte 65 is one plane and
    // byte 66 the 4 bytes of a line.
    h[8] = 3; h[10] = 1; h[65] = 1; h[66] = 4;
    // A byte with its two top bits set is a run, its low six bits the count: 0xC4 repeats the next
    // byte 4 times, and 0xC0 repeats it zero times but still consumes it.
    std::string body = std::string("\xc3\x07\xc0\x09\x01\xc4\x02", 7);
    // The marker byte and 256 colours of three bytes: 1 + 768.
    std::string pal(769, '\0');
    pal[0] = 12;
    pal[1 + 7 * 3] = (char)0xAA;  // colour 7 red
    pal[1 + 2 * 3 + 2] = (char)0x55;  // colour 2 blue
    std::string p = dir.path() + "/t.pcx";
    std::ofstream(p, std::ios::binary) << h << body << pal;
    CDib *dib = CDib::Load(p.c_str());
    ASSERT_NE(dib, nullptr);
    std::vector<uint32_t> got;
    ASSERT_TRUE(dib->ToRGB(got));
    std::vector<uint32_t> want {0xAA0000, 0xAA0000, 0xAA0000, 0x000000, 0x55, 0x55, 0x55, 0x55};
    want[3] = 0;  // colour 1 is black in this table
    EXPECT_EQ(got, want);
    EXPECT_EQ(dib->FindBitmapHeader()->biClrUsed, 256u);
    delete dib;
    // without the byte 12 the colours past the header's 16 are 0
    pal[0] = 0;
    std::ofstream(p, std::ios::binary | std::ios::trunc) << h << body << pal;
    dib = CDib::Load(p.c_str());
    ASSERT_NE(dib, nullptr);
    ASSERT_TRUE(dib->ToRGB(got));
    // Colour 7 now comes from the header's table, which is all zeros here. The check also needs
    // ToRGB to replace the old contents of got, whose first pixel was 0xAA0000.
    EXPECT_EQ(got[0], 0u);
    delete dib;
    // 600 rows load
    std::string tall = h;
    // 599 is 0x257, split into 0x57 and 0x02; as the limit is inclusive this makes 600 rows, one
    // pixel wide. At 2 bytes a line the 600 data bytes fill 300 rows, and the height still follows
    // the header.
    tall[8] = 0; tall[10] = (char)(599 & 0xff); tall[11] = (char)(599 >> 8); tall[66] = 2;
    std::ofstream(p, std::ios::binary | std::ios::trunc) << tall << std::string(600, '\x05');
    dib = CDib::Load(p.c_str());
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->GetHeight(), 600);
    delete dib;
}

}  // namespace
