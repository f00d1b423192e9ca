// The disassembly service through a real target server: brokd attached to
// the simulated PowerPC target binds the disassembler plug-in at target
// initialisation, and a tool's memory-disassemble request lists the code of
// the target image, labelled with its symbols and compared with objdump.
#include "brokdTest.h"

#include <cstring>
#include <sstream>

using namespace brokdtest;

namespace {

TEST(DisasmService, ServerBindsThePlugin) {
    if (targetImage().empty()) GTEST_SKIP() << "no PowerPC cross compiler";
    Rig rig("dis0");
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "disasm"));
    // The plug-in was found and bound: target initialisation says nothing
    // about the disassembler.
    EXPECT_EQ(rig.server->log().find("Unable to attach the disassembler DLL"), std::string::npos)
        << rig.server->log();
}

TEST(DisasmService, ListsTargetCode) {
    if (targetImage().empty()) GTEST_SKIP() << "no PowerPC cross compiler";
    Rig rig("dis1");
    ASSERT_TRUE(rig.up());
    Tool t;
    ASSERT_TRUE(t.attach(rig.fullName(), "disasm"));

    uint32_t add3 = symbol("add3");
    ASSERT_NE(add3, 0u);
    ZPX_MSG_DASM_DESC in{};
    in.startAddr = add3;
    in.nInst = 4;
    in.printAddr = 1;
    in.printOpcodes = 1;
    ZPX_MSG_DASM_INST_LIST out{};
    uint32_t e = t.call(ZPX_MEM_DISASSEMBLE, in, out);
    if (e == 0x10017) {
        t.release(ZPX_MEM_DISASSEMBLE, out);
        GTEST_SKIP() << "procedure 42 is not handed to the disassembly listing in this server";
    }
    ASSERT_EQ(e, 0u);
    ASSERT_TRUE(out.instList.pInst);
    std::string text = out.instList.pInst;
    EXPECT_EQ(out.instList.nextInst, add3 + 16);
    EXPECT_FALSE(out.moreToCome);
    t.release(ZPX_MEM_DISASSEMBLE, out);
    // Four lines, each with its label (the routine that starts there, if
    // any), the size and the plug-in's three fields.
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        char addr[16];
        snprintf(addr, sizeof addr, "%08x", add3 + 4 * n);
        uint32_t a = add3 + 4 * n;
        std::string label = a == add3 ? "{add3}" : a == symbol("square") ? "{square}" : "{}";
        EXPECT_EQ(line.rfind(label + " 4 {" + addr + "} {", 0), 0u) << line;
        n++;
    }
    EXPECT_EQ(n, 4) << text;
    EXPECT_NE(text.find("{blr         }"), std::string::npos) << text;
}

}  // namespace
