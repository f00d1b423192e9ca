// A traced run of objects for the object windows' tests, played by the
// scripted engine: a program of a few hundred objects of several classes in
// creation and reference relations, as the engine writes them in its
// "create", "delete", "reparent", "msg" and "ret" notifications.
#pragma once

#include "fakeengine.h"
#include "kitgui.h"
#include "linktest.h"
#include "popupchoice.h"
#include "sequentialrun.h"

#include <appdb/appdb.h>
#include <link/client.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <navbase/gtables.h>
#include <navdisplay/displaymgr.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace objectrun {

using fakeengine::FakeEngine;

// The classes of the program: ids 0xc1 onwards.
struct Class {
    long long id;
    const char *name;
};
inline const std::vector<Class> &classes()
{
    static const std::vector<Class> c = {{0xc1, "Main"}, {0xc2, "Shape"}, {0xc3, "Circle"}, {0xc4, "Square"},
                                         {0xc5, "Edge"}};
    return c;
}

struct RunObject {
    long long id = 0;
    std::string name;
    long long cls = 0;
    int instance = 1;
    int memory = 1;   // heap; 4 a member of its parent
    long long cparent = 0, rparent = 0;
    int state = 0;
};

// The program: "Main" (0xa1, the global object), then n objects 0x100 on,
// of the classes Shape, Circle and Square in turn: the first five made by
// Main, each later one by the object a quarter of its number back; every
// fifth one first referred to by Main, the others by their creator.
struct Program {
    std::vector<RunObject> objects;
    std::map<long long, size_t> at;
    explicit Program(int n)
    {
        add({0xa1, "Main", 0xc1, 1, 3, 0, 0, 0});
        std::map<long long, int> instances;
        for (int i = 0; i < n; ++i) {
            RunObject o;
            o.id = 0x100 + i;
            o.cls = 0xc2 + i % 3;
            o.instance = ++instances[o.cls];
            o.name = std::string(class_name(o.cls)).substr(0, 1) + std::to_string(o.instance);
            o.cparent = i < 5 ? 0xa1 : 0x100 + i / 4;
            o.rparent = i % 5 == 0 ? 0xa1 : o.cparent;
            add(o);
        }
    }
    void add(const RunObject &o)
    {
        at[o.id] = objects.size();
        objects.push_back(o);
    }
    RunObject &operator[](long long id) { return objects[at.at(id)]; }
    static const char *class_name(long long cls)
    {
        for (const Class &c : classes())
            if (c.id == cls)
                return c.name;
        return "";
    }
    // The record as the engine writes it.
    static std::string record(const RunObject &o)
    {
        char b[256];
        snprintf(b, sizeof b, "%llx;%s;%llx;%d;%d;1;%llx;1;%llx;1;%d;[];[];", o.id, o.name.c_str(), o.cls,
                 o.instance, o.memory, o.cparent, o.rparent, o.state);
        return b;
    }
    std::string record(long long id) { return record((*this)[id]); }
    // The record as the engine writes it later, with the children it
    // knows the object has (a deletion's record).
    std::string recordWithChildren(const RunObject &o)
    {
        std::string r = record(o);
        r.erase(r.size() - 6);   // "[];[];"
        for (int kind = 0; kind < 2; ++kind) {
            r += "[";
            for (const RunObject &c : objects)
                if ((kind ? c.rparent : c.cparent) == o.id && c.state != 1) {
                    char b[32];
                    snprintf(b, sizeof b, "%llx;", c.id);
                    r += b;
                }
            r += "];";
        }
        return r;
    }
    // The depth of an object in the tree of a kind (0 creation).
    int depth(long long id, int kind)
    {
        int d = 0;
        for (long long p = kind ? (*this)[id].rparent : (*this)[id].cparent; p;
             p = kind ? (*this)[p].rparent : (*this)[p].cparent)
            ++d;
        return d;
    }
};

// A call notification: sender, receiver, function, name, thread, depth,
// the message's id and its stack id.
inline std::string call(long long from, long long to, const char *name, long long id, const char *thread = "2a")
{
    char b[256];
    snprintf(b, sizeof b, "%llx;%llx;f1;%s;%s;1;%lld;%lld;0;0;", from, to, name, thread, id, id + 1);
    return b;
}
// Its return.
inline std::string ret(long long call_id, const char *thread = "2a")
{
    char b[128];
    snprintf(b, sizeof b, "%lld;%s;1;%lld;0;0;", call_id, thread, call_id + 1);
    return b;
}

// The kit on a private display with the string tables, an application
// database whose engine is the scripted one, and the program's classes in
// the record cache.
class RunGui : public popupchoice::PopupGui, protected sequentialrun::SequentialRun {
protected:
    void startRun(const std::string &profile)
    {
        start("en", profile);
        ASSERT_TRUE(StartGStringTables()) << "the string tables under host/resource";
        open_database("objects");
        for (const Class &c : classes())
            new Pio(new ApdClass(c.name, 0, 0, 1, 0, ApdClass::kNoDefn, c.id, 0));
    }
    void TearDown() override
    {
        mgr_.reset();
        close_database();
        KitGui::TearDown();
    }
    // The calls the returns name, in the cache (the database looks each
    // one up when its return comes).
    void cacheCall(long long id, long long from, long long to, const char *name, long long thread = 0x2a,
                   long long stack = 0)
    {
        new Pio(new ApdCallMessage(Sp<ApdThread>(thread, APD_THREAD), 1, stack, Sp<ApdObject>(from, APD_OBJECT),
                                   Sp<ApdObject>(to, APD_OBJECT), Sp<ApdFunction>(0xf1, APD_FUNCTION),
                                   Sp<ApdReturnMessage>(), name, nullptr, id, APD_CALL));
    }
    // The engine's side of a run: each notification acknowledged with
    // "run" (or "replay_run"), the request that read them answered last.
    static void notify(FakeEngine &e, const std::string &name, const std::string &payload, bool replay = false)
    {
        e.sendBytes(name, payload + '\0');
        e.expect(replay ? "replay_run" : "run");
    }
    // Events of a bundle, acknowledged once.
    static void bundle(FakeEngine &e, const std::vector<std::pair<std::string, std::string>> &events,
                       bool replay = false)
    {
        e.sendBytes("events", FakeEngine::bundle(events));
        e.expect(replay ? "replay_run" : "run");
    }
    std::unique_ptr<DisplayMgr> mgr_ = std::make_unique<DisplayMgr>(nullptr);
};

}  // namespace objectrun
