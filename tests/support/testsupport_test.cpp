#include "celvane/testsupport.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace celvane::test;

TEST(TestSupport, ProcessReadyLineAndStopTakesTheWholeGroup)
{
    TempDir t;
    std::string pidFile = t.file("child.pid");
    pid_t grandchild;
    {
        Process p("sh", {"/bin/sh", "-c", "sleep 600 & echo $! > " + pidFile + "; echo ready; wait"});
        p.start();
        ASSERT_TRUE(p.waitForLine("ready"));
        grandchild = std::stoi(readFile(pidFile));
        ASSERT_EQ(kill(grandchild, 0), 0);
    }
    // The grandchild was in the group and is gone once the Process is.
    for (int i = 0; i < 100 && kill(grandchild, 0) == 0; ++i)
        usleep(20000);
    EXPECT_NE(kill(grandchild, 0), 0);
}

TEST(TestSupport, ExitStatusEnvironmentAndPorts)
{
    Process::Options o;
    o.env["CELVANE_PROBE"] = "42";
    Process p("sh", {"/bin/sh", "-c", "echo value=$CELVANE_PROBE; exit 3"}, o);
    p.start();
    int st = p.wait();
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3);
    EXPECT_NE(p.log().find("value=42"), std::string::npos);
    EXPECT_FALSE(p.waitForLine("never printed", std::chrono::milliseconds(50)));

    int port = freeTcpPort();
    EXPECT_GT(port, 0);
    EXPECT_FALSE(tcpPortOpen(port));
}
