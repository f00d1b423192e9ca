// The thread message view window (every thread, both side panes) on a run
// of N messages (1,000,000 by default) that the scripted engine serves over
// the real engine link, on a private Xvfb: the view opened through the
// display manager on the last page, moved to the first, then P page-down
// steps (1,000 by default), each the scroll bar moved by its page
// increment with its notification, as a click in its page area moves it,
// and timed until the server has drawn the panes; then the slider dragged
// to the end. The median page is set
// against the bare "list_messages" round trip for the same windows in the
// same run; the resident size is read on the first page and after the
// last.
// (The scripted engine first: the X headers define names it uses.)
#include "patternrun.h"
#include "kitbench.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <celvane/testsupport.h>
#include <link/client.h>
#include <link/vizo.h>
#include <navbase/gtables.h>
#include <navbase/language.h>
#include <navdisplay/displaymgr.h>
#include <navkit/navkit.h>
#include <navmessages/msgview.h>
#include <views/vbars.h>
#include <views/vnotifier.h>

#include <Xm/ScrollBar.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using kitbench::Clock;
using kitbench::median;

namespace {

double ms_since(Clock::time_point t0) { return kitbench::since(t0) * 1000; }

// The scroll bar moved to `value` with its notification, as a drag of its
// slider or a click in its page area moves it.
void move_bar(MsgView *v, int value)
{
    Widget w = v->scrollbar->widget();
    int now, slider, step, page, maximum = 0;
    XmScrollBarGetValues(w, &now, &slider, &step, &page);
    XtVaGetValues(w, XmNmaximum, &maximum, nullptr);
    XmScrollBarSetValues(w, std::min(value, maximum - slider), slider, step, page, True);
    kitbench::flush();
}

std::string last_row(MsgPane *p)
{
    return p && p->count() ? p->stringAt(p->count() - 1).gets() : std::string();
}

}  // namespace

int main(int argc, char **argv)
{
    long long total = argc > 1 ? atoll(argv[1]) : 1000000;
    int pages = argc > 2 ? atoi(argv[2]) : 1000;

    celvane::test::TempDir home;
    celvane::test::Xvfb x(1280, 1024);
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    if (chdir(home.path().c_str()) != 0)
        return 1;
    kit_set_profile(home.write("ruduvoz.ini", "GlobalVizo:fontname = Courier\nMsgView:x = 20\nMsgView:y = 20\n"
                                                       "MsgView:w = 900\nMsgView:h = 800\n").c_str());
    CreateCurrentLanguage("en", (celvane::test::buildBase() + "/host/resource/").c_str(), 0);
    // The kit takes its locale from the environment, as the program's
    // start-up does (and the window tests).
    setenv("LC_ALL", "C", 1);
    if (!notifier.openDisplay(nullptr, nullptr, "MsgWindowBench")) {
        fprintf(stderr, "msgwindowbench: no display\n");
        return 1;
    }
    navkit_install();
    if (!StartGStringTables()) {
        fprintf(stderr, "msgwindowbench: no string tables\n");
        return 1;
    }

    ApplicationDatabase::CreateApplicationDatabase("msgwindowbench", 0, 0, 2000, 0);
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    fakeengine::FakeEngine engine(home.path(), getpid());
    if (!msgrun::connect(*db, engine, home.path(), total, "msgwindowbench"))
        return 1;
    db->set_executable_loaded(1);
    Client &client = *db->vizo()->get_client();
    register_message_views();
    auto mgr = std::make_unique<DisplayMgr>(nullptr);

    auto t0 = Clock::now();
    DisplayView *entry = mgr->create_msgdisplay(nullptr, 0, 0);
    auto *v = entry ? static_cast<MsgView *>(entry->window()) : nullptr;
    if (!v) {
        fprintf(stderr, "msgwindowbench: no message view\n");
        return 1;
    }
    kitbench::flush();
    double open_ms = ms_since(t0);
    int lines = v->viewable_lines;
    int wx, wy, ww, wh;
    v->getAbs(&wx, &wy, &ww, &wh);
    printf("messages %lld, a %d by %d window showing %d lines: open %.1f ms (%d entries), last row \"%s\"\n", total,
           ww, wh, lines, open_ms, v->no_of_lines, last_row(v->message_pane).c_str());

    move_bar(v, 0);
    long first_rss = msgrun::rss_kb();
    std::vector<double> page_ms, bare_ms;
    std::vector<int> tops;
    for (int p = 0; p < pages && v->first_line + 2 * lines < v->no_of_lines; ++p) {
        int before = v->first_line;
        auto t = Clock::now();
        move_bar(v, v->scroll_pos + v->page_increment);
        page_ms.push_back(ms_since(t));
        if (v->first_line == before) {
            fprintf(stderr, "msgwindowbench: the page step did not move the view (top %d)\n", before);
            return 1;
        }
        tops.push_back(v->first_line);
    }
    printf("page %zu at line %d: \"%s\"\n", page_ms.size(), v->first_line,
           v->message_pane->count() ? v->message_pane->stringAt(0).gets() : "");
    auto tj = Clock::now();
    move_bar(v, v->no_of_lines);
    double jump_ms = ms_since(tj);
    long last_rss = msgrun::rss_kb();
    printf("pages %zu: median %.3f ms, slowest %.3f ms; jump to the end %.1f ms (top line %d, last row \"%s\")\n",
           page_ms.size(), median(page_ms),
           page_ms.empty() ? 0 : *std::max_element(page_ms.begin(), page_ms.end()), jump_ms, v->first_line,
           last_row(v->message_pane).c_str());

    // The bare round trips for the same windows.
    for (int top : tops) {
        auto t = Clock::now();
        std::unique_ptr<ApdMessages> m(db->fetch_messages(0, top + 1, top + lines));
        bare_ms.push_back(ms_since(t));
    }
    msgrun::report(page_ms, bare_ms, first_rss, last_rss);

    mgr.reset();
    kitbench::flush();
    client.closeSockets();
    engine.join();
    ApplicationDatabase::DestroyApplicationDatabase();
    return 0;
}
