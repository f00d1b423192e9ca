// Target-agent service groups: the simulated agent asks for groups at
// connect, and the server installs them from the service-group file of its
// ZORVAN_BASE (a private one here, beside links to the build tree).
#include "celvane/brokdTest.h"

#include <filesystem>

using namespace brokdtest;
namespace fs = std::filesystem;

namespace {

// A ZORVAN_BASE of the test's own: the build tree's programs, plug-ins and
// resources, with its own service-group file and object directory.
std::string privateBase(TempDir &dir, const std::string &services)
{
    fs::path base = dir.file("base"), build = buildBase();
    fs::create_directories(base / "host" / "resource" / "zdb");
    for (auto &e : fs::directory_iterator(build / "host"))
        if (e.path().filename() != "resource")
            fs::create_directory_symlink(e.path(), base / "host" / e.path().filename());
    for (auto &e : fs::directory_iterator(build / "host" / "resource"))
        if (e.path().filename() != "zdb")
            fs::create_directory_symlink(e.path(), base / "host" / "resource" / e.path().filename());
    std::ofstream(base / "host" / "resource" / "zdb" / "services") << services;
    return base.string();
}

}  // namespace

TEST_F(Server, ServiceGroupsAskedForByTheAgentAreInstalled)
{
    TempDir dir;
    const char *services =
        "[1]\nserviceGroupName = present\n"
        "[present]\nserviceGroupNumber = 1\nobjects = present.o|add3\ninitRtn = neverCalled\n"
        "[2]\nserviceGroupName = missing\n"
        "[missing]\nserviceGroupNumber = 2\nobjects = missing.o|svcMissingSymbol\ninitRtn = x\n"
        "[3]\nserviceGroupName = cycA\n"
        "[cycA]\nserviceGroupNumber = 3\ndependencies = cycB\n"
        "[cycB]\nserviceGroupNumber = 6\ndependencies = cycA\n"
        "[4]\nserviceGroupName = loaded\n"
        "[loaded]\nserviceGroupNumber = 4\ndependencies = present\n"
        "objects = svc.o|svcInit\ninitRtn = svcInit\n"
        "[50]\nserviceGroupName = tooBig\n"
        "[tooBig]\nserviceGroupNumber = 50\n";
    rig.base = privateBase(dir, services);

    // The object of group 4, in the object directory of every PowerPC name.
    std::string src = dir.write("svc.c", "int svcFlag;\nvoid svcInit(void) { svcFlag = 7; }\n");
    fs::path objs = fs::path(rig.base) / "target" / "lib";
    fs::create_directories(objs / "objPPC603unknownpv");
    std::string cmd = "powerpc-linux-gnu-gcc -O1 -fno-pic -msdata=none -G0 "
                      "-fno-asynchronous-unwind-tables -c " + src + " -o " +
                      (objs / "objPPC603unknownpv" / "svc.o").string();
    ASSERT_EQ(system(cmd.c_str()), 0);
    for (const char *cpu : {"PPC604", "PPC860", "PPC403"})
        fs::create_directory_symlink(objs / "objPPC603unknownpv", objs / ("obj" + std::string(cpu) + "unknownpv"));

    ASSERT_TRUE(rig.startRegistry());
    ASSERT_TRUE(rig.startSim({"-svcgroups", "1,2,3,4,50,9"}));
    ASSERT_TRUE(rig.startServer());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "groups"));
    auto &srv = *rig.server;
    struct Want {
        const char *line;
    } wants[] = {
        // all objects already on the target: installed, no init routine
        {"Service group 1 installed"},
        // a missing object: the installer's messages, and the refusal
        {"Cannot open file "},
        {"missing.o to add service to debug agent"},
        {"missing.o failed"},
        {"Service group 2 not installed"},
        // a dependency cycle is refused instead of recursing for ever
        {"Service group cycA depends on itself"},
        {"Service group 3 not installed"},
        // loaded, its init routine run, after its dependency
        {"Service group 4 installed"},
        // numbers outside 0..49 and unknown groups are refused
        {"Service group 50 not installed"},
        {"Service group 9 not installed (error 0x10017, ZPX_ERR_SVR_SERVICE_NOT_AVAILABLE)"},
    };
    for (auto &w : wants)
        EXPECT_TRUE(srv.waitForLine(w.line, milliseconds(20000))) << w.line << "\n" << srv.log();

    // The init routine of group 4 ran on the target.
    ZPX_MSG_SYMBOL_DESC in{}, out{};
    in.symbol.name = const_cast<char *>("svcFlag");
    in.symbol.exactName = 1;
    ASSERT_EQ(t.call(ZPX_SYM_FIND, in, out), 0u);
    uint32_t addr = out.symbol.value;
    t.release(ZPX_SYM_FIND, out);
    std::string bytes;
    ASSERT_EQ(t.read(addr, 4, bytes), 0u);
    EXPECT_EQ(be32(bytes), 7u);
    // the agent's request also reaches the tools as it came
    EXPECT_NE(t.waitEvent("SERVICE_GROUP_WANTED 4"), "");
}
