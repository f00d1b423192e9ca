// Real trees through the real load: kstrndb parses googletest's sources as
// Debian installs them, and this project's own navigator/ and platform/
// trees, as the navigator asks it to; the classes and function definitions
// it then lists are compared with universal-ctags' on the same files.
// Names are compared as "Class::name" (the innermost class only) or "name":
// the engine records a namespace's functions by their own names. What lies
// in "#if" branches the engine's preprocessor does not take (another
// system's code) is left out of ctags' names: gcc's preprocessor, given what
// the engine is given, tells which lines those are.
//
// The figures are printed; the test holds each at a floor a little under
// what the load reaches today, and every difference must be one of the
// reviewed ones in corpus_differences.txt, so that a change that loses
// classes or functions on real code fails it. (The goals are recall 0.95
// for classes and 0.90 for function definitions, precision 0.98.) A name
// the engine lists and ctags does not is right when the compiler defines it
// in objects built from the same sources (see compiler_defined); precision
// is printed with and without that second peer.
// CELVANE_WRITE_DIFFERENCES=<file> writes every difference for review.
#include "corpus_sources.h"
#include "fakeNavigator.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace fakenav;
using namespace corpus;

namespace {

struct Names {
    std::set<std::string> classes;
    std::set<std::string> functions;
    std::set<std::string> namespaces;  // the peer's, to tell a namespace's function from a member
};

// universal-ctags over the directories (not recursing: the same files the
// engine reads), leaving out what lies in "#if" branches not taken.
Names ctags_names(const std::vector<std::string> &dirs, const Lines &compiled)
{
    Names n;
    std::string files;
    for (const std::string &f : source_files(dirs))
        files += " " + f;
    std::string json = commandOutput("ctags --languages=C++ --langmap=C++:+.cc.h --output-format=json "
                                      "--fields=+nKsZ -o - " + files + " 2>/dev/null");
    // A definition written "ns::f() {...}" outside its namespace is named or
    // scoped so by ctags, as a class's member; the engine names it "f" as
    // any function of a namespace.
    std::set<std::string> namespaces;
    std::stringstream all(json);
    for (std::string line; std::getline(all, line);)
        if (json_field(line, "kind") == "namespace")
            namespaces.insert(json_field(line, "name"));
    n.namespaces = namespaces;
    std::stringstream ss(json);
    for (std::string line; std::getline(ss, line);) {
        std::string kind = json_field(line, "kind"), name = json_field(line, "name");
        size_t qualifier = name.rfind("::");
        if (qualifier != std::string::npos && namespaces.count(last_scope(name.substr(0, qualifier))))
            name.erase(0, qualifier + 2);
        std::string scope = json_field(line, "scope"), scope_kind = json_field(line, "scopeKind");
        if (!kept(compiled, line))
            continue;
        // Unnamed classes are left out, and their members; what an unnamed
        // namespace holds is named all the same.
        bool member = (scope_kind == "class" || scope_kind == "struct") && !namespaces.count(last_scope(scope));
        if (name.rfind("__anon", 0) == 0 || (member && last_scope(scope).rfind("__anon", 0) == 0))
            continue;
        // A union is a class, and so is an unnamed one a typedef names
        // ("typedef struct { ... } Name;"): the engine records it by that name.
        std::string typeref = json_field(line, "typeref");
        bool names_unnamed = kind == "typedef" && typeref.find(":__anon") != std::string::npos &&
                             (typeref.rfind("struct:", 0) == 0 || typeref.rfind("class:", 0) == 0 ||
                              typeref.rfind("union:", 0) == 0);
        if (kind == "class" || kind == "struct" || kind == "union" || names_unnamed) {
            n.classes.insert(name);
        } else if (kind == "function") {
            n.functions.insert(member ? last_scope(scope) + "::" + name : name);
        }
    }
    return n;
}

// The compiler as a second peer. ctags reads the text as written: it does
// not expand macros, and it loses definitions after a construct it does not
// follow. What an object compiled from the same sources defines (nm's
// demangled names, with the inline functions the compiler was told to keep)
// settles such a difference: a name the engine lists and ctags does not is
// confirmed when the compiler defines it, a function as "Class::name" (the
// innermost class) or, in a namespace or none, as "name", and a class when
// something of it is defined.
struct Defined {
    std::set<std::string> functions;  // without spaces ("Class::operator=")
    std::set<std::string> classes;
};

std::string without_spaces(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The parts of a qualified name, split at "::" outside brackets.
std::vector<std::string> name_parts(const std::string &s)
{
    std::vector<std::string> out(1);
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '<' || c == '(' || c == '[')
            ++depth;
        else if ((c == '>' || c == ')' || c == ']') && depth > 0)
            --depth;
        if (depth == 0 && c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out.emplace_back();
            ++i;
            continue;
        }
        out.back() += c;
    }
    return out;
}

Defined compiler_defined(const std::string &nm_output, std::set<std::string> namespaces)
{
    namespaces.insert({"std", "__cxx11", "__gnu_cxx", "(anonymous namespace)"});
    Defined d;
    std::stringstream in(nm_output);
    for (std::string line; std::getline(in, line);) {
        // "<address> <type> <name>"
        size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos)
            continue;
        char type = line[a + 1];
        std::string name = line.substr(b + 1);
        bool class_record = false;
        for (const char *p : {"vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for "})
            if (name.rfind(p, 0) == 0) {
                d.classes.insert(last_scope(name.substr(strlen(p))));
                class_record = true;
            }
        if (class_record || !strchr("TtWw", type))
            continue;
        size_t clone = name.find(" [clone");
        if (clone != std::string::npos)
            name.erase(clone);
        for (const char *p : {"non-virtual thunk to ", "virtual thunk to "})
            if (name.rfind(p, 0) == 0)
                name.erase(0, strlen(p));
        // The parameters: the last "(...)" group.
        size_t close = name.rfind(')'), open = std::string::npos;
        int depth = 0;
        for (size_t i = close == std::string::npos ? 0 : close + 1; i-- > 0;) {
            if (name[i] == ')')
                ++depth;
            else if (name[i] == '(' && --depth == 0) {
                open = i;
                break;
            }
        }
        if (open == std::string::npos)
            continue;
        std::string head = name.substr(0, open);
        // A function template's arguments go, and a result type written
        // before the name (an instance's): the last space outside brackets
        // before any "operator".
        size_t op = head.find("operator");
        if (op == std::string::npos && !head.empty() && head.back() == '>') {
            depth = 0;
            for (size_t i = head.size(); i-- > 0;) {
                if (head[i] == '>')
                    ++depth;
                else if (head[i] == '<' && --depth == 0) {
                    head.erase(i);
                    break;
                }
            }
        }
        size_t cut = std::string::npos;
        depth = 0;
        for (size_t i = 0; i < std::min(head.size(), op); ++i) {
            char c = head[i];
            if (c == '<' || c == '(')
                ++depth;
            else if ((c == '>' || c == ')') && depth > 0)
                --depth;
            else if (c == ' ' && depth == 0)
                cut = i;
        }
        if (cut != std::string::npos)
            head.erase(0, cut + 1);
        std::vector<std::string> parts = name_parts(head);
        std::string function = parts.back();
        parts.pop_back();
        std::string owner;
        for (const std::string &q : parts) {
            std::string plain = last_scope(q);
            if (!namespaces.count(plain)) {
                d.classes.insert(plain);
                owner = plain;
            } else {
                owner.clear();
            }
        }
        d.functions.insert(without_spaces(owner.empty() ? function : owner + "::" + function));
    }
    return d;
}

// googletest's sources compiled as one unit, every inline function kept.
Defined googletest_compiled(const std::set<std::string> &namespaces)
{
    celvane::test::TempDir dir;
    std::string object = dir.file("gtest-all.o");
    std::string g = kGoogletest + "/googletest";
    commandOutput("g++ -std=c++17 -O0 -w -fkeep-inline-functions -fkeep-static-functions -I" + g + "/include -I" + g +
                  " -c " + g + "/src/gtest-all.cc -o " + object + " 2>&1");
    return compiler_defined(commandOutput("nm -C --defined-only " + object + " 2>/dev/null"), namespaces);
}

// This project's own objects, built from the trees the load reads (the
// build's, not its tests').
Defined own_objects_compiled(const std::set<std::string> &namespaces)
{
    return compiler_defined(commandOutput("find " + celvane::test::buildPath("navigator") + " " +
                                          celvane::test::buildPath("platform") + " -name '*.o' -not -path '*/tests/*' -not -name '*_test*' "
                                          "-exec nm -C --defined-only {} + 2>/dev/null"),
                            namespaces);
}

// The engine's loaded names: every class, and every function with a body.
class EngineLoad {
public:
    explicit EngineLoad(const std::vector<std::string> &dirs, const std::vector<std::string> &includes)
    {
        FakeNavigator::Options o;
        o.program = "kstrndb";
        nav_ = std::make_unique<FakeNavigator>(o);
        EXPECT_TRUE(nav_->start());
        ask("set_ks_source_xtn", "cc;cpp;h;", "ks_source_xtn_set");
        ask("set_ks_include_xtn", "h;", "ks_include_xtn_set");
        std::string inc;
        for (const std::string &i : includes)
            inc += i + ";";
        if (!inc.empty())
            ask("set_ks_include_paths", inc, "ks_include_paths_set");
        ask("set_ks_parsing", "1;0;0;0;0;", "ks_parsing_set");
        std::string load;
        for (const std::string &d : dirs)
            load += d + ";";
        EXPECT_TRUE(nav_->sendText("load", load));
        for (;;) {
            auto r = nav_->receive(std::chrono::milliseconds(120000));
            if (!r) {
                ADD_FAILURE() << "no \"loaded\"";
                return;
            }
            if (r->name == "loaded")
                break;
            EXPECT_EQ(r->name, "information");
            nav_->release();
        }
    }
    ~EngineLoad()
    {
        nav_->sendText("unload");
        EXPECT_EQ(nav_->waitExit(), 0);
    }
    Names names()
    {
        Names n;
        ask("exclude_classes", "$*;", "classes_excluded");
        std::map<std::string, std::string> class_of;  // id -> name
        for (const auto &rec : records(list(ask("list_excluded_classes", "0;", "excluded_classes_list")), 6)) {
            class_of[rec[0]] = rec[1];
            if (rec[1] != "[Global]" && rec[1].rfind("[Anonymous", 0) != 0)
                n.classes.insert(last_scope(rec[1]));
        }
        ask("include_classes", "$*;", "classes_included");
        for (const auto &rec : function_records()) {
            if (rec[12] != "0")
                continue;  // declared only
            std::string name = rec[2];
            size_t c = name.rfind("::");
            n.functions.insert(c == std::string::npos ? name : last_scope(name.substr(0, c)) + name.substr(c));
        }
        return n;
    }

    // What the engine lists as called by the functions of a name (every
    // overload), by name.
    std::set<std::string> callees(const std::string &name)
    {
        std::map<std::string, std::string> name_of;  // id -> name
        std::vector<std::string> ids;
        for (const auto &rec : function_records()) {
            name_of[rec[0]] = rec[2];
            if (rec[2] == name)
                ids.push_back(rec[0]);
        }
        std::set<std::string> out;
        EXPECT_FALSE(ids.empty()) << "no function " << name;
        for (const std::string &id : ids)
            for (const std::string &callee : fields(list(ask("list_function_calls", "1;*;" + id + ";", "function_calls_list"))))
                if (callee != "0")
                    out.insert(name_of.count(callee) ? name_of[callee] : "?" + callee);
        return out;
    }

private:
    std::vector<std::vector<std::string>> function_records()
    {
        if (functions_.empty())
            functions_ = records(list(ask("list_functions_matching_RE", "1;*;", "functions_matching_RE_list")), 13);
        return functions_;
    }
    std::vector<std::vector<std::string>> functions_;
    Record ask(const std::string &name, const std::string &payload, const std::string &reply)
    {
        EXPECT_TRUE(nav_->sendText(name, payload));
        return nav_->expect(reply, std::chrono::milliseconds(60000));
    }
    std::string list(const Record &r)
    {
        std::string p(r.payload.c_str());
        return !p.empty() && p[0] == '@' ? readFile(p.substr(1)) : p;
    }
    static std::vector<std::vector<std::string>> records(const std::string &text, size_t width)
    {
        std::vector<std::string> f = fields(text);
        std::vector<std::vector<std::string>> out;
        for (size_t i = 0; i + width <= f.size(); i += width)
            out.emplace_back(f.begin() + long(i), f.begin() + long(i + width));
        return out;
    }
    std::unique_ptr<FakeNavigator> nav_;
};

// Against ctags; `precision` counts a name the compiler confirms as right,
// `ctags_precision` does not.
struct Score {
    double recall, precision, ctags_precision;
    std::vector<std::string> missed, extra, confirmed;
};

Score score(const std::set<std::string> &ours, const std::set<std::string> &peer, const std::set<std::string> &compiled,
            const std::string &kind)
{
    Score s;
    size_t hit = 0;
    for (const std::string &p : peer) {
        if (ours.count(p))
            ++hit;
        else
            s.missed.push_back(kind + " missed " + p);
    }
    for (const std::string &o : ours)
        if (peer.count(o))
            continue;
        else if (compiled.count(kind == "function" ? without_spaces(o) : o))
            s.confirmed.push_back(kind + " extra " + o);
        else
            s.extra.push_back(kind + " extra " + o);
    s.recall = peer.empty() ? 1 : double(hit) / double(peer.size());
    s.ctags_precision = ours.empty() ? 1 : double(hit) / double(ours.size());
    s.precision = ours.empty() ? 1 : double(hit + s.confirmed.size()) / double(ours.size());
    return s;
}

void report(const std::string &corpus, const Score &c, const Score &f)
{
    printf("%s: classes recall %.3f precision %.3f (against ctags alone %.3f, %zu confirmed by the compiler); "
           "function definitions recall %.3f precision %.3f (against ctags alone %.3f, %zu confirmed)\n",
           corpus.c_str(), c.recall, c.precision, c.ctags_precision, c.confirmed.size(), f.recall, f.precision,
           f.ctags_precision, f.confirmed.size());
    if (const char *out = getenv("CELVANE_WRITE_DIFFERENCES")) {
        std::ofstream w(std::string(out) + "." + corpus.substr(0, corpus.find(' ')));
        for (const Score *s : {&c, &f}) {
            for (const std::string &d : s->missed)
                w << d << "\n";
            for (const std::string &d : s->extra)
                w << d << "\n";
            for (const std::string &d : s->confirmed)
                w << "# confirmed by the compiler: " << d << "\n";
        }
    }
}

// The reviewed differences of a corpus: "corpus_differences.txt" beside
// this test lists, under "[corpus]", every difference once seen, grouped
// under a comment that explains it. A difference not listed is new: a
// regression, or a change to review and list.
std::set<std::string> reviewed_differences(const std::string &corpus)
{
    std::set<std::string> listed;
    std::stringstream text(readFile(celvane::test::sourcePath("navigator/engine/parser/tests/corpus_differences.txt")));
    std::string section;
    for (std::string line; std::getline(text, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[')
            section = line.substr(1, line.find(']') - 1);
        else if (section == corpus)
            listed.insert(line);
    }
    return listed;
}

// A tree that changes with every commit (this project's own) may hold up
// to `tolerated` differences not listed yet: they are printed for review.
void check_differences(const std::string &corpus, const Score &c, const Score &f, size_t tolerated = 0)
{
    std::set<std::string> listed = reviewed_differences(corpus);
    ASSERT_FALSE(listed.empty()) << "no reviewed differences for " << corpus;
    std::string unlisted;
    size_t count = 0;
    for (const Score *s : {&c, &f})
        for (const auto *list : {&s->missed, &s->extra})
            for (const std::string &d : *list)
                if (!listed.count(d)) {
                    unlisted += "  " + d + "\n";
                    ++count;
                }
    if (tolerated == 0)
        EXPECT_EQ(unlisted, "") << corpus << ": differences not in the reviewed list";
    else if (count > 0)
        printf("%s: %zu differences not in the reviewed list (at most %zu tolerated):\n%s", corpus.c_str(), count,
               tolerated, unlisted.c_str());
    EXPECT_LE(count, tolerated) << corpus << ": differences not in the reviewed list:\n" << unlisted;
}

// Ten functions of googletest and what they call, read in the sources (the
// branches the engine takes): every function the sources declare or define
// that each calls. Calls of the standard library's members (a string's
// "c_str", "length") are none of the sources' functions; C library
// functions the sources do not declare ("mkdir") the engine may know or not.
struct CallsOf {
    const char *function;
    std::set<std::string> callees;
    std::set<std::string> library;  // called, declared by no source
};

const CallsOf kCalls[] = {
    {"FilePath::RemoveFileName", {"FilePath::FindLastPathSeparator", "FilePath::c_str", "FilePath::FilePath"}, {}},
    {"FilePath::CreateDirectoriesRecursively",
     {"FilePath::IsDirectory", "FilePath::DirectoryExists", "FilePath::RemoveTrailingPathSeparator",
      "FilePath::RemoveFileName", "FilePath::FilePath", "FilePath::CreateDirectoriesRecursively",
      "FilePath::CreateFolder"},
     {}},
    {"FilePath::CreateFolder", {"FilePath::DirectoryExists"}, {"mkdir"}},
    {"FilePath::RemoveExtension", {"String::EndsWithCaseInsensitive", "FilePath::FilePath"}, {}},
    {"FilePath::IsDirectory", {"IsPathSeparator"}, {}},
    {"FilePath::RemoveDirectoryName", {"FilePath::FindLastPathSeparator", "FilePath::FilePath"}, {}},
    {"FilePath::FileOrDirectoryExists", {"Stat"}, {}},
    {"FilePath::DirectoryExists", {"Stat", "FilePath::c_str", "IsDir"}, {}},
    {"TestPartResultArray::GetTestPartResult", {"TestPartResultArray::size", "Abort"}, {"printf"}},
    {"HasNewFatalFailureHelper::ReportTestPartResult",
     {"TestPartResult::fatally_failed", "TestPartResultReporterInterface::ReportTestPartResult"},
     {}},
};

void check_calls(EngineLoad &load)
{
    for (const CallsOf &c : kCalls) {
        std::set<std::string> got = load.callees(c.function);
        for (const std::string &callee : c.callees)
            EXPECT_TRUE(got.count(callee)) << c.function << " calls " << callee << ": not listed";
        for (const std::string &callee : got)
            EXPECT_TRUE(c.callees.count(callee) || c.library.count(callee))
                << c.function << " does not call " << callee << ": listed all the same";
    }
}

struct Floors {
    double class_recall, class_precision, function_recall, function_precision;
};

void check_floors(const Score &c, const Score &f, const Floors &at_least)
{
    EXPECT_GE(c.recall, at_least.class_recall);
    EXPECT_GE(c.precision, at_least.class_precision);
    EXPECT_GE(f.recall, at_least.function_recall);
    EXPECT_GE(f.precision, at_least.function_precision);
}

// nm's demangled names, as written by hand, read into the engine's naming.
TEST(CorpusAgainstCtags, CompilerNamesReadAsTheEngineNamesThem)
{
    const std::string nm =
        "0000000000000380 T testing::internal::TestEventRepeater::OnTestStart(testing::TestInfo const&)\n"
        "0000000000000000 W testing::internal::posix::StrDup(char const*)\n"
        "0000000000000000 W testing::AssertionResult::operator=(testing::AssertionResult)\n"
        "0000000000000000 W Box<int>::Iterator const* testing::internal::CheckedDowncast<Box<int>::Iterator const, "
        "Base<int> const>(Base<int> const*)\n"
        "0000000000000010 t (anonymous namespace)::LinkAgent::memFill(unsigned int, unsigned int, unsigned char)\n"
        "0000000000002240 t testing::internal::DeathTestImpl::Abort(int) [clone .cold]\n"
        "0000000000000040 T non-virtual thunk to Panel::draw()\n"
        "0000000000000050 T CString::operator char*() const\n"
        "0000000000000000 V vtable for CLVToolBar\n"
        "0000000000000000 D data_only\n"
        "0000000000000000 B counter\n";
    Defined d = compiler_defined(nm, {"testing", "internal", "posix"});
    const std::set<std::string> functions = {
        "TestEventRepeater::OnTestStart", "StrDup", "AssertionResult::operator=", "CheckedDowncast",
        "LinkAgent::memFill", "DeathTestImpl::Abort", "Panel::draw", "CString::operatorchar*"};
    EXPECT_EQ(d.functions, functions);
    const std::set<std::string> classes = {"TestEventRepeater", "AssertionResult", "LinkAgent", "DeathTestImpl",
                                           "Panel", "CString", "CLVToolBar"};
    EXPECT_EQ(d.classes, classes);
}

TEST(CorpusAgainstCtags, GoogletestSources)
{
    auto [dirs, includes] = googletest_tree();
    ASSERT_FALSE(dirs.empty()) << kGoogletest << " is missing: install googletest";
    Names peer = ctags_names(dirs, compiled_lines(source_files(dirs), includes));
    ASSERT_GT(peer.classes.size(), 20u) << "universal-ctags gave nothing";
    Defined compiled = googletest_compiled(peer.namespaces);
    ASSERT_GT(compiled.functions.size(), 500u) << "g++ or nm gave nothing for googletest's sources";
    EngineLoad load(dirs, includes);
    Names ours = load.names();
    Score c = score(ours.classes, peer.classes, compiled.classes, "class");
    Score f = score(ours.functions, peer.functions, compiled.functions, "function");
    report("googletest", c, f);
    check_differences("googletest", c, f);

    check_floors(c, f, {0.99, 0.99, 0.97, 0.98});
    check_calls(load);
}

TEST(CorpusAgainstCtags, OwnNavigatorAndPlatformTrees)
{
    std::vector<std::string> dirs;
    for (const char *tree : {"navigator", "platform"})
        source_dirs(celvane::test::sourcePath(tree), {"tests"}, dirs);
    ASSERT_FALSE(dirs.empty());
    // The include paths the project's own build gives: each "include"
    // directory of the trees.
    std::vector<std::string> includes;
    std::stringstream found(commandOutput("find " + celvane::test::sourcePath("navigator") + " " +
                                          celvane::test::sourcePath("platform") + " -type d -name include -not -path '*/tests/*' | sort"));
    for (std::string d; std::getline(found, d);)
        includes.push_back(d);
    Names peer = ctags_names(dirs, compiled_lines(source_files(dirs), includes));
    ASSERT_GT(peer.classes.size(), 20u) << "universal-ctags gave nothing";
    Defined compiled = own_objects_compiled(peer.namespaces);
    ASSERT_GT(compiled.functions.size(), 1000u) << "no objects of the trees under " << celvane::test::buildTree() << ": build them first";
    EngineLoad load(dirs, includes);
    Names ours = load.names();
    Score c = score(ours.classes, peer.classes, compiled.classes, "class");
    Score f = score(ours.functions, peer.functions, compiled.functions, "function");
    report("navigator and platform", c, f);
    // The tree grows with every change merged: one in a hundred of ctags'
    // names may differ before the list is reviewed again.
    check_differences("navigator and platform", c, f, (peer.classes.size() + peer.functions.size()) / 100);
    check_floors(c, f, {0.97, 0.98, 0.96, 0.98});
}

}  // namespace
