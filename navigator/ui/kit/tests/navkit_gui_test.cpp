// The window kit and the navigator's side of it on real windows under Xvfb:
// window kinds naming widgets, message boxes and questions, the file dialog
// over a fixture directory, colour and font caches, global fonts, memory
// exhaustion and the small window services.
#include "kitgui.h"
#include "drawn.h"

#include <celvane/timelimit.h>

#include <views/vbars.h>
#include <views/vprint.h>
#include <views/vmemory.h>

#include <map>

#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/ToolTipCT.h>
#include <Xm/TraitP.h>

#include <malloc.h>

using namespace kitgui;

namespace {

// An empty part is found in every text, so a caller has to pass something for the check to mean
// anything.
bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The hooks write here and nothing sets the counters back to zero. The exact counts expected below
// hold only in a process where no earlier test has moved them.
int cursorCalls[2], tipResets;
// Shape 18 counts in slot 0 and every other shape in slot 1, so the second count tells that a
// different cursor was set, not which one.
void recordCursor(int shape) { cursorCalls[shape == 18 ? 0 : 1]++; }
void recordTipReset() { tipResets++; }

}  // namespace

TEST(NavkitKinds, KindsNameTheNextWindow)
{
    // Kinds 0 and 99 share one name. 39 and 98 have none, and the numbers just outside the range,
    // -1 and 119, must give an empty name too, not read beyond a table.
    struct {
        int kind;
        const char *name;
    } cases[] = {{0, "AppVizoView"}, {99, "AppVizoView"}, {3, "ReferenceReplay"}, {4, "CreationReplay"},
                 {38, "CallTreeView"}, {100, "MethodNames"}, {118, "Console"}, {116, "InputDialog"},
                 {39, ""}, {98, ""}, {-1, ""}, {119, ""}};
    for (auto c : cases) {
        // The four cases with an empty name stand in a row. Without the stale text, 98 would pass
        // on what 39 had left behind, even if the call wrote nothing.
        strcpy(motif_qrk_resource, "stale");
        set_motif_resource(c.kind);
        EXPECT_STREQ(motif_qrk_resource, c.name) << c.kind;
    }
}

using NavkitGui = KitGui;

TEST_F(NavkitGui, ViewsTakeTheKindNameAndItsXResources)
{
    // The resource goes in on the command line because the toolkit looks resources up while it
    // creates a widget. Given after the window exists, it would not colour it.
    start("en", "", {"-xrm", "*MessageView*background: red"});
    set_motif_resource(7);
    // The name passed here loses to the kind set just before: the dump must show MessageView at
    // each level and ExplicitName nowhere.
    VAppView view("ExplicitName", VFrame(10, 10, 300, 200), StyleDefault);
    // One call serves both windows below. The name stays in force until the next
    // set_motif_resource, so a and b are both InputDialog.
    set_motif_resource(116);
    VAppView a(VFrame(400, 10, 100, 100), StyleDefault), b(VFrame(520, 10, 100, 100), StyleDefault);
    set_motif_resource(39);
    VAppView nameless(VFrame(640, 10, 100, 100), StyleDefault);
    // Reading the pixels of a window that is not viewable is an X error, so all four windows have
    // to be up before XGetImage runs.
    waitFor([&] {
        return viewable(view.drawingArea()) && viewable(a.drawingArea()) && viewable(b.drawingArea()) &&
               viewable(nameless.drawingArea()) && caughtUp();
    });
    std::string dump = views::dumpAll();
    // The leading spaces in these three strings are part of the check: two per level, for the
    // shell, the main window inside it and the drawing area inside that.
    EXPECT_TRUE(has(dump, "MessageView TopLevelShell 300x200")) << dump;
    EXPECT_TRUE(has(dump, "  MessageView XmMainWindow")) << dump;
    EXPECT_TRUE(has(dump, "    MessageView XmDrawingArea")) << dump;
    EXPECT_FALSE(has(dump, "ExplicitName")) << dump;
    EXPECT_STREQ(a.getName(), "InputDialog");
    EXPECT_STREQ(b.getName(), "InputDialog");
    EXPECT_STREQ(XtName(nameless.drawingArea()), "");

    // The user's resource for the kind reaches the window: a red pixel.
    XColor red, exact;
    Display *d = notifier.display();
    ASSERT_TRUE(XAllocNamedColor(d, DefaultColormap(d, DefaultScreen(d)), "red", &red, &exact));
    XImage *img = XGetImage(d, XtWindow(view.drawingArea()), 20, 20, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    // The background is checked twice: as the widget's resource, and as the pixel really drawn.
    // The first alone would pass with nothing painted on the screen.
    Pixel bg = 0;
    XtVaGetValues(view.drawingArea(), XmNbackground, &bg, NULL);
    EXPECT_EQ(bg, red.pixel);
    EXPECT_EQ(XGetPixel(img, 0, 0), red.pixel) << dump;
    XDestroyImage(img);
    // The counter-check: this window is an InputDialog, so a resource written for MessageView must
    // not reach it. The first image is destroyed before img is used again.
    img = XGetImage(d, XtWindow(a.drawingArea()), 20, 20, 1, 1, AllPlanes, ZPixmap);
    EXPECT_NE(XGetPixel(img, 0, 0), red.pixel);
    XDestroyImage(img);
    shot("kinds");
}

TEST_F(NavkitGui, MessageBoxComesUpOnScreenShowsTextVerbatimAndEndsModally)
{
    start();
    // The hooks have to be in place before modal(), because the cursor changes and the tip reset
    // are counted while it runs.
    navkit_hooks().setCursor = recordCursor;
    navkit_hooks().resetLastTipButton = recordTipReset;
    set_motif_resource(106);
    // The text is full of printf conversions. If it were used as a format, %s would read an
    // argument that is not there and %n would write through one, so the dump must show the same
    // characters.
    VReport box(0, "Note", "100% done: %s %d %n", nullptr);
    box.realize();
    // On a 1280 by 1024 screen this corner leaves 30 by 24 pixels. A box wider than 50 cannot fit
    // there, so the checks below hold only if it was moved back.
    box.move(1250, 1000);
    int x = 0, y = 0, w = 0, h = 0;
    std::string dump;
    // This is set up before modal(), which does not return until OK is clicked. Position and
    // widgets are read in here because the box is up only during that time.
    After look(500, [&] {
        box.getAbs(&x, &y, &w, &h);
        dump = views::dumpWidgets(box.outer());
        shot("report-corner");
        click(XmMessageBoxGetChild(box.messageBox(), XmDIALOG_OK_BUTTON));
    });
    box.modal();
    // w starts at 0, so this also shows that the look ran. With all four values still 0, the
    // position checks after it would pass on their own.
    EXPECT_GT(w, 50);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, 1280);
    EXPECT_LE(y + h, 1024);
    EXPECT_TRUE(has(dump, "InformationDialog XmMessageBox")) << dump;
    EXPECT_TRUE(has(dump, "\"100% done: %s %d %n\"")) << dump;
    EXPECT_EQ(cursorCalls[0], 1);   // no-entry while modal
    EXPECT_EQ(cursorCalls[1], 1);   // restored at the end
    EXPECT_EQ(tipResets, 1);
    // The depth has to be back at 0. A count left over would make the kit believe that a dialog is
    // still open.
    EXPECT_EQ(VDialog::modalDepth(), 0);
}

TEST_F(NavkitGui, QuestionsAnswerByTheButtonPressedAndLeaveTipButtonsAlone)
{
    start();
    // Only the tip hook is recorded here. A message box resets the tip button once, while two
    // questions must leave the count at 0.
    navkit_hooks().resetLastTipButton = recordTipReset;
    struct {
        int button;   // XmDIALOG_OK_BUTTON (yes) or XmDIALOG_CANCEL_BUTTON (no)
        int answer;
    } cases[] = {{XmDIALOG_OK_BUTTON, 1}, {XmDIALOG_CANCEL_BUTTON, 0}};
    for (auto c : cases) {
        std::string dump;
        // The question blocks its caller, so the press has to be scheduled first. The cast is
        // valid because the question is the modal window by the time this runs.
        After press(400, [&] {
            auto *q = static_cast<VYesNo *>(notifier.currentModal());
            dump = views::dumpWidgets(q->outer());
            click(XmMessageBoxGetChild(q->messageBox(), c.button));
        });
        // Yes gives 1 and No gives 0. In a format string the "% o" in this text would be a
        // conversion, so the dump check below shows that questions are not formatted either.
        EXPECT_EQ(yes_no_message_callback(nullptr, "Title", "Keep 50% of it?"), c.answer);
        EXPECT_TRUE(has(dump, "QuestionDialog XmMessageBox")) << dump;
        EXPECT_TRUE(has(dump, "\"Yes\"") && has(dump, "\"No\"")) << dump;
        EXPECT_TRUE(has(dump, "\"Keep 50% of it?\"")) << dump;
    }
    EXPECT_EQ(tipResets, 0);
}

namespace {
// Each call adds one entry, so comparing the whole vector checks the number of calls as well as
// the path.
std::vector<std::string> added;
void recordAdd(const char *path) { added.push_back(path); }
}  // namespace

TEST_F(NavkitGui, FileDialogListsByKindAndPatternAndRoutesItsButtons)
{
    start();
    navkit_hooks().addDirectory = recordAdd;
    TempDir dir;
    dir.write("run.sh", "#!/bin/sh\n");
    // The execute permission is what sets this file apart: kind 1 lists run.sh and nothing else
    // from the same folder.
    chmod(dir.file("run.sh").c_str(), 0755);
    dir.write("notes.txt", "x");
    dir.write("a_PRJ", "p");
    dir.write(".hidden", "h");
    // A folder among the files: it must not appear in any of the file lists, not even for "*".
    mkdir(dir.file("sub").c_str(), 0755);
    std::string d = dir.path() + "/";

    // The lists are compared whole and in order. "*" with kind 0 includes the hidden file. For
    // "*.PRJ" the star takes "a" and the dot takes "_", which gives a_PRJ; "?_PRJ" finds the same
    // file with one character before the underscore.
    struct Case {
        const char *filter;
        int kind;
        std::vector<std::string> expect;
    } cases[] = {
        {"*", 0, {d + ".hidden", d + "a_PRJ", d + "notes.txt", d + "run.sh"}},
        {"*", 1, {d + "run.sh"}},
        {"*.PRJ", 0, {d + "a_PRJ"}},   // "." is any character
        {"?_PRJ", 0, {d + "a_PRJ"}},
        {"[", 0, {}},                  // an invalid pattern lists nothing
    };
    for (auto &c : cases) {
        std::vector<std::string> got;
        std::string dump;
        // The list and the widgets are read before the click on Cancel, which ends the dialog and
        // lets the call below return.
        After look(400, [&] {
            got = views::lastFileList();
            auto *fs = static_cast<VFileSelect *>(notifier.currentModal());
            dump = views::dumpWidgets(fs->outer());
            click(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_CANCEL_BUTTON));
        });
        set_motif_resource(108);
        char *r = VFileSelect::dialog(dir.path().c_str(), c.filter, "Open", nullptr, 100, 100, nullptr, c.kind);
        // Cancel answers with a null pointer, whatever the list held.
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(got, c.expect) << c.filter << " kind " << c.kind;
        EXPECT_TRUE(has(dump, "FileSelection XmFileSelectionBox")) << dump;
        // Without an extra label the Help button is a blank, dead area.
        EXPECT_TRUE(has(dump, "Help XmPushButtonGadget") || has(dump, "Help XmPushButton")) << dump;
        EXPECT_TRUE(has(dump, "insensitive \"\"")) << dump;
        EXPECT_TRUE(has(dump, "\"Directories\"") && has(dump, "\"Files\"") && has(dump, "\"Selection\"")) << dump;
    }

    // Add Directory hands the selection over and keeps the dialog open; OK
    // then answers the selection. Its prompt stands over the selection
    // field in place of "Selection".
    std::string chosen = d + "sub";
    std::string promptDump;
    // The order matters: the text is set, the Help button (here Add Directory) hands it over, and
    // caughtUp lets that finish before OK. The fs pointer stays good across both clicks because
    // the first one does not close the dialog.
    After add(400, [&] {
        auto *fs = static_cast<VFileSelect *>(notifier.currentModal());
        promptDump = views::dumpWidgets(fs->outer());
        // The cast is for Motif's prototype, which takes a plain char pointer although the call
        // only reads the text.
        XmTextSetString(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_TEXT), const_cast<char *>(chosen.c_str()));
        click(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_HELP_BUTTON));
        waitFor(caughtUp);
        shot("filedialog");
        click(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_OK_BUTTON));
    });
    set_motif_resource(108);
    // The folder is given with its closing slash here and without one in the cases above; the
    // dialog has to take both.
    char *r = VFileSelect::dialog(d.c_str(), "*", "Add", nullptr, 100, 100, "Add Directory", 0, "Directory to add");
    EXPECT_TRUE(has(promptDump, "\"Directory to add\"")) << promptDump;
    EXPECT_FALSE(has(promptDump, "\"Selection\"")) << promptDump;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r), chosen);
    // The answer is an array that belongs to the caller, to be freed with delete[] and not with
    // free.
    delete[] r;
    // Exactly one entry: the Add Directory button reports the path once, and OK returns it without
    // reporting it again.
    EXPECT_EQ(added, std::vector<std::string>{chosen});
}

TEST_F(NavkitGui, LoopWaitLetsEventsThroughUntilEndedAndWindowsAskTheKitForBorders)
{
    start();
    // Nested waits: the inner one ends first, the outer one by its own end.
    std::vector<std::string> order;
    // At 300 ms, inside the outer wait, this starts an inner wait of its own. 200 ms later
    // innerEnd ends that one, the depth falls from 2 to 1, and only then does the second
    // endLoopWait let the outer wait return.
    After outerEnd(300, [&] {
        After innerEnd(200, [&] {
            order.push_back("inner ended");
            notifier.endLoopWait();
        });
        // This blocks inside a call-back of the outer wait. innerEnd is a local object of the same
        // block, so it lives until the inner wait has returned.
        notifier.startLoopWait();
        order.push_back("inner returned");
        EXPECT_EQ(notifier.loopWaitDepth(), 1);
        notifier.endLoopWait();
    });
    notifier.startLoopWait();
    order.push_back("outer returned");
    EXPECT_EQ(order, (std::vector<std::string>{"inner ended", "inner returned", "outer returned"}));
    EXPECT_EQ(notifier.loopWaitDepth(), 0);

    // The static members must give the same numbers as the free functions. Three pairs of zeros
    // would agree as well, hence the extra check that the title bar is wider than 0.
    EXPECT_EQ(VWindow::frameBorderWidth(), frameBorderWidth());
    EXPECT_EQ(VWindow::resizeBorderWidth(), resizeBorderWidth());
    EXPECT_EQ(VWindow::titleBarWidth(), titleBarWidth());
    EXPECT_GT(VWindow::titleBarWidth(), 0);
    VAppView v(VFrame(10, 10, 100, 80), StyleCaption);
    EXPECT_FALSE(v.quit());   // a plain window keeps itself
}

TEST_F(NavkitGui, ColoursAndFontSetsAreAskedOfTheServerOncePerName)
{
    start();
    // The reference follows the counters as they move. allocColor is compared with a fixed number,
    // so a colour allocated earlier would upset it; most of the font checks compare with a count
    // taken just before.
    auto &req = views::xRequests();
    // b repeats a, while c differs by one step of red. Three colours realized must therefore cost
    // two requests and leave two cache entries.
    VColor a(10, 200, 30), b(10, 200, 30), c(11, 200, 30);
    ASSERT_TRUE(a.realize());
    ASSERT_TRUE(b.realize());
    ASSERT_TRUE(c.realize());
    EXPECT_EQ(a.pixel(), b.pixel());
    EXPECT_EQ(req.allocColor, 2);
    EXPECT_EQ(SavedColors.count, 2u);
    // From a pixel whose colour is cached: queried, not allocated; the
    // colour keeps its own pixel.
    VColor p = VColor::fromPixel(a.pixel());
    ASSERT_TRUE(p.realize());
    EXPECT_EQ(req.allocColor, 2);
    EXPECT_EQ(p.pixel(), a.pixel());
    // The green part comes back from the server's answer for the pixel. Getting exactly 200 needs
    // a display that keeps eight bits of green.
    EXPECT_EQ(p.green(), 200);

    const char *name = "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1";
    XFontSet s1 = VFont::createFontSet(notifier.display(), name);
    // The first creation may cost one request or two, so the count is noted here and the second
    // call is held against it, not against a fixed number.
    int first = req.createFontSet;   // the name, and its loosened form when charsets lack
    XFontSet s2 = VFont::createFontSet(notifier.display(), name);
    // Without this the equality below could pass with two null pointers.
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(req.createFontSet, first);
    // Another spelling of the same face is another entry.
    VFont::createFontSet(notifier.display(), "-MISC-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
    // X font names do not depend on case, but the cache goes by the exact spelling, so the
    // capitals cost a new request.
    EXPECT_GT(req.createFontSet, first);

    // A pattern that matches nothing is listed again on every choice.
    VFont none("nosuchface", 12), none2("nosuchface", 12);
    int before = req.listFonts;
    none.load();
    none2.load();
    // More than two requests for two loads means that at least one load tried several patterns. A
    // failed search is not remembered the way the successful one below is.
    EXPECT_GT(req.listFonts - before, 2);
    VFont h1("Helv", 12, true), h2("Helv", 12, true);
    before = req.listFonts;
    ASSERT_TRUE(h1.load());
    ASSERT_TRUE(h2.load());
    // Two loads of the same face, size and weight cost one listing: the second takes its answer
    // from the first.
    EXPECT_EQ(req.listFonts - before, 1);
    EXPECT_TRUE(has(h1.loadedName(), "helvetica-bold-r")) << h1.loadedName();
}

TEST_F(NavkitGui, FontDebugTraceMatchesTheGoldenFile)
{
    start();
    font_debug = 1;
    // Standard output is buffered. What was printed before this point has to leave now, or it
    // would land in the trace file once the descriptor is switched.
    fflush(stdout);
    std::string out = home_.file("trace.txt");
    // The descriptor is copied because the trace is written to standard output itself. Putting the
    // copy back over 1 is the only way to return to the old output.
    int saved = dup(1);
    FILE *f = fopen(out.c_str(), "w");
    ASSERT_NE(f, nullptr);
    dup2(fileno(f), 1);
    VFont font("clean", 12, true);
    font.load();
    font.fontSet();
    // The same face, size and weight again: the golden file also holds what is traced when a font
    // is asked for a second time.
    VFont again("clean", 12, true);
    again.load();
    again.fontSet();
    // The end of the trace may still be in the buffer. It must be written while descriptor 1 leads
    // to the file, so the flush comes before the dup2.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    fclose(f);
    font_debug = 0;
    std::string golden = sourcePath("navigator/ui/kit/tests/golden/font_debug.txt");
    // Only the presence of the variable counts, so even the value 0 rewrites the golden file. The
    // stream is a temporary that closes at the end of its statement, so the comparison below reads
    // the finished new file and passes.
    if (getenv("CELVANE_UPDATE_GOLDEN"))   // after a deliberate change of the trace
        std::ofstream(golden) << slurp(out);
    EXPECT_EQ(slurp(out), slurp(golden)) << "trace in " << out << ", golden " << golden;
}

TEST_F(NavkitGui, GlobalFontsFollowLanguageAndProfile)
{
    // The profile replaces face and size but leaves the weight bold. Japanese takes fixed at size
    // 6, not bold, and is the only case with a global font list.
    struct Case {
        const char *language, *profile, *face;
        int size;
        bool bold, fontList;
    } cases[] = {
        {"en", "", "Helv", 12, true, false},
        {"en", "[GlobalVizo]\nfontname=Courier\nfontsize=10\n", "Courier", 10, true, false},
        {"ja_JP", "", "fixed", 6, false, true},
    };
    // One display per test process: each case runs in a child.
    for (auto &c : cases) {
        // The fork comes before start(), so no connection to a display is shared: each child opens
        // its own, and the parent opens none in this test.
        pid_t pid = fork();
        if (pid == 0) {
            start(c.language, c.profile);
            create_global_fonts();
            // The last two comparisons work in both directions. A font list must exist for
            // Japanese and must not for English; the two font faces must compare equal for English
            // and differ otherwise.
            bool ok = !strcmp(global_vizo_font->face(), c.face) && global_vizo_font->size() == c.size &&
                      global_vizo_font->bold() == c.bold && !global_vizo_fontNB->bold() &&
                      global_vizo_fontNBI->italic() && (global_font_list() != nullptr) == c.fontList &&
                      !strcmp(c.language, "en") == (uniglobal_vizo_fontface == global_vizo_fontface);
            // A loaded name that still contains "*-*" is a pattern and not one font's full name,
            // which leaves more than one character set open.
            if (c.fontList)
                ok = ok && global_vizo_fontNB->load() &&
                     std::string(global_vizo_fontNB->loadedName()).find("*-*") != std::string::npos;
            // _exit does not write out buffered output either, so anything printed in the child
            // would be lost without this.
            fflush(stdout);
            // _exit runs no destructors: what the child made (its Xvfb's
            // folder) goes now; its Xvfb dies with it.
            celvane::test::removeTempDirs();
            // The result travels as the exit status, because a failed expectation in the child
            // would not reach the parent's test report.
            _exit(ok ? 0 : 1);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        // The status can be read only if the child exited by itself. Checking that first makes a
        // child killed by a signal count as a failure.
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << c.language << " " << c.profile;
    }
}

TEST_F(NavkitGui, JapaneseDialogsShowTranslatedLabelsAndRoomForInput)
{
    start("ja_JP");
    create_global_fonts();
    std::string dump;
    Dimension h0 = 0, h1 = 0;
    After look(600, [&] {
        auto *fs = static_cast<VFileSelect *>(notifier.currentModal());
        dump = views::dumpWidgets(fs->outer());
        shot("filedialog-ja");
        Widget t = XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_TEXT);
        // The height is taken before room for input is switched on and again after it is switched
        // off. The pair has to leave the field as it was, so the two are compared at the end.
        XtVaGetValues(t, XmNheight, &h0, NULL);
        AllowForJFEP(t, 1);
        AllowForJFEP(t, 0);
        XtVaGetValues(t, XmNheight, &h1, NULL);
        // The dialog is ended from code this time, not by a click, and has to answer null just the
        // same.
        fs->cancel();
    });
    set_motif_resource(108);
    EXPECT_EQ(VFileSelect::dialog(home_.path().c_str(), "*", "Open", nullptr, 50, 50, nullptr, 0), nullptr);
    // The expected labels come from the catalogue itself, not from the test, and the comparison is
    // byte by byte. The dump must therefore keep the catalogue's encoding.
    std::string euc = slurp(buildBase() + "/host/resource/lang/kit.euc");
    // Returns what follows "key " up to the end of the line. With a key of 3 letters found at 10
    // and the line ending at 20, it takes 20 - 10 - 3 - 1 = 6 bytes from 14. The key has to be in
    // the file.
    auto text = [&](const char *key) {
        size_t at = euc.find(std::string(key) + " ");
        return euc.substr(at + strlen(key) + 1, euc.find('\n', at) - at - strlen(key) - 1);
    };
    EXPECT_TRUE(has(dump, "\"" + text("LDIA_DIRECTORIES_TXT") + "\"")) << dump;
    EXPECT_TRUE(has(dump, "\"" + text("PUSHBTTN_CANCEL_TXT") + "\"")) << dump;
    EXPECT_EQ(h0, h1);
    // Pairs with create_global_fonts above and comes last, when the dialog that used the fonts is
    // gone.
    delete_global_fonts();
}

TEST_F(NavkitGui, MemoryExhaustionAsksAndGivesUpOnNo)
{
    start();
    int presses = 0;
    std::vector<int> buttons = {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON};   // yes, then no
    std::string dump;
    // The allocation below does not return until it is answered, so a repeating timer does the
    // answering. Yes makes the kit try again and ask again; No makes it give up.
    Every answerer(300, [&] {
        // One press per question: the fault log has a line per question.
        std::string log = faultLog();
        int asked = 0;
        // The condition moves at to the next match, and at++ steps past its first letter so that
        // the same one is not found again.
        for (size_t at = 0; (at = log.find("asking whether to retry", at)) != std::string::npos; at++)
            asked++;
        VWindow *w = notifier.currentModal();
        // presses >= 2 keeps the index below within the two buttons. presses >= asked stops a
        // second press on a question already answered: after the first, 1 >= 1 holds until the log
        // shows a second question. The isA test has to come before the cast.
        if (!w || !w->isA(&VYesNoCls) || presses >= 2 || presses >= asked)
            return;
        auto *q = static_cast<VYesNo *>(w);
        if (dump.empty())
            dump = views::dumpWidgets(q->outer());
        click(XmMessageBoxGetChild(q->messageBox(), buttons[presses++]));
    });
    // 1 << 46 bytes are 64 TiB, far more than malloc will hand out. The shift needs a long of 64
    // bits, hence the cast.
    EXPECT_EQ(VMemory::memory(nullptr, long(1) << 46), nullptr);
    // The timer writes to local variables, so it is stopped before their values are checked.
    answerer.stop();
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(has(dump, "Out of memory") || has(dump, "not enough memory")) << dump;
    std::string log = faultLog();
    EXPECT_TRUE(has(log, "asking whether to retry")) << log;
    EXPECT_TRUE(has(log, "the answer was retry") && has(log, "the answer was give up")) << log;
}

TEST_F(NavkitGui, WindowServicesAndCallBacks)
{
    // The setting has to be in the profile before the program starts, so that it already holds
    // when the pointer call is made below.
    start("en", "[Cursor]\npopup=0\n");
    set_motif_resource(0);
    VAppView top(VFrame(10, 10, 200, 200), StyleDefault);
    auto *child = new VWindow(VFrame(), &top);
    // The first argument is the inner window. A window counts as part of itself, nothing is part
    // of a null window, and the relation does not hold the other way round.
    EXPECT_EQ(is_sub_window(&top, &top), 1);
    EXPECT_EQ(is_sub_window(&top, nullptr), 0);
    EXPECT_EQ(is_sub_window(child, &top), 1);
    EXPECT_EQ(is_sub_window(&top, child), 0);
    waitFor([&] { return viewable(top.drawingArea()) && caughtUp(); });

    // Cursor:popup = 0: the pointer never changes.
    change_pointer_for_popup(&top, 1);
    XWindowAttributes wa;
    XGetWindowAttributes(notifier.display(), XtWindow(top.outer()), &wa);
    // The close entry of the window manager's menu: message 4417.
    enable_wm_close(1, &top);
    // The properties are read by another program over its own connection, so the changes have to
    // reach the server first.
    waitFor(caughtUp);
    std::string props;
    {
        // Error output is joined in, so if xprop cannot run or finds no window, its message
        // appears in the failure text.
        FILE *p = popen(("DISPLAY=" + display() + " xprop -id " + std::to_string(XtWindow(top.outer())) +
                         " WM_PROTOCOLS _MOTIF_WM_MESSAGES 2>&1").c_str(), "r");
        char buf[512];
        while (p && fgets(buf, sizeof buf, p))
            props += buf;
        if (p)
            pclose(p);
    }
    EXPECT_TRUE(has(props, "# 0x1141")) << props;   // 4417, listed as an atom number

    // Console text before the main window exists goes to the fault log.
    console_message_callback("early 100% line");
    // The "% l" in the line would be taken for a conversion in a format string; it has to arrive
    // in the log unchanged.
    EXPECT_TRUE(has(faultLog(), "early 100% line"));
    // Exit before the main window exists ends with status 0.
    int status = -1;
    // The replacement throws the status, so control leaves exit_callback as a real exit would, but
    // the test goes on. The -1 set before remains if the hook is never called.
    navkit_hooks().exitProcess = [](int s) { throw s; };
    try {
        exit_callback();
    } catch (int s) {
        status = s;
    }
    EXPECT_EQ(status, 0);
    on_crash_callback();   // nothing to unload
}

#include <views/vmenu.h>

TEST_F(NavkitGui, PopupMenusAnswerTheRightButtonAfterASimulatedPress)
{
    start();
    set_motif_resource(14);
    VAppView view(VFrame(100, 100, 300, 200), StyleDefault);
    waitFor([&] { return viewable(view.drawingArea()) && caughtUp(); });
    // The item that was chosen arrives as the general object type. The cast in pick holds only
    // because that method is registered on menu items alone; down is registered for the menu going
    // away.
    struct Client : VObject {
        std::string chosen;
        int popdowns = 0;
        long pick(VObject &o)
        {
            chosen = static_cast<VMenuItem &>(o).label();
            return 0;
        }
        long down(VObject &)
        {
            popdowns++;
            return 0;
        }
    } client;
    VPopupMenu menu;
    ASSERT_NE(menu.create(&view), nullptr);
    EXPECT_STREQ(XtName(menu.widget()), "CascadeMenu");
    VMenuItem::create(&menu, "Open", &client, methodOf(Client, pick));
    VMenuItem::create(&menu, nullptr, nullptr, nullptr);
    VMenuItem *info = VMenuItem::create(&menu, "Information", &client, methodOf(Client, pick));

    notifier.popupButton = 1;   // the last press was the left button
    // The window is marked as the popup's source only around popupAt. During that call the
    // remembered button changes from 1 to 3, the right button, as if it had been pressed there.
    simulated_popup_window = &view;
    menu.popupAt(150, 150, &client, methodOf(Client, down));
    simulated_popup_window = nullptr;
    EXPECT_EQ(notifier.popupButton, 3);
    String post = nullptr;
    XtVaGetValues(menu.widget(), XmNmenuPost, &post, NULL);
    waitFor([&] { return viewable(info->widget()) && caughtUp(); });
    shot("popup");
    std::string dump = views::dumpWidgets(XtParent(menu.widget()));
    EXPECT_NE(dump.find("Information XmToggleButton"), std::string::npos) << dump;
    click(info->widget());
    // The choice and the popdown are separate call-backs, so both are awaited. caughtUp then lets
    // a second popdown arrive, which makes the exact count of 1 mean something.
    waitFor([&] { return !client.chosen.empty() && client.popdowns > 0 && caughtUp(); });
    EXPECT_EQ(client.chosen, "Information");
    EXPECT_EQ(client.popdowns, 1);
}

TEST_F(NavkitGui, ListLinesShowTheirOwnColours)
{
    start();
    set_motif_resource(13);
    VDialog dialog(VFrame(50, 50, 300, 200), nullptr);
    auto *list = new VListBox(VFrame(0, 0, 300, 200), &dialog, "lines");
    dialog.show();
    waitFor([&] { return viewable(list->list()) && caughtUp(); });
    // A null entry is a line without a colour of its own, placed third so that a coloured line
    // follows it.
    const char *colours[] = {"#ff0000", "#0000ff", nullptr, "#00c000"};
    list->hideUpdates(true);
    for (const char *c : colours)
        list->appendString("WWWWWWWWWWWWWWWWWWWW", c);
    list->hideUpdates(false);
    // A viewable list need not have drawn its lines yet. lineDrawn counts from one and stringAt
    // from zero, so 4 here and 3 below are both the last line.
    waitFor([&] { return lineDrawn(list->list(), 4) && caughtUp(); });
    shot("coloured-list");
    EXPECT_EQ(list->count(), 4);
    EXPECT_STREQ(list->stringAt(3).gets(), "WWWWWWWWWWWWWWWWWWWW");

    // Each coloured line has pixels of exactly its colour; the plain one none.
    Display *d = notifier.display();
    XImage *img = XGetImage(d, XtWindow(list->list()), 0, 0, list->list()->core.width,
                            list->list()->core.height, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    std::map<unsigned long, int> rowsOf;   // colour -> first row seen
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++) {
            unsigned long p = XGetPixel(img, x, y);
            // Rows are read from the top, and only the first sighting of a colour is stored, so
            // each entry is the topmost row with that colour.
            if (!rowsOf.count(p))
                rowsOf[p] = y;
        }
    XDestroyImage(img);
    // These have to be ASSERTs: rowsOf[] would add a row 0 for a colour never seen, and a
    // comparison below could then pass. The raw values need a display with eight bits each of red,
    // green and blue.
    ASSERT_TRUE(rowsOf.count(0xff0000));
    ASSERT_TRUE(rowsOf.count(0x0000ff));
    ASSERT_TRUE(rowsOf.count(0x00c000));
    EXPECT_LT(rowsOf[0xff0000], rowsOf[0x0000ff]);
    EXPECT_LT(rowsOf[0x0000ff], rowsOf[0x00c000]);
}

TEST_F(NavkitGui, WindowManagerCloseSendsTheCloseMessageOnlyWhileEnabled)
{
    start();
    auto wm = startMwm();
    // A fatal check inside a helper only leaves the helper. This stops the test itself if the
    // window manager did not start.
    ASSERT_FALSE(HasFailure());

    struct Closable : VAppView {
        using VAppView::VAppView;
        int asked = 0;
        bool close() override
        {
            asked++;
            return false;   // kept: the test counts the requests
        }
    };
    set_motif_resource(7);
    Closable view(VFrame(200, 200, 300, 200), StyleDefault);
    view.setTitle("Messages");
    enable_wm_close(1, &view);
    // The view asks for y 200. Once the window manager has put its title bar above it, the window
    // inside sits lower, so y > 200 shows that the frame is there.
    waitFor([&] {
        int x, y, w, h;
        view.getAbs(&x, &y, &w, &h);
        return viewable(view.drawingArea()) && y > 200 && caughtUp();
    });
    // The window manager's frame: a title bar and borders around the window.
    int x, y, w, h;
    view.getAbs(&x, &y, &w, &h);
    EXPECT_GT(y, 200);
    shot("mwm");

    // asked counts rounds with closing enabled so far, at two requests each. The view's total runs
    // 1 and 2 in the first round, stays at 2 in the second, and reaches 3 and 4 in the third.
    struct Case {
        bool enabled;
        int asked;
    } cases[] = {{true, 1}, {false, 1}, {true, 2}};
    // The pop-up windows (override-redirect) of other programs mapped on
    // the screen: the window manager keeps some of its own up all along,
    // and its menu is one more while it is posted.
    auto foreignPopups = [] {
        Display *d = notifier.display();
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0, popups = 0;
        // The u keeps this return of the same type as popups; with two different types the lambda
        // would not compile.
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n))
            return 0u;
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a;
            // Each window that passes all four tests adds 1. The attributes are fetched first
            // because the later tests read them, and a window known to this program's toolkit is
            // left out.
            popups += XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable && a.override_redirect &&
                      !XtWindowToWidget(d, kids[i]);
        }
        if (kids)
            XFree(kids);
        return popups;
    };
    // The count at rest is taken before any menu is posted. A posted menu is recognised only by
    // the count rising above this number.
    unsigned resting = foreignPopups();
    auto wmMenuUp = [&] { return foreignPopups() > resting; };
    // Each case: the window menu's Close, then Alt+F4.
    for (auto c : cases) {
        enable_wm_close(c.enabled ? 1 : 0, &view);
        waitFor(caughtUp);
        // The window menu's Close (mnemonic C) sends the message; greyed
        // out while it is off.
        click(view.drawingArea());
        // The keys go to whichever window has the focus, so the click has to take effect before
        // the first key is sent.
        waitFor([&] { return keysReach(view.outer()) && caughtUp(); });
        xdo("key shift+Escape");
        waitFor(wmMenuUp);
        xdo("key c");
        // With closing disabled there is nothing to wait for: the greyed entry leaves the menu up,
        // and the Escape below takes it down.
        waitFor([&] { return !c.enabled || (view.asked == 2 * c.asked - 1 && !wmMenuUp()); });
        xdo("key Escape");
        waitFor([&] { return !wmMenuUp() && caughtUp(); });
        EXPECT_EQ(view.asked, 2 * c.asked - (c.enabled ? 1 : 0)) << "menu, enabled " << c.enabled;
        xdo("key alt+F4");
        // In the disabled round this count is already reached, so caughtUp is what gives an
        // unwanted request the time to show up before the check.
        waitFor([&] { return view.asked == 2 * c.asked && caughtUp(); });
        EXPECT_EQ(view.asked, 2 * c.asked) << "Alt+F4, enabled " << c.enabled;
    }
    wm->stop();
}

#include <Xm/SelectioB.h>

TEST_F(NavkitGui, InputDialogAnswersTheTypedTextOrNothing)
{
    start();
    struct Case {
        bool ok;
        const char *expect;
    } cases[] = {{true, "main.c:42"}, {false, nullptr}};
    for (auto &c : cases) {
        std::string dump;
        After drive(400, [&] {
            Widget box = nullptr;
            // The prompt dialog is the newest popup of the application shell.
            Widget top = notifier.topLevel();
            // The star finds the widget at any depth below the shell. It works by the name that
            // kind 116 gives the dialog.
            box = XtNameToWidget(top, "*InputDialog");
            ASSERT_NE(box, nullptr);
            dump = views::dumpWidgets(XtParent(box));
            click(XmSelectionBoxGetChild(box, XmDIALOG_TEXT));
            // The field starts with "initial", 7 letters. End and the 8 BackSpaces after it empty
            // the field even where ctrl+a does not select the text.
            xdo("key ctrl+a BackSpace End");
            for (int i = 0; i < 8; i++)
                xdo("key BackSpace");
            xdo("type main.c:42");
            // Typed keys arrive as events, one after another. Clicking OK before the last one is
            // in would answer a shortened text.
            waitFor([&] {
                char *typed = XmTextGetString(XmSelectionBoxGetChild(box, XmDIALOG_TEXT));
                bool all = typed && std::string(typed) == "main.c:42";
                // XmTextGetString returns a copy that the caller has to free, and XtFree accepts a
                // null pointer.
                XtFree(typed);
                return all;
            });
            click(XmSelectionBoxGetChild(box, c.ok ? XmDIALOG_OK_BUTTON : XmDIALOG_CANCEL_BUTTON));
        });
        set_motif_resource(116);
        char *r = VInput::dialog("Go to", "Line:", "initial", nullptr);
        if (c.expect) {
            ASSERT_NE(r, nullptr);
            EXPECT_STREQ(r, c.expect);
        } else {
            EXPECT_EQ(r, nullptr);
        }
        // In the Cancel case r is null, which delete[] accepts. That case typed the same text, so
        // the null answer comes from the button and not from an empty field.
        delete[] r;
        EXPECT_NE(dump.find("\"Line:\""), std::string::npos) << dump;
        EXPECT_NE(dump.find("\"OK\""), std::string::npos) << dump;
        EXPECT_NE(dump.find("\"Cancel\""), std::string::npos) << dump;
    }
}

namespace {
// Records what a control's call-back saw, read from the control.
template <typename Control, typename Value>
struct Seen : VObject {
    explicit Seen(std::function<Value(Control &)> r) : read(std::move(r)) {}
    // Values are read while the call-back runs, so the list shows what the control held at that
    // moment and not at the time of the check.
    std::vector<Value> seen;
    std::function<Value(Control &)> read;
    // The comma stores the value and then returns the 0 that a handler has to give. The cast is
    // valid only if this is registered on a Control.
    long changed(VObject &o) { return seen.push_back(read(static_cast<Control &>(o))), 0; }
};
}  // namespace

TEST_F(NavkitGui, MultipleSelectionListsAndScrollBars)
{
    start();
    set_motif_resource(13);
    VDialog dialog(VFrame(60, 60, 320, 260), nullptr);
    dialog.realize();
    auto *list = new VMultiListBox(VFrame(0, 0, 320, 150), &dialog, "choices");
    auto *across = new VScrollBar(VFrame(0, 170, 320, 20), &dialog, "across");
    auto *down = new VScrollBar(VFrame(290, 195, 20, 60), &dialog, "down", StyleVertical);
    for (const char *t : {"alpha", "beta", "gamma", "delta"})
        list->appendString(t);
    dialog.show();
    waitFor([&] { return viewable(list->list()) && caughtUp(); });

    // Clicks toggle lines on and off.
    auto last = std::chrono::steady_clock::now() - std::chrono::hours(1);
    auto clickLine = [&](int position) {
        Position x = 0, y = 0;
        Dimension w = 0, h = 0;
        // Motif counts lines from one, selectedIndices from zero: clicks on 1 and 3 give {0, 2}.
        // The bounds are relative to the list, so they are translated to screen coordinates for
        // the pointer.
        ASSERT_TRUE(XmListPosToBounds(list->list(), position, &x, &y, &w, &h));
        Position rx = 0, ry = 0;
        XtTranslateCoords(list->list(), x + 5, y + h / 2, &rx, &ry);
        // A wait on the clock: two clicks closer than the multi-click time
        // are one double click to the list, not two toggles.
        auto apart = std::chrono::milliseconds(XtGetMultiClickTime(notifier.display()) + 50);
        waitFor([&] { return std::chrono::steady_clock::now() - last > apart; });
        xdo("mousemove " + std::to_string(rx) + " " + std::to_string(ry) + " sleep 0.05 click 1");
        last = std::chrono::steady_clock::now();
        waitFor(caughtUp);
    };
    clickLine(1);
    clickLine(3);
    EXPECT_EQ(list->selectedIndices(), (std::vector<int>{0, 2}));
    clickLine(1);
    EXPECT_EQ(list->selectedIndices(), (std::vector<int>{2}));
    list->selectAll(true);
    EXPECT_EQ(list->selectedCount(), 4);
    list->selectAll(false);
    EXPECT_EQ(list->selectedCount(), 0);

    // Scroll bars: values in range, notification switched, arrows clicked.
    using Changes = Seen<VScrollBar, int>;
    Changes changes([](VScrollBar &b) { return b.getPos(); });
    across->uponChange(&changes, methodOf(Changes, changed));
    // Maximum 100, minimum 0, step 1 and page 10. The highest position is 100 - 10 = 90, which is
    // where setPos(200) ends, and one arrow click moves the bar by the step, from 20 to 21.
    across->setValues(100, 0, 1, 10);
    across->notify(false);
    across->setPos(50);
    EXPECT_EQ(across->getPos(), 50);
    across->setPos(200);
    EXPECT_EQ(across->getPos(), 90);   // the slider's page stays inside
    EXPECT_TRUE(changes.seen.empty());
    // The two moves made while notification was off are not reported later. The next setPos is, so
    // moves from code count as changes too.
    across->notify(true);
    across->setPos(20);
    EXPECT_EQ(changes.seen, std::vector<int>{20});
    Widget bar = across->widget();
    Position rx = 0, ry = 0;
    // Six pixels from the right end is on the bar's arrow, at half its height.
    XtTranslateCoords(bar, bar->core.width - 6, bar->core.height / 2, &rx, &ry);
    xdo("mousemove " + std::to_string(rx) + " " + std::to_string(ry) + " sleep 0.05 click 1");
    // The wait asks for at least two entries and the check after it for exactly two, so a surplus
    // notification fails the comparison and not the wait.
    waitFor([&] { return changes.seen.size() >= 2 && caughtUp(); });
    EXPECT_EQ(changes.seen, (std::vector<int>{20, 21}));
    down->setValues(10, 20, 1, 5);   // maximum below minimum: made valid
    unsigned char orientation = 0;
    XtVaGetValues(down->widget(), XmNorientation, &orientation, NULL);
    EXPECT_EQ(orientation, XmVERTICAL);
    down->setPos(-4);
    EXPECT_EQ(down->getPos(), 20);
    shot("lists-and-scroll-bars");
}

TEST_F(NavkitGui, ToolBarsPlacePictureButtonsAndShowBalloonHelp)
{
    start();
    set_motif_resource(0);
    VAppView view(VFrame(40, 40, 400, 200), StyleDefault);
    view.show();
    auto *bar = new VToolBar(VFrame(0, 0, 400, 40), &view);
    // An XPM picture: 16 by 16 pixels, 2 colours, 1 character per pixel. Rows 4 to 11 have red in
    // columns 4 to 11, which makes 8 x 8 = 64 red pixels; the count below asks for at least 60.
    std::vector<std::string> square = {"16 16 2 1", "  c #c0c0c0", "x c #ff0000"};
    for (int i = 0; i < 16; i++)
        square.push_back(i < 4 || i > 11 ? std::string(16, ' ') : "    xxxxxxxx    ");
    VBitMap picture(square);
    auto *first = new VIconButton(VFrame(0, 0, 30, 30), bar, "first");
    auto *second = new VIconButton(VFrame(0, 0, 30, 30), bar, "second");
    first->setIcon(&picture);
    second->setIcon(&picture);
    second->setBevelThickness(4);
    // Both buttons were made at 0,0, so their places come from here. With a gap of 2 the first is
    // at x 2 and the second at 2 + 30 + 2 = 34; in a bar 40 high, y is (40 - 30) / 2 = 5.
    bar->setAutoPlace(1, 2);
    VControlHelp help(&view, 100);
    help.add(first, "Open the class list");
    waitFor([&] { return viewable(second->widget()) && caughtUp(); });

    // Placed left to right, two pixels apart, centred in the bar.
    EXPECT_EQ(first->widget()->core.x, 2);
    EXPECT_EQ(second->widget()->core.x, 2 + 30 + 2);
    EXPECT_EQ(first->widget()->core.y, 5);
    Dimension bevel = 0;
    unsigned char type = 0;
    XtVaGetValues(second->widget(), XmNshadowThickness, &bevel, XmNlabelType, &type, NULL);
    EXPECT_EQ(bevel, 4);
    EXPECT_EQ(type, XmPIXMAP);

    // The picture is on the screen: red pixels inside the first button.
    XImage *img = XGetImage(notifier.display(), XtWindow(first->widget()), 0, 0, 30, 30, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    int red = 0;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++)
            red += XGetPixel(img, x, y) == 0xff0000;
    XDestroyImage(img);
    EXPECT_GE(red, 60);

    // Resting the pointer on the button brings the balloon up.
    Position rx = 0, ry = 0;
    XtTranslateCoords(first->widget(), 15, 15, &rx, &ry);
    // The pointer is first taken off the button, so the later move really enters it and the check
    // in between finds no balloon.
    xdo("mousemove " + std::to_string(rx - 40) + " " + std::to_string(ry + 60));
    waitFor(caughtUp);
    // The toolkit writes the text into its balloon when it posts it.
    EXPECT_EQ(views::dumpAll().find("Open the class list"), std::string::npos);
    xdo("mousemove " + std::to_string(rx) + " " + std::to_string(ry));
    std::string tip;
    waitFor([&] {
        // The dump is stored on every try, so the checks after the wait look at the same text that
        // ended it.
        tip = views::dumpAll();
        return tip.find("Open the class list") != std::string::npos;
    });
    shot("tool-bar");
    EXPECT_NE(tip.find("TipLabel XmLabel"), std::string::npos) << tip;
    EXPECT_NE(tip.find("Open the class list"), std::string::npos) << tip;
}

// A window closed, from an event it hears (as a window manager's close
// reaches it), while its balloon slides in: the toolkit's slide outlived
// the balloon it moved and then touched its freed memory. Freed memory is
// filled here, so that such a use shows as a crash, not by luck.
TEST_F(NavkitGui, AWindowClosedWhileItsBalloonSlidesInGoesCleanly)
{
    start();
    set_motif_resource(0);
    // From here on glibc overwrites each block as it is freed. A pointer read from a freed balloon
    // is then filled with 0xa5 bytes and cannot still look valid.
    mallopt(M_PERTURB, 0xa5);
    struct Restore {
        // Done in a destructor so that the setting is undone on every way out, including an ASSERT
        // that returns early.
        ~Restore() { mallopt(M_PERTURB, 0); }
    } restore;
    // Made with new because the event handler below deletes it; the test must not use view after
    // the close.
    auto *view = new VAppView(VFrame(40, 40, 300, 120), StyleDefault);
    view->show();
    auto *bar = new VToolBar(VFrame(0, 0, 300, 40), view);
    auto *button = new VIconButton(VFrame(2, 2, 30, 30), bar, "tipped");
    VControlHelp help(view, 50);
    help.add(button, "Close me while I slide");
    waitFor([&] { return viewable(button->widget()) && caughtUp(); });
    Widget shell = view->outer();
    // Climbs to the shell that carries the balloon's settings, which are read from it further
    // down.
    while (shell && !XtIsVendorShell(shell))
        shell = XtParent(shell);
    ASSERT_NE(shell, nullptr);
    // The close comes as a client message, deleting the window while the
    // toolkit dispatches it.
    struct Closer {
        VAppView *view;
        Atom atom;
    } closer {view, XInternAtom(notifier.display(), "CELVANE_TEST_CLOSE", False)};
    // Client messages have no event mask, so the handler is added for no mask and with True for
    // events that cannot be masked.
    XtAddEventHandler(shell, NoEventMask, True,
                      [](Widget, XtPointer p, XEvent *e, Boolean *) {
                          auto *c = static_cast<Closer *>(p);
                          if (e->type == ClientMessage && e->xclient.message_type == c->atom && c->view) {
                              VAppView *v = c->view;
                              // Cleared before the delete, so that a second message cannot delete
                              // the window again. The test also waits for this null to know that
                              // the close has happened.
                              c->view = nullptr;
                              delete v;
                          }
                      },
                      &closer);
    Position rx = 0, ry = 0;
    XtTranslateCoords(button->widget(), 15, 15, &rx, &ry);
    xdo("mousemove " + std::to_string(rx) + " " + std::to_string(ry));
    // The close has to fall within the slide, and the slider is set only while the balloon moves.
    // Closing earlier or later would not exercise the case.
    ASSERT_TRUE(waitFor([&] {
        auto *tip = static_cast<XmToolTipConfigTrait>(XmeTraitGet(shell, XmQTtoolTipConfig));
        return tip && tip->slider;
    })) << "the balloon never began to slide in";
    XEvent ev {};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = XtWindow(shell);
    ev.xclient.message_type = closer.atom;
    ev.xclient.format = 32;
    // With an empty mask the server sends the event to the client that created the window, which
    // is this program. It therefore comes back through the normal dispatch.
    XSendEvent(notifier.display(), ev.xclient.window, False, NoEventMask, &ev);
    XFlush(notifier.display());
    ASSERT_TRUE(waitFor([&] { return closer.view == nullptr; }));
    waitFor(caughtUp);
    // The program goes on: another window's balloon comes up.
    VAppView next(VFrame(40, 40, 300, 120), StyleDefault);
    next.show();
    auto *bar2 = new VToolBar(VFrame(0, 0, 300, 40), &next);
    auto *again = new VIconButton(VFrame(2, 2, 30, 30), bar2, "again");
    VControlHelp help2(&next, 50);
    help2.add(again, "Still here");
    waitFor([&] { return viewable(again->widget()) && caughtUp(); });
    XtTranslateCoords(again->widget(), 15, 15, &rx, &ry);
    // The new window has the same frame, so the pointer already rests where its button is. The
    // shift of 5 pixels makes a real movement for the toolkit to notice.
    xdo("mousemove " + std::to_string(rx + 5) + " " + std::to_string(ry + 5));
    EXPECT_TRUE(waitFor([&] { return views::dumpAll().find("Still here") != std::string::npos; }));
}

TEST_F(NavkitGui, PortsDrawWithPensAndBrushesOnWindowsAndPrinters)
{
    start();
    set_motif_resource(0);
    VAppView view(VFrame(40, 40, 300, 200), StyleDefault);
    view.show();
    waitFor([&] { return viewable(view.drawingArea()) && caughtUp(); });
    VPen red(VColor(255, 0, 0), 3);
    VBrush blue(VColor(0, 0, 255));
    std::vector<std::string> xpm = {"4 4 1 1", "x c #00ff00", "xxxx", "xxxx", "xxxx", "xxxx"};
    VBitMap green(xpm);
    // One drawing for both devices. The line after useBrush(nullptr) is still red because the pen
    // stays in use; the text is black through useColor once the pen is off. Pens and brushes are
    // passed by address and outlive both uses.
    auto draw = [&](VPort &port) {
        port.usePen(&red);
        port.useBrush(&blue);
        port.rectangle(20, 20, 100, 60);
        port.useBrush(nullptr);
        port.moveTo(150, 20);
        port.lineTo(150, 120);
        port.useColor(VColor(0, 0, 0));
        port.usePen(nullptr);
        port.wrtText("text", 20, 130);
        port.drawBitMap(&green, 200, 150);
    };
    VPort port;
    ASSERT_TRUE(port.openOn(&view));
    EXPECT_TRUE(port.onWindow());
    draw(port);
    EXPECT_TRUE(port.close());
    waitFor(caughtUp);
    shot("port");

    XImage *img = XGetImage(notifier.display(), XtWindow(view.drawingArea()), 0, 0, 300, 200, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    // The frame is 3 wide and centred on the edge, so at x 20 it covers 19 to 21 and at x 120 it
    // covers 119 to 121; hence 21 and 119 are red. (60, 50) is the filling, (201, 151) lies in the
    // bitmap.
    struct {
        int x, y;
        unsigned long pixel;
    } probes[] = {{60, 50, 0x0000ff},  {20, 20, 0xff0000},  {21, 50, 0xff0000}, {119, 79, 0xff0000},
                  {150, 70, 0xff0000}, {201, 151, 0x00ff00}, {10, 10, 0xc0c0c0}};
    unsigned long background = XGetPixel(img, 10, 10);
    for (auto p : probes) {
        // 0xc0c0c0 in the table only marks the background, whose real value is taken from the
        // image.
        unsigned long want = p.pixel == 0xc0c0c0 ? background : p.pixel;
        EXPECT_EQ(XGetPixel(img, p.x, p.y), want) << p.x << "," << p.y;
    }
    int dark = 0;
    // The text was placed at y 130 and is looked for below that line, so the y given to wrtText is
    // the top of the text and not its baseline.
    for (int y = 130; y < 145; y++)
        for (int x = 20; x < 50; x++)
            dark += XGetPixel(img, x, y) == 0;
    XDestroyImage(img);
    EXPECT_GT(dark, 10);   // the text

    // The same drawing on a printer: pen width, brush fill, pen frame.
    VPrinter printer;
    TempDir out;
    printer.file = out.path() + "/port.ps";
    VPort paper;
    ASSERT_TRUE(paper.openOn(&printer));
    EXPECT_FALSE(paper.onWindow());
    draw(paper);
    // Read before close(). The expected piece also fixes the order: the blue filling comes first
    // and the red frame after it, so the frame lies on top, as in the window.
    const std::string &ps = paper.document();
    EXPECT_NE(ps.find("3 setlinewidth\n0.000 0.000 1.000 setrgbcolor\n20 20 100 60 rectfill\n"
                      "1.000 0.000 0.000 setrgbcolor\n20 20 100 60 rectstroke\n"),
              std::string::npos)
        << ps;
    EXPECT_TRUE(paper.close()) << paper.error();
    // rfind with position 0 can match only at the start, so 0 means that the file begins with this
    // header. It is read after close(), when the document has been written.
    EXPECT_EQ(slurp(printer.file).rfind("%!PS-Adobe-3.0", 0), 0u);
}

TEST_F(NavkitGui, ComboBoxesOfferChoicesAndTakeTypedText)
{
    start();
    set_motif_resource(13);
    VDialog dialog(VFrame(60, 60, 300, 120), nullptr);
    dialog.realize();
    auto *combo = new VComboBox(VFrame(10, 10, 200, 34), &dialog, "expression");
    for (const char *t : {"one", "two", "three"})
        combo->addItem(t);
    using Choices = Seen<VComboBox, std::string>;
    Choices choices([](VComboBox &c) { return std::string(c.getText()); });
    combo->uponChange(&choices, methodOf(Choices, changed));
    dialog.show();
    waitFor([&] { return viewable(combo->textField()) && caughtUp(); });
    EXPECT_EQ(combo->count(), 3);
    // Items count from zero, so 1 is "two". Selecting from code notifies like a choice by the
    // user, while the 9 below must neither notify nor change the text.
    combo->selectItem(1);
    combo->selectItem(9);   // no such item: nothing
    EXPECT_EQ(choices.seen, std::vector<std::string>{"two"});
    // The field still holds "two" and has to be emptied, or the typed text would be joined to it.
    combo->putText("");
    click(combo->textField());
    // The quotes keep the > from being taken as a redirection, and the -- ends the options before
    // the text.
    xdo("type -- 'a->b'");
    waitFor([&] { return std::string(combo->getText()) == "a->b"; });
    EXPECT_STREQ(combo->getText(), "a->b");
    shot("combo-box");
    combo->clearItems();
    EXPECT_EQ(combo->count(), 0);
}
