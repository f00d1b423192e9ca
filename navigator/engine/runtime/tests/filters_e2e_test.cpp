// Filter files through the real engine and the scripted navigator: a file
// is checked and closed unread, the waiting set is replaced by a later load
// and emptied by a failed one, and paths travel as texts, never as formats.
// Replies are compared byte for byte; each test also runs against the
// engine built with AddressSanitizer and UBSan.
#include "fakeNavigator.h"
#include "replytext.h"

#include <fstream>

#include <sys/stat.h>

using namespace fakenav;

namespace {

using rtreply::errorPayload;
using rtreply::text;

class FilterFiles : public EngineBuilds {
protected:
    TempDir proj;

    // The test table lacks this key: its text shows the argument.
    void SetUp() override { startNavigator({"MM_FailedToOpen\tMM_FailedToOpen %1#s"}); }
};

TEST_P(FilterFiles, WaitingSetReplacedCancelledAndEmptied)
{
    // Directory and file names full of format characters.
    std::string odd = proj.file("%s%n%1#s");
    mkdir(odd.c_str(), 0700);
    std::string a = odd + "/a%d.flt", b = odd + "/b.flt";
    // Contents that would be filters: the engine does not read them.
    std::ofstream(a) << "watch: METHOD.NAME == \"draw\" { stop; returns: }\n";
    std::ofstream(b) << std::string(100000, '{');
    std::string fifo = proj.file("pipe.flt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string missing = odd + "/none%s.flt";

    run({"load_filter", a, "filter_loaded", text(a), ""});
    // A second load replaces the waiting set.
    run({"load_filter", b, "filter_loaded", text(b), ""});
    run({"unload_filter", "", "filter_unloaded", text(b), ""});
    // Cancelled, the set still waits and is named again.
    run({"unload_filter", "", "filter_unloaded", text(b), ""});
    // A pipe opens without a writer and is closed unread: no stall.
    run({"load_filter", fifo, "filter_loaded", text(fifo), ""});
    // A load that fails empties the waiting slot.
    run({"load_filter", missing, "error", errorPayload("MM_FailedToOpen " + missing), ""});
    EXPECT_NE(nav->faultLog().find("Failed to open " + missing), std::string::npos);
    run({"unload_filter", "", "error", errorPayload("MM_NoFilterInstalled"), ""});
    // The engine still answers.
    run({"load_filter", a, "filter_loaded", text(a), ""});
    run({"unload_filter", "", "filter_unloaded", text(a), ""});
}

INSTANTIATE_TEST_SUITE_P(Builds, FilterFiles, testing::Values("kstrndb", "kstrndb_asan"),
                         [](const testing::TestParamInfo<std::string> &i) { return i.param; });

}  // namespace
