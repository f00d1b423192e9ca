// A stand-in application database for the model's unit tests: records the
// engine "knows" are kept by id and type and handed out by fetch (each
// fetch and each query counted as one engine ask), queries answer lists
// built by the test, and every fault line is captured.
#pragma once

#include "model/apdstore.h"
#include "model/piotabs.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Captures from construction on, so it has to exist before the call whose fault is expected. count
// wants the whole message to be equal, as in "function 2 2"; has_prefix looks at the start, for
// messages whose tail varies.
struct FaultLines {
    std::vector<std::string> lines;
    FaultLines();
    ~FaultLines();
    int count(const std::string &text) const;
    bool has_prefix(const std::string &prefix) const;
};

class FakeStore : public ApdStore {
public:
    // Installs itself as the application's store. Declare it first in a test: records and handles
    // made later are then destroyed before it, while the store they work through is still there.
    FakeStore() { set_apd_store(this); }
    // Steps down only if it is still the installed store, so one that was installed later is left
    // in place.
    ~FakeStore() override {
        if (apd_store() == this)
            set_apd_store(nullptr);
    }

    // Records fetch can give: made fresh at each fetch.
    std::map<std::pair<long long, long>, std::function<ApdThing *()>> engine;
    // Counts hits and misses alike, so a test that expects 0 proves that its handles were resolved
    // from the cache.
    int fetches = 0;
    // Reading a name that was never asked gives 0, as the map makes the entry. Queries with a null
    // answer are counted too.
    std::map<std::string, int> asks;   // query name -> count
    // Set this before entering records: the answer changes how they are cached, as the test with
    // kind 3 shows.
    int kind = 0;
    int application_kind() const override { return kind; }

    // An id and type with no entry in engine still get a Pio, made by fetch_placeholder from the
    // caller's maker. An unknown record is therefore a placeholder and not a failure.
    Pio *fetch(long long id, long type, ApdMaker make) override {
        ++fetches;
        auto it = engine.find({id, type});
        if (it != engine.end())
            return new Pio(it->second());
        return fetch_placeholder(id, type, make);
    }

    // Each query answers what its function gives (null when unset).
    std::function<ApdMembers *(const char *, long long, int)> members;
    std::function<ApdFunctions *(const char *, long long, int)> class_functions;
    std::function<ApdFunctions *(const char *, long long)> calls, callers, module_functions, file_functions;
    std::function<ApdFiles *(const char *, long long)> module_files;
    std::function<ApdObjects *(long long)> objects;
    std::function<ApdClasses *(long long)> cluster_classes;
    std::function<ApdFilePosn *(long long)> class_file, class_defn, function_file, created, deleted;
    std::function<ApdMessages *(long long)> full_stack, filtered_stack, replay_stack;
    std::function<const char *(long long)> full_name;
    std::function<ApdSymbols *(long long, int, int)> symbols;   // owner id, owner type, kind
    std::function<ApdClasses *()> hierarchy;
    std::function<ApdModules *(const char *)> modules;
    std::function<ApdFiles *(const char *)> files;
    std::function<ApdFunctions *(const char *)> functions;

    // Counts first and calls second, so a function that sets off the same query again finds the
    // outer one already counted. With no function set the answer is null, which is why the queries
    // have to return pointers.
    template <class F, class... A>
    auto ask(const char *name, F &f, A... a) -> decltype(f(a...)) {
        ++asks[name];
        return f ? f(a...) : nullptr;
    }

    // From here on, each query hands on the handle's id and not the handle. Reading an id does not
    // fetch the record, so a query adds to asks and leaves fetches as it was.
    ApdMembers *ApdGetMembers(const char *p, Sp<ApdClass> c, int inh) override {
        return ask("members", members, p, c.id(), inh);
    }
    ApdFunctions *ApdGetFunctions(const char *p, Sp<ApdClass> c, int inh) override {
        return ask("class_functions", class_functions, p, c.id(), inh);
    }
    ApdFunctions *ApdGetFunctions(const char *p, Sp<ApdModule> m) override {
        return ask("module_functions", module_functions, p, m.id());
    }
    ApdFunctions *ApdGetFunctions(const char *p, Sp<ApdFile> f) override {
        return ask("file_functions", file_functions, p, f.id());
    }
    ApdFunctions *ApdGetFunctions(const char *p) override { return ask("functions", functions, p); }
    ApdFunctions *ApdGetFunctionCalls(const char *p, Sp<ApdFunction> f) override {
        return ask("calls", calls, p, f.id());
    }
    ApdFunctions *ApdGetFunctionCallers(const char *p, Sp<ApdFunction> f) override {
        return ask("callers", callers, p, f.id());
    }
    ApdObjects *ApdGetObjects(Sp<ApdClass> c) override { return ask("objects", objects, c.id()); }
    ApdClasses *ApdGetClasses(Sp<ApdCluster> c) override { return ask("cluster_classes", cluster_classes, c.id()); }
    ApdClasses *ApdGetClassHierarchy() override { return ask("hierarchy", hierarchy); }
    ApdModules *ApdGetModules(const char *p) override { return ask("modules", modules, p); }
    ApdFiles *ApdGetFiles(const char *p) override { return ask("files", files, p); }
    ApdFiles *ApdGetFiles(const char *p, Sp<ApdModule> m) override { return ask("module_files", module_files, p, m.id()); }
    const char *ApdGetFullFileName(Sp<ApdFile> f) override { return ask("full_name", full_name, f.id()); }
    ApdFilePosn *ApdGetFile(Sp<ApdClass> c) override { return ask("class_file", class_file, c.id()); }
    ApdFilePosn *ApdGetFile(Sp<ApdFunction> f) override { return ask("function_file", function_file, f.id()); }
    ApdFilePosn *ApdGetDefn(Sp<ApdClass> c) override { return ask("class_defn", class_defn, c.id()); }
    ApdFilePosn *ApdGetWhereCreated(Sp<ApdObject> o) override { return ask("created", created, o.id()); }
    ApdFilePosn *ApdGetWhereDeleted(Sp<ApdObject> o) override { return ask("deleted", deleted, o.id()); }
    ApdMessages *ApdGetFullStack(Sp<ApdThread> t) override { return ask("full_stack", full_stack, t.id()); }
    ApdMessages *ApdGetFilteredStack(Sp<ApdThread> t) override {
        return ask("filtered_stack", filtered_stack, t.id());
    }
    ApdMessages *ApdGetReplayStack(Sp<ApdThread> t) override { return ask("replay_stack", replay_stack, t.id()); }
    // The three symbol queries share one function and one count. The constant tells the owners
    // apart: 15 for a class, 21 for a module, 18 for a file. The pattern is not passed on, so a
    // test cannot answer by it.
    ApdSymbols *ApdGetSymbols(Sp<ApdClass> o, int k, const char *) override {
        return ask("symbols", symbols, o.id(), 15, k);
    }
    ApdSymbols *ApdGetSymbols(Sp<ApdModule> o, int k, const char *) override { return ask("symbols", symbols, o.id(), 21, k); }
    ApdSymbols *ApdGetSymbols(Sp<ApdFile> o, int k, const char *) override { return ask("symbols", symbols, o.id(), 18, k); }

    // The number of cache entries of one type: table(15) counts classes, table(13) functions.
    int table(long type) const { return pio_tables()->table_count(type); }
};

// Enters a record into the cache the way a query does, through a
// one-slot collection, and answers a handle bound to it.
template <class C, class R>
Sp<R> cached(R *rec) {
    C one(1);
    // Some collections take a third argument that says whether the record stands beside the cached
    // one; 0 asks for the normal entry, which replaces it. The choice is made at compile time, by
    // which call the collection accepts.
    if constexpr (requires { one.initialise(rec, 0, 0); })
        one.initialise(rec, 0, 0);
    else
        one.initialise(rec, 0);
    // The handle is taken while the collection is alive and is what the caller keeps; the
    // collection itself ends with this call.
    return one.element(0);
}
