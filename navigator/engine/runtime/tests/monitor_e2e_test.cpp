// The monitor's, the filter wizard's, the hidden items' and the source stop
// points' requests through the real engine and the scripted navigator,
// every reply checked byte for byte, error replies and fault lines
// included; each test also runs against the engine built with
// AddressSanitizer and UBSan.
#include "fakeNavigator.h"
#include "replytext.h"

#include <fstream>

using namespace fakenav;

namespace {

// Texts of keys the engine tests' table lacks: the key and its arguments.
const char *const kKeys[] = {
    "MM_FailedToOpen\tMM_FailedToOpen %1#s",
    "MM_Function\tMM_Function %1#s",
};

using rtreply::errorPayload;
using rtreply::text;

class Monitor : public EngineBuilds {
protected:
    TempDir proj;

    void SetUp() override { startNavigator({std::begin(kKeys), std::end(kKeys)}); }
};

TEST_P(Monitor, FilterFilesLoadAndUnload)
{
    std::string file = proj.file("calls.flt");
    proj.write("calls.flt", "filter noisy\n");
    std::string missing = proj.file("absent.flt");
    std::string tooLong = "/" + std::string(3000, 'p');
    std::string fits = "/" + std::string(2046, 'q');   // the name field holds it; the file does not open
    runAll({
        {"unload_filter", "", "error", errorPayload("MM_NoFilterInstalled"), ""},
        {"load_filter", missing, "error", errorPayload("MM_FailedToOpen " + missing), "Failed to open " + missing},
        {"unload_filter", "", "error", errorPayload("MM_NoFilterInstalled"), ""},
        // A set waiting to take effect is cancelled by the unload.
        {"load_filter", file, "filter_loaded", text(file), ""},
        {"unload_filter", "", "filter_unloaded", text(file), ""},
        {"load_filter", tooLong, "error", errorPayload("MM_FailedToOpen " + tooLong.substr(0, 2047)),
         "filter path of 2048 bytes or more refused"},
        {"load_filter", fits, "error", errorPayload("MM_FailedToOpen " + fits), "Failed to open " + fits},
        {"load_filter", file, "filter_loaded", text(file), ""},
        {"are_filters_on", "", "filters_are_on", text("0"), ""},
        {"source", "on", "error", errorPayload("MM_SourceViewNotAvailableUntilMainCalled"), ""},
        {"source", "off", "source_off", text(""), ""},
        {"source", "", "source_off", text(""), ""},
        {"block_events", "", "events_blocked", text(""), ""},
        {"block_events", "", "events_blocked", text(""), ""},
        {"unblock_events", "", "events_unblocked", text(""), ""},
        {"unblock_events", "", "events_unblocked", text(""), ""},
    });
    // "dump" is not answered with anything of its own.
    run({"dump", "", "error", errorPayload("MM_InternalError"), ""});
}

TEST_P(Monitor, WizardRequestsAndReport)
{
    auto lp = [](const std::string &t) {
        char n[16];
        snprintf(n, sizeof n, "%06d;", int(t.size()));
        return n + t + ";";
    };
    std::string tmpl = "%1#d or more calls; to same function out of last %2#d";
    runAll({
        {"wiz_init", lp("m_from_n") + "1;0;" + lp(tmpl) + lp("") + "3;10;", "wiz_initted", text(""), ""},
        {"wiz_init", lp("m_from_n") + "1;1;" + lp(tmpl) + lp("x") + "4;", "wiz_initted", text(""), ""},
        {"wiz_init", lp("m_from_n_insts_of_class_x") + "1;0;" + lp("t") + lp("") + "1;", "wiz_initted", text(""), ""},
        {"wiz_init", lp("m_bogus") + "1;0;" + lp("t") + lp("") + "1;", "wiz_initted", text(""),
         "rule m_bogus unrecognised"},
        {"wiz_init", lp("m_from_n") + "1;0;" + lp("t") + lp("") + "1;2;3;4;5;6;7;8;9;10;11;", "error",
         errorPayload("MM_InvalidId"), "wiz_init with 11 arguments refused"},
        {"wiz_init", lp("m_from_n") + "1;", "error", errorPayload("MM_InvalidId"), "wiz_init fields missing"},
        {"wiz_on", "1;", "wiz_is_on", text(""), ""},
        {"wiz_auto_exclude_all", "0;", "wiz_auto_excluded_all", text(""), ""},
        {"wiz_activate", "7fffff00;0;", "error", errorPayload("MM_InvalidId"), "rule 7fffff00 not known"},
        {"wiz_auto_exclude", "7fffff01;1;", "error", errorPayload("MM_InvalidId"), "rule 7fffff01 not known"},
        {"wiz_exclude", "7fffff02;", "error", errorPayload("MM_InvalidId"), "rule 7fffff02 not known"},
        {"wiz_cancel", "0;", "error", errorPayload("MM_InvalidId"), "rule 0 not known"},
        {"wiz_activate", "", "error", errorPayload("MM_InvalidId"), "wizard request fields missing"},
    });
}

TEST_P(Monitor, HiddenClassesAndObjects)
{
    runAll({
        {"hide_classes", "reference_view;A;", "classes_hidden", text(""), ""},
        {"hide_classes", "creation_view;A;", "classes_hidden", text(""), ""},
        {"hide_classes", "reference_view;A;", "classes_hidden", text(""), ""},
        {"hidden_classes", "reference_view", "hidden_classes_are", text("A;"), ""},
        {"hidden_classes", "ordered_view", "hidden_classes_are", text(""), ""},
        // The parts of a key stay apart.
        {"hide_classes", "ab;c;", "classes_hidden", text(""), ""},
        {"hide_classes", "a;bc;", "classes_hidden", text(""), ""},
        {"reveal_classes", "a;bc;", "classes_revealed", text(""), ""},
        {"hidden_classes", "ab", "hidden_classes_are", text("c;"), ""},
        {"hidden_classes", "a", "hidden_classes_are", text(""), ""},
        {"reveal_classes", "nowhere;Z;", "classes_revealed", text(""), ""},
        {"hide_classes", "v;A;extra;", "error", errorPayload("MM_InternalError"), "matched == 3"},
        {"reveal_classes", "v;", "error", errorPayload("MM_InternalError"), "matched == 1"},
        // The object name is not part of the key; instance and branch stay apart.
        {"hide_objects", "v;A;a1;3;0;", "objects_hidden", text(""), ""},
        {"hide_objects", "v;A;a2;3;0;", "objects_hidden", text(""), ""},
        {"hide_objects", "v;A;a3;1;23;", "objects_hidden", text(""), ""},
        {"hide_objects", "v;A;a4;12;3;", "objects_hidden", text(""), ""},
        {"reveal_objects", "v;A;other;12;3;", "objects_revealed", text(""), ""},
        {"hide_objects", "v;A;a1;3;", "error", errorPayload("MM_InternalError"), "matched == 4"},
    });
    Record r = run({"hidden_objects", "v", "hidden_objects_are", "", ""});
    std::string items = r.payload;
    EXPECT_NE(items.find("A;a1;3;0;"), std::string::npos) << items;
    EXPECT_NE(items.find("A;a3;1;23;"), std::string::npos) << items;
    EXPECT_EQ(items.find("a2"), std::string::npos) << items;
    EXPECT_EQ(items.find("a4"), std::string::npos) << items;
    EXPECT_EQ(items.size(), std::string("A;a1;3;0;A;a3;1;23;").size() + 1);
}

// A list too long for the reply area goes through the transfer file whole.
TEST_P(Monitor, LongHiddenListGoesThroughTheTransferFile)
{
    std::string name(1500, 'K');
    std::string expected;
    for (int i = 0; i < 80; ++i) {
        std::string cls = name + std::to_string(i);
        run({"hide_classes", "big;" + cls + ";", "classes_hidden", text(""), ""});
        expected += cls + ";";
    }
    Record r = run({"hidden_classes", "big", "hidden_classes_are", text("@" + nav->transferPath()), ""});
    std::string listed = nav->transfer();
    EXPECT_EQ(listed.size(), expected.size());
    for (int i = 0; i < 80; ++i)
        EXPECT_NE(listed.find(name + std::to_string(i) + ";"), std::string::npos) << i;
}

TEST_P(Monitor, SourceStopPointsNeedAKnownFile)
{
    runAll({
        {"set_sl_bp", "7fffff00;10;1;000000;;1;0;1;", "error", errorPayload("MM_InvalidId"),
         "source file 7fffff00 not known"},
        {"list_file_sl_bps", "7fffff00;", "error", errorPayload("MM_InvalidId"), ""},
        {"set_sl_bp", "1;10;", "error", errorPayload("MM_InvalidId"), "set_sl_bp fields missing"},
        {"list_sl_bps", "", "sl_bps_list", text("0"), ""},
    });
}

// A loaded project: source stop points on its file, hidden items, and the
// filter database that keeps them, saved and read back.
TEST_P(Monitor, FilterDatabaseKeepsStopPointsAndHiddenItems)
{
    std::string src = proj.file("src");
    mkdir(src.c_str(), 0700);
    proj.write("src/shapes.cpp", "class Shape {\npublic:\n    int area();\n    int x;\n};\n\n"
                                 "int Shape::area() { return x; }\n");
    nav->ask("set_ks_source_xtn", "cpp;", "ks_source_xtn_set");
    ASSERT_TRUE(nav->loadAll(src + ";"));
    // The file's id from the file list ("id;name;...0").
    Record files = run({"list_files", "*", "files_list", "", ""});
    std::string listed = !files.payload.empty() && files.payload[0] == '@' ? nav->transfer() : files.payload;
    size_t at = listed.find("shapes.cpp");
    ASSERT_NE(at, std::string::npos) << listed;
    size_t nameStart = listed.rfind(';', at);
    ASSERT_NE(nameStart, std::string::npos);
    size_t idStart = nameStart == 0 ? std::string::npos : listed.rfind(';', nameStart - 1);
    idStart = idStart == std::string::npos ? 0 : idStart + 1;
    std::string file = listed.substr(idStart, nameStart - idStart);
    ASSERT_FALSE(file.empty());

    Record a = run({"set_sl_bp", file + ";10;1;000003;a;b;1;0;2;", "sl_bp_set", "", ""});
    std::string idA = a.payload.substr(0, a.payload.find(';'));
    EXPECT_EQ(a.payload, text(idA + ";0"));
    Record b = run({"set_sl_bp", file + ";20;1;000000;;1;1;0;", "sl_bp_set", "", "Invalid breakpoint fire count 0"});
    std::string idB = b.payload.substr(0, b.payload.find(';'));
    // The newest first; the file's name as the program database keeps it.
    std::string l = run({"list_sl_bps", "", "sl_bps_list", "", ""}).payload;
    ASSERT_EQ(l.rfind(idB + ";" + file + ";", 0), 0u) << l;
    size_t name = idB.size() + file.size() + 2;
    std::string fileName = l.substr(name, l.find(';', name) - name);
    EXPECT_EQ(l, text(idB + ";" + file + ";" + fileName + ";20;000000;;1;1;1;" + idA + ";" + file + ";" + fileName +
                      ";10;000003;a;b;1;0;2;0"));
    run({"list_file_sl_bps", file + ";", "sl_bps_list", l, ""});
    run({"are_filters_on", "", "filters_are_on", text("1"), ""});

    // Editing with a count below 1, and editing a line without a stop
    // point: the information notice, then the reply.
    ASSERT_TRUE(nav->sendText("set_sl_bp", file + ";10;2;000001;z;0;0;0;"));
    EXPECT_EQ(nav->expect("information").lpText(), "MM_InvalidRepetitionCount");
    nav->release();
    EXPECT_EQ(nav->expect("sl_bp_set").payload, text(idA + ";0"));
    ASSERT_TRUE(nav->sendText("set_sl_bp", file + ";30;2;000000;;1;0;1;"));
    EXPECT_EQ(nav->expect("information").lpText().rfind("MM_AttemptToEditNonexistentBreakpoint", 0), 0u);
    nav->release();
    EXPECT_EQ(nav->expect("sl_bp_set").payload, text("0;0"));
    runAll({
        {"set_sl_bp", file + ";10;5;000000;;1;0;1;", "sl_bp_set", text("0;0"), "Invalid on/off/edit switch"},
        {"set_sl_bp", file + ";99;0;000000;;1;0;1;", "error", errorPayload("MM_UnableToFindBreakpoint " + fileName),
         ""},
        {"hide_classes", "v;Shape;", "classes_hidden", text(""), ""},
        {"hide_objects", "v;Shape;s1;3;0;", "objects_hidden", text(""), ""},
    });

    std::string fdb = proj.file("state.fdb");
    run({"fdb_save_as", fdb, "fdb_saved_as", "", ""});
    std::string saved = readFile(fdb);
    size_t sections = saved.find("#SourceStopStart\n");
    ASSERT_NE(sections, std::string::npos) << saved;
    std::string module = saved.substr(sections + 17, saved.find(';', sections + 17) - sections - 17);
    EXPECT_EQ(saved.substr(sections), "#SourceStopStart\n" + module + ";" + fileName + ";20;0;0;1;1;1;\n" + module + ";" +
                                          fileName + ";10;1;z;0;0;1;\n#SourceStopEnd\n#HiddenClassesStart\nv;Shape;\n"
                                          "#HiddenClassesEnd\n#HiddenObjectsStart\nv;Shape;s1;3;0;\n#HiddenObjectsEnd\n");
    run({"fdb_clear", "", "fdb_cleared", "", ""});
    runAll({
        {"list_sl_bps", "", "sl_bps_list", text("0"), ""},
        {"hidden_classes", "v", "hidden_classes_are", text(""), ""},
        {"hidden_objects", "v", "hidden_objects_are", text(""), ""},
    });
    run({"fdb_open", fdb, "fdb_opened", "", ""});
    // Read back in reverse order, with new ids.
    l = run({"list_sl_bps", "", "sl_bps_list", "", ""}).payload;
    size_t ten = l.find(";10;000001;z;0;0;1;"), twenty = l.find(";20;000000;;1;1;1;");
    EXPECT_TRUE(ten != std::string::npos && twenty != std::string::npos && ten < twenty) << l;
    runAll({
        {"hidden_classes", "v", "hidden_classes_are", text("Shape;"), ""},
        {"hidden_objects", "v", "hidden_objects_are", text("Shape;s1;3;0;"), ""},
    });
    // No exclusion taken through the wizard: its usage report is empty.
    run({"report", "WizUsage;", "report_is", text(nav->transferPath()), ""});
    EXPECT_EQ(nav->transfer(), "");
}

INSTANTIATE_TEST_SUITE_P(Builds, Monitor, testing::Values("kstrndb", "kstrndb_asan"),
                         [](const testing::TestParamInfo<std::string> &i) { return i.param; });

}  // namespace
