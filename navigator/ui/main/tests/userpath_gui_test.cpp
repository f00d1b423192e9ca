// The navigator's features as a user reaches them in the shipped program:
// ruduvoz under Xvfb (and under mwm) with a fresh HOME and no profile, a
// small project made through File/New Project and parsed by kstrndb, then
// each feature through its button, key or menu item: the tool bar's view
// buttons each open their own view, Ctrl+F in a list window opens the Find
// dialog and finds, Help/About shows the About box, and a console line
// shows no tab.
#include "ocrread.h"
#include "ruduvozdriver.h"


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruduvoztest;

namespace {


// A box of the Class View's canvas on the screen, from its frame's edges.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
};

// The class chosen through the Class View's find box is framed in blue:
// its box, as wide as its name at least. Looked at again each time the
// screen is drawn on, 10 s at most.
bool framedBox(Ruduvoz &r, Widget &canvas, const std::string &name, Box &b)
{
    if (!r.enterText("AppClassView", 0, name))
        return false;
    // The canvas as it is now: the window may still take its size after
    // the one it was found at.
    Widget now = canvas;
    return r.xwatch->waitFor(
        [&] {
            if (r.inWindow("AppClassView", "XmDrawingArea", 1, now) && now.w > 50)
                canvas = now;
            auto px = r.xwatch->pixels(canvas.x, canvas.y, canvas.w, canvas.h);
            b = Box{canvas.w, canvas.h, -1, -1};
            for (int y = 0; y < canvas.h && !px.empty(); ++y)
                for (int x = 0; x < canvas.w; ++x)
                    if (px[size_t(y) * size_t(canvas.w) + size_t(x)] == 0x0000ff)
                        b = Box{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
            return b.right - b.left > 20 && b.bottom - b.top > 8 && b.bottom - b.top < 60;
        },
        10000);
}

// The tree's project made through New Project and its Class View opened
// by its tool bar button, the view's canvas found: false at the first step
// that fails.
bool openClassView(Ruduvoz &r, const std::string &project, Widget &canvas)
{
    if (r.makeProject(project, {r.work.path() + "/tree"}).empty() || !r.click("ClassViewBtn") ||
        !r.waitWindow(titleOf("CLASS_VIEW_TITLE", project + ".PRJ")))
        return false;
    return r.until([&] { return r.inWindow("AppClassView", "XmDrawingArea", 1, canvas) && canvas.w > 50; });
}

// The rightmost dark (text) column of a list's first or last line of
// text on the screen, from the list's left edge; -1 while none is drawn.
int lineInkEnd(Ruduvoz &r, const Widget &list, bool first)
{
    auto rows = r.xwatch->darkRows(list.x, list.y, list.w, list.h);
    if (rows.empty())
        return -1;
    auto px = r.xwatch->pixels(list.x, list.y, list.w, list.h);
    auto line = first ? rows.front() : rows.back();
    int right = -1;
    for (int y = line.first; y <= line.second && !px.empty(); ++y)
        for (int x = 0; x < list.w; ++x) {
            unsigned long p = px[size_t(y) * size_t(list.w) + size_t(x)];
            if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200)
                right = std::max(right, x);
        }
    return right;
}

// The first column of a check box's label on the screen, from the
// toggle's left edge: the first dark column right of its box (the
// indicator, square, as high as the label's line at most); -1 when none.
constexpr int kBoxWidth = 20;   // margin, highlight and a box of a 12-point label
int labelStart(Ruduvoz &r, const Widget &b)
{
    std::vector<unsigned long> px = r.xwatch->pixels(b.x, b.y, b.w, b.h);
    if (px.size() != size_t(b.w) * size_t(b.h))
        return -1;
    for (int col = kBoxWidth; col < b.w; ++col)
        for (int row = 0; row < b.h; ++row) {
            unsigned long p = px[size_t(row) * size_t(b.w) + size_t(col)];
            if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200)
                return col;
        }
    return -1;
}

class UserPath : public ::testing::TestWithParam<bool> {
protected:
    std::string suffix() const { return GetParam() ? "-mwm" : ""; }
};

// Each view button of the main tool bar opens its own view, titled with
// the view's name and the project, and a second click closes it again.
TEST_P(UserPath, EachToolBarViewButtonOpensItsOwnView)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/shape.h", "class Shape { public: virtual int area(); };\n"
                                 "class Square : public Shape { public: int area(); };\n");
    r.work.write("tree/shape.cpp", "#include \"shape.h\"\nint Shape::area() { return 0; }\n"
                                   "int Square::area() { return Shape::area() + 1; }\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("shapes", {r.work.path() + "/tree"}), "") << r.dump();
    const struct {
        const char *button;
        std::string title;
    } views[] = {{"ClassListBtn", titleOf("CLASSLIST_TITLE", "shapes.PRJ")},
                 {"ClassViewBtn", titleOf("CLASS_VIEW_TITLE", "shapes.PRJ")},
                 {"FuncBtn", titleOf("FUNCTIONSLIST_TITLE", "shapes.PRJ")},
                 {"FuncTreeBtn", titleOf("CALLTREE_VIEW_TITLE", "shapes.PRJ")},
                 {"ModuleListBtn", titleOf("MODULELIST_TITLE", "shapes.PRJ")},
                 {"FilesBtn", titleOf("FILELIST_TITLE", "shapes.PRJ")}};
    const std::map<std::string, std::string> listShells = {{"ClassListBtn", "ClassList"},
                                                           {"FuncBtn", "MethodList"},
                                                           {"ModuleListBtn", "ModuleList"},
                                                           {"FilesBtn", "FileList"}};
    for (auto &v : views) {
        SCOPED_TRACE(v.button);
        ASSERT_TRUE(r.click(v.button));
        ASSERT_TRUE(r.waitWindow(v.title)) << r.dump();
        // A list window opens showing a dozen lines, its Filter field
        // wide enough for 25 letters.
        if (auto shell = listShells.find(v.button); shell != listShells.end()) {
            ASSERT_TRUE(r.until([&] { return r.listIn(shell->second).find(" visible=") != std::string::npos; }));
            std::string list = r.listIn(shell->second);
            EXPECT_GE(atoi(list.c_str() + list.find(" visible=") + 9), 12) << list;
            Widget field;
            ASSERT_TRUE(r.inWindow(shell->second, "XmTextField", 0, field)) << r.dump();
            int letter = r.fontOf(field).second;
            EXPECT_GT(letter, 0) << field.line;
            EXPECT_GE(field.w, 25 * letter) << "a Filter field of " << field.w << " pixels, letters of " << letter;
            EXPECT_EQ(r.cutFields(), "");
        }
        // The call tree asks for its function first: the first offered.
        if (std::string(v.button) == "FuncTreeBtn") {
            ASSERT_TRUE(r.answer("OK")) << r.dump();
        }
        // Beside the main window: at most a third of it hidden (on this
        // screen a window of that size fits nowhere quite clear of it).
        EXPECT_LT(r.hidden(r.window(v.title), r.window("Ruduvoz.*")), 0.34) << v.title << " over the main window";
        // The one window the button stands for, no other view with it.
        for (auto &other : views) {
            if (&other != &v) {
                EXPECT_EQ(r.window(other.title), 0ul) << other.title << " opened by " << v.button;
            }
        }
        r.shot(std::string("button-") + v.button + suffix());
        ASSERT_TRUE(r.click(v.button));
        EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(v.title) == 0; }, 20000)) << v.title << " stays";
    }
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// In a list window Ctrl+F opens the Find dialog, and what is typed there
// and entered selects the line; Help/About shows the About box until OK;
// the console shows a file name with a tab in it with a blank instead.
TEST_P(UserPath, FindInAListTheAboutBoxAndTheConsole)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/shape.h", "class Shape { public: virtual int area(); };\n"
                                 "class Circle : public Shape { public: int area(); };\n"
                                 "class Square : public Shape { public: int area(); };\n");
    r.work.write("tree/shape.cpp", "#include \"shape.h\"\nint Shape::area() { return 0; }\n");
    r.work.write("tree/tab\tfile.cpp", "int tabbed() { return 1; }\n");
    r.work.write("tree/caf\xc3\xa9.cpp", "int accented() { return 2; }\n");   // UTF-8, as file names come
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    std::string tree = r.work.path() + "/tree";
    ASSERT_NE(r.makeProject("shapes", {tree}), "") << r.dump();

    // The console: the parse of the file named with a tab, a blank for it.
    std::string lists = r.dump(true);
    EXPECT_NE(lists.find("parsing " + tree + "/tab file.cpp"), std::string::npos) << lists;
    EXPECT_EQ(lists.find("tab\tfile.cpp"), std::string::npos) << "a tab in a console line";
    // The accented name as one letter of the console's font: in a font of
    // Unicode its UTF-8, in a Latin-1 font its Latin-1 letter, not the two
    // bytes of its UTF-8.
    Widget console;
    ASSERT_TRUE(r.find("Console", console)) << r.dump();
    bool unicode = dumpField(console.line, "font").find("ISO10646") != std::string::npos;
    std::string one = unicode ? "caf\xc3\xa9.cpp" : "caf\xe9.cpp", other = unicode ? "caf\xe9.cpp" : "caf\xc3\xa9.cpp";
    EXPECT_NE(lists.find("parsing " + tree + "/" + one), std::string::npos) << lists;
    EXPECT_EQ(lists.find("parsing " + tree + "/" + other), std::string::npos)
        << "the name shown in the other font's way (" << console.line.substr(0, 200) << ")";

    // The class list, Ctrl+F in its list.
    ASSERT_TRUE(r.click("ClassListBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CLASSLIST_TITLE", "shapes.PRJ"))) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("items=4") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.clickFirstLine("ClassList"));
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" selected=1") != std::string::npos; })) << r.dump();
    r.xdo("key ctrl+f");
    std::string findTitle = tableText("uifttls", "TITLE_FORMAT", {tableText("uifttls", "FIND_TITLE")});
    ASSERT_TRUE(r.waitWindow(findTitle)) << findTitle << "\n" << r.dump();
    ASSERT_TRUE(r.enterText("FindSelection", 0, "Square")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" selected=3") != std::string::npos; }))
        << r.dump();
    r.shot("find-in-class-list" + suffix());
    ASSERT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"), "FindSelection")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(findTitle) == 0; }, 10000)) << "the Find dialog stays";

    // Help/About: titled and worded from the tables, gone with OK.
    ASSERT_TRUE(r.menu("Help", "About Ruduvoz...")) << r.dump();
    std::string aboutTitle = tableText("uifttls", "ABOUT_TITLE", {"Ruduvoz"});
    ASSERT_TRUE(r.waitWindow(aboutTitle)) << aboutTitle << "\n" << r.dump();
    // The product, what it is, its version and the system, each on a line
    // of its own (the dump writes a label's line breaks as "\n", so that
    // every widget stays one line of it).
    std::string about = aboutText();
    std::string dumped;
    for (char c : about)
        dumped += c == '\n' ? std::string("\\n") : std::string(1, c);
    ASSERT_TRUE(r.until([&] { return r.dump().find(" XmLabel ") != std::string::npos &&
                                     r.dump().find("\"" + dumped + "\"") != std::string::npos; }))
        << about << "\n" << r.dump();
    r.shot("about" + suffix());
    ASSERT_TRUE(r.answer("OK"));
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(aboutTitle) == 0; }, 10000)) << "the About box stays";

    // The file list's Actions/Source: the chosen file in a Source View, a
    // line of the list for each of its lines.
    ASSERT_TRUE(r.click("FilesBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("FILELIST_TITLE", "shapes.PRJ"))) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find("shape.cpp\"") != std::string::npos; })) << r.dump();
    std::string files = r.listIn("FileList");
    size_t at = files.find("line=\"");
    ASSERT_NE(at, std::string::npos) << files;
    std::string first = files.substr(at + 6, files.find('"', at + 6) - at - 6);
    first = first.substr(first.find_first_not_of(' '));
    ASSERT_TRUE(r.clickFirstLine("FileList"));
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find(" selected=1") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.menu("Actions", "Source", "FileList")) << r.dump();
    std::string text = readFile(first);
    std::string firstLine = text.substr(0, text.find('\n'));
    ASSERT_TRUE(r.until([&] { return r.listIn("SourceView").find("line=\"     " + firstLine + "\"") != std::string::npos; }))
        << first << ": " << firstLine << "\n" << r.dump();
    r.shot("source-view-from-file-list" + suffix());

    // Find in Files from the file list, in the file chosen above, as a
    // user gives it: a click into the empty box, the text, Return (a "*"
    // kept there went in front of the text, and "*return" found nothing).
    // The hits open in a window beside the file list, not over it.
    Widget box;
    ASSERT_TRUE(r.inWindow("FileList", "XmTextField", 2, box)) << r.dump();
    EXPECT_EQ(Ruduvoz::valueOf(box), "") << "the Find in Files box starts with a text";
    r.xdo("mousemove " + std::to_string(box.x + box.w / 2) + " " + std::to_string(box.y + box.h / 2) +
          " click 1 type -- 'return'");
    r.xdo("key Return");
    std::string fifTitle =
        tableText("uifttls", "TITLE_FORMAT", {tableText("uifttls", "FIFLIST_TITLE")}) + " .return: .* matches found.*";
    ASSERT_TRUE(r.waitWindow(fifTitle)) << fifTitle << "\n" << r.dump();
    EXPECT_LT(r.hidden(r.window(fifTitle), r.window(titleOf("FILELIST_TITLE", "shapes.PRJ"))), 0.25);
    r.shot("find-in-files" + suffix());

    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

namespace {
// The rows of each line of text drawn in a list on the screen (an
// accent's few rows above a line's letters belong to that line), and the
// rightmost dark column of a line's rows: where its text ends.
std::vector<std::pair<int, int>> textRows(Ruduvoz &r, const Widget &list)
{
    std::vector<std::pair<int, int>> rows;
    int accent = -1;
    for (auto run : r.xwatch->darkRows(list.x, list.y, list.w, list.h)) {
        if (run.second - run.first < 3) {
            accent = accent < 0 ? run.first : accent;
            continue;
        }
        rows.push_back({accent < 0 ? run.first : accent, run.second});
        accent = -1;
    }
    return rows;
}

int textEnd(Ruduvoz &r, const Widget &list, const std::pair<int, int> &rows)
{
    auto px = r.xwatch->pixels(list.x, list.y + rows.first, list.w, rows.second - rows.first + 1);
    int end = -1;
    for (size_t i = 0; i < px.size(); ++i) {
        unsigned long p = px[i];
        if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200)
            end = std::max(end, int(i % size_t(list.w)));
    }
    return end;
}

// The accented name's line (`accented`, its text `text`) ends where the
// plain name's line (`plain`) ends, once the list has drawn both; the
// screen is kept as `shot`, the drawn lines' rows left in `rows`. The
// list's place is read again (`reread`) while the wait lasts: its window
// may still be taking its size or place when it first shows, and the
// lines measured at the old place are no lines of the list; `list` keeps
// the place the lines were measured at.
void expectEndsAlike(Ruduvoz &r, Widget &list, const std::function<bool(Widget &)> &reread, int plain,
                     int accented, const std::string &text, const std::string &shot, const char *what,
                     std::vector<std::pair<int, int>> &rows)
{
    int plainEnd = -1, accentedEnd = -1;
    r.xwatch->waitFor([&] {
        Widget now;
        if (reread(now))
            list = now;
        rows = textRows(r, list);
        if (int(rows.size()) <= std::max(plain, accented))
            return false;
        plainEnd = textEnd(r, list, rows[size_t(plain)]);
        accentedEnd = textEnd(r, list, rows[size_t(accented)]);
        return plainEnd > 0 && std::abs(accentedEnd - plainEnd) <= 1;
    });
    r.shot(shot);
    ASSERT_GT(int(rows.size()), std::max(plain, accented)) << rows.size() << " lines of text drawn in " << what;
    EXPECT_GT(plainEnd, 0);
    EXPECT_NEAR(accentedEnd, plainEnd, 1) << "\"" << text << "\" ends at " << accentedEnd
                                          << ", the plain name's line at " << plainEnd;
}
// A project of two files, "cafe.cpp" and "café.cpp" (its name in UTF-8
// on disk, as file names come), opened in the locale; LANG as given, or
// unset for null.
void openCafes(Ruduvoz &r, const char *locale, const char *lang)
{
    r.env["LC_ALL"] = locale;
    if (lang)
        r.env["LANG"] = lang;
    else
        r.unsetEnv.push_back("LANG");
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/cafe.cpp", "int plain() { return 1; }\n");
    r.work.write("tree/caf\xc3\xa9.cpp", "int accented() { return 2; }\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("cafes", {r.work.path() + "/tree"}), "") << r.dump();
}
}  // namespace

// The console in the C locale and in a user's UTF-8 locales: a file
// named with an accented letter (its name in UTF-8, as file names come)
// shows in the console as wide as the same name with the plain letter,
// each letter drawn once. In a UTF-8 locale the console's Latin-1 font
// once drew the two bytes of the letter as two letters, "cafÃ©.cpp".
// LC_ALL with LANG unset is a container's or a CI job's environment:
// Motif took its strings' charset from the missing LANG and drew every
// letter of every list as an empty box.
TEST_P(UserPath, TheConsoleShowsAnAccentedFileNameInItsLetters)
{
    const std::pair<const char *, const char *> locales[] = {
        {"C", "C"}, {"C.UTF-8", "C.UTF-8"}, {"en_US.UTF-8", "en_US.UTF-8"}, {"C.UTF-8", nullptr}};
    for (auto [locale, lang] : locales) {
        SCOPED_TRACE(std::string(locale) + " LANG=" + (lang ? lang : "(unset)"));
        Ruduvoz r(GetParam());
        ASSERT_NO_FATAL_FAILURE(openCafes(r, locale, lang));
        // The console's lines, from the top one shown, and where the
        // server has the list.
        Widget console;
        std::vector<std::string> lines;
        int top = 1;
        ASSERT_TRUE(r.untilOnScreen([&] {
            if (!r.find("Console", console) || !r.shellPlaced())
                return false;
            lines = dumpListLines(console.line);
            size_t t = console.line.find(" top=");
            top = t == std::string::npos ? 1 : atoi(console.line.c_str() + t + 5);
            return lines.size() >= 3 && lines.back().find("Opened the project") == 0;
        })) << r.dump();
        // The accented name's line as the console holds it: in Latin-1
        // letters or in UTF-8 (what the screen shows is what counts).
        auto lineOf = [&](std::vector<std::string> names) {
            for (size_t i = 0; i < lines.size(); ++i)
                for (const std::string &name : names)
                    if (lines[i].find("/tree/" + name) != std::string::npos)
                        return int(i) - (top - 1);
            return -1;
        };
        const int plain = lineOf({"cafe.cpp"}), accented = lineOf({"caf\xe9.cpp", "caf\xc3\xa9.cpp"});
        ASSERT_GE(plain, 0) << console.line;
        ASSERT_GE(accented, 0) << console.line;
        std::vector<std::pair<int, int>> rows;
        ASSERT_NO_FATAL_FAILURE(expectEndsAlike(r, console, [&](Widget &w) { return r.find("Console", w); }, plain, accented, lines[size_t(accented + top - 1)],
                                                std::string("console-accented-name-") + locale + (lang ? "" : "-nolang") + suffix(),
                                                "the console", rows));
        EXPECT_TRUE(r.exitAnswering("No"));
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }
}

// The Files window in the C locale and in a UTF-8 one: the file named
// with an accented letter (in UTF-8 on disk) shows as wide as the same
// name with the plain letter, and choosing its line still opens that file
// (the list shows the name in Latin-1 letters, and once its Latin-1 font
// drew "cafÃ©.cpp"; the name the program reads back must stay the real one).
TEST_P(UserPath, TheFilesWindowShowsAnAccentedNameAndOpensThatFile)
{
    for (const char *locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        Ruduvoz r(GetParam());
        ASSERT_NO_FATAL_FAILURE(openCafes(r, locale, locale));
        ASSERT_TRUE(r.click("FilesBtn"));
        ASSERT_TRUE(r.waitWindow(titleOf("FILELIST_TITLE", "cafes.PRJ"))) << r.dump();
        // The list's lines as the dump has them, and where the server has
        // the list.
        Widget list;
        std::vector<std::string> lines;
        ASSERT_TRUE(r.untilOnScreen([&] {
            if (!r.inWindow("FileList", "XmList", 0, list) || !r.shellPlaced("FileList", false))
                return false;
            lines = dumpListLines(list.line);
            return lines.size() >= 2;
        })) << r.dump();
        auto lineOf = [&](std::vector<std::string> names) {
            for (size_t i = 0; i < lines.size(); ++i)
                for (const std::string &name : names)
                    if (lines[i].find(name) != std::string::npos && lines[i].find("cafe.cpp") == std::string::npos)
                        return int(i);
            return -1;
        };
        int plain = -1;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find("cafe.cpp") != std::string::npos)
                plain = int(i);
        const int accented = lineOf({"caf\xe9.cpp", "caf\xc3\xa9.cpp"});
        ASSERT_GE(plain, 0) << list.line;
        ASSERT_GE(accented, 0) << list.line;
        std::vector<std::pair<int, int>> rows;
        ASSERT_NO_FATAL_FAILURE(expectEndsAlike(r, list, [&](Widget &w) { return r.inWindow("FileList", "XmList", 0, w); }, plain, accented, lines[size_t(accented)],
                                                std::string("files-accented-name-") + locale + suffix(),
                                                "the file list", rows));

        // The accented line chosen with a click, and Actions/Source: the
        // Source View shows that file's text.
        const auto &row = rows[size_t(accented)];
        r.xdo("mousemove " + std::to_string(list.x + 30) + " " + std::to_string(list.y + (row.first + row.second) / 2) +
              " click 1");
        const std::string chosen = " selected=" + std::to_string(accented + 1);
        ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find(chosen) != std::string::npos; })) << r.dump();
        ASSERT_TRUE(r.menu("Actions", "Source", "FileList")) << r.dump();
        ASSERT_TRUE(r.until([&] {
            return r.listIn("SourceView").find("int accented() { return 2; }") != std::string::npos;
        })) << r.dump();
        r.shot(std::string("files-accented-source-") + locale + suffix());
        EXPECT_TRUE(r.exitAnswering("No"));
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }
}

// The main window's status bar, when the user has it shown, tells what
// the button under the pointer does. Narrowed by the window manager, the window shows the text cut;
// widened again, the whole text as before (the bar once kept the cut text
// as its own and never showed the rest again).
TEST_P(UserPath, TheStatusBarShowsItsWholeTextAgainOnceTheWindowWidens)
{
    Ruduvoz r(GetParam());
    // The user's profile as the program leaves it with the status line on.
    r.home.write(".ruduvozrc", "Views:statusbar = 1\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    // A project open: the button with the longest text works.
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/one.cpp", "int one() { return 1; }\n");
    ASSERT_NE(r.makeProject("bar", {r.work.path() + "/tree"}), "") << r.dump();
    Widget button;
    ASSERT_TRUE(r.untilOnScreen([&] { return r.find("EditProjectBtn", button) && button.sensitive && r.shellPlaced(); }))
        << r.dump();
    const Widget shell = r.foundShell;
    const unsigned long win = r.window("Ruduvoz.*");
    ASSERT_NE(win, 0u);
    r.xdo("mousemove " + std::to_string(button.x + button.w / 2) + " " + std::to_string(button.y + button.h / 2));
    // Where the text in the bar ends: its rightmost dark column inside the
    // bar's sunk panel (the panel's own shadow lines left out).
    Widget bar;
    auto textEndInBar = [&] {
        if (!r.find("StatusBar", bar) || bar.w < 16 || bar.h < 8)
            return -1;
        auto px = r.xwatch->pixels(bar.x + 6, bar.y + 3, bar.w - 12, bar.h - 6);
        int end = -1;
        for (size_t i = 0; i < px.size(); ++i) {
            unsigned long p = px[i];
            if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200)
                end = std::max(end, int(i % size_t(bar.w - 12)));
        }
        return end;
    };
    int whole = -1;
    ASSERT_TRUE(r.untilOnScreen([&] { return (whole = textEndInBar()) > 140 && r.shellPlaced(); })) << r.dump();
    r.shot("status-bar-wide" + suffix());

    // Narrower than the text: what shows of it ends sooner. The menu bar
    // takes two rows then and the button goes down; the pointer is put
    // back on it where it also covers the button's first place, so that
    // the widening below leaves it on the button and its text up.
    const int narrow = whole - 20;
    r.xdo("windowsize " + std::to_string(win) + " " + std::to_string(narrow) + " " + std::to_string(shell.h));
    Widget moved;
    ASSERT_TRUE(r.untilOnScreen([&] {
        return r.find("StatusBar", bar) && bar.w < shell.w && r.find("EditProjectBtn", moved) && r.shellPlaced();
    })) << r.dump();
    const int top = std::max(button.y, moved.y), bottom = std::min(button.y + button.h, moved.y + moved.h);
    const int left = std::max(button.x, moved.x), right = std::min(button.x + button.w, moved.x + moved.w);
    ASSERT_GT(bottom - top, 1) << "the button moved off its first place: " << button.y << " then " << moved.y;
    ASSERT_GT(right - left, 1);
    r.xdo("mousemove " + std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2));
    int cut = -1;
    EXPECT_TRUE(r.untilOnScreen([&] {
        cut = textEndInBar();
        return bar.w < shell.w && cut > 0 && cut < whole;
    })) << "the text ends at " << cut << " in a bar " << bar.w << " wide, the whole text at " << whole;
    r.shot("status-bar-narrowed" + suffix());

    // As wide as at first: the whole text again.
    r.xdo("windowsize " + std::to_string(win) + " " + std::to_string(shell.w) + " " + std::to_string(shell.h));
    int again = -1;
    EXPECT_TRUE(r.untilOnScreen([&] {
        again = textEndInBar();
        return bar.w >= shell.w - 16 && std::abs(again - whole) <= 1;
    })) << "the text ends at " << again << " in a bar " << bar.w << " wide, at first at " << whole;
    r.shot("status-bar-widened" + suffix());
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// With no project the six view buttons are disabled: each shows its
// picture whole and in its place, the same margin on every side of it
// inside the button (a disabled toggle once drew it shifted and cut).
TEST_P(UserPath, DisabledViewButtonsShowTheirPicturesWholeAndInPlace)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    for (const char *name : {"ClassListBtn", "ClassViewBtn", "FuncBtn", "FuncTreeBtn", "ModuleListBtn", "FilesBtn"}) {
        SCOPED_TRACE(name);
        Widget b;
        // Read where the screen has it: mwm moves the main window after it
        // showed, and at the place the dump gave before that the screen
        // holds no button at all.
        ASSERT_TRUE(r.untilOnScreen([&] { return r.find(name, b) && !b.sensitive && b.w > 8 && r.shellPlaced(); })) << r.dump();
        int left = b.w, right = -1, top = b.h, bottom = -1;
        // The picture's box on the screen: what differs from the button's
        // face (the colour just inside its shadow). A busy server draws it
        // a moment after the button is there.
        // Looked at again each time the screen is drawn on, 10 s at most.
        auto measure = [&] {
            auto px = r.xwatch->pixels(b.x, b.y, b.w, b.h);
            if (px.empty())
                return false;
            auto at = [&](int x, int y) { return px[size_t(y) * size_t(b.w) + size_t(x)]; };
            unsigned long face = at(2, 2);
            left = b.w, right = -1, top = b.h, bottom = -1;
            for (int y = 2; y < b.h - 2; ++y)
                for (int x = 2; x < b.w - 2; ++x)
                    if (at(x, y) != face) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            return right >= left;
        };
        ASSERT_TRUE(r.xwatch->waitFor(measure, 10000)) << "no picture";
        EXPECT_LE(std::abs(left - (b.w - 1 - right)), 1) << "left " << left << ", right " << b.w - 1 - right;
        EXPECT_LE(std::abs(top - (b.h - 1 - bottom)), 1) << "top " << top << ", bottom " << b.h - 1 - bottom;
    }
    r.shot("disabled-view-buttons" + suffix());
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// An edge that skips columns bends through them: Mixed derives from
// Anchor (the first column) and from Deeper (the third), so the edge from
// Anchor goes down to Mixed's own height at the second column, where the
// layout put its first filler (Neighbour, Anchor's other derived class,
// stands in that column), and runs level from there into Mixed. Drawn
// straight, it crosses the second column close to Anchor's height.
TEST_P(UserPath, ClassViewBendsAnEdgeThroughTheColumnsItSkips)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/lattice.h", "class Anchor {};\n"
                                   "class Base {};\n"
                                   "class Chain : public Base {};\n"
                                   "class Deeper : public Chain {};\n"
                                   "class Mixed : public Anchor, public Deeper {};\n"
                                   "class Neighbour : public Anchor {};\n");
    r.work.write("tree/lattice.cpp", "#include \"lattice.h\"\nMixed m;\nNeighbour n;\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Widget canvas;
    ASSERT_TRUE(openClassView(r, "lattice", canvas)) << r.dump();
    Box neighbour, mixed;
    ASSERT_TRUE(framedBox(r, canvas, "Neighbour", neighbour)) << r.dump();
    ASSERT_TRUE(framedBox(r, canvas, "Mixed", mixed)) << r.dump();
    r.shot("class-view-bends" + suffix());
    ASSERT_LT(neighbour.right, mixed.left);
    auto px = r.xwatch->pixels(canvas.x, canvas.y, canvas.w, canvas.h);
    ASSERT_FALSE(px.empty());
    auto dark = [&](int x, int y) {
        unsigned long p = px[size_t(y) * size_t(canvas.w) + size_t(x)];
        return ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200;
    };
    // The row where the edges come into Mixed: the darkest run of the
    // few columns just left of its frame.
    int row = -1, most = 0;
    for (int y = mixed.top; y <= mixed.bottom; ++y) {
        int n = 0;
        for (int x = mixed.left - 6; x < mixed.left; ++x)
            n += dark(x, y);
        if (n > most)
            most = n, row = y;
    }
    ASSERT_GE(most, 2) << "no edge comes into Mixed";
    // The second column, from its left edge to its middle: the edge from
    // Anchor crosses it at that row.
    for (int x : {neighbour.left + 2, (neighbour.left + neighbour.right) / 2}) {
        bool crossed = false;
        for (int y = row - 1; y <= row + 1; ++y)
            crossed = crossed || dark(x, y);
        EXPECT_TRUE(crossed) << "the edge from Anchor does not cross x " << x << " at Mixed's row " << row;
    }
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The Class View's find box: a class found is framed blue; typing on to a
// text that no class begins with frames none (the class found last stayed
// framed, as if it matched what was typed).
TEST_P(UserPath, ClassViewFindOfATextNoClassBeginsWithFramesNone)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/shapes.cpp", "class Shape {};\nclass Circle : public Shape {};\nCircle c;\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Widget canvas;
    ASSERT_TRUE(openClassView(r, "shapes", canvas)) << r.dump();
    Box shape;
    ASSERT_TRUE(framedBox(r, canvas, "Shape", shape)) << r.dump();
    Widget field;
    ASSERT_TRUE(r.inWindow("AppClassView", "XmTextField", 0, field)) << r.dump();
    ASSERT_TRUE(r.typeInto(field, "Shapes")) << r.dump();
    auto blue = [&] {
        auto px = r.xwatch->pixels(canvas.x, canvas.y, canvas.w, canvas.h);
        return px.empty() || std::count(px.begin(), px.end(), 0x0000ffUL) > 0;
    };
    // Drawn again once the text is typed: looked at each time the screen
    // is drawn on, 10 s at most.
    EXPECT_TRUE(r.xwatch->waitFor([&] { return !blue(); }, 10000)) << "a class is still framed blue";
    r.shot("class-view-find-nothing" + suffix());
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A part of the Class View drawn again (the strip a scroll brings in)
// keeps its edges inside that part. Narrow's edges fan out to thirty
// derived classes and cross the box of its wider sibling above it: drawn
// whole from the strip at the top, they ran over that box and its name.
// Scrolled one step down and back with the scroll bar's arrows, the view
// is as it was when it opened, the wide box's pixels the same.
TEST_P(UserPath, ClassViewScrolledBackDrawsNoEdgeOverABox)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    std::string classes = "class Base {};\nclass Narrow : public Base {};\n"
                          "class NarrowWithAMuchWiderName : public Base {};\n";
    for (int i = 1; i <= 30; ++i)
        classes += "class Leaf" + std::to_string(i) + " : public Narrow {};\n";
    r.work.write("tree/fan.h", classes);
    r.work.write("tree/fan.cpp", "#include \"fan.h\"\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    Widget canvas, bar;
    ASSERT_TRUE(openClassView(r, "fan", canvas)) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { Widget s; return r.shellOf("AppClassView", s) && r.xwatch->placed(s.x, s.y, s.w, s.h); }));
    Box wide;
    ASSERT_TRUE(framedBox(r, canvas, "NarrowWithAMuchWiderName", wide)) << r.dump();
    ASSERT_GT(wide.right - wide.left, 100) << "the wide class's frame is " << wide.right - wide.left << " pixels";
    const int bx = canvas.x + wide.left, by = canvas.y + wide.top, bw = wide.right - wide.left + 1,
              bh = wide.bottom - wide.top + 1;
    auto before = r.xwatch->pixels(bx, by, bw, bh);
    r.shot("class-view-edges-before" + suffix());
    // The vertical bar: the canvas's scroll bar whose height runs along it.
    bool vertical = false;
    for (int i = 0; i < 4 && !vertical; ++i)
        vertical = r.inWindow("AppClassView", "XmScrollBar", i, bar) && bar.h > 4 * bar.w;
    ASSERT_TRUE(vertical) << r.dump();
    auto box = [&] { return r.xwatch->pixels(bx, by, bw, bh); };
    // One step down: the box moves up, and the canvas changes under it.
    r.xdo("mousemove " + std::to_string(bar.x + bar.w / 2) + " " + std::to_string(bar.y + bar.h - bar.w / 2) +
          " click 1");
    bool moved = r.xwatch->waitFor([&] { return box() != before; }, 10000);
    ASSERT_TRUE(moved) << "the view did not scroll";
    // And back up: the strip at the top drawn again.
    r.xdo("mousemove " + std::to_string(bar.x + bar.w / 2) + " " + std::to_string(bar.y + bar.w / 2) + " click 1");
    bool same = r.xwatch->waitFor([&] { return box() == before; }, 5000);
    r.shot("class-view-edges-after" + suffix());
    EXPECT_TRUE(same) << "the wide box at " << bx << "," << by << " " << bw << "x" << bh
                      << " is not drawn as before the scroll";
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

namespace {
// A tree of the classes (its "wide.h") made the project "wide" through New
// Project and its Class View opened by its tool bar button, where the
// server has it: its title, "" at the first step that fails.
std::string openWideClassView(Ruduvoz &r, const std::string &classes)
{
    if (mkdir(r.work.file("tree").c_str(), 0700) != 0)
        return "";
    r.work.write("tree/wide.h", classes);
    r.work.write("tree/wide.cpp", "#include \"wide.h\"\n");
    std::string title = titleOf("CLASS_VIEW_TITLE", "wide.PRJ");
    if (r.makeProject("wide", {r.work.path() + "/tree"}).empty() || !r.click("ClassViewBtn") || !r.waitWindow(title))
        return "";
    bool placed = r.xwatch->waitFor([&] {
        Widget s;
        return r.shellOf("AppClassView", s) && r.xwatch->placed(s.x, s.y, s.w, s.h);
    });
    return placed ? title : "";
}
}  // namespace

// The Class View of a project whose lattice is wider and taller than the
// screen (Qt's examples have one) opens with its whole frame on the
// screen: grown to the lattice it ran its scroll bar past the right edge.
// A size kept from a larger screen is cut to this one, and a kept place
// that would push the frame off is moved back.
TEST_P(UserPath, ClassViewFrameStaysOnTheScreen)
{
    const struct {
        const char *name;
        std::string profile;   // the geometry kept from an earlier run
    } cases[] = {
        {"grown-to-the-lattice", ""},
        {"kept-larger-than-the-screen", "ClassView:x = 300\nClassView:y = 200\nClassView:w = 1600\n"
                                        "ClassView:h = 1300\n"},
        {"kept-past-the-right-edge", "ClassView:x = 1100\nClassView:y = 40\nClassView:w = 400\n"
                                     "ClassView:h = 300\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Ruduvoz r(GetParam());
        // Sixty classes side by side under one base, and a chain forty
        // deep: far wider and taller than 1280 x 1024.
        std::string classes = "class Root {};\n";
        for (int i = 1; i <= 60; ++i)
            classes += "class SiblingWithALongName" + std::to_string(i) + " : public Root {};\n";
        for (int i = 1; i <= 40; ++i)
            classes += "class Depth" + std::to_string(i) + " : public " +
                       (i == 1 ? std::string("Root") : "Depth" + std::to_string(i - 1)) + " {};\n";
        if (!c.profile.empty())
            r.home.write(".ruduvozrc", c.profile);
        ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
        std::string title = openWideClassView(r, classes);
        ASSERT_FALSE(title.empty()) << r.dump();
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(r.xwatch->frameRect(r.window(title), &left, &top, &right, &bottom));
        r.shot(std::string("class-view-on-the-screen-") + c.name + suffix());
        EXPECT_GE(left, 0) << "frame " << left << "," << top << " to " << right << "," << bottom;
        EXPECT_GE(top, 0) << "frame " << left << "," << top << " to " << right << "," << bottom;
        EXPECT_LE(right, 1280) << "frame " << left << "," << top << " to " << right << "," << bottom;
        EXPECT_LE(bottom, 1024) << "frame " << left << "," << top << " to " << right << "," << bottom;
        // Still a large window, not one shrunk to nothing.
        EXPECT_GT(right - left, 300);
        EXPECT_GT(bottom - top, 250);
        // Filling the screen it covers the main window: dismissed first.
        ASSERT_TRUE(r.menu("File", "Dismiss", "AppClassView")) << r.dump();
        EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(title) == 0; }, 20000)) << title << " stays";
        EXPECT_TRUE(r.exitAnswering("No"));
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }
}

// The member functions of a class with a base and many derived classes
// of long names: the list of its functions is as wide as its longest
// name. A window opened afresh is as wide as the classes and the list
// side by side, the long name's text ending inside the list; one opened
// at a narrower size the user kept holds the same list, the view
// scrolling across it; made wider, a window gives the list the room up
// to the derived classes' column. The list once kept the width it was
// made with before the layout knew its own (71 pixels for a name of 450)
// and Qt's QWidget showed its functions cut to "QWidget::QWidge". In a
// UTF-8 locale too, the derived classes' names sit in the middle of
// their boxes.
TEST_P(UserPath, MemberFunctionsListTakesTheWindowsWidth)
{
    const struct {
        const char *name;
        std::string profile;   // the size kept from an earlier run
        const char *locale;    // a user's UTF-8 locale takes a font set
    } cases[] = {{"afresh", "", "C"},
                 {"afresh-in-a-utf-8-locale", "", "C.UTF-8"},
                 {"at-a-kept-size", "Method Information:x = 60\nMethod Information:y = 60\n"
                                    "Method Information:w = 520\nMethod Information:h = 300\n", "C"}};
    int fresh = -1;   // the list's width in a window opened afresh
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Ruduvoz r(GetParam());
        r.env["LC_ALL"] = c.locale;
        ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
        // The long name comes last, away from the keyboard frame of the
        // first; a base on the left starts the list well inside the window.
        const std::string longest = "computeTheAreaOfThisShapeExactlyAndReportItInSquareMillimetres";
        std::string classes = "class DrawableThingWithAName {};\n"
                              "class Shape : public DrawableThingWithAName {\npublic:\n    int " +
                              longest + "();\n    int area();\n};\n";
        for (int i = 1; i <= 20; ++i)
            classes += "class DerivedShapeWithAName" + std::to_string(i) + " : public Shape {};\n";
        r.work.write("tree/shape.h", classes);
        r.work.write("tree/shape.cpp", "#include \"shape.h\"\nint Shape::" + longest + "() { return 1; }\n"
                                       "int Shape::area() { return 0; }\n");
        if (!c.profile.empty())
            r.home.write(".ruduvozrc", c.profile);
        ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
        Widget canvas;
        ASSERT_TRUE(openClassView(r, "shapes", canvas)) << r.dump();
        Box shape;
        ASSERT_TRUE(framedBox(r, canvas, "Shape", shape)) << r.dump();
        ASSERT_TRUE(r.menu("Actions", "Member functions", "AppClassView")) << r.dump();
        const std::string title = titleOf("CLASS_MEMBER_FUNCTIONS_VIEW_TITLE", "Shape");
        ASSERT_TRUE(r.waitWindow(title)) << r.dump();
        Widget shell, list, frame, area;
        auto placed = [&] {
            return r.shellOf("MethodList", shell) && r.xwatch->placed(shell.x, shell.y, shell.w, shell.h) &&
                   r.inWindow("MethodList", "XmList", 0, list) && list.line.find(" items=2 ") != std::string::npos &&
                   r.find("MethodListSW", frame) && r.inWindow("MethodList", "XmDrawingArea", 1, area);
        };
        ASSERT_TRUE(r.xwatch->waitFor(placed)) << r.dump();
        r.shot(std::string("member-functions-") + c.name + suffix());
        if (c.profile.empty()) {
            // The last line's text, once the list has drawn both lines.
            int end = -1;
            ASSERT_TRUE(r.xwatch->waitFor(
                [&] { return r.xwatch->darkRows(list.x, list.y, list.w, list.h).size() >= 2 &&
                             (end = lineInkEnd(r, list, false)) > 0; },
                10000))
                << "no line drawn";
            EXPECT_LE(area.x + area.w, 1280) << "the window runs off the screen";
            EXPECT_LE(frame.x + frame.w, area.x + area.w) << "the list runs past the window's edge";
            EXPECT_LT(end, list.w - 6) << "Shape::" << longest << " runs to the list's edge (" << list.w
                                       << " pixels)";
            EXPECT_GT(end, list.w / 2) << "a list far wider than its longest name";
            if (std::string(c.locale) == "C")
                fresh = frame.w;
            // A derived class's box (the first one whole in the view): its
            // name's ink centred between the frame's top and bottom, a
            // blank row at least on either side. A font whose tallest
            // letter stands far above the others once put the name on the
            // box's bottom edge.
            int top = -1, bottom = -1, inkTop = -1, inkBottom = -1;
            auto boxed = [&] {
                int from = frame.x + frame.w, width = area.x + area.w - from;
                auto px = r.xwatch->pixels(from, area.y, width, area.h);
                if (px.empty())
                    return false;
                auto at = [&](int x, int y) { return px[size_t(y) * size_t(width) + size_t(x)]; };
                int left = -1;
                for (int x = 0; x < width && left < 0; ++x)
                    for (int y = 0; y < area.h && left < 0; ++y)
                        if (at(x, y) == 0xffffff)
                            left = x;
                if (left < 0 || left + 60 >= width)
                    return false;
                // Down the box's left margin, before its name: the first
                // white run that starts below the view's top edge.
                int x0 = left + 3;
                top = bottom = -1;
                for (int y = 1; y < area.h && bottom < 0; ++y) {
                    bool white = at(x0, y) == 0xffffff;
                    if (white && top < 0 && at(x0, y - 1) != 0xffffff)
                        top = y;
                    else if (!white && top >= 0)
                        bottom = y - 1;
                }
                if (bottom < top + 4)
                    return false;
                inkTop = inkBottom = -1;
                for (int y = top; y <= bottom; ++y)
                    for (int x = x0; x < left + 60; ++x) {
                        unsigned long p = at(x, y);
                        if (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200) {
                            inkTop = inkTop < 0 ? y : inkTop;
                            inkBottom = y;
                        }
                    }
                return inkTop >= 0;
            };
            ASSERT_TRUE(r.xwatch->waitFor(boxed, 10000)) << "no derived class's box with its name";
            EXPECT_GE(inkTop - top, 1) << "rows " << top << " to " << bottom << ", ink " << inkTop << " to "
                                       << inkBottom;
            EXPECT_GE(bottom - inkBottom, 1) << "rows " << top << " to " << bottom << ", ink " << inkTop << " to "
                                             << inkBottom;
            EXPECT_LE(std::abs((inkTop - top) - (bottom - inkBottom)), 3)
                << "rows " << top << " to " << bottom << ", ink " << inkTop << " to " << inkBottom;
            EXPECT_TRUE(r.exitAnswering("No"));
            EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
            continue;
        }
        // The kept size: narrower than the classes and the list, the list
        // as wide as afresh all the same.
        ASSERT_GT(fresh, 0);
        EXPECT_LT(area.w, frame.x + frame.w) << "the kept window holds the whole layout";
        EXPECT_EQ(frame.w, fresh) << "a list of " << frame.w << " pixels where afresh it has " << fresh;

        // Wider, up to the screen's right edge: the list follows, up to
        // the derived classes' column (the first white of their boxes) but
        // for the gap its lines to them cross.
        const int before = frame.w, wider = 1280 - shell.x - 20;
        r.xdo("windowsize " + std::to_string(r.window(title)) + " " + std::to_string(wider) + " " +
              std::to_string(shell.h));
        int gap = -1;
        auto followed = [&] {
            if (!placed() || frame.w <= before)
                return false;
            int from = frame.x + frame.w, width = area.x + area.w - from;
            auto px = r.xwatch->pixels(from, area.y, width, area.h);
            gap = -1;
            for (int x = 0; x < width && gap < 0 && !px.empty(); ++x)
                for (int y = 0; y < area.h && gap < 0; ++y)
                    if (px[size_t(y) * size_t(width) + size_t(x)] == 0xffffff)
                        gap = x;
            return gap >= 0;
        };
        bool grown = r.xwatch->waitFor(followed, 10000);
        r.shot("member-functions-wider" + suffix());
        ASSERT_TRUE(grown) << "the list stays " << frame.w << " pixels wide in a window of " << shell.w << "\n"
                           << r.dump();
        EXPECT_LE(gap, 24) << "the list ends " << gap << " pixels before the derived classes";
        EXPECT_TRUE(r.exitAnswering("No"));
        EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
    }
}

// The member functions list of a class (the class list's Actions/Member
// functions), in a user's UTF-8 locale: a parsed project knows each
// member's protection, so under the list stand the Private, Protected and
// Public check boxes, each label in the colour of the lines it lets
// through (red, dark blue, dark green), then Virtual and Non-virtual; each
// shows its label whole, the text's ink ending inside its box and inside
// the window. At their fixed widths the server's font cut them to "Virtu"
// and "Non-virtua"; the protection labels were drawn in the default
// colour, and the lines lost their colours as their marks went in.
TEST_P(UserPath, MemberFunctionListShowsItsCheckBoxLabelsWhole)
{
    Ruduvoz r(GetParam());
    r.env["LC_ALL"] = "C.UTF-8";
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/shape.h", "class Shape {\npublic:\n    virtual int area();\n    int sides();\n"
                                 "protected:\n    int guarded();\nprivate:\n    int hidden();\n};\n");
    r.work.write("tree/shape.cpp", "#include \"shape.h\"\nint Shape::area() { return 0; }\n"
                                   "int Shape::sides() { return 4; }\nint Shape::guarded() { return 1; }\n"
                                   "int Shape::hidden() { return 2; }\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("shapes", {r.work.path() + "/tree"}), "") << r.dump();
    ASSERT_TRUE(r.click("ClassListBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CLASSLIST_TITLE", "shapes.PRJ"))) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("Shape") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.clickFirstLine("ClassList"));   // Shape, before "[Global]"
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" selected=1") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.menu("Actions", "Member functions", "ClassList")) << r.dump();
    const std::string title = titleOf("CLASS_MEMBER_FUNCTIONSLIST_TITLE", "Shape");
    ASSERT_TRUE(r.waitWindow(title)) << r.dump();
    Widget shell;
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellOf("MethodList", shell) && r.xwatch->placed(shell.x, shell.y, shell.w, shell.h); }));
    r.shot("member-function-list-check-boxes" + suffix());
    // The ink of a label: its colour, or any dark one (the default text).
    auto ink = [](unsigned long p, unsigned long colour) {
        return colour ? (p & 0xffffff) == colour : ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 200;
    };
    const struct {
        const char *key;
        unsigned long colour;   // 0: the default text colour
    } labels[] = {{"DM_PRIVATE_TXT", 0xff0000},
                  {"DM_PROTECTED_TXT", 0x00007f},
                  {"DM_PUBLIC_TXT", 0x007f00},
                  {"DM_VIRTUAL_TXT", 0},
                  {"DM_NONVIRTUAL_TXT", 0}};
    for (const auto &l : labels) {
        const std::string label = tableText("uiftxts", l.key);
        SCOPED_TRACE(label);
        Widget box;
        ASSERT_TRUE(r.until([&] { return r.find(label, box, "MethodList") && box.w > 0; })) << r.dump();
        EXPECT_LE(box.x + box.w, shell.x + shell.w) << label << " runs past the window's edge: " << shell.line;
        // The rightmost column of the label's ink in the box: the end of
        // its text.
        int end = -1;
        bool drawn = r.xwatch->waitFor(
            [&] {
                auto px = r.xwatch->pixels(box.x, box.y, box.w, box.h);
                end = -1;
                for (int y = 0; y < box.h && !px.empty(); ++y)
                    for (int x = 0; x < box.w; ++x)
                        if (ink(px[size_t(y) * size_t(box.w) + size_t(x)], l.colour))
                            end = std::max(end, x);
                return end >= 0;
            },
            10000);
        ASSERT_TRUE(drawn) << "no label drawn in its colour";
        EXPECT_LT(end, box.w - 4) << label << " runs to the box's edge (" << box.w << " pixels)";
    }
    // The lines in their protection's colours: hidden() red, guarded()
    // dark blue, area() and sides() dark green.
    Widget list;
    ASSERT_TRUE(r.inWindow("MethodList", "XmList", 0, list)) << r.dump();
    for (unsigned long colour : {0xff0000ul, 0x00007ful, 0x007f00ul}) {
        int n = 0;
        EXPECT_TRUE(r.xwatch->waitFor([&] {
            n = 0;
            for (unsigned long p : r.xwatch->pixels(list.x, list.y, list.w, list.h))
                n += (p & 0xffffff) == colour ? 1 : 0;
            return n > 20;
        }, 10000)) << std::hex << colour << ": " << std::dec << n << " pixels in the list";
    }
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// Two programs of one tree each define a class Book (the parts of a
// tutorial, each a program of its own): the Class List has one Book, and
// its Member functions and Data members windows show the members of both
// as each part declares them. With Public unticked (a click on the box at
// its place) the private members stay: refresh(), declared private only by
// the second part, and the data members of both parts. The second body was
// passed over, so refresh() took the public default of its definition
// outside the class and the second part's data member was missing.
TEST_P(UserPath, AClassOfTwoProgramsShowsEachMemberAsDeclared)
{
    Ruduvoz r(GetParam());
    for (const char *dir : {"tree", "tree/part1", "tree/part2"})
        ASSERT_EQ(mkdir(r.work.file(dir).c_str(), 0700), 0);
    const std::pair<const char *, const char *> files[] = {
        {"tree/part1/book.h", "class Book {\npublic:\n    Book();\n    int size();\nprivate:\n    int pages;\n};\n"},
        {"tree/part1/book.cpp", "#include \"book.h\"\nBook::Book() : pages(0) {}\nint Book::size() { return pages; }\n"},
        {"tree/part2/book.h",
         "class Book {\npublic:\n    Book();\n    void add(int n);\nprivate:\n    void refresh();\n    int count;\n};\n"},
        {"tree/part2/book.cpp", "#include \"book.h\"\nBook::Book() : count(0) {}\n"
                                "void Book::add(int n) { count += n; refresh(); }\nvoid Book::refresh() {}\n"},
    };
    for (auto [path, text] : files)
        r.work.write(path, text);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("books", {r.work.path() + "/tree/part1", r.work.path() + "/tree/part2"}), "")
        << r.dump();
    ASSERT_TRUE(r.click("ClassListBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CLASSLIST_TITLE", "books.PRJ"))) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("Book") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.clickFirstLine("ClassList"));   // Book, before "[Global]"
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" selected=1") != std::string::npos; })) << r.dump();
    const std::string publicBox = tableText("uiftxts", "DM_PUBLIC_TXT");
    const struct {
        const char *item, *shell;
        std::vector<std::string> all, priv;   // the lines, then those left without Public
    } windows[] = {
        {"Member functions", "MethodList", {"Book()", "size()", "add(int n)", "refresh()"}, {"refresh()"}},
        {"Data members", "DataList", {"pages", "count"}, {"pages", "count"}},
    };
    for (auto &win : windows) {
        SCOPED_TRACE(win.shell);
        ASSERT_TRUE(r.raise(titleOf("CLASSLIST_TITLE", "books.PRJ"))) << r.dump();
        ASSERT_TRUE(r.menu("Actions", win.item, "ClassList")) << r.dump();
        // Whether the window's list holds each of `lines` and nothing else.
        auto shows = [&](const std::vector<std::string> &lines) {
            const std::string l = r.listIn(win.shell);
            if (l.find(" items=" + std::to_string(lines.size()) + " ") == std::string::npos)
                return false;
            for (const std::string &line : lines)
                if (l.find(line + "\"") == std::string::npos)
                    return false;
            return true;
        };
        ASSERT_TRUE(r.untilOnScreen([&] { return shows(win.all) && r.shellPlaced(win.shell, false); }))
            << r.listIn(win.shell);
        Widget box;
        ASSERT_TRUE(r.until([&] { return r.find(publicBox, box, win.shell) && box.w > 0; })) << r.dump();
        r.clickOn(box);
        EXPECT_TRUE(r.until([&] { return shows(win.priv); })) << r.listIn(win.shell);
        r.shot(std::string("two-programs-one-class-") + win.shell + suffix());
    }
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The load lists window of an executable's libraries (File/Load
// Executable..., the program chosen, "DLLs") opens wide enough for each
// library's path: both lines' text ends inside the list. At its old fixed
// width every line showed the folders the libraries share and no
// library's own name.
TEST_P(UserPath, TheLoadListsWindowShowsEachLibraryWhole)
{
    Ruduvoz r(GetParam());
    const std::string exe = sparcExecutable(r.work);   // where the file dialog opens
    r.start({});
    ASSERT_TRUE(r.waitWindow("Ruduvoz")) << r.p->log();
    ASSERT_TRUE(chooseForLoading(r, exe, "")) << r.dump();
    Widget list;
    ASSERT_TRUE(r.until([&] {
        return r.inWindow("DllList", "XmList", 0, list) && list.line.find(" items=2 ") != std::string::npos;
    })) << r.dump();
    EXPECT_NE(list.line.find(r.work.file("libbeta.so") + "\""), std::string::npos) << list.line;
    ASSERT_TRUE(r.untilOnScreen([&] { return r.shellPlaced("DllList", false); })) << r.dump();
    int first = -1, last = -1;
    bool drawn = r.xwatch->waitFor(
        [&] { return (first = lineInkEnd(r, list, true)) >= 0 && (last = lineInkEnd(r, list, false)) >= 0; }, 10000);
    r.shot("load-lists-whole-names" + suffix());
    ASSERT_TRUE(drawn) << "no line drawn";
    EXPECT_LT(first, list.w - 8) << "libalpha.so's line runs to the list's edge (" << list.w << " pixels)";
    EXPECT_LT(last, list.w - 8) << "libbeta.so's line runs to the list's edge (" << list.w << " pixels)";
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// On a screen of 1024 by 768 pixels the main window opens whole on it,
// with its console's scroll bar and the tool bar's last button: its
// default place, one for a wide screen, ran its right part off the screen
// where no window manager brings it back (and, with one, where the
// manager moves it).
TEST_P(UserPath, OnASmallScreenTheMainWindowOpensWholeOnIt)
{
    const int sw = 1024, sh = 768;
    Ruduvoz r(GetParam(), sw, sh);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    unsigned long main = r.window("Ruduvoz");
    ASSERT_NE(main, 0ul) << r.dump();
    int x = 0, y = 0, right = 0, bottom = 0;
    bool whole = r.xwatch->waitFor(
        [&] { return r.xwatch->frameRect(main, &x, &y, &right, &bottom) && x >= 0 && right <= sw && bottom <= sh; },
        10000);
    r.shot("small-screen-main-window" + suffix());
    EXPECT_TRUE(whole) << "the main window's frame from " << x << "," << y << " to " << right << "," << bottom
                       << " on a screen of " << sw << " by " << sh;
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// On a screen of 1024 by 768 pixels the Class View of a lattice larger
// than the screen opens on at most two thirds of it each way, leaving
// most of the main window in sight: grown to the screen's edges it took
// nearly all of it, over the main window and its console.
TEST_P(UserPath, OnASmallScreenTheClassViewLeavesRoomForOtherWindows)
{
    const int sw = 1024, sh = 768;
    Ruduvoz r(GetParam(), sw, sh);
    std::string classes = "class Root {};\n";
    for (int i = 1; i <= 40; ++i)
        classes += "class SiblingWithALongName" + std::to_string(i) + " : public Root {};\n";
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    std::string title = openWideClassView(r, classes);
    ASSERT_FALSE(title.empty()) << r.dump();
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(r.xwatch->frameRect(r.window(title), &left, &top, &right, &bottom));
    r.shot("small-screen-class-view" + suffix());
    EXPECT_TRUE(left >= 0 && top >= 0 && right <= sw && bottom <= sh)
        << "frame " << left << "," << top << " to " << right << "," << bottom;
    // two thirds of the screen each way, with the window manager's frame
    EXPECT_LE(right - left, sw * 2 / 3 + 40) << "frame " << left << " to " << right;
    EXPECT_LE(bottom - top, sh * 2 / 3 + 60) << "frame " << top << " to " << bottom;
    EXPECT_LT(r.hidden(r.window(title), r.window("Ruduvoz.*")), 0.5) << "the Class View over the main window";
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A Find in Files over more than 20 files shows the please-wait dialog
// while the engine searches, from the file list and from the find-in-files
// window's own search box alike. One of the files is made a named pipe
// after the parse: the engine's search waits at it until the test writes
// its text, so the dialog stays up for as long as the test looks.
// A search over many files that ends in an error (a pattern the engine
// refuses) takes its please-wait box away for the error: the box would
// still say the files are being searched while the search is over.
TEST_P(UserPath, AFindInFilesErrorStandsWithoutThePleaseWaitBox)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    // More than 20 files: the search shows its please-wait box.
    for (int i = 1; i <= 25; ++i)
        r.work.write("tree/g" + std::to_string(100 + i) + ".cpp", "int g" + std::to_string(100 + i) + "() { return 0; }\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("refused", {r.work.path() + "/tree"}), "") << r.dump();
    ASSERT_TRUE(r.click("FilesBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("FILELIST_TITLE", "refused.PRJ"))) << r.dump();
    Widget field;
    ASSERT_TRUE(r.until([&] { return r.inWindow("FileList", "XmTextField", 2, field); })) << r.dump();
    ASSERT_TRUE(r.enterText("FileList", 2, "[x")) << r.dump();
    const std::string told = "Invalid pattern [x: a class opened with \"[\" is not closed with \"]\".";
    ASSERT_TRUE(r.until([&] { return r.message() == told; })) << r.dump();
    const std::string wait = titleOf("PLEASE_WAIT_TITLE");
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(wait) == 0; }, 5000))
        << "\"" << wait << "\" stands beside the error";
    r.shot("find-in-files-refused" + suffix());
    ASSERT_TRUE(r.answer("OK"));
    EXPECT_TRUE(r.until([&] { return r.message().empty(); })) << "no second message: " << r.message();
    EXPECT_EQ(r.window(wait), 0u);
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

TEST_P(UserPath, FindInFilesOverManyFilesShowsThePleaseWaitDialog)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    const int files = 25;
    for (int i = 1; i <= files; ++i)
        r.work.write("tree/f" + std::to_string(100 + i) + ".cpp",
                     "int f" + std::to_string(100 + i) + "() { return " + std::to_string(i) + "; }\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("many", {r.work.path() + "/tree"}), "") << r.dump();
    const std::string pipe = r.work.file("tree/f113.cpp");
    ASSERT_EQ(unlink(pipe.c_str()), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Whatever happens, an engine left waiting at the pipe is let go.
    struct Release {
        std::string path;
        ~Release()
        {
            int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        }
    } release{pipe};
    // The text of the pipe's file, given once the engine reads at it. No
    // X event tells when the engine opens the pipe, and a blocking open
    // would wait for it without bound: the open is tried every 50 ms,
    // 20 s at most.
    auto feed = [&] {
        int fd = -1;
        for (int i = 0; i < 400 && fd < 0; ++i)
            if ((fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
                usleep(50000);
        if (fd < 0)
            return false;
        const char text[] = "int f113() { return 13; }\n";
        bool ok = write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1);
        close(fd);
        return ok;
    };
    const std::string wait = titleOf("PLEASE_WAIT_TITLE");
    const std::string fif =
        tableText("uifttls", "TITLE_FORMAT", {tableText("uifttls", "FIFLIST_TITLE")}) + " .return: 25 matches found.*";

    ASSERT_TRUE(r.click("FilesBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("FILELIST_TITLE", "many.PRJ"))) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find(" items=25 ") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.enterText("FileList", 2, "return")) << r.dump();   // nothing chosen: every file
    ASSERT_TRUE(r.waitWindow(wait)) << "no please-wait dialog for a search of the file list";
    r.shot("please-wait-file-list" + suffix());
    ASSERT_TRUE(feed());
    ASSERT_TRUE(r.waitWindow(fif)) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(wait) == 0; })) << "the please-wait dialog stays";

    // Again in the files of the hits, from the find-in-files window.
    ASSERT_TRUE(r.enterTextInNewest("FileList", 0, "return")) << r.dump();
    ASSERT_TRUE(r.waitWindow(wait)) << "no please-wait dialog for a search again";
    r.shot("please-wait-find-in-files" + suffix());
    ASSERT_TRUE(feed());
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(wait) == 0; })) << "the please-wait dialog stays";
    EXPECT_TRUE(r.waitWindow(fif)) << r.dump();

    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The Project Information window opens wide enough for a project's
// source directories as a tree nests them: the first path's text ends
// inside its list, not at the list's edge where a narrow window cuts it
// (Qt's examples read "/usr/lib/x86_64-linux-gnu/qt5/examples/widgets."
// twice, the directories' own names cut off).
TEST_P(UserPath, ProjectInformationShowsItsDirectoriesWhole)
{
    Ruduvoz r(GetParam());
    // The tree's own folder has a path of the usual length whatever TMPDIR
    // is: under a TMPDIR of 200 characters no window of the screen's width
    // holds the whole path, and that is not what this looks at.
    celvane::test::SocketDir tree;
    const std::string deep = "sources-of-the-project/kept-at-depth";
    for (const char *leaf : {"/first", "/second"}) {
        std::string dir = tree.path();
        for (const std::string &part : {std::string("sources-of-the-project"), std::string("kept-at-depth"),
                                        std::string(leaf + 1)}) {
            dir += "/" + part;
            mkdir(dir.c_str(), 0700);
        }
        tree.write(deep + leaf + "/f.cpp", "int f() { return 0; }\n");
    }
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    const std::string first = tree.path() + "/" + deep + "/first", second = tree.path() + "/" + deep + "/second";
    ASSERT_NE(r.makeProject("deep", {first, second}), "") << r.dump();
    ASSERT_TRUE(r.menu("File", "Edit Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("PROJECTVIEW_TITLE", "deep.PRJ"))) << r.dump();
    Widget list;
    ASSERT_TRUE(r.until([&] {
        return r.inWindow("ProjectView", "XmList", 0, list) && list.line.find(" items=2 ") != std::string::npos;
    })) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { Widget s; return r.shellOf("ProjectView", s) && r.xwatch->placed(s.x, s.y, s.w, s.h); }));
    // The first line (not the selected last one): its rows, then the
    // rightmost dark column in them, looked at again each time the screen
    // is drawn on, 10 s at most.
    int right = -1;
    bool drawn = r.xwatch->waitFor([&] { return (right = lineInkEnd(r, list, true)) >= 0; }, 10000);
    r.shot("project-information-paths" + suffix());
    ASSERT_TRUE(drawn) << "no line drawn";
    EXPECT_LT(right, list.w - 8) << first << " runs to the list's edge (" << list.w << " pixels)";
    ASSERT_TRUE(r.answer(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"))) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The Project Information window made small by hand keeps the size it
// opens at least at (300 by 400 pixels), so that both lists keep lines
// under the menu bar: made smaller under mwm, it went down to a strip of
// buttons with neither list left. Without a window
// manager nothing resizes it, and the least size is what it tells one.
TEST_P(UserPath, ProjectInformationMadeSmallKeepsItsLists)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.menu("File", "New Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
    ASSERT_TRUE(r.typeSelection(r.work.path() + "/small")) << r.dump();
    r.xdo("key Return");
    const std::string title = titleOf("PROJECTVIEW_TITLE", "small.PRJ");
    ASSERT_TRUE(r.waitWindow(title)) << r.dump();
    Widget s;
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellOf("ProjectView", s) && r.xwatch->placed(s.x, s.y, s.w, s.h); }))
        << r.dump();
    if (!GetParam()) {
        EXPECT_NE(r.prop(r.window(title), "WM_NORMAL_HINTS").find("minimum size: 300 by 400"), std::string::npos)
            << r.prop(r.window(title), "WM_NORMAL_HINTS");
    } else {
        // Made smaller through the window manager (mwm holds the server
        // while the pointer drags a frame, so the request a drag ends in is
        // sent as it is).
        r.xdo("windowsize " + std::to_string(r.window(title)) + " 100 100");
        const int was = s.w;
        ASSERT_TRUE(r.until([&] { return r.shellOf("ProjectView", s) && s.w < was; })) << r.dump();
        EXPECT_GE(s.w, 300);
        EXPECT_GE(s.h, 400);
        for (int which : {0, 1}) {
            Widget list;
            ASSERT_TRUE(r.inWindow("ProjectView", "XmList", which, list)) << r.dump();
            EXPECT_GE(list.h, 40) << "list " << which << " keeps no lines";
        }
    }
    r.shot("project-information-small" + suffix());
    ASSERT_TRUE(r.answer(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"))) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The Module and File lists open wide enough for the full paths of a tree
// nested deep: each line's text ends inside its list, its file's own name
// shown, not cut at the list's edge where all lines showed only the folders
// they share (Qt's examples: "/usr/lib/x86_64-linux-gnu/qt5/examples/wid"
// on every line).
TEST_P(UserPath, ModuleAndFileListsShowTheNamesOfADeepTreeWhole)
{
    Ruduvoz r(GetParam());
    // A short base whatever TMPDIR is, so that the names fit the screen.
    celvane::test::SocketDir tree;
    const std::string deep = "sources-of-the-project/kept-at-depth/where-a-library-nests-its-own";
    std::string dir = tree.path();
    for (const char *part : {"sources-of-the-project", "kept-at-depth", "where-a-library-nests-its-own"}) {
        dir += std::string("/") + part;
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir;
    }
    tree.write(deep + "/alpha.cpp", "int alpha() { return 1; }\n");
    tree.write(deep + "/omega.cpp", "int omega() { return 2; }\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("deep", {dir}), "") << r.dump();
    const struct {
        const char *button, *shell, *shot;
        std::string title;
    } lists[] = {{"ModuleListBtn", "ModuleList", "module-list-deep-names", titleOf("MODULELIST_TITLE", "deep.PRJ")},
                 {"FilesBtn", "FileList", "file-list-deep-names", titleOf("FILELIST_TITLE", "deep.PRJ")}};
    for (const auto &l : lists) {
        SCOPED_TRACE(l.shell);
        ASSERT_TRUE(r.click(l.button)) << r.dump();
        ASSERT_TRUE(r.waitWindow(l.title)) << r.dump();
        Widget list;
        ASSERT_TRUE(r.until([&] {
            return r.inWindow(l.shell, "XmList", 0, list) && list.line.find(" items=2 ") != std::string::npos;
        })) << r.dump();
        // The lines are the names whole.
        EXPECT_NE(list.line.find(dir + "/omega.cpp\""), std::string::npos) << list.line;
        ASSERT_TRUE(r.xwatch->waitFor([&] {
            Widget s;
            return r.shellOf(l.shell, s) && r.xwatch->placed(s.x, s.y, s.w, s.h);
        }));
        // Both lines' rightmost dark columns inside the list, looked at
        // again each time the screen is drawn on, 10 s at most (the list
        // as it is then: the window may still take its size after the one
        // it first showed at).
        int first = -1, last = -1;
        bool drawn = r.xwatch->waitFor(
            [&] {
                Widget now;
                if (r.inWindow(l.shell, "XmList", 0, now) && now.w > 0)
                    list = now;
                return (first = lineInkEnd(r, list, true)) >= 0 && (last = lineInkEnd(r, list, false)) >= 0;
            },
            10000);
        r.shot(l.shot + suffix());
        ASSERT_TRUE(drawn) << "no line drawn";
        EXPECT_LT(first, list.w - 8) << dir << "/alpha.cpp runs to the list's edge (" << list.w << " pixels)";
        EXPECT_LT(last, list.w - 8) << dir << "/omega.cpp runs to the list's edge (" << list.w << " pixels)";
        ASSERT_TRUE(r.click(l.button)) << r.dump();
        ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window(l.title) == 0; })) << r.dump();
    }
    // The Source View of a file (the file list's Actions/Source), far
    // narrower than the path: its status bar shows the path's end, the
    // file's name, after "..." (cut at its end, it showed the folders).
    ASSERT_TRUE(r.click("FilesBtn")) << r.dump();
    ASSERT_TRUE(r.waitWindow(lists[1].title)) << r.dump();
    ASSERT_TRUE(r.enterText("FileList", 0, "*omega.cpp")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find(" items=1 ") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.clickFirstLine("FileList")) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find(" selected=1") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.menu("Actions", "Source", "FileList")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("SOURCE_VIEW_TITLE", "deep.PRJ"))) << r.dump();
    Widget bar;
    ASSERT_TRUE(r.until([&] { return r.find("StatusBar", bar, "SourceView") && bar.w > 1; })) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced("SourceView", false); }, 10000)) << r.dump();
    std::string read;
    EXPECT_TRUE(r.xwatch->waitFor([&] {
        std::string shot = artifact("source-view-deep-path" + suffix());
        r.x->screenshot(shot);
        read = ocr(shot, bar.x, bar.y, bar.w, bar.h);
        return unread({"omega", "cpp"}, read).empty();
    }, 10000)) << "the status bar reads: " << read;
    // Find in Files in the chosen file: the hit's line, "file (line):
    // text", ends inside its window's list, line number and text shown.
    ASSERT_TRUE(r.raise(lists[1].title)) << r.dump();
    ASSERT_TRUE(r.enterText("FileList", 2, "return")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Find in files \\(return: 1 matches found in 1 file\\(s\\)\\)")) << r.dump();
    Widget hits;
    ASSERT_TRUE(r.until([&] {
        return r.inNewest("FileList", "XmList", 0, hits) && hits.line.find(" items=1 ") != std::string::npos &&
               hits.line.find(dir + "/omega.cpp (1): ") != std::string::npos;
    })) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced("FileList", true); }, 10000)) << r.dump();
    int end = -1;
    // The hit's place read again at each look: the window may still move
    // to its place after the first read (a loaded machine).
    bool drawn = r.xwatch->waitFor(
        [&] { return r.inNewest("FileList", "XmList", 0, hits) && (end = lineInkEnd(r, hits, true)) >= 0; }, 10000);
    r.shot("find-in-files-deep-names" + suffix());
    ASSERT_TRUE(drawn) << "no hit drawn";
    EXPECT_LT(end, hits.w - 8) << "the hit runs to the list's edge (" << hits.w << " pixels)";
    // Closed, as wide as the screen it stands over the main window's menus.
    const std::string hitsTitle = "Find in files \\(return: 1 matches found in 1 file\\(s\\)\\)";
    r.xwatch->wmClose(r.window(hitsTitle));
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window(hitsTitle) == 0; })) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// An installation whose main-window menu file names the first two File
// items' handlers the other way round: start-up writes one fault line for
// each, naming the file, the entry and the handler the table holds there,
// and goes on. The File menu shows the file's labels (the remark is no part
// of them), and the item at New Project's place still opens New Project.
TEST_P(UserPath, AMenuFileNamingOtherHandlersIsToldAtStartUp)
{
    Ruduvoz r(GetParam());
    TempDir base;
    const std::string shipped = buildBase() + "/host";
    auto linkAllBut = [](const std::string &from, const std::string &to, const std::string &except) {
        mkdir(to.c_str(), 0755);
        for (const auto &e : std::filesystem::directory_iterator(from))
            if (e.path().filename() != except)
                symlink(e.path().c_str(), (to + "/" + e.path().filename().string()).c_str());
    };
    linkAllBut(shipped, base.file("host"), "resource");
    linkAllBut(shipped + "/resource", base.file("host/resource"), "lang");
    linkAllBut(shipped + "/resource/lang", base.file("host/resource/lang"), "mainvwj.en");
    std::string menus = readFile(shipped + "/resource/lang/mainvwj.en");
    size_t a = menus.find("## new_project\n"), b = menus.find("## open_project\n");
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos) << menus;
    menus.replace(b, 15, "## new_project\n");
    menus.replace(a, 15, "## open_project\n");
    const std::string changed = base.write("host/resource/lang/mainvwj.en", menus);
    r.env["ZORVAN_BASE"] = base.path();
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());

    std::string faults = readFile(r.work.file(".ruduvozerror"));
    for (const char *line : {" line 3: menu 0 item 0 \"&New Project...\" names handler \"open_project\"; "
                             "MainView's table has \"new_project\" there\n",
                             " line 4: menu 0 item 1 \"&Open Project...\" names handler \"new_project\"; "
                             "MainView's table has \"open_project\" there\n"})
        EXPECT_NE(faults.find(changed + line), std::string::npos) << faults;
    size_t told = 0;
    for (size_t at = faults.find("'s table has"); at != std::string::npos; at = faults.find("'s table has", at + 1))
        ++told;
    EXPECT_EQ(told, 2u) << faults;

    ASSERT_TRUE(r.click("File")) << r.dump();
    Widget first, last;
    ASSERT_TRUE(r.until([&] { return r.find("New Project...", first) && first.w > 0 && r.find("Exit", last); }))
        << r.dump();
    std::string shot = artifact("menu-names-file-menu" + suffix());
    r.x->screenshot(shot);
    std::string read = ocr(shot, first.x, first.y, std::max(first.w, last.w), last.y + last.h - first.y);
    EXPECT_TRUE(unread({"New", "Project", "Open", "Close", "Edit", "Exit"}, read).empty()) << read;
    for (const char *code : {"new_project", "open_project", "##"})
        EXPECT_EQ(read.find(code), std::string::npos) << code << " read in the menu:\n" << read;
    ASSERT_TRUE(r.click("New Project...")) << r.dump();
    EXPECT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
}

// A file of the file list opened with Actions/Edit: the editor's client
// (zivovodoz) hands the file to the editor and ends at once, and the
// program reaps it then, not at the next program it starts: no
// "<defunct>" child stays while the editor is open, nor after it is left.
TEST_P(UserPath, TheEditorsClientIsNotLeftDefunct)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    const std::string file = r.work.write("tree/shape.cpp", "class Shape { public: int area() { return 0; } };\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("shapes", {r.work.path() + "/tree"}), "") << r.dump();
    ASSERT_TRUE(r.click("FilesBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("FILELIST_TITLE", "shapes.PRJ"))) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("FileList").find("items=1 last=\"" + file + "\"") != std::string::npos; }))
        << r.dump();
    ASSERT_TRUE(r.clickFirstLine("FileList"));
    ASSERT_TRUE(r.menu("Actions", "Edit", "FileList")) << r.dump();
    const std::string editor = "vm:" + file;
    ASSERT_TRUE(r.waitWindow(editor)) << r.dump();
    r.shot("editor-client-reaped" + suffix());
    auto clients = [&](bool zombies) { return childrenRunning(r.p->pid(), "zivovodoz", zombies).size(); };
    EXPECT_TRUE(untilInProc([&] { return clients(false) == 0 && clients(true) == 0; }))
        << clients(true) << " zivovodoz left <defunct>, " << clients(false) << " running";
    EXPECT_TRUE(r.exitEditor(editor)) << "the editor stays";
    EXPECT_EQ(clients(true), 0u);
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A file opened from the navigator while the editor is put away, under
// another window or (with a window manager) in its icon, brings the editor
// forward on that file: the Edit command must not seem to do nothing.
TEST_P(UserPath, TheEditorComesForwardWithTheFileAskedFor)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    const std::string first = r.work.write("tree/alpha.cpp", "int alpha() { return 1; }\n");
    const std::string second = r.work.write("tree/beta.cpp", "int beta() { return 2; }\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("pair", {r.work.path() + "/tree"}), "") << r.dump();
    ASSERT_TRUE(r.click("FilesBtn"));
    const std::string files = titleOf("FILELIST_TITLE", "pair.PRJ");
    ASSERT_TRUE(r.waitWindow(files)) << r.dump();
    // One file in the list, chosen and opened by Actions/Edit.
    auto edit = [&](const std::string &file) {
        return r.enterText("FileList", 0, "*/" + file.substr(file.rfind('/') + 1)) &&
               r.until([&] { return r.listIn("FileList").find("items=1 last=\"" + file + "\"") != std::string::npos; }) &&
               r.clickFirstLine("FileList") && r.menu("Actions", "Edit", "FileList");
    };
    ASSERT_TRUE(edit(first)) << r.dump();
    ASSERT_TRUE(r.waitWindow("vm:" + first)) << r.dump();

    struct Away {
        const char *how;
        bool needsManager;
    };
    std::string shown = first;
    for (Away away : {Away{"under-the-file-list", false}, Away{"iconified", true}}) {
        if (away.needsManager && !GetParam())
            continue;   // without a window manager nothing makes an icon
        SCOPED_TRACE(away.how);
        const std::string asked = shown == first ? second : first;
        unsigned long editor = r.window("vm:" + shown);
        ASSERT_NE(editor, 0u);
        if (away.needsManager) {
            r.xdo("windowminimize " + std::to_string(editor));
            ASSERT_TRUE(r.xwatch->waitFor([&] { return r.window("vm:" + shown) == 0; }, 10000)) << "not iconified";
        } else {
            ASSERT_TRUE(r.raise(files));
        }
        ASSERT_TRUE(edit(asked)) << r.dump();
        ASSERT_TRUE(r.waitWindow("vm:" + asked)) << "the editor stays out of sight";
        EXPECT_TRUE(r.xwatch->waitFor([&] { return r.xwatch->onTop(r.window("vm:" + asked)); }, 10000))
            << "the editor stays under the navigator's windows";
        r.shot(std::string("editor-forward-") + away.how + suffix());
        shown = asked;
    }
    EXPECT_TRUE(r.exitEditor("vm:" + shown)) << "the editor stays";
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A directory added with every directory below it (the directory bar's
// second button) is where the next choice of a directory starts: the file
// dialog opens on it, not inside the last directory found below it.
TEST_P(UserPath, TheNextChoiceStartsAtTheDirectoryAddedWithItsSubdirectories)
{
    Ruduvoz r(GetParam());
    const std::string tree = r.work.file("tree");
    for (const char *d : {"tree", "tree/a", "tree/a/deep", "tree/b", "tree/c"})
        ASSERT_EQ(mkdir(r.work.file(d).c_str(), 0700), 0) << d;
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.menu("File", "New Project...")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("NEW_PROJECT_TITLE"))) << r.dump();
    ASSERT_TRUE(r.typeSelection(r.work.file("subs"))) << r.dump();
    r.xdo("key Return");
    ASSERT_TRUE(r.waitWindow(titleOf("PROJECTVIEW_TITLE", "subs.PRJ"), 60000)) << r.dump();
    // Clicked where the server has the window (a window manager places it
    // late).
    r.xwatch->waitFor([&] { return r.shellPlaced("ProjectView", false); }, 10000);
    ASSERT_TRUE(r.clickProjectBarButton(0, 1)) << r.dump();
    const std::string withBelow = titleOf("SELECT_DIRECTORY_TO_ADD_WITH_SUBDIRECTORY_TITLE");
    ASSERT_TRUE(r.waitWindow(withBelow)) << r.dump();
    ASSERT_TRUE(r.until([&] {
        Widget b;
        return r.find("Add directory", b, "Sash") && b.sensitive && b.w > 0;
    })) << r.dump();
    ASSERT_TRUE(r.typeSelection(tree, "Sash")) << r.dump();
    ASSERT_TRUE(r.click("Add directory", "Sash"));
    ASSERT_TRUE(r.until([&] { return r.projectList(0).find("items=5 ") != std::string::npos; }))
        << r.projectList(0);
    ASSERT_TRUE(r.click("Cancel", "Sash"));
    ASSERT_TRUE(r.until([&] { return r.window(withBelow) == 0; })) << r.dump();

    // The next choice, through the bar's first button.
    ASSERT_TRUE(r.clickFirstOfProjectBar(0)) << r.dump();
    const std::string plain = titleOf("SELECT_DIRECTORY_TO_ADD_TITLE");
    ASSERT_TRUE(r.waitWindow(plain)) << r.dump();
    Widget filter;
    EXPECT_TRUE(r.until([&] { return r.find("FilterText", filter, "Sash") && Ruduvoz::valueOf(filter) == tree + "/*"; },
                        10000))
        << "the dialog starts at " << Ruduvoz::valueOf(filter) << ", not at " << tree;
    r.shot(std::string("next-choice-after-subdirectories") + suffix());
    ASSERT_TRUE(r.click("Cancel", "Sash"));
    ASSERT_TRUE(r.until([&] { return r.window(plain) == 0; })) << r.dump();
    ASSERT_TRUE(r.answer("OK")) << r.dump();
    EXPECT_TRUE(r.until([&] { return readFile(r.work.file("subs.PRJ")).find("LastAdded:Directory = " + tree + "\n") !=
                                      std::string::npos; }))
        << readFile(r.work.file("subs.PRJ"));
    EXPECT_TRUE(r.exitAnswering("No")) << r.dump();
    EXPECT_EQ(r.p->wait(milliseconds(30000)), 0) << r.p->log();
}

// The Find dialog of a list (its Search menu's Find...): each check box
// lies inside the dialog, and its label starts beside its box, as in every
// dialog of the navigator (Motif centres a toggle's label in its width).
TEST_P(UserPath, TheFindDialogsCheckBoxesShowTheirLabelsBesideTheirBoxes)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.click("ClassListBtn"));
    ASSERT_TRUE(r.waitWindow(titleOf("CLASSLIST_TITLE", "one.PRJ"))) << r.dump();
    ASSERT_TRUE(r.menu("Search", "Find...", "ClassList")) << r.dump();
    std::string findTitle = tableText("uifttls", "TITLE_FORMAT", {tableText("uifttls", "FIND_TITLE")});
    ASSERT_TRUE(r.waitWindow(findTitle)) << findTitle << "\n" << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced("FindSelection", false); }, 10000)) << r.dump();
    Widget dialog;
    ASSERT_TRUE(r.until([&] {
        for (auto &w : parse(r.dump()))
            if (w.name == "FindSelection" && w.cls == "XmDialogShell" && w.w > 1)
                return dialog = w, true;
        return false;
    })) << r.dump();
    auto boxes = r.widgetsIn("FindSelection", "XmToggleButton");
    ASSERT_EQ(boxes.size(), 2u) << r.dump();
    r.shot("find-dialog" + suffix());
    for (const Widget &b : boxes) {
        SCOPED_TRACE(b.line);
        EXPECT_LE(b.y + b.h, dialog.y + dialog.h) << "below the dialog's edge: " << dialog.line;
        int first = labelStart(r, b);
        ASSERT_GE(first, 0) << "no label drawn";
        EXPECT_LE(first, kBoxWidth + 12) << "the label starts " << first << " pixels into its toggle, far from its box";
    }
    ASSERT_TRUE(r.click(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"), "FindSelection")) << r.dump();
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.window(findTitle) == 0; }, 10000)) << "the Find dialog stays";
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The navigator's Preferences (Options/Preferences...): every check box's
// label starts beside its box, in the groups of the upper part too
// (Motif centred those labels in their wide boxes, "Strings" half the
// dialog away from its box).
TEST_P(UserPath, ThePreferencesCheckBoxesShowTheirLabelsBesideTheirBoxes)
{
    Ruduvoz r(GetParam());
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.menu("Options", "Preferences...")) << r.dump();
    ASSERT_TRUE(r.waitWindow("Ruduvoz Preferences")) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced("Preferences", false); }, 10000)) << r.dump();
    std::vector<Widget> boxes;
    ASSERT_TRUE(r.until([&] { return (boxes = r.widgetsIn("Preferences", "XmToggleButton")).size() >= 16; }))
        << r.dump();
    r.shot("preferences-check-boxes" + suffix());
    for (const Widget &b : boxes) {
        SCOPED_TRACE(b.line);
        int first = -1;
        // Drawn once the dialog is up: looked at again each time the
        // screen is drawn on, 10 s at most.
        r.xwatch->waitFor([&] { return (first = labelStart(r, b)) >= 0; }, 10000);
        ASSERT_GE(first, 0) << "no label drawn";
        EXPECT_LE(first, kBoxWidth + 12) << "the label starts " << first << " pixels into its toggle, far from its box";
    }
    ASSERT_TRUE(r.answer(tableText("uiftxts", "PUSHBTTN_CANCEL_TXT"))) << r.dump();
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// A class's enumerations (the class list's Actions/Symbols/Enumerations):
// the symbol window opens beside the class list, not over it (both
// started at the same place, the class list hidden whole behind it).
TEST_P(UserPath, ASymbolWindowOpensBesideTheListThatOpenedIt)
{
    Ruduvoz r(GetParam());
    ASSERT_EQ(mkdir(r.work.file("tree").c_str(), 0700), 0);
    r.work.write("tree/shape.h", "class Shape { public: enum Kind { Round, Angular }; virtual int area(); };\n");
    r.work.write("tree/shape.cpp", "#include \"shape.h\"\nint Shape::area() { return Round; }\n");
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_NE(r.makeProject("syms", {r.work.file("tree")}), "") << r.dump();
    const std::string list = titleOf("CLASSLIST_TITLE", "syms.PRJ");
    ASSERT_TRUE(r.click("ClassListBtn"));
    ASSERT_TRUE(r.waitWindow(list)) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find("items=2") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.xwatch->waitFor([&] { return r.shellPlaced("ClassList", false); }, 10000)) << r.dump();
    ASSERT_TRUE(r.clickFirstLine("ClassList"));
    ASSERT_TRUE(r.until([&] { return r.listIn("ClassList").find(" selected=1") != std::string::npos; })) << r.dump();
    ASSERT_TRUE(r.menu("Actions", "Symbols", "ClassList")) << r.dump();
    ASSERT_TRUE(r.until([&] { Widget w; return r.find("Enumerations", w, "ClassList") && w.w > 0; }, 5000)) << r.dump();
    ASSERT_TRUE(r.click("Enumerations", "ClassList"));
    const std::string symbols = "enumerator for Symbols - Shape";
    ASSERT_TRUE(r.waitWindow(symbols)) << r.dump();
    ASSERT_TRUE(r.until([&] { return r.listIn("SymbolList").find("last=\"Kind\"") != std::string::npos; }))
        << r.dump();
    // Once the window manager has it where the program put it.
    EXPECT_TRUE(r.xwatch->waitFor([&] { return r.hidden(r.window(symbols), r.window(list)) < 0.25; }, 10000))
        << "the symbol window hides " << r.hidden(r.window(symbols), r.window(list)) << " of the class list";
    r.shot("symbols-beside-class-list" + suffix());
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

// The activity set report (Display/Activity Set) on a project where
// nothing is hidden: the engine answers each view's hidden classes and
// objects with an empty list, which is no damaged reply (it wrote six
// "Char separator not found" lines into the fault log at each opening).
TEST_P(UserPath, TheActivitySetOfAProjectWithNothingHiddenWritesNoFault)
{
    Ruduvoz r(GetParam());
    std::string prj = smallProject(r);
    ASSERT_NO_FATAL_FAILURE(r.startToMainWindow());
    ASSERT_TRUE(r.openProject(prj)) << r.dump();
    ASSERT_TRUE(r.menu("Display", "Activity Set")) << r.dump();
    ASSERT_TRUE(r.waitWindow(titleOf("ACTIVITY_SET_TITLE") + ".*")) << r.dump();
    ASSERT_TRUE(r.until([&] { Widget w; return r.shellOf("ActivitySet", w); })) << r.dump();
    r.shot("activity-set-nothing-hidden" + suffix());
    EXPECT_EQ(readFile(r.work.file(".ruduvozerror")).find("separator not found"), std::string::npos)
        << readFile(r.work.file(".ruduvozerror"));
    EXPECT_TRUE(r.exitAnswering("No"));
    EXPECT_EQ(r.p->wait(milliseconds(20000)), 0) << r.p->log();
}

INSTANTIATE_TEST_SUITE_P(Ruduvoz, UserPath, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Mwm" : "Plain"; });

}  // namespace
