// What the class browser's window tests share: a project of C++ sources
// parsed by the real kstrndb, the display manager the windows open from,
// the Class View opened through it, and single pixels read off a window.
#pragma once

#include "kitgui.h"
#include "drawn.h"

#include "engine_project.h"

#include <navclasses/classview.h>
#include <navdisplay/displaymgr.h>

#include <X11/Xutil.h>

namespace classgui {

using namespace kitgui;

// one pixel of a widget's window as the server holds it
inline unsigned long pixelAt(Widget w, int x, int y) { return widgetPixel(w, x, y); }

class ClassGui : public KitGui {
protected:
    // The project of the sources in `dir`, loaded by kstrndb, shown in
    // the shipped fonts: boxes and places follow the font the server has.
    void openProject(const char *dir)
    {
        start("en");
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("classview", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("classview", nullptr, [](const char *, const char *) {}, [](const char *) {}),
                  1);
        std::string list = home_.write("project.dirs", std::string(dir) + "\n");
        ASSERT_TRUE(openEngineProject(api_, dir, list)) << slurp(home_.file(".ruduvozerror"));
        register_class_view();
    }
    void TearDown() override
    {
        mgr_.reset();
        delete api_;
        KitGui::TearDown();
    }
    AppClassView *open()
    {
        DisplayView *v = mgr_->open(kViewClass);
        EXPECT_NE(v, nullptr);
        auto *view = v ? static_cast<AppClassView *>(v->window()) : nullptr;
        EXPECT_TRUE(view && view->isA(&AppClassViewCls));
        EXPECT_TRUE(waitFor([&] { return view && viewable(view->canvas->widget()); }));
        // drawn at the size the window manager gave
        waitFor(caughtUp);
        return view;
    }
    // The main window's side: what the editor was asked for.
    struct EditorHost : DisplayHost {
        void edit_source_file(const char *file, int line) override { edits.push_back({file ? file : "", line}); }
        std::vector<std::pair<std::string, int>> edits;
    };
    EditorHost host_;
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(&host_);
    API *api_ = nullptr;
};

// The shell that holds a widget.
inline Widget shellOf(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

}  // namespace classgui
