// The scripted engine connected to an application database's link, on a
// private run directory and under the link tests' time bound: it answers
// each record it receives with the next reply of its script and notes the
// record as "name=text".
#pragma once

#include "fakeengine.h"
#include "linktest.h"

#include <appdb/appdb.h>
#include <link/client.h>
#include <link/vizo.h>

#include <string>
#include <utility>
#include <vector>

class ScriptedLink {
public:
    using Reply = std::pair<std::string, std::string>;   // reply name, payload

    // `notices`: sent of the engine's own accord before the script (a run's
    // "loaded", say), which the program reads through its loop's wake-up.
    ScriptedLink(ApplicationDatabase &db, std::vector<Reply> script, std::vector<Reply> notices = {})
        : engine_(run_.path(), getpid()), client_(*db.vizo()->get_client())
    {
        client_.createSockets(run_.path().c_str());
        engine_.run([this, script, notices](fakeengine::FakeEngine &f) {
            for (const Reply &n : notices)
                f.send(n.first, n.second);
            for (const Reply &r : script)
                f.answerNext(log_, r.first.c_str(), r.second);
        });
        connected_ = client_.openSockets(0) == 1;
    }
    bool connected() const { return connected_; }
    // Waits for the script to end; the records received, in order.
    const std::vector<std::string> &finish()
    {
        engine_.join();
        return log_;
    }
    // Nothing more arrived after the script.
    bool quiet() { return engine_.quiet(); }

private:
    celvane::test::TimeLimit limit_{linktest::kFakeEngineLimit, "(talking to the scripted engine)"};
    celvane::test::SocketDir run_;
    fakeengine::FakeEngine engine_;
    Client &client_;
    std::vector<std::string> log_;
    bool connected_ = false;
};
