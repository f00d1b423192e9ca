// Where the server's connection thread runs while the machine has no CPU
// to spare. A tool on the server's own machine sleeps from its call to
// the answer, so its CPU is free for the connection thread (and for the
// simulator the thread wakes next); spread over CPUs that each hold a busy
// program, every hop of the road waits for that program's CPU instead.
// The server learns how full the machine is from the kernel's count of
// runnable threads (/proc/loadavg). The test runs it in a mount namespace
// of its own where that file is one the test writes, so the machine the
// server sees is quiet or full as the test says, whatever else runs.
#include "celvane/brokdTest.h"

#include <atomic>
#include <dirent.h>
#include <functional>
#include <sched.h>
#include <thread>

using namespace brokdtest;

namespace {

// Each thread of the process and the CPUs it may run on
// ("Cpus_allowed_list" of its status: "3", "0-14").
std::map<std::string, std::string> threadCpus(pid_t pid)
{
    std::map<std::string, std::string> all;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR *d = opendir(dir.c_str());
    if (d == nullptr)
        return all;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(dir + "/" + e->d_name + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Cpus_allowed_list:", 0) == 0)
                all[e->d_name] = line.substr(line.find_first_not_of(" \t", 18));
    }
    closedir(d);
    return all;
}

std::string describe(const std::map<std::string, std::string> &cpus)
{
    std::string s;
    for (const auto &[tid, list] : cpus)
        s += (s.empty() ? "" : ", ") + tid + ": " + list;
    return s;
}

// Reads through the server from the calling thread until `done` says so
// or `ms` ran out: "done", "time", or "failed" where a read did.
std::string readUntil(Tool &t, int ms, const std::function<bool()> &done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string b;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 20; i++)
            if (t.read(0x100000, 4, b) != 0 || b.size() != 4)
                return "failed";
        if (done())
            return "done";
    }
    return "time";
}

// The kernel's load line as the server will read it: `running` runnable
// threads on the whole machine.
void writeLoad(const std::string &path, long running)
{
    std::ofstream(path) << "0.50 0.40 0.30 " << running << "/400 12345\n";
}

TEST_F(Server, ConnectionThreadRunsBesideItsToolOnlyWhileTheMachineIsFull)
{
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    std::string load = rig.dir.file("loadavg");
    writeLoad(load, 1);
    rig.wrapper = {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                   "/usr/bin/mount --bind \"$0\" /proc/loadavg && exec \"$@\"", load};
    ASSERT_TRUE(rig.up()) << rig.server->log();
    pid_t server = rig.server->pid();
    std::map<std::string, std::string> before = threadCpus(server);
    ASSERT_FALSE(before.empty());
    std::string all = before.begin()->second;
    // the tool holds itself to one CPU, so that where it runs is known
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    int cpu = -1;
    for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &mine))
            cpu = c;
    ASSERT_GE(cpu, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    struct Restore {
        cpu_set_t set;
        ~Restore() { sched_setaffinity(0, sizeof set, &set); }
    } restore{mine};

    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "beside"));
    auto anyHeld = [&] {
        for (const auto &[tid, list] : threadCpus(server))
            if (list != all)
                return true;
        return false;
    };
    auto heldBesideTool = [&] {
        for (const auto &[tid, list] : threadCpus(server))
            if (list == std::to_string(cpu))
                return true;
        return false;
    };
    // A quiet machine: every thread keeps all its CPUs (the road's hops
    // then spin on CPUs of their own).
    ASSERT_EQ(readUntil(t, 300, anyHeld), "time") << describe(threadCpus(server));

    writeLoad(load, cpus + 2);
    EXPECT_EQ(readUntil(t, 10000, heldBesideTool), "done")
        << "with every CPU busy, no thread of the server was held to the tool's CPU " << cpu << ": "
        << describe(threadCpus(server));
    writeLoad(load, 1);
    EXPECT_EQ(readUntil(t, 10000, [&] { return !anyHeld(); }), "done")
        << "the machine quiet again, the server's threads still held: " << describe(threadCpus(server));
}

}  // namespace
