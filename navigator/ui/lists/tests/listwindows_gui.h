// The fixture of the list windows' tests: the fixture project parsed by
// the real kstrndb under a kit display, a display manager whose main-window
// side records the switches turned off and the editor's calls, and helpers
// to read a list, press a tool-bar button and type into a field.
#pragma once

#include "kitgui.h"
#include "drawn.h"

#include "engine_project.h"

#include <navclasses/classview.h>
#include <navlists/classinfo.h>
#include <navlists/datainfo.h>
#include <navlists/symbolinfo.h>
#include <appstate/appinfo.h>
#include <model/apdclass.h>
#include <model/apdmemb.h>
#include <model/apdsymb.h>
#include <navdisplay/displaymgr.h>
#include <navwidgets/ltoolbar.h>
#include <views/vdialog.h>

#include <X11/Xutil.h>

#include <fstream>
#include <set>

using namespace kitgui;

namespace listwingui {

// The main window's side: which switches were turned off and what the
// editor was asked for.
struct RecordingHost : DisplayHost {
    void view_switch_off(DisplayMgr &mgr, DisplayViewKind kind) override
    {
        switched_off.push_back(kind);
        DisplayHost::view_switch_off(mgr, kind);
    }
    void edit_source_file(const char *file, int line) override { edits.push_back({file ? file : "", line}); }
    std::vector<DisplayViewKind> switched_off;
    std::vector<std::pair<std::string, int>> edits;
};

inline std::vector<std::string> lines(QRKListBox *l)
{
    std::vector<std::string> out;
    for (int i = 0; l && i < l->count(); ++i)
        out.push_back(l->stringAt(i).gets());
    return out;
}

// The list's lines without their marker column.
inline std::set<std::string> names_listed(QRKListBox *l)
{
    std::set<std::string> out;
    for (const std::string &s : lines(l))
        out.insert(s.size() > 5 ? s.substr(5) : s);
    return out;
}

// The line of the fixture's header that holds `text` (1 is the first).
inline int source_line(const std::string &text)
{
    std::ifstream in(celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "/shape.h");
    std::string l;
    for (int n = 1; std::getline(in, l); ++n)
        if (l.find(text) != std::string::npos)
            return n;
    return -1;
}

// How many pixels of the colour the list's window shows.
inline int pixels_of(Widget w, unsigned long rgb)
{
    XSync(notifier.display(), False);
    XWindowAttributes a;
    XGetWindowAttributes(notifier.display(), XtWindow(w), &a);
    XImage *img = XGetImage(notifier.display(), XtWindow(w), 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes,
                            ZPixmap);
    int n = 0;
    for (int y = 0; img && y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += (XGetPixel(img, x, y) & 0xffffff) == rgb;
    if (img)
        XDestroyImage(img);
    return n;
}

class ListWindowsGui : public KitGui {
protected:
    void SetUp() override
    {
        start("en", "");
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("classlist", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("classlist", nullptr, [](const char *, const char *) {}, [](const char *) {}),
                  1);
        std::string list = home_.write("project.dirs", celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture") + "\n");
        ASSERT_TRUE(openEngineProject(api_, celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture"), list)) << slurp(home_.file(".ruduvozerror"));
        register_class_info();
    }
    void TearDown() override
    {
        mgr_.reset();
        delete api_;
        KitGui::TearDown();
    }
    ClassInfo *open()
    {
        DisplayView *v = mgr_->list_classes();
        EXPECT_NE(v, nullptr);
        auto *w = v ? static_cast<ClassInfo *>(v->window()) : nullptr;
        EXPECT_TRUE(w && w->isA(&ClassInfoCls));
        EXPECT_TRUE(waitFor([&] { return w && viewable(w->list->widget()); }));
        // laid out and drawn at the size the window manager gave
        waitFor(caughtUp);
        if (w)
            w->tell = [this](const std::string &t) { told_.push_back(t); };
        return w;
    }
    int line_of(ClassInfo *w, const std::string &name)
    {
        std::vector<std::string> l = lines(w->list);
        for (size_t i = 0; i < l.size(); ++i)
            if (l[i].substr(5) == name)
                return int(i);
        return -1;
    }
    void press(LToolBar *bar, const char *button)
    {
        LToolBarButton *b = bar->button(button);
        ASSERT_NE(b, nullptr) << button;
        click(b->button->widget());
    }
    // Types into a text field through the keyboard: the field emptied by
    // the program, then the text and Return as keys.
    void typeInto(VEditLine *field, const std::string &text, bool enter)
    {
        field->putText("");
        click(field->widget());
        xdo("type --delay 20 '" + text + "'");
        if (enter)
            xdo("key Return");
    }
    RecordingHost host_;
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(&host_);
    API *api_ = nullptr;
    std::vector<std::string> told_;
};

}  // namespace listwingui

using namespace listwingui;
