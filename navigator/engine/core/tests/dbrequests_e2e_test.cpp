// Requests answered from the program database, end to end: a real kstrndb
// loads a small C and C++ project through the scripted navigator, then each
// request's reply name and form is checked, with peers where one exists:
// universal-ctags for the classes, GNU cflow for calls and callers,
// grep -n -F for find in files. Each test also runs against the
// AddressSanitizer/UBSan build.
#include "fakeNavigator.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace fakenav;

namespace {

// Records of `width` fields up to the list end "0".
std::vector<std::vector<std::string>> records(const std::string &text, size_t width)
{
    std::vector<std::string> f = fields(text);
    std::vector<std::vector<std::string>> out;
    size_t i = 0;
    while (i + width <= f.size()) {
        out.emplace_back(f.begin() + long(i), f.begin() + long(i + width));
        i += width;
    }
    EXPECT_EQ(i + 1, f.size()) << "list not ended by one \"0\": " << text;
    if (i < f.size()) {
        EXPECT_EQ(f[i], "0") << text;
    }
    return out;
}

std::string lp(const std::string &s) { return std::to_string(s.size()) + ";" + s + ";"; }

class DbRequests : public EngineBuilds {
protected:
    void SetUp() override
    {
        src = proj.file("src");
        mkdir(src.c_str(), 0700);
        proj.write("src/calls.c", "int leaf(int x)\n{\n    return x + 1;\n}\n\n"
                                  "int middle(int y)\n{\n    return leaf(y) + leaf(y) + leaf(2);\n}\n\n"
                                  "int top(void)\n{\n    return middle(1) + leaf(3);\n}\n");
        proj.write("src/shapes.cpp", "class Shape {\npublic:\n    int x;\n    int area();\nprotected:\n    int y;\n};\n\n"
                                     "class Square : public Shape {\npublic:\n    int side;\n};\n\n"
                                     "class Point {\npublic:\n    int px;\nprivate:\n    int secret;\n};\n\n"
                                     "int Shape::area() { return x * y; }\n"
                                     "// a line with a;semicolon and leaf in it\n");
        ASSERT_NO_FATAL_FAILURE(startNavigator());
        ask("set_ks_source_xtn", "cpp;c;", "ks_source_xtn_set");
        // Call references on: the calls and callers lists need them.
        ask("set_ks_parsing", "1;0;0;0;0;", "ks_parsing_set");
        ask("set_ks_clinkage_xtn", "c;", "ks_clinkage_xtn_set");
        ASSERT_TRUE(nav->loadAll(src + ";"));
    }
    void TearDown() override
    {
        if (nav) {
            nav->sendText("unload");
            EXPECT_EQ(nav->waitExit(), 0);
        }
        EngineBuilds::TearDown();
    }

    Record ask(const std::string &name, const std::string &payload, const std::string &reply)
    {
        return nav->ask(name, payload, reply);
    }
    // A reply's list: the payload, or the transfer file it names.
    std::string listOf(const Record &r)
    {
        std::string p(r.payload.c_str());
        if (!p.empty() && p[0] == '@')
            return readFile(p.substr(1));
        return p;
    }
    std::map<std::string, std::string> classIds()
    {
        std::map<std::string, std::string> ids;
        // Every class through the excluded list of the pattern "*", which
        // is then dropped again.
        ask("exclude_classes", "$*;", "classes_excluded");
        for (auto &rec : records(listOf(ask("list_excluded_classes", "0;", "excluded_classes_list")), 6))
            ids[rec[1]] = rec[0];
        ask("include_classes", "$*;", "classes_included");
        return ids;
    }
    std::map<std::string, std::string> functionIds()
    {
        std::map<std::string, std::string> ids;
        for (auto &rec : records(listOf(ask("list_functions_matching_RE", lp("*"), "functions_matching_RE_list")), 13))
            ids[rec[2]] = rec[0];
        return ids;
    }

    // A navigator of its own, on a folder of C++ sources of the test's.
    FakeNavigator::Options own() const
    {
        FakeNavigator::Options o;
        o.program = GetParam();
        return o;
    }
    void loadOwn(FakeNavigator &n, const std::string &folder)
    {
        ASSERT_TRUE(n.start());
        n.ask("set_ks_source_xtn", "cpp;", "ks_source_xtn_set");
        ASSERT_TRUE(n.loadAll(folder + ";"));
    }

    TempDir proj;
    std::string src;
};

TEST_P(DbRequests, ReplyNamesAndForms)
{
    auto cls = classIds();
    ASSERT_TRUE(cls.count("Shape") && cls.count("Square") && cls.count("Point") && cls.count("[Global]"));
    // The two names of the module pair write the same list.
    std::string modules = listOf(ask("list_modules", lp("*"), "modules_list"));
    EXPECT_EQ(listOf(ask("list_modules_matching_RE", lp("*"), "modules_list")), modules);

    struct Case {
        std::string request, payload, reply, payloadIs;
    };
    std::string shape = cls["Shape"], global = cls["[Global]"];
    const Case cases[] = {
        {"list_class_REs", "", "class_REs_list", "0"},
        {"list_function_REs", "", "function_REs_list", "0"},
        {"list_module_REs", "", "module_REs_list", "0"},
        {"get_class", "0;", "error", ""},
        {"get_class", "7fffffff;", "error", ""},
        {"get_function", shape + ";", "error", ""},   // a class id is not a function
        {"find_class_defn", global + ";", "error", ""},
        {"find_class", "", "error", ""},
        {"function_source", "", "error", ""},
        {"find_class_source", "", "error", ""},
        {"find_active_method", "", "error", ""},
        {"set_function_bp", "", "error", ""},
        {"get_function_symbols", "0;0;1;*;", "error", ""},
        {"list_class_contain", "", "class_hierarchy", ""},
        {"list_function_calls", lp("*") + "0;", "function_calls_list", "0"},
        {"functions_count", lp("nothing"), "functions_count_is", "0"},
        {"clusters_list", "", "clusters_listed", "0"},
        {"fdb_name", "", "fdb_name_is", "0"},
        {"list_function_bps", "", "function_bps_list", "0"},
        {"has_class_excluded_mfs", shape + ";", "class_has_excluded_mfs", "0"},
        {"configure", "[ShowStructs,on,RefLevel]", "configured", ""},
        {"exclude_ord_functions", "", "error", ""},
        // Signal groups are read, never past the payload, and not kept.
        {"set_signals", "", "signals_set", ""},
        {"set_signals", "2;1,0,1,15;0,0,0,", "signals_set", ""},
        {"set_signals", "2;1,0", "signals_set", ""},
        {"set_signals", "2;1,0,1,15", "error", ""},
        {"list_signals", "", "signals_list", ""},
        {"initialise_signals", "", "signals_initialised", ""},
        {"program_details", "", "program_details_are", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request);
        Record r = ask(c.request, c.payload, c.reply);
        if (c.reply != "error") {
            EXPECT_EQ(std::string(r.payload.c_str()), c.payloadIs);
        }
    }
    Record got = ask("get_class", shape + ";", "class_is");
    ASSERT_GE(fields(got.payload.c_str()).size(), 2u);
    EXPECT_EQ(fields(got.payload.c_str())[1], "Shape");
    EXPECT_EQ(std::string(got.payload.c_str()).back(), '0');
    Record defn = ask("find_class_defn", shape + ";", "found_class");
    auto d = fields(defn.payload.c_str());
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[2], "1");
    Record file = ask("get_file", d[0] + ";", "file_is");
    EXPECT_NE(std::string(file.payload.c_str()).find("shapes.cpp"), std::string::npos);
    EXPECT_EQ(std::string(ask("file_full_name", d[0] + ";", "file_full_name_is").payload.c_str()), src + "/shapes.cpp");
    EXPECT_EQ(std::string(ask("source_line_code", d[0] + ";1;", "source_line_has_code").payload.c_str()), "0");
    ask("sourceline_function", d[0] + ";1;", "error");
    EXPECT_EQ(std::string(ask("functions_count", lp("*"), "functions_count_is").payload.c_str()),
              std::to_string(functionIds().size()));
    std::string members = listOf(ask("list_data_members", lp("*") + shape + ";0;", "data_members_list"));
    EXPECT_NE(members.find("x"), std::string::npos);
    ask("list_member_functions", lp("*") + shape + ";0;", "member_functions_list");
    ask("set_lspath", src + ";", "lspath_set");
    EXPECT_NE(nav->faultLog().find("\n\tptr == 0 str 15\n"), std::string::npos) << nav->faultLog();
}

// The hierarchy's records: "[" id;name;cluster;included;level;excluded
// member functions;definition;anonymous; then id;protection per base "]".
struct HierarchyRecord {
    std::vector<std::string> head;
    std::vector<std::pair<std::string, std::string>> bases;
};
// Read field by field: a name may hold brackets ("[Global]").
std::map<std::string, HierarchyRecord> hierarchy(const std::string &text)
{
    std::map<std::string, HierarchyRecord> out;
    size_t at = 0;
    auto field = [&](std::string *f) {
        size_t semi = text.find(';', at);
        if (semi == std::string::npos)
            return false;
        *f = text.substr(at, semi - at);
        at = semi + 1;
        return true;
    };
    while (at < text.size()) {
        EXPECT_EQ(text[at], '[') << text;
        if (text[at++] != '[')
            break;
        HierarchyRecord r;
        std::string f;
        while (r.head.size() < 8 && field(&f))
            r.head.push_back(f);
        EXPECT_EQ(r.head.size(), 8u) << text;
        std::string id, protection;
        while (at < text.size() && text[at] != ']' && field(&id) && field(&protection))
            r.bases.emplace_back(id, protection);
        EXPECT_EQ(at < text.size() ? text[at] : '\0', ']') << text;
        if (r.head.size() != 8 || at >= text.size())
            break;
        ++at;
        out[r.head[1]] = r;
    }
    return out;
}

// The class list under both request names, by pattern, and the class
// hierarchy whole and limited to one class's relatives.
TEST_P(DbRequests, ClassListsAndHierarchy)
{
    auto cls = classIds();
    std::map<std::string, std::string> listed;
    for (auto &rec : records(listOf(ask("list_classes", lp("*"), "class_list")), 6))
        listed[rec[1]] = rec[0];
    EXPECT_EQ(listed, cls);
    std::set<std::string> matching;
    for (auto &rec : records(listOf(ask("list_classes_matching_RE", lp("S*"), "classes_matching_RE_list")), 6))
        matching.insert(rec[1]);
    EXPECT_EQ(matching, (std::set<std::string>{"Shape", "Square"}));
    EXPECT_EQ(listOf(ask("list_classes", lp("Nothing*"), "class_list")), "0");

    // Shape and Point have no base; Square derives publicly from Shape,
    // one level below it.
    auto all = hierarchy(listOf(ask("list_class_hierarchy", "", "class_hierarchy")));
    for (const char *n : {"Shape", "Square", "Point"}) {
        ASSERT_TRUE(all.count(n)) << n;
        EXPECT_EQ(all[n].head[0], cls[n]) << n;
    }
    EXPECT_TRUE(all["Shape"].bases.empty());
    EXPECT_TRUE(all["Point"].bases.empty());
    ASSERT_EQ(all["Square"].bases.size(), 1u);
    EXPECT_EQ(all["Square"].bases[0].first, cls["Shape"]);
    EXPECT_EQ(all["Square"].bases[0].second, "0");   // public
    EXPECT_EQ(all["Shape"].head[4], "0");
    EXPECT_EQ(all["Square"].head[4], "1");

    // Limited to Shape: Shape and what derives from it, not Point.
    auto shape = hierarchy(listOf(ask("list_class_lhierarchy", "Shape", "class_lhierarchy")));
    std::set<std::string> names;
    for (auto &[n, r] : shape)
        names.insert(n);
    EXPECT_EQ(names, (std::set<std::string>{"Shape", "Square"}));
    // From Square: its base comes along.
    names.clear();
    for (auto &[n, r] : hierarchy(listOf(ask("list_class_lhierarchy", "Square", "class_lhierarchy"))))
        names.insert(n);
    EXPECT_EQ(names, (std::set<std::string>{"Shape", "Square"}));
    // An unknown class: an empty hierarchy.
    EXPECT_EQ(listOf(ask("list_class_lhierarchy", "NoSuchClass", "class_lhierarchy")), "");
}

// Replies to the byte, written out by hand from the record layouts: every
// payload byte that travels after the name field (a text with its NUL, an
// error's length-prefixed text with its spare byte, a list in the transfer
// file named by "@" and its path). "{name}" stands for an id of the load.
TEST_P(DbRequests, RepliesToTheByte)
{
    std::map<std::string, std::string> id = classIds();
    for (auto &[n, i] : functionIds())
        id[n] = i;
    id["file"] = fields(ask("find_class_defn", id["Shape"] + ";", "found_class").payload.c_str())[0];
    id["Shape@"] = hierarchy(listOf(ask("list_class_hierarchy", "", "class_hierarchy")))["Shape"].head[6];
    for (auto &rec : records(listOf(ask("list_functions_matching_RE", lp("*"), "functions_matching_RE_list")), 13))
        id[rec[2] + "@"] = rec[11];
    // Modules go by their file's path.
    for (auto &rec : records(listOf(ask("list_modules", lp("*"), "modules_list")), 3))
        id["module " + rec[1].substr(rec[1].rfind('/') + 1)] = rec[0];
    id["C"] = ask("cluster_add", "C;", "cluster_added").payload.c_str();
    id["src"] = src;
    id["xfer"] = nav->transferPath();
    auto fill = [&](std::string t) {
        for (size_t a = t.find('{'); a != std::string::npos; a = t.find('{', a)) {
            size_t b = t.find('}', a);
            std::string key = t.substr(a + 1, b - a - 1);
            EXPECT_TRUE(id.count(key)) << key;
            t.replace(a, b - a + 1, id[key]);
        }
        return t;
    };
    using namespace std::string_literals;
    struct Case {
        std::string request, payload, reply, bytes, transfer;
    };
    const Case cases[] = {
        {"get_class", "{Shape};", "class_is", "{Shape};Shape;0;1;{Shape@};0;0\0"s, ""},
        {"get_class", "0;", "error", "000012;MM_InvalidId;\0"s, ""},
        {"get_class", "{leaf};", "error", "000012;MM_InvalidId;\0"s, ""},
        {"get_file", "{file};", "file_is", "{file};{src}/shapes.cpp;0\0"s, ""},
        {"get_function", "{Shape::area};", "function_is",
         "{Shape::area}; ;Shape::area;();0;1;0;0;0;1;{Shape};{Shape::area@};0;0\0"s, ""},
        {"get_source_position", "{Shape@};", "source_position_is", "{file};1;0\0"s, ""},
        {"file_full_name", "{file};", "file_full_name_is", "{src}/shapes.cpp\0"s, ""},
        {"has_class_excluded_mfs", "{Shape};", "class_has_excluded_mfs", "0\0"s, ""},
        {"functions_count", "4;lea*;", "functions_count_is", "1\0"s, ""},
        {"list_class_REs", "", "class_REs_list", "0\0"s, ""},
        {"find_class_defn", "{Shape};", "found_class", "{file};{src}/shapes.cpp;1;0\0"s, ""},
        {"find_class_defn", "{[Global]};", "error", "000028;MM_GlobalClassError [Global];\0"s, ""},
        {"function_start_sourceline", "{Shape::area};", "function_start_sourceline_is", "{file};4;0\0"s, ""},
        {"cluster_set_active", "{C};1;", "cluster_active_set", "\0"s, ""},
        {"get_cluster", "{C};", "cluster_is", "{C};C;1;0\0"s, ""},
        {"cluster_remove", "{C};", "cluster_removed", "\0"s, ""},
        {"cluster_remove", "{C};", "error", "000012;MM_InvalidId;\0"s, ""},
        {"list_function_calls", "1;*;{middle};", "function_calls_list", "{leaf};0\0"s, ""},
        {"list_function_callers", "1;*;{leaf};", "function_callers_list", "{middle};{top};0\0"s, ""},
        {"list_function_calls", "1;*;0;", "function_calls_list", "0\0"s, ""},
        {"list_module_functions", "1;*;0;", "error", "000021;MM_InternalFaultBadId;\0"s, ""},
        {"list_file_functions", "1;*;0;", "error", "000019;MM_InvalidMessageId;\0"s, ""},
        {"list_file_function_bps", "{file};", "file_function_bps_list", "0\0"s, ""},
        {"list_excluded_classes", "1;", "excluded_classes_list", "@{xfer}\0"s, "0"},
        {"list_excluded_modules", "1;", "excluded_modules_list", "@{xfer}\0"s, "0"},
        {"list_modules", "11;*shapes.cpp;", "modules_list", "@{xfer}\0"s, "{module shapes.cpp};{src}/shapes.cpp;1;0"},
        {"list_module_files", "1;*;{module shapes.cpp};", "module_files_list", "{file};{src}/shapes.cpp;0\0"s, ""},
        {"list_module_functions", "1;*;{module calls.c};", "module_functions_list", "@{xfer}\0"s,
         "{leaf}; ;leaf;();0;1;0;0;0;1;{[Global]};{leaf@};0;"
         "{middle}; ;middle;();0;1;0;0;0;1;{[Global]};{middle@};0;"
         "{top}; ;top;();0;1;0;0;0;1;{[Global]};{top@};0;0"},
        {"list_functions", "4;lea*;", "functions_list", "@{xfer}\0"s,
         "{leaf}; ;leaf;();0;1;0;0;0;1;{[Global]};{leaf@};0;"},
        {"get_module_symbols", "{module calls.c};0;1;*;", "module_symbols_are", "@{xfer}\0"s, "0"},
        {"get_file_symbols", "{file};0;1;*;", "file_symbols_are", "@{xfer}\0"s, "0"},
        {"get_class_symbols", "{Shape};0;1;*;", "class_symbols_are", "@{xfer}\0"s, "0"},
        {"list_files", "11;*shapes.cpp;", "files_list", "@{xfer}\0"s, "{file};{src}/shapes.cpp;0"},
        {"list_file_functions", "1;*;{file};", "file_functions_list", "@{xfer}\0"s,
         "{Shape::area}; ;Shape::area;();0;1;0;0;0;1;{Shape};{Shape::area@};0;0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request + " " + c.payload);
        Record r = ask(c.request, fill(c.payload), c.reply);
        EXPECT_EQ(r.payload, fill(c.bytes));
        if (!c.transfer.empty()) {
            EXPECT_EQ(nav->transfer(), fill(c.transfer));
        }
    }
}

// Class names, bases and members against universal-ctags over the same file.
TEST_P(DbRequests, ClassesAgreeWithCtags)
{
    std::string tags = commandOutput("ctags --language-force=C++ --kinds-C++=cm --fields=+a -x --_xformat='%K %N %s %a' " +
                           src + "/shapes.cpp");
    std::set<std::string> ctagsClasses;
    // Class -> member -> access as the class's member records write it.
    std::map<std::string, std::map<std::string, std::string>> ctagsMembers;
    const std::map<std::string, std::string> access = {{"public", "0"}, {"protected", "1"}, {"private", "2"}};
    std::istringstream in(tags);
    std::string kind, name, scope, acc;
    while (in >> kind >> name >> scope) {
        if (kind == "class")
            ctagsClasses.insert(name);
        else if (kind == "member" && in >> acc)
            ctagsMembers[scope][name] = access.at(acc);
    }
    ASSERT_EQ(ctagsClasses, (std::set<std::string>{"Point", "Shape", "Square"})) << tags;
    auto cls = classIds();
    std::set<std::string> ours;
    for (auto &[n, id] : cls)
        if (n != "[Global]")
            ours.insert(n);
    EXPECT_EQ(ours, ctagsClasses);
    ASSERT_EQ(ctagsMembers.size(), 3u) << tags;
    for (auto &[c, want] : ctagsMembers) {
        SCOPED_TRACE(c);
        // Records: id; name;access;position;
        std::map<std::string, std::string> ours;
        for (auto &rec : records(listOf(ask("list_data_members", lp("*") + cls[c] + ";0;", "data_members_list")), 4))
            ours[rec[1].substr(rec[1].find_first_not_of(' '))] = rec[2];
        EXPECT_EQ(ours, want);
    }
}

// Calls and callers of the C functions against GNU cflow (direct and reverse).
TEST_P(DbRequests, CallsAndCallersAgreeWithCflow)
{
    auto fn = functionIds();
    std::map<std::string, std::string> byId;
    for (auto &[n, id] : fn)
        byId[id] = n;
    // cflow's trees two levels deep: each function at the left edge with
    // the functions under it (the reverse trees list every function).
    auto peer = [&](const std::string &options, const std::string &root) {
        std::map<std::string, std::set<std::string>> trees;
        std::istringstream in(
            commandOutput("cflow " + options + " --main=" + root + " --depth=2 --omit-arguments " + src + "/calls.c"));
        std::string line, top;
        while (std::getline(in, line)) {
            size_t a = line.find_first_not_of(' ');
            std::string name = line.substr(a, line.find_first_of("( :", a) - a);
            if (a == 0)
                trees[top = name];
            else
                trees[top].insert(name);
        }
        return trees[root];
    };
    ASSERT_EQ(peer("", "middle"), std::set<std::string>{"leaf"});
    ASSERT_EQ(peer("--reverse", "leaf"), (std::set<std::string>{"middle", "top"}));
    for (const char *f : {"leaf", "middle", "top"}) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(fn.count(f));
        auto ourList = [&](const std::string &request, const std::string &reply) {
            std::set<std::string> names;
            auto ids = fields(ask(request, lp("*") + fn[f] + ";", reply).payload.c_str());
            EXPECT_EQ(ids.back(), "0");
            ids.pop_back();
            for (auto &id : ids)
                names.insert(byId[id]);
            EXPECT_EQ(names.size(), ids.size()) << "a function listed twice";
            return names;
        };
        EXPECT_EQ(ourList("list_function_calls", "function_calls_list"), peer("", f));
        EXPECT_EQ(ourList("list_function_callers", "function_callers_list"), peer("--reverse", f));
        if (f == std::string("middle")) {
            // Three calls of leaf, listed once, and the same again.
            std::string first = ask("list_function_calls", lp("*") + fn[f] + ";", "function_calls_list").payload.c_str();
            EXPECT_EQ(first, fn["leaf"] + ";0");
            EXPECT_EQ(std::string(ask("list_function_calls", lp("*") + fn[f] + ";", "function_calls_list").payload.c_str()), first);
        }
    }
}

// grep_files against grep -n -F: line numbers and texts.
TEST_P(DbRequests, GrepFilesAgreesWithGrep)
{
    std::string shape = classIds()["Shape"];
    auto d = fields(ask("find_class_defn", shape + ";", "found_class").payload.c_str());
    std::string file = d[0];
    for (const std::string &word : std::vector<std::string>{"leaf", "a;semicolon", "int", "absent", "Shape::area"}) {
        SCOPED_TRACE(word);
        std::string list = listOf(ask("grep_files", std::to_string(word.size()) + ";" + word + ";" + file + ";", "files_grepped"));
        // Records: id;file;line;length;text;
        std::vector<std::string> ours;
        size_t at = 0;
        while (list.compare(at, std::string::npos, "0") != 0) {
            auto f = fields(list.substr(at, 200));
            ASSERT_GE(f.size(), 4u) << list;
            EXPECT_EQ(f[1], file);
            size_t head = f[0].size() + f[1].size() + f[2].size() + f[3].size() + 4;
            size_t len = std::stoul(f[3]);
            ours.push_back(f[2] + ":" + list.substr(at + head, len));
            at += head + len + 1;
            ASSERT_LT(at, list.size() + 1);
        }
        std::string peer = commandOutput("grep -n -F -e '" + word + "' " + src + "/shapes.cpp");
        std::vector<std::string> want;
        std::istringstream in(peer);
        std::string line;
        while (std::getline(in, line))
            want.push_back(line);
        EXPECT_EQ(ours, want);
    }
    // A file given twice is searched twice; a stale id is skipped.
    std::string twice = listOf(ask("grep_files", "4;side;" + file + ";" + file + ";7ffffff0;", "files_grepped"));
    size_t count = 0;
    for (size_t at = twice.find("int side;"); at != std::string::npos; at = twice.find("int side;", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << twice;
    ask("grep_files", "9;short;", "error");
}

// "$pattern" exclusion and inclusion, and the broken-pattern question.
TEST_P(DbRequests, PatternsAndTheBrokenPatternQuestion)
{
    auto cls = classIds();
    ask("exclude_classes", "$S*;" + cls["Point"] + ";", "classes_excluded");
    EXPECT_EQ(std::string(ask("list_class_REs", "", "class_REs_list").payload.c_str()), "S*;0");
    std::string excluded = listOf(ask("list_excluded_classes", "0;", "excluded_classes_list"));
    EXPECT_EQ(records(excluded, 6).size(), 2u) << excluded;
    // The ids after a "$" item are not read; Point is then excluded alone.
    EXPECT_EQ(listOf(ask("list_excluded_classes", "1;", "excluded_classes_list")), "0");
    ask("exclude_classes", cls["Point"] + ";", "classes_excluded");
    std::string alone = listOf(ask("list_excluded_classes", "1;", "excluded_classes_list"));
    ASSERT_EQ(records(alone, 6).size(), 1u) << alone;
    EXPECT_EQ(records(alone, 6)[0][1], "Point");
    // Including Square asks whether "S*" may go: "0" keeps it.
    ASSERT_TRUE(nav->sendText("include_classes", cls["Square"] + ";"));
    Record q = nav->expect("broken_REs_are");
    EXPECT_EQ(std::string(q.payload.c_str()), "S*;0");
    ASSERT_TRUE(nav->sendText("continue", "0"));
    nav->expect("classes_included");
    EXPECT_EQ(std::string(ask("list_class_REs", "", "class_REs_list").payload.c_str()), "S*;0");
    // "1" lets it go.
    ASSERT_TRUE(nav->sendText("include_classes", cls["Shape"] + ";"));
    nav->expect("broken_REs_are");
    ASSERT_TRUE(nav->sendText("continue", "1"));
    nav->expect("classes_included");
    EXPECT_EQ(std::string(ask("list_class_REs", "", "class_REs_list").payload.c_str()), "0");
    // "$" inclusion drops the pattern.
    ask("exclude_functions", "$le*;", "functions_excluded");
    EXPECT_EQ(std::string(ask("list_function_REs", "", "function_REs_list").payload.c_str()), "le*;0");
    ask("include_functions", "$le*;", "functions_included");
    EXPECT_EQ(std::string(ask("list_function_REs", "", "function_REs_list").payload.c_str()), "0");
    ask("exclude_modules", "@" + proj.file("absent"), "error");
    // Including by a pattern that was never excluded finds nothing to drop,
    // and says so in the fault log; so does a load not named by a list file.
    ask("include_functions", "$never*;", "functions_included");
    ask("include_classes", "$never*;", "classes_included");
    std::string faults = nav->faultLog();
    EXPECT_NE(faults.find("\n\tmre never* not found\n"), std::string::npos) << faults;
    EXPECT_NE(faults.find("\n\tnames not a filename - " + src + ";"), std::string::npos) << faults;
}

TEST_P(DbRequests, FilterDatabaseSaveOpenAndFailures)
{
    std::string empty = proj.file("empty.fdb");
    ask("fdb_save", "", "fdb_saved");   // no path: nothing written
    ask("fdb_save_as", empty, "fdb_saved_as");
    EXPECT_EQ(readFile(empty), "#ModulesStart1\n#ModulesREsEnd\n#ModulesEnd\n#ClassesStart1\n#ClassesREsEnd\n"
                               "#ClassesEnd\n#FunctionsStart1\n#FunctionsREsEnd\n#FunctionsEnd\n#FunctionSPsStart\n"
                               "#FunctionSPsEnd\n#SourceStopStart\n#SourceStopEnd\n#HiddenClassesStart\n"
                               "#HiddenClassesEnd\n#HiddenObjectsStart\n#HiddenObjectsEnd\n");
    EXPECT_EQ(std::string(ask("fdb_name", "", "fdb_name_is").payload.c_str()), empty);

    auto fn = functionIds();
    ask("exclude_functions", "$mid*;", "functions_excluded");
    ask("exclude_classes", "$Po*;", "classes_excluded");
    std::string saved = proj.file("state.fdb");
    ask("fdb_save_as", saved, "fdb_saved_as");
    std::string first = readFile(saved);
    EXPECT_NE(first.find("#FunctionsStart1\nmid*\n#FunctionsREsEnd"), std::string::npos) << first;
    std::string excluded = listOf(ask("list_excluded_functions", "0;", "excluded_functions_list"));
    ask("fdb_clear", "", "fdb_cleared");
    EXPECT_EQ(std::string(ask("list_function_REs", "", "function_REs_list").payload.c_str()), "0");
    EXPECT_EQ(listOf(ask("list_excluded_functions", "0;", "excluded_functions_list")), "0");
    ask("fdb_open", saved, "fdb_opened");
    EXPECT_EQ(std::string(ask("list_function_REs", "", "function_REs_list").payload.c_str()), "mid*;0");
    EXPECT_EQ(listOf(ask("list_excluded_functions", "0;", "excluded_functions_list")), excluded);
    ask("fdb_save", "", "fdb_saved");
    EXPECT_EQ(readFile(saved), first);

    // A file that cannot be opened leaves the state as it was.
    ask("fdb_open", proj.file("absent.fdb"), "fdb_opened");
    ask("fdb_open", proj.path(), "fdb_opened");   // a directory
    EXPECT_EQ(std::string(ask("list_class_REs", "", "class_REs_list").payload.c_str()), "Po*;0");
    // A save that cannot write is an error naming the path; nothing is left.
    std::string bad = proj.file("no/such/dir/x.fdb");
    Record e = ask("fdb_save_as", bad, "error");
    EXPECT_NE(e.lpText().find(bad), std::string::npos) << e.lpText();
    ask("fdb_close", "", "fdb_closed");
    EXPECT_EQ(std::string(ask("fdb_name", "", "fdb_name_is").payload.c_str()), "0");
    EXPECT_EQ(std::string(ask("list_class_REs", "", "class_REs_list").payload.c_str()), "0");
    // A new one is named and starts empty; a save then writes it.
    ask("exclude_functions", "$mid*;", "functions_excluded");
    std::string fresh = proj.file("fresh.fdb");
    EXPECT_EQ(ask("fdb_new", fresh, "fdb_newed").payload, std::string(1, '\0'));
    EXPECT_EQ(std::string(ask("fdb_name", "", "fdb_name_is").payload.c_str()), fresh);
    EXPECT_EQ(std::string(ask("list_function_REs", "", "function_REs_list").payload.c_str()), "0");
    ask("fdb_save", "", "fdb_saved");
    EXPECT_EQ(readFile(fresh), readFile(empty));
}

TEST_P(DbRequests, ClustersAndReports)
{
    auto cls = classIds();
    std::string a = ask("cluster_add", "A;", "cluster_added").payload.c_str();
    std::string b = ask("cluster_add", "B;", "cluster_added").payload.c_str();
    ask("cluster_add", "A;", "error");
    ask("cluster_add_classes", a + ";" + cls["Shape"] + ";0;", "cluster_classes_added");
    EXPECT_EQ(std::string(ask("cluster_list_classes", a + ";", "cluster_classes_listed").payload.c_str()),
              cls["Shape"] + ";0");
    // Into B moves it; leaving A afterwards keeps it in B.
    ask("cluster_add_classes", b + ";" + cls["Shape"] + ";", "cluster_classes_added");
    ask("cluster_remove_classes", a + ";" + cls["Shape"] + ";", "cluster_classes_removed");
    EXPECT_EQ(std::string(ask("cluster_list_classes", a + ";", "cluster_classes_listed").payload.c_str()), "0");
    EXPECT_EQ(std::string(ask("cluster_list_classes", b + ";", "cluster_classes_listed").payload.c_str()),
              cls["Shape"] + ";0");
    ask("cluster_set_active", b + ";1;", "cluster_active_set");
    EXPECT_EQ(std::string(ask("get_cluster", b + ";", "cluster_is").payload.c_str()), b + ";B;1;0");
    ask("get_cluster", cls["Shape"] + ";", "error");   // not a cluster
    ask("cluster_remove", a + ";", "cluster_removed");
    EXPECT_EQ(std::string(ask("clusters_list", "", "clusters_listed").payload.c_str()), b + ";B;1;0");
    ask("cluster_remove", a + ";", "error");   // gone

    Record r = ask("report", "ClassUsage;", "report_is");
    std::string path(r.payload.c_str());
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path[0], '@');
    std::string usage = readFile(path);
    EXPECT_LT(usage.find("Used classes: ("), usage.find("Unused classes: (")) << usage;
    r = ask("report", "FunctionUsage;", "report_is");
    EXPECT_EQ(readFile(r.payload.c_str()), "");
    ask("report", "classusage;", "report_is");
    EXPECT_NE(nav->faultLog().find("report classusage unexpected"), std::string::npos);
}

// A member list longer than the reply area goes whole through the transfer
// file, ended by its "0"; the report of a project without classes.
TEST_P(DbRequests, LongListsAndAnEmptyProject)
{
    std::string big = "class Big {\npublic:\n";
    for (int i = 0; i < 4000; ++i)
        big += "    int member_function_number_" + std::to_string(i) + "(int);\n";
    big += "};\n";
    TempDir other;
    mkdir(other.file("src").c_str(), 0700);
    other.write("src/big.cpp", big);
    FakeNavigator n(own());
    ASSERT_NO_FATAL_FAILURE(loadOwn(n, other.file("src")));
    n.ask("exclude_classes", "$Big;", "classes_excluded");
    auto rec = records(listOf(n.ask("list_excluded_classes", "0;", "excluded_classes_list")), 6);
    ASSERT_EQ(rec.size(), 1u);
    Record r = n.ask("list_member_functions", lp("*") + rec[0][0] + ";0;", "member_functions_list");
    ASSERT_EQ(r.payload[0], '@') << r.payload.substr(0, 80);
    EXPECT_EQ(records(listOf(r), 13).size(), 4000u);
    ASSERT_TRUE(n.sendText("unload"));
    EXPECT_EQ(n.waitExit(), 0);

    // No classes at all: 0 % used, 100 % unused.
    TempDir none;
    mkdir(none.file("src").c_str(), 0700);
    FakeNavigator e(own());
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(e.loadAll(none.file("src") + ";"));
    std::string usage = readFile(e.ask("report", "ClassUsage;", "report_is").payload.c_str());
    EXPECT_EQ(usage.rfind("Used classes: (0 %)\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("\n\nUnused classes: (100 %)\n"), std::string::npos) << usage;
    ASSERT_TRUE(e.sendText("unload"));
    EXPECT_EQ(e.waitExit(), 0);
}

// Data members, static or not, keep the access of the section that
// declares them, also when a macro the parse does not know (no definition
// on the include paths, no semicolon after it) stands right before the
// section's label, and once the source file that defines the static ones
// has been read: each member record's access against universal-ctags over
// the header, and against what the sections say.
TEST_P(DbRequests, StaticMembersKeepTheirAccess)
{
    TempDir other;
    mkdir(other.file("src").c_str(), 0700);
    other.write("src/counter.h", "class Counter {\n    DESCRIBE(Counter)\npublic:\n    static Counter *open_one;\n"
                                 "    int shown;\nprotected:\n    static int made;\n    int kept;\n    TRACED(Counter)\n"
                                 "private:\n    static long hidden;\n    int secret;\n};\n");
    other.write("src/counter.cpp", "#include \"counter.h\"\n\nCounter *Counter::open_one = 0;\n"
                                   "int Counter::made = 0;\nlong Counter::hidden;\n");
    const std::map<std::string, std::string> want = {{"open_one", "0"}, {"shown", "0"}, {"made", "1"},
                                                     {"kept", "1"},     {"hidden", "2"}, {"secret", "2"}};
    std::string tags = commandOutput("ctags --language-force=C++ --kinds-C++=m --fields=+a -x --_xformat='%N %a' " +
                                     other.file("src/counter.h"));
    std::map<std::string, std::string> ctags;
    const std::map<std::string, std::string> access = {{"public", "0"}, {"protected", "1"}, {"private", "2"}};
    std::istringstream in(tags);
    for (std::string name, acc; in >> name >> acc;)
        ctags[name] = access.at(acc);
    ASSERT_EQ(ctags, want) << tags;

    FakeNavigator::Options o;
    o.program = GetParam();
    FakeNavigator n(o);
    ASSERT_TRUE(n.start());
    n.ask("set_ks_include_paths", other.file("src") + ";", "ks_include_paths_set");
    n.ask("set_ks_source_xtn", "cpp;", "ks_source_xtn_set");
    ASSERT_TRUE(n.loadAll(other.file("src") + ";"));
    n.ask("exclude_classes", "$Counter;", "classes_excluded");
    auto cls = records(listOf(n.ask("list_excluded_classes", "0;", "excluded_classes_list")), 6);
    ASSERT_EQ(cls.size(), 1u);
    std::map<std::string, std::string> ours;
    for (auto &rec : records(listOf(n.ask("list_data_members", lp("*") + cls[0][0] + ";0;", "data_members_list")), 4))
        ours[rec[1].substr(rec[1].find_first_not_of(' '))] = rec[2];
    EXPECT_EQ(ours, want);
    ASSERT_TRUE(n.sendText("unload"));
    EXPECT_EQ(n.waitExit(), 0);
}

// The class and function lists take a name as the compiler prints it, its
// namespaces before it; a pattern without "::" keeps matching the names
// alone, so "t*" does not take in all of namespace "testing".
TEST_P(DbRequests, NamespaceQualifiedNamesFilterTheLists)
{
    TempDir other;
    mkdir(other.file("src").c_str(), 0700);
    other.write("src/qualified.cpp",
                "namespace testing {\nclass TestInfo {\npublic:\n    const char *name() const;\n};\n"
                "namespace internal {\nclass UnitTestImpl {\n};\n"
                "UnitTestImpl *GetUnitTestImpl() { return 0; }\n}  // namespace internal\n"
                "const char *TestInfo::name() const { return 0; }\n}  // namespace testing\n"
                "namespace ui {\nclass Dialog {\npublic:\n    void Rearrange();\n};\n"
                "void Dialog::Rearrange() {}\nint tally() { return 0; }\n}\n"
                "namespace {\nclass Hidden {\n};\n}\n"
                "class Outside {\npublic:\n    void Rearrange();\n};\n"
                "void Outside::Rearrange() {}\nint top() { return 0; }\n"
                // Defined by a qualified name: declared in the namespace
                // first, or not (which g++ refuses, but a user's tree may
                // hold), and inside another namespace.
                "namespace decl {\nvoid declared();\n}\nvoid decl::declared() {}\n"
                "namespace late {\n}\nvoid late::undeclared() {}\n"
                "namespace outer {\nnamespace inner {\n}\nvoid inner::nested() {}\n}\n");
    FakeNavigator n(own());
    ASSERT_NO_FATAL_FAILURE(loadOwn(n, other.file("src")));
    using Names = std::set<std::string>;
    auto classes = [&](const std::string &pattern) {
        Names names;
        for (auto &rec : records(listOf(n.ask("list_classes_matching_RE", lp(pattern), "classes_matching_RE_list")), 6))
            names.insert(rec[1]);
        return names;
    };
    auto functions = [&](const std::string &pattern) {
        Names names;
        for (auto &rec :
             records(listOf(n.ask("list_functions_matching_RE", lp(pattern), "functions_matching_RE_list")), 13))
            names.insert(rec[2]);
        return names;
    };
    const struct {
        const char *pattern;
        Names classes, functions;
    } cases[] = {
        {"testing::TestInfo", {"TestInfo"}, {}},
        {"TestInfo", {"TestInfo"}, {}},
        // "*" takes in "::" too: the nested namespace's names as well.
        {"testing::*", {"TestInfo", "UnitTestImpl"}, {"TestInfo::name", "GetUnitTestImpl"}},
        {"testing::internal::*", {"UnitTestImpl"}, {"GetUnitTestImpl"}},
        {"testing::internal::GetUnitTestImpl", {}, {"GetUnitTestImpl"}},
        {"testing::TestInfo::name", {}, {"TestInfo::name"}},
        {"ui::*", {"Dialog"}, {"Dialog::Rearrange", "tally"}},
        {"ui::Dialog::Rearrange", {}, {"Dialog::Rearrange"}},
        {"*::Rearrange", {}, {"Dialog::Rearrange", "Outside::Rearrange"}},
        {"Outside::Rearrange", {}, {"Outside::Rearrange"}},
        // A wrong namespace finds nothing, nor does a namespace alone.
        {"internal::TestInfo", {}, {}},
        {"testing::GetUnitTestImpl", {}, {}},
        {"ui::Outside::Rearrange", {}, {}},
        {"testing", {}, {}},
        // Without "::" the names alone, as before.
        {"t*", {}, {"tally", "top"}},
        {"Hidden", {"Hidden"}, {}},
        // A function defined by a name its namespace qualifies is that
        // namespace's, whether declared in it or not.
        {"decl::declared", {}, {"declared"}},
        {"late::*", {}, {"undeclared"}},
        {"late::undeclared", {}, {"undeclared"}},
        {"outer::inner::nested", {}, {"nested"}},
        {"outer::*", {}, {"nested"}},
        {"inner::nested", {}, {}},
        {"*declared", {}, {"declared", "undeclared"}},
    };
    for (const auto &c : cases) {
        Names cls = classes(c.pattern);
        cls.erase("[Global]");
        EXPECT_EQ(cls, c.classes) << c.pattern;
        EXPECT_EQ(functions(c.pattern), c.functions) << c.pattern;
    }
    ASSERT_TRUE(n.sendText("unload"));
    EXPECT_EQ(n.waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, DbRequests, testing::Values("kstrndb", "kstrndb_asan"),
                         [](const auto &info) { return info.param; });

}  // namespace
