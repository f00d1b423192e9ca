// What every in-process test of the run-time model starts from: a
// controller with its reply record and transfer file, as the engine has
// them once the navigator is connected, and a started run. Suites that
// need more (output definitions, message tables, switches) set it up
// between making the controller and starting the run, so the run starts
// on what it will meet in the engine.
#pragma once

#include "engine.h"
#include "rtmodel.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
    void makeController()
    {
        xdp = new Xdata;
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
    }
};

}  // namespace rttest
