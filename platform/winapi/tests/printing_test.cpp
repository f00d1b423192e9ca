// The printer DC's PostScript: a tiny document's bytes worked out by hand
// (A4 sheet of 595 x 842 points, PostScript's y up from the bottom edge),
// the metric mapping, and the failures of a document that cannot be
// written.
#include "winapi/printing.h"

#include "celvane/testsupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char kHeader[] = "%!PS-Adobe-3.0\n%%Creator: Celvane\n%%Title: tiny page\n%%BoundingBox: 0 0 595 842\n"
                       "%%Pages: (atend)\n%%EndComments\n%%BeginProlog\n"
                       "/Helvetica-Latin1 /Helvetica findfont dup length dict begin\n"
                       "{1 index /FID ne {def} {pop pop} ifelse} forall\n/Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put def\n"
                       "currentdict end definefont pop\n%%EndProlog\n";
const char kPageStart[] = "/Helvetica-Latin1 findfont 10 scalefont setfont 0.5 setlinewidth\n";

// prints one page through `draw` and answers the file's bytes
template <class Draw> std::string printed(celvane::test::TempDir &dir, Draw draw)
{
    std::string path = dir.file("out.ps");
    CPrinterDC dc;
    DOCINFO di {sizeof(DOCINFO), "tiny\npage", path.c_str()};
    EXPECT_GT(dc.StartDoc(&di), 0) << dc.Error();
    EXPECT_GT(dc.StartPage(), 0);
    draw(dc);
    EXPECT_GT(dc.EndPage(), 0);
    EXPECT_GT(dc.EndDoc(), 0) << dc.Error();
    return slurp(path);
}
}  // namespace

TEST(Printing, DrawingCallsWritePostScriptInPointsFromTheTop)
{
    celvane::test::TempDir dir;
    std::string got = printed(dir, [](CPrinterDC &dc) {
        dc.FillSolidRect(RECT {10, 20, 30, 60}, RGB(255, 0, 0));
        dc.DrawLine(0, 0, 100, 0, RGB(0, 0, 255));
        dc.TextOut(5, 10, "a(b)\\\x01", RGB(0, 0, 0));
    });
    EXPECT_EQ(got, std::string(kHeader) + "%%Page: 1 1\n" + kPageStart +
                       "1 0 0 setrgbcolor\n10 782 20 40 rectfill\n"
                       "0 0 1 setrgbcolor\nnewpath 0 842 moveto 100 842 lineto stroke\n"
                       "0 0 0 setrgbcolor\n5 824 moveto (a\\(b\\)\\\\\\001) show\n"
                       "showpage\n%%Trailer\n%%Pages: 1\n%%EOF\n");
}

TEST(Printing, MetricMappingTakesTenthsOfMillimetresUpwardsFromTheOrigin)
{
    celvane::test::TempDir dir;
    std::string got = printed(dir, [](CPrinterDC &dc) {
        dc.SetMapMode(MM_LOMETRIC);
        // one inch right and down; then the same with the origin moved an inch left
        dc.DrawLine(0, 0, 254, -254, RGB(0, 0, 0));
        dc.SetWindowOrg(-254, 0);
        dc.FillSolidRect(RECT {0, 0, 254, -127}, RGB(0, 128, 0));
        dc.IntersectClipRect(RECT {0, 0, 254, -254});
    });
    EXPECT_EQ(got, std::string(kHeader) + "%%Page: 1 1\n" + kPageStart +
                       "0 0 0 setrgbcolor\nnewpath 0 842 moveto 72 770 lineto stroke\n"
                       "0 0.502 0 setrgbcolor\n72 806 72 36 rectfill\n"
                       "gsave\nnewpath 72 770 72 72 rectclip\ngrestore\n"
                       "showpage\n%%Trailer\n%%Pages: 1\n%%EOF\n");

    CPrinterDC dc;
    dc.SetMapMode(MM_LOMETRIC);
    dc.SetWindowOrg(100, -50);
    const struct {
        POINT logical, device;
    } cases[] = {{{100, -50}, {0, 0}}, {{354, -304}, {72, 72}}, {{100, 204}, {0, -72}}};
    for (const auto &c : cases) {
        POINT p = c.logical;
        dc.LPtoDP(&p);
        EXPECT_EQ(p.x, c.device.x);
        EXPECT_EQ(p.y, c.device.y);
        dc.DPtoLP(&p);
        EXPECT_EQ(p.x, c.logical.x);
        EXPECT_EQ(p.y, c.logical.y);
    }
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight, 35);  // 10 points in 0.1 mm
}

TEST(Printing, PagesAreCountedAndFailuresSaySo)
{
    celvane::test::TempDir dir;
    std::string path = dir.file("two.ps");
    {
        CPrinterDC dc;
        DOCINFO di {sizeof(DOCINFO), "two", path.c_str()};
        ASSERT_GT(dc.StartDoc(&di), 0);
        EXPECT_EQ(dc.StartDoc(&di), SP_ERROR);  // one document at a time
        EXPECT_EQ(dc.EndPage(), SP_ERROR);      // no page started
        for (int i = 0; i < 2; i++) {
            EXPECT_GT(dc.StartPage(), 0);
            EXPECT_GT(dc.EndPage(), 0);
        }
        EXPECT_GT(dc.EndDoc(), 0);
    }
    std::string got = slurp(path);
    EXPECT_NE(got.find("%%Page: 2 2\n"), std::string::npos);
    EXPECT_NE(got.find("%%Trailer\n%%Pages: 2\n"), std::string::npos);

    CPrinterDC bad;
    std::string nowhere = dir.file("missing/out.ps");
    DOCINFO di {sizeof(DOCINFO), "x", nowhere.c_str()};
    EXPECT_EQ(bad.StartDoc(&di), SP_ERROR);
    EXPECT_NE(bad.Error().find("cannot open \"" + nowhere + "\""), std::string::npos) << bad.Error();

    // a document dropped half-way leaves no file behind
    std::string dropped = dir.file("dropped.ps");
    {
        CPrinterDC dc;
        DOCINFO d2 {sizeof(DOCINFO), "x", dropped.c_str()};
        ASSERT_GT(dc.StartDoc(&d2), 0);
        dc.StartPage();
    }
    struct stat st;
    EXPECT_NE(stat(dropped.c_str(), &st), 0);
}

// Texts are the layer's UTF-8; on paper they must read as the same
// characters, rendered and read back by Ghostscript. The page font's own
// encoding printed the micro sign of "500 µs" as an accent and a blank.
TEST(Printing, TextsBeyondAsciiPrintAsTheirCharacters)
{
    celvane::test::TempDir dir;
    const struct {
        const char *text, *reads;
    } cases[] = {
        {"Duration (500 \xc2\xb5s)", "Duration (500 \xc2\xb5s)"},
        {"caf\xc3\xa9 \xc3\x97 2", "caf\xc3\xa9 \xc3\x97 2"},
        {"View [0.005 s - 0.03 s]", "View [0.005 s - 0.03 s]"},   // a hyphen, not the table's minus
        {"arrow \xe2\x86\x92 here", "arrow ? here"},   // past Latin-1
        {"latin1 caf\xe9 byte", "latin1 caf\xc3\xa9 byte"},   // a lone byte: the Latin-1 character
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        printed(dir, [&](CPrinterDC &dc) { dc.TextOut(100, 100, c.text, RGB(0, 0, 0)); });
        int st = -1;
        std::string read = celvane::test::pipeOutput(
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- '" + dir.file("out.ps") + "' 2>&1", &st);
        ASSERT_EQ(st, 0) << read;
        EXPECT_NE(read.find(c.reads), std::string::npos) << read;
    }
}
