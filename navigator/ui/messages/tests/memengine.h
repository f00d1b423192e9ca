// A small traced run held in memory for the list model's unit tests: two
// threads, objects, calls with arguments, returns, data and ad hoc
// messages, and an engine that serves one query over them, answering
// collapse states and searches from tables the test fills. Every request
// is noted as the engine would receive it.
#pragma once

#include "fakestore.h"

#include <navmessages/msglist.h>

#include <appdb/apthread.h>
#include <model/apdfunc.h>
#include <model/apdobj.h>
#include <model/apdthrd.h>
#include <model/apelemnt.h>
#include <navbase/gstring.h>
#include <views/vcollect.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace msgtest {

// One argument or data element in a test's table. A null value means the element has none, which
// differs from an empty string: that still produces a GString.
struct Arg {
    const char *type, *name, *value;
};

inline VOrdCollect *args(std::initializer_list<Arg> list)
{
    auto *c = new VOrdCollect;
    for (const Arg &a : list)
        c->add(new DataElement(1, 0, a.type, a.name, a.value ? new GString(a.value) : nullptr));
    return c;
}

// Builds the messages in the order the test calls its methods. The thread switches it sets are
// static and so shared by the whole process: a second Run alive at the same time would lose the
// thread specifier when the first is destroyed.
class Run {
public:
    Run()
    {
        ApplicationThread::set_thread_support(1);
        ApplicationThread::set_show_thread_specifier(1);
    }
    ~Run() { ApplicationThread::set_show_thread_specifier(0); }

    Sp<ApdThread> thread(const char *name, long long id)
    {
        Sp<ApdThread> t = cached<ApdThreads>(new ApdThread(name, id, 1, 8));
        // Each thread also gets its settings object, with message views switched on. MemoryEngine
        // finds these by thread id and lists them in order of creation.
        settings.push_back(std::make_unique<ApplicationThread>(t));
        settings.back()->set_msgview_setting(1);
        return t;
    }
    Sp<ApdObject> object(const char *name, long long id)
    {
        return cached<ApdObjects>(new ApdObject(Sp<ApdClass>(), name, 1, 1, 0, 0, Sp<ApdObject>(0, 11),
                                                Sp<ApdObject>(0, 11), nullptr, nullptr, id, 11));
    }
    // Messages get the next id (1, 2, ...): message n is cache slot n - 1.
    Sp<ApdMessage> call(Sp<ApdThread> t, int depth, Sp<ApdObject> from, Sp<ApdObject> to, const char *fn,
                        VOrdCollect *params = nullptr)
    {
        // The id comes from the number of messages kept so far, so it is taken before keep() adds
        // this one.
        long long id = next();
        return keep(cached<ApdMessages, ApdMessage>(new ApdCallMessage(t, depth, 0, from, to, Sp<ApdFunction>(), Sp<ApdReturnMessage>(),
                                                           fn, params, id, 0)));
    }
    Sp<ApdMessage> ret(Sp<ApdThread> t, int depth, Sp<ApdMessage> call, VOrdCollect *values = nullptr)
    {
        // The call must be a handle from call(), since it is cast to a call message and linked to
        // the return.
        long long id = next();
        return keep(cached<ApdMessages, ApdMessage>(new ApdReturnMessage(t, depth, call.as<ApdCallMessage>(), values, id, 2)));
    }
    Sp<ApdMessage> data(Sp<ApdThread> t, int depth, VOrdCollect *elements)
    {
        long long id = next();
        return keep(cached<ApdMessages, ApdMessage>(new ApdDataMessage(t, depth, elements, id)));
    }
    Sp<ApdMessage> adhoc(Sp<ApdThread> t, int depth, const char *text)
    {
        long long id = next();
        return keep(cached<ApdMessages, ApdMessage>(new ApdAdhocMessage(t, depth, new GString(text), id)));
    }

    // Message id n sits at index n - 1, which message_by_id() depends on. Add messages only
    // through the methods above, or ids and positions drift apart.
    std::vector<Sp<ApdMessage>> messages;
    std::vector<std::unique_ptr<ApplicationThread>> settings;

private:
    // With three messages kept this gives 4. It reserves nothing: two calls without a keep()
    // between them return the same id.
    long long next() { return (long long)messages.size() + 1; }
    Sp<ApdMessage> keep(Sp<ApdMessage> m)
    {
        messages.push_back(m);
        return m;
    }
    FakeStore store;
};

// Answers from the Run it refers to, which must outlive it. Messages added to the run later are
// seen at once unless a selection is in use.
class MemoryEngine : public MsgEngine {
public:
    explicit MemoryEngine(Run &run) : runD(run) {}
    // The query's messages (all of the run when unset); message numbers
    // count from first_number.
    std::vector<Sp<ApdMessage>> selection;
    // A separate flag lets a test serve an empty selection, which could not be told from an unset
    // one otherwise.
    bool use_selection = false;
    int first_number = 1;
    bool is_loaded = true;
    // Creating a query returns this value unchanged, and modifying one raises it first: after a
    // create that gave 0x40, the first modify gives 0x41. A caller that keeps using the old id
    // therefore shows up in the noted requests.
    long long next_query = 0x40;
    std::vector<std::string> requests;
    std::map<int, int> states;   // position -> state; others answer 4
    // Searches: the answers in order.
    std::vector<std::pair<int, int>> find_answers;

    const std::vector<Sp<ApdMessage>> &list() const { return use_selection ? selection : runD.messages; }
    bool loaded() override { return is_loaded; }
    long long query_create(const std::string &clause) override
    {
        requests.push_back("create " + clause);
        return next_query;
    }
    long long query_modify(long long query, const std::string &clause) override
    {
        requests.push_back("modify " + std::to_string(query) + " " + clause);
        return ++next_query;
    }
    void query_destroy(long long query) override { requests.push_back("destroy " + std::to_string(query)); }
    // With 10 messages and first_number 3, count is 10 and last is 12, as after the two oldest
    // were dropped. An empty list gives a last of first_number - 1. This call is not noted in
    // requests.
    void query_counts(long long, int *count, int *last) override
    {
        *count = int(list().size());
        *last = *count + first_number - 1;
    }
    void set_totals(int count, int last) override { totals = {count, last}; }
    void refresh_totals() override { requests.push_back("totals"); }
    std::vector<Sp<ApdMessage>> fetch(long long, int first, int last) override
    {
        requests.push_back("fetch " + std::to_string(first) + " " + std::to_string(last));
        std::vector<Sp<ApdMessage>> out;
        // Numbers outside the list are skipped without a placeholder, so the result can be shorter
        // than the range. With first_number 3, a fetch of 1 to 4 returns two messages, those at
        // indexes 0 and 1.
        for (int n = first; n <= last; ++n)
            if (n - first_number >= 0 && n - first_number < int(list().size()))
                out.push_back(list()[size_t(n - first_number)]);
        return out;
    }
    Sp<ApdMessage> message_by_id(long long id) override
    {
        // Looks through the whole run, even when a selection is in use. An id outside 1 to the
        // run's size gives an empty handle.
        return id >= 1 && id <= (long long)runD.messages.size() ? runD.messages[size_t(id - 1)] : Sp<ApdMessage>();
    }
    std::vector<std::string> collapse_states(long long query, int first, int last) override
    {
        requests.push_back("states " + std::to_string(first) + " " + std::to_string(last));
        char id[32];
        snprintf(id, sizeof id, "%llx", query ? query : 0x40LL);
        // The query id in hex comes first, then one state for each position. For positions 1 to 3
        // with states holding only 2 -> 1, and query 0, the result is 40, 4, 1, 4.
        std::vector<std::string> out{id};
        for (int p = first; p <= last; ++p)
            out.push_back(std::to_string(states.count(p) ? states[p] : 4));
        return out;
    }
    bool find(long long, int pane, int start, const std::string &text, int c, int w, int n, int t, int v,
              int *found, int *flag) override
    {
        // The text's length precedes the text, so a search for pop in pane 2 from 1 begins "find
        // 2;1;3;pop;".
        char r[200];
        snprintf(r, sizeof r, "find %d;%d;%d;%s;%d;%d;%d;%d;%d;", pane, start, int(text.size()), text.c_str(), c,
                 w, n, t, v);
        requests.push_back(r);
        // Once the scripted answers are used up, each search fails and leaves found and flag
        // untouched. The request is noted all the same.
        if (find_answers.empty())
            return false;
        *found = find_answers.front().first;
        *flag = find_answers.front().second;
        find_answers.erase(find_answers.begin());
        return true;
    }
    ApplicationThread *thread_of(Sp<ApdMessage> msg) override
    {
        // Matches by thread id; a message of a thread that the run did not create gives null.
        long long id = msg->thread().id();
        for (auto &t : runD.settings)
            if (t->thread().id() == id)
                return t.get();
        return nullptr;
    }
    std::vector<ApplicationThread *> threads() override
    {
        std::vector<ApplicationThread *> out;
        for (auto &t : runD.settings)
            out.push_back(t.get());
        return out;
    }
    // Holds the last pair passed to set_totals(); -1 in both shows that it was never called.
    std::pair<int, int> totals{-1, -1};
    // The requests since the last look, then forgotten.
    std::vector<std::string> take()
    {
        std::vector<std::string> r;
        // The swap leaves requests empty, so the next look sees only what was asked after this
        // one.
        r.swap(requests);
        return r;
    }

private:
    Run &runD;
};

}  // namespace msgtest
