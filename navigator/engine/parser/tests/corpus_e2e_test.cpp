// Real trees through the real load: kstrndb parses googletest's sources as
// Debian installs them, this project's own navigator/ and platform/ trees,
// and Qt 5's widgets examples with the include paths qmake gives them, as
// the navigator asks it to, with the host compiler's own macros given as
// the project's macros (as a user enters them in the project's settings);
// the classes and function definitions it then lists, and the line of
// each, are compared with universal-ctags' on the same files. Names are
// compared as "Class::name" (the innermost class only) or "name": the
// engine records a namespace's functions by their own names. gcc's
// preprocessor, given what the engine is given, tells which of ctags'
// names lie in "#if" branches the engine does not take: they are counted
// apart.
//
// The figures are printed; the test holds each at a floor a little under
// what the load reaches today, and every difference must be one of the
// reviewed ones in corpus_differences.txt, so that a change that loses
// classes, functions or lines on real code fails it. (The goals are recall
// 0.97 for classes and 0.95 for function definitions, precision 0.98.) A
// name the engine lists and ctags does not is right when the compiler
// defines it in objects built from the same sources (see compiler_defined)
// or the preprocessor writes it on that line (a macro call's definitions);
// precision is printed with and without that second peer. Qt's classes'
// direct bases are compared with clang's on a sample of 200.
// CELVANE_WRITE_DIFFERENCES=<file> writes every difference for review.
#include "corpus_sources.h"
#include "fakeNavigator.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace fakenav;
using namespace corpus;

namespace {

// Where a name is defined: the file's real path and the line.
using Place = std::pair<std::string, int>;
using Defs = std::map<std::string, std::set<Place>>;

std::string call_key(const std::string &name, const std::string &file, const std::string &line);

struct Names {
    Defs classes;
    Defs functions;
    std::set<std::string> namespaces;  // the peer's, to tell a namespace's function from a member
    size_t untaken_classes = 0, untaken_functions = 0;  // in "#if" branches not taken
};

// universal-ctags over the directories (not recursing: the same files the
// engine reads); what lies in "#if" branches not taken is counted apart.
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
        bool is_class = kind == "class" || kind == "struct" || kind == "union" || names_unnamed;
        if (!is_class && kind != "function")
            continue;
        if (!kept(compiled, line)) {
            ++(is_class ? n.untaken_classes : n.untaken_functions);
            continue;
        }
        Place at{real_path(json_field(line, "path")), atoi(json_field(line, "line").c_str())};
        if (is_class)
            n.classes[name].insert(at);
        else
            n.functions[member ? last_scope(scope) + "::" + name : name].insert(at);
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

// The engine's loaded names: every class, and every function with a body,
// each with the place the engine gives for it. With `files`, only the names
// defined in those files (the others are the library's, read from its
// headers).
class EngineLoad {
public:
    EngineLoad(const std::vector<std::string> &dirs, const std::vector<std::string> &includes,
               const std::vector<std::string> &macros)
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
        if (!macros.empty())
            ask("set_ks_macros", macros_payload(macros), "ks_macros_set");
        ask("set_ks_parsing", "1;0;0;0;0;", "ks_parsing_set");
        std::string load;
        for (const std::string &d : dirs)
            load += d + ";";
        EXPECT_TRUE(nav_->sendText("load", load));
        for (;;) {
            auto r = nav_->receive(std::chrono::milliseconds(300000));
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
    Names names(const std::set<std::string> &only_in = {})
    {
        Names n;
        std::map<std::string, std::string> file_of;  // file id -> real path
        for (const auto &rec : records(list(ask("list_files", "1;*;", "files_list")), 2))
            file_of[rec[0]] = real_path(rec[1]);
        auto place = [&](const std::string &position) -> std::optional<Place> {
            if (position == "0")
                return std::nullopt;
            std::vector<std::string> f = fields(ask("get_source_position", position + ";", "source_position_is").payload.c_str());
            if (f.size() < 2 || !file_of.count(f[0]))
                return std::nullopt;
            Place p{file_of[f[0]], atoi(f[1].c_str())};
            if (!only_in.empty() && !only_in.count(p.first))
                return std::nullopt;
            return p;
        };
        ask("exclude_classes", "$*;", "classes_excluded");
        for (const auto &rec : records(list(ask("list_excluded_classes", "0;", "excluded_classes_list")), 6)) {
            if (rec[1] == "[Global]" || rec[1].rfind("[Anonymous", 0) == 0)
                continue;
            if (auto p = place(rec[4]))
                n.classes[last_scope(rec[1])].insert(*p);
            class_ids_[rec[1]] = rec[0];
        }
        ask("include_classes", "$*;", "classes_included");
        for (const auto &rec : function_records()) {
            if (rec[12] != "0")
                continue;  // declared only
            std::string name = rec[2];
            size_t c = name.rfind("::");
            if (auto p = place(rec[11]))
                n.functions[c == std::string::npos ? name : last_scope(name.substr(0, c)) + name.substr(c)].insert(*p);
        }
        return n;
    }

    // The direct bases of each class the engine lists, by name: "[id;name;
    // ...;]" records of the hierarchy, each base an id and its access.
    std::map<std::string, std::set<std::string>> bases()
    {
        std::map<std::string, std::string> name_of;
        std::string text = list(ask("list_class_hierarchy", "", "class_hierarchy"));
        std::vector<std::vector<std::string>> classes;
        for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) {
            std::vector<std::string> f = fields(text.substr(at + 1, text.find(']', at) - at - 1));
            if (f.size() >= 8) {
                name_of[hex_id(f[0])] = f[1];
                classes.push_back(f);
            }
        }
        std::map<std::string, std::set<std::string>> out;
        for (const auto &f : classes) {
            std::set<std::string> &b = out[f[1]];
            for (size_t i = 8; i + 1 < f.size(); i += 2)
                b.insert(name_of.count(hex_id(f[i])) ? name_of[hex_id(f[i])] : "?" + f[i]);
        }
        return out;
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

    // Every call the engine lists of the functions it gives a place in one
    // of `files`, to a function it places there too, as
    // "name@file:line -> name@file:line" (a function by its own name, the
    // last part, and the place the engine gives: its body's, or its
    // declaration's when it has none).
    std::set<std::string> call_edges(const std::set<std::string> &files)
    {
        std::map<std::string, std::string> file_of;  // file id -> real path
        for (const auto &rec : records(list(ask("list_files", "1;*;", "files_list")), 2))
            file_of[rec[0]] = real_path(rec[1]);
        std::map<std::string, std::string> key_of;  // function id -> key
        for (const auto &rec : function_records()) {
            std::vector<std::string> f =
                fields(ask("get_source_position", rec[11] + ";", "source_position_is").payload.c_str());
            if (f.size() < 2 || !file_of.count(f[0]) || !files.count(file_of[f[0]]))
                continue;
            key_of[rec[0]] = call_key(rec[2], file_of[f[0]], f[1]);
        }
        std::set<std::string> out;
        for (const auto &[id, key] : key_of)
            for (const std::string &callee : fields(list(ask("list_function_calls", "1;*;" + id + ";", "function_calls_list"))))
                if (key_of.count(callee))
                    out.insert(key + " -> " + key_of[callee]);
        return out;
    }

private:
    static std::string hex_id(const std::string &id) { return std::to_string(strtoul(id.c_str(), nullptr, 16)); }
    std::vector<std::vector<std::string>> function_records()
    {
        if (functions_.empty())
            functions_ = records(list(ask("list_functions_matching_RE", "1;*;", "functions_matching_RE_list")), 13);
        return functions_;
    }
    std::vector<std::vector<std::string>> functions_;
    std::map<std::string, std::string> class_ids_;
    Record ask(const std::string &name, const std::string &payload, const std::string &reply)
    {
        EXPECT_TRUE(nav_->sendText(name, payload));
        return nav_->expect(reply, std::chrono::milliseconds(120000));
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

// Against ctags; `precision` counts a name a second peer confirms as
// right (the compiler's objects, or the preprocessor's text of the line the
// engine gives), `ctags_precision` does not. `lines` is the share of the
// names both list at which the engine gives one of ctags' places.
struct Score {
    double recall, precision, ctags_precision, lines;
    size_t untaken;
    std::vector<std::string> missed, extra, confirmed, misplaced;
};

// Whether the preprocessor wrote the name (its last part) at one of the
// engine's places.
bool written_there(const std::string &name, const std::set<Place> &places, const Texts *texts)
{
    if (!texts)
        return false;
    std::string last = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
    for (const Place &p : places) {
        auto f = texts->find(p.first);
        if (f == texts->end())
            continue;
        auto l = f->second.find(p.second);
        if (l == f->second.end())
            continue;
        for (size_t at = l->second.find(last); at != std::string::npos; at = l->second.find(last, at + 1)) {
            bool start = at == 0 || !(isalnum(static_cast<unsigned char>(l->second[at - 1])) || l->second[at - 1] == '_');
            char after = at + last.size() < l->second.size() ? l->second[at + last.size()] : 0;
            if (start && !(isalnum(static_cast<unsigned char>(after)) || after == '_'))
                return true;
        }
    }
    return false;
}

Score score(const Defs &ours, const Defs &peer, const std::set<std::string> &compiled, const std::string &kind,
            size_t untaken, const Texts *texts = nullptr)
{
    Score s;
    s.untaken = untaken;
    size_t hit = 0, placed = 0;
    for (const auto &[name, places] : peer) {
        auto o = ours.find(name);
        if (o == ours.end()) {
            s.missed.push_back(kind + " missed " + name);
            continue;
        }
        ++hit;
        bool same = std::any_of(o->second.begin(), o->second.end(), [&](const Place &p) { return places.count(p); });
        if (same)
            ++placed;
        else
            s.misplaced.push_back(kind + " line " + name);
    }
    for (const auto &[name, places] : ours)
        if (peer.count(name))
            continue;
        else if (compiled.count(kind == "function" ? without_spaces(name) : name) || written_there(name, places, texts))
            s.confirmed.push_back(kind + " extra " + name);
        else
            s.extra.push_back(kind + " extra " + name);
    s.recall = peer.empty() ? 1 : double(hit) / double(peer.size());
    s.ctags_precision = ours.empty() ? 1 : double(hit) / double(ours.size());
    s.precision = ours.empty() ? 1 : double(hit + s.confirmed.size()) / double(ours.size());
    s.lines = hit == 0 ? 1 : double(placed) / double(hit);
    return s;
}

void report(const std::string &corpus, const Score &c, const Score &f)
{
    printf("%s: classes recall %.3f precision %.3f (against ctags alone %.3f, %zu confirmed by a second peer), "
           "lines %.3f; function definitions recall %.3f precision %.3f (against ctags alone %.3f, %zu confirmed), "
           "lines %.3f; in branches not taken: %zu classes, %zu functions\n",
           corpus.c_str(), c.recall, c.precision, c.ctags_precision, c.confirmed.size(), c.lines, f.recall, f.precision,
           f.ctags_precision, f.confirmed.size(), f.lines, c.untaken, f.untaken);
    if (const char *out = getenv("CELVANE_WRITE_DIFFERENCES")) {
        std::ofstream w(std::string(out) + "." + corpus.substr(0, corpus.find(' ')));
        for (const Score *s : {&c, &f}) {
            for (const auto *list : {&s->missed, &s->extra, &s->misplaced})
                for (const std::string &d : *list)
                    w << d << "\n";
            for (const std::string &d : s->confirmed)
                w << "# confirmed by a second peer: " << d << "\n";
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
        for (const auto *list : {&s->missed, &s->extra, &s->misplaced})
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
    // ("const FilePath parent(x.RemoveFileName())" is that call's result
    // itself: no constructor of its own, as g++ has it.)
    {"FilePath::CreateDirectoriesRecursively",
     {"FilePath::IsDirectory", "FilePath::DirectoryExists", "FilePath::RemoveTrailingPathSeparator",
      "FilePath::RemoveFileName", "FilePath::CreateDirectoriesRecursively", "FilePath::CreateFolder"},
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
    double class_recall, class_precision, function_recall, function_precision, lines;
};

void check_floors(const Score &c, const Score &f, const Floors &at_least)
{
    EXPECT_GE(c.recall, at_least.class_recall);
    EXPECT_GE(c.precision, at_least.class_precision);
    EXPECT_GE(f.recall, at_least.function_recall);
    EXPECT_GE(f.precision, at_least.function_precision);
    EXPECT_GE(c.lines, at_least.lines);
    EXPECT_GE(f.lines, at_least.lines);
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
    std::vector<std::string> macros = host_macros();
    ASSERT_GT(macros.size(), 100u) << "g++ gave no macros";
    Names peer = ctags_names(dirs, compiled_lines(source_files(dirs), includes, macros));
    ASSERT_GT(peer.classes.size(), 20u) << "universal-ctags gave nothing";
    Defined compiled = googletest_compiled(peer.namespaces);
    ASSERT_GT(compiled.functions.size(), 500u) << "g++ or nm gave nothing for googletest's sources";
    EngineLoad load(dirs, includes, macros);
    Names ours = load.names();
    Score c = score(ours.classes, peer.classes, compiled.classes, "class", peer.untaken_classes);
    Score f = score(ours.functions, peer.functions, compiled.functions, "function", peer.untaken_functions);
    report("googletest", c, f);
    check_differences("googletest", c, f);

    check_floors(c, f, {0.99, 0.99, 0.99, 0.98, 0.99});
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
    std::vector<std::string> macros = host_macros();
    Names peer = ctags_names(dirs, compiled_lines(source_files(dirs), includes, macros));
    ASSERT_GT(peer.classes.size(), 20u) << "universal-ctags gave nothing";
    Defined compiled = own_objects_compiled(peer.namespaces);
    ASSERT_GT(compiled.functions.size(), 1000u) << "no objects of the trees under " << celvane::test::buildTree() << ": build them first";
    EngineLoad load(dirs, includes, macros);
    Names ours = load.names();
    Score c = score(ours.classes, peer.classes, compiled.classes, "class", peer.untaken_classes);
    Score f = score(ours.functions, peer.functions, compiled.functions, "function", peer.untaken_functions);
    report("navigator and platform", c, f);
    // The tree grows with every change merged: one in a hundred of ctags'
    // names may differ before the list is reviewed again.
    check_differences("navigator and platform", c, f, (peer.classes.size() + peer.functions.size()) / 100);
    check_floors(c, f, {0.97, 0.98, 0.96, 0.98, 0.97});
}

// Debian's Qt 5 widgets examples with the include paths and macros qmake
// gives them: the examples' own classes and functions against ctags (the
// names Qt's macros write, "Q_OBJECT"'s members, confirmed by the
// preprocessor's text of the line), and their classes' direct bases against
// clang's on a sample.
const std::string kQtExamples = "/usr/lib/x86_64-linux-gnu/qt5/examples/widgets";
const std::string kQt = "/usr/include/x86_64-linux-gnu/qt5";

// clang's direct bases of the classes defined in the files, by class name
// (only the classes whose name one file alone defines).
std::map<std::string, std::set<std::string>> clang_bases(const std::vector<std::string> &headers,
                                                        const std::vector<std::string> &includes,
                                                        const std::vector<std::string> &macros)
{
    celvane::test::TempDir dir;
    std::string unit;
    for (const std::string &h : headers)
        unit += "#include \"" + h + "\"\n";
    std::string flags = "-std=c++17 -fsyntax-only -w -Wno-everything";
    for (const std::string &i : includes)
        flags += " -I" + i;
    for (const std::string &m : macros)
        if (m.rfind("QT_", 0) == 0)
            flags += " -D" + m;
    std::string dump = commandOutput("clang++-14 " + flags + " -Xclang -ast-dump " +
                                     dir.write("unit.cpp", unit) + " 2>/dev/null");
    std::set<std::string> files(headers.begin(), headers.end());
    std::map<std::string, std::set<std::string>> out;
    std::string current, where;
    std::stringstream lines(dump);
    int depth = -1;
    for (std::string line; std::getline(lines, line);) {
        size_t lead = line.find_first_not_of(" |`-");
        if (lead == std::string::npos)
            continue;
        // "<file>:<line>:<col>" or "line:" give the file of the declaration.
        size_t angle = line.find('<', lead);
        if (angle != std::string::npos) {
            std::string loc = line.substr(angle + 1, line.find_first_of(",>", angle) - angle - 1);
            if (loc.rfind("line:", 0) != 0 && loc.rfind("col:", 0) != 0 && loc.find(':') != std::string::npos)
                where = loc.substr(0, loc.find(':'));
        }
        if (line.compare(lead, 14, "CXXRecordDecl ") == 0) {
            current.clear();
            depth = -1;
            // A class clang marks invalid (a base its header alone does not
            // declare: "roundedbox.h"'s GLTriangleMesh<...>) lists no bases
            // it read: it tells nothing.
            bool def = line.find(" definition") != std::string::npos && line.find(" implicit ") == std::string::npos &&
                       line.find(" invalid ") == std::string::npos;
            size_t kw = line.find(" class ", lead);
            if (kw == std::string::npos)
                kw = line.find(" struct ", lead);
            if (def && kw != std::string::npos && files.count(real_path(where))) {
                size_t name = line.find(' ', kw + 1) + 1;
                current = line.substr(name, line.find(' ', name) - name);
                depth = int(lead);
                out[current];
            }
            continue;
        }
        if (!current.empty() && int(lead) == depth + 2) {
            for (const char *access : {"public ", "protected ", "private "})
                if (line.compare(lead, strlen(access), access) == 0) {
                    size_t q = line.find('\'', lead);
                    std::string base = line.substr(q + 1, line.find('\'', q + 1) - q - 1);
                    out[current].insert(last_scope(base.substr(base.rfind(' ') == std::string::npos ? 0 : base.rfind(' ') + 1)));
                }
        }
    }
    return out;
}

TEST(CorpusAgainstCtags, QtWidgetsExamples)
{
    std::vector<std::string> dirs;
    source_dirs(kQtExamples, {}, dirs);
    ASSERT_FALSE(dirs.empty()) << kQtExamples << " is missing: install qtbase5-examples";
    const std::vector<std::string> includes = {kQt, kQt + "/QtWidgets", kQt + "/QtGui", kQt + "/QtCore"};
    std::vector<std::string> macros = host_macros();
    for (const char *m : {"QT_WIDGETS_LIB=1", "QT_GUI_LIB=1", "QT_CORE_LIB=1", "QT_NO_DEBUG=1"})
        macros.push_back(m);
    std::vector<std::string> files = source_files(dirs);
    std::set<std::string> own;
    for (const std::string &f : files)
        own.insert(real_path(f));
    Texts texts;
    Names peer = ctags_names(dirs, compiled_lines_on_library(files, includes, macros,
                                                             {"QtWidgets/QtWidgets", "QtGui/QtGui", "QtCore/QtCore"},
                                                             &texts));
    ASSERT_GT(peer.classes.size(), 200u) << "universal-ctags gave nothing";
    EngineLoad load(dirs, includes, macros);
    Names ours = load.names(own);
    Score c = score(ours.classes, peer.classes, {}, "class", peer.untaken_classes, &texts);
    Score f = score(ours.functions, peer.functions, {}, "function", peer.untaken_functions, &texts);
    report("qt widgets examples", c, f);
    check_differences("qt widgets examples", c, f);
    check_floors(c, f, {0.99, 0.99, 0.97, 0.99, 0.99});

    // Direct bases against clang's: the headers of the examples whose
    // classes have names no other example uses: every class of them that
    // clang reads whole (it marks some invalid: a base their header alone
    // does not declare). The examples hold 189 such classes.
    std::map<std::string, int> defined_in;
    for (const auto &[name, places] : peer.classes)
        defined_in[name] += int(places.size());
    std::vector<std::string> headers;
    std::set<std::string> sampled;
    std::map<std::string, std::vector<std::string>> classes_of;
    for (const auto &[name, places] : peer.classes)
        if (defined_in[name] == 1 && places.begin()->first.substr(places.begin()->first.size() - 2) == ".h")
            classes_of[places.begin()->first].push_back(name);
    for (const auto &[header, names] : classes_of) {
        headers.push_back(header);
        sampled.insert(names.begin(), names.end());
    }
    std::map<std::string, std::set<std::string>> reference = clang_bases(headers, includes, macros);
    std::map<std::string, std::set<std::string>> engine = load.bases();
    size_t compared = 0;
    std::string differ;
    for (const std::string &name : sampled) {
        if (!reference.count(name))
            continue;
        ++compared;
        std::set<std::string> ours_named;
        for (const std::string &b : engine[name])
            ours_named.insert(last_scope(b));
        if (ours_named != reference[name]) {
            differ += "  " + name + ": clang";
            for (const std::string &b : reference[name])
                differ += " " + b;
            differ += "; engine";
            for (const std::string &b : ours_named)
                differ += " " + b;
            differ += "\n";
        }
    }
    printf("qt widgets examples: direct bases of %zu classes compared with clang's\n", compared);
    EXPECT_GE(compared, 185u);
    EXPECT_EQ(differ, "");
}

// A function in a call edge: its own name (the last part, without blanks:
// "operator()" as the compiler writes it), its file's name and the line.
std::string call_key(const std::string &name, const std::string &file, const std::string &line)
{
    size_t op = name.find("operator");
    size_t end = op == std::string::npos ? name.size() : op;
    int depth = 0;
    size_t last = 0;
    for (size_t i = 0; i + 1 < end; ++i) {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>' && depth > 0)
            --depth;
        else if (depth == 0 && name[i] == ':' && name[i + 1] == ':')
            last = i + 2;
    }
    std::string own = name.substr(last);
    // A function template's instance ("f<int>", "operator<< <char [3]>")
    // is the template's: its arguments go.
    if (op == std::string::npos) {
        own = own.substr(0, own.find('<'));
    } else {
        size_t symbol = op - last + 8;
        size_t after = own.find_first_not_of("<>=!+-*/%^&|~[](),", symbol);
        if (after != std::string::npos && after > symbol && own[after] == ' ')
            own.erase(after);  // the operator's symbol, then its instance's arguments
    }
    own.erase(std::remove(own.begin(), own.end(), ' '), own.end());
    return own + "@" + file.substr(file.rfind('/') + 1) + ":" + line;
}

// The qualified name of a demangled function, without its parameters
// ("A::operator()(int)" to "A::operator()").
std::string demangled_name(std::string d)
{
    for (size_t at; (at = d.find("(anonymous namespace)::")) != std::string::npos;)
        d.erase(at, 23);
    for (size_t at; (at = d.find("[abi:")) != std::string::npos;)  // "f[abi:cxx11]()"
        d.erase(at, d.find(']', at) - at + 1);
    size_t op = d.find("operator");
    size_t from = op == std::string::npos ? 0 : op + 8;
    if (op != std::string::npos && d.compare(from, 2, "()") == 0)
        from += 2;
    else if (op != std::string::npos)
        from = std::min(d.size(), d.find_first_not_of("<>=!+-*/%^&|~[],", from));  // "operator<<", "operator<"
    int depth = 0;
    size_t space = std::string::npos;  // a function template's result type ends there
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i] == '<')
            ++depth;
        else if (d[i] == '>' && depth > 0)
            --depth;
        else if (d[i] == ' ' && depth == 0 && (op == std::string::npos || i < op))
            space = i;
        else if (d[i] == '(' && depth == 0 && i >= from)
            return d.substr(space == std::string::npos ? 0 : space + 1, i - (space == std::string::npos ? 0 : space + 1));
    }
    return d;
}

// Whether the line of the file writes the function's own name and its
// parameters' "(" ("Name(", "~Name (", "operator=(").
bool writes(const std::string &file, int line, const std::string &own)
{
    static std::map<std::string, std::vector<std::string>> lines_of;
    if (!lines_of.count(file)) {
        std::stringstream text(readFile(file));
        for (std::string l; std::getline(text, l);)
            lines_of[file].push_back(l);
    }
    const std::vector<std::string> &lines = lines_of[file];
    if (line < 1 || size_t(line) > lines.size())
        return false;
    // Blanks go except one between two words, or a word and a destructor's
    // "~": "explicit Name(" and "virtual ~Name(" keep the word before the
    // name apart from it, "~ Name (" is "~Name(".
    auto word = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::string l;
    const std::string &raw = lines[size_t(line - 1)];
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != ' ' && raw[i] != '\t')
            l += raw[i];
        else if (!l.empty() && word(l.back()) && i + 1 < raw.size() && (word(raw[i + 1]) || raw[i + 1] == '~'))
            l += ' ';
    }
    for (size_t at = l.find(own); at != std::string::npos; at = l.find(own, at + 1))
        if (l.compare(at + own.size(), 1, "(") == 0 && (at == 0 || !word(l[at - 1])))
            return true;
    return false;
}

// What g++'s call graphs (-fcallgraph-info) of the sources say they call,
// as call_edges() names the engine's: each function by its own name and its
// place, the place of its body where one of the units defines it, else of
// its declaration; only calls between functions placed in `files`. The
// functions the units compile, by the same key, go to `compiled`. Calls
// through pointers, allocation and unwinding are the language's own.
std::set<std::string> compiler_call_edges(const std::vector<std::string> &sources,
                                          const std::vector<std::string> &includes, const std::set<std::string> &files,
                                          std::set<std::string> *compiled)
{
    celvane::test::TempDir out;
    std::string flags;
    for (const std::string &i : includes)
        flags += " -I" + i;
    struct Node {
        std::string name, file, line;
        bool defined;
    };
    std::map<std::string, Node> nodes;  // by symbol; a definition wins over a declaration
    std::vector<std::pair<std::string, std::string>> edges;
    for (size_t n = 0; n < sources.size(); ++n) {
        std::string object = out.file("u" + std::to_string(n) + ".o");
        commandOutput("cd " + out.path() + " && g++ -std=c++17 -w -c -fcallgraph-info" + flags + " " + sources[n] +
                      " -o " + object + " 2>&1");
        std::string graph = readFile(out.file("u" + std::to_string(n) + ".ci"));
        EXPECT_FALSE(graph.empty()) << "g++ gave no call graph for " << sources[n];
        std::stringstream lines(graph);
        for (std::string line; std::getline(lines, line);) {
            auto field = [&](const std::string &key) { return graph_field(line, key); };
            if (line.rfind("node:", 0) == 0) {
                std::string label = field("label");
                size_t place = label.find("\\n");
                if (place == std::string::npos)
                    continue;
                std::string where = label.substr(place + 2);
                size_t colon = where.find(':');
                Node node{"", real_path(where.substr(0, colon)),
                          where.substr(colon + 1, where.find(':', colon + 1) - colon - 1),
                          line.find("shape : ellipse") == std::string::npos};
                Node &kept = nodes[field("title")];
                if (kept.file.empty() || (node.defined && !kept.defined))
                    kept = node;
            } else if (line.rfind("edge:", 0) == 0) {
                std::string target = field("targetname");
                if (target == "__indirect_call" || target == "_Unwind_Resume" || target.rfind("_Znw", 0) == 0 ||
                    target.rfind("_Zdl", 0) == 0)
                    continue;
                edges.emplace_back(field("sourcename"), target);
            }
        }
    }
    // Every symbol demangled in one pass.
    // (A function of an unnamed namespace is titled by its file and its
    // symbol.)
    std::string symbols;
    for (const auto &[symbol, node] : nodes)
        symbols += symbol.substr(symbol.find(":_Z") == std::string::npos ? 0 : symbol.find(":_Z") + 1) + "\n";
    std::ofstream(out.file("symbols")) << symbols;
    std::stringstream demangled(commandOutput("c++filt < " + out.file("symbols")));
    for (auto &[symbol, node] : nodes)
        std::getline(demangled, node.name);
    std::map<std::string, std::string> key_of;
    for (const auto &[symbol, node] : nodes) {
        // The units' own start-up code is no function of the sources, nor
        // is a constructor, destructor or assignment the compiler declares
        // itself (its line, the class's, does not write it).
        if (!files.count(node.file) || node.name.rfind("_GLOBAL__", 0) == 0 ||
            node.name.rfind("__static_initialization", 0) == 0)
            continue;
        std::string key = call_key(demangled_name(node.name), node.file, node.line);
        std::string own = key.substr(0, key.find('@'));
        std::string qualified = demangled_name(node.name);
        std::string cls = qualified.size() > own.size() + 2 ? last_scope(qualified.substr(0, qualified.size() - own.size() - 2)) : "";
        bool special = own == "operator=" || (!cls.empty() && (own == cls || own == "~" + cls));
        if (special && !writes(node.file, atoi(node.line.c_str()), own))
            continue;
        key_of[symbol] = key;
        if (node.defined)
            compiled->insert(key_of[symbol]);
    }
    // A call of a constructor or destructor names its complete object's
    // symbol ("C1", "D1"), which g++ emits as an alias of the base
    // object's ("C2", "D2") with no node of its own: the call is one of
    // that node's function.
    auto node_key = [&](const std::string &symbol) -> const std::string * {
        auto found = key_of.find(symbol);
        if (found != key_of.end())
            return &found->second;
        for (const char *complete : {"C1E", "C1I", "D1E", "D1I"}) {
            size_t at = symbol.rfind(complete);
            if (at == std::string::npos)
                continue;
            std::string base = symbol;
            base[at + 1] = '2';
            found = key_of.find(base);
            if (found != key_of.end())
                return &found->second;
        }
        return nullptr;
    };
    std::set<std::string> found;
    for (const auto &[from, to] : edges) {
        const std::string *caller = node_key(from), *callee = node_key(to);
        if (caller && callee)
            found.insert(*caller + " -> " + *callee);
    }
    return found;
}

// The engine's call edges between a tree's own functions against those
// of g++'s call graphs of its units, printed and held at floors. Recall is
// the share of the compiler's edges the engine lists; precision the share
// of the engine's edges from functions the compiler compiles that the
// compiler has (a virtual call is the compiler's through a pointer, the
// engine's to the function its class declares). An overload the arguments
// decide, an operator of a class of the tree, a constructor and a
// destructor are each one edge. CELVANE_WRITE_DIFFERENCES=<file> writes
// what differs.
void expect_compilers_call_edges(const std::string &tree, const std::vector<std::string> &dirs,
                                 const std::vector<std::string> &units, const std::vector<std::string> &includes,
                                 double recall_floor, double precision_floor)
{
    std::set<std::string> files;
    for (const std::string &f : source_files(dirs))
        files.insert(real_path(f));
    std::set<std::string> compiled;
    std::set<std::string> compiler = compiler_call_edges(units, includes, files, &compiled);
    ASSERT_GT(compiler.size(), 30u) << "g++'s call graphs gave nothing";
    EngineLoad load(dirs, includes, host_macros());
    std::set<std::string> engine = load.call_edges(files);
    size_t both = 0, judged = 0, wrong = 0;
    std::string missed, extra;
    for (const std::string &e : compiler) {
        if (engine.count(e))
            ++both;
        else
            missed += "  " + e + "\n";
    }
    for (const std::string &e : engine) {
        if (!compiled.count(e.substr(0, e.find(" -> "))))
            continue;  // a body no unit compiles (a template's, an unused inline function's)
        ++judged;
        if (!compiler.count(e)) {
            ++wrong;
            extra += "  " + e + "\n";
        }
    }
    double recall = double(both) / double(compiler.size());
    double precision = judged ? double(judged - wrong) / double(judged) : 0;
    printf("%s: call edges recall %.3f (%zu of g++'s %zu), precision %.3f (%zu judged)\n", tree.c_str(), recall,
           both, compiler.size(), precision, judged);
    if (const char *out = getenv("CELVANE_WRITE_DIFFERENCES"))
        std::ofstream(std::string(out) + "." + tree.substr(tree.rfind(' ') + 1))
            << "missed:\n" << missed << "extra:\n" << extra;
    EXPECT_GE(recall, recall_floor) << tree << " missed:\n" << missed;
    EXPECT_GE(precision, precision_floor) << tree << " extra:\n" << extra;
}

// Googletest's samples as a user loads them, its headers on the include
// path: each sample a unit.
TEST(CallsAgainstTheCompiler, GoogletestSamples)
{
    const std::string g = kGoogletest + "/googletest";
    const std::string samples = g + "/samples";
    std::vector<std::string> units;
    for (const std::string &f : source_files({samples}))
        if (f.size() > 3 && f.compare(f.size() - 3, 3, ".cc") == 0)
            units.push_back(f);
    ASSERT_GT(units.size(), 5u) << samples << " is missing: install googletest";
    expect_compilers_call_edges("googletest samples", {samples}, units, {g + "/include", samples}, 0.78, 0.84);
}

// Googletest's own sources as the corpus test loads them, compiled as the
// one unit its build makes of them.
TEST(CallsAgainstTheCompiler, GoogletestSources)
{
    auto [dirs, includes] = googletest_tree();
    ASSERT_FALSE(dirs.empty()) << kGoogletest << " is missing: install googletest";
    expect_compilers_call_edges("googletest sources", dirs, {kGoogletest + "/googletest/src/gtest-all.cc"}, includes,
                                0.85, 0.945);
}

}  // namespace
