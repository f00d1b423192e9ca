// A test that runs in a temporary directory of its own, where the fault
// log and the settings files it writes land; the old working directory is
// restored afterwards, also when the test fails.
#pragma once

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char b[4096];
        old_ = getcwd(b, sizeof b) ? b : "/";
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override
    {
        if (chdir(old_.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
    }
    std::string faults() const { return celvane::test::readFile(dir_.file(".ruduvozerror")); }
    celvane::test::TempDir dir_;
    std::string old_;
};
