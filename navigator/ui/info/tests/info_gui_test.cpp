// The list-window base on real windows: an Info with every optional part,
// stacked in its fixed order and kept so when the window manager resizes
// it, the sash dragged with the pointer, the button bar's Cancel closing
// the window from its own call-back (deleted at the loop's next turn), and
// the screen fitting and filter-mark helpers.
#include "barsgui.h"

#include "navinfo/info.h"

#include <navwidgets/tbars.h>

using namespace barsgui;

namespace {

bool gone = false;

struct AllParts : Info {
    AllParts()
    {
        set_motif_resource(0);
        (*this)(VFrame(60, 60, 520, 480), StyleCaption | StyleSizable);
        toolbar = new JCLVToolBar;
        toolbar->setup_data();
        toolbar->create(this);
        create_textbox(this, 0, 0, 520, 22, "Classes", nullptr);
        create_listbox(this, nullptr, 60, 520, 150, 0, 0);
        create_second_textbox(this, 0, 0, 520, 22, "Members", nullptr);
        create_second_listbox(0, 240, 520, 100, this);
        checkbar = new VToolBar(VFrame(0, 0, 520, 26), this);
        new VCheckBox(VFrame(4, 2, 120, 22), checkbar, nullptr, StyleAutoToggle, "Inherited");
        filterbox = create_filterbox(nullptr, nullptr, nullptr, nullptr, 0, 0, 520, 1, list);
        create_buttonbar(0, 0, 500, nullptr);
        do_attachments();
        for (int i = 0; i < 30; i++) {
            char line[32];
            snprintf(line, sizeof line, "%cclass %02d", i % 3 ? ' ' : 'x', i);
            add(line);
        }
        second_add("member one");
        show();
    }
    ~AllParts() override { gone = true; }
    void exit(VMenuItem *) override { deleteLater(); }   // closes itself from its own call-back
};

// Top and bottom of each part in the kit's frames, top to bottom.
std::vector<std::pair<int, int>> column(AllParts &w)
{
    std::vector<VWindow *> parts = {w.toolbar->window(), w.textbox, w.list, w.sash, w.second_textbox,
                                    w.second_list, w.checkbar, w.filterbox, w.buttonbar};
    std::vector<std::pair<int, int>> out;
    for (VWindow *p : parts)
        out.push_back({p->frame().y, p->frame().y + p->frame().h});
    return out;
}

}  // namespace

using InfoGui = BarsGui;

TEST_F(InfoGui, PartsStackInOrderThroughResizesAndSashDrags)
{
    start();
    auto wm = startMwm();
    gone = false;
    auto *w = new AllParts;
    waitFor([&] { return viewable(w->drawingArea()) && caughtUp(); });
    auto check = [&](const char *when) {
        auto c = column(*w);
        for (size_t i = 1; i < c.size(); i++)
            EXPECT_EQ(c[i - 1].second, c[i].first) << when << ": part " << i;
        EXPECT_EQ(c.front().first, 0) << when;
        EXPECT_EQ(c.back().second, int(w->drawingArea()->core.height)) << when;
        for (VWindow *p : {static_cast<VWindow *>(w->list), static_cast<VWindow *>(w->filterbox)})
            EXPECT_EQ(p->frame().w, int(w->drawingArea()->core.width)) << when;
        // The real widgets sit where the frames say.
        EXPECT_EQ(int(w->buttonbar->widget()->core.y), w->buttonbar->frame().y) << when;
    };
    check("at creation");
    // The sash starts at 44 per cent of the window's height.
    EXPECT_EQ(w->sash->frame().y, 480 * 44 / 100);
    // OK and Cancel 15 pixels in from the bar's edges.
    EXPECT_EQ(w->ok_button->frame().x, 15);
    EXPECT_EQ(w->cancel_button->frame().x + w->cancel_button->frame().w, w->buttonbar->frame().w - 15) << w->cancel_button->frame().x << " " << w->cancel_button->frame().w << " bar widget " << w->buttonbar->widget()->core.width << " cancel widget " << w->cancel_button->widget()->core.x;
    shot("info-window");

    // The window manager makes the window larger.
    Window shell = XtWindow(w->outer());
    xdo("windowsize " + std::to_string(shell) + " 640 600");
    EXPECT_TRUE(waitFor([&] { return w->drawingArea()->core.height > 560; }));
    waitFor(caughtUp);
    check("after a resize");
    shot("info-window-resized");

    // The sash dragged 40 pixels down with the pointer.
    int before = w->sash->frame().y;
    Position sx, sy;
    XtTranslateCoords(w->sash->widget(), 100, 1, &sx, &sy);
    xdo("mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " mousedown 1 mousemove " +
        std::to_string(sx) + " " + std::to_string(sy + 20) + " mousemove " + std::to_string(sx) + " " +
        std::to_string(sy + 40) + " mouseup 1");
    EXPECT_TRUE(waitFor([&] { return w->sash->frame().y >= before + 30; })) << w->sash->frame().y;
    waitFor(caughtUp);
    check("after the sash drag");

    // The filter marks go; the others stay.
    w->clear_filtering();
    for (int i = 0; i < w->size_of_list(); i++)
        EXPECT_NE(w->list->stringAt(i).gets()[0], 'x') << i;
    EXPECT_EQ(w->size_of_list(), 30);
    EXPECT_EQ(w->second_size_of_list(), 1);

    // Cancel closes the window from its own click: it goes at the next
    // turn of the loop.
    click(w->cancel_button->widget());
    EXPECT_TRUE(waitFor([&] { return gone; }));
}

TEST_F(InfoGui, CheckposMovesEachAxisAtMostOnce)
{
    start();
    int sw = 0, sh = 0;
    notifier.getScreenSize(&sw, &sh);
    struct Case {
        int x, y, w, h, ex, ey;
    };
    const Case cases[] = {
        {100, 100, 200, 200, 100, 100},            // fits
        {100, 100, sw - 50, 100, 0, 100},          // 100 - 300 raised to 0
        {sw - 100, 10, 200, 100, sw - 400, 10},    // one move of 300, not a full fit
        {10, sh - 50, 100, 100, 10, sh - 250},
    };
    for (const Case &c : cases) {
        int x = c.x, y = c.y;
        Info::checkpos(&x, &y, c.w, c.h);
        EXPECT_EQ(x, c.ex) << c.x;
        EXPECT_EQ(y, c.ey) << c.y;
    }
    VClass *cls = VClass::find("Info");
    ASSERT_NE(cls, nullptr);
    VObject *o = cls->make();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->free(), 1);   // never destroys a list window
    delete o;
}
