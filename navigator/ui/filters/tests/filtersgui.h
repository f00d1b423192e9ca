// The fixture of the filter windows' tests: the fixture project parsed by
// the real kstrndb under a kit display, a display manager whose main-window
// side asks the engine whether anything is filtered, the console, the
// warnings and the engine's errors recorded, and the user's ways into the
// windows: right-button pop-ups on list lines, questions, input dialogs
// and file dialogs answered through the pointer and the keyboard.
#pragma once

#include "kitgui.h"
#include "drawn.h"

#include "celvane/timelimit.h"

#include "engine_project.h"

#include <appdb/appdb.h>
#include <appstate/appinfo.h>
#include <appstate/dbcallbacks.h>
#include <navbase/gstring.h>
#include <navdisplay/displaymgr.h>
#include <navfilters/filtereditor.h>
#include <navfilters/filterreport.h>
#include <navfilters/filterview.h>
#include <navkit/navkit.h>
#include <navviews/menus.h>
#include <views/vdialog.h>
#include <views/vdump.h>
#include <views/vmenu.h>

#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <sys/stat.h>

namespace filtersgui {

using namespace kitgui;

inline std::vector<std::string> lines(VListBox *l)
{
    std::vector<std::string> out;
    for (int i = 0; l && i < l->count(); ++i)
        out.push_back(l->stringAt(i).gets());
    return out;
}

// What the user was told: console lines, warnings and errors of the error
// handler, the engine's error notifications.
struct Told {
    // file_prompts: the label over each file dialog's selection field.
    std::vector<std::string> console, warnings, engine_errors, file_prompts;
    void clear() { console.clear(), warnings.clear(), engine_errors.clear(), file_prompts.clear(); }
};
inline Told &told()
{
    static Told t;
    return t;
}
inline bool has(const std::vector<std::string> &v, const std::string &part)
{
    return std::any_of(v.begin(), v.end(), [&](const std::string &s) { return s.find(part) != std::string::npos; });
}

// The main window's side: filtering as the engine says, switches recorded.
struct EngineHost : DisplayHost {
    int is_filtering() override
    {
        ApplicationDatabase *db = ApplicationDatabase::ApplBase();
        return db ? db->AreFiltersOn() : 0;
    }
    void view_switch_off(DisplayMgr &mgr, DisplayViewKind kind) override
    {
        switched_off.push_back(kind);
        DisplayHost::view_switch_off(mgr, kind);
    }
    void edit_source_file(const char *file, int line) override { edits.push_back({file ? file : "", line}); }
    std::vector<DisplayViewKind> switched_off;
    std::vector<std::pair<std::string, int>> edits;
};

inline int record_engine_error(void *, va_list args)
{
    GString *text = va_arg(args, GString *);
    told().engine_errors.push_back(text && text->text() ? text->text() : "");
    return 0;
}

class FiltersGui : public KitGui {
protected:
    // The user's profile the test starts with.
    // The windows side by side: the Filter Files window at (100, 100), the
    // report beside it, an editor below.
    virtual std::string profile()
    {
        return "[ActivitySet]\nx=400\ny=0\nw=400\nh=400\n"
               "[FilterView]\nw=200\nh=300\n[Filter Editor Size]\nx=0\ny=420\n";
    }
    void SetUp() override
    {
        told().clear();
        start("en", profile());
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("filters", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise(
                      "filters", nullptr,
                      [](const char *, const char *text) { told().warnings.push_back(text ? text : ""); },
                      [](const char *text) { told().console.push_back(text ? text : ""); }),
                  1);
        std::string list = home_.write("project.dirs", celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "\n");
        ASSERT_TRUE(openEngineProject(api_, celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture"), list)) << faultLog();
        db_ = ApplicationDatabase::ApplBase();
        ASSERT_NE(db_, nullptr);
        // An executable loaded, set by hand: this edition's engine opens projects
        // and runs no program, so its "loaded" notice leaves a project loaded;
        // nothing the program does with it reaches this state.
        db_->set_executable_loaded(1);
        db_->callbacks().Register(kTrigError, record_engine_error, this);
        navkit_hooks().mainWindowExists = [] { return true; };
        navkit_hooks().writeToConsole = [](const char *text) { told().console.push_back(text ? text : ""); };
        register_filter_windows();
        mgr_ = std::make_unique<DisplayMgr>(&host_);
        displaymgr = mgr_.get();
    }
    void TearDown() override
    {
        after_.reset();
        every_.reset();
        mgr_.reset();
        displaymgr = nullptr;
        navkit_hooks().mainWindowExists = nullptr;
        navkit_hooks().writeToConsole = nullptr;
        for (DisplayViewKind k : {kViewFilter, kViewFilterReport})
            DisplayMgr::register_view(k, nullptr);
        if (db_) {
            db_->callbacks().Unregister(kTrigError, record_engine_error, this);
            db_->set_executable_loaded(0);
        }
        delete api_;
        KitGui::TearDown();
    }

    // The window of a kind the display manager opened, once it shows.
    template <class W>
    W *shown(DisplayViewKind kind)
    {
        DisplayView *v = mgr_->view(kind);
        auto *w = v ? dynamic_cast<W *>(v->window()) : nullptr;
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w && waitFor([&] { return viewable(w->list->list()); }));
        // laid out and drawn at the size the window manager gave
        waitFor(caughtUp);
        return w;
    }
    FilterView *filterView()
    {
        mgr_->filterview();
        return shown<FilterView>(kViewFilter);
    }
    FilterReport *report()
    {
        mgr_->filterreport();
        return shown<FilterReport>(kViewFilterReport);
    }
    // The screen position of the middle of a list line.
    std::string lineAt(VListBox *l, int line, int x = 30)
    {
        Widget xl = l->list();
        XmListSetPos(xl, std::max(1, line + 1 - 3));
        waitFor(caughtUp);
        int top = -1;
        for (int y = 0; y < int(xl->core.height) && top < 0; ++y)
            if (XmListYToPos(xl, Position(y)) == line + 1)
                top = y;
        Position sx = 0, sy = 0;
        XtTranslateCoords(xl, Position(x), Position(top + 6), &sx, &sy);
        return std::to_string(sx) + " " + std::to_string(sy);
    }
    // The right button pressed on a line: the window selects it and posts
    // its pop-up.
    void pressOn(VListBox *l, int line) { ASSERT_EQ(xdo("mousemove " + lineAt(l, line) + " mousedown 3"), 0); }
    // Released on an item, the button chooses it; elsewhere nothing.
    void releaseOn(VMenuItem *item)
    {
        Position x = 0, y = 0;
        XtTranslateCoords(item->widget(), 10, 5, &x, &y);
        xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.05 mouseup 3");
        waitFor([&] { return !viewable(item->widget()); });
    }
    void releaseAway() { xdo("mousemove 5 5 sleep 0.05 mouseup 3"); }
    // The pop-up's item `id` of a menu chosen with the right button from
    // a line.
    void popupChoose(VListBox *l, int line, VizoMenuCollection *menus, int menu, int id)
    {
        pressOn(l, line);
        VizoPopupMenu *p = menus->menu(menu);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(waitFor([&] { return p->item(id) && viewable(p->item(id)->widget()); }))
            << "menu " << menu << " did not post";
        releaseOn(p->item(id));
        waitFor(caughtUp);
    }
    // Clicks a menu bar's menu, then its item.
    void menuChoose(VizoMenuCollection *menus, int menu, int id)
    {
        VizoPopupMenu *m = menus->menu(menu);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->menu()->cascadeButton(), nullptr);
        click(m->menu()->cascadeButton());
        ASSERT_TRUE(waitFor([&] { return viewable(m->item(id)->widget()); })) << "menu " << menu;
        click(m->item(id)->widget());
        waitFor(caughtUp);
    }

    // A dialog flow the user goes through: each step waits for its dialog
    // and answers it (true once it acted), then the next step waits.
    using Step = std::function<bool()>;
    void script(std::vector<Step> steps)
    {
        auto at = std::make_shared<size_t>(0);
        every_ = std::make_unique<Every>(20, [this, steps, at] {
            if (*at < steps.size() && steps[*at]())
                ++*at;
            if (*at >= steps.size())
                every_->stop();
        });
    }
    // The question's button (XmDIALOG_OK_BUTTON yes, _CANCEL_BUTTON no,
    // _HELP_BUTTON cancel); `picture` is taken first when named.
    Step question(int button, const std::string &picture = "")
    {
        return [=, this] {
            auto *q = dynamic_cast<VYesNo *>(notifier.currentModal());
            if (!q || !viewable(XmMessageBoxGetChild(q->messageBox(), XmDIALOG_OK_BUTTON)))
                return false;
            questions_.push_back(XtName(XtParent(q->messageBox())));
            if (!picture.empty()) {
                waitFor(caughtUp);
                shot(picture);
            }
            click(XmMessageBoxGetChild(q->messageBox(), button));
            return true;
        };
    }
    // Types `name` into the file dialog and chooses it (empty: Cancel).
    Step file(const std::string &name, const std::string &picture = "")
    {
        return [=, this] {
            auto *fs = dynamic_cast<VFileSelect *>(notifier.currentModal());
            if (!fs || !viewable(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_OK_BUTTON)))
                return false;
            XmString prompt = nullptr;
            XtVaGetValues(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_SELECTION_LABEL), XmNlabelString, &prompt,
                          NULL);
            char *promptText = views::textOf(prompt);
            told().file_prompts.push_back(promptText ? promptText : "");
            XtFree(promptText);
            XmStringFree(prompt);
            if (name.empty()) {
                click(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_CANCEL_BUTTON));
                return true;
            }
            XmTextSetString(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_TEXT), const_cast<char *>(name.c_str()));
            if (!picture.empty()) {
                waitFor(caughtUp);
                shot(picture);
            }
            click(XmFileSelectionBoxGetChild(fs->box(), XmDIALOG_OK_BUTTON));
            return true;
        };
    }
    // Types into the one-line input dialog over `parent` and presses OK, or
    // Cancel.
    Step input(VWindow *parent, const std::string &text, bool cancel = false)
    {
        return [=, this] {
            Widget box = inputBox(parent);
            if (!box)
                return false;
            if (cancel) {
                click(XmSelectionBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
                return true;
            }
            Widget field = XmSelectionBoxGetChild(box, XmDIALOG_TEXT);
            XmTextSetString(field, const_cast<char *>(""));
            click(field);
            xdo("type --delay 20 '" + text + "'");
            // every key typed in before OK
            waitFor([&] {
                char *now = XmTextGetString(field);
                bool typed = now && text == now;
                XtFree(now);
                return typed;
            });
            click(XmSelectionBoxGetChild(box, XmDIALOG_OK_BUTTON));
            return true;
        };
    }
    // The prompt box of the input dialog over a window, if one shows.
    static Widget inputBox(VWindow *parent)
    {
        Widget found = nullptr;
        std::function<void(Widget)> walk = [&](Widget w) {
            if (found || !w || !XtIsWidget(w))
                return;
            if (XmIsSelectionBox(w) && !XmIsFileSelectionBox(w) && viewable(w)) {
                found = w;
                return;
            }
            if (XtIsComposite(w)) {
                CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
                for (Cardinal i = 0; i < c->composite.num_children; ++i)
                    walk(c->composite.children[i]);
            }
            for (Cardinal i = 0; i < w->core.num_popups; ++i)
                walk(w->core.popup_list[i]);
        };
        walk(parent && parent->outer() ? parent->outer() : notifier.topLevel());
        return found;
    }
    // Runs the loop until the engine's replies and notifications are in.
    bool pumpUntil(const std::function<bool()> &done) { return waitFor(done, 20000); }

    EngineHost host_;
    std::unique_ptr<DisplayMgr> mgr_;
    API *api_ = nullptr;
    ApplicationDatabase *db_ = nullptr;
    std::unique_ptr<After> after_;
    std::unique_ptr<Every> every_;
    std::vector<std::string> questions_;
};

inline const char kDemo[] = "/* demo */\ninitial a;\n\nFilter a(x)\n{\n\tstop;\n}\n";

// A filter directory "flt" in the home directory with two filter files,
// another file and a filter file whose name holds ";"; the profile names
// it as the filter directory.
class FilterDirGui : public FiltersGui {
protected:
    std::string dir() const { return home_.path() + "/flt"; }
    // The directory as the profile names it: absolute unless a test says.
    virtual std::string stored_dir() { return dir(); }
    std::string profile() override
    {
        return FiltersGui::profile() + "[FilterView]\nfilt_dir=" + stored_dir() + "\n";
    }
    void SetUp() override
    {
        mkdir(dir().c_str(), 0755);
        home_.write("flt/a.flt", kDemo);
        home_.write("flt/b.flt", "\n\nFilter b(y)\n{\n}\n");
        home_.write("flt/notes.txt", "not a filter file");
        home_.write("flt/semi;colon.flt", "\n\nFilter s(z)\n{\n}\n");
        FiltersGui::SetUp();
    }
    int line_of(FilterView *w, const std::string &name) { return w->list->line_of(name); }
    std::string line(FilterView *w, const std::string &name)
    {
        int i = line_of(w, name);
        return i >= 0 ? w->list->stringAt(i).gets() : "";
    }
};

}  // namespace filtersgui

using namespace filtersgui;
