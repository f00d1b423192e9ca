// The golden corpus: self-contained C and C++ sources in the style of the
// mid-1990s. Each file's builder calls are compared with a reviewed trace,
// and its classes and functions with universal-ctags' view of the same file.
#include "parsertest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace parsertest;

namespace {

const std::string kCorpus = celvane::test::sourcePath("navigator/engine/parser/tests/corpus");
const char *const kFiles[] = {"shapes.cpp", "queue.c", "linkage.cpp"};

RecordingBuilder parse_corpus_file(const std::string &name)
{
    RecordingBuilder b;
    ParseSetup setup;
    setup.include_dirs = {kCorpus};
    collect_errors();
    EXPECT_EQ(parse_file((kCorpus + "/" + name).c_str(), &b, setup), 0) << name;
    EXPECT_TRUE(errors().messages.empty()) << name << ": " << (errors().messages.empty() ? "" : errors().messages[0]);
    error_hook = nullptr;
    return b;
}

TEST(CxxParseCorpus, FilesAreValidCxx98)
{
    for (const char *f : kFiles)
        run("g++ -std=c++98 -fsyntax-only -x c++ -I" + kCorpus + " " + kCorpus + "/" + f);
}

TEST(CxxParseCorpus, BuilderCallsMatchTheGoldenTraces)
{
    for (const char *f : kFiles) {
        RecordingBuilder b = parse_corpus_file(f);
        std::string got;
        for (const std::string &c : b.calls)
            got += c + "\n";
        std::string want = slurp(kCorpus + "/" + f + ".trace");
        EXPECT_EQ(got, want) << f;
        if (got != want)
            std::ofstream(std::string(f) + ".trace.actual") << got;
    }
}

// One class or function as both sides see it.
struct Entry {
    std::string what;  // "class", "decl" or "def"
    std::string scope;
    std::string name;
    int line;
    std::string bases;  // sorted, comma-separated
    bool operator<(const Entry &o) const
    {
        return std::tie(what, scope, name, line, bases) < std::tie(o.what, o.scope, o.name, o.line, o.bases);
    }
};

std::string sorted_list(std::string s)
{
    std::vector<std::string> items;
    std::stringstream ss(s);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty())
            items.push_back(item);
    std::sort(items.begin(), items.end());
    std::string out;
    for (const std::string &i : items)
        out += (out.empty() ? "" : ",") + i;
    return out;
}

std::string short_name(const std::string &full)
{
    return full.substr(0, full.find('('));
}

std::set<Entry> from_ctags(const std::string &path)
{
    std::set<Entry> out;
    std::string json = run("ctags --output-format=json --languages=C,C++ --language-force=C++ --kinds-C++=+p "
                           "--fields=+neKSi -o - " + path);
    std::stringstream ss(json);
    std::string line;
    while (std::getline(ss, line)) {
        std::string kind = field(line, "kind");
        std::string name = field(line, "name");
        int ln = atoi(field(line, "line").c_str());
        std::string scope = field(line, "scope");
        if (name.rfind("__anon", 0) == 0 || scope.find("__anon") != std::string::npos)
            continue;  // unnamed classes: the parser names them by their typedef
        if (kind == "class" || kind == "struct" || kind == "union")
            out.insert({"class", "", name, ln, sorted_list(field(line, "inherits"))});
        else if (kind == "prototype")
            out.insert({"decl", scope, name, ln, ""});
        else if (kind == "function")
            out.insert({"def", scope, name, ln, ""});
    }
    return out;
}

std::set<Entry> from_parser(const RecordingBuilder &b, const std::string &file)
{
    std::set<Entry> out;
    std::map<std::string, std::string> bases;
    std::map<std::string, int> lines;
    for (size_t i = 0; i < b.calls.size(); ++i) {
        if (b.call_files[i] != file)
            continue;
        const std::string &c = b.calls[i];
        std::stringstream ss(c);
        std::string op, a, x, name;
        ss >> op;
        int line = atoi(c.substr(c.rfind("line ") + 5).c_str());
        // The name runs to its parameter list and may hold blanks
        // ("operator +=").
        auto rest_name = [&]() {
            std::string rest;
            std::getline(ss >> std::ws, rest);
            return short_name(rest);
        };
        if (op == "class") {
            ss >> name;
            if (name == "line" || name.rfind("[Anonymous", 0) == 0)
                continue;  // unnamed
            lines[name] = line;
            bases[name];
        } else if (op == "base") {
            ss >> name >> x >> a;
            bases[name] += (bases[name].empty() ? "" : ",") + a;
        } else if (op == "mdecl" || op == "minline") {
            ss >> a;
            out.insert({op == "mdecl" ? "decl" : "def", a, rest_name(), line, ""});
        } else if (op == "mimpl") {
            ss >> a;
            out.insert({"def", a, rest_name(), line, ""});
        } else if (op == "impl" || op == "decl") {
            out.insert({op == "impl" ? "def" : "decl", "", rest_name(), line, ""});
        }
    }
    for (const auto &[name, l] : lines)
        out.insert({"class", "", name, l, sorted_list(bases[name])});
    return out;
}

std::string show(const std::set<Entry> &s)
{
    std::string out;
    for (const Entry &e : s)
        out += e.what + " " + e.scope + "::" + e.name + " @" + std::to_string(e.line) +
               (e.bases.empty() ? "" : " : " + e.bases) + "\n";
    return out;
}

TEST(CxxParseCorpus, ClassesAndFunctionsAgreeWithCtags)
{
    // Classes (name, bases, line) and functions (class, name, declaration
    // and definition lines) of each file, the header's taken while the
    // source that includes it is parsed. Names are compared without their
    // parameter lists, so signature spelling does not matter. Differences
    // that remain, each for a reason:
    // - unnamed structs: ctags gives them made-up names; the parser reports
    //   them unnamed and renames them after the typedef that names them, so
    //   they are left out on both sides.
    const struct {
        const char *file;
        const char *top;
    } files[] = {{"shapes.h", "shapes.cpp"}, {"shapes.cpp", "shapes.cpp"}, {"queue.c", "queue.c"},
                 {"linkage.cpp", "linkage.cpp"}};
    for (const auto &f : files) {
        std::set<Entry> theirs = from_ctags(kCorpus + "/" + f.file);
        RecordingBuilder b = parse_corpus_file(f.top);
        EXPECT_EQ(show(from_parser(b, f.file)), show(theirs)) << f.file;
    }
}

}  // namespace
