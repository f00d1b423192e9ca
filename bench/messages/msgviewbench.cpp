// The message list of a thread view over every thread, on a run of N
// messages (1,000,000 by default) that the scripted engine makes up as it
// is asked: a repeating pattern of two threads' nested calls, returns,
// data and ad hoc messages. The view opens on the last page, goes to the
// first, steps down page by page and jumps to the end. Each page (the
// window's messages fetched in one request, their collapse states asked,
// the panes' rows built) is timed against the bare "list_messages" round
// trip for the same window, in the same run over the same link. The
// resident size is read on the first page and after the last.
// (The scripted engine first: the X headers define names it uses.)
#include "patternrun.h"
#include "kitbench.h"

#include <navmessages/msglist.h>

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <celvane/testsupport.h>
#include <link/client.h>
#include <link/vizo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using kitbench::Clock;
using kitbench::median;

namespace {

double ms_since(Clock::time_point t0) { return kitbench::since(t0) * 1000; }

}  // namespace

int main(int argc, char **argv)
{
    long long total = argc > 1 ? atoll(argv[1]) : 1000000;
    int pages = argc > 2 ? atoi(argv[2]) : 1000;
    int lines = argc > 3 ? atoi(argv[3]) : 40;

    celvane::test::TempDir dir;
    if (chdir(dir.path().c_str()) != 0)
        return 1;
    auto db = std::make_unique<ApplicationDatabase>("msgviewbench", 0, 0, 2000, 0);
    fakeengine::FakeEngine engine(dir.path(), getpid());
    if (!msgrun::connect(*db, engine, dir.path(), total, "msgviewbench"))
        return 1;
    Client &client = *db->vizo()->get_client();

    DatabaseMsgEngine link;
    MsgList view(&link, kThreadView);
    TextRows message(&view, kMessagePane), source(&view, kSourcePane), dest(&view, kDestinationPane);
    view.set_panes(&source, &dest, &message);
    view.viewable_lines = lines;

    auto t0 = Clock::now();
    std::vector<Sp<ApdMessage>> last = view.fetch_messages(0, 0);
    view.fill_display(view.query_count - view.viewable_lines, last);
    view.changeScroll();
    double open_ms = ms_since(t0);
    printf("messages %lld, lines %d: open %.1f ms (%d entries), last row \"%s\"\n", total, lines, open_ms,
           view.no_of_lines, message.texts().empty() ? "" : message.texts().back().c_str());

    view.scroll_to_top();
    long first_rss = msgrun::rss_kb();
    printf("first page: \"%s\" ... \"%s\"\n", message.texts().front().c_str(), message.texts().back().c_str());
    std::vector<double> page_ms, bare_ms;
    std::vector<int> tops;
    for (int p = 0; p < pages && view.first_line + lines < view.no_of_lines - lines; ++p) {
        tops.push_back(view.first_line + lines);
        auto t = Clock::now();
        view.scroll_to_position(view.first_line + lines);
        page_ms.push_back(ms_since(t));
    }
    printf("page %zu at line %d: \"%s\" (from \"%s\")\n", page_ms.size(), view.first_line,
           message.texts().front().c_str(), source.texts().front().c_str());
    auto tj = Clock::now();
    view.scroll_to_bottom();
    double jump_ms = ms_since(tj);
    long last_rss = msgrun::rss_kb();
    printf("pages %zu: median %.3f ms, slowest %.3f ms; jump to the end %.1f ms (top line %d)\n", page_ms.size(),
           median(page_ms), page_ms.empty() ? 0 : *std::max_element(page_ms.begin(), page_ms.end()), jump_ms,
           view.first_line);

    // The bare round trips for the same windows (the messages then come
    // from the engine again, as they did for the view).
    for (int top : tops) {
        auto t = Clock::now();
        std::unique_ptr<ApdMessages> m(db->fetch_messages(0, top + 1, top + lines + 1));
        bare_ms.push_back(ms_since(t));
    }
    msgrun::report(page_ms, bare_ms, first_rss, last_rss);

    client.closeSockets();
    engine.join();
    db.reset();
    return 0;
}
