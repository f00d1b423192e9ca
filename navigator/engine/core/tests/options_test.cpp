// The options file ".monitorrc" read by the controller: defaults, switches
// that only "on" or "off" move, table sizes in C notation, the core
// directory, and the parse option letters.
#include "engine.h"

#include "navbase/config.h"

#include "builtcontrol.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <unistd.h>

using celvane::test::readFile;
using celvane::test::TempDir;

namespace {

using Built = BuiltControl;

TEST(Options, Defaults)
{
    Built b("");
    EXPECT_EQ(*b.c->options, 0x10u | 0x4000u | 0x40000u);
    EXPECT_EQ(*b.c->settings, 0x2u);
    EXPECT_EQ(b.c->function_table_size, 4096);
    EXPECT_EQ(b.c->stop_point_table_size, 4096);
    EXPECT_EQ(b.c->module_table_size, 256);
    EXPECT_EQ(b.c->class_table_size, 1024);
    EXPECT_EQ(b.c->global_table_size, 2048);
    EXPECT_EQ(b.c->constant_table_size, 2048);
    EXPECT_EQ(b.c->library_count, 250);
    EXPECT_EQ(b.c->timeout, 100000);
    EXPECT_STREQ(b.c->core_directory, "/tmp");
    EXPECT_EQ(b.c->message_log, nullptr);
    EXPECT_EQ(catch_crashes, 1);
}

TEST(Options, KeysAndValues)
{
    struct Case {
        const char *rc;
        unsigned set, cleared;   // first-word bits
        unsigned settings;
    } cases[] = {
        {"lazy_reading = no\n", 0x4000, 0, 0},
        {"lazy_reading = off\n", 0, 0x4000, 0},
        {"this_auto_check = yes\n", 0, 0x800000, 0},
        {"this_auto_check = on\n", 0x800000, 0, 0},
        {"virtual_exclude = On\n", 0, 0x8, 0},
        {"full_compiler_support = on\nincremental_loading = off\n", 0x8, 0x10, 0},
        {"constructor_loading = off\ngcc_inline_new = on\n", 0x800, 0x40000, 0},
        {"source_path_priority = on\ngeodesic_support = on\n", 0x48000000, 0, 0},
        {"Diagnostic = on\nmaintain_first_valid_ref = on\n", 0, 0, 0x40001},
        {"stress_uif = on\nenforce_lazy_reading = on\n", 0x110000, 0, 0},
        {"no_reformatting_msgs = on\nuif_no_busy_reformat = on\n", 0x6000000, 0, 0},
        {"other_referencing = on\nauto_generalise = on\n", 0x1400000, 0, 0},
        // "on" does not move a switch that only "off" clears, and back.
        {"incremental_loading = on\nstress_uif = off\n", 0x10, 0x10000, 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.rc);
        Built b(c.rc);
        EXPECT_EQ(*b.c->options & c.set, c.set);
        EXPECT_EQ(*b.c->options & c.cleared, 0u);
        EXPECT_EQ(*b.c->settings & c.settings, c.settings);
    }
}

TEST(Options, SizesAndCoreDirectory)
{
    {
        Built b("nfunctions = 1000\nnmodules = 0x20\nnclasses = 010\n");
        EXPECT_EQ(b.c->function_table_size, 1000);
        EXPECT_EQ(b.c->stop_point_table_size, 2000);
        EXPECT_EQ(b.c->module_table_size, 32);
        EXPECT_EQ(b.c->class_table_size, 8);
    }
    {
        Built b("nfunctions = 0x100\n");
        EXPECT_EQ(b.c->function_table_size, 256);
        EXPECT_EQ(b.c->stop_point_table_size, 512);
    }
    {
        Built b("core_directory = /no/such/dir\n");
        EXPECT_EQ(b.c->core_directory, nullptr);   // and "/tmp" is not tried
        EXPECT_NE(readFile(b.dir.file(".ruduvozerror")).find("Selected core directory /no/such/dir cannot be written to"),
                  std::string::npos);
    }
}

TEST(Options, ParseLetters)
{
    Built b("");
    struct Case {
        unsigned bits;
        const char *letters;
    } cases[] = {
        {0x20000 | 0x4000 | 0x40000 | 0x8000 | 0x10000, "vDTCM"},
        {0x20000 | 0x4000 | 0x40000 | 0x10000, "vDT"},
        {0, ""},
    };
    for (auto &c : cases) {
        *b.c->settings = c.bits;
        char out[32];
        b.c->option_letters(out, sizeof out);
        EXPECT_STREQ(out, c.letters);
    }
}

}  // namespace
