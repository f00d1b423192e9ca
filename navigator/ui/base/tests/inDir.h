// Runs a test body with the working directory in a private temp dir.
#pragma once

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <unistd.h>

struct InDir {
    celvane::test::TempDir dir;
    char old[4096];
    InDir()
    {
        EXPECT_NE(getcwd(old, sizeof old), nullptr);
        EXPECT_EQ(chdir(dir.path().c_str()), 0);
    }
    ~InDir() { EXPECT_EQ(chdir(old), 0); }
};
