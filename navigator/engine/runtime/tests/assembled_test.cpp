// The engine as kstrndb assembles it: the program database, the parser
// and the run-time model registered with the core, lowest first. Every row
// of the request table then has its handler, and the switches of the
// options file that the layers read reach them.
#include "engine.h"
#include "handlers.h"

#include "dbrequests.h"
#include "parser.h"
#include "parsersettings.h"
#include "runtime.h"

#include "builtcontrol.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>



namespace {

class Assembled : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        register_database_layer();
        register_parser_layer();
        register_runtime_layer();
    }
    static void TearDownTestSuite() { engine_forget_registrations(); }
};

TEST_F(Assembled, EveryRequestHasItsHandler)
{
    int n = 0;
    const RequestEntry *t = request_table(&n);
    ASSERT_GT(n, 100);
    for (int i = 0; i < n; i++)
        EXPECT_NE(t[i].call, nullptr) << t[i].name;
}

using Built = BuiltControl;

TEST_F(Assembled, FilterWizardSwitch)
{
    {
        Built b("");
        EXPECT_EQ(wizrules->enabled, 1);
    }
    Built b("nfunctions = 0x100\nfilter_wizard = off\n");
    EXPECT_EQ(wizrules->enabled, 0);
}

TEST_F(Assembled, MacroExpansionBudget)
{
    size_t bytes = 0;
    int depth = 0;
    {
        Built b("");
        pp_expansion_budget(&bytes, &depth);
        EXPECT_EQ(bytes, size_t(16) << 20);
        EXPECT_EQ(depth, 256);
    }
    Built b("macro_expansion_mb = 64\nmacro_expansion_depth = 0x400\n");
    pp_expansion_budget(&bytes, &depth);
    EXPECT_EQ(bytes, size_t(64) << 20);
    EXPECT_EQ(depth, 1024);
    pp_set_expansion_budget(size_t(16) << 20, 256);
}

}  // namespace
