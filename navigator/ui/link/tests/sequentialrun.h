// A run of the program under study played step by step by the scripted
// engine against the navigator's one application database, under the link
// tests' time bound: the database made and connected to the engine on a
// private run directory, the engine's script started, events read by a
// request's wait, and the database put in the state of a running program.
#pragma once

#include "fakeengine.h"
#include "linktest.h"

#include <appdb/appdb.h>
#include <link/client.h>
#include <link/vizo.h>

#include <memory>
#include <unistd.h>

namespace sequentialrun {

class SequentialRun {
protected:
    // The database, a traced executable loaded in it: the kind its start
    // gives, then what the engine's "loaded" notice does (the engine's
    // script is connected later, and starts from the loaded program).
    void open_database(const char *title)
    {
        ApplicationDatabase::CreateApplicationDatabase(title, 0, 0, 2000, 0);
        db_ = ApplicationDatabase::ApplBase();
        engine_ = std::make_unique<fakeengine::FakeEngine>(run_.path(), getpid());
        db_->set_application_kind(2);
        db_->application_loaded();
    }
    // Waits for the script and destroys the database.
    void close_database()
    {
        if (engine_)
            engine_->join();
        engine_.reset();
        ApplicationDatabase::DestroyApplicationDatabase();
        db_ = nullptr;
    }
    template <class F>
    void connect(F script)
    {
        Client &c = *db_->vizo()->get_client();
        c.createSockets(run_.path().c_str());
        engine_->run(script);
        ASSERT_EQ(c.openSockets(0), 1);
    }
    // One request whose wait reads the events the engine sends first.
    void exchange() { delete db_->vizo()->FetchModules("*"); }
    void running()
    {
        db_->set_halted(false);
        db_->set_step_kind(0);
        db_->set_running(true);
    }
    celvane::test::TimeLimit limit_{linktest::kFakeEngineLimit, "(talking to the scripted engine)"};
    celvane::test::SocketDir run_;
    ApplicationDatabase *db_ = nullptr;
    std::unique_ptr<fakeengine::FakeEngine> engine_;
};

}  // namespace sequentialrun
