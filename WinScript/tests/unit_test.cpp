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

struct WinScriptLib : ::testing::Test {
    static Tcl_Interp *interp;
    static void SetUpTestSuite()
    {
        unsetenv("DISPLAY");
        Tcl_FindExecutable(nullptr);
        WinScriptInitialize();
        interp = Tcl_CreateInterp();
    }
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
    unsigned a = RegisterCommand("probeCommand", CMD_WINDOW, nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(RegisterCommand("probeCommand", CMD_CONTROL, nullptr), a);
    EXPECT_EQ(FindRegisteredCmdMap(a)->kind, CMD_WINDOW);
    EXPECT_EQ(RegisterCommand("", CMD_WINDOW, nullptr), 0u);
    auto make = []() -> CWinScriptCtrlHelper * { return nullptr; };
    unsigned t = RegisterControl("probeType", make, nullptr);
    EXPECT_NE(t, 0u);
    EXPECT_EQ(RegisterControl("probeType", make, nullptr), 0u);
    EXPECT_EQ(FindControlType("probeType"), t);
    EXPECT_EQ(RegisterControl("probeNull", nullptr, nullptr), 0u);
}

TEST_F(WinScriptLib, OptionAbbreviations)
{
    unsigned c1 = RegisterCommand("probeA", CMD_WINDOW, nullptr), c2 = RegisterCommand("probeB", CMD_WINDOW, nullptr);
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
    WinScriptRegisterValue(c1, 0, 1);
    WinScriptRegisterValue(c1, 0, 1);
    CCommandOptions *co;
    ASSERT_TRUE(FindCmdOptions(c1, &co));
    EXPECT_EQ(co->valueCount, 2);
    EXPECT_EQ(WinScriptRegisterValue("noSuchCommand", 0, 1), 0);
}

TEST_F(WinScriptLib, DumpCommands)
{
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
    EXPECT_EQ(parse("controlSizeSet", {"5", "10", "foo"}, type, &ok),
              "unused command argument(s): 'foo'; <-- errors parsing command; syntax is: "
              "'controlSizeSet  [] <command value> <command value>'");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(parse("controlTextSet", {"a", "b"}, type).rfind("unused command argument(s): 'b'; ", 0), 0u);
    EXPECT_EQ(parse("controlTextSet", {}, type, &ok), "");
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(parse("windowTitleSet", {"-name", "x"}).rfind("required value arguments not provided '; <-- errors", 0), 0u);
    EXPECT_EQ(parse("windowCreate", {"-xpos", "abc"}).rfind("expected integer but got \"abc\" for option -xpos; <--", 0), 0u);
    EXPECT_EQ(parse("windowCreate", {"-nonew"}).rfind("unused command argument(s): '-nonew'; ", 0), 0u);
    EXPECT_EQ(parse("windowCreate", {"-x"}).rfind("no value given for option -x; ", 0), 0u);
    // options in any order, the later of two wins
    Tcl_ResetResult(interp);
    CWinScriptCommmadInfo info(interp);
    const char *words[] = {"-name", "a", "-wi", "5", "-name", "b", "-nonewinterpreter"};
    ASSERT_EQ(ParseArguments(info, interp, 7, words, FindRegisteredCmd("windowCreate"), 0), 1);
    CString name;
    int width = 0, flag = 0;
    EXPECT_TRUE(CWinScriptHelper::ExtractStringValue(info, "-name", &name));
    EXPECT_STREQ(name, "b");
    EXPECT_TRUE(CWinScriptHelper::ExtractIntValue(info, "-w", &width));
    EXPECT_EQ(width, 5);
    EXPECT_TRUE(CWinScriptHelper::ExtractBoolValue(info, "-nonewinterp", &flag));
    EXPECT_EQ(flag, 1);
    flag = 7;
    EXPECT_FALSE(CWinScriptHelper::ExtractBoolValue(info, "-exit", &flag));
    EXPECT_EQ(flag, 0);
    flag = 7;
    EXPECT_FALSE(CWinScriptHelper::ExtractBoolValue(info, "-notregistered", &flag));
    EXPECT_EQ(flag, 7);
}

TEST_F(WinScriptLib, TargetNames)
{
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
    InitializeGlobalCommandsArray();
    EXPECT_EQ(ReserveCommandID(48999), 48999u);
    EXPECT_TRUE(IsCommandIDReserved(48999));
    ReserveCommandID(49000);
    ReserveCommandID(42300);
    EXPECT_FALSE(IsCommandIDReserved(49000));
    EXPECT_FALSE(IsCommandIDReserved(42300));
    UnReserveCommandID(48999);
    for (unsigned i = 0; i < 6699; i++)
        ASSERT_EQ(GetUniqueCommandID(), 42301 + i);
    EXPECT_EQ(GetUniqueCommandID(), 0u);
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
        std::ofstream f(map);
        f << "// help map\nHIDW_main\t0x50010\nHIDC_main_ok 0x2a\nnot an entry at all\n";
    }
    CWinScriptHelpIdManager m;
    EXPECT_EQ(m.GetHelpId(0x50000, "tools", ""), -1);  // mode 0, empty map: no lookup
    ASSERT_TRUE(m.SetMapFileName(map.c_str(), 1));
    EXPECT_EQ(m.nextOffset, 10000);
    EXPECT_EQ(m.GetHelpId(0x50000, "main", ""), 0x50010);
    EXPECT_EQ(m.GetHelpId(0, "main", "ok"), 0x2a);
    EXPECT_EQ(m.GetHelpId(0x50000, "tools", ""), 0x52711);
    EXPECT_EQ(m.GetHelpId(0x30000, "x", ""), -1);
    CString ctx;
    m.GetContextId(0x10000, " File", "&Save As...", ctx);
    EXPECT_STREQ(ctx, "HIDM_File_SaveAs");
    ASSERT_TRUE(m.WriteMapToFile());
    std::ifstream in(map);
    std::stringstream all;
    all << in.rdbuf();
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
    EXPECT_EQ(reread.nextOffset, 10001);
    EXPECT_FALSE(reread.SetMapFileName((dir.path() + "/missing.map").c_str(), 0));
}

TEST_F(WinScriptLib, ColoursAndUnits)
{
    EXPECT_EQ(GetColorrefFromString("red"), (COLORREF)-1);
    EXPECT_EQ(GetColorrefFromString("Red"), 0x000000FFu);
    EXPECT_EQ(GetColorrefFromString("DarkBlueGreen"), 0x00808000u);
    EXPECT_STREQ(GetStringFromColorref(0x00010203), "Invalid");
    EXPECT_STREQ(GetStringFromColorref(RGB(128, 128, 0)), "Bile");
    CString n;
    EXPECT_TRUE(EnumerateColors(15, n));
    EXPECT_STREQ(n, "DarkBlueGreen");
    EXPECT_FALSE(EnumerateColors(16, n));
    EXPECT_STREQ(n, "Invalid");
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
    CSize s = PixelsToDialogUnits(CSize(6, 12), CSize(3, 7));
    EXPECT_EQ(s.cx, 2);
    EXPECT_EQ(s.cy, 4);  // sizes truncate their height
    EXPECT_STREQ(TwipsToPointString(200), "10");
    EXPECT_STREQ(TwipsToPointString(190), "9.5");
    EXPECT_STREQ(TwipsToPointString(-1), "");
}

TEST_F(WinScriptLib, FormatEvalMeasuresItsText)
{
    Tcl_Interp *in = TclInterpCreate(nullptr, nullptr, 0);
    ASSERT_NE(in, nullptr);
    int before = WinScriptFormatEvalAllocations();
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
        for (int i = 0; i < w * h; i++) {
            uint32_t v = palette[(i * 7 + i / w) % 5];
            pixels.push_back(v);
            char rgb[3] = {(char)(v >> 16), (char)(v >> 8), (char)v};
            f.write(rgb, 3);
        }
    }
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
        char head[18];
        f.read(head, 18);
        ASSERT_EQ(head[14], 12);  // an independent look: the tool wrote the 12-byte header
    }
    HANDLE h = ReadDIBFromFile(file.c_str());
    ASSERT_NE(h, nullptr);
    auto *bi = (BITMAPINFOHEADER *)GlobalLock(h);
    EXPECT_EQ(bi->biSize, 40u);
    EXPECT_EQ(bi->biWidth, w);
    EXPECT_EQ(PaletteSize(bi), DibNumColors(bi) * 4);
    GlobalFree(h);
}

TEST_F(WinScriptBmp, FileTypesAndRefusals)
{
    auto write = [&](const std::string &name, const std::string &bytes) {
        std::string p = dir.path() + "/" + name;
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

}  // namespace
