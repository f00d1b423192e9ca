// Shared pieces of the engine-link tests: a private working directory (the
// fault log and the message log land there), and a request interface whose
// transfer file lives in that directory.
#pragma once

#include <appdb/appdb.h>
#include <celvane/testsupport.h>
#include <celvane/timelimit.h>
#include <gtest/gtest.h>
#include <link/vizo.h>
#include <navbase/fault.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace linktest {

using celvane::test::readFile;
using celvane::test::TempDir;

// Every test of the link runs under a bound: a wait that never ends (an
// end of file or a read error the link missed) fails the test within
// this time instead of hanging until ctest gives up.
constexpr std::chrono::seconds kFakeEngineLimit{30};
constexpr std::chrono::seconds kRealEngineLimit{120};

class InDir {
public:
    InDir()
    {
        char b[4096];
        old_ = getcwd(b, sizeof b) ? b : "/";
        if (chdir(dir_.path().c_str()) != 0)
            ADD_FAILURE() << "chdir " << dir_.path();
    }
    ~InDir()
    {
        if (chdir(old_.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
    }
    const std::string &path() const { return dir_.path(); }
    std::string faults() const { return readFile(dir_.file(navbase::kFaultLog)); }
    void clearFaults() const { unlink(dir_.file(navbase::kFaultLog).c_str()); }
    bool faulted(const std::string &text) const { return faults().find(text) != std::string::npos; }

private:
    // Tests open the link's sockets here too.
    celvane::test::SocketDir dir_;
    std::string old_;
};

// TMPDIR pointed into a private directory while the object lives: the
// engine's run directory the link makes there goes with it, also when a
// test fails before the engine is unloaded or is ended by its time bound.
class PrivateTmpDir {
public:
    PrivateTmpDir()
    {
        const char *t = getenv("TMPDIR");
        had_ = t != nullptr;
        old_ = t ? t : "";
        setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~PrivateTmpDir()
    {
        if (had_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    const std::string &path() const { return dir_.path(); }

private:
    // Short enough for the engine's sockets, whatever TMPDIR the suite
    // runs under: the tests see the run directory go where TMPDIR says.
    celvane::test::SocketDir dir_;
    std::string old_;
    bool had_ = false;
};

// The bytes a request left in the message buffer (its name and payload),
// as a request made without an engine composes them.
inline std::string payloadOf(VizoInterface &v, size_t n = std::string::npos)
{
    const char *p = v.get_buffer();
    return n == std::string::npos ? std::string(p) : std::string(p, n);
}

inline void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace linktest
