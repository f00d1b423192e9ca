// The source view on a real display against the real engine: the fixture
// project parsed by kstrndb, the active Source View opened from the
// display manager on a source file at a line (the lines, the marker
// columns, the selection on the screen), a line stop point set from the
// line's pop-up by real clicks, listed back by the engine and kept in a
// saved filter database, a conditional stop point through its dialog, and
// file views opened by a canvas.
#include "kitgui.h"
#include "drawn.h"

#include "engine_project.h"

#include <navsource/condbpdialog.h>
#include <navsource/sourceview.h>
#include <navclasses/classview.h>
#include <navwidgets/ltoolbar.h>
#include <appdb/appdb.h>
#include <model/apdfile.h>
#include <model/apdsrc.h>
#include <navbase/gstring.h>
#include <navdisplay/displaymgr.h>
#include <navviews/menus.h>
#include <views/vmenu.h>

#include <Xm/List.h>
#include <Xm/Xm.h>

#include <fstream>

using namespace kitgui;

namespace {

unsigned long pixelAt(Widget w, int x, int y) { return kitgui::widgetPixel(w, x, y); }

std::vector<std::string> fileLines(const std::string &path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string l;
    while (std::getline(in, l))
        out.push_back(l);
    out.push_back("");   // the piece after the last newline
    return out;
}

class SourceViewGui : public KitGui {
protected:
    void SetUp() override
    {
        start("en", "");
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("sourceview", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("sourceview", nullptr, [](const char *, const char *) {}, [](const char *) {}),
                  1);
        std::string list = home_.write("project.dirs", celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "\n");
        ASSERT_TRUE(openEngineProject(api_, celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture"), list)) << faultLog();
        db_ = ApplicationDatabase::ApplBase();
        // An executable loaded, set by hand: this edition's engine opens projects
        // and runs no program, so its "loaded" notice leaves a project loaded;
        // nothing the program does with it reaches this state.
        db_->set_executable_loaded(1);
        register_source_view();
        shape_cc_ = celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.cc";
        ApdFiles *files = db_->ApdGetFiles("*");
        ASSERT_NE(files, nullptr);
        for (int i = 0; i < files->count(); ++i)
            if (files->file(i)->name() && files->file(i)->name() == shape_cc_)
                shape_id_ = files->file(i).id();
        delete files;
        ASSERT_NE(shape_id_, 0);
    }
    void TearDown() override
    {
        mgr_.reset();
        delete api_;
        KitGui::TearDown();
    }
    SourceView *open()
    {
        DisplayView *v = mgr_->sourcedisplay();
        EXPECT_NE(v, nullptr);
        auto *view = v ? static_cast<SourceView *>(v->window()) : nullptr;
        EXPECT_TRUE(view && view->isA(&SourceViewCls));
        return view;
    }
    // The line's text as the list shows it.
    static std::string lineText(SourceView *v, int index)
    {
        GString *g = v->list->getline(index);
        if (!g)
            return "<none>";
        char *c = g->chstr();
        std::string s = c;
        delete[] c;
        return s;
    }
    // The bounds of list position `pos` as Motif lays the list out.
    static bool rowBounds(SourceView *v, int pos, Position *x, Position *y, Dimension *w, Dimension *h)
    {
        return XmListPosToBounds(v->list->list(), pos, x, y, w, h);
    }
    // The right button on a list position, then a drag to the pop-up's
    // item and its release, as a user picks from a pop-up menu.
    void popupChoose(SourceView *v, int pos, int item)
    {
        Position x, y, sx, sy;
        Dimension w, h;
        ASSERT_TRUE(rowBounds(v, pos, &x, &y, &w, &h)) << "position " << pos << " not in view";
        XtTranslateCoords(v->list->list(), Position(x + 40), Position(y + h / 2), &sx, &sy);
        xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " mousedown 3");
        VMenuItem *it = v->drawing_area->menus->menu(SourceView::kPopupMenu)->item(item);
        ASSERT_NE(it, nullptr);
        ASSERT_TRUE(waitFor([&] { return it->widget() && viewable(it->widget()); })) << "no pop-up";
        Widget iw = it->widget();
        XtTranslateCoords(iw, Position(iw->core.width / 2), Position(iw->core.height / 2), &sx, &sy);
        xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy));
        // the motion handled (the item armed) before the release chooses it
        ASSERT_TRUE(waitFor(caughtUp));
        xdo("mouseup 3");
    }
    // A left click on a list position, `dx` pixels into its row.
    void clickRow(SourceView *v, int pos, int dx)
    {
        Position x, y, sx, sy;
        Dimension w, h;
        ASSERT_TRUE(rowBounds(v, pos, &x, &y, &w, &h)) << "position " << pos << " not in view";
        XtTranslateCoords(v->list->list(), Position(x + dx), Position(y + h / 2), &sx, &sy);
        xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " sleep 0.05 click 1");
    }
    // The engine's line stop points of shape.cc by line.
    std::map<int, int> engineStops()
    {
        std::map<int, int> out;
        ApdSources *s = db_->ApdGetSourceBreakPoints();
        for (int i = 0; s && i < s->count(); ++i)
            if (s->source(i)->fileid() == shape_id_)
                out[s->source(i)->line()] = s->source(i)->set();
        delete s;
        return out;
    }
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(nullptr);
    API *api_ = nullptr;
    ApplicationDatabase *db_ = nullptr;
    std::string shape_cc_;
    long long shape_id_ = 0;
};

TEST_F(SourceViewGui, AFileShownAtALine)
{
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->viewfile(shape_id_, shape_cc_.c_str(), 7), 1);
    ASSERT_TRUE(waitFor([&] { return viewable(v->list->list()); }));
    waitFor(caughtUp);
    // One list line per source line, behind five blank marker columns.
    std::vector<std::string> want = fileLines(shape_cc_);
    ASSERT_EQ(v->list->count(), int(want.size()));
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(lineText(v, int(i)), "     " + want[i]) << "line " << i + 1;
    EXPECT_NE(v->status_text().find("line 7 of " + std::to_string(want.size())), std::string::npos)
        << v->status_text();
    EXPECT_NE(v->status_text().find(shape_cc_), std::string::npos);

    // Line 7 is the one selected: on the screen its row has the list's
    // selection colour and line 3's row does not.
    int *positions = nullptr, n = 0;
    ASSERT_TRUE(XmListGetSelectedPos(v->list->list(), &positions, &n));
    ASSERT_EQ(n, 1);
    EXPECT_EQ(positions[0], 7);
    XtFree(reinterpret_cast<char *>(positions));
    Position x, y;
    Dimension w, h;
    ASSERT_TRUE(rowBounds(v, 7, &x, &y, &w, &h));
    unsigned long selected = pixelAt(v->list->list(), x + 8, y + h / 2);
    ASSERT_TRUE(rowBounds(v, 3, &x, &y, &w, &h));
    unsigned long plain = pixelAt(v->list->list(), x + 8, y + h / 2);
    Pixel background = 0, select = 0;
    XtVaGetValues(v->list->list(), XmNbackground, &background, XmNselectColor, &select, nullptr);
    EXPECT_NE(selected, plain);
    EXPECT_EQ(plain, background & 0xffffff);
    shot("sourceview");

    // Another line of the same file: not read again, the new line
    // selected; a position of id -1 empties the list and the status.
    v->viewfile(shape_id_, shape_cc_.c_str(), 3);
    ASSERT_TRUE(XmListGetSelectedPos(v->list->list(), &positions, &n));
    EXPECT_EQ(positions[0], 3);
    XtFree(reinterpret_cast<char *>(positions));
    v->clear();
    EXPECT_EQ(v->list->count(), 0);
    EXPECT_EQ(v->status_text(), "");
    EXPECT_FALSE(v->file_shown());
}

TEST_F(SourceViewGui, ALineStopPointFromThePopupListedByTheEngineAndSaved)
{
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->viewfile(shape_id_, shape_cc_.c_str(), 1), 1);
    ASSERT_TRUE(waitFor([&] { return viewable(v->list->list()); }));
    waitFor(caughtUp);
    ASSERT_EQ(engineStops(), (std::map<int, int>{}));

    // A click left of line 5's text, in the marker columns, sets a stop
    // point on Shape::area's line: "$" in the first column once the engine
    // confirms. A click on the text itself only selects the line.
    clickRow(v, 6, 60);
    ASSERT_TRUE(waitFor([&] { return v->list->selectedIndex() == 5; }));
    waitFor(caughtUp);
    EXPECT_EQ(engineStops(), (std::map<int, int>{}));
    // Two clicks within the toolkit's multi-click time make a double click;
    // the user's next, separate click comes later. Nothing on the screen
    // tells that this time has passed: the one wait here on the clock.
    settle(int(XtGetMultiClickTime(notifier.display())) + 50);
    clickRow(v, 5, 3);
    ASSERT_TRUE(waitFor([&] { return v->is_breakpoint_on_line(4); })) << faultLog();
    EXPECT_EQ(lineText(v, 4).substr(0, 5), "$    ");
    EXPECT_EQ(lineText(v, 3).substr(0, 5), "     ");
    EXPECT_EQ(engineStops(), (std::map<int, int>{{5, 1}}));
    waitFor(caughtUp);
    shot("sourceview-stop-point");

    // The file read afresh (another file shown between): the "$" is drawn
    // in line 5's row, in the first column, and not in the rows around it.
    auto dollarIn = [&](int pos) {
        Position x, y;
        Dimension w, h;
        if (!rowBounds(v, pos, &x, &y, &w, &h))
            return false;
        // The first marker column: a letter wide from the row's left.
        return inkIn(v->list->list(), x, y + 1, 10, h - 2);
    };
    auto readAgain = [&] {
        ApdFiles *files = db_->ApdGetFiles("*");
        ASSERT_NE(files, nullptr);
        long long other = 0;
        std::string otherName;
        for (int i = 0; i < files->count() && !other; ++i)
            if (files->file(i).id() != shape_id_ && files->file(i)->name()) {
                other = files->file(i).id();
                otherName = files->file(i)->name();
            }
        delete files;
        ASSERT_NE(other, 0);
        ASSERT_EQ(v->viewfile(other, otherName.c_str(), 1), 1);
        ASSERT_EQ(v->viewfile(shape_id_, shape_cc_.c_str(), 1), 1);
    };
    ASSERT_NO_FATAL_FAILURE(readAgain());
    ASSERT_TRUE(waitFor([&] { return dollarIn(5); }, 5000)) << "no \"$\" drawn on line 5 after reading the file";
    EXPECT_FALSE(dollarIn(6)) << "a \"$\" on line 6";
    EXPECT_FALSE(dollarIn(4)) << "a \"$\" on line 4";
    EXPECT_TRUE(v->is_breakpoint_on_line(4));
    shot("sourceview-stop-point-read");

    // Filtering cleared everywhere (the activity set's Clear): the mark goes
    // from the screen.
    mgr_->clear_all_filtering();
    EXPECT_TRUE(waitFor([&] { return !dollarIn(5); }, 5000)) << "the \"$\" stays after clearing the filtering";
    EXPECT_FALSE(v->is_breakpoint_on_line(4));
    // The engine's record is still there: shown again when the file is read.
    EXPECT_EQ(engineStops(), (std::map<int, int>{{5, 1}}));
    ASSERT_NO_FATAL_FAILURE(readAgain());
    ASSERT_TRUE(waitFor([&] { return dollarIn(5); }, 5000));

    // Kept in a filter database the engine saves.
    std::string fdb = home_.file("stops.fdb");
    ASSERT_NE(db_->FdbSaveAs(fdb.c_str()), 0) << faultLog();
    std::string saved = slurp(fdb);
    EXPECT_NE(saved.find("shape.cc"), std::string::npos) << saved;

    // The same click on a "$" line clears it.
    clickRow(v, 5, 3);
    ASSERT_TRUE(waitFor([&] { return !v->is_breakpoint_on_line(4); }));
    EXPECT_EQ(engineStops(), (std::map<int, int>{}));

    // A line without code: the pop-up's items are all off.
    Position x, y, sx, sy;
    Dimension w, h;
    ASSERT_TRUE(rowBounds(v, 1, &x, &y, &w, &h));
    XtTranslateCoords(v->list->list(), Position(x + 40), Position(y + h / 2), &sx, &sy);
    xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " mousedown 3");
    VizoPopupMenu *popup = v->drawing_area->menus->menu(SourceView::kPopupMenu);
    ASSERT_TRUE(waitFor([&] { return popup->item(0)->widget() && viewable(popup->item(0)->widget()); }));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(popup->enabled(i)) << "item " << i;
    shot("sourceview-popup-no-code");
    xdo("mouseup 3");
    waitFor(caughtUp);
}

TEST_F(SourceViewGui, AConditionalStopPointThroughItsDialog)
{
    SourceView *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->viewfile(shape_id_, shape_cc_.c_str(), 8), 1);
    ASSERT_TRUE(waitFor([&] { return viewable(v->list->list()); }));
    waitFor(caughtUp);

    // The dialog is driven by real typing and clicks once it is up.
    CondBpDialog *dialog = nullptr;
    int runs = 0;   // dialogs run to their end
    std::vector<std::string> seen;   // what the dialog offered: condition, count
    v->run_dialog = [&](CondBpDialog *d) {
        dialog = d;
        seen = {d->condition_line->getText(), d->count_line->getText(), d->break_box->isChecked() ? "1" : "0",
                d->log_box->isChecked() ? "1" : "0"};
        d->report_refusals = false;
        d->modal();
        dialog = nullptr;
        ++runs;
    };
    // The pop-up's conditional command on a list index. (The pop-up offers
    // it only on lines the program's line table holds code for; a project
    // without a program has no line table, so the command is run as the
    // pop-up item runs it.)
    auto conditional = [&](SourceView *view, int index) {
        After later(10, [view, index] {
            view->set_popup_line(index);
            view->set_conditional_break_on_line();
        });
        int before = runs;
        ASSERT_TRUE(waitFor([&] { return runs > before; }, 30000)) << "the dialog did not end";
    };
    auto drive = [&](const std::string &condition, const std::string &count) {
        auto done = std::make_shared<bool>(false);
        return std::make_unique<Every>(100, [&, done, condition, count] {
            if (*done || !dialog || !viewable(dialog->ok_button->widget()))
                return;
            *done = true;
            click(dialog->condition_line->widget());
            xdo("key End");
            xdo("key --repeat 30 BackSpace");
            xdo("type --delay 5 '" + condition + "'");
            click(dialog->count_line->widget());
            xdo("key End");
            xdo("key --repeat 6 BackSpace");
            xdo("type --delay 5 '" + count + "'");
            waitFor(caughtUp);
            shot("sourceview-conditional-dialog");
            click(dialog->ok_button->widget());
        });
    };
    {
        auto d = drive("side > 2", "3");
        conditional(v, 7);
        ASSERT_TRUE(waitFor([&] { return v->is_breakpoint_on_line(7); }, 30000)) << faultLog();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", "1", "1", "0"})) << "a new stop point's defaults";
    const LineStop *s = v->line_stop(8);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->condition, "side > 2");
    EXPECT_EQ(s->count, 3);
    ApdSources *stops = db_->ApdGetSourceBreakPoints();
    ASSERT_NE(stops, nullptr);
    ASSERT_EQ(stops->count(), 1);
    EXPECT_EQ(stops->source(0)->line(), 8);
    EXPECT_EQ(stops->source(0)->break_count(), 3);
    ASSERT_NE(stops->source(0)->condition(), nullptr);
    EXPECT_STREQ(stops->source(0)->condition()->text(), "side > 2");
    delete stops;

    // Changed: the dialog offers the stored values, and the engine's
    // record takes the new ones; the marker stays.
    {
        auto d = drive("side > 9", "4");
        conditional(v, 7);
        ASSERT_TRUE(waitFor([&] { return v->line_stop(8) && v->line_stop(8)->count == 4; }, 30000)) << faultLog();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"side > 2", "3", "1", "0"}));
    EXPECT_TRUE(v->is_breakpoint_on_line(7));
    stops = db_->ApdGetSourceBreakPoints();
    ASSERT_NE(stops, nullptr);
    ASSERT_EQ(stops->count(), 1);
    EXPECT_EQ(stops->source(0)->break_count(), 4);
    EXPECT_STREQ(stops->source(0)->condition() ? stops->source(0)->condition()->text() : "", "side > 9");
    delete stops;
}

// Other windows show a source place through the display manager: a file
// view of its own (the "ssrcview" menus, only the remove-all button), at
// the line; the Class View's Source item on a class opens one at the
// class's place as the engine knows it; a file that cannot be read opens
// none; the window manager's close takes the view away.
TEST_F(SourceViewGui, OtherWindowsShowASourcePlace)
{
    ASSERT_TRUE(mgr_->showfile(shape_cc_.c_str(), 8));
    ASSERT_EQ(SourceView::open_views().size(), 1u);
    SourceView *f = SourceView::open_views()[0];
    EXPECT_EQ(f->active, 0);
    EXPECT_EQ(f->shown_line(), 8);
    EXPECT_EQ(f->shown_file_id(), shape_id_);
    EXPECT_EQ(f->status_text(), shape_cc_);
    ASSERT_TRUE(waitFor([&] { return viewable(f->list->list()); }));
    EXPECT_EQ(lineText(f, 7), "     int Square::area() const { return side * side; }");
    EXPECT_NE(f->tool_bar->button("SVRmBpsBtn"), nullptr);
    EXPECT_EQ(f->tool_bar->button("SVStepBtn"), nullptr);
    VizoMenuCollection *m = f->drawing_area->menus;
    ASSERT_NE(m->menu(SourceView::kDismissMenu), nullptr);
    EXPECT_STREQ(m->menu(SourceView::kDismissMenu)->item(5)->label(), "Close");
    EXPECT_EQ(m->menu(SourceView::kOptionsMenu), nullptr) << "no run options in a file view";
    waitFor(caughtUp);
    shot("sourceview-file-view");

    // (Without the program's error handler no warning box opens: the
    // fault log tells.)
    EXPECT_FALSE(mgr_->showfile(home_.file("missing.cc").c_str(), 3));
    EXPECT_EQ(SourceView::open_views().size(), 1u);
    EXPECT_NE(faultLog().find("missing.cc"), std::string::npos);

    // The Class View's Source item on Square.
    register_class_view();
    DisplayView *cv = mgr_->open(kViewClass);
    ASSERT_NE(cv, nullptr);
    auto *classes = static_cast<AppClassView *>(cv->window());
    classes->current_class = classes->canvas->lattice()->find("Square");
    ASSERT_NE(classes->current_class, nullptr);
    VObject none;
    EXPECT_EQ(classes->m_source(none), 1) << faultLog();
    ASSERT_EQ(SourceView::open_views().size(), 2u);
    SourceView *s = SourceView::open_views()[1];
    // Where the class is, as the file says: the line of "class Square".
    std::string header = celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.h";
    std::vector<std::string> lines = fileLines(header);
    int want = 0;
    for (size_t i = 0; i < lines.size() && !want; ++i)
        if (lines[i].find("class Square") != std::string::npos)
            want = int(i) + 1;
    ASSERT_NE(want, 0);
    EXPECT_EQ(s->shown_file(), header);
    EXPECT_EQ(s->shown_line(), want);
    ASSERT_TRUE(waitFor([&] { return viewable(s->list->list()); }));
    waitFor(caughtUp);
    EXPECT_EQ(classes->canvas->fileviews().size(), 1u) << "the canvas keeps its source views";

    // Source on a second class: a view of its own, 10 pixels right of and
    // below the first.
    classes->current_class = classes->canvas->lattice()->find("Shape");
    ASSERT_NE(classes->current_class, nullptr);
    EXPECT_EQ(classes->m_source(none), 1) << faultLog();
    ASSERT_EQ(SourceView::open_views().size(), 3u);
    SourceView *next = SourceView::open_views()[2];
    ASSERT_TRUE(waitFor([&] { return viewable(next->list->list()); }));
    waitFor(caughtUp);
    int x1, y1, w1, h1, x2, y2, w2, h2;
    s->getsize(&x1, &y1, &w1, &h1);
    next->getsize(&x2, &y2, &w2, &h2);
    EXPECT_NEAR(x2 - x1, 10, 3);
    EXPECT_NEAR(y2 - y1, 10, 3);
    EXPECT_EQ(classes->canvas->fileviews().size(), 2u);

    // Closed by the window manager: gone; the Class View's views go with
    // the Class View.
    wmClose(f->outer());
    ASSERT_TRUE(waitFor([&] { return SourceView::open_views().size() == 2; }));
    EXPECT_EQ(SourceView::open_views()[0], s);
    mgr_->view_exit(cv);
    ASSERT_TRUE(waitFor([&] { return SourceView::open_views().empty(); }));
}

}  // namespace
