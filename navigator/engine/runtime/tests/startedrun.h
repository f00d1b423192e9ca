// What every in-process test of the run-time model starts from: a
// controller with its reply record and transfer file, as the engine has
// them once the navigator is connected, and a started run. Suites that
// need more (output definitions, message tables, switches) set it up
// between making the controller and starting the run, so the run starts
// on what it will meet in the engine.
#pragma once

#include "engine.h"
#include "handlers.h"
#include "rtmodel.h"

#include "dbrequests.h"
#include "runtime.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace rttest {

inline std::string hex(unsigned long v)
{
    char t[32];
    snprintf(t, sizeof t, "%lx", v);
    return t;
}

struct StartedRun : testing::Test {
    celvane::test::TempDir dir;
    std::string transfer;
    void SetUp() override
    {
        makeController();
        startRun();
    }
    void TearDown() override
    {
        endRun();
        dropController();
    }

protected:
    // Calls a handler with a request payload; the reply's name and payload
    // (of an error, its text).
    static std::pair<std::string, std::string> call(void (*h)(), const std::string &payload)
    {
        memcpy(xdp->request, payload.c_str(), payload.size() + 1);
        xdp->request_length = unsigned(payload.size());
        memset(xdp->payload, 0, 256);
        xdp->payload_length = 0;
        xdp->code = 0;
        h();
        const char *name = mon_message_string(xdp->code);
        if (xdp->code == R_ERROR) {
            std::string p(xdp->payload, xdp->payload_length);
            return {name, p.substr(7, p.size() - 9)};
        }
        return {name, xdp->payload};
    }
    // The names of the event-message parts that `make`'s events write, in
    // order, each followed by a space.
    template <class F> static std::string partNames(F make)
    {
        xdata_app_init_eventM(xdp);
        make();
        events->current_set->process(messages->value(0), events);
        events->start_set(nullptr);
        std::string names;
        for (char *p = xdp->payload + 14; p < xdp->event_cursor;) {
            names += std::string(p) + " ";
            p += strlen(p) + 1;
            p += 7 + atoi(p);
        }
        return names;
    }
    void makeController()
    {
        xdp = new Xdata;
        // The layers as the engine's main registers them: the model's
        // tables are made with the controller.
        register_database_layer();
        register_runtime_layer();
        control = new Control(0);
        transfer = dir.path() + "/xfer";
        VizoTransferFile = transfer.c_str();
    }
    void startRun()
    {
        ProgramEvent::active = 1;
        Tmonitor->start_run();
    }
    // The run's objects and events go; the next test starts a fresh store.
    void endRun()
    {
        runtime_reset_for_next_cycle();
        delete events;
        events = new ProgramEvents;
    }
    void dropController()
    {
        delete control;
        control = nullptr;
        delete xdp;
        xdp = nullptr;
        engine_forget_registrations();
    }
};

}  // namespace rttest
