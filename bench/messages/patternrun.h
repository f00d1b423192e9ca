// The run both message view benchmarks page through: N messages that the
// scripted engine makes up as it is asked, a repeating pattern of two
// threads' nested calls, returns, data and ad hoc messages, served over
// the real engine link; and the process's resident size.
#pragma once

#include "fakeengine.h"

#include <appdb/appdb.h>
#include <appdb/apthread.h>
#include <link/client.h>
#include <link/vizo.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace msgrun {

inline long rss_kb()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return atol(line.c_str() + 6);
    return 0;
}

inline std::string counted(const std::string &t)
{
    char n[16];
    snprintf(n, sizeof n, "%06d;", int(t.size()));
    return n + t + ";";
}

// Message n (from 1) of the run: units of eight messages, the threads 2a
// and 3b in turn.
//   0 call main (depth 0)     4 ad hoc (depth 1)
//   1 call push (depth 1)     5 call pop (depth 1)
//   2 data (depth 2)          6 return of pop
//   3 return of push          7 return of main
struct Pattern {
    static std::string thread(long long n) { return ((n - 1) / 8) % 2 ? "3b" : "2a"; }
    static std::string wire(long long n)
    {
        long long unit = (n - 1) / 8 * 8;
        std::string t = thread(n), id = std::to_string(n);
        switch ((n - 1) % 8) {
        case 0:
            return "msg;a1;a2;f1;main;" + t + ";0;" + id + ";" + std::to_string(unit + 8) + ";0;";
        case 1:
            return "msg;a2;a3;f2;push;" + t + ";1;" + id + ";" + std::to_string(unit + 4) + ";1;int;n;" +
                   counted(std::to_string(n % 97)) + "0;";
        case 2:
            return "data;" + id + ";2;" + t + ";1;1;Stack;s;" + counted("@") + "1;1;int;top;" + counted("3") + "0;";
        case 3:
            return "ret;" + std::to_string(unit + 2) + ";" + t + ";1;" + id + ";1;int;;" + counted("7") + "0;";
        case 4:
            return "vizoout;" + id + ";1;" + t + ";" + counted("tick " + id);
        case 5:
            return "msg;a3;a2;f3;pop;" + t + ";1;" + id + ";" + std::to_string(unit + 7) + ";0;";
        case 6:
            return "ret;" + std::to_string(unit + 6) + ";" + t + ";1;" + id + ";0;";
        default:
            return "ret;" + std::to_string(unit + 1) + ";" + t + ";0;" + id + ";0;";
        }
    }
    // Calls with callees shown are collapsible (2); the rest neither (4).
    static int state(long long n)
    {
        int k = int((n - 1) % 8);
        return k == 0 || k == 1 ? 2 : 4;
    }
};

inline std::vector<std::string> items(const std::string &t)
{
    std::vector<std::string> out;
    std::istringstream in(t);
    for (std::string item; std::getline(in, item, ';');)
        out.push_back(item);
    return out;
}

inline void serve(fakeengine::FakeEngine &f, long long total)
{
    while (auto r = f.receive(30000)) {
        std::vector<std::string> it = items(r->text());
        auto num = [&](size_t i) { return i < it.size() ? atoll(it[i].c_str()) : 0LL; };
        const std::string &n = r->name;
        if (n == "message_count") {
            f.send("message_count_is", std::to_string(total) + ";" + std::to_string(total) + ";");
        } else if (n == "list_messages") {
            std::string out;
            for (long long k = std::max(1LL, num(1)); k <= std::min(total, num(2)); ++k)
                out += Pattern::wire(k);
            f.send("message_list", out + "0;");
        } else if (n == "get_message") {
            f.send("message_is", Pattern::wire(num(0)) + "0;");
        } else if (n == "msgv_collapse_states") {
            std::string out = "3c;";
            for (long long k = num(1); k <= std::min(total, num(2)); ++k)
                out += std::to_string(Pattern::state(k)) + ";";
            f.send("msgv_collapse_states_are", out + "0;");
        } else if (n == "list_threads") {
            f.send("threads_list", "2a;1;3b;1;0;");
        } else if (n == "get_object") {
            const std::string &id = it.empty() ? std::string("0") : it[0];
            std::string name = id == "a1" ? "s1" : id == "a2" ? "q" : "lst";
            f.send("object_is", id + ";" + name + ";c1;1;0;1;0;1;0;1;0;[];[];0;");
        } else {
            // Anything else the run does not know: the engine's refusal,
            // which ends the asker's wait.
            fprintf(stderr, "(the scripted run does not answer \"%s\")\n", n.c_str());
            f.send("error", fakeengine::FakeEngine::lp("MM_InternalError"));
        }
    }
}

// The database's link to the scripted engine serving the run in `dir`, the
// application loaded and its two threads' messages all shown; false (with
// a line on stderr) when the engine did not connect.
inline bool connect(ApplicationDatabase &db, fakeengine::FakeEngine &engine, const std::string &dir, long long total,
                    const char *who)
{
    Client &client = *db.vizo()->get_client();
    client.createSockets(dir.c_str());
    engine.run([total](fakeengine::FakeEngine &f) { serve(f, total); });
    if (client.openSockets(0) != 1) {
        fprintf(stderr, "%s: the scripted engine did not connect\n", who);
        return false;
    }
    db.set_application_kind(2);
    db.application_loaded();
    ApplicationThread::set_thread_support(1);
    ApplicationThread::set_show_thread_specifier(1);
    db.update_threads();
    for (int i = 0; i < db.no_of_threads(); ++i)
        db.threadAt(i)->set_msgview_setting(1);
    return true;
}

// The page times against the bare round trips, the resident growth and
// the goals met or missed.
inline void report(const std::vector<double> &page_ms, const std::vector<double> &bare_ms, long first_rss,
                   long last_rss)
{
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    double page = median(page_ms), bare = median(bare_ms);
    printf("bare list_messages round trip: median %.3f ms; page / bare %.2fx\n", bare, bare > 0 ? page / bare : 0);
    printf("resident size: first page %ld KB, after the last %ld KB (grew %.1f MB)\n", first_rss, last_rss,
           (last_rss - first_rss) / 1024.0);
    printf("goals: median page under 30 ms: %s; growth under 20 MB: %s\n", page < 30 ? "met" : "MISSED",
           last_rss - first_rss < 20 * 1024 ? "met" : "MISSED");
}

}  // namespace msgrun
