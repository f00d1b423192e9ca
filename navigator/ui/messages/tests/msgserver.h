// A traced run served by the scripted engine: threads, objects and
// messages written in the engine's own wire text (by hand, from the wire
// rules, sharing nothing with the link's readers), and a loop that answers
// every request of a message view: counts, windows of messages, threads,
// objects, the view's query and its changes (thread lists, levels, expand
// and collapse), collapse states and searches. Every request is noted as
// "name=text".
//
// Message numbers of a query are its positions (1 the first kept); the
// whole run's numbers (query 0) are the message ids, and messages deleted
// from the front keep their numbers out of the run.
#pragma once

#include "fakeengine.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace msgserver {

// The engine's counted text: six digits, ";", the text, ";".
inline std::string counted(const std::string &t)
{
    char n[16];
    snprintf(n, sizeof n, "%06d;", int(t.size()));
    return n + t + ";";
}

struct Element {
    std::string type, name, value;
};

inline std::string hex(long long v)
{
    char b[32];
    snprintf(b, sizeof b, "%llx", v);
    return b;
}

class Run {
public:
    struct Msg {
        long long id;
        int kind;            // 0 call, 2 return, 3 data, 4 ad hoc
        long long thread;
        int depth;
        std::string wire;    // the record in a message list
        std::string text;    // what a search of the message pane matches
        std::string from, to;
    };

    void thread(long long id) { threads.push_back(id); }
    void object(long long id, const std::string &name)
    {
        objects[id] = hex(id) + ";" + name + ";c1;1;0;1;0;1;0;1;0;[];[];0;";
        names[id] = name;
    }
    long long call(long long thread, int depth, long long from, long long to, const std::string &fn,
                   const std::vector<Element> &args = {})
    {
        long long id = next();
        // Arguments have no leading number; their kind (1) opens each one.
        std::string a;
        for (const Element &e : args)
            a += "1;" + e.type + ";" + e.name + ";" + counted(e.value);
        Msg m{id, 0, thread, depth,
              "msg;" + hex(from) + ";" + hex(to) + ";f1;" + fn + ";" + hex(thread) + ";" + std::to_string(depth) + ";" +
                  std::to_string(id) + ";0;" + a + "0;",
              fn, names[from], names[to]};
        msgs.push_back(m);
        return id;
    }
    long long ret(long long thread, int depth, long long call, const std::vector<Element> &values = {})
    {
        long long id = next();
        std::string v;
        for (const Element &e : values)
            v += "1;" + e.type + ";" + e.name + ";" + counted(e.value);
        const Msg *c = find_id(call);
        msgs.push_back(Msg{id, 2, thread, depth,
                           "ret;" + std::to_string(call) + ";" + hex(thread) + ";" + std::to_string(depth) + ";" +
                               std::to_string(id) + ";" + v + "0;",
                           "return", c ? c->from : "", c ? c->to : ""});
        return id;
    }
    long long data(long long thread, int depth, const std::vector<Element> &elements)
    {
        long long id = next();
        std::string e;
        for (const Element &x : elements)
            e += "1;1;" + x.type + ";" + x.name + ";" + counted(x.value);
        msgs.push_back(Msg{id, 3, thread, depth,
                           "data;" + std::to_string(id) + ";" + std::to_string(depth) + ";" + hex(thread) + ";" + e +
                               "0;",
                           elements.empty() ? "" : elements[0].name, "", ""});
        return id;
    }
    long long adhoc(long long thread, int depth, const std::string &text)
    {
        long long id = next();
        msgs.push_back(Msg{id, 4, thread, depth,
                           "vizoout;" + std::to_string(id) + ";" + std::to_string(depth) + ";" + hex(thread) + ";" +
                               counted(text),
                           text, "", ""});
        return id;
    }
    // The oldest n messages leave the run (the engine's message limit).
    void delete_oldest(int n)
    {
        std::lock_guard<std::mutex> l(m);
        msgs.erase(msgs.begin(), msgs.begin() + std::min<size_t>(size_t(n), msgs.size()));
    }
    const Msg *find_id(long long id) const
    {
        for (const Msg &x : msgs)
            if (x.id == id)
                return &x;
        return nullptr;
    }

    // ---- the view's query ----
    struct Query {
        std::set<long long> threads;   // empty: all
        int level = 0;                 // 0: all levels
        std::set<long long> collapsed; // calls whose callees are hidden
        long long object = 0;
    };

    // The messages of a query, in order.
    std::vector<const Msg *> selection(long long q)
    {
        std::vector<const Msg *> out;
        if (q == 0) {
            for (const Msg &x : msgs)
                out.push_back(&x);
            return out;
        }
        Query &s = queries[q];
        int hidden_below = -1;   // depth under a collapsed call
        for (const Msg &x : msgs) {
            if (hidden_below >= 0 && x.depth > hidden_below)
                continue;
            hidden_below = -1;
            if (!s.threads.empty() && !s.threads.count(x.thread))
                continue;
            if (s.level && x.depth != s.level - 1)
                continue;
            // An object's calls and returns: those it sent or received.
            if (s.object && ((x.kind != 0 && x.kind != 2) || (x.from != names[s.object] && x.to != names[s.object])))
                continue;
            if (x.kind == 0 && s.collapsed.count(x.id))
                hidden_below = x.depth;
            out.push_back(&x);
        }
        return out;
    }
    // Message number n of a query (numbers from 1; the ids for query 0).
    const Msg *numbered(long long q, int n)
    {
        auto sel = selection(q);
        if (q == 0) {
            for (const Msg *x : sel)
                if (x->id == n)
                    return x;
            return nullptr;
        }
        return n >= 1 && n <= int(sel.size()) ? sel[size_t(n - 1)] : nullptr;
    }
    int state_of(long long q, const Msg *x)
    {
        if (x->kind != 0)
            return 4;
        if (queries[q].collapsed.count(x->id))
            return 3;
        // A call whose next message is deeper has callees shown.
        for (size_t i = 0; i + 1 < msgs.size(); ++i)
            if (msgs[i].id == x->id)
                return msgs[i + 1].depth > x->depth ? 2 : 4;
        return 4;
    }

    // Answers every request until the navigator goes quiet for `ms` or
    // closes its sockets.
    void serve(fakeengine::FakeEngine &f, int ms = 5000)
    {
        while (auto r = f.receive(ms)) {
            std::lock_guard<std::mutex> l(m);
            std::string text = r->text();
            seen.push_back(r->name + "=" + text);
            std::vector<std::string> it = items(text);
            auto num = [&](size_t i) { return i < it.size() ? atoi(it[i].c_str()) : 0; };
            auto id = [&](size_t i) { return i < it.size() ? strtoll(it[i].c_str(), nullptr, 16) : 0LL; };
            const std::string &n = r->name;
            if (n == "message_count") {
                long long q = id(0);
                auto sel = selection(q);
                int last = q == 0 ? (msgs.empty() ? 0 : int(msgs.back().id)) : int(sel.size());
                f.send("message_count_is", std::to_string(sel.size()) + ";" + std::to_string(last) + ";");
            } else if (n == "list_messages") {
                long long q = id(0);
                std::string out;
                for (int k = num(1); k <= num(2); ++k)
                    if (const Msg *x = numbered(q, k))
                        out += x->wire;
                f.send("message_list", out + "0;");
            } else if (n == "get_message") {
                const Msg *x = find_id(atoll(it.empty() ? "0" : it[0].c_str()));
                f.send("message_is", (x ? x->wire : std::string()) + "0;");
            } else if (n == "list_threads") {
                std::string out;
                for (long long t : threads)
                    out += hex(t) + ";1;";
                f.send("threads_list", out + "0;");
            } else if (n == "get_object") {
                f.send("object_is", objects.count(id(0)) ? objects[id(0)] : "0;");
            } else if (n == "msgv_query_create" || n == "msgv_query_modify") {
                long long q = n == "msgv_query_create" ? ++last_query : id(0);
                size_t c = n == "msgv_query_create" ? 0 : 1;
                Query s = queries[q];
                if (!apply(s, it, c)) {
                    f.send(n == "msgv_query_create" ? "msgv_query_created" : "msgv_query_modified", "0;");
                    continue;
                }
                long long nq = ++last_query;
                queries[nq] = s;
                f.send(n == "msgv_query_create" ? "msgv_query_created" : "msgv_query_modified", hex(nq) + ";");
            } else if (n == "msgv_query_destroy") {
                queries.erase(id(0));
                f.send("msgv_query_destroyed", "");
            } else if (n == "msgv_collapse_states") {
                long long q = id(0);
                std::string out = hex(q == 0 ? 0x3c : q) + ";";
                for (int k = num(1); k <= num(2); ++k)
                    if (const Msg *x = numbered(q, k))
                        out += std::to_string(state_of(q, x)) + ";";
                f.send("msgv_collapse_states_are", out + "0;");
            } else if (n == "msgv_find") {
                long long q = id(0);
                int pane = num(1), start = num(2);
                std::string want = it.size() > 4 ? it[4] : "";
                auto sel = selection(q);
                int found = 0;
                for (size_t k = 0; k < sel.size() && !found; ++k) {
                    int number = q == 0 ? int(sel[k]->id) : int(k + 1);
                    const std::string &t = pane == 0 ? sel[k]->from : pane == 1 ? sel[k]->to : sel[k]->text;
                    if (number >= start && t.find(want) != std::string::npos)
                        found = number;
                }
                int first = sel.empty() ? 1 : (q == 0 ? int(sel[0]->id) : 1);
                f.send("msgv_found", std::to_string(found) + ";" + (found == 0 && start > first ? "1;" : "0;"));
            } else {
                f.send(n + "_unknown", "");
            }
        }
    }

    std::vector<long long> threads;
    std::map<long long, std::string> objects, names;
    std::vector<Msg> msgs;
    std::map<long long, Query> queries;
    long long last_query = 0x3b;
    std::vector<std::string> seen;
    std::mutex m;

    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> l(m);
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }

private:
    long long next() { return msgs.empty() ? 1 : msgs.back().id + 1; }
    static std::vector<std::string> items(const std::string &t)
    {
        std::vector<std::string> out;
        std::istringstream in(t);
        for (std::string item; std::getline(in, item, ';');)
            out.push_back(item);
        return out;
    }
    // A clause: key, comparison, value (each ";"-ended).
    bool apply(Query &s, const std::vector<std::string> &it, size_t at)
    {
        if (it.size() < at + 3)
            return false;
        const std::string &key = it[at], &cmp = it[at + 1], &value = it[at + 2];
        if (key == "thread") {
            s.threads.clear();
            if (value == "all")
                return true;
            std::string list = value;   // "[2a,3b,]"
            for (char &c : list)
                if (c == '[' || c == ']' || c == ',')
                    c = ' ';
            std::istringstream in(list);
            for (std::string t; in >> t;)
                s.threads.insert(strtoll(t.c_str(), nullptr, 16));
            if (s.threads.empty())
                s.threads.insert(-1);   // none shown
            return true;
        }
        if (key == "level") {
            s.level = value == "all" ? 0 : atoi(value.c_str());
            return true;
        }
        if (key == "object") {
            s.object = strtoll(value.c_str(), nullptr, 16);
            return true;
        }
        if (key == "expand" || key == "collapse")   // cmp: the call's position
            return toggle(s, key == "collapse", atoi(cmp.c_str()));
        return false;
    }
    bool toggle(Query &s, bool collapse, int position)
    {
        // Positions count the query's messages as the view saw them.
        Query keep = s;
        long long tmp = 0x7fffffff;
        queries[tmp] = keep;
        auto sel = selection(tmp);
        queries.erase(tmp);
        if (position < 1 || position > int(sel.size()) || sel[size_t(position - 1)]->kind != 0)
            return false;
        long long id = sel[size_t(position - 1)]->id;
        if (collapse)
            s.collapsed.insert(id);
        else
            s.collapsed.erase(id);
        return true;
    }
};

}  // namespace msgserver
