/*
 * Checks the usage percentages, then compares complete report texts built from one small class
 * table. The table is filled before the reports are written, and each report goes into a fresh
 * Reply. An unknown report name must be refused and leave its reply empty.
 */
#include "dbtest.h"
#include "reports.h"

TEST(EngineDbReports, UsageSharesTruncateEachOnItsOwn)
{
    // The remainder is dropped from each share: 1 of 3 gives 33 and 2 of 3 gives 66, so the two
    // need not add up to 100. With nothing counted the shares are 0 and 100.
    struct Case {
        long used, unused;
        int u, n;
    } cases[] = {{1, 2, 33, 66}, {0, 3, 0, 100}, {3, 0, 100, 0}, {0, 0, 0, 100}, {2, 1, 66, 33}};
    for (const Case &c : cases) {
        int u = -1, n = -1;
        usage_shares(c.used, c.unused, &u, &n);
        EXPECT_EQ(u, c.u) << c.used << "/" << c.unused;
        EXPECT_EQ(n, c.n) << c.used << "/" << c.unused;
    }
}

TEST(EngineDbReports, ReportTextsInByteOrder)
{
    Classes classes;
    // Byte order puts capitals before '[' and '[' before small letters, so [Global] comes between
    // the long L name and alpha.
    for (const char *n : {"beta", "Alpha", "alpha"})
        classes.add(n);
    // Wider than the padded name column, so the name must appear uncut with one space before its
    // value.
    std::string longname(40, 'L');
    Class *big = classes.add(longname.c_str());
    big->extras_to_set().counters[0] = 7;
    big->extras_to_set().counters[2] = 5;
    big->size = 24;
    big->flags |= CL_MEMBERS_LOADED;
    Reports reports(&classes);
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"ClassUsage", "Used classes: (0 %)\n\n\nUnused classes: (100 %)\n\n Alpha\n " + longname + "\n [Global]\n alpha\n beta"},
        {"ClassInstances", "Class instances:\n\n Alpha                            0\n " + longname + " 7\n [Global]                         0\n alpha                            0\n beta                             0"},
        {"ClassMaximumInstances", "Class max instances:\n\n Alpha                            0\n " + longname + " 5\n [Global]                         0\n alpha                            0\n beta                             0"},
        {"ClassObjectSizes", "Class object sizes:\n\n Alpha                            (not yet loaded)\n " + longname + " 24\n [Global]                         (not yet loaded)\n alpha                            (not yet loaded)\n beta                             (not yet loaded)"},
        {"FunctionUsage", ""},
        {"ClusterUsage", ""},
    };
    for (const Case &c : cases) {
        Reply r;
        EXPECT_TRUE(reports.write(c.name, &r));
        EXPECT_EQ(r.text(), c.text) << c.name;
    }
    Reply none;
    EXPECT_FALSE(reports.write("Nonsense", &none));
    EXPECT_EQ(none.text(), "");
    Reports::set_wiz_usage_formatter([](Obuff *out) { out->store("wizard"); });
    Reply wiz;
    EXPECT_TRUE(reports.write("WizUsage", &wiz));
    EXPECT_EQ(wiz.text(), "wizard");
    // The formatter is static, so it would otherwise stay in force for later tests.
    Reports::set_wiz_usage_formatter(nullptr);
}
