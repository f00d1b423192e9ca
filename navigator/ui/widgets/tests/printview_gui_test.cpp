// The print dialog on real windows under Xvfb: its settings in the profile,
// the scale rules, Return/Escape/close, a missing archive, a part of the
// view dragged out with the pointer, and real prints: PostScript written to
// a file (read back by Ghostscript) or handed to a command run without a
// shell, a failing command told to the user, an aborted print delivering
// nothing.
#include "kitgui.h"

#include "navwidgets/eggtimer.h"
#include "navwidgets/printview.h"

#include <views/vprint.h>

#include <Xm/MessageB.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>

using namespace kitgui;

namespace {

// A canvas: draws the area it is given, with cut marks when asked.
struct Canvas : VAppView {
    Canvas() : VAppView(VFrame(20, 20, 500, 400), StyleDefault) {}
    std::vector<std::string> calls;
    long printArea(VObject &dialog, VRectangle &r)
    {
        auto &pv = static_cast<PrintView &>(dialog);
        busy.push_back({eggtimer.count(), notifier.mousePressingOn(), notifier.cursorOf(this)});
        calls.push_back("print " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) +
                        "x" + std::to_string(r.h) + " scale " + std::to_string(pv.scale) + " cut " +
                        std::to_string(pv.cut_marks));
        VPort *port = pv.getPort();
        port->scale(pv.scale / 100.0);
        port->useColor(VColor(0, 0, 255));
        port->rectangle(40, 40, 300, 200, true);
        port->useColor(VColor(0, 0, 0));
        port->wrtText("Hello (world) \\ done", 60, 260);
        if (pv.cut_marks) {
            port->moveTo(10, 30);
            port->lineTo(30, 30);
        }
        if (abortDuringPrint)
            pv.abortBox()->cancelButton()->clicked();
        if (longDrawing)
            longDrawing(pv);
        return 1;
    }
    // A drawing that goes on and on (a view of many pages), given the
    // dialog.
    std::function<void(PrintView &)> longDrawing;
    long areaChanged(VRectangle &r, int)
    {
        calls.push_back("area " + std::to_string(r.w) + "x" + std::to_string(r.h));
        return 1;
    }
    bool abortDuringPrint = false;
    // While drawing: the busy count, whether presses counted, the cursor.
    struct Busy {
        int count;
        bool presses;
        int cursor;
    };
    std::vector<Busy> busy;
};

struct PrintGui : KitGui {
    Canvas *canvas = nullptr;
    std::vector<std::string> reports;   // texts of message boxes answered
    // Drives whatever is modal: the print dialog through `onPrintView`, the
    // printer dialog through `onPrinter`, and message boxes (answered OK).
    std::function<void(PrintView *)> onPrintView;
    std::function<void(VDialog *)> onPrinter;
    std::unique_ptr<Every> driver;
    VWindow *acted = nullptr;   // the modal dialog acted on last
    int ticksSince = 0;
    std::function<void()> again;

    void open(const std::string &profile = "")
    {
        start("en", profile);
        set_motif_resource(0);
        canvas = new Canvas;
        canvas->show();
        waitFor([&] { return viewable(canvas->drawingArea()) && caughtUp(); });
        driver = std::make_unique<Every>(250, [this] {
            VWindow *w = notifier.currentModal();
            if (!w) {
                acted = nullptr;
                return;
            }
            bool queued = (w->isA(&PrintViewCls) && onPrintView) || (w->isA(&VPrintDialogCls) && onPrinter);
            if (w == acted && !queued) {
                // A click lost on a busy machine: act on the dialog again.
                if (++ticksSince >= 8 && again) {
                    ticksSince = 0;
                    again();
                }
                return;
            }
            acted = w;
            ticksSince = 0;
            again = nullptr;
            if (w->isA(&PrintViewCls) && onPrintView) {
                auto f = onPrintView;
                onPrintView = nullptr;
                auto *pv = static_cast<PrintView *>(w);
                again = [f, pv] { f(pv); };
            } else if (w->isA(&VPrintDialogCls) && onPrinter) {
                auto f = onPrinter;
                onPrinter = nullptr;
                auto *d = static_cast<VDialog *>(w);
                again = [f, d] { f(d); };
            } else if (w->isA(&VReportCls)) {
                auto *r = static_cast<VReport *>(w);
                reports.push_back(views::dumpWidgets(r->outer()));
                again = [this, r] { click(XmMessageBoxGetChild(r->messageBox(), XmDIALOG_OK_BUTTON)); };
            }
            if (again)
                again();
        });
    }
    void TearDown() override
    {
        driver.reset();
        delete canvas;
        KitGui::TearDown();
    }
    // The dialog opened and answered with OK as it stands.
    PrintView *acceptedView()
    {
        onPrintView = [this](PrintView *v) { pressOk(v); };
        return makeView();
    }
    PrintView *makeView()
    {
        return new PrintView(canvas, static_cast<PrintView::PrintMethod>(&Canvas::printArea),
                             static_cast<PrintView::AreaMethod>(&Canvas::areaChanged), canvas);
    }
    std::string profileText() { return kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini"))); }
    static void setScale(PrintView *pv, const char *text) { pv->scaleEdit()->putText(text); }
    void pressOk(PrintView *pv) { click(pv->findWindow("OKButton")->widget()); }
    // The printer dialog set to a file or a command, then OK.
    void choosePrinter(const std::string &file, const std::string &command = "")
    {
        onPrinter = [this, file, command](VDialog *d) {
            static_cast<VCheckBox *>(d->findWindow(command.empty() ? "ToFile" : "ToCommand"))->check(true);
            static_cast<VCheckBox *>(d->findWindow(command.empty() ? "ToCommand" : "ToFile"))->check(false);
            static_cast<VEditLine *>(d->findWindow("FileEditLine"))->putText(file.c_str());
            static_cast<VEditLine *>(d->findWindow("CommandEditLine"))->putText(command.c_str());
            shot("printer-dialog");
            static_cast<VButton *>(d->findWindow("OKButton"))->clicked();
        };
    }
};

TEST_F(PrintGui, SettingsStartCheckedAndScaleRulesHold)
{
    open();
    // A new profile: both boxes checked, scale 100; OK writes them.
    std::string seen;
    onPrintView = [&](PrintView *pv) {
        seen = std::to_string(pv->completeViewBox()->isChecked()) + std::to_string(pv->cutMarksBox()->isChecked()) +
               pv->scaleEdit()->getText();
        shot("printview");
        pressOk(pv);
    };
    std::unique_ptr<PrintView> pv(makeView());
    EXPECT_EQ(seen, "11100");
    EXPECT_EQ(pv->print_requested, 1);
    EXPECT_EQ(pv->complete_view, 1);
    std::string p = profileText();
    EXPECT_NE(p.find("[Printer]"), std::string::npos) << p;
    EXPECT_NE(p.find("completeview=1"), std::string::npos) << p;
    EXPECT_NE(p.find("cutmarks=1"), std::string::npos) << p;
    EXPECT_NE(p.find("scalefactor=100"), std::string::npos) << p;

    struct {
        const char *typed;
        bool valid;
        const char *stored;
    } scales[] = {{"", false, "100"},   {"49", false, "100"}, {"401", false, "100"}, {"12ab", false, "100"},
                  {"50", true, "50"},   {"400", true, "400"}, {" 75", true, " 75"}};
    for (auto s : scales) {
        reports.clear();
        onPrintView = [&](PrintView *v) {
            setScale(v, s.typed);
            v->cutMarksBox()->check(false);
            pressOk(v);
        };
        pv.reset(makeView());
        EXPECT_EQ(pv->print_requested, s.valid ? 1 : 0) << "'" << s.typed << "'";
        EXPECT_EQ(pv->scale, s.valid ? atoi(s.typed) : 100) << "'" << s.typed << "'";
        EXPECT_EQ(pv->cut_marks, 0);
        EXPECT_EQ(reports.size(), s.valid ? 0u : 1u) << "'" << s.typed << "'";
        if (!s.valid && !reports.empty()) {
            EXPECT_NE(reports[0].find("Invalid scale factor"), std::string::npos) << reports[0];
        }
        EXPECT_NE(profileText().find(std::string("scalefactor=") + s.stored), std::string::npos) << s.typed;
    }
}

TEST_F(PrintGui, ReturnEscapeAndCloseEndTheDialog)
{
    open("[Printer]\ncompleteview=0\ncutmarks=1\nscalefactor=250\n");
    // Escape cancels and leaves the profile as it was.
    std::string before = profileText();
    std::string seen;
    onPrintView = [&](PrintView *pv) {
        seen = std::to_string(pv->completeViewBox()->isChecked()) + pv->scaleEdit()->getText();
        pv->cutMarksBox()->check(false);
        XmProcessTraversal(pv->scaleEdit()->widget(), XmTRAVERSE_CURRENT);
        xdo("key Escape");
    };
    std::unique_ptr<PrintView> pv(makeView());
    EXPECT_EQ(seen, "0250");
    EXPECT_EQ(pv->print_requested, 0);
    EXPECT_EQ(profileText(), before);

    // Return in the scale field is OK: a part of the view is chosen.
    onPrintView = [&](PrintView *v) {
        click(v->scaleEdit()->widget());
        xdo("key Return");
    };
    pv.reset(makeView());
    EXPECT_EQ(pv->print_requested, 1);
    EXPECT_EQ(pv->complete_view, 0);
    EXPECT_EQ(pv->scale, 250);

    // The window manager's close is a cancel: nothing is printed.
    onPrintView = [&](PrintView *v) { wmClose(v->outer()); };
    pv.reset(makeView());
    EXPECT_EQ(pv->print_requested, 0);
    waitFor(caughtUp);
    EXPECT_EQ(notifier.currentModal(), nullptr);
}

TEST_F(PrintGui, AMissingArchiveAsksNothingAndPrintsNothing)
{
    TempDir empty;
    setenv("ZORVAN_BASE", empty.path().c_str(), 1);
    open();
    std::unique_ptr<PrintView> pv(makeView());
    unsetenv("ZORVAN_BASE");
    EXPECT_EQ(pv->print_requested, 0);
    ASSERT_EQ(reports.size(), 1u) << ::testing::PrintToString(reports);
    EXPECT_NE(reports[0].find("prtview.vrf"), std::string::npos) << reports[0];
    EXPECT_NE(faultLog().find("prtview.vrf"), std::string::npos);
}

TEST_F(PrintGui, PrintsPostScriptToAFileAndThroughACommand)
{
    open();
    TempDir out;
    onPrintView = [&](PrintView *v) { pressOk(v); };
    std::unique_ptr<PrintView> pv(makeView());
    ASSERT_EQ(pv->print_requested, 1);

    // Cancelling the printer dialog prints nothing.
    onPrinter = [&](VDialog *d) { static_cast<VButton *>(d->findWindow("CancelButton"))->clicked(); };
    pv->print();
    EXPECT_EQ(pv->getPort(), nullptr);
    EXPECT_TRUE(canvas->calls.empty());

    // To a file: the complete view's rectangle (0, 0, 1, 1) and the dialog.
    std::string file = out.path() + "/view.ps";
    choosePrinter(file);
    pv->print();
    ASSERT_EQ(canvas->calls.size(), 1u);
    EXPECT_EQ(canvas->calls[0], "print 0,0 1x1 scale 100 cut 1");
    // The drawing ran in a busy period: the watch on the canvas, presses
    // dropped; both over with the print.
    ASSERT_EQ(canvas->busy.size(), 1u);
    EXPECT_EQ(canvas->busy[0].count, 1);
    EXPECT_FALSE(canvas->busy[0].presses);
    EXPECT_EQ(canvas->busy[0].cursor, VNotifier::CursorBusy);
    EXPECT_EQ(eggtimer.count(), 0);
    EXPECT_TRUE(notifier.mousePressingOn());
    EXPECT_EQ(notifier.cursorOf(canvas), VNotifier::CursorNormal);
    std::string ps = slurp(file);
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0\n", 0), 0u) << ps;
    EXPECT_NE(ps.find("(Hello \\(world\\) \\\\ done) show"), std::string::npos) << ps;
    EXPECT_NE(ps.find("40 40 300 200 rectfill"), std::string::npos) << ps;
    EXPECT_NE(ps.find("%%Pages: 1\n%%EOF"), std::string::npos) << ps;
    EXPECT_EQ(pv->currentPrinter().file, file);
    // Ghostscript reads the whole document and draws it on an A4 page.
    std::string png = artifact("printed-page");
    std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r50 -o '" + png + "' '" + file + "' 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    std::string bbox = out.path() + "/bbox";
    ASSERT_EQ(system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox '" + file + "' 2>'" + bbox + "'").c_str()), 0);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(sscanf(slurp(bbox).c_str(), "%%%%BoundingBox: %d %d %d %d", &x0, &y0, &x1, &y1), 4) << slurp(bbox);
    // From the cut mark at (10, 30) to the blue panel's right edge at
    // 340 pixels: 0.75 point a pixel from the page's top-left corner.
    EXPECT_NEAR(x0, 7, 2);
    EXPECT_NEAR(x1, 255, 2);
    EXPECT_NEAR(y1, 842 - 22, 2);

    // To a command, run without a shell: ";" is part of a file name, and a
    // quoted word keeps its blank.
    std::string target = out.path() + "/out;rm -f x.ps";
    choosePrinter("", "dd \"of=" + target + "\" status=none");
    pv->print();
    EXPECT_EQ(slurp(target).rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_TRUE(reports.empty());

    // A failing command and a missing one are told, not lost.
    struct {
        const char *command, *told;
    } failing[] = {{"false", "false ended with status 1"},
                   {"no-such-print-command-here", "cannot run no-such-print-command-here"}};
    for (auto f : failing) {
        reports.clear();
        choosePrinter("", f.command);
        pv->print();
        ASSERT_EQ(reports.size(), 1u) << f.command;
        EXPECT_NE(reports[0].find(f.told), std::string::npos) << reports[0];
        EXPECT_NE(faultLog().find(std::string("print failed: ") + f.told), std::string::npos);
    }

    // Cancel in the abort box while drawing: nothing is delivered.
    canvas->abortDuringPrint = true;
    std::string dropped = out.path() + "/dropped.ps";
    choosePrinter(dropped);
    pv->print();
    EXPECT_TRUE(pv->abortBox()->aborted());
    EXPECT_NE(access(dropped.c_str(), F_OK), 0);

    // The printer set-up changes where every later print starts.
    onPrinter = [&](VDialog *d) {
        static_cast<VEditLine *>(d->findWindow("FileEditLine"))->putText("/elsewhere.ps");
        static_cast<VButton *>(d->findWindow("OKButton"))->clicked();
    };
    PrintView::setup(canvas);
    ASSERT_NE(GlobalPrinterSettings, nullptr);
    EXPECT_EQ(GlobalPrinterSettings->file, "/elsewhere.ps");
    delete GlobalPrinterSettings;
    GlobalPrinterSettings = nullptr;
}

// A drawing that takes long (pages and pages of a large view), the abort
// box's Cancel clicked with the pointer while it runs: the click reaches
// the box within a moment though the drawing never returns to the loop,
// the drawing learns that the print is dropped, nothing is delivered (the
// file is not there, the old one kept whole) and the fault log (the
// console when there is a main window) says so. The box's events were
// not let in: the click waited for the drawing to end, and the document
// was delivered.
TEST_F(PrintGui, ALongDrawingStopsAtTheAbortBoxsCancel)
{
    open();
    TempDir out;
    std::unique_ptr<PrintView> pv(acceptedView());
    ASSERT_EQ(pv->print_requested, 1);
    const std::string kept = out.path() + "/kept.ps";
    {
        std::ofstream f(kept);
        f << "an earlier print\n";
    }
    choosePrinter(kept);
    double clickedAfter = -1, stoppedAfter = -1;
    bool clicked = false;
    canvas->longDrawing = [&](PrintView &v) {
        VPort *port = v.getPort();
        Widget cancel = v.abortBox()->cancelButton()->widget();
        auto start = std::chrono::steady_clock::now(), last = start + std::chrono::seconds(30);
        auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
        for (int i = 0; !port->aborted() && std::chrono::steady_clock::now() < last; ++i) {
            port->moveTo(i % 500, 10);
            port->lineTo(i % 500, 400);
            // Once the box shows its button, a real click on it (the
            // drawing goes on meanwhile).
            if (!clicked && i % 1000 == 0 && viewable(cancel) && showsAt(cancel)) {
                shot("print-long-drawing");
                Position x = 0, y = 0;
                XtTranslateCoords(cancel, cancel->core.width / 2, cancel->core.height / 2, &x, &y);
                EXPECT_EQ(xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
                clicked = true;
                clickedAfter = since();
            }
        }
        stoppedAfter = since();
    };
    pv->print();
    canvas->longDrawing = nullptr;
    ASSERT_TRUE(clicked) << "the box's Cancel never showed";
    EXPECT_TRUE(pv->abortBox()->aborted());
    EXPECT_LT(stoppedAfter - clickedAfter, 5.0) << "clicked after " << clickedAfter << " s, stopped after "
                                                << stoppedAfter << " s";
    EXPECT_EQ(slurp(kept), "an earlier print\n");
    EXPECT_NE(faultLog().find("Printing was cancelled"), std::string::npos) << faultLog();
    EXPECT_TRUE(reports.empty());
}

TEST_F(PrintGui, APartOfTheViewIsDraggedOut)
{
    open("[Printer]\ncompleteview=0\n");
    onPrintView = [&](PrintView *v) { pressOk(v); };
    std::unique_ptr<PrintView> pv(makeView());
    ASSERT_EQ(pv->print_requested, 1);
    ASSERT_EQ(pv->complete_view, 0);
    waitFor([&] { return showsAt(canvas->drawingArea()) && caughtUp(); });
    Position sx = 0, sy = 0;
    XtTranslateCoords(canvas->drawingArea(), 0, 0, &sx, &sy);
    // The pointer presses at (50, 60) of the canvas and drags to (250, 160).
    std::string drag = "DISPLAY=" + display() + " xdotool mousemove " + std::to_string(sx + 50) + " " +
                       std::to_string(sy + 60) + " mousedown 1 sleep 0.5 mousemove " + std::to_string(sx + 150) +
                       " " + std::to_string(sy + 110) + " sleep 0.2 mousemove " + std::to_string(sx + 250) + " " +
                       std::to_string(sy + 160) + " sleep 0.3 mouseup 1 >/dev/null 2>&1 &";
    ASSERT_EQ(system(drag.c_str()), 0);
    // Wait for the press, as the canvas does before it starts the band.
    // The press waits in the queue of the canvas's window, whose loop does
    // not run here, and no other connection hears it: the pointer's state
    // is asked every 10 ms, 10 s at most.
    Display *d = notifier.display();
    for (int i = 0; i < 1000; i++) {
        Window root, child;
        int rx, ry, wx, wy;
        unsigned mask = 0;
        XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
        if (mask & Button1Mask)
            break;
        usleep(10000);
    }
    canvas->calls.clear();
    EXPECT_EQ(pv->stretch_rubber_band(50, 60, 0, 0), 1);
    EXPECT_EQ(pv->area_x, 50);
    EXPECT_EQ(pv->area_y, 60);
    EXPECT_EQ(pv->area_width, 200);
    EXPECT_EQ(pv->area_height, 100);
    ASSERT_FALSE(canvas->calls.empty());
    EXPECT_EQ(canvas->calls.back(), "area 200x100");
    TempDir out;
    choosePrinter(out.path() + "/part.ps");
    pv->print();
    EXPECT_EQ(canvas->calls.back(), "print 50,60 200x100 scale 100 cut 1");
}

}  // namespace
