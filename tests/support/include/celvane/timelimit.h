// A bound on a whole test, and the removal of a test's private directories
// when it ends without running their destructors.
#pragma once

#include <chrono>
#include <string>

namespace celvane::test {

// Removes every private directory (TempDir) that this process made and
// that still exists. Runs at exit too, and on a crash (SIGSEGV, SIGBUS,
// SIGABRT, SIGFPE, SIGILL, where no other handler is set), so that a test
// process ended by exit() from the code under test or by a fault leaves
// nothing in the temporary directory; a forked child never removes its
// parent's directories.
void removeTempDirs();

// When the test is still running after `limit` (a wait that never ends),
// the test process says which test and what it was doing on standard
// error, removes its private directories and exits with status 1: a hang
// fails in seconds rather than at ctest's time-out. Children started
// through Process die with the test process.
class TimeLimit {
public:
    explicit TimeLimit(std::chrono::seconds limit, std::string what = "");
    ~TimeLimit();
    TimeLimit(const TimeLimit &) = delete;
    TimeLimit &operator=(const TimeLimit &) = delete;

private:
    struct State;
    State *state_;
};

}  // namespace celvane::test
