// The CPU facts of the client library: answered from its own copy of the
// CPU table, in a process that has no target-management library and no
// server, as a plain C tool runs.
#include <gtest/gtest.h>

#include "cpuTable.h"
#include "zpxapi.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

TEST(CpuInfo, FactsComeFromTheClientLibrarysOwnTable)
{
    struct Case {
        uint32_t cpu;
        int info;
        const char *want;   // null: no answer
    } cases[] = {
        {TGT_CPU_PPC603, 4, "PPC603"}, {TGT_CPU_PPC603, 1, "ppc"},   {TGT_CPU_PPC603, 2, nullptr},
        {TGT_CPU_PPC603, 3, "gnu"},    {TGT_CPU_MC68020, 2, "_"},    {TGT_CPU_MC68020, 1, "m68k"},
        {TGT_CPU_THUMB, 4, "THUMB"},   {TGT_CPU_PARISC, 1, "hppa"},  {TGT_CPU_SPARCLITE, 4, "SPARClite"},
        {TGT_CPU_PPC603, 0, nullptr},  {TGT_CPU_PPC603, 9, nullptr}, {0, 4, nullptr},
        {0xdead, 4, nullptr},
    };
    for (const Case &c : cases) {
        char *got = zpxCpuInfoGet(c.cpu, c.info);
        if (c.want == nullptr) {
            EXPECT_EQ(got, nullptr) << c.cpu << "/" << c.info << ": " << got;
        } else {
            ASSERT_NE(got, nullptr) << c.cpu << "/" << c.info;
            EXPECT_EQ(std::string(got), c.want) << c.cpu << "/" << c.info;
        }
        free(got);
    }
    // The server's target library sits beside the client library; asking
    // for facts must not have brought it into this process.
    EXPECT_EQ(dlopen("libtargetctl.so", RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

}  // namespace
