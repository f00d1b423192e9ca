// A controller built in a private working directory holding ".monitorrc",
// for the tests of the options file.
#pragma once

#include "engine.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

struct BuiltControl {
    celvane::test::TempDir dir;
    Control *c = nullptr;
    explicit BuiltControl(const std::string &rc)
    {
        char old[4096];
        EXPECT_NE(getcwd(old, sizeof old), nullptr);
        EXPECT_EQ(chdir(dir.path().c_str()), 0);
        if (!rc.empty())
            dir.write(".monitorrc", rc);
        c = new Control(0);
        EXPECT_EQ(chdir(old), 0);
    }
    ~BuiltControl() { delete c; }
};
