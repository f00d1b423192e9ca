// The Display menu's six project views on the real main window, with
// recording views registered in the display manager: each entry and each
// tool-bar button toggles its view, the entry's check mark, the button's
// pressed picture and its flag agree after every step; a view closed from
// its own window, and every view when the project closes, unchecks its
// entry and raises its button.
#include "kitgui.h"

#include "navmain/mainview.h"
#include "navmain/ruduvoz.h"

#include <appdb/appdb.h>
#include <navbase/gtables.h>
#include <navbase/profile.h>
#include <navdisplay/displaymgr.h>
#include <navdisplay/vizodisplay.h>
#include <navfilters/filterreport.h>
#include <navviews/menus.h>
#include <navwidgets/cbars.h>
#include <navwidgets/listbox.h>
#include <navwidgets/lribbon.h>
#include <navwidgets/pleasewait.h>
#include <prefs/preferences.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <Xm/RowColumn.h>

#include <map>
#include <memory>

using namespace kitgui;

namespace {

std::map<DisplayViewKind, int> opened, deleted;
std::map<DisplayViewKind, DisplayViewRequest> asked;

class RecordingView : public DisplayView {
public:
    explicit RecordingView(DisplayViewKind kind) : kind_(kind)
    {
        win.operator()(VFrame(40 + 30 * kind, 300, 260, 120), StyleCaption | StyleSizable);
        win.setTitle(display_view_kind(kind).name);
        win.show();
    }
    ~RecordingView() override { ++deleted[kind_]; }
    VWindow *window() override { return &win; }
    VAppView win{false};

private:
    DisplayViewKind kind_;
};

// What the screen shows at a point (the root window with everything on
// it): black where no window is.
unsigned long screen_pixel(int x, int y)
{
    Display *d = notifier.display();
    XImage *img = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = img ? XGetPixel(img, 0, 0) : ~0ul;
    if (img)
        XDestroyImage(img);
    return p;
}

// A point inside the class browser's and the call tree's frames.
constexpr int kProbeX = 250, kProbeY = 370;

template <DisplayViewKind K>
DisplayView *make_view(DisplayMgr &, const DisplayViewRequest &request)
{
    ++opened[K];
    asked[K] = request;
    return new RecordingView(K);
}

struct Entry {
    const char *name;
    int entry;
    DisplayViewKind kind;
    int flag;
    const char *button;
    long (MainView::*menu)(VObject &);
    long (MainControl::*toolbar)(VObject &);
    long (MainControl::*raise)(VObject &);
    DisplayViewFactory factory;
};

const Entry kEntries[] = {
    {"class list", 0, kViewClassList, MainControl::ClassList, "ClassListBtn", &MainView::class_list,
     &MainControl::classList, &MainControl::raiseClassList, make_view<kViewClassList>},
    {"class browser", 1, kViewClass, MainControl::ClassView, "ClassViewBtn", &MainView::class_browser,
     &MainControl::classBrowser, &MainControl::raiseClassDisplay, make_view<kViewClass>},
    {"function list", 2, kViewFunctionList, MainControl::FunctionList, "FuncBtn", &MainView::function_list,
     &MainControl::functionList, &MainControl::raiseFunctionList, make_view<kViewFunctionList>},
    {"call tree", 3, kViewCallTree, MainControl::FunctionTree, "FuncTreeBtn", &MainView::function_calltree,
     &MainControl::functionCalltree, &MainControl::raiseFunctionCallTree, make_view<kViewCallTree>},
    {"module list", 4, kViewModuleList, MainControl::ModuleList, "ModuleListBtn", &MainView::module_list,
     &MainControl::moduleList, &MainControl::raiseModuleList, make_view<kViewModuleList>},
    {"file list", 5, kViewFileList, MainControl::FileList, "FilesBtn", &MainView::file_list,
     &MainControl::fileList, &MainControl::raiseFileList, make_view<kViewFileList>},
};

class ViewToggles : public KitGui {
protected:
    void TearDown() override
    {
        for (const Entry &e : kEntries)
            DisplayMgr::register_view(e.kind, nullptr);
        DisplayMgr::register_view(kViewClusterList, nullptr);
        DisplayMgr::register_view(kViewMessages, nullptr);
        delete displaymgr;
        displaymgr = nullptr;
        delete main;
        if (ApplicationDatabase::ApplBase())
            ApplicationDatabase::DestroyApplicationDatabase();
        if (profile >= 0)
            FreeProfile(profile);
        free(inifile);
        inifile = nullptr;
        KitGui::TearDown();
    }
    // Entry, flag, button and display manager tell the same story.
    void expect_state(const Entry &e, bool open, const char *when)
    {
        SCOPED_TRACE(std::string(e.name) + ", " + when);
        EXPECT_EQ(main->menus->checked(1, e.entry), open ? 1 : 0);
        EXPECT_EQ(main->main_control->down[e.flag], open ? 1 : 0);
        LToolBarButton *b = main->control_bars->toolbar->button(e.button);
        ASSERT_TRUE(b && b->button);
        EXPECT_EQ(b->button->startSequence(), open ? 1 : 0);
        EXPECT_EQ(displaymgr->count(e.kind), open ? 1 : 0);
    }
    // The main window on a fresh display with its own profile.
    void open_main()
    {
        start();
        ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
        inifile = strdup(profile_dir.file("rc").c_str());
        profile = CreateProfile(inifile, "test");
        set_motif_resource(0);
        main = new MainView(nullptr);
        main->show();
    }
    TempDir profile_dir;
    MainView *main = nullptr;
    int profile = -1;
};

TEST_F(ViewToggles, MenuAndToolBarToggleTheSixViews)
{
    ASSERT_NO_FATAL_FAILURE(open_main());
    for (const Entry &e : kEntries)
        DisplayMgr::register_view(e.kind, e.factory);
    for (const Entry &e : kEntries)
        EXPECT_EQ(main->menus->enabled(1, e.entry), 0) << e.name << ": no project yet";
    main->opened_project(1);
    for (const Entry &e : kEntries)
        EXPECT_EQ(main->menus->enabled(1, e.entry), 1) << e.name;

    for (const Entry &e : kEntries) {
        opened.clear();
        deleted.clear();
        // A closed view's raise finds nothing to raise and opens nothing.
        (main->main_control->*e.raise)(*main);
        expect_state(e, false, "raised while closed");
        (main->*e.menu)(*main);
        expect_state(e, true, "opened from the menu");
        EXPECT_EQ(opened[e.kind], 1);
        (main->main_control->*e.raise)(*main);
        expect_state(e, true, "raised");
        (main->main_control->*e.toolbar)(*main);
        expect_state(e, false, "closed from the tool bar");
        EXPECT_EQ(deleted[e.kind], 1);
        (main->main_control->*e.toolbar)(*main);
        expect_state(e, true, "opened from the tool bar");
        EXPECT_EQ(opened[e.kind], 2);
        (main->*e.menu)(*main);
        expect_state(e, false, "closed from the menu");
        EXPECT_EQ(deleted[e.kind], 2);
    }
    // The function list asks for every function; the call tree for none.
    ASSERT_NE(asked[kViewFunctionList].pattern, nullptr);
    EXPECT_STREQ(asked[kViewFunctionList].pattern, "");
    ASSERT_NE(asked[kViewCallTree].subject, nullptr);
    EXPECT_EQ(*static_cast<long long *>(asked[kViewCallTree].subject), -1);

    // A view closed from its own window comes back through the toggle.
    for (const Entry &e : kEntries) {
        (main->*e.menu)(*main);
        DisplayView *v = displaymgr->view(e.kind, 0);
        ASSERT_NE(v, nullptr) << e.name;
        displaymgr->view_exit(v);
        expect_state(e, false, "closed from its own window");
    }

    // All six open, then the project's views go with the project; the
    // screen shows their windows, then the bare root again.
    unsigned long black = BlackPixel(notifier.display(), DefaultScreen(notifier.display()));
    EXPECT_TRUE(waitFor([&] { return screen_pixel(kProbeX, kProbeY) == black; })) << "no view on the screen yet";
    for (const Entry &e : kEntries)
        (main->*e.menu)(*main);
    EXPECT_TRUE(waitFor([&] { return screen_pixel(kProbeX, kProbeY) != black; })) << "the views are shown";
    shot("ruduvoz-six-views-open");
    for (const Entry &e : kEntries)
        expect_state(e, true, "all open");
    displaymgr->unload();
    for (const Entry &e : kEntries)
        expect_state(e, false, "project closed");
    EXPECT_TRUE(waitFor([&] { return screen_pixel(kProbeX, kProbeY) == black; })) << "the views are gone";
    shot("ruduvoz-six-views-closed");
}

// The cluster list has a Display menu entry and no button: the entry opens
// it, ticks, and a close from its own window unticks it; a second choice
// of the entry closes it.
// A new main window forgets the largest picture met before it, and its
// control bars are built with the standard fonts.
TEST_F(ViewToggles, ANewMainWindowResetsTheLargestPictureAndUsesStandardFonts)
{
    VizoDisplay::setLargestPicture(64, 48);
    ASSERT_NO_FATAL_FAILURE(open_main());
    int w = -1, h = -1;
    VizoDisplay::largestPicture(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(main->large_fonts(), 0);
    main->control_bars->large_fonts = 1;
    EXPECT_EQ(main->large_fonts(), 1);
    main->control_bars->large_fonts = 0;
    VizoDisplay::setLargestPicture(10, 20);
    main->reset_maximum_bitmap_size();
    VizoDisplay::largestPicture(&w, &h);
    EXPECT_EQ(w + h, 0);
}

TEST_F(ViewToggles, TheClusterListEntryOpensAndClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(open_main());
    DisplayMgr::register_view(kViewClusterList, make_view<kViewClusterList>);
    main->opened_project(1);
    const int entry = 7;   // after the Cluster View's
    EXPECT_STREQ(main->menus->menu(1)->item(entry)->label(), "Cluster List");
    opened.clear();
    main->cluster_list(*main);
    EXPECT_EQ(displaymgr->count(kViewClusterList), 1);
    EXPECT_EQ(main->menus->checked(1, entry), 1);
    EXPECT_EQ(main->main_control->down[MainControl::ClusterList], 1);
    displaymgr->view_exit(displaymgr->view(kViewClusterList));
    EXPECT_EQ(displaymgr->count(kViewClusterList), 0);
    EXPECT_EQ(main->menus->checked(1, entry), 0);
    main->cluster_list(*main);
    main->cluster_list(*main);
    EXPECT_EQ(displaymgr->count(kViewClusterList), 0);
    EXPECT_EQ(main->main_control->down[MainControl::ClusterList], 0);
    EXPECT_EQ(opened[kViewClusterList], 2);
}

// Whom the wait dialog's abort button calls.
struct AbortCounter : VObject {
    int hits = 0;
    long hit(VObject &)
    {
        ++hits;
        return 0;
    }
};

// The please-wait dialog the main window lends: centred on the screen,
// its dots growing with each tick, its abort button calling the client,
// replaced by a new start and gone at its end; ticks and ends with none
// open do nothing.
TEST_F(ViewToggles, WaitDialogStartTickAbortEnd)
{
    ASSERT_NO_FATAL_FAILURE(open_main());
    unsigned long black = BlackPixel(notifier.display(), DefaultScreen(notifier.display()));
    // Inside the centred 200 by 200 dialog, clear of its text and button.
    const int cx = 1280 / 2 - 80, cy = 1024 / 2 + 85;
    main->tick_WaitDialog();
    main->end_WaitDialog();
    EXPECT_EQ(main->wait_dialog, nullptr);
    EXPECT_TRUE(waitFor([&] { return screen_pixel(cx, cy) == black; })) << "nothing in the middle yet";

    AbortCounter abort;
    main->start_WaitDialog("Parsing", &abort, static_cast<method>(&AbortCounter::hit), "Abort");
    ASSERT_NE(main->wait_dialog, nullptr);
    EXPECT_TRUE(waitFor([&] { return screen_pixel(cx, cy) != black; })) << "the dialog in the middle of the screen";
    int dots = main->wait_dialog->dotCount();
    main->tick_WaitDialog();
    EXPECT_EQ(main->wait_dialog->dotCount(), dots + 1);
    shot("ruduvoz-wait-dialog");
    ASSERT_NE(main->wait_dialog->cancelButton(), nullptr);
    click(main->wait_dialog->cancelButton()->widget());
    EXPECT_TRUE(waitFor([&] { return abort.hits == 1; })) << "the abort button calls the client";

    // A second start replaces the first; without an abort it has no button.
    main->start_WaitDialog("Loading", nullptr, nullptr, nullptr);
    ASSERT_NE(main->wait_dialog, nullptr);
    EXPECT_EQ(main->wait_dialog->cancelButton(), nullptr);
    main->end_WaitDialog();
    EXPECT_EQ(main->wait_dialog, nullptr);
    EXPECT_TRUE(waitFor([&] { return screen_pixel(cx, cy) == black; })) << "the dialog is gone";
    main->end_WaitDialog();
}

// The engine's "loaded" already waiting on its connection when the wait
// dialog for the parse starts (a small project on a fast engine): it runs
// only once the dialog is the main window's, so the end it brings takes
// that dialog down with its picture rather than leaving it up, painting
// with a picture the end has freed.
TEST_F(ViewToggles, WaitDialogEndedByAReplyAlreadyWaitingAtItsStart)
{
    ASSERT_NO_FATAL_FAILURE(open_main());
    unsigned long black = BlackPixel(notifier.display(), DefaultScreen(notifier.display()));
    const int cx = 1280 / 2 - 80, cy = 1024 / 2 + 85;
    // The reply: a byte on a pipe the toolkit watches, as it watches the
    // engine's socket. Removed with the pipe also when the test fails.
    struct Reply {
        MainView *main = nullptr;
        int fds[2] = {-1, -1};
        XtInputId id = 0;
        int handled = 0;
        ~Reply()
        {
            if (id)
                XtRemoveInput(id);
            for (int fd : fds)
                if (fd >= 0)
                    close(fd);
        }
    } reply;
    reply.main = main;
    ASSERT_EQ(pipe(reply.fds), 0);
    reply.id = XtAppAddInput(
        notifier.appContext(), reply.fds[0], XtPointer(XtInputReadMask),
        [](XtPointer data, int *, XtInputId *) {
            Reply *r = static_cast<Reply *>(data);
            char byte;
            if (read(r->fds[0], &byte, 1) != 1)
                return;
            XtRemoveInput(r->id);
            r->id = 0;
            ++r->handled;
            r->main->opened_project(1);
        },
        &reply);
    ASSERT_EQ(write(reply.fds[1], "l", 1), 1);

    main->start_WaitDialog("Parsing", main, static_cast<method>(&MainView::abort_opening_project), "Abort");
    EXPECT_EQ(reply.handled, 0) << "the reply ran while the dialog was being made";
    ASSERT_TRUE(waitFor([&] { return reply.handled == 1; }));
    EXPECT_EQ(main->wait_dialog, nullptr) << "the dialog outlived the end of its wait";
    EXPECT_TRUE(waitFor([&] { return screen_pixel(cx, cy) == black; })) << "the dialog is gone";
    main->end_WaitDialog();
}

}  // namespace

namespace {

// The Cluster View's entry, which has no tool-bar button: the menu opens
// and closes it with its tick, and a view closed from its own window
// unticks it.
TEST_F(ViewToggles, TheClusterViewEntryOpensAndClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(open_main());
    DisplayMgr::register_view(kViewCluster, make_view<kViewCluster>);
    main->opened_project(1);
    EXPECT_EQ(main->menus->enabled(1, 6), 1);
    EXPECT_STREQ(main->menus->menu(1)->item(6)->label(), "Cluster View");
    opened.clear();
    deleted.clear();
    main->cluster_view(*main);
    EXPECT_EQ(main->menus->checked(1, 6), 1);
    EXPECT_EQ(displaymgr->count(kViewCluster), 1);
    EXPECT_EQ(opened[kViewCluster], 1);
    displaymgr->view_exit(displaymgr->view(kViewCluster, 0));
    EXPECT_EQ(main->menus->checked(1, 6), 0);
    EXPECT_EQ(displaymgr->count(kViewCluster), 0);
    EXPECT_EQ(deleted[kViewCluster], 1);
    main->cluster_view(*main);
    main->cluster_view(*main);
    EXPECT_EQ(main->menus->checked(1, 6), 0);
    EXPECT_EQ(opened[kViewCluster], 2);
    EXPECT_EQ(deleted[kViewCluster], 2);
    DisplayMgr::register_view(kViewCluster, nullptr);
}

// The per-thread stack views of the Display menu open through the display
// manager (without a started program, one view for no thread); File
// offers the thread settings.
TEST_F(ViewToggles, TheStackViewEntryOpensAStackView)
{
    ASSERT_NO_FATAL_FAILURE(open_main());
    DisplayMgr::register_view(kViewStack, make_view<kViewStack>);
    EXPECT_STREQ(main->menus->menu(1)->item(8)->label(), "Stack View");
    EXPECT_STREQ(main->menus->menu(1)->item(9)->label(), "Full Stack View");
    EXPECT_STREQ(main->menus->menu(0)->item(9)->label(), "Threads...");
    opened.clear();
    main->stack_view(*main);
    EXPECT_EQ(opened[kViewStack], 1);
    EXPECT_EQ(displaymgr->count(kViewStack), 1);
    DisplayMgr::register_view(kViewStack, nullptr);
}

// Display, Message View, clicked as a user does: the display manager
// opens the message view (one for every thread while no program runs).
TEST_F(ViewToggles, TheMessageViewEntryOpensAMessageView)
{
    ASSERT_NO_FATAL_FAILURE(open_main());
    DisplayMgr::register_view(kViewMessages, make_view<kViewMessages>);
    ASSERT_NE(main->menus->menu(1)->item(10), nullptr);
    EXPECT_STREQ(main->menus->menu(1)->item(10)->label(), "Message View");
    EXPECT_EQ(main->menus->enabled(1, 10), 0) << "no project yet";
    main->opened_project(1);
    EXPECT_EQ(main->menus->enabled(1, 10), 1);
    opened.clear();
    Widget pulldown = main->menus->menu(1)->menu()->widget(), *cascades = nullptr;
    Cardinal n = 0;
    ASSERT_NE(pulldown, nullptr);
    XtVaGetValues(pulldown, XmNpostFromList, &cascades, XmNpostFromCount, &n, NULL);
    ASSERT_GE(n, 1u) << "the Display menu on the bar";
    click(cascades[0]);
    Widget item = main->menus->menu(1)->item(10)->widget();
    ASSERT_TRUE(waitFor([&] { return viewable(item); })) << "the Display menu";
    shot("main-display-menu-message-view");
    click(item);
    ASSERT_TRUE(waitFor([&] { return opened[kViewMessages] == 1; })) << "a message view asked for";
    EXPECT_EQ(displaymgr->count(kViewMessages), 1);
    EXPECT_EQ(asked[kViewMessages].thread, nullptr) << "no program: the view of every thread";
}

// Display, Filter Files and Activity Set, clicked as a user does: the real
// windows open through the display manager and tick their entries; the
// Filter Files window is only hidden by its switch (and shown again, the
// same window), the report is deleted; a report closed from its own window
// unticks its entry.
TEST_F(ViewToggles, TheFilterEntriesOpenTheFilterFilesWindowAndTheReport)
{
    ASSERT_NO_FATAL_FAILURE(open_main());
    main->opened_project(1);
    VizoPopupMenu *display = main->menus->menu(1);
    ASSERT_NE(display->item(11), nullptr);
    EXPECT_STREQ(display->item(11)->label(), "Filter Files");
    EXPECT_STREQ(display->item(12)->label(), "Activity Set");
    Widget pulldown = display->menu()->widget(), *cascades = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNpostFromList, &cascades, XmNpostFromCount, &n, NULL);
    ASSERT_GE(n, 1u);
    auto choose = [&](int entry) {
        click(cascades[0]);
        Widget item = display->item(entry)->widget();
        ASSERT_TRUE(waitFor([&] { return viewable(item); })) << "the Display menu";
        click(item);
        waitFor([&] { return !viewable(item) && caughtUp(); });
    };

    choose(11);
    ASSERT_TRUE(waitFor([&] { return displaymgr->count(kViewFilter) == 1; })) << faultLog();
    VWindow *files = displaymgr->view(kViewFilter)->window();
    ASSERT_TRUE(waitFor([&] { return viewable(files->outer()); }));
    EXPECT_EQ(main->menus->checked(1, 11), 1);
    EXPECT_EQ(faultLog().find("not available"), std::string::npos) << faultLog();
    choose(11);
    EXPECT_TRUE(waitFor([&] { return !viewable(files->outer()); }));
    EXPECT_EQ(displaymgr->count(kViewFilter), 1) << "kept while hidden";
    EXPECT_EQ(main->menus->checked(1, 11), 0);
    choose(11);
    EXPECT_TRUE(waitFor([&] { return viewable(files->outer()); }));
    EXPECT_EQ(displaymgr->view(kViewFilter)->window(), files);

    choose(12);
    ASSERT_TRUE(waitFor([&] { return displaymgr->count(kViewFilterReport) == 1; }));
    EXPECT_EQ(main->menus->checked(1, 12), 1);
    shot("ruduvoz-filter-windows");
    choose(12);
    EXPECT_EQ(displaymgr->count(kViewFilterReport), 0);
    EXPECT_EQ(main->menus->checked(1, 12), 0);
    choose(12);
    ASSERT_EQ(displaymgr->count(kViewFilterReport), 1);
    displaymgr->view_exit(displaymgr->view(kViewFilterReport));
    EXPECT_EQ(displaymgr->count(kViewFilterReport), 0);
    EXPECT_EQ(main->menus->checked(1, 12), 0);
    EXPECT_EQ(main->main_control->down[MainControl::FilterReport], 0);
}

// The activity set's Clear, chosen in the report's Edit menu, goes through
// the main window: the engine options return to their defaults (an option
// turned on cleared, one turned off set again) and the preferences are
// saved in the user's profile.
TEST_F(ViewToggles, TheActivitySetsClearResetsTheEngineOptionsThroughTheMainWindow)
{
    ApplicationDatabase::CreateApplicationDatabase("QRK", 0, 0, 0, 0);
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ASSERT_NE(db, nullptr);
    ASSERT_NO_FATAL_FAILURE(open_main());
    main->opened_project(1);
    ASSERT_NE(db->config(), nullptr) << "read from the profile by the main window";
    *config_field(db->config(), "O_SBO") = 1;
    *config_field(db->config(), "O_SCF") = 0;
    main->save_preferences(0);
    auto saved = [&](const char *key) {
        std::unique_ptr<ApplicationConfig> c(Preferences::get_config(inifile));
        return c ? *config_field(c.get(), key) : -1;
    };
    ASSERT_EQ(saved("O_SBO"), 1);

    main->toggle_view(kViewFilterReport);
    ASSERT_EQ(displaymgr->count(kViewFilterReport), 1);
    auto *report = dynamic_cast<FilterReport *>(displaymgr->view(kViewFilterReport)->window());
    ASSERT_NE(report, nullptr);
    VizoPopupMenu *edit = report->drawing_area->menus->menu(kMenuEdit);
    ASSERT_TRUE(edit && edit->menu()->cascadeButton());
    click(edit->menu()->cascadeButton());
    ASSERT_TRUE(waitFor([&] { return viewable(edit->item(0)->widget()); })) << "the report's Edit menu";
    click(edit->item(0)->widget());
    ASSERT_TRUE(waitFor([&] { return *config_field(db->config(), "O_SBO") == 0; })) << "Clear";
    EXPECT_EQ(*config_field(db->config(), "O_SCF"), 1);
    EXPECT_EQ(saved("O_SBO"), 0) << "the preferences saved";
    EXPECT_EQ(saved("O_SCF"), 1);
    shot("ruduvoz-activity-set-cleared");
    displaymgr->view_exit(displaymgr->view(kViewFilterReport));
    delete main;
    main = nullptr;
    ApplicationDatabase::DestroyApplicationDatabase();
}

// Display, Ordered View, Creation Tree and Reference Tree, clicked as a
// user does: the display manager opens each object view once; asked
// again, it raises the one open instead of making a second.
TEST_F(ViewToggles, TheObjectViewEntriesOpenTheirViewsOnce)
{
    ASSERT_NO_FATAL_FAILURE(open_main());
    DisplayMgr::register_view(kViewOrdered, make_view<kViewOrdered>);
    DisplayMgr::register_view(kViewCreationTree, make_view<kViewCreationTree>);
    DisplayMgr::register_view(kViewFirstReference, make_view<kViewFirstReference>);
    main->opened_project(1);
    const struct {
        int item;
        const char *label;
        DisplayViewKind kind;
    } entries[] = {{15, "Ordered View", kViewOrdered},
                   {13, "Creation Tree", kViewCreationTree},
                   {14, "Reference Tree", kViewFirstReference}};
    Widget pulldown = main->menus->menu(1)->menu()->widget(), *cascades = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNpostFromList, &cascades, XmNpostFromCount, &n, NULL);
    ASSERT_GE(n, 1u);
    for (const auto &e : entries) {
        SCOPED_TRACE(e.label);
        ASSERT_NE(main->menus->menu(1)->item(e.item), nullptr);
        EXPECT_STREQ(main->menus->menu(1)->item(e.item)->label(), e.label);
        opened.clear();
        for (int time = 0; time < 2; ++time) {
            click(cascades[0]);
            Widget item = main->menus->menu(1)->item(e.item)->widget();
            ASSERT_TRUE(waitFor([&] { return viewable(item); }));
            click(item);
            ASSERT_TRUE(waitFor([&] { return !viewable(item); }));
            waitFor(caughtUp);
        }
        EXPECT_EQ(opened[e.kind], 1);
        EXPECT_EQ(displaymgr->count(e.kind), 1);
    }
    DisplayMgr::register_view(kViewOrdered, nullptr);
    DisplayMgr::register_view(kViewCreationTree, nullptr);
    DisplayMgr::register_view(kViewFirstReference, nullptr);
}

// The end of a replay (trigger 31) reaches the replay views through the
// main window, which then says so on its console.
TEST_F(ViewToggles, TheEndOfAReplayReachesTheReplayViewsThroughTheMainWindow)
{
    ApplicationDatabase::CreateApplicationDatabase("replay", 0, 0, 2000, 0);
    ASSERT_NO_FATAL_FAILURE(open_main());
    struct Replays : DisplayMgr::ReplayTarget {
        int ended = 0;
        void replayend() override { ++ended; }
    } replays;
    displaymgr->set_replay_target(&replays);
    ApplBase->callbacks().FireTrigger(kTrigReplayCompleted);
    EXPECT_EQ(replays.ended, 1);
    QRKListBox *console = main->control_bars->console->list;
    ASSERT_GT(console->count(), 0);
    EXPECT_EQ(console->stringAt(console->count() - 1).gets(), std::string("The replay has completed"));
    displaymgr->set_replay_target(nullptr);
}

}  // namespace
