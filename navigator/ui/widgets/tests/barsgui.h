// What the bar and dialog tests share: the kit started as the program
// starts it (private HOME and profile, the string tables, the shipped
// archives), a main window with its control bars, and pointer, pixel and
// status-line helpers.
#pragma once

#include "kitgui.h"

#include "navwidgets/cbars.h"

#include <appdb/appdb.h>
#include <link/client.h>
#include <link/vizo.h>
#include <navbase/gtables.h>

#include <X11/Xutil.h>
#include <Xm/Label.h>
#include <Xm/Xm.h>

#include <chrono>
#include <memory>

#include "fakeengine.h"

namespace barsgui {

using namespace kitgui;

class BarsGui : public KitGui {
protected:
    void start(const std::string &language = "en", const std::string &profile = "")
    {
        KitGui::start(language, profile);
        ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
        main_data_file = "u30bttn.vrf";
    }
    // The application database on a scripted fake engine over real sockets.
    template <class F>
    void connectEngine(F script)
    {
        database = std::make_unique<ApplicationDatabase>("bars", 0, 0, 2000, 0);
        Client &c = *database->vizo()->get_client();
        c.createSockets(run_.path().c_str());
        engine = std::make_unique<fakeengine::FakeEngine>(run_.path(), getpid());
        engine->run(script);
        ASSERT_EQ(c.openSockets(0), 1);
    }
    void TearDown() override
    {
        if (engine)
            engine->join();
        database.reset();
        engine.reset();
        KitGui::TearDown();
    }

    // A main window of 640 x 420 with its bars; navigator: the edition.
    struct Main {
        explicit Main(int navigator, const char *base = nullptr)
        {
            set_motif_resource(0);
            view = new VAppView(VFrame(20, 20, 640, 420), StyleCaption | StyleSizable);
            bars = new ControlBars(view, navigator, base);
            bars->setup_data();
            bars->create();
            view->show();
            noticedAppViewCreation = 0;   // as start-up leaves it
            // shown, placed and painted before a test looks at it
            KitGui::waitFor([this] { return viewable(view->outer()); });
            notifier.yield();
        }
        ~Main()
        {
            delete bars;
            delete view;
        }
        Main(const Main &) = delete;
        Main &operator=(const Main &) = delete;
        VAppView *view;
        ControlBars *bars;
    };

    static std::string statusText(const Main &m)
    {
        const char *t = m.bars->statusbar->status->getText();
        return t ? t : "";
    }
    // The pointer to (x, y) of a widget, as the user moves it.
    void pointerTo(Widget w, int x, int y)
    {
        Position ax = 0, ay = 0;
        XtTranslateCoords(w, Position(x), Position(y), &ax, &ay);
        xdo("mousemove " + std::to_string(ax) + " " + std::to_string(ay));
    }
    void hover(Widget w)
    {
        // From outside first, so that the window hears an entry.
        xdo("mousemove 1270 1010");
        waitFor(caughtUp);
        pointerTo(w, w->core.width / 2, w->core.height / 2);
    }
    // A click in the middle of a widget that runs nothing of the loop: for
    // timers that drive modal dialogs (what the click does happens after
    // the timer has returned). Answers false, clicking nothing, while the
    // click could miss: the caller's next tick tries again.
    bool tap(Widget w)
    {
        if (!tappable(w))
            return false;
        pointerTo(w, w->core.width / 2, w->core.height / 2);
        xdo("click 1");
        return true;
    }
    // Whether a click at the middle of the widget, where the program
    // places it, reaches it now. A dialog the window manager has just put
    // into its frame is elsewhere than the program, with the news still
    // in its queue, believes (a click there missed a button by its title
    // bar's height); a box that has just gone may still cover the point
    // with its frame. Runs nothing of the loop.
    bool tappable(Widget w)
    {
        Display *d = notifier.display();
        XSync(d, False);
        if (!viewable(w) || XEventsQueued(d, QueuedAlready) != 0)
            return false;
        // The window the widget (a gadget: its parent) draws in, where the
        // program and where the server have it.
        Widget own = w;
        while (own && !XtIsWidget(own))
            own = XtParent(own);
        Position px = 0, py = 0;
        XtTranslateCoords(own, 0, 0, &px, &py);
        int sx = 0, sy = 0;
        Window child = 0;
        if (!XTranslateCoordinates(d, XtWindow(own), DefaultRootWindow(d), 0, 0, &sx, &sy, &child) || sx != px ||
            sy != py)
            return false;
        return showsAt(w);
    }
    void clickAt(Widget w, int x, int y)
    {
        pointerTo(w, x, y);
        xdo("click 1");
    }
    // The colour (0xRRGGBB) on the screen at (x, y) of a widget.
    unsigned pixelIn(Widget w, int x, int y)
    {
        waitFor(caughtUp);
        Display *d = notifier.display();
        Position ax = 0, ay = 0;
        XtTranslateCoords(w, Position(x), Position(y), &ax, &ay);
        XImage *img = XGetImage(d, DefaultRootWindow(d), ax, ay, 1, 1, AllPlanes, ZPixmap);
        if (!img)
            return 0xFFFFFFFF;
        XColor c{};
        c.pixel = XGetPixel(img, 0, 0);
        XDestroyImage(img);
        XQueryColor(d, DefaultColormap(d, DefaultScreen(d)), &c);
        return unsigned((c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8));
    }
    static std::string toolTipOf(Widget w)
    {
        XmString s = nullptr;
        XtVaGetValues(w, XmNtoolTipString, &s, NULL);
        char *t = s ? static_cast<char *>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                          XmOUTPUT_ALL))
                    : nullptr;
        std::string out = t ? t : "";
        XtFree(t);
        return out;
    }
    // Whether the toolkit's balloon shows this text now.
    static bool balloonShowing(const std::string &text)
    {
        std::string all = views::dumpAll();
        return all.find("TipLabel") != std::string::npos && all.find(text) != std::string::npos;
    }
    template <class F>
    static void walk(Widget w, F f)
    {
        if (!w)
            return;
        f(w);
        if (XtIsComposite(w)) {
            CompositeWidget c = reinterpret_cast<CompositeWidget>(w);
            for (Cardinal i = 0; i < c->composite.num_children; i++)
                walk(c->composite.children[i], f);
        }
        for (Cardinal i = 0; i < w->core.num_popups; i++)
            walk(w->core.popup_list[i], f);
    }
    std::string profileValue(const std::string &section, const std::string &key)
    {
        std::string text = kitgui::profileSections(kitgui::slurp(home_.file("ruduvoz.ini"))), sect;
        size_t p = 0;
        while (p < text.size()) {
            size_t e = text.find('\n', p);
            std::string line = text.substr(p, e == std::string::npos ? std::string::npos : e - p);
            p = e == std::string::npos ? text.size() : e + 1;
            if (!line.empty() && line[0] == '[')
                sect = line.substr(1, line.find(']') - 1);
            else if (sect == section && line.rfind(key + "=", 0) == 0)
                return line.substr(key.size() + 1);
        }
        return "<none>";
    }

    // Holds the fake engine's sockets: short enough to bind under any TMPDIR.
    celvane::test::SocketDir run_;
    std::unique_ptr<ApplicationDatabase> database;
    std::unique_ptr<fakeengine::FakeEngine> engine;
    bool lit = false;
};

}  // namespace barsgui
