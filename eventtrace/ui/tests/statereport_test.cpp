// The context state report's tally: periods added one by one (zero-length
// and negative ones), and whole tallies over generated logs checked against
// the state function of the context's events cut to the interval and merged
// into runs of one state, a different way to the same answer.
#include "statereport.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <tcl.h>

#include <cmath>
#include <vector>

using namespace celvane::test;

namespace {
TEST(JevronStateReport, PeriodsAddUp)
{
    JvStateTotals t;
    struct Step {
        unsigned state;
        double from, to;
        double total, minimum, maximum;
        int count;
    } steps[] = {
        {1, 0.0, 0.0, 0.0, 0.0, 0.0, 1},  // zero length: counted, the shortest stays unset
        {1, 1.0, 3.0, 2.0, 2.0, 2.0, 2},  // the first real period is the shortest
        {1, 5.0, 5.0, 2.0, 2.0, 2.0, 3},  // a later zero never becomes the shortest
        {1, 5.0, 5.5, 2.5, 0.5, 2.0, 4},
        {1, 9.0, 8.0, 2.5, 0.5, 2.0, 4},  // negative: nothing added
    };
    for (const Step &s : steps) {
        JvStateAddPeriod(t, s.state, s.from, s.to);
        const JvStateInfo &i = t[(unsigned char)s.state];
        EXPECT_EQ(std::make_tuple(i.total, i.minimum, i.maximum, i.count),
                  std::make_tuple(s.total, s.minimum, s.maximum, s.count))
            << s.from << ".." << s.to;
    }
    JvStateTotals zeros;
    JvStateAddPeriod(zeros, 7, 2.0, 2.0);
    JvStateAddPeriod(zeros, 7, 3.0, 3.0);
    EXPECT_EQ(zeros[7].minimum, 0.0) << "every period of no length: no shortest";
    EXPECT_EQ(zeros[7].count, 2);
}

struct Base {
    Tcl_Interp *interp = Tcl_CreateInterp();
    JVEventBase *eb = new JVEventBase(interp);
    explicit Base(const std::string &log)
    {
        eb->tclLinkSet(new JvTclLink(interp));
        EXPECT_EQ(eb->load(log, nullptr, nullptr), 0) << log;
    }
    ~Base()
    {
        delete eb;
        Tcl_DeleteInterp(interp);
    }
};

std::string makeLog(const TempDir &dir, const std::string &args)
{
    std::string out = dir.file("log.jvr");
    std::string cmd = "python3 " + sourcePath("eventtrace/tests/jvgen.py") + " " + args + " -o " + out;
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return out;
}

// The context's state as a function of time (unknown before its first
// event, each event's state until the next one), cut to [a, b] and merged
// into runs of one state: each run is one period.
JvStateTotals runsOf(const JVContext &c, double a, double b)
{
    JvStateTotals t;
    if (a == b || c.size() == 0)
        return t;
    struct Piece {
        unsigned state;
        double from, to;
    };
    std::vector<Piece> pieces;
    double t0 = c[0].timeStamp();
    pieces.push_back({kJvStateUnknown, -INFINITY, t0});
    for (unsigned long i = 0; i < c.size(); i++)
        pieces.push_back({c[i].state(), c[i].timeStamp(), i + 1 < c.size() ? c[i + 1].timeStamp() : INFINITY});
    bool open = false;
    Piece run {};
    for (const Piece &p : pieces) {
        double from = std::max(p.from, a), to = std::min(p.to, b);
        if (to < from || (p.to <= a && p.from < a) || p.from >= b)
            continue;
        if (open && run.state == p.state) {
            run.to = to;
            continue;
        }
        if (open)
            JvStateAddPeriod(t, run.state, run.from, run.to);
        run = {p.state, from, to};
        open = true;
    }
    if (open)
        JvStateAddPeriod(t, run.state, run.from, run.to);
    for (auto &s : t)
        if (s.second.count)
            s.second.average = s.second.total / s.second.count;
    return t;
}

// only states that spent time: what the report shows
std::map<unsigned, std::tuple<int, double, double, double>> shown(const JvStateTotals &t)
{
    std::map<unsigned, std::tuple<int, double, double, double>> m;
    for (auto &s : t)
        if (s.second.total != 0.0)
            m[s.first] = {s.second.count, s.second.minimum, s.second.maximum, std::round(s.second.total * 1e9)};
    return m;
}

TEST(JevronStateReport, TalliesAreTheRunsOfTheStateFunction)
{
    TempDir dir;
    Base b(makeLog(dir, "large --records 20000 --seed 7"));
    ASSERT_GT(b.eb->size(), 3u);
    double s = b.eb->startTime(), e = b.eb->endTime(), span = e - s;
    const std::pair<double, double> intervals[] = {
        {s, e}, {s - span, e + span}, {s + span * 0.25, s + span * 0.5}, {s + span * 0.9, e}, {s + span * 0.5, s + span * 0.5 + span * 1e-4},
    };
    int compared = 0;
    for (unsigned i = 0; i < b.eb->size(); i++) {
        JVContext c = (*b.eb)[i];
        for (auto &iv : intervals) {
            JvStateTotals got;
            std::atomic<int> periods {0};
            std::atomic<bool> stop {false};
            JvStateTally(c, iv.first, iv.second, got, periods, stop, nullptr);
            EXPECT_EQ(shown(got), shown(runsOf(c, iv.first, iv.second)))
                << c.name() << " over " << iv.first << ".." << iv.second;
            compared++;
        }
    }
    EXPECT_GT(compared, 10);
}

TEST(JevronStateReport, EdgesOfTheInterval)
{
    TempDir dir;
    Base b(makeLog(dir, "scenario packs"));
    JVContext task;
    for (unsigned i = 0; i < b.eb->size(); i++)
        if ((*b.eb)[i].name() == "tA")
            task = (*b.eb)[i];
    ASSERT_TRUE(!!task);
    ASSERT_GE(task.size(), 2u);
    std::atomic<bool> stop {false};
    // between two of its events the context stays in one state: one period,
    // the interval's length
    double a = task[0].timeStamp(), z = task[1].timeStamp();
    double from = a + (z - a) / 4, to = a + (z - a) / 2;
    JvStateTotals one;
    std::atomic<int> periods {0};
    JvStateTally(task, from, to, one, periods, stop, nullptr);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.begin()->first, (unsigned char)task[0].state());
    EXPECT_EQ(one.begin()->second.count, 1);
    EXPECT_DOUBLE_EQ(one.begin()->second.total, to - from);
    // an empty interval, and a tally told to stop before it starts, give nothing
    JvStateTotals none;
    JvStateTally(task, from, from, none, periods, stop, nullptr);
    EXPECT_TRUE(none.empty());
    stop = true;
    JvStateTally(task, a, z, none, periods, stop, nullptr);
    EXPECT_TRUE(shown(none).empty());
}
}  // namespace
