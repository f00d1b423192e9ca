// The standalone front end as a class: line rewriting, stored names,
// meta commands, request translation and its arguments.
#include "clif.h"
#include "engine.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

using celvane::test::readFile;
using celvane::test::TempDir;

namespace {

// Checks that a stored reply feeds later lines: "!Name" after a comma becomes the piece stored
// under that name, or nothing when the name is unknown.
TEST(FrontEnd, StoreAndRewrite)
{
    static Xdata x;
    XdataStore *store = nullptr;
    // Both commands get the address of the same pointer, so the store that meta creates is the one
    // mon looks names up in.
    MetaCommand meta(&store);
    MonCommand mon(&store);
    strcpy(x.payload, "Cls;1;2;5a;real;Class;3;4;6b;dest;msg;plist;77;ff;extra;");
    x.code = R_PASS_THROUGH;
    meta.process("store", &x);
    ASSERT_NE(store, nullptr);
    // The payload has fifteen pieces; "extra" is the one left out. "77" is the thirteenth.
    EXPECT_EQ(store->count(), 14);   // pieces beyond the names are not stored
    EXPECT_STREQ(store->lookup("MsgId"), "77");
    struct Case {
        const char *line;
        const char *out;
    } cases[] = {
        {"", "run"},
        {"cr", "run"},
        {"get_object,!DId,!MsgId", "get_object,6b,77"},
        {"!SId stays at the start", "!SId stays at the start"},
        {"x,!Unknown,y", "x,,y"},
    };
    char out[256];
    for (auto &c : cases) {
        mon.process(c.line, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.line;
    }
    // Another reply code brings another set of names: here the second piece is found as EId.
    x.code = 4000;
    strcpy(x.payload, "data;42;");
    meta.process("store", &x);
    EXPECT_STREQ(store->lookup("EId"), "42");
    delete store;
}

TEST(FrontEnd, LinesBecomeRequests)
{
    static Xdata x;
    CLif c;
    c.interactive = false;
    TempDir d;
    std::string f = d.write("test.inp", "fdb_set,abc;\n#store\n\nno_such_thing\n");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The record and the error log are opened by relative names, so the test works inside its
    // temporary directory.
    ASSERT_EQ(chdir(d.path().c_str()), 0);
    ASSERT_EQ(c.open_test_file(f.c_str()), 1);
    c.recording_on("record.inp");
    c.get_input(&x);
    EXPECT_EQ(x.code, Q_FDB_SET);
    EXPECT_STREQ(x.request, "abc;");
    c.get_input(&x);
    EXPECT_EQ(x.code, Q_META);
    // The empty third line is read as "run", and the record holds that word rather than an empty
    // line.
    c.get_input(&x);
    EXPECT_EQ(x.code, Q_RUN);
    // A line that cannot be translated gives code 0 and an entry in the error log, yet it is
    // recorded like the others.
    c.get_input(&x);
    EXPECT_EQ(x.code, 0);
    c.recording_off();
    EXPECT_EQ(readFile(d.file("record.inp")), "fdb_set,abc;\n#store\nrun\nno_such_thing\n");
    EXPECT_NE(readFile(d.file(".ruduvozerror")).find("Unable to translate no_such_thing"), std::string::npos);
    EXPECT_EQ(chdir(old), 0);
}

// Status -1 comes with a program to run. The other rows end with a status of their own: 255 for an
// unknown option, 0 for help, 1 when no program is named.
TEST(FrontEnd, Arguments)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string exe, params;
    } cases[] = {
        {{"-fmy.flt", "-o", "prog", "a", "b"}, -1, "prog", " a b"},
        {{"-p0x10", "prog"}, -1, "prog", ""},
        {{"-x", "prog"}, 255, "", ""},
        {{"-h"}, 0, "", ""},
        {{"-fonly"}, 1, "", ""},
        {{}, 1, "", ""},
    };
    for (auto &c : cases) {
        CLif f;
        // The pointers lead into the strings of c.args, which must stay unchanged while f uses
        // them. The list starts at the first option, with no program name before it.
        std::vector<char *> v;
        for (auto &a : c.args)
            v.push_back(a.data());
        f.initialise(int(v.size()), v.data());
        EXPECT_EQ(f.parse_arguments(), c.status);
        // Only these rows name a program and its parameters; each parameter keeps a leading space,
        // as in " a b".
        if (c.status == -1) {
            EXPECT_STREQ(f.exe_file, c.exe.c_str());
            EXPECT_STREQ(f.params, c.params.c_str());
        }
    }
    CLif f;
    std::vector<std::string> a = {"-p0x10", "-fflt", "-m", "prog"};
    std::vector<char *> v;
    for (auto &s : a)
        v.push_back(s.data());
    f.initialise(int(v.size()), v.data());
    f.parse_arguments();
    // The process number accepts a 0x prefix: 0x10 is 16. A bare -m gives "default", and without
    // -o the output name is "vizolog.log".
    EXPECT_EQ(f.process_id, 16);
    EXPECT_EQ(f.filter_file, "flt");
    EXPECT_EQ(f.stats_file, "default");
    EXPECT_EQ(f.output_file, "vizolog.log");
}

}  // namespace
