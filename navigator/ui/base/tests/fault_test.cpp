// The fault log: record layout, cut of long messages, appending, and the
// warning when the log cannot be written.
#include "navbase/fault.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include "inDir.h"
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using celvane::test::readFile;
using celvane::test::TempDir;

namespace {


TEST(ReportFault, AppendsRecordsInTheDocumentedLayout)
{
    InDir d;
    EXPECT_EQ(report_fault("kpipe", 153, "zorizoza: %s", "Error creating PIPE"), 0);
    EXPECT_EQ(report_fault("kc", 203, "zivovodoz: Unable to open pipe [%d]", 4242), 0);
    std::string log = readFile(d.dir.file(".ruduvozerror"));
    // "\n" + ctime form ("Thu Dec 17 11:50:25 2026\n") + \t source \t line \n \t message \n
    std::regex rec("\n[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"
                   "\tkpipe\t153\n\tzorizoza: Error creating PIPE\n"
                   "\n[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"
                   "\tkc\t203\n\tzivovodoz: Unable to open pipe \\[4242\\]\n");
    EXPECT_TRUE(std::regex_match(log, rec)) << log;
}

TEST(ReportFault, CutsMessagesAtTheBufferSize)
{
    InDir d;
    std::string big(10000, 'x');
    report_fault("src", 1, "%s", big.c_str());
    std::string log = readFile(d.dir.file(".ruduvozerror"));
    auto tab = log.rfind("\n\t");
    ASSERT_NE(tab, std::string::npos);
    EXPECT_EQ(log.size() - tab - 3, 4095u);   // message, without "\n\t" and the final "\n"
}

TEST(ReportFault, WarnsOnStandardOutputWhenTheLogCannotBeWritten)
{
    InDir d;
    // A directory in the log's place cannot be opened for writing, even by root.
    ASSERT_EQ(mkdir(d.dir.file(".ruduvozerror").c_str(), 0700), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(report_fault("src", 7, "lost"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\nWarning: cannot write to '.ruduvozerror' (permission denied)\n");
}

}  // namespace

namespace {

TEST(ReportFault, AbortEndsWithStatusOne)
{
    InDir d;
    EXPECT_EXIT(qrk_abort("src", 9, "cannot go on: %d", 42), testing::ExitedWithCode(1), "");
    EXPECT_NE(readFile(d.dir.file(".ruduvozerror")).find("\tcannot go on: 42\n"), std::string::npos);
}

}  // namespace

namespace {

// The log's name follows the edition flag: faults recorded before the flag
// is set go to the older edition's name, and nothing reaches the other file.
TEST(ReportFault, EditionFlagNamesTheLog)
{
    InDir d;
    int saved = Ruduvoz;
    Ruduvoz = 0;
    report_fault("early", 1, "before the edition is known");
    Ruduvoz = 1;
    report_fault("late", 2, "after");
    Ruduvoz = saved;
    std::string vizo = readFile(d.dir.file(".vizoerror"));
    std::string ruduvoz = readFile(d.dir.file(".ruduvozerror"));
    EXPECT_NE(vizo.find("\tearly\t1\n\tbefore the edition is known\n"), std::string::npos) << vizo;
    EXPECT_EQ(vizo.find("late"), std::string::npos);
    EXPECT_NE(ruduvoz.find("\tlate\t2\n\tafter\n"), std::string::npos) << ruduvoz;
    EXPECT_EQ(ruduvoz.find("early"), std::string::npos);
}

}  // namespace
