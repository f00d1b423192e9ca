/*
 * Captures fault messages for the tests and gives the test run a private working directory. A
 * FaultLines object makes itself current and installs copy as the hook, which then appends each
 * message to its lines. There is one current object, so lifetimes must not overlap: destroying
 * either of two would end the capture for both.
 */
#include "fakestore.h"

#include "navbase/fault.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {
FaultLines *current = nullptr;

void copy(const char *, int, const char *message) {
    if (current)
        current->lines.push_back(message);
}

// The fault log goes to the working directory: keep it in a private one.
class PrivateDir : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = new celvane::test::TempDir;
        if (chdir(dir_->path().c_str()) != 0)
            FAIL() << "chdir";
    }
    void TearDown() override {
        // Steps out of the directory before its object is deleted; if that fails, the object is
        // kept.
        if (chdir("/") != 0)
            return;
        delete dir_;
    }

private:
    celvane::test::TempDir *dir_ = nullptr;
};

// Registered during static initialisation, before the tests run.
[[maybe_unused]] ::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new PrivateDir);
}  // namespace

FaultLines::FaultLines() {
    current = this;
    navbase::setFaultCopyHook(copy);
}

FaultLines::~FaultLines() {
    current = nullptr;
    navbase::setFaultCopyHook(nullptr);
}

int FaultLines::count(const std::string &text) const {
    int n = 0;
    for (auto &l : lines)
        n += l == text;
    return n;
}

bool FaultLines::has_prefix(const std::string &prefix) const {
    for (auto &l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}
