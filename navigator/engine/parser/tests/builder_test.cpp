// The symbol builder and the parse driver over small projects: what lands
// in the program database (modules, shared headers once, copies of a
// function across modules, call targets, constructor and destructor calls,
// symbols), the driver's file selection, option letters, predefined macros
// and progress texts, and a golden table of the database over the parser's
// corpus.
#include "corpus_sources.h"
#include "dbtable.h"
#include "parsertest.h"
#include "symparser.h"

#include "parsersettings.h"
#include "progrecords.h"

#include "navbase/pathlist.h"
#include "navbase/strlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace parsertest;

namespace {

std::vector<std::string> *infos = nullptr;
void to_infos(const char *text)
{
    if (infos)
        infos->push_back(text);
}

std::string base(const std::string &path) { return path.substr(path.rfind('/') + 1); }

std::string where(const SourcePosition *p)
{
    return p && p->file() ? base(p->file()->name) + ":" + std::to_string(p->line()) : "-";
}

// One load: the engine's extension lists, the driver and its builder.
class Load {
public:
    explicit Load(const char *sources = "cpp;cc;c;", const char *clinkage = "c;", int call_refs = 1)
        : src_(text(sources)), clink_(text(clinkage)), source_list(src_.data(), ';'), clinkage_list(clink_.data(), ';'),
          builder(call_refs)
    {
        SymParser::source_extensions = &source_list;
        SymParser::clinkage_extensions = &clinkage_list;
        SymParser::info_sink = to_infos;
        infos = &texts;
        set_vizo_source_path("");
    }
    ~Load()
    {
        SymParser::source_extensions = nullptr;
        SymParser::clinkage_extensions = nullptr;
        SymParser::info_sink = nullptr;
        infos = nullptr;
    }
    int run(const std::vector<std::string> &dirs, const char *options = "",
            const std::vector<std::string> &macro_pairs = {})
    {
        StrList d, m;
        for (const std::string &s : dirs)
            d.add(s.c_str());
        for (const std::string &s : macro_pairs)
            m.add(s.c_str());
        int r = parser.parse(&d, &builder, &m, options, 1 << 20);
        builder.flush();
        return r;
    }
    bool said(const std::string &t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
    Function *fn(const std::string &name, const std::string &args) { return builder.functions()->find(name, args); }
    Class *cls(const std::string &name) { return builder.classes()->find(name); }

private:
    static std::string text(const char *t) { return t; }
    std::string src_, clink_;

public:
    StrList source_list, clinkage_list;
    SymBuilder builder;
    SymParser parser;
    std::vector<std::string> texts;
};

// Rows in order, one a line.
std::string sorted_lines(std::vector<std::string> rows)
{
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string &r : rows)
        out += r + "\n";
    return out;
}

// Calls of one function as "callee@line".
std::vector<std::string> calls(const Function *f)
{
    std::vector<std::string> out;
    for (const FunctionCallRef &r : f->calls())
        out.push_back(r.function()->full_um_name() + "@" + std::to_string(r.position()->line()));
    return out;
}

// Each function record's declaration, definition and what `more` tells of
// it, by the name `key` gives it (records given no name are left out).
std::map<std::string, std::vector<std::string>> records_by(SymBuilder &builder,
                                                           const std::function<std::string(Function *)> &key,
                                                           const std::function<std::string(Function *)> &more)
{
    std::map<std::string, std::vector<std::string>> out;
    builder.functions()->walk([&](Function *f) {
        std::string name = key(f);
        if (!name.empty())
            out[name].push_back(where(f->declaration) + " " + where(f->implementation) + " " + more(f));
    });
    return out;
}

class SymBuild : public testing::Test {
protected:
    std::string put(const std::string &rel, const std::string &text) { return write_at(dir, rel, text); }
    std::string at(const std::string &rel) const { return dir.path() + "/" + rel; }
    // A case's files under `root`; the directories a load lists (every
    // one but "h", the include directory), in name order.
    std::vector<std::string> put_all(const std::string &root,
                                     const std::vector<std::pair<const char *, const char *>> &files)
    {
        std::set<std::string> dirs;
        for (const auto &[rel, text] : files) {
            std::string path = put(root + "/" + rel, text);
            if (strncmp(rel, "h/", 2))
                dirs.insert(path.substr(0, path.rfind('/')));
        }
        return {dirs.begin(), dirs.end()};
    }
    celvane::test::TempDir dir;
};

const char kShared[] = "#ifndef SHARED_H\n#define SHARED_H\n"
                       "#define LIMIT 8\n"
                       "class Base { public: virtual void g(); int level; };\n"
                       "class Holder : public Base { public: void g(); void h(); Holder(); ~Holder(); };\n"
                       "enum Mode { OFF, ON = 3 };\n"
                       "void g();\n"
                       "#endif\n";

// One edge of g++'s call graph file (-fcallgraph-info): the caller's
// symbol, the callee's symbol and its name demangled, the call's line and
// the file it stands in.
struct CompilerEdge {
    std::string source, mangled, target, line, file;
};

std::vector<CompilerEdge> compiler_edges(const std::string &graph_file)
{
    std::vector<CompilerEdge> edges;
    std::stringstream lines(slurp(graph_file));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("edge:", 0) != 0)
            continue;
        auto field = [&](const std::string &key) { return corpus::graph_field(line, key); };
        std::string label = field("label");
        edges.push_back({field("sourcename"), field("targetname"), "",
                         label.substr(label.find(':') + 1, label.rfind(':') - label.find(':') - 1),
                         label.substr(0, label.find(':'))});
    }
    // Every callee demangled in one pass.
    std::string names;
    for (const CompilerEdge &e : edges)
        names += e.mangled + "\n";
    std::ofstream(graph_file + ".names") << names;
    std::stringstream demangled(run("c++filt < " + graph_file + ".names"));
    for (CompilerEdge &e : edges)
        std::getline(demangled, e.target);
    return edges;
}

// What g++'s call graph of a translation unit says its functions call, as
// "Class::name@line" (indirect calls left out).
std::multiset<std::string> compiler_calls(const std::string &source)
{
    celvane::test::TempDir out;
    std::string obj = out.file("t.o");
    bool c = source.substr(source.rfind('.')) == ".c";
    run("cd " + out.path() + " && " + (c ? "gcc" : "g++ -std=c++17") + " -w -c -fcallgraph-info " + source + " -o " + obj);
    std::multiset<std::string> out_calls;
    for (const CompilerEdge &e : compiler_edges(out.file("t.ci"))) {
        // Allocation and unwinding are the language's own, no call the
        // source writes: "new T" is a call of T's constructor.
        if (e.mangled == "__indirect_call" || e.mangled == "_Unwind_Resume" || e.mangled.rfind("_Znw", 0) == 0 ||
            e.mangled.rfind("_Zdl", 0) == 0)
            continue;
        out_calls.insert(e.target.substr(0, e.target.find('(')) + "@" + e.line);
    }
    return out_calls;
}

// The calls of a function as the compiler names them: "Class::name@line".
std::multiset<std::string> call_names(const Function *f)
{
    std::multiset<std::string> out;
    for (const FunctionCallRef &r : f->calls()) {
        std::string n = r.function()->full_um_name();
        out.insert(n.substr(0, n.find('(')) + "@" + std::to_string(r.position()->line()));
    }
    return out;
}

TEST_F(SymBuild, CallsAreTheCompilersCallGraphs)
{
    // Through a cast, a named cast, a chain of members and of results, a
    // macro; a function pointer called by name, a local of a struct's
    // name and a parameter named like a library function are no calls of
    // functions of those names.
    std::string source = put("p/calls.cpp",
        "char *index(const char *s, int c);\n"
        "class Widget { public: Widget *window(); void show(); };\n"
        "class Sudoku : public Widget { public: void check_game(); Widget *next; };\n"
        "typedef void (*handler_t)(int);\n"
        "void on_event(int);\n"
        "handler_t pick();\n"
        "#define CALL_SHOW(w) (w)->show()\n"
        "struct log { int fd; };\n"
        "int log_open(struct log *l);\n"
        "struct Table { handler_t fn; };\n"
        "void run(Widget *w, Sudoku &s, Table *t, int index)\n"
        "{\n"
        "    ((Sudoku *)w->window())->check_game();\n"
        "    static_cast<Sudoku *>(w)->check_game();\n"
        "    s.next->window()->show();\n"
        "    w->window()->window()->show();\n"
        "    handler_t h = on_event;\n"
        "    h(index);\n"
        "    (*h)(2);\n"
        "    t->fn(3);\n"
        "    pick()(4);\n"
        "    CALL_SHOW(w);\n"
        "    struct log *log = 0;\n"
        "    log_open(log);\n"
        "    on_event(index);\n"
        "}\n");
    Load load;
    ASSERT_EQ(load.run({at("p")}), 1);
    Function *run_fn = load.fn("run", "(Widget *w,Sudoku &s,Table *t,int index)");
    ASSERT_NE(run_fn, nullptr);
    EXPECT_EQ(call_names(run_fn), compiler_calls(source));
    EXPECT_EQ(load.fn("log_open", "(log)"), nullptr) << "a call read as a declaration";

    // In C a tag is no type: a local of the tag's name is a variable, and
    // so it stays after "typedef struct log log;".
    std::string c_source = put("c/logs.c",
        "struct log { int fd; };\nint log_open(struct log *l);\nint log_close(struct log *l);\n"
        "int use(void)\n{\n    struct log *log = 0;\n    log_open(log);\n    return log_close(log);\n}\n"
        "typedef struct log log;\nint again(log *l)\n{\n    log_open(l);\n    return 0;\n}\n");
    Load c_load;
    ASSERT_EQ(c_load.run({at("c")}), 1);
    Function *use = c_load.fn("use", "()");
    Function *again = c_load.fn("again", "()");
    ASSERT_NE(use, nullptr);
    ASSERT_NE(again, nullptr);
    std::multiset<std::string> both = call_names(use), agains = call_names(again);
    both.insert(agains.begin(), agains.end());
    EXPECT_EQ(both, compiler_calls(c_source));
    EXPECT_EQ(c_load.fn("log_open", "()")->callers().size(), 2u);
}

// Every call the load recorded, as call_names gives them.
std::multiset<std::string> all_calls(Load &load)
{
    std::multiset<std::string> out;
    load.builder.functions()->walk([&](Function *f) {
        std::multiset<std::string> some = call_names(f);
        out.insert(some.begin(), some.end());
    });
    return out;
}

// Every call a load of the text (a project of one file) records against
// those of g++'s call graph of it, as callee and line, but for the calls
// whose text holds `left_out`.
void expect_the_compilers_calls(const std::string &what, const std::string &text, const char *left_out = nullptr)
{
    celvane::test::TempDir case_dir;
    std::string source = write_at(case_dir, "p/calls.cpp", text);
    Load load;
    ASSERT_EQ(load.run({case_dir.path() + "/p"}), 1) << what;
    std::multiset<std::string> compiler = compiler_calls(source), engine = all_calls(load);
    for (std::multiset<std::string> *calls : {&compiler, &engine})
        for (auto e = calls->begin(); e != calls->end();)
            e = left_out && e->find(left_out) != std::string::npos ? calls->erase(e) : std::next(e);
    EXPECT_FALSE(compiler.empty()) << what;
    EXPECT_EQ(engine, compiler) << what;
}

// Members that differ only in their reference qualifiers are as many
// functions as the compiler makes of them, each named as nm prints the
// object's symbols ("Text::lower() const &", "Text::lower() &&"): defined
// in the class and outside it, declared in it and defined outside, with
// "const", "&", "&&" and a parameter before them. A member without one
// keeps its name, "const" left out as ever.
TEST_F(SymBuild, ReferenceQualifiedOverloadsAreFunctionsOfTheirOwn)
{
    std::string source = put("p/text.cpp",
        "struct Text {\n"
        "    Text lower() const & { return *this; }\n"
        "    Text lower() && { return *this; }\n"
        "    Text upper() const &;\n"
        "    Text upper() &&;\n"
        "    int at(int) &;\n"
        "    int at(int) const &&;\n"
        "    int size() const;\n"
        "    int count() &;\n"
        "};\n"
        "Text Text::upper() const & { return *this; }\n"
        "Text Text::upper() &&\n{\n    return *this;\n}\n"
        "int Text::at(int) & { return 1; }\n"
        "int Text::at(int) const && { return 2; }\n"
        "int Text::size() const { return 3; }\n"
        "void use(Text &t, const Text &c)\n{\n    t.lower();\n    static_cast<Text &&>(t).lower();\n"
        "    c.upper();\n}\n");
    celvane::test::TempDir out;
    run("cd " + out.path() + " && g++ -std=c++17 -w -c " + source + " -o t.o");
    std::set<std::string> compiler;
    std::stringstream symbols(run("nm -C --defined-only " + out.file("t.o")));
    for (std::string line; std::getline(symbols, line);) {
        // "<address> <kind> <name>"; a member's "const" alone is left out.
        std::string name = line.substr(std::min(line.size(), line.find(' ', line.find(' ') + 1) + 1));
        if (name.rfind("Text::", 0) != 0)
            continue;
        if (name.size() > 6 && name.compare(name.size() - 6, 6, " const") == 0)
            name.resize(name.size() - 6);
        compiler.insert(name);
    }
    ASSERT_TRUE(compiler.count("Text::lower() &&")) << "g++ emitted no inline member";
    Load load;
    ASSERT_EQ(load.run({at("p")}), 1);
    std::set<std::string> engine, declared;
    load.cls("Text")->member_functions.walk(
        [&](Function *f) { (f->implementation ? engine : declared).insert(f->full_um_name()); });
    EXPECT_EQ(engine, compiler);
    EXPECT_EQ(declared, std::set<std::string>{"Text::count() &"});
    // A declaration and its definition are one function, at both places.
    Function *upper = load.fn("Text::upper", "() &&");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(where(upper->declaration) + " " + where(upper->implementation), "text.cpp:5 text.cpp:12");
    EXPECT_EQ(load.fn("Text::size", "()")->return_type, "int");
}

// A source another one includes ("gtest-all.cc" includes "gtest.cc") is
// read twice, once through its includer and once as a top file of its
// own; its definitions are one function each, whichever reading comes
// first: no copy of a function at its own place, each call once (as
// g++'s call graph of the file has it), each function once in the file's
// list, in the file's own module.
TEST_F(SymBuild, ASourceReadThroughAnotherTopFileIsRecordedOnce)
{
    const char *one = "int g();\n"
                      "struct C { void m(); };\n"
                      "int f()\n{\n    return g() + g();\n}\n"
                      "void C::m()\n{\n    f();\n    g();\n}\n"
                      "int g() { return 1; }\n";
    // The includer's name puts it before or after the file in the load.
    for (const char *includer : {"all.cc", "0all.cc"}) {
        celvane::test::TempDir case_dir;
        std::string source = write_at(case_dir, "p/one.cc", one);
        write_at(case_dir, std::string("p/") + includer, "#include \"one.cc\"\nint other() { return f(); }\n");
        Load load;
        ASSERT_EQ(load.run({case_dir.path() + "/p"}), 1) << includer;
        std::multiset<std::string> engine;
        load.builder.functions()->walk([&](Function *fn) {
            EXPECT_EQ(fn->next_copy(), nullptr) << includer << ": a copy of " << fn->full_um_name();
            if (fn->name.str() == "other")
                return;
            std::multiset<std::string> some = call_names(fn);
            engine.insert(some.begin(), some.end());
        });
        EXPECT_EQ(engine, compiler_calls(source)) << includer;
        Function *g = load.fn("g", "()");
        ASSERT_NE(g, nullptr);
        std::vector<std::string> callers;
        for (const FunctionCallRef &r : g->callers())
            callers.push_back(r.function()->full_um_name() + "@" + std::to_string(r.position()->line()));
        EXPECT_EQ(sorted_lines(callers), "C::m()@10\nf()@5\nf()@5\n") << includer;
        SourceFile *file = load.builder.sources()->find(source);
        ASSERT_NE(file, nullptr);
        std::vector<std::string> defined;
        for (const Function *fn : file->functions)
            defined.push_back(fn->full_um_name());
        EXPECT_EQ(sorted_lines(defined), "C::m()\nf()\ng()\n") << includer;
        for (const char *name : {"f", "C::m", "g"})
            EXPECT_EQ(static_cast<Module *>(load.fn(name, "()")->module)->name, source) << includer << " " << name;
    }
}

// The macros g++'s preprocessor says a file defines of its own: those of
// its "g++ -dM -E" that an empty file does not define.
std::multiset<std::string> compiler_macros(const std::string &source)
{
    auto names = [](const std::string &defines) {
        std::set<std::string> out;
        std::stringstream lines(defines);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("#define ", 0) == 0)
                out.insert(line.substr(8, line.find_first_of(" (", 8) - 8));
        return out;
    };
    std::set<std::string> builtin = names(run("g++ -std=c++17 -dM -E -x c++ /dev/null"));
    std::multiset<std::string> own;
    for (const std::string &n : names(run("g++ -std=c++17 -dM -E -x c++ " + source)))
        if (!builtin.count(n))
            own.insert(n);
    return own;
}

// A source read twice (through an includer and as a top file of its own,
// or again after its first parse as a top file failed) defines each macro,
// enumeration and constant once: its list of symbols holds each once, the
// macros those g++'s preprocessor says it defines, and a class's constant
// is once in its class's list.
TEST_F(SymBuild, ASourceReadTwiceListsEachSymbolOnce)
{
    const char *one = "#define LIMIT 8\n"
                      "#define TWICE(x) ((x) * 2)\n"
                      "enum Mode { OFF, ON = 3 };\n"
                      "struct Box { enum Size { SMALL = 1 }; static const int depth = 4; };\n"
                      "const int kSize = LIMIT;\n"
                      "int use() { return kSize + ON + TWICE(Box::depth); }\n";
    // widget.h alone lacks the class-head macro app.cpp defines first: its
    // parse as a top file fails after its first symbols, and app.cpp's
    // reading records it again.
    const char *widget = "#define W_LIMIT 3\n"
                         "enum Shade { DARK };\n"
                         "const int kWide = W_LIMIT;\n"
                         "class Early { int e; enum Edge { SHARP }; };\n"
                         "WIDGET_CLASS(Panel) : public Early {\n  int p;\n};\n";
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> files;  // the first is the one read twice
        std::vector<const char *> dirs;                            // in the load's order
        const char *symbols;                                       // its enumerations and constants
        const char *cls, *class_symbols;
    };
    const std::vector<Case> cases = {
        {"includer after",
         {{"p/one.cc", one}, {"p/zall.cc", "#include \"one.cc\"\nint other() { return use(); }\n"}},
         {"p"},
         "Mode@3\nSize@4\ndepth@4\nkSize@5\n",
         "Box",
         "Size@4\ndepth@4\n"},
        {"includer first",
         {{"p/one.cc", one}, {"p/all.cc", "#include \"one.cc\"\nint other() { return use(); }\n"}},
         {"p"},
         "Mode@3\nSize@4\ndepth@4\nkSize@5\n",
         "Box",
         "Size@4\ndepth@4\n"},
        {"first parse failed",
         {{"h/widget.h", widget}, {"c/app.cpp", "#define WIDGET_CLASS(n) class n\n#include \"widget.h\"\n"}},
         {"h", "c"},
         "Edge@4\nShade@2\nkWide@3\n",
         "Early",
         "Edge@4\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        celvane::test::TempDir case_dir;
        for (const auto &[rel, text] : c.files)
            write_at(case_dir, rel, text);
        std::string source = case_dir.path() + "/" + c.files[0].first;
        std::vector<std::string> dirs;
        for (const char *d : c.dirs)
            dirs.push_back(case_dir.path() + "/" + d);
        Load load("cpp;cc;h;", "c;");
        set_vizo_source_path((case_dir.path() + "/h").c_str());
        load.run(dirs);
        SourceFile *file = load.builder.sources()->find(source);
        ASSERT_NE(file, nullptr);
        std::multiset<std::string> macros, compiler = compiler_macros(source);
        for (const Symbol *s : file->symbols.of(SYM_MACRO))
            macros.insert(std::string(s->name()));
        EXPECT_EQ(macros, compiler);
        for (const std::string &name : compiler)  // one record in the load, whatever lists it
            EXPECT_EQ(load.builder.symbols_named(SYM_MACRO, name).size(), 1u) << name;
        auto listed = [](const SymbolLists &lists) {
            std::vector<std::string> rows;
            for (int kind : {SYM_ENUM, SYM_CONST})
                for (const Symbol *s : lists.of(kind))
                    rows.push_back(std::string(s->name()) + "@" + std::to_string(s->position->line()));
            return sorted_lines(rows);
        };
        EXPECT_EQ(listed(file->symbols), c.symbols);
        ASSERT_NE(load.cls(c.cls), nullptr);
        EXPECT_EQ(listed(load.cls(c.cls)->symbols), c.class_symbols);
    }
}

TEST_F(SymBuild, CallsThroughAutoAndInInitialisersAreTheCompilers)
{
    // An "auto" variable takes the class of what it is set to, where the
    // expression tells it; a constructor's initialisers call what they
    // write, as the constructor's own calls.
    const std::string classes =
        "class Widget { public: Widget(Widget *parent = 0); Widget *window(); void show(); };\n"
        "class Layout { public: void addWidget(Widget *w, int r, int c); };\n"
        "class Grid : public Layout { public: Grid(); void setSpacing(int); };\n"
        "class Edit : public Widget { public: Edit(); Edit(int n); void clear(); int size() const; };\n"
        "class Dialog : public Widget { public: Dialog(Widget *p); Dialog(); Edit *name; Edit *other; int n; };\n";
    struct Case {
        const char *what;
        const char *body;  // after the classes, from line 6
    } cases[] = {
        {"from new, a member its base declares",
         "void f(Widget *w)\n{\n    auto g = new Grid;\n    g->addWidget(w, 0, 0);\n"
         "    auto *h = new Grid();\n    h->setSpacing(1);\n}\n"},
        {"from a temporary", "void f()\n{\n    auto e = Edit(2);\n    e.clear();\n}\n"},
        {"from a named cast and a cast", "void f(Widget *w)\n{\n    auto s = static_cast<Edit *>(w);\n    s->clear();\n"
                                         "    const auto c = (Edit *)w;\n    c->clear();\n}\n"},
        {"a reference to a variable", "int f(Edit &e)\n{\n    const auto &r = e;\n    return r.size();\n}\n"},
        {"from a call's result", "void f(Widget *w)\n{\n    auto p = w->window();\n    p->show();\n}\n"},
        {"a base, members set by new, then the body",
         // (the compiler places the base's call at the list's end)
         "Dialog::Dialog(Widget *p)\n    : name(new Edit),\n      other(new Edit(3)),\n      Widget(p), n(0)\n"
         "{\n    show();\n}\n"},
        {"a delegating constructor and a cast in an initialiser",
         "Dialog::Dialog()\n    : Dialog((Widget *)new Edit(int(2.5)))\n{\n}\n"},
        // (each a line: g++ places a base's call at the initialisers' end,
        // a base's destructor at the body's)
        {"a base the initialisers do not name, by its constructor of no arguments, and its destructor",
         "struct Base {\n    Base(int a = 0);\n    Base(int, int);\n    ~Base();\n};\n"
         "struct Derived : Base {\n    Derived(int n);\n    Derived();\n    ~Derived();\n    int k;\n};\n"
         "Derived::Derived(int n) : k(n) {}\nDerived::Derived() : Base(1, 2) {}\nDerived::~Derived() { k = 0; }\n"},
        {"a base of no constructor of no arguments, a base of a base",
         "struct Root {\n    Root(int);\n};\nstruct Mid : Root {\n    Mid();\n};\n"
         "struct Leaf : Mid {\n    Leaf();\n    int k;\n};\nMid::Mid() : Root(1) {}\nLeaf::Leaf() { k = 1; }\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_calls(c.what, classes + c.body);
}

TEST_F(SymBuild, AConstructorBuildsItsMemberObjectsAndItsDestructorDestroysThem)
{
    // A member object is built by the constructor its initialiser's
    // arguments choose, else by the one of no arguments, after the last
    // initialiser (at the head where there is none); a destructor's "}"
    // destroys the members, the last declared first, then the bases. The
    // constructors are noexcept where g++ would otherwise add the
    // destructors of what is built already on its unwinding path.
    const std::string classes =
        "struct Part { Part() noexcept; Part(int) noexcept; ~Part(); };\n"
        "struct Note { Note(int n = 0) noexcept; ~Note(); };\n"
        "struct Lone { explicit Lone(int) noexcept; };\n"
        "struct Base { Base() noexcept; ~Base(); };\n"
        "struct Plain { int x; };\n"
        "typedef Part PartAlias;\n"
        "template <class T> struct Box { T held; };\n";
    struct Case {
        const char *what;
        const char *body;  // after the classes, from line 8
        // The calls of the functions that only use the class (which make
        // g++ emit its inline functions) are left out of the comparison:
        // the callees so named.
        const char *users_calls = nullptr;
    } cases[] = {
        {"members the initialisers leave out, one built by its arguments, and no object of what is no object",
         "struct Whole : Base {\n    Whole();\n    Whole(int n);\n    ~Whole();\n    Part first;\n    int count;\n"
         "    Note note;\n    Part *pointer;\n    Part &ref;\n    static Part shared;\n    Box<Part *> box;\n"
         "    const PartAlias alias;\n    Plain plain;\n};\n"
         "Whole::Whole()\n    : count(0),\n      ref(first)\n{\n}\n"
         "Whole::Whole(int n)\n    : first(n),\n      count(n), note(n), ref(first)\n{\n}\n"
         "Whole::~Whole()\n{\n    count = 0;\n}\n"},
        {"written in its class after the members, and a member of no constructor of no arguments",
         "struct Inline {\n    Part part;\n    Lone lone;\n    Inline() : lone(3) {}\n    Inline(int n)\n"
         "        : lone(n) {}\n    ~Inline()\n    {\n    }\n};\n"
         "void use()\n{\n    Inline a(2);\n    Inline b;\n}\n",
         "Inline::"},
        {"written in its class before the members",
         "struct Early {\n    Early() : lone(4)\n    {\n    }\n    Early(int n)\n        : note(n), lone(n) {}\n"
         "    ~Early() {}\n    Part part;\n    Lone lone;\n    Note note;\n};\n"
         "void use()\n{\n    Early a(2);\n    Early b;\n}\n",
         "Early::"},
        {"a member copied by the constructor the compiler declares, and one of a type its class declares",
         "struct Place {\n    Place() noexcept;\n    Place(const char *file, int line) noexcept;\n"
         "    enum Kind { Here, There };\n    int n;\n};\n"
         "struct Tag {\n    Tag(const char *name) noexcept;\n};\n"
         "struct Step {\n    Step(const Place &p, Place::Kind k, const Tag &t);\n    Step();\n    Place place;\n"
         "    Place::Kind kind;\n    Tag tag;\n};\n"
         "Step::Step(const Place &p, Place::Kind k, const Tag &t)\n    : place(p), kind(k), tag(t)\n{\n}\n"
         "Step::Step() : tag(\"t\") {}\n"
         "void use()\n{\n    Step s(Place(\"f\", 1), Place::Here, Tag(\"u\"));\n}\n"},
        {"a delegating constructor builds nothing itself",
         "struct Pair {\n    Pair(int n);\n    Pair();\n    Note note;\n};\n"
         "Pair::Pair(int n) : note(n) {}\nPair::Pair()\n    : Pair(1)\n{\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_calls(c.what, classes + c.body, c.users_calls);
}

TEST_F(SymBuild, ATemporaryBuiltByBracesWhoseMemberIsUsedKeepsItsCalls)
{
    // "Q{h(1)}.ok()" builds, calls and destroys a temporary, as "Q(h(1))
    // .ok()" does, in a condition, a value and a statement: its braces
    // were read as a value of their own, which lost their calls, the
    // member's and (in a value or a statement) the rest of the body's.
    // (The members are noexcept: g++ would add the destructor on the
    // unwinding path of a call that may throw.)
    const std::string decls = "struct Q { Q(int); ~Q(); bool ok() const noexcept; Q *self() noexcept; };\nint h(int);\n";
    struct Case {
        const char *what;
        const char *body;  // from line 3
    } cases[] = {
        {"in a condition", "void f()\n{\n    if (Q{h(1)}.ok())\n        h(2);\n    h(3);\n}\n"},
        {"in a value", "bool f()\n{\n    bool b = Q{h(1)}.ok();\n    return b && h(2);\n}\n"},
        {"starting a statement, and through its result", "void f()\n{\n    Q{h(1)}.ok();\n    Q{2}.self()->ok();\n"
                                                        "    h(3);\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_calls(c.what, decls + c.body);
}

// A callee's name without its parameters or blanks, as the compiler's and
// the load's both read ("Vec::operator()(int, int)" and "Vec::operator
// ()(int,int)" are "Vec::operator()").
std::string callee_name(std::string n)
{
    // A function template's instance comes with its result's type ("void
    // q<char const>(char const*)"): it ends at the last blank outside
    // brackets before the name.
    size_t limit = std::min(n.find("operator"), n.find('('));
    int depth = 0;
    size_t type_end = std::string::npos;
    for (size_t i = 0; i < n.size() && i < limit; ++i) {
        depth += n[i] == '<' ? 1 : n[i] == '>' ? -1 : 0;
        if (depth == 0 && n[i] == ' ')
            type_end = i;
    }
    if (type_end != std::string::npos)
        n.erase(0, type_end + 1);
    n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
    size_t op = n.find("operator()");
    return n.substr(0, n.find('(', op == std::string::npos ? 0 : op + 10));
}

// What g++'s call graph says a translation unit's functions call, each
// callee by its name and the line of the declaration the compiler chose
// ("f@3@9": the f declared on line 3, called on line 9): overloads of one
// name tell apart by their lines. Only calls the unit's own text makes of
// functions it declares count: a library header's templates the text
// instantiates call in the library, and the load reads no library.
std::multiset<std::string> compiler_overloads(const std::string &source)
{
    celvane::test::TempDir out;
    run("cd " + out.path() + " && g++ -std=c++17 -w -c -fcallgraph-info " + source + " -o t.o");
    std::string graph = slurp(out.file("t.ci"));
    // Each node's declaration line, by its symbol: label "void f(int)\nt.cpp:3:6";
    // those the unit's own text declares.
    std::map<std::string, std::string> declared;
    std::set<std::string> own;
    std::stringstream lines(graph);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("node:", 0) != 0)
            continue;
        size_t title = line.find("title: \"") + 8;
        size_t place = line.find("\\n", title);
        if (place == std::string::npos)
            continue;
        size_t colon = line.find(':', place);
        std::string symbol = line.substr(title, line.find('"', title) - title);
        declared[symbol] = line.substr(colon + 1, line.find(':', colon + 1) - colon - 1);
        if (line.compare(place + 2, colon - place - 2, source) == 0)
            own.insert(symbol);
    }
    std::multiset<std::string> out_calls;
    for (const CompilerEdge &e : compiler_edges(out.file("t.ci"))) {
        if (e.mangled == "__indirect_call" || e.mangled == "_Unwind_Resume" || e.mangled.rfind("_Znw", 0) == 0 ||
            e.mangled.rfind("_Zdl", 0) == 0 || e.file != source || !own.count(e.mangled))
            continue;
        out_calls.insert(callee_name(e.target) + "@" + declared[e.mangled] + "@" + e.line);
    }
    return out_calls;
}

// Every call the load recorded as compiler_overloads names them.
std::multiset<std::string> recorded_overloads(Load &load)
{
    std::multiset<std::string> out;
    load.builder.functions()->walk([&](Function *f) {
        for (const FunctionCallRef &r : f->calls()) {
            const Function *callee = r.function();
            std::string n = callee->full_um_name();
            const SourcePosition *declared = callee->declaration ? callee->declaration : callee->implementation;
            out.insert(callee_name(n) + "@" + (declared ? std::to_string(declared->line()) : "-") + "@" +
                       std::to_string(r.position()->line()));
        }
    });
    return out;
}

// One case's calls, each callee by its declaration's line, against g++'s.
// With `each_once`, a call the compiler makes again on the path a throwing
// call unwinds (a temporary's destructor) counts once.
// A compiler's callee as the load names it: a member by its class alone,
// without the class's namespaces or a template instance's arguments
// ("ns::Pair<int>::swap@9@19" is "Pair::swap@9@19"; an operator keeps its
// symbol: "Msg::operator<<<charconst>" is "Msg::operator<<").
std::string as_the_load_names(const std::string &call)
{
    size_t at = call.find('@');
    std::string head = call.substr(0, at), symbol;
    size_t op = head.find("operator");
    if (op != std::string::npos) {
        size_t end = head.find_first_not_of("<>=!+-*/%^&|~[]()", op + 8);
        symbol = head.substr(op + 8, (end == std::string::npos ? head.size() : end) - op - 8);
        // The instance's arguments follow the symbol without a blank.
        if (symbol.size() > 1 && symbol.back() == '<' && head.back() == '>')
            symbol.pop_back();
        head.erase(op + 8, symbol.size());
    }
    std::string name, bare;
    int depth = 0;
    for (char ch : head) {
        depth += ch == '<' ? 1 : ch == '>' ? -1 : 0;
        if (depth == 0 && ch != '>')
            bare += ch;
    }
    if (op != std::string::npos)
        bare.insert(bare.find("operator") + 8, symbol);
    size_t member = bare.rfind("::");
    size_t scope = member == std::string::npos || member == 0 ? std::string::npos : bare.rfind("::", member - 1);
    name = scope == std::string::npos ? bare : bare.substr(scope + 2);
    return name + call.substr(at);
}

enum class Names { AsCompiled, AsLoaded };

void expect_the_compilers_overloads(const std::string &text, const char *what, bool each_once = false,
                                    Names names = Names::AsCompiled)
{
    celvane::test::TempDir case_dir;
    std::string source = write_at(case_dir, "p/calls.cpp", text);
    Load load;
    ASSERT_EQ(load.run({case_dir.path() + "/p"}), 1) << what;
    std::multiset<std::string> compiler;
    for (const std::string &call : compiler_overloads(source))
        compiler.insert(names == Names::AsLoaded ? as_the_load_names(call) : call);
    EXPECT_FALSE(compiler.empty()) << what;
    std::multiset<std::string> recorded;
    // (A specialisation's class is named with its arguments, "Printer<int>",
    // which the line of its member's declaration tells apart.)
    for (const std::string &call : recorded_overloads(load))
        recorded.insert(names == Names::AsLoaded ? as_the_load_names(call) : call);
    if (each_once) {
        EXPECT_EQ(std::set<std::string>(recorded.begin(), recorded.end()),
                  std::set<std::string>(compiler.begin(), compiler.end()))
            << what;
        for (const std::string &call : recorded)
            EXPECT_EQ(recorded.count(call), 1u) << what << ": " << call;
    } else {
        EXPECT_EQ(recorded, compiler) << what;
    }
}

TEST_F(SymBuild, OverloadsAndAutoVariablesCallWhatTheCompilerPicks)
{
    // Each case's declarations take one line each, so that an overload is
    // told by its line; the body follows. An overload is picked by the
    // number of arguments and by what a literal argument cannot become; a
    // variable declared "auto" takes the class of what "*p", "v[i]" and a
    // member give.
    const std::string decls =
        "struct Widget {\n    void show();\n    void show(int);\n    void show(int, int);\n"
        "    void move(double);\n    int tag;\n};\n"
        "struct Label : Widget {\n    void show(const char *);\n    void paint();\n};\n"
        "void draw(Widget *w);\n"
        "void draw(Widget *w, int depth, int mode = 0);\n"
        "void put(const char *text);\n"
        "void put(double value);\n"
        "void log(const char *, ...);\n"
        "void log(int);\n"
        "struct Row {\n    Widget cell;\n    Widget *first;\n    Widget &operator[](int);\n    Label *operator*();\n};\n"
        "struct Base {\n    void set(int);\n    void set(int, int);\n};\n"
        "struct Sender {\n    static void link(Sender *, const char *, Sender *, const char *, int = 0);\n"
        "    void link(Sender *from, const char *what, const char *slot, int kind = 0);\n};\n";
    struct Case {
        const char *what;
        const char *body;  // from line 35
    } cases[] = {
        {"free functions by the number of arguments, a default one left out",
         "void f(Widget *w)\n{\n    draw(w, 1);\n    draw(w);\n    draw(w, 1, 2);\n}\n"},
        {"members by their number, an inherited one through a pointer",
         "void f(Widget *w, Widget &r)\n{\n    w->show(1, 2);\n    r.show(3);\n    w->show();\n}\n"},
        {"a member of the caller's class and of its base",
         "struct Derived : Base { void run(); };\nvoid Derived::run()\n{\n    set(1, 2);\n    set(3);\n}\n"},
        {"a literal's type rules out the others",
         "void f()\n{\n    put(\"text\");\n    put(2.5);\n    put('c');\n}\n"},
        {"a variadic overload takes the longer lists",
         "void f()\n{\n    log(\"%d %d\", 1, 2);\n    log(\"%d\", 1);\n    log(4);\n}\n"},
        {"a member's default argument written in its class",
         "void f(Sender *s, Sender *t)\n{\n    s->link(s, \"a\", t, \"b\");\n    s->link(s, \"a\", \"b\");\n}\n"},
        {"a derived class's name hides its base's overloads",
         "void f(Label *l)\n{\n    l->show(\"x\");\n}\n"},
        {"auto from the object a pointer points to",
         "void f(Widget *p, Label *l)\n{\n    auto x = *p;\n    x.show();\n    auto &y = *l;\n    y.paint();\n}\n"},
        {"auto from an array's and a pointer's element",
         "void f(Widget *p, int i)\n{\n    Label labels[4];\n    auto a = labels[i];\n    a.paint();\n"
         "    auto b = p[i];\n    b.show(i);\n}\n"},
        {"auto from a class's operator[] and operator*",
         "void f(Row &row, int i)\n{\n    auto c = row[i];\n    c.show(i, i);\n    auto d = *row;\n    d->paint();\n}\n"},
        {"auto from a member held by value, through an object and a pointer",
         "void f(Row &row, Row *p)\n{\n    auto m = row.cell;\n    m.show(1);\n    auto n = p->cell;\n    n.move(2.0);\n"
         "    auto q = p->first;\n    q->show();\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);
}

TEST_F(SymBuild, TheObjectsKindPicksAmongReferenceQualifiedOverloads)
{
    // Members that differ only in their qualifiers are picked by what the
    // object is, as g++ picks them: a variable or what a pointer points to
    // (const as declared) takes "&" before "const &", a temporary or a
    // cast to "T &&" or a variable moved from takes "&&" before "const &&"
    // before "const &"; the first declared is no better than the others.
    // A member without a reference qualifier takes any object (its "const"
    // is not in its record's name). Each declaration takes
    // one line, so that an overload is told by its line.
    const std::string decls =
        "struct Text {\n"
        "    Text lower() const &;\n"
        "    Text lower() &&;\n"
        "    int at(int) &;\n"
        "    int at(int) const &;\n"
        "    int at(int) &&;\n"
        "    int at(int) const &&;\n"
        "    Text();\n"
        "};\n"
        "struct Name {\n"
        "    void trim() &&;\n"
        "    void trim() const &;\n"
        "};\n";
    struct Case {
        const char *what;
        const char *body;
    } cases[] = {
        {"a reference, a const reference, pointers to const and not",
         "void f(Text &t, const Text &c, const Text *p, Text *q)\n{\n    t.at(1);\n    c.at(2);\n    p->at(3);\n"
         "    q->at(4);\n    t.lower();\n    c.lower();\n}\n"},
        {"a temporary and casts to references",
         "void f(Text &t, const Text &c)\n{\n    Text().at(1);\n    static_cast<Text &&>(t).at(2);\n"
         "    static_cast<const Text &&>(c).at(3);\n    Text().lower();\n    static_cast<Text &&>(t).lower();\n"
         "    static_cast<const Text &>(t).at(4);\n    static_cast<Text &>(t).at(5);\n}\n"},
        {"locals declared const and not",
         "void f()\n{\n    const Text a;\n    Text b;\n    a.at(1);\n    b.at(2);\n    b.lower();\n}\n"},
        {"the overload declared first takes no variable",
         "void f(Name &n, const Name &m)\n{\n    n.trim();\n    m.trim();\n    static_cast<Name &&>(n).trim();\n}\n"},
        {"a named rvalue reference is a variable",
         "void f(Text &&r, Name &&n)\n{\n    r.at(1);\n    n.trim();\n}\n"},
        {"a variable moved from",
         "void f(Text &t, const Text &c, Name &n)\n{\n    std::move(t).at(1);\n    std::move(c).at(2);\n"
         "    std::move(t).lower();\n    std::move(n).trim();\n}\n"},
    };
    // (With the library's own std::move: its header is no file of the
    // project.)
    for (const Case &c : cases)
        expect_the_compilers_overloads("#include <utility>\n" + decls + c.body, c.what);
}

TEST_F(SymBuild, AFunctionTemplateTakesWhatItsParametersDeduce)
{
    // A function template's parameter of its own type takes any argument
    // as it is, and one of a pointer to it ("T *", "T *const &") a pointer,
    // a parameter "const char *s" too: against each other and against
    // functions of no template, as g++'s call graph picks them (a
    // template's instance named as the load names it). Each declaration
    // one line, so that an overload is told by its line.
    const std::string decls =
        "struct Widget {\n    int n;\n};\n"
        "struct Msg {\n"
        "    template <typename T> Msg &operator<<(const T &v);\n"
        "    template <typename T> Msg &operator<<(T *const &p);\n"
        "    Msg &operator<<(bool b);\n"
        "    Msg &operator<<(const wchar_t *w);\n"
        "};\n"
        "template <typename S> void q(S *s);\n"
        "template <typename S> void q(const S &s);\n"
        "void q(int);\n"
        "void k(const char *);\n"
        "template <typename S> void k(const S &s);\n"
        "template <typename T> T &keep(T &t);\n"
        "template <typename T> void keep(const T &&) = delete;\n";
    struct Case {
        const char *what;
        const char *body;  // from line 17
    } cases[] = {
        {"a stream's template operator, a pointer through its pointer's overload",
         "void f(Msg &m, const char *s, char *w, Widget *p)\n{\n    m << \"text\";\n    m << s;\n    m << w;\n"
         "    m << 1;\n    m << p;\n    m << 2.5;\n}\n"},
        {"a template by value and through a pointer, against functions of no template",
         "void f(const char *p, char *w)\n{\n    q(\"x\");\n    q(p);\n    q(w);\n    q(1);\n    q(2.0);\n"
         "    k(\"x\");\n    k(p);\n}\n"},
        {"a variable to a non-const reference of the type, before a deleted one",
         "void f(Widget w)\n{\n    keep(w);\n}\n"},
        {"a template constructor over the copy for a number, a bool and a data member",
         "struct Result {\n    Result(const Result &other);\n    template <typename T> explicit Result(const T &ok, int * = 0);\n"
         "    Result check() const;\n    bool ok_;\n};\n"
         "Result Result::check() const\n{\n    Result a(ok_);\n    return Result(true);\n}\n"
         "void f(bool b, int n, const Result &r)\n{\n    Result x(b);\n    Result y(n);\n    Result z(r);\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what, false, Names::AsLoaded);
}

// Cases of a whole text each, against g++'s call graph as the load names
// its callees.
struct WholeText {
    const char *what;
    const char *text;
};

void expect_each_the_compilers(std::initializer_list<WholeText> cases)
{
    for (const WholeText &c : cases)
        expect_the_compilers_overloads(c.text, c.what, false, Names::AsLoaded);
}

TEST_F(SymBuild, AParameterPackTakesTheLongerCalls)
{
    // Against g++'s call graph: a function template's pack takes any
    // number of arguments past its fixed parameters, so a call of more
    // than another overload takes reaches the template (the pack's "..."
    // was dropped from the parameters, and such a call went to the
    // overload of another number).
    expect_each_the_compilers({
        {"a pack after a fixed parameter and a pack alone, against functions of no template",
         "void pack(int n);\ntemplate <typename... A> void pack(const char *f, A &&...a);\n"
         "template <typename... A> void each(A... a);\nvoid each(int, int, int, int, int);\n"
         "void f()\n{\n    pack(\"x\", 1, 2, 3);\n    pack(5);\n    each(1, 2);\n}\n"},
        {"an unnamed pack",
         "void fwd(int n);\ntemplate <typename... A> void fwd(const char *f, A &&...);\n"
         "void f()\n{\n    fwd(\"x\", 1, 2);\n    fwd(3);\n}\n"},
    });
}

TEST_F(SymBuild, CallsAroundTemplatesAreTheCompilers)
{
    // Against g++'s call graph: a constructor template whose parameter's
    // type holds a value's expression among template arguments (the
    // declaration was lost, and the copy constructor took its calls);
    // members inherited from a template's instance; a static member
    // through an instance, in a template's body or of a specialisation
    // the project writes; a member a class declares below a body written
    // in it, which hides the base's of its name.
    expect_each_the_compilers({
        {"a template constructor whose parameter carries enable_if",
         "#include <type_traits>\n"
         "struct Result {\n    Result(const Result &other);\n"
         "    template <typename T>\n    explicit Result(const T &ok,\n"
         "        typename std::enable_if<!std::is_convertible<T, Result>::value>::type * = nullptr);\n"
         "    bool ok_;\n};\n"
         "Result yes()\n{\n    return Result(true);\n}\n"},
        {"a template instance's base",
         "template <class T> class Base {\npublic:\n    Base();\n    ~Base();\n    void put(T v);\n};\n"
         "class D : public Base<int> {\npublic:\n    D();\n    void f();\n};\n"
         "D::D() {}\nvoid D::f()\n{\n    put(1);\n}\n"},
        {"a template instance's base named by its namespace in the initialisers",
         "namespace in {\ntemplate <class T> class Base {\npublic:\n    explicit Base(int n);\n    void put(T v);\n};\n}\n"
         "class D : public in::Base<const char *> {\npublic:\n    D(int n);\n    void f();\n};\n"
         "D::D(int n) : in::Base<const char *>(n) {}\nvoid D::f()\n{\n    put(\"x\");\n}\n"},
        {"a static member through a template's instance",
         "template <class T> struct Box {\n    static Box make(int);\n};\nstruct Concrete {};\n"
         "void use()\n{\n    Box<Concrete>::make(1);\n}\n"},
        {"a static member through a specialisation's name",
         "template <class T> struct Printer {\n    static void print(const T &v);\n};\n"
         "template <> struct Printer<int> {\n    static void print(int v);\n};\n"
         "void use()\n{\n    Printer<int>::print(1);\n    Printer<char>::print('c');\n}\n"},
        {"a static member through a template's instance in a template's body",
         "template <class T> struct Box {\n    static Box make(int);\n};\nstruct Concrete {};\n"
         "template <class T> struct Printer {\n    static void print(const T &v);\n};\n"
         "template <class T> void show(const T &v)\n{\n    Box<Concrete>::make(1);\n    Box<T>::make(2);\n"
         "    Printer<T>::print(v);\n    Printer<int>::print(3);\n}\n"
         "void use()\n{\n    show(1.5);\n}\n"},
        {"a member declared below the body in its class, hiding a base's",
         "template <class K> struct Hash {\n    void insert(const K &k);\n    void take();\n};\n"
         "template <class K> struct Multi : Hash<K> {\n    Multi(const K &k) { insert(k); this->take(); }\n"
         "    void insert(const K &k);\n};\n"
         "struct Plain {\n    void clear();\n};\n"
         "struct Kept : Plain {\n    virtual void reset() { clear(); }\n    virtual void key();\n    void clear();\n};\n"
         "void Kept::key() {}\ntemplate struct Multi<int>;\n"},
    });
}

TEST_F(SymBuild, FormsOfRealCodeCallWhatTheCompilerCalls)
{
    // Forms Qt's examples and googletest write, each against g++'s call
    // graph: a function's result that is a pointer to a class picks the
    // stream's pointer overload as a pointer variable does, and a local
    // set to such a result is built from it, not taken for it (its return
    // type lost its "*"); a local of a library template's instance
    // holding a class of the project ("std::lock_guard<QMutex> g(m)") is
    // no object of that class; a template's parameter whose template
    // arguments compare inside parentheses ("enable_if<(sizeof(T) > 1)>")
    // no longer closes the parameters at that ">", which lost the member
    // and those after it; a local built by braces calls what its braces
    // hold and the constructor they choose. (Constructors are noexcept
    // where g++ would otherwise add destructors on the unwinding path; g++
    // places a local's destructor at the block's end, the load at its
    // declaration, so the braced locals have none.)
    expect_each_the_compilers({
        {"a call's pointer result to a stream's pointer overload",
         "struct Widget {\n    int n;\n};\n"
         "struct Msg {\n"
         "    template <typename T> Msg &operator<<(const T &v);\n"
         "    template <typename T> Msg &operator<<(T *const &p);\n"
         "};\n"
         "Widget *find(int);\nWidget &ref();\nconst Widget *last();\n"
         "struct Store {\n    Widget *first();\n    static const Widget *top();\n};\n"
         "void f(Msg &m, Store &s)\n{\n    m << find(1);\n    m << ref();\n    m << last();\n"
         "    m << s.first();\n    m << Store::top();\n}\n"},
        {"a local set to a call's pointer result, by the constructor taking the pointer",
         "struct Str {\n    Str() noexcept;\n    Str(const char *s) noexcept;\n    Str(int n, char c) noexcept;\n"
         "    int size;\n};\n"
         "struct Meta {\n    const char *className() const;\n};\nconst char *label();\n"
         "void f(Meta *m)\n{\n    Str a = label();\n    Str b = m->className();\n}\n"},
        {"a local of a library template's instance",
         "#include <mutex>\n"
         "struct Mutex {\n    Mutex() noexcept;\n    Mutex(Mutex &other) noexcept;\n    ~Mutex();\n"
         "    void lock() noexcept {}\n    void unlock() noexcept {}\n};\n"
         "int work(int) noexcept;\n"
         "void f(Mutex &m)\n{\n    std::lock_guard<Mutex> g(m);\n    work(1);\n}\n"},
        {"a template's parameters comparing in parentheses, and the members after them",
         "#include <type_traits>\nint g(int) noexcept;\n"
         "struct H {\n    template <typename T, typename = std::enable_if<(sizeof(T) > 1)>>\n    void wide(T v) { g(1); }\n"
         "    template <typename T, std::enable_if_t<(sizeof(T) > 1), bool> = true>\n    void wider(T v) { g(2); }\n"
         "    void after();\n};\n"
         "void use(H &h)\n{\n    h.wide(1L);\n    h.wider(2L);\n    h.after();\n}\n"},
        {"a local built by braces",
         "struct Point {\n    Point() noexcept;\n    Point(int x, int y) noexcept;\n    explicit Point(const char *s) noexcept;\n"
         "    int x;\n};\n"
         "int h(int) noexcept;\n"
         "void f()\n{\n    Point p{h(1), h(2)};\n    Point q{\"q\"};\n    Point r{};\n    h(3);\n}\n"},
    });
}

TEST_F(SymBuild, ALiteralsTypeRanksTheOverloadsItCanReach)
{
    // Several overloads can take the call; a literal argument's own type
    // makes one of them the compiler's: the one taking it as it is over
    // one promoting or converting it, a standard conversion over a class's
    // constructor, a fixed parameter over a "...". The first overload of
    // each name is one the literal does not pick.
    const std::string decls =
        "void f(double);\nvoid f(int);\nvoid f(const char *);\nvoid f(char);\nvoid f(int, int);\n"
        "void g(long);\nvoid g(int);\n"
        "void h(bool);\nvoid h(const char *);\n"
        "struct S { S(const char *); };\nvoid k(const S &);\nvoid k(const char *);\n"
        "void m(int, ...);\nvoid m(int, double);\n"
        "void n(long);\nvoid n(double);\n"
        "void q(int x, double y);\nvoid q(double x, int y);\n"
        "struct Out { Out &put(double); Out &put(int); };\n";
    struct Case {
        const char *what;
        const char *body;  // from line 20
    } cases[] = {
        {"an int, a string, a double and a char literal",
         "void t()\n{\n    f(1);\n    f(\"x\");\n    f(1.0);\n    f('c');\n    f(1, 2);\n}\n"},
        {"an int over a long, a suffixed literal left to the first", "void t()\n{\n    g(2);\n    g(2L);\n}\n"},
        {"a string as it is over a bool and over a class's constructor",
         "void t()\n{\n    h(\"s\");\n    k(\"t\");\n}\n"},
        {"a fixed parameter over a \"...\"", "void t()\n{\n    m(1, 2.0);\n    m(1, 2);\n}\n"},
        {"a double as it is over a long", "void t()\n{\n    n(3.0);\n}\n"},
        {"another argument passed alike, a literal deciding",
         "void t(int v, Out &o)\n{\n    q(v, 2.0);\n    o.put(1).put(2.5);\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);

    // Where no literal tells them apart, the engine does not rank what it
    // cannot see: the call stays with the first overload of the name.
    put("u/calls.cpp", decls + "void t(int v)\n{\n    f(v);\n    q(2.0, v);\n}\n");
    Load load;
    ASSERT_EQ(load.run({at("u")}), 1);
    Function *t = load.fn("t", "(int v)");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(calls(t), (std::vector<std::string>{"f(double)@22", "q(int x,double y)@23"}));
}

TEST_F(SymBuild, OperatorsOnObjectsOfAClassCallItsOperators)
{
    // An operator written on an object whose declaration names its class
    // calls the class's operator, as g++'s call graph has it: binary,
    // compound, comparison, unary, prefix and postfix, a subscript, a call
    // of a function object, a stream member's "<<" chained on what it
    // returns, the overload by the other operand. On a pointer they are
    // the language's own, and on an object the engine knows no class of
    // nothing is recorded.
    const std::string decls =
        "struct Out {\n    Out &operator<<(int);\n    Out &operator<<(const char *);\n    Out &operator>>(int &);\n};\n"
        "struct Vec {\n    Vec operator+(const Vec &) const;\n    int &operator[](int);\n"
        "    int operator()(int, int);\n    bool operator==(const Vec &) const;\n    Vec &operator+=(const Vec &);\n"
        "    Vec operator-() const;\n    Vec operator-(const Vec &) const;\n    Vec &operator++();\n"
        "    Vec operator++(int);\n    int len() const;\n};\n"
        "struct Logger {\n    Out out;\n    Out *pout;\n    Vec fn;\n    void run(int n);\n};\n"
        "extern Vec unknown;\n";
    struct Case {
        const char *what;
        const char *body;  // from line 25
    } cases[] = {
        {"binary, compound and comparison operators of parameters and locals",
         "int f(Vec a, const Vec &b)\n{\n    Vec c = a + b;\n    a += c;\n    Vec d = a - b;\n    return a == d;\n}\n"},
        {"unary, prefix and postfix", "void f(Vec a)\n{\n    Vec d = -a;\n    ++a;\n    a++;\n}\n"},
        {"a subscript and a function object, a member of the result",
         "int f(Vec a)\n{\n    int x = a[3];\n    int y = a(1, 2);\n    return x + y + (a + a).len();\n}\n"},
        {"through a pointer: the object it points to, the language's own on the pointer",
         "void f(Vec *p, Vec b)\n{\n    (*p)[2];\n    p[1] + b;\n    p + 1;\n    p == &b;\n}\n"},
        {"a stream member's operators, chained, by the literal's type; a member function object",
         "void Logger::run(int n)\n{\n    out << 1;\n    out << \"a\" << 2;\n    *pout << 3;\n    out >> n;\n"
         "    fn(1, 2);\n}\n"},
        {"a number's operator beside a member's call", "int f(int i, Vec v)\n{\n    i + 1;\n    return v.len();\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);

    // A file-level object's declaration is not told to the calls: whether
    // it is an object or a pointer is not guessed, and its operators are
    // not recorded (the compiler calls Vec::operator+ here).
    put("u/calls.cpp", decls + "int f()\n{\n    unknown + unknown;\n    return unknown.len();\n}\n");
    Load load;
    ASSERT_EQ(load.run({at("u")}), 1);
    Function *f = load.fn("f", "()");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(calls(f), std::vector<std::string>{"Vec::len()@28"});
}

TEST_F(SymBuild, OperatorsOutsideTheClassAndOverloadsByTheArgumentsClass)
{
    // As g++'s call graph has them: an operator function outside the
    // class, picked by the class of the operand the declaration tells (a
    // local or parameter); a stream's "<<" on a call's result of a class;
    // an overload that a variable's declared class decides. Each
    // declaration one line, so that an overload is told by its line.
    const std::string decls =
        "struct Out {\n    Out &operator<<(int);\n};\n"
        "struct Foo {\n    int v;\n    Foo get() const;\n};\n"
        "struct Bar {\n    Foo foo() const;\n    Out &out();\n};\n"
        "Foo operator+(const Foo &, const Foo &);\n"
        "Out &operator<<(Out &, const Foo &);\n"
        "Out &operator<<(Out &, const Bar &);\n"
        "bool operator==(const Bar &, const Bar &);\n"
        "void f(int);\n"
        "void f(const Foo &);\n"
        "void f(const Bar &);\n"
        "void g(Foo *);\n"
        "void g(Bar *);\n";
    struct Case {
        const char *what;
        const char *body;  // from line 20
    } cases[] = {
        {"a free operator on locals and parameters",
         "bool t(Foo a, const Foo &b, Bar c)\n{\n    Foo d = a + b;\n    return c == c;\n}\n"},
        {"a free stream operator by the right operand's class over the member, chained",
         "void t(Out &o, Foo a, const Bar &b)\n{\n    o << a;\n    o << b << a;\n}\n"},
        {"a library's stream of no class the load knows",
         "#include <iosfwd>\nstruct Qux {};\nstd::ostream &operator<<(std::ostream &, const Qux &);\n"
         "void t(std::ostream &s, Qux q)\n{\n    s << q << q;\n}\n"},
        {"a stream operator on a call's result, the member and the free one",
         "void t(Foo a, Bar &b)\n{\n    b.out() << 1;\n    b.out() << a;\n}\n"},
        {"an overload the argument's declared class decides, an object or a pointer",
         "void t(Foo a, Bar *p, Foo *q, int n)\n{\n    Bar b;\n    f(a);\n    f(b);\n    g(p);\n    g(q);\n    f(n);\n}\n"},
        {"an overload a data member's class decides, a local of the name hiding it",
         "struct Holder {\n    Foo foo;\n    Bar *bar;\n    int n;\n    void run(int foo2);\n};\n"
         "void Holder::run(int foo2)\n{\n    f(foo);\n    g(bar);\n    f(n);\n    {\n        int foo = 1;\n        f(foo);\n    }\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);

    // Where the declared types cannot decide, the first overload stays:
    // a class no overload takes as it is, a template's parameter (no class
    // of the load), a variable the declaration names no class of.
    put("u/calls.cpp", decls + "struct Baz {};\n"
                               "void t(Baz z, Foo *pf, Baz *pz)\n{\n    f(z);\n    g(pz);\n}\n"
                               "template <typename Foo2> void w(const Foo2 &v, Foo2 *p)\n{\n    f(v);\n    g(p);\n}\n"
                               "void k(const char *);\ntemplate <typename S> void k(const S &s);\n"
                               "template <typename S> void w2(const S &v)\n{\n    k(v);\n}\n");
    Load load;
    ASSERT_EQ(load.run({at("u")}), 1);
    Function *t = load.fn("t", "(Baz z,Foo *pf,Baz *pz)");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(calls(t), (std::vector<std::string>{"f(int)@24", "g(Foo*)@25"}));
    Function *w = load.fn("w", "(const Foo2 &v,Foo2 *p)");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(calls(w), (std::vector<std::string>{"f(int)@29", "g(Foo*)@30"}));
    Function *w2 = load.fn("w2", "(const S &v)");
    ASSERT_NE(w2, nullptr);
    EXPECT_EQ(calls(w2), (std::vector<std::string>{"k(const char*)@36"}));
}

TEST_F(SymBuild, ATemporaryOpeningParenthesesIsAnExpression)
{
    // "(Message() << x).get()" and "(Foo(1)).n" read as a cast to a
    // function type were a syntax error that lost every call of the body
    // after it: each case compares all the body's calls with g++'s, the
    // one on the last line too.
    const std::string decls =
        "struct Message {\n    Message();\n    explicit Message(const char *, int = 0);\n    Message &operator<<(int);\n"
        "    const char *get() const;\n    int n;\n};\n"
        "int count(const char *);\n";
    struct Case {
        const char *what;
        const char *body;  // from line 9
    } cases[] = {
        {"a temporary streamed in parentheses, then a member of the result",
         "int f(int v)\n{\n    const char *s = (Message() << v << 2).get();\n    return count(s);\n}\n"},
        {"a temporary alone in parentheses, as an initialiser and an argument",
         "int f()\n{\n    int a = (Message(\"x\")).n;\n    count((Message()).get());\n    return count(\"y\") + a;\n}\n"},
        {"a temporary streamed in parentheses in an assignment's value",
         "void f(const char *&s, int v)\n{\n    s = (Message(\"x\") << v).get();\n    count(s);\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);

    // A temporary in a call's parentheses takes no type there and is not
    // read ahead: a call in its arguments keeps its own line.
    put("u/calls.cpp", decls + "void f(Message &m)\n{\n    count(Message(m.get(),\n                  2).get());\n}\n");
    Load load;
    ASSERT_EQ(load.run({at("u")}), 1);
    Function *f = load.fn("f", "(Message &m)");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got = calls(f);
    EXPECT_EQ(std::count(got.begin(), got.end(), "Message::get()@11"), 1) << testing::PrintToString(got);
}

TEST_F(SymBuild, ATemporaryOpeningALocalsParenthesesIsItsInitialiser)
{
    // "Path p(Point(0, 20));" read as a function "p" taking a "Point (...)"
    // was a syntax error at the literal that lost every call of the body
    // after it (Qt's "QBrush b(QPixmap(name).scaled(30, 30))"). Each case
    // compares all the body's calls with g++'s, the one after the local
    // too; a group a parameter's declarator may be still declares a
    // function, as g++ reads it, and calls nothing.
    const std::string decls =
        "struct Point {\n    Point(int, int);\n    int x() const;\n};\n"
        "struct Pixmap {\n    explicit Pixmap(const char *);\n    Pixmap scaled(int, int) const;\n};\n"
        "struct Brush {\n    explicit Brush(const Pixmap &);\n};\n"
        "struct Path {\n    explicit Path(const Point &);\n};\n"
        "int count(const char *);\n";
    struct Case {
        const char *what;
        const char *body;  // from line 16
    } cases[] = {
        {"a temporary of literals", "void f()\n{\n    Path p(Point(0, 20));\n    count(\"a\");\n}\n"},
        {"a temporary of a string, then its member",
         "void f()\n{\n    Brush b(Pixmap(\":/cross.png\").scaled(30, 30));\n    count(\"b\");\n}\n"},
        {"a temporary of names before \",\" and an operator, a const local",
         "void f(int w)\n{\n    const Path p(Point(w, w + 1));\n    count(\"c\");\n}\n"},
        {"a temporary of a negated name, a member of it an int's value",
         "int f(int w)\n{\n    int n(Point(-w, 2).x());\n    return n + count(\"d\");\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);

    // A group a parameter's declarator may be declares a function: no
    // temporary is made there. (The load records the declared function as
    // a local of its class, a constructor g++ does not call: not compared.)
    put("u/calls.cpp", decls + "void f(int w)\n{\n    Path p(Point(w));\n    Path q(Point());\n    count(\"e\");\n}\n");
    Load load;
    ASSERT_EQ(load.run({at("u")}), 1);
    Function *f = load.fn("f", "(int w)");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got = calls(f);
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string &c) { return c.rfind("Point::", 0) == 0; }),
              0)
        << testing::PrintToString(got);
    EXPECT_EQ(std::count(got.begin(), got.end(), "count(const char*)@20"), 1) << testing::PrintToString(got);
}

TEST_F(SymBuild, AClassesMemberNamedLikeATypeIsAValue)
{
    // A class's enumerator spelt like another enumeration, class or
    // typedef of the load ("item->type() == Item::Type", Qt's "QFile::Text"
    // and "QMetaType::QDateTime") was read as that type: a syntax error
    // at what followed it that lost every call of the body after it.
    const std::string decls =
        "struct Event {\n    enum Type { None, User };\n};\n"
        "struct Point {\n    int x;\n};\n"
        "typedef int Size;\n"
        "struct Item {\n    enum { Type = 7, Point = 8, Size = 9 };\n    int type() const;\n};\n"
        "struct Sub : Item {\n};\n"
        "int g(int);\n"
        "int h(int, int);\n";
    struct Case {
        const char *what;
        const char *body;  // from line 16
    } cases[] = {
        {"compared in a condition, through a derived class",
         "void f(Item *it)\n{\n    if (it->type() == Sub::Type)\n        g(1);\n    g(2);\n}\n"},
        {"an argument alone, among others and in operators, spelt like a class and a typedef",
         "void f()\n{\n    g(Item::Point);\n    g(1 | Item::Size);\n    h(Item::Size, 0);\n    g(Item::Type - 1);\n}\n"},
        {"a case's label and a return's value",
         "int f(int n)\n{\n    switch (n) {\n    case Item::Point:\n        g(3);\n    }\n    return Item::Type;\n}\n"},
        {"the choices of a condition",
         "int f(int n)\n{\n    int k = n ? Item::Type : Item::Point;\n    return g(k);\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);
}

TEST_F(SymBuild, BodyFormsOnceRefusedCallWhatTheCompilerCalls)
{
    // Forms of a body the grammar does not know and the token filter reads
    // into ones it does: as syntax errors they lost their statement's
    // calls and every call after them in the body. Each case compares all
    // the body's calls with g++'s, those after the form too.
    const std::string decls =
        "struct Outer {\n    enum Kind { A, B };\n};\n"
        "struct Icon {\n    enum Mode { Normal };\n};\n"
        "struct Scene {\n    enum Mode { Insert, Move };\n    void setMode(Mode);\n};\n"
        "struct Point {\n    int x;\n    int y;\n};\n"
        "struct Widget {\n    void show();\n};\n"
        "Point spots(int);\n"
        "int g(int);\n"
        "int h(int);\n";
    struct Case {
        const char *what;
        const char *body;  // from line 21
    } cases[] = {
        {"C casts to a class's enumeration, of a name and of a call",
         "int f(int i)\n{\n    Outer::Kind k = (Outer::Kind) i;\n    g((Outer::Kind)h(i));\n    return g(k);\n}\n"},
        {"named casts to a class's enumeration, one opening a local's parentheses",
         "void f(int v)\n{\n    g(static_cast<Outer::Kind>(v));\n    Outer::Kind k(static_cast<Outer::Kind>(h(v)));\n"
         "    g(k);\n}\n"},
        {"a functional cast to a class's enumeration another class names too",
         "void f(Scene *s, int v)\n{\n    s->setMode(Scene::Mode(v));\n    g(Scene::Mode(h(v)));\n}\n"},
        {"structured bindings to a call's result, a reference and an array's elements",
         "int f(Point p)\n{\n    auto [a, b] = spots(1);\n    auto &[x, y] = p;\n    Point all[2] = {p, p};\n"
         "    for (const auto &[m, n] : all)\n        g(m);\n    return g(a) + h(y);\n}\n"},
        {"the type of a variable argument, a call through it",
         "void f(int n, ...)\n{\n    __builtin_va_list ap;\n    __builtin_va_start(ap, n);\n"
         "    Widget *w = __builtin_va_arg(ap, Widget *);\n    w->show();\n    auto *o = __builtin_va_arg(ap, Widget *);\n"
         "    o->show();\n    g(__builtin_va_arg(ap, int));\n    __builtin_va_end(ap);\n}\n"},
        {"an if's and a switch's initialiser",
         "int f(int n)\n{\n    if (int k = g(n); k > h(1))\n        g(2);\n    switch (int c = h(n); c) {\n    case 1:\n"
         "        return g(3);\n    }\n    return h(4);\n}\n"},
        {"calls written over several lines, each at its name's line",
         "void f(int n, Scene *s)\n{\n    int a = h(g(n) +\n              g(1));\n    a += h(\n        2);\n"
         "    s->\n        setMode(Scene::Mode(a));\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);

    // A binding's name is a local of the body: a data member of its name
    // is not what a call through it reaches, the member of the bound
    // class it names is.
    put("u/calls.cpp", "struct Q {\n    void go();\n};\nstruct P {\n    Q a;\n    Q b;\n};\nstruct R {\n    void go();\n};\n"
                       "struct W {\n    R a;\n    void run(P p);\n};\nvoid W::run(P p)\n{\n    auto [a, b] = p;\n"
                       "    a.go();\n    b.go();\n}\n");
    Load load;
    ASSERT_EQ(load.run({at("u")}), 1);
    Function *f = load.fn("W::run", "(P p)");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(calls(f), (std::vector<std::string>{"Q::go()@18", "Q::go()@19"})) << testing::PrintToString(calls(f));
}

TEST_F(SymBuild, ABindingsNamesAreOfThePartsTheyName)
{
    // Each name of a structured binding is of the part it names: a class's
    // data members in declaration order, an array's elements' members, as
    // g++'s call graph has the calls through them.
    const std::string decls =
        "struct Q {\n    void go();\n    void go(int);\n};\n"
        "struct R {\n    void run();\n};\n"
        "struct P {\n    Q a;\n    R *b;\n    static R shared;\n    void reset();\n};\n"
        "P make();\n";
    struct Case {
        const char *what;
        const char *body;  // from line 15
    } cases[] = {
        {"a call's result, an object and a pointer",
         "void f()\n{\n    auto [a, b] = make();\n    a.go();\n    b->run();\n}\n"},
        {"a parameter by reference, names of members of other classes",
         "struct S {\n    R a;\n    void f(P &p);\n};\nvoid S::f(P &p)\n{\n    auto &[b, a] = p;\n    b.go(1);\n    a->run();\n}\n"},
        {"a range for over an array",
         "void f()\n{\n    P all[2];\n    for (auto &[m, n] : all) {\n        m.go();\n        n->run();\n    }\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);

    // A pair's and a tuple's arguments, also of a call's result, a map's
    // key and value, a vector's pairs; and nothing where the parts are not told: a class with a
    // member that is not public or in a base, a count of names not the
    // parts', a container of no pairs.
    put("b/calls.cpp",
        decls +
            "namespace std {\ntemplate <class A, class B> struct pair {\n    A first;\n    B second;\n};\n"
            "template <class... T> struct tuple {};\ntemplate <class K, class V> struct map {};\n"
            "template <class T> struct vector {};\n}\nstd::pair<R, Q> both();\n"
            "struct Hidden {\n    Q a;\n\nprivate:\n    R b;\n};\nstruct Base {\n    Q a;\n};\nstruct Derived : Base {\n};\n"
            "void s(std::pair<Q, R> pr, const std::map<int, Q> &m, std::vector<std::pair<R, Q>> v)\n{\n"
            "    auto [q, r] = pr;\n    q.go();\n    r.run();\n    for (const auto &[k, val] : m)\n        val.go(1);\n"
            "    for (auto &[r2, q2] : v) {\n        r2.run();\n        q2.go();\n    }\n"
            "    std::tuple<R, Q, R> t;\n    auto [t1, t2, t3] = t;\n    t2.go();\n    auto [u, w] = both();\n"
            "    u.run();\n    w.go(2);\n}\n"
            "void n(Hidden h, Derived d, P p, std::vector<Q> qs)\n{\n    auto [a, b] = h;\n    a.go();\n"
            "    auto [c] = d;\n    c.go();\n    auto [e, f, g] = p;\n    e.go();\n    for (auto &[x, y] : qs)\n        x.go();\n}\n");
    Load bound;
    ASSERT_EQ(bound.run({at("b")}), 1);
    Function *s = bound.fn("s", "(pair<Q, R> pr,const map<int, Q> &m,vector<pair<R, Q>> v)");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(calls(s), (std::vector<std::string>{"Q::go()@39", "R::run()@40", "Q::go(int)@42", "R::run()@44",
                                                  "Q::go()@45", "Q::go()@49", "both()@50", "R::run()@51",
                                                  "Q::go(int)@52"}))
        << testing::PrintToString(calls(s));
    Function *n = bound.fn("n", "(Hidden h,Derived d,P p,vector<Q> qs)");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(calls(n), std::vector<std::string>{}) << testing::PrintToString(calls(n));

    // A member written without a type (old C, or what a macro left, as in
    // Motif's MenuShellP.h) leaves its class unbound; it crashed the load.
    put("u/old.cpp", "struct Old {\n    count;\n};\nvoid after() { }\n");
    Load old;
    ASSERT_EQ(old.run({at("u")}), 1);
    EXPECT_NE(old.fn("after", "()"), nullptr);
}

TEST_F(SymBuild, ATemporaryWhoseMemberIsUsedIsDestroyedByItsFunction)
{
    // A temporary "T(x)" whose member is used or that an operator is
    // written on ends with the statement: g++'s call graph has its
    // destructor as the function's call (googletest's "GTestLog(...)
    // .GetStream() << ..."). A class declaring no destructor has none to
    // call, and a temporary returned as it is becomes the caller's.
    const std::string decls =
        "struct Log {\n    Log(int);\n    ~Log();\n    Log &stream();\n    Log &operator<<(int);\n    int level;\n};\n"
        "struct Plain {\n    Plain(int);\n    int get();\n};\n";
    struct Case {
        const char *what;
        const char *body;  // from line 12
    } cases[] = {
        {"a member called on a temporary, then an operator on the result",
         "void f(int v)\n{\n    Log(v).stream() << v;\n}\n"},
        {"a temporary's data member", "int f()\n{\n    return Log(1).level;\n}\n"},
        {"an operator written on a temporary", "void f(int v)\n{\n    Log(2) << v;\n}\n"},
        {"a temporary in parentheses streamed, then its result's member",
         "int f(int v)\n{\n    return (Log(3) << v).level;\n}\n"},
        {"a class without a destructor", "int f()\n{\n    return Plain(1).get();\n}\n"},
        {"a temporary returned as it is", "Log f()\n{\n    return Log(4);\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what, true);
}

TEST_F(SymBuild, ALocalsAndAnInitialisersArgumentsChooseTheConstructor)
{
    // A local built with arguments ("Path p(1, 2)"), one built with none
    // and a base or delegated constructor in an initialiser call the
    // constructor their arguments choose, as g++'s call graph has it. The
    // first constructor of each class is one no case chooses. (The
    // classes declare no destructor: g++ places a local's at the block's
    // end.)
    const std::string decls =
        "struct Path {\n    Path(int a, int b);\n    Path();\n    explicit Path(const char *s);\n"
        "    Path(const Path &o);\n};\n"
        "struct Node : Path {\n    Node(int a, int b);\n    Node(const char *s);\n    Node(int a);\n    Node();\n};\n"
        "struct Spot { Spot(int x, int y); };\n"
        "struct Label { Label(const char *s); };\n";
    struct Case {
        const char *what;
        const char *body;  // from line 14
    } cases[] = {
        {"locals by their arguments' number and literals, and none",
         "void f()\n{\n    Path a(\"x\");\n    Path b(1, 2);\n    Path c;\n    Node d(3);\n}\n"},
        {"a local copied from another by its class", "void f(const Path &p)\n{\n    Path e(p);\n}\n"},
        {"a base's constructor by its initialiser's arguments",
         "Node::Node(int a, int b)\n    : Path(\"y\")\n{\n}\nNode::Node(const char *s)\n    : Path()\n{\n}\n"},
        {"a delegated constructor by its arguments", "Node::Node()\n    : Node(\"z\")\n{\n}\n"},
        {"locals set to a call's result and to a temporary of their class: the value itself, no copy",
         "Path make();\nvoid f()\n{\n    Path a = make();\n    Path b = Path(1, 2);\n    Node c = Node(3);\n"
         "    Path d = ::make();\n}\n"},
        {"locals built by parentheses from a call's result or a temporary of their class: the value itself",
         "Path make();\nvoid f()\n{\n    Path a(make());\n    Path c(Path(1, 2));\n}\n"},
        {"a local built by braces, which the first constructor of the name stands for",
         "void f()\n{\n    Path b{1, 2};\n}\n"},
        {"locals set by \"=\" to another of their class and to what a constructor converts",
         "void f(const Path &p)\n{\n    Path a = p;\n    Node n = 3;\n    Node m = \"w\";\n}\n"},
        {"a local set by \"=\" to another of a class that declares no copy: the compiler's own",
         "void f(const Spot &s)\n{\n    Spot t = s;\n    Spot u(1, 2);\n}\n"},
        {"locals copied from another of a class that declares no copy but converts: the compiler's own",
         "void f(const Label &l)\n{\n    Label m(l);\n    Label n = l;\n    Label o(\"x\");\n}\n"},
        {"a local built from a variable of no class the load knows, by the constructors its number takes",
         "extern const char name[];\nvoid f()\n{\n    Path a(name);\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);
}

// Locals, parameters and statics declared through the typedefs of a
// header, its four typedefs spelt as given: each file's calls, the second
// file replaying the header from the cache. A local of a typedef of a
// class is built and destroyed by the class's constructor and destructor,
// and a call through it, or through such a parameter, is the class's (one
// set by "=", maybe a constant's braces, calls through it only). A typedef
// of a pointer, and one of a member type of a template's instance (its
// class not told by the text), name none; a class's own typedef, named
// with the class, names its class.
struct TypedefSpelling {
    const char *guard, *guard_ptr, *held, *counter;
};
void expect_calls_through_typedefs(const TypedefSpelling &s)
{
    struct Case {
        const char *file, *function, *args, *body;  // the body from line 3
        std::vector<std::string> calls;
    } cases[] = {
        {"a.cpp", "a", "()", "int g;\nvoid a() {\n  in::Guard lock(&g);\n}\n",
         {"Lock::Lock(int *m)@5", "Lock::~Lock()@5"}},
        {"b.cpp", "b", "(Guard &l)", "void b(in::Guard &l) {\n  l.hold();\n}\n", {"Lock::hold()@4"}},
        {"c.cpp", "c", "()", "using in::Guard;\nvoid c() {\n  Guard lock(0);\n  lock.hold();\n}\n",
         {"Lock::Lock(int *m)@5", "Lock::~Lock()@5", "Lock::hold()@6"}},
        {"d.cpp", "d", "()", "void d() {\n  in::GuardPtr p = 0;\n  p->hold();\n  Held h;\n  h.hold();\n}\n", {}},
        {"e.cpp", "e", "()", "int e() {\n  static Counter c = {0};\n  return c.load();\n}\n", {"Count::load()@5"}},
        {"f.cpp", "f", "()", "void f() {\n  Owner::Guard lock(0);\n  lock.hold();\n}\n",
         {"Lock::Lock(int *m)@4", "Lock::~Lock()@4", "Lock::hold()@5"}},
    };
    celvane::test::TempDir dir;
    write_at(dir, "p/lock.h",
             std::string("class Lock {\npublic:\n  Lock(int *m);\n  ~Lock();\n  void hold();\n};\n") +
                 "namespace in {\n" + s.guard + "\n" + s.guard_ptr + "\n}\n" + "struct Owner {\n" + s.guard + "\n};\n" +
                 "template <class T> struct Box { struct Inner { void hold(); }; };\n" + s.held + "\n" +
                 "struct Count {\n  Count() = default;\n  Count(int v);\n  int load();\n};\n" + s.counter + "\n");
    for (const Case &c : cases)
        write_at(dir, std::string("p/") + c.file, std::string("#include \"lock.h\"\n\n") + c.body);
    Load load;
    ASSERT_EQ(load.run({dir.path() + "/p"}), 1) << s.guard;
    for (const Case &c : cases) {
        Function *f = load.fn(c.function, c.args);
        ASSERT_NE(f, nullptr) << s.guard << ": " << c.function;
        EXPECT_EQ(calls(f), c.calls) << s.guard << ": " << c.file;
    }
}

TEST_F(SymBuild, ALocalDeclaredThroughATypedefIsItsClasssObject)
{
    // googletest's "internal::MutexLock lock(&mutex_)", a typedef's local.
    expect_calls_through_typedefs(
        {"typedef Lock Guard;", "typedef Lock *GuardPtr;", "typedef Box<int>::Inner Held;", "typedef Count Counter;"});
}

TEST_F(SymBuild, AnAliasDeclaredByUsingIsItsTypesTypedef)
{
    // "using X = T;" names what "typedef T X;" names: a local of the alias
    // is built, used and destroyed as the class's, at namespace scope, in
    // a namespace, in a class and in a body, as g++'s call graph has it.
    // A template's alias and one of a function's type are no declaration
    // the grammar would refuse: the calls after them are kept. (The class
    // declares no destructor: g++ places a local's at the block's end.)
    const std::string decls =
        "struct Lock {\n    Lock(int *m);\n    Lock();\n    void hold();\n    void hold(int);\n};\n"
        "template <class T> struct Box {\n    void put(T);\n};\n"
        "int g(int);\n";
    struct Case {
        const char *what;
        const char *body;  // from line 12
    } cases[] = {
        {"at namespace scope, a local by its arguments, a parameter",
         "using Guard = Lock;\nvoid f(int *m, Guard &p)\n{\n    Guard l(m);\n    l.hold(1);\n    p.hold();\n}\n"},
        {"in a namespace, named through it",
         "namespace in {\nusing Guard = ::Lock;\n}\nvoid f()\n{\n    in::Guard l;\n    l.hold();\n}\n"},
        {"in a class, named in its member's body",
         "struct Owner {\n    using Held = Lock;\n    void run();\n};\nvoid Owner::run()\n{\n    Held h;\n"
         "    h.hold(2);\n}\n"},
        {"in a body", "void f()\n{\n    using Mine = Lock;\n    Mine l;\n    l.hold();\n    g(1);\n}\n"},
        {"a typedef in a body, which declares no local",
         "void f()\n{\n    typedef Lock Mine;\n    Mine l;\n    l.hold();\n    g(1);\n}\n"},
        {"members and a local through their class's alias and typedef, named with the class",
         "struct Owner {\n    using Held = Lock;\n    typedef Lock Kept;\n    typedef int Count;\n};\n"
         "namespace ns {\nstruct Far {\n    using Held = Lock;\n};\n}\n"
         "struct User {\n    Owner::Held h;\n    Owner::Kept *k;\n    ns::Far::Held f;\n    Owner::Count n;\n    void run();\n};\n"
         "void User::run()\n{\n    h.hold();\n    k->hold(1);\n    f.hold(n);\n    Owner::Held l;\n    l.hold(2);\n}\n"},
        {"a template's alias, a function type's, then a class's",
         "template <class T> using Boxed = Box<T>;\nusing Callback = void (*)(int);\nusing Again = Lock;\n"
         "void f()\n{\n    g(1);\n    Again a;\n    a.hold();\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);
}

TEST_F(SymBuild, AnAliasRecordsWhatItsTypedefRecords)
{
    // The typedefs above spelt "using X = T;": the same calls, also where
    // the header is replayed.
    expect_calls_through_typedefs(
        {"using Guard = Lock;", "using GuardPtr = Lock *;", "using Held = Box<int>::Inner;", "using Counter = Count;"});
}

TEST_F(SymBuild, ALocalAConditionDeclaresIsOfItsType)
{
    // A local an "if"'s or a "switch"'s initialiser declares, or a
    // condition of an "if" or a "while", is of its declared type: a call
    // through it is its class's, as g++'s call graph has it, through a
    // pointer, a reference, a qualified name and a typedef, and ends with
    // its statement. Its "=" is no assignment: an object's class's
    // "operator =" is not called.
    const std::string decls =
        "struct Widget {\n    bool go();\n    int go(int);\n};\n"
        "typedef Widget Alias;\n"
        "Widget *find(int);\n"
        "Widget &one();\n"
        "int g(int);\n"
        "struct Result {\n    Result &operator=(const Result &);\n    bool ok() const;\n};\n"
        "Result check(int);\n"
        "struct Other {\n    void go();\n};\n"
        "Other *other();\n";
    struct Case {
        const char *what;
        const char *body;  // from line 18
    } cases[] = {
        {"a later local of the name, of another class, and one of a second condition",
         "void f(int n)\n{\n    if (Widget *w = find(n))\n        w->go();\n    Other *w = other();\n    w->go();\n"
         "    if (Widget *o = find(1))\n        o->go(2);\n    if (Other *o = other())\n        o->go();\n}\n"},
        {"an object initialised in an if's initialiser",
         "void f(int n)\n{\n    if (const Result r = check(n); r.ok())\n        g(1);\n}\n"},
        {"an if's initialiser, a pointer used in the condition and the branch",
         "void f(int n)\n{\n    if (Widget *w = find(n); w && w->go())\n        w->go(1);\n}\n"},
        {"a switch's initialiser, a reference",
         "int f()\n{\n    switch (Widget &w = one(); w.go(2)) {\n    case 1:\n        return g(w.go(3));\n    }\n"
         "    return 0;\n}\n"},
        {"a condition's declaration, qualified and through a typedef",
         "void f(int n)\n{\n    if (::Widget *w = find(n))\n        w->go();\n    while (Alias *a = find(n))\n"
         "        a->go(n);\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what);
}

TEST_F(SymBuild, ALocalThroughATemplatesAliasIsItsTemplatesObject)
{
    // A local declared through a template's alias is an object of the
    // aliased template, as one spelt "Box<int> b" is: its constructor by
    // its arguments and its members' calls, as g++'s call graph has them,
    // the alias qualified, in a namespace, or of a qualified template. An
    // alias of its own parameter names no class: the calls after it stay.
    const std::string decls =
        "template <class T> struct Box {\n    Box();\n    Box(T, T);\n    void put(T);\n    void put(T, T);\n};\n"
        "namespace ns {\ntemplate <class T> struct Pair {\n    void swap();\n};\n}\n"
        "int g(int);\n";
    struct Case {
        const char *what;
        const char *body;  // from line 12
    } cases[] = {
        {"by no arguments, then by two",
         "template <class T> using Boxed = Box<T>;\nvoid f()\n{\n    Boxed<int> b;\n    b.put(1);\n"
         "    Boxed<int> c(1, 2);\n    c.put(1, 2);\n}\n"},
        {"in a namespace, of a qualified template",
         "namespace in {\ntemplate <class T> using Twice = ns::Pair<T>;\n}\nvoid f()\n{\n    in::Twice<int> t;\n"
         "    t.swap();\n}\n"},
        {"an alias of its own parameter, named as a class is",
         "struct Item {\n    Item();\n};\ntemplate <class Item> using Same = Item;\nvoid f()\n{\n"
         "    Same<int> n = g(1);\n    Box<int> b;\n    b.put(n);\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what, false, Names::AsLoaded);
}

TEST_F(SymBuild, AnObjectAConditionDeclaresIsBuiltAsALocal)
{
    // A condition's local that is an object is built as a local of its
    // "=" is ("Lock l = 3;"): its class's constructor, as g++'s call graph
    // has it, in an "if"'s and a "switch"'s initialiser, qualified; a
    // call's result is the local itself, and a pointer's or a reference's
    // condition builds nothing.
    const std::string decls =
        "namespace ns {\nstruct Lock {\n    Lock(int);\n    bool held() const;\n    int level() const;\n};\n}\n"
        "using ns::Lock;\nLock make(int);\n"
        "Lock *find(int);\n"
        "int g(int);\n";
    struct Case {
        const char *what;
        const char *body;  // from line 13
    } cases[] = {
        {"an if's initialiser", "void f(int n)\n{\n    if (Lock l = n; l.held())\n        g(1);\n}\n"},
        {"a call's result, which is the local itself, alone and in parentheses",
         "void f(int n)\n{\n    if (Lock l = make(n); l.held())\n        g(1);\n"
         "    if (const ns::Lock m = (::make(2)); m.level())\n        g(3);\n}\n"},
        {"a switch's initialiser, qualified",
         "int f()\n{\n    switch (const ns::Lock l = 2; l.level()) {\n    case 1:\n        return g(l.level());\n    }\n"
         "    return 0;\n}\n"},
        {"a pointer and a reference",
         "void f(int n)\n{\n    if (Lock *p = find(n))\n        p->held();\n    if (const Lock &r = *find(n); r.held())\n"
         "        g(2);\n}\n"},
        {"braces: the object's arguments, one a call's result, and a plain value's",
         "void f(int n)\n{\n    if (Lock l{g(n)}; l.held())\n        g(1);\n    if (Lock m{3}; m.level())\n"
         "        g(3);\n    while (int k{g(4)})\n        g(k);\n}\n"},
        {"braces after auto, qualified, in a switch",
         "int f(int n)\n{\n    if (auto l = Lock{n}; l.held())\n        g(1);\n"
         "    switch (const auto s = ns::Lock{g(2)}; s.level()) {\n    case 1:\n        return g(s.level());\n    }\n"
         "    switch (ns::Lock e{5}; e.level()) {\n    default:\n        return 0;\n    }\n}\n"},
    };
    for (const Case &c : cases)
        expect_the_compilers_overloads(decls + c.body, c.what, false, Names::AsLoaded);
}

TEST_F(SymBuild, ATemporaryAssignedToAtAStatementsStartIsAnExpression)
{
    // A statement starting with a temporary that is assigned to, as each
    // of googletest's failed assertions does ("::testing::internal::
    // AssertHelper(type, file, line, msg) = ::testing::Message() << x"),
    // constructs it, calls its "operator =" and destroys it, as g++'s call
    // graph has it, its class qualified from the global scope, by a
    // namespace or not at all. Read as a declaration, it was a syntax
    // error that lost the calls of the rest of the body.
    const std::string decls =
        "namespace ns {\nstruct Msg {\n    Msg();\n    Msg &operator<<(int);\n};\n"
        "struct Helper {\n    Helper(int, const char *);\n    Helper(const Msg &);\n    ~Helper();\n"
        "    void operator=(const Msg &) const;\n};\n}\nvoid after();\n";
    struct Case {
        const char *what;
        const char *body;  // from line 14
    } cases[] = {
        {"from the global scope, a stream's result assigned",
         "void f(int v)\n{\n    ::ns::Helper(1, \"x\") = ::ns::Msg() << v;\n    after();\n}\n"},
        {"by its namespace", "void f()\n{\n    ns::Helper(2, \"y\") = ns::Msg();\n    after();\n}\n"},
        {"by its own name", "using ns::Helper;\nvoid f()\n{\n    Helper(3, \"z\") = ns::Msg();\n    after();\n}\n"},
    };
    for (const Case &c : cases) {
        // (The load names a class without its namespace; g++'s destructor
        // called again on the path a throwing call unwinds counts once.)
        celvane::test::TempDir case_dir;
        std::string source = write_at(case_dir, "p/calls.cpp", decls + c.body);
        Load load;
        ASSERT_EQ(load.run({case_dir.path() + "/p"}), 1) << c.what;
        std::set<std::string> compiler;
        for (std::string call : compiler_overloads(source))
            compiler.insert(call.rfind("ns::", 0) == 0 ? call.substr(4) : call);
        std::multiset<std::string> recorded = recorded_overloads(load);
        EXPECT_EQ(std::set<std::string>(recorded.begin(), recorded.end()), compiler) << c.what;
        EXPECT_EQ(recorded.size(), compiler.size()) << c.what;
    }

    // A name in parentheses may be a declarator ("T (v) = x" declares v):
    // no "operator =" is called there.
    put("d/decl.cpp", decls + "void g(const ns::Msg &m)\n{\n    ns::Helper (h) = m;\n    after();\n}\n");
    Load load;
    ASSERT_EQ(load.run({at("d")}), 1);
    Function *g = load.fn("g", "(const Msg &m)");
    ASSERT_NE(g, nullptr);
    std::vector<std::string> made = calls(g);
    EXPECT_EQ(std::count_if(made.begin(), made.end(),
                            [](const std::string &c) { return c.find("operator =") != std::string::npos; }),
              0)
        << made.size();
    EXPECT_NE(std::find(made.begin(), made.end(), "after()@17"), made.end());
}

TEST_F(SymBuild, QtAddressBookDialogsCallsAreTheCompilers)
{
    // Qt's address book example with qmake's include paths: the dialog's
    // constructor calls its base's and its members' constructors in its
    // initialisers and layouts' members through "auto" variables. Every
    // call the load records for it is one g++'s call graph has at that
    // line (by class and name: an overload the load cannot tell stays the
    // first of its name), and those the issue named are among them.
    const std::string qt = "/usr/include/x86_64-linux-gnu/qt5";
    const std::string book = "/usr/lib/x86_64-linux-gnu/qt5/examples/widgets/itemviews/addressbook";
    std::string includes;
    for (const char *d : {"", "/QtWidgets", "/QtGui", "/QtCore"})
        includes += " -I" + qt + d;
    celvane::test::TempDir out;
    run("cd " + out.path() + " && g++ -std=c++17 -w -fPIC -DQT_WIDGETS_LIB -DQT_GUI_LIB -DQT_CORE_LIB" + includes +
        " -c -fcallgraph-info " + book + "/adddialog.cpp -o t.o");
    // The constructor's edges (both of its symbols), "target@line".
    std::vector<std::string> compiler;
    for (const CompilerEdge &e : compiler_edges(out.file("t.ci")))
        if (e.source.rfind("_ZN9AddDialogC", 0) == 0 && !e.line.empty())
            compiler.push_back(e.target + "@" + e.line);
    ASSERT_FALSE(compiler.empty());

    Load load;
    set_vizo_source_path((qt + ";" + qt + "/QtWidgets;" + qt + "/QtGui;" + qt + "/QtCore;").c_str());
    ASSERT_EQ(load.run({book}, "", {"QT_WIDGETS_LIB", "", "QT_GUI_LIB", "", "QT_CORE_LIB", ""}), 1);
    Function *ctor = load.fn("AddDialog::AddDialog", "(QWidget *parent)");
    ASSERT_NE(ctor, nullptr);
    std::multiset<std::string> ours = call_names(ctor);
    for (const std::string &call : ours) {
        // "QGridLayout::addWidget@68" against "QGridLayout::addWidget(QWidget*, ...)@68"
        // (a function of the file's own is named after the file and a ":").
        // g++ places the base's constructor call where the initialisers
        // end, before the body's brace on line 60.
        std::string name = call.substr(0, call.find('@'));
        int line = std::stoi(call.substr(call.find('@') + 1));
        bool found = std::any_of(compiler.begin(), compiler.end(), [&](const std::string &c) {
            size_t at = c.find(name);
            int at_line = std::stoi(c.substr(c.rfind('@') + 1));
            return at != std::string::npos && (at == 0 || c[at - 1] == ' ' || c[at - 1] == ':') &&
                   strchr("(<", c[at + name.size()]) && (at_line == line || (line < at_line && at_line < 60));
        });
        EXPECT_TRUE(found) << call << " is no call g++ makes";
    }
    for (const char *call : {"QDialog::QDialog@57", "QLineEdit::QLineEdit@58", "QTextEdit::QTextEdit@59",
                             "QGridLayout::setColumnStretch@67", "QGridLayout::addWidget@68",
                             "QGridLayout::addWidget@72", "QBoxLayout::addWidget@75", "QGridLayout::addLayout@78",
                             "QBoxLayout::addLayout@81"})
        EXPECT_EQ(ours.count(call), 1u) << call;
}

TEST_F(SymBuild, AConstructorsInitialisersInItsClassAreItsCalls)
{
    // Written in its class, the constructor's initialisers call as they
    // do outside it; a functional cast in the first one reads as in a
    // body (it was a syntax error, which lost the calls after it).
    std::string src = put("p/inline.cpp",
        "class Edit { public: Edit(); };\n"
        "class Base { public: Base(int); };\n"
        "int twice(int);\n"
        "class Form : public Base\n{\npublic:\n"
        "    Form(int k) : size(int(twice(k))), Base(twice(k)), edit(new Edit) { twice(size); }\n"
        "    Edit *edit;\n    int size;\n};\n");
    Load load;
    ASSERT_EQ(load.run({at("p")}), 1);
    Function *form = load.fn("Form::Form", "(int k)");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(calls(form), (std::vector<std::string>{"twice(int)@7", "twice(int)@7", "Base::Base(int)@7", "Edit::Edit()@7",
                                                     "twice(int)@7"}));
}

// Classes are known by their own names, so a base written with its
// namespace or outer class is the class of its last name: without it,
// every googletest test (": public ::testing::Test") stood apart from
// its base in the hierarchy and the fault log had a line for each.
TEST_F(SymBuild, AQualifiedBaseIsTheClassOfItsOwnName)
{
    put("q/a.cpp", "namespace testing { class Test { }; }\n"
                   "namespace n1 { namespace n2 { class G { }; } }\n"
                   "class O { public: class I { }; };\n"
                   "class C { };\n"
                   "class A : public ::testing::Test { };\n"
                   "class B : public testing::Test { };\n"
                   "class D : public ::C { };\n"
                   "class E : public O::I { };\n"
                   "class H : public n1::n2::G { };\n"
                   "class L : public std::exception { };\n"
                   "namespace mine { class Test : public ::testing::Test { }; }\n"
                   "template <class T> class Tm { };\n"
                   "namespace n1 { template <class T, int N> class Tn { }; }\n"
                   "class M : public Tm<int> { };\n"
                   "class N : public n1::Tn<O::I, 3> { };\n"
                   "class P : public O::I, public Tm<Tm<C> > { };\n"
                   "class Q : public std::vector<C> { };\n"
                   "template <> class Tm<char> : public Tm<void> { };\n");
    Load load;
    ASSERT_EQ(load.run({at("q")}), 1);
    const struct {
        const char *cls, *written, *base;
    } cases[] = {
        {"A", "::testing::Test", "Test"}, {"B", "testing::Test", "Test"}, {"D", "::C", "C"},
        {"E", "O::I", "I"},               {"H", "n1::n2::G", "G"},
        // A template's instance is the template's class.
        {"M", "Tm<int>", "Tm"},           {"N", "n1::Tn<O::I, 3>", "Tn"},
        // No class of the project: the written name alone.
        {"L", "std::exception", nullptr}, {"Q", "std::vector<C>", nullptr},
    };
    for (const auto &c : cases) {
        Class *derived = load.cls(c.cls);
        ASSERT_NE(derived, nullptr) << c.cls;
        ASSERT_EQ(derived->bases.size(), 1u) << c.cls;
        EXPECT_EQ(derived->bases[0].name, c.written) << c.cls;
        EXPECT_EQ(derived->bases[0].cls, c.base ? load.cls(c.base) : nullptr) << c.cls;
    }
    // Each of two bases, one of them an instance holding another.
    ASSERT_EQ(load.cls("P")->bases.size(), 2u);
    EXPECT_EQ(load.cls("P")->bases[0].cls, load.cls("I"));
    EXPECT_EQ(load.cls("P")->bases[1].cls, load.cls("Tm"));
    // A class of the base's own name, or a specialisation deriving from
    // another instance of its template, is not its own base.
    for (const char *own : {"Test", "Tm"})
        for (const BaseClass &b : load.cls(own)->bases)
            EXPECT_NE(b.cls, load.cls(own)) << own;
}

TEST_F(SymBuild, TwoModulesShareAHeaderRecordedOnce)
{
    put("p/shared.h", kShared);
    put("p/one.cpp", "#include \"shared.h\"\nvoid f() { }\nvoid g() { }\n"
                     "void Holder::h() { g(); }\nvoid Holder::g() { }\n");
    put("p/two.cpp", "#include \"shared.h\"\nconst int size = LIMIT;\nvoid f() { }\nvoid f() { }\n"
                     "void use() { Holder k; f(); }\n");
    Load load;
    ASSERT_EQ(load.run({at("p")}), 1);

    // Both modules, each listing its own file first and the header after.
    const auto &mods = load.builder.modules()->modules();
    ASSERT_EQ(mods.size(), 2u);
    for (Module *m : mods) {
        ASSERT_EQ(m->files.size(), 2u) << m->name;
        EXPECT_EQ(m->files[0]->name, m->name);
        EXPECT_EQ(m->files[1]->name, at("p/shared.h"));
    }
    SourceFile *header = load.builder.sources()->find(at("p/shared.h"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(load.builder.seen_again(header), 1);

    // The header's classes and members once, at their header lines.
    Class *holder = load.cls("Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(where(holder->definition), "shared.h:5");
    ASSERT_EQ(holder->bases.size(), 1u);
    EXPECT_EQ(holder->bases[0].cls, load.cls("Base"));
    ASSERT_NE(load.cls("Base")->find_member_variable("level"), nullptr);
    EXPECT_EQ(where(load.cls("Base")->find_member_variable("level")->position), "shared.h:4");
    EXPECT_EQ(load.builder.symbols_named(SYM_MACRO, "LIMIT").size(), 1u);
    // An enumeration records its tag, not its enumerators.
    EXPECT_EQ(load.builder.symbols_named(SYM_ENUM, "Mode").size(), 1u);
    EXPECT_EQ(load.builder.symbols_named(SYM_ENUM, "ON").size(), 0u);
    EXPECT_EQ(header->symbols.of(SYM_ENUM).size(), 1u);
    ASSERT_EQ(load.builder.symbols_named(SYM_CONST, "size").size(), 1u);
    EXPECT_EQ(where(load.builder.symbols_named(SYM_CONST, "size")[0]->position), "two.cpp:2");

    // f() of the second module is a copy of the first's; its second
    // definition in one module records nothing.
    Function *f = load.fn("f", "()");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->next_copy(), nullptr);
    EXPECT_TRUE(f->next_copy()->flags & FN_COPY);
    EXPECT_EQ(f->next_copy()->next_copy(), nullptr);
    EXPECT_NE(f->module, f->next_copy()->module);
    EXPECT_TRUE(f->flags & kFunctionDefined);

    // g() inside Holder::h goes to Holder::g, not to the global g().
    Function *h = load.fn("Holder::h", "()");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(calls(h), std::vector<std::string>{"Holder::g()@4"});
    Function *hg = load.fn("Holder::g", "()");
    ASSERT_EQ(hg->callers().size(), 1u);
    EXPECT_EQ(hg->callers()[0].function(), h);
    EXPECT_EQ(where(hg->declaration), "shared.h:5");
    EXPECT_EQ(where(hg->implementation), "one.cpp:5");
    EXPECT_EQ(hg->cls, holder);

    // A local object: its constructor and destructor are called; f() in
    // the second module resolves to the recorded f().
    Function *use = load.fn("use", "()");
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(calls(use), (std::vector<std::string>{"Holder::Holder()@5", "Holder::~Holder()@5", "f()@5"}));
    EXPECT_EQ(use->cls, load.builder.classes()->global_class);
}

// The header cache names a header by its cached path text, which a later
// reading may free and another path take the place of: a source is the
// one its path names, wherever the text lies and whatever lay there
// before; a relative path is taken under the directory given.
TEST_F(SymBuild, ALoadSetsNoneOfWhatAClassKeepsAside)
{
    // Classes of every shape a load meets (bases plain and virtual, a
    // struct, a nested and an unnamed one, a template, members of all
    // kinds): a load's thousands of classes are sized without the fields
    // only the run-time model sets, so none of them is made by a load.
    put("aside/shapes.h", "struct Plain { int a; };\n"
                          "class Base { public: virtual ~Base(); int level; };\n"
                          "class Middle : public virtual Base { public: Middle(); void f(); };\n"
                          "class Bottom : public Middle, private Plain {\n"
                          "  class Inner { int x; };\n"
                          "  struct { int y; } unnamed;\n"
                          "  static int count;\n"
                          "public:\n"
                          "  ~Bottom();\n"
                          "  template <class T> T as() const { return T(); }\n"
                          "};\n"
                          "template <class T> class Box { T held; };\n");
    put("aside/use.cpp", "#include \"shapes.h\"\nMiddle::Middle() { }\nvoid Middle::f() { }\n"
                         "Bottom::~Bottom() { f(); }\nint Bottom::count = 0;\nBox<int> box;\n");
    Load load;
    ASSERT_EQ(load.run({at("aside")}), 1);
    ASSERT_NE(load.cls("Bottom"), nullptr);
    ASSERT_EQ(load.cls("Middle")->bases.size(), 1u);
    int classes = 0;
    load.builder.classes()->walk([&](Class *c) {
        if (c == load.builder.classes()->global_class)
            return;
        ++classes;
        EXPECT_FALSE(c->has_extras()) << c->name;
    });
    EXPECT_GE(classes, 5);
}

TEST_F(SymBuild, ASourceIsThePathItsTextNamesNow)
{
    SymBuilder b;
    ASSERT_NE(b.addModule("/p/one.cpp", "/p"), nullptr);
    char path[32];
    strcpy(path, "/p/a.h");
    auto *a = static_cast<SourceFile *>(b.setSource(path, 0, 0, "/p"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "/p/a.h");
    EXPECT_TRUE(b.recorded(path, "/p"));
    strcpy(path, "/p/b.h");
    EXPECT_FALSE(b.recorded(path, "/p"));
    auto *other = static_cast<SourceFile *>(b.setSource(path, 0, 0, "/p"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, a);
    EXPECT_EQ(other->name, "/p/b.h");
    strcpy(path, "/p/a.h");
    EXPECT_TRUE(b.recorded(path, "/p"));
    EXPECT_EQ(b.setSource(path, 0, 0, "/p"), a);
    EXPECT_EQ(b.seen_again(a), 1);
    EXPECT_EQ(b.seen_again(other), 0);
    strcpy(path, "a.h");
    EXPECT_TRUE(b.recorded(path, "/p"));
    EXPECT_FALSE(b.recorded(path, "/q"));
    EXPECT_EQ(b.setSource(path, 0, 0, "/p"), a);
}

// A top file that cannot be read (here a directory with a source's name)
// is no module: its module was made before its text was read, and stayed
// without a file when the reading failed.
TEST_F(SymBuild, ATopFileThatCannotBeReadRecordsNoModule)
{
    put("p/good.cpp", "void f() { }\n");
    ASSERT_EQ(mkdir(at("p/odd.cpp").c_str(), 0755), 0);
    SymBuilder b;
    EXPECT_EQ(parse_file(at("p/odd.cpp").c_str(), &b, {}), -1);
    EXPECT_EQ(parse_file(at("p/missing.cpp").c_str(), &b, {}), -1);
    EXPECT_EQ(parse_file(at("p/good.cpp").c_str(), &b, {}), 0);
    const auto &mods = b.modules()->modules();
    ASSERT_EQ(mods.size(), 1u);
    EXPECT_EQ(mods[0]->name, at("p/good.cpp"));
}

// The builder's sets of sources by address against a plain set, through
// growth, removals whose slots are taken again, and clearing.
TEST(SymBuildAddressSet, AnswersAsASetDoes)
{
    std::vector<int> records(5000);
    AddressSet set;
    std::set<const void *> want;
    unsigned seed = 7;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3; ++round) {
        for (int step = 0; step < 40000; ++step) {
            const void *p = &records[(next() >> 8) % records.size()];
            switch ((next() >> 8) % 3) {
            case 0:
                ASSERT_EQ(set.insert(p), want.insert(p).second) << step;
                break;
            case 1:
                ASSERT_EQ(set.erase(p), want.erase(p) == 1) << step;
                break;
            default:
                ASSERT_EQ(set.count(p), want.count(p) == 1) << step;
            }
            ASSERT_EQ(set.size(), want.size());
        }
        for (const int &r : records)
            ASSERT_EQ(set.count(&r), want.count(&r) == 1);
        set.clear();
        want.clear();
        EXPECT_FALSE(set.count(&records[0]));
    }
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_FALSE(set.count(nullptr));
}

TEST_F(SymBuild, CallsReachCalleesDeclaredFurtherOn)
{
    // A body written inside its class calls a member declared after it; a
    // free function calls one defined later in the file; a qualified call
    // names its function through its namespaces.
    put("p/later.cpp", "class C {\npublic:\n  void f() { g(); }\n  void g();\n};\n"
                       "namespace a { namespace b { int h(int); } }\n"
                       "void first(int y) {\n  second();\n  a::b::h(y);\n}\nvoid second() { }\n"
                       "int a::b::h(int v) { return v; }\n");
    // A class declared inside a function: its member's calls are the
    // member's, and the calls after it the function's again.
    put("q/local.cpp", "void go(int);\nvoid after(int);\nint run(int n) {\n  struct Local {\n"
                       "    void step() { go(1); }\n  };\n  after(n);\n  return n;\n}\n");
    // Member calls in a lambda's body on the function's parameter and on
    // its class's data member are calls of their class's member.
    put("r/lambda.cpp", "class Obj {\npublic:\n  void go(int);\n};\nclass W {\n  Obj own_;\n  void run(Obj &o);\n};\n"
                        "void W::run(Obj &o) {\n  auto each = [&](int v) {\n    own_.go(v);\n    o.go(v);\n  };\n"
                        "  each(1);\n}\n");
    Load load;
    load.run({at("p"), at("q"), at("r")});
    const struct {
        const char *name, *params;
        std::vector<std::string> calls;  // sorted
    } cases[] = {
        {"C::f", "()", {"C::g()@3"}},
        {"W::run", "(Obj &o)", {"Obj::go(int)@11", "Obj::go(int)@12"}},
        {"first", "(int y)", {"h(int)@9", "second()@8"}},
        {"Local::step", "()", {"go(int)@5"}},
        {"run", "(int n)", {"after(int)@7"}},
    };
    for (const auto &c : cases) {
        Function *f = load.fn(c.name, c.params);
        ASSERT_NE(f, nullptr) << c.name;
        std::vector<std::string> got = calls(f);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.calls) << c.name;
    }
}

TEST_F(SymBuild, AHeadersFailedParseIsNotTheRecordedOne)
{
    // widget.h read alone (a top file, as "h" is a source extension here)
    // lacks the class-head macro its includer defines first, and its parse
    // fails; its parse through app.cpp succeeds. Whichever comes first, the
    // classes are those of the successful parse.
    put("h/widget.h", "class Early { int e; };\n"
                      "WIDGET_CLASS(Panel) : public Early {\n  int p;\n  void draw();\n};\n"
                      "class Late { int l; };\n");
    put("c/app.cpp", "#define WIDGET_CLASS(n) class n\n#include \"widget.h\"\nvoid run() { }\n");
    std::set<std::string> alone;
    {
        Load load("cpp;h;", "c;");
        load.run({at("h")});
        load.builder.classes()->walk([&](Class *c) { alone.insert(c->name); });
    }
    EXPECT_FALSE(alone.count("Panel")) << "the header alone should fail to give Panel";
    for (bool header_first : {true, false}) {
        SCOPED_TRACE(header_first ? "header first" : "includer first");
        Load load("cpp;h;", "c;");
        set_vizo_source_path(at("h").c_str());  // where app.cpp finds widget.h
        load.run(header_first ? std::vector<std::string>{at("h"), at("c")} : std::vector<std::string>{at("c"), at("h")},
                 "", {});
        Class *panel = load.cls("Panel");
        ASSERT_NE(panel, nullptr);
        EXPECT_NE(panel->find_member_variable("p"), nullptr);
        EXPECT_NE(panel->find_member_function("draw"), nullptr);
        EXPECT_EQ(where(panel->definition), "widget.h:2");
        EXPECT_NE(load.cls("Late"), nullptr);
    }
}

TEST_F(SymBuild, AHeaderWithAParseErrorIsRecordedOnce)
{
    // bad.h fails to parse wherever it is read (one broken declaration); its
    // first parse through an includer is its record. Reading it again for
    // the other top files records nothing more: no second call from its
    // inline bodies, no copy of its free function per module, no second
    // enumeration (each top file once added all of them again).
    put("h/bad.h", "#ifndef BAD_H\n#define BAD_H\nint helper(int);\n"
                   "inline int twice(int x) { return helper(x) * 2; }\n"
                   "class Meter { public: int read() { return helper(3); } };\n"
                   "enum Unit { METRE };\n"
                   "int broken = ;\n"
                   "#endif\n");
    put("p/a.cpp", "#include \"bad.h\"\nint helper(int x) { return x; }\n");
    put("p/b.cpp", "#include \"bad.h\"\nint b() { return twice(1); }\n");
    put("p/c.cpp", "#include \"bad.h\"\nint c() { return twice(2); }\n");
    std::string tables[2];
    for (int cached = 0; cached < 2; ++cached) {
        SCOPED_TRACE(cached ? "cached" : "uncached");
        Load load;
        set_vizo_source_path((at("h") + ";").c_str());
        load.run({at("p")}, cached ? "C" : "");
        Function *twice = load.fn("twice", "(int x)");
        ASSERT_NE(twice, nullptr);
        EXPECT_EQ(calls(twice), (std::vector<std::string>{"helper(int)@4"}));
        EXPECT_EQ(twice->next_copy(), nullptr) << "a copy per module of a header's function";
        Function *read = load.fn("Meter::read", "()");
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(calls(read), (std::vector<std::string>{"helper(int)@5"}));
        EXPECT_EQ(load.builder.symbols_named(SYM_ENUM, "Unit").size(), 1u);
        tables[cached] = database_table(load.builder, dir.path() + "/");
    }
    EXPECT_EQ(tables[1], tables[0]);
}

TEST_F(SymBuild, AClassInsideAnotherDoesNotHideTheNamespacesClass)
{
    // registry.h holds a "struct Info" of its own inside Registry; info.h,
    // which includes it first, defines the namespace's class Info with its
    // inline members. Two sources reach info.h, one through the other's
    // order of includes; whichever directory is read first, and with the
    // header also read as a top file, the namespace's Info keeps its
    // members and its place.
    put("inc/registry.h", "#ifndef REGISTRY_H\n#define REGISTRY_H\n"
                          "template <class T> class Registry {\n private:\n"
                          "  struct Info {\n    Info(int n) : n_(n) {}\n    int n_;\n  };\n};\n#endif\n");
    put("inc/info.h", "#ifndef INFO_H\n#define INFO_H\n#include \"registry.h\"\nnamespace t {\n"
                      "class Info {\n public:\n  ~Info();\n"
                      "  const char* name() const { return name_; }\n"
                      "  int line() const { return line_; }\n"
                      " private:\n  const char* name_;\n  int line_;\n};\n}\n#endif\n");
    put("a/first.cc", "#include \"info.h\"\nvoid a() { }\n");
    put("b/second.cc", "#include \"registry.h\"\n#include \"info.h\"\nt::Info::~Info() { }\n");
    const std::vector<std::vector<std::string>> orders = {
        {"a", "b"}, {"b", "a"}, {"inc", "a", "b"}, {"b", "inc"}};
    for (const auto &order : orders) {
        std::string trace;
        std::vector<std::string> dirs;
        for (const std::string &d : order) {
            dirs.push_back(at(d));
            trace += d + " ";
        }
        SCOPED_TRACE(trace);
        Load load("cc;h;", "c;");
        set_vizo_source_path(at("inc").c_str());
        load.run(dirs);
        Class *info = load.cls("Info");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(where(info->definition), "info.h:5");
        for (const char *member : {"name", "line", "~Info"})
            EXPECT_NE(info->find_member_function(member), nullptr) << member;
        EXPECT_NE(info->find_member_variable("name_"), nullptr);
        Function *name = load.fn("Info::name", "()");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(where(name->implementation), "info.h:8");
        // The inner class's own constructor is still there.
        EXPECT_NE(load.fn("Info::Info", "(int n)"), nullptr);
    }
}

TEST_F(SymBuild, MembersDefinedOutsideASpecialisation)
{
    // An explicit specialisation's member defined outside it belongs to the
    // template's class; a class written for the specialisation keeps its own.
    put("s/fp.cpp", "template <typename R> class FloatingPoint {\n public:\n  static R Max();\n};\n"
                    "template <>\ninline float FloatingPoint<float>::Max() { return 1.0f; }\n"
                    "template <typename T> class Box { void put(T); };\n"
                    "template <typename T> class Box<T*> { void put(T*); };\n"
                    "template <typename T> void Box<T*>::put(T* p) { }\n");
    Load load;
    load.run({at("s")});
    Function *max = load.fn("FloatingPoint::Max", "()");
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(where(max->implementation), "fp.cpp:6");
    EXPECT_EQ(max->cls, load.cls("FloatingPoint"));
    EXPECT_TRUE(max->flags & kFunctionDefined);
    Class *pointers = load.cls("Box<T*>");
    ASSERT_NE(pointers, nullptr);
    EXPECT_NE(pointers->find_member_function("put"), nullptr);
}

TEST_F(SymBuild, RefusedDuplicatesAreFaultsOnlyWithVerbose)
{
    put("q/a.h", "class Twice { int a; };\n");
    put("q/b.h", "class Twice { int b; };\n");
    put("q/m.cpp", "class Later;\nclass Derived : public Later { };\n#include \"a.h\"\n#include \"b.h\"\n"
                   "class Decl { public: void f(int x); };\nvoid Decl::f(int x) { }\nclass Later { };\n");
    for (const char *options : {"", "v"}) {
        FaultDir faults;
        Load load;
        load.run({at("q")}, options);
        Class *twice = load.cls("Twice");
        ASSERT_NE(twice, nullptr);
        EXPECT_EQ(where(twice->definition), "a.h:1");
        EXPECT_NE(twice->find_member_variable("a"), nullptr);
        // The second body's member joins the record, private as declared.
        ASSERT_NE(twice->find_member_variable("b"), nullptr);
        EXPECT_EQ(twice->find_member_variable("b")->protection, 2);   // private
        // A base named before it is defined is recorded by its name.
        ASSERT_NE(load.cls("Derived"), nullptr);
        ASSERT_EQ(load.cls("Derived")->bases.size(), 1u);
        EXPECT_EQ(load.cls("Derived")->bases[0].name, "Later");
        EXPECT_NE(load.cls("Later"), nullptr);
        // Declared in the class and defined outside: one function, both
        // positions, defined.
        Function *f = load.fn("Decl::f", "(int x)");
        ASSERT_NE(f, nullptr) << options;
        EXPECT_EQ(where(f->declaration), "m.cpp:5");
        EXPECT_EQ(where(f->implementation), "m.cpp:6");
        EXPECT_TRUE(f->flags & kFunctionDefined);
        bool logged = faults.log().find("class Twice already found") != std::string::npos;
        EXPECT_EQ(logged, *options == 'v') << faults.log();
    }
}

TEST_F(SymBuild, AFunctionOnlyALaterBodyOfTheClassDefinesIsListed)
{
    // Classes are known by their own names: a later body of the name (in a
    // later header, or further down the same file in another namespace)
    // joins the record the first body made. A function only that body
    // defines is the class's, defined there and calling what its body
    // calls; one both bodies define keeps the first's body and calls. The
    // same with the headers listed as top files and with the header cache.
    put("h/first.h", "#pragma once\nclass Shape { public: int area() { return 0; } };\n");
    put("h/second.h", "#pragma once\nclass Shape {\npublic:\n    int area() { return side(); }\n"
                      "    int side() { return 1; }\nprivate:\n    void grow() { area(); }\n};\n");
    put("p/a.cpp", "#include \"first.h\"\nint one(Shape &s) { return s.area(); }\n");
    put("p/b.cpp", "#include \"second.h\"\nint two(Shape *s) { return s->side(); }\n");
    put("n/ns.cpp", "namespace a { struct Node { void link() { } }; }\n"
                    "namespace b { struct Node { void unlink() { link(); } void link(); }; }\n");
    for (const char *options : {"", "C"}) {
        for (bool headers_too : {false, true}) {
            SCOPED_TRACE(std::string(options) + (headers_too ? " headers listed" : ""));
            Load load;
            set_vizo_source_path(at("h").c_str());
            std::vector<std::string> dirs = {at("p"), at("n")};
            if (headers_too)
                dirs.insert(dirs.begin(), at("h"));
            ASSERT_EQ(load.run(dirs, options), 1);
            Class *shape = load.cls("Shape");
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(where(shape->definition), "first.h:2");
            Function *area = load.fn("Shape::area", "()");
            Function *side = load.fn("Shape::side", "()");
            Function *grow = load.fn("Shape::grow", "()");
            ASSERT_NE(area, nullptr);
            ASSERT_NE(side, nullptr) << "listed nowhere";
            ASSERT_NE(grow, nullptr) << "listed nowhere";
            EXPECT_EQ(where(area->implementation), "first.h:2");
            EXPECT_TRUE(calls(area).empty()) << "the first body's calls stay";
            for (auto [member, f] : {std::pair{"side", side}, std::pair{"grow", grow}}) {
                EXPECT_EQ(f->cls, shape) << member;
                EXPECT_EQ(shape->find_member_function(member), f) << member;
                EXPECT_TRUE(f->flags & kFunctionDefined) << member;
            }
            EXPECT_EQ(where(side->implementation), "second.h:5");
            EXPECT_EQ(where(grow->implementation), "second.h:7");
            EXPECT_EQ(grow->protection, 2);  // private, as declared
            EXPECT_EQ(calls(grow), std::vector<std::string>{"Shape::area()@7"});
            EXPECT_EQ(side->callers().size(), 1u);  // two(); area's body in second.h is not recorded

            Function *unlink = load.fn("Node::unlink", "()");
            ASSERT_NE(unlink, nullptr) << "listed nowhere";
            EXPECT_EQ(where(unlink->implementation), "ns.cpp:2");
            EXPECT_EQ(calls(unlink), std::vector<std::string>{"Node::link()@2"});
        }
    }
}

// The parameters of a member declared without a body are no locals of a
// body that comes after it in the class: a member function named like one
// of them is called, and a data member named like one has its own class.
// A body's own parameters, and a local class's member's, still are, past
// the end of a declaration in the body.
TEST_F(SymBuild, ADeclarationsParametersAreNoLocalsOfALaterBody)
{
    put("dp/label.cpp",
        "class Widget { public: void show(); };\n"
        "class Other { public: void show(); };\n"
        "class Label {\n"
        "public:\n"
        "    Other *w;\n"
        "    void setBuddy(Widget *w);\n"
        "    void setText(const char *text, void (*done)(int code));\n"
        "    const char *text() const;\n"
        "    void refresh() { text(); w->show(); }\n"
        "    void place(Widget *p) { int n = 0; p->show(); }\n"
        "};\n"
        "void draw(Widget *w)\n"
        "{\n"
        "    struct Local { void set(Other *w); void go(Other *o) { o->show(); } };\n"
        "    w->show();\n"
        "}\n");
    Load load;
    ASSERT_EQ(load.run({at("dp")}), 1);
    std::multiset<std::string> got;
    for (auto [name, args] : {std::pair{"Label::refresh", "()"}, {"Label::place", "(Widget *p)"},
                              {"draw", "(Widget *w)"}, {"Local::go", "(Other *o)"}}) {
        Function *f = load.fn(name, args);
        ASSERT_NE(f, nullptr) << name;
        std::multiset<std::string> c = call_names(f);
        got.insert(c.begin(), c.end());
    }
    EXPECT_EQ(got, (std::multiset<std::string>{"Label::text@9", "Other::show@9", "Widget::show@10",
                                                "Other::show@14", "Widget::show@15"}));
}

// A declaration and its definition naming their parameters apart, or
// only one of them naming them, are one function; other types are not.
TEST_F(SymBuild, ParameterNamesDoNotSplitAFunction)
{
    put("pn/d.h", "class D { public:\n"
                  "  D(int side);\n"
                  "  void put(const char *text, unsigned long n = 2);\n"
                  "  void take(int);\n"
                  "  void ref(D copy, D &d);\n"
                  "  void other(long a);\n"
                  "};\n");
    put("pn/d.cpp", "#include \"d.h\"\n"
                    "D::D(int s) { }\n"
                    "void D::put(const char* t, unsigned long count) { }\n"
                    "void D::take(int x) { }\n"
                    "void D::ref(D, D& other) { }\n"
                    "void D::other(int a) { }\n"
                    "void use() { D k(1); k.put(\"a\", 1); }\n");
    Load load;
    ASSERT_EQ(load.run({at("pn")}), 1);
    struct Case {
        const char *name, *declared;
        bool joined;
    } cases[] = {
        {"D::D", "(int side)", true},
        {"D::put", "(const char *text,unsigned long n)", true},   // the parser drops the default
        {"D::take", "(int)", true},
        {"D::ref", "(D copy,D &d)", true},
        {"D::other", "(long a)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Function *f = load.fn(c.name, c.declared);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(where(f->declaration), std::string("d.h:") + std::to_string(&c - cases + 2));
        if (c.joined)
            EXPECT_EQ(where(f->implementation), std::string("d.cpp:") + std::to_string(&c - cases + 2));
        else
            EXPECT_EQ(f->implementation, nullptr);
    }
    // The call reaches the one record that holds the definition.
    Function *use = load.fn("use", "()");
    ASSERT_NE(use, nullptr);
    EXPECT_EQ(calls(use),
              (std::vector<std::string>{"D::D(int side)@7", "D::put(const char *text,unsigned long n)@7"}));
}

TEST_F(SymBuild, AnOperatorIsOneRecordForItsDeclarationsAndDefinition)
{
    // The record made for a declaration seen again is the one already
    // there, not a second of the same name and arguments. The functions
    // after the class make the table one of chains, as a load's.
    std::string others;
    for (int i = 0; i < 40; ++i)
        others += "void other" + std::to_string(i) + "();\n";
    put("op/m.h", "class M { public:\n"
                  "  M &operator<<(int v);\n"
                  "  M &operator<<(const char *t);\n"
                  "  bool operator<(const M &o);\n"
                  "};\n"
                  "M &operator<<(M &m, long n);\n"
                  "M &operator<<(M &m, long n);\n" + others);
    put("op/m.cpp", "#include \"m.h\"\n"
                    "M &M::operator<<(int v) { return *this; }\n"
                    "bool M::operator<(const M &o) { return false; }\n"
                    "M &operator<<(M &m, long n) { return m; }\n");
    Load load;
    ASSERT_EQ(load.run({at("op")}), 1);
    std::map<std::string, int> records;
    load.builder.functions()->walk([&](Function *f) {
        if (f->name.str().find("operator") != std::string::npos)
            records[f->um_name()]++;
    });
    EXPECT_EQ(records, (std::map<std::string, int>{{"M::operator <(const M &o)", 1},
                                                    {"M::operator <<(const char *t)", 1},
                                                    {"M::operator <<(int v)", 1},
                                                    {"operator <<(M &m,long n)", 1}}));
}

TEST_F(SymBuild, AnOperatorsDefinitionFindsItsDeclarationByItsTypes)
{
    // The "<" and ">" of an operator's own name are no template brackets:
    // a definition that names its parameters apart from the declaration is
    // still the declaration's record, keeping its line and return type.
    // A class template's own brackets come before the operator's.
    put("ops/t.h", "class T { public:\n"
                   "  bool operator<(const T &other) const;\n"
                   "  T &operator<<(int count);\n"
                   "  bool operator<=(const T &other) const;\n"
                   "  bool operator>(const T &other) const;\n"
                   "  T &operator>>(int count);\n"
                   "  T *operator->();\n"
                   "};\n"
                   "template <class E> class V { public:\n"
                   "  bool operator<(const V &other) const;\n"
                   "};\n");
    put("ops/t.cpp", "#include \"t.h\"\n"
                     "bool T::operator<(const T &o) const { return false; }\n"
                     "T &T::operator<<(int n) { return *this; }\n"
                     "bool T::operator<=(const T &o) const { return true; }\n"
                     "bool T::operator>(const T &o) const { return false; }\n"
                     "T &T::operator>>(int n) { return *this; }\n"
                     "T *T::operator->() { return this; }\n"
                     "template <class E> bool V<E>::operator<(const V &o) const { return false; }\n");
    Load load;
    ASSERT_EQ(load.run({at("ops")}), 1);
    // name -> each record's declaration, definition and return type.
    auto records = records_by(
        load.builder,
        [](Function *f) { return f->name.str().find("operator") != std::string::npos ? std::string(f->name.str()) : ""; },
        [](Function *f) { return std::string(f->return_type.str()); });
    const std::map<std::string, std::vector<std::string>> expected = {
        {"T::operator <", {"t.h:2 t.cpp:2 bool"}},
        {"T::operator <<", {"t.h:3 t.cpp:3 T"}},
        {"T::operator <=", {"t.h:4 t.cpp:4 bool"}},
        {"T::operator >", {"t.h:5 t.cpp:5 bool"}},
        {"T::operator >>", {"t.h:6 t.cpp:6 T"}},
        {"T::operator ->", {"t.h:7 t.cpp:7 T *"}},  // a pointer's "*" is the result's
        {"V::operator <", {"t.h:10 t.cpp:8 bool"}},
    };
    EXPECT_EQ(records, expected);
}

TEST_F(SymBuild, ACallFindsTheMemberItsClassGainedSinceTheLastCall)
{
    // The same names called again in a class's bodies: a member the class
    // gains between two calls (defined outside it without a declaration)
    // is the one the later call means, found before a base's; a call found
    // in no class when it is read finds the member its class gains before
    // the file ends.
    put("gain/m.cpp", "class B { public: void g(); };\n"
                      "class D : public B { public: void f(); void h(); void j(); };\n"
                      "void D::f() { g(); k(); }\n"
                      "void D::g() { }\n"
                      "void D::h() { g(); k(); }\n"
                      "void D::k() { }\n"
                      "void D::j() { g(); k(); }\n");
    Load load;
    ASSERT_EQ(load.run({at("gain")}), 1);
    const std::vector<std::pair<const char *, std::vector<std::string>>> cases = {
        {"D::f", {"B::g()@3", "D::k()@3"}},
        {"D::h", {"D::g()@5", "D::k()@5"}},
        {"D::j", {"D::g()@7", "D::k()@7"}},
    };
    for (const auto &[name, expected] : cases) {
        Function *f = load.fn(name, "()");
        ASSERT_NE(f, nullptr) << name;
        std::vector<std::string> got = calls(f);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << name;
    }
}

TEST_F(SymBuild, OverloadsStayPickedAsALoadsListsAndKeptOverloadsGrow)
{
    // Hundreds of names, each with overloads of parameter texts of their
    // own and a default argument, each called again after every overload
    // it gains and once more at the end: the parameter lists read pile up
    // past many growths of where they are kept (a default is read as its
    // declaration is met), and the overloads kept of each name are found
    // again and again, the older ones dropped and packed away, the last
    // ones read again after the packing.
    constexpr int kNames = 700;
    std::string text;
    for (int i = 0; i < kNames; ++i) {
        std::string g = "g" + std::to_string(i), n = std::to_string(i);
        text += "void " + g + "(const char *s" + n + ");\n";
        text += "void " + g + "(int a" + n + ", int b" + n + " = 0);\n";
        text += "void c" + n + "a() { " + g + "(1); }\n";
        text += "void " + g + "(int p" + n + ", int q" + n + ", int r" + n + ");\n";
        text += "void c" + n + "b() { " + g + "(1); " + g + "(1, 2, 3); }\n";
        text += "void " + g + "(double x" + n + ", const char *y" + n + ", int z, int w);\n";
        text += "void c" + n + "c() { " + g + "(1); " + g + "(1, 2, 3); " + g + "(1.5, \"s\", 1, 2); }\n";
    }
    for (int i = 0; i < kNames; ++i) {
        std::string g = "g" + std::to_string(i);
        text += "void c" + std::to_string(i) + "d() { " + g + "(1); " + g + "(1, 2, 3); " + g + "(1.5, \"s\", 1, 2); }\n";
    }
    put("many/m.cpp", text);
    Load load;
    ASSERT_EQ(load.run({at("many")}), 1);
    for (int i = 0; i < kNames; ++i) {
        std::string g = "g" + std::to_string(i), n = std::to_string(i);
        std::string two = g + "(int a" + n + ",int b" + n + ")", three = g + "(int p" + n + ",int q" + n + ",int r" + n + ")",
                    four = g + "(double x" + n + ",const char *y" + n + ",int z,int w)";
        int line = 7 * i + 3;
        const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
            {"c" + n + "a", {two + "@" + std::to_string(line)}},
            {"c" + n + "b", {two + "@" + std::to_string(line + 2), three + "@" + std::to_string(line + 2)}},
            {"c" + n + "c",
             {two + "@" + std::to_string(line + 4), three + "@" + std::to_string(line + 4),
              four + "@" + std::to_string(line + 4)}},
            {"c" + n + "d",
             {two + "@" + std::to_string(7 * kNames + i + 1), three + "@" + std::to_string(7 * kNames + i + 1),
              four + "@" + std::to_string(7 * kNames + i + 1)}},
        };
        for (const auto &[caller, expected] : cases) {
            Function *f = load.fn(caller, "()");
            ASSERT_NE(f, nullptr) << caller;
            std::vector<std::string> got = calls(f);
            std::sort(got.begin(), got.end());
            std::vector<std::string> want = expected;
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got, want) << caller;
        }
    }
}

TEST_F(SymBuild, ADefinitionFindsItsDeclarationPastAParenInsideTemplateBrackets)
{
    // A member of a specialisation for a function type: its class's
    // brackets hold a "(" before the parameter list. A definition that
    // names its parameters apart from the declaration is still the
    // declaration's record, of the specialisation's class.
    put("spec/t.h", "template <class S> class Box { public: void put(int value); };\n"
                    "template <> class Box<void(int)> { public:\n"
                    "  void put(int value);\n"
                    "  bool set(int from, const char *name);\n"
                    "};\n");
    put("spec/t.cpp", "#include \"t.h\"\n"
                      "void Box<void(int)>::put(int v) { }\n"
                      "bool Box<void(int)>::set(int f, const char *n) { return true; }\n");
    Load load;
    ASSERT_EQ(load.run({at("spec")}), 1);
    // full name -> each record's declaration, definition and class.
    auto records = records_by(
        load.builder, [](Function *f) { return f->full_um_name(); },
        [](Function *f) { return f->cls ? f->cls->name : std::string("-"); });
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Box::put(int value)", {"t.h:1 - Box"}},
        {"Box<void(int)>::put(int value)", {"t.h:3 t.cpp:2 Box<void(int)>"}},
        {"Box<void(int)>::set(int from,const char *name)", {"t.h:4 t.cpp:3 Box<void(int)>"}},
    };
    EXPECT_EQ(records, expected);
}

TEST_F(SymBuild, WithoutCallReferencesNothingIsCalled)
{
    put("r/m.cpp", "class C { public: int d; void g(); void h(); };\nvoid C::g() { }\nvoid C::h() { g(); }\n");
    Load load("cpp;", "", 0);
    load.run({at("r")});
    Function *h = load.fn("C::h", "()");
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->calls().empty());
    EXPECT_EQ(load.builder.seekClass("C"), nullptr);
    const char *type = nullptr;
    EXPECT_EQ(load.builder.seekCurrentDataMember("d", &type), 0);

    SymBuilder on(1);
    Function *made = on.createFunction("f", nullptr);
    EXPECT_EQ(made->full_um_name(), "f()");
    EXPECT_EQ(made->arguments(), "()");
    EXPECT_EQ(on.find_func_by_name("vec<int(*)(int)>::at(int)"), nullptr);

    // A declared function is entered as the record it was made as: its id
    // comes before its declaration's position, which is made after it.
    on.addFunctionDecl("k(int n)", 4, 0, "int");
    Function *k = on.functions()->find("k", "(int n)");
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->declaration, nullptr);
    EXPECT_EQ(k->id + 1, k->declaration->id());
    EXPECT_EQ(k->return_type.str(), "int");
}

TEST_F(SymBuild, AnonymousClassesTakeTheirTypedefName)
{
    put("s/m.c", "typedef struct { int x; } Point;\nstruct { int y; } loose;\n"
                 "typedef struct { int z; } Base;\n");
    put("s/n.c", "struct Base { int w; };\n");
    Load load("c;", "c;");
    load.run({at("s")});
    Class *point = load.cls("Point");
    ASSERT_NE(point, nullptr);
    EXPECT_NE(point->find_member_variable("x"), nullptr);
    EXPECT_EQ(point->anonymous, 1);
    // One that no typedef names goes in under its anonymous name.
    int anonymous = 0;
    load.builder.classes()->walk([&](Class *c) { anonymous += c->name.rfind("[Anonymous", 0) == 0; });
    EXPECT_EQ(anonymous, 1);
}

// Qt's access labels in a project opened without Qt's headers: "slots",
// "Q_SLOTS", "signals" and "Q_SIGNALS" are unknown words there. Each case is
// a class W in w.h (which w.cpp includes); each member listed is checked
// for its access (0 public, 1 protected, 2 private) and declaration line,
// a function by its name and arguments, a data member by "=name".
TEST_F(SymBuild, FrameworkAccessLabelsKeepTheMembersAfterThem)
{
    struct Case {
        const char *what;
        const char *header;
        std::map<std::string, std::string> want;
    };
    const Case cases[] = {
        {"access keywords before unknown words",
         "class QWidget {};\n"
         "class W : public QWidget\n{\n    Q_OBJECT\npublic:\n    W(QWidget *parent = nullptr);\n"
         "public slots:\n    void addContact();\nprivate slots:\n    void hidden();\nsignals:\n"
         "    void changed(int);\nprivate:\n    void updateInterface(int mode);\n};\n",
         {{"W(QWidget *parent)", "0 w.h:6"},
          {"addContact()", "0 w.h:8"},
          {"hidden()", "2 w.h:10"},
          {"changed(int)", "0 w.h:12"},
          {"updateInterface(int mode)", "2 w.h:14"}}},
        {"the macro forms, the first right after the unknown macro line",
         "class W {\n    Q_OBJECT\nQ_SIGNALS:\n    void sent();\nprotected Q_SLOTS:\n    void guarded();\n"
         "private:\n    int depth;\npublic Q_SLOTS:\n    void open();\n};\n",
         {{"sent()", "0 w.h:4"}, {"guarded()", "1 w.h:6"}, {"=depth", "2 w.h:8"}, {"open()", "0 w.h:10"}}},
        {"signals right after the unknown macro line",
         "class W {\n    Q_OBJECT\nsignals:\n    void changed();\nprivate:\n    int kept;\n};\n",
         {{"changed()", "0 w.h:4"}, {"=kept", "2 w.h:6"}}},
        {"another unknown word keeps the access in force",
         "class W {\nprivate:\n    void before();\ninternal:\n    void after();\n    int tail;\n"
         "protected:\n    int guard;\nextra:\n    void more();\n};\n",
         {{"before()", "2 w.h:3"}, {"after()", "2 w.h:5"}, {"=tail", "2 w.h:6"}, {"=guard", "1 w.h:8"},
          {"more()", "1 w.h:10"}}},
        {"bit-fields named like the labels are no labels",
         "class W {\nprivate:\n    Flags signals : 2;\n    Flags Q_SIGNALS : WIDTH * 2;\n"
         "    enum { A, B } signals : 1;\n    int x : 3;\n    unsigned : 4;\n    void hidden();\n    int after;\n};\n",
         {{"hidden()", "2 w.h:8"}, {"=after", "2 w.h:9"}}},
        {"initialisers, labels in bodies, qualified names and bases",
         "enum class Colour : int { Red, Green };\nclass Base { public: virtual ~Base(); };\n"
         "class W : public Base\n{\npublic:\n    W() : count(0), mode(1) {}\n"
         "    int step(int x) { switch (x) { case 1: return 2; default: break; } again: if (x) { --x; goto again; } "
         "return x; }\n"
         "    Base::Inner *inner;\n    class Nested : public Base { public: void inside(); };\n    void plain();\n"
         "private:\n    int count;\n    int mode;\n    void later();\n};\n",
         {{"W()", "0 w.h:6"},
          {"step(int x)", "0 w.h:7"},
          {"plain()", "0 w.h:10"},
          {"=count", "2 w.h:12"},
          {"=mode", "2 w.h:13"},
          {"later()", "2 w.h:14"}}},
        {"with the framework's definitions the labels are plain ones",
         "#define slots\n#define signals public\nclass W {\npublic slots:\n    void open();\nprivate slots:\n"
         "    void hidden();\nsignals:\n    void changed();\n};\n",
         {{"open()", "0 w.h:5"}, {"hidden()", "2 w.h:7"}, {"changed()", "0 w.h:9"}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string root = "q" + std::to_string(n++);
        put(root + "/w.h", c.header);
        put(root + "/w.cpp", "#include \"w.h\"\n");
        Load load;
        load.run({at(root)});
        Class *w = load.cls("W");
        ASSERT_NE(w, nullptr);
        std::map<std::string, std::string> got;
        for (const auto &[member, want] : c.want) {
            if (member[0] == '=') {
                const MemberVariable *v = w->find_member_variable(member.substr(1));
                got[member] = v ? std::to_string(v->protection) + " " + where(v->position) : "missing";
            } else {
                size_t paren = member.find('(');
                const Function *f = load.fn("W::" + member.substr(0, paren), member.substr(paren));
                got[member] = f ? std::to_string(f->protection) + " " + where(f->declaration) : "missing";
            }
        }
        EXPECT_EQ(got, c.want);
    }
}

// Whether the nearest access label above line `line` (from 1) of `path` is
// "signals:" or "Q_SIGNALS:". ctags keeps the access before such a label;
// Qt's headers define it as "public:".
bool under_signals(const std::string &path, int line)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    for (int i = std::min(line, int(lines.size())) - 2; i >= 0; --i) {
        std::string t = lines[size_t(i)];
        t.erase(0, t.find_first_not_of(" \t"));
        t.erase(t.find_last_not_of(" \t\r") + 1);
        if (t.empty() || t.back() != ':' || t.find("::") != std::string::npos || t.find(' ') != t.rfind(' '))
            continue;
        if (t == "signals:" || t == "Q_SIGNALS:")
            return true;
        if (t.rfind("public", 0) == 0 || t.rfind("protected", 0) == 0 || t.rfind("private", 0) == 0)
            return false;
    }
    return false;
}

// The same on Qt's widgets examples opened as navigate.sh opens a tree,
// without Qt's paths: the access of each member function declared in a
// header, against universal-ctags' for the declarations both list.
TEST_F(SymBuild, QtExamplesMemberAccessAgreesWithCtagsWithoutQtsPaths)
{
    const std::string examples = "/usr/lib/x86_64-linux-gnu/qt5/examples/widgets";
    std::vector<std::string> dirs;
    std::stringstream found(run("find " + examples + " -type d | sort"));
    for (std::string d; std::getline(found, d);)
        dirs.push_back(d);
    ASSERT_GT(dirs.size(), 1u) << examples << " is missing: install qtbase5-examples";
    Load load;
    load.run(dirs);
    static const char *const access[] = {"public", "protected", "private"};
    std::map<std::string, std::string> ours;
    load.builder.functions()->walk([&](Function *f) {
        const SourcePosition *p = f->declaration;
        if (f->cls && p && p->file())
            ours[p->file()->name + ":" + std::to_string(p->line())] = access[f->protection % 3];
    });
    std::stringstream tags(run("ctags -R --languages=C++ --kinds-C++=p --fields=+a -x "
                               "--_xformat='%F:%n %a' " + examples));
    size_t both = 0;
    std::vector<std::string> differ;
    for (std::string at, acc; tags >> at >> acc;) {
        auto it = ours.find(at);
        if (it == ours.end() || acc == "-")
            continue;
        ++both;
        size_t colon = at.rfind(':');
        if (under_signals(at.substr(0, colon), std::stoi(at.substr(colon + 1))))
            acc = "public";
        if (it->second != acc)
            differ.push_back(at + " " + it->second + ", ctags " + acc);
    }
    EXPECT_GT(both, 1000u);
    EXPECT_EQ(differ, std::vector<std::string>{});
}

TEST_F(SymBuild, FileSelectionLinkageAndPredefinedMacros)
{
    // Which file kinds see which predefined macros: each file says so
    // through the functions it defines.
    const char body[] = "#ifdef __cplusplus\nint cplusplus_%s(int a) { return a; }\n#endif\n"
                        "#if __STDC__ == 1\nint stdc_%s(int a) { return a; }\n#endif\n"
                        "#if FOO == 1\nint foo_%s(int a) { return a; }\n#endif\n";
    auto file = [&](const char *tag) {
        char buf[512];
        snprintf(buf, sizeof buf, body, tag, tag, tag);
        return std::string(buf);
    };
    put("d/a.cc", file("a"));
    put("d/b.c", file("b"));
    put("d/notes.txt", "not C\n");
    put("d/x.CC", file("x"));
    put("d/y.Cc", file("y"));
    put("d/Makefile", "all:\n");
    Load load("cc;c;Cc;", "c;");
    ASSERT_EQ(load.run({at("d"), at("missing"), at("d/notes.txt")}, "", {"FOO", "1", "__STDC__", "0"}), 1);

    std::set<std::string> parsed;
    for (const std::string &t : load.texts)
        if (t.rfind(" parsing ", 0) == 0)
            parsed.insert(t.substr(9));
    EXPECT_EQ(parsed, (std::set<std::string>{at("d/a.cc"), at("d/b.c"), at("d/y.Cc")}));
    EXPECT_EQ(load.texts.size(), 3u) << "a missing directory or a plain file sends nothing";

    std::set<std::string> names;
    load.builder.functions()->walk([&](Function *f) { names.insert(f->full_um_name()); });
    EXPECT_EQ(names, (std::set<std::string>{"cplusplus_a(int a)", "stdc_a(int a)", "foo_a(int a)", "stdc_b()", "foo_b()",
                                            "stdc_y(int a)", "foo_y(int a)"}));
}

TEST_F(SymBuild, MacrosATopFileTakesAwayAreBackForTheNext)
{
    // The predefined and project macros are the scanner's table's layer,
    // put back in place for each top file: one that takes them away or
    // defines them anew (the slots after theirs move back into the gap)
    // leaves the next with them as given, and a C file between two C++
    // files has no "__cplusplus".
    const char body[] = "#ifdef __cplusplus\nint cplusplus_%s(int a) { return a; }\n#endif\n"
                        "#if __STDC__ == 1\nint stdc_%s(int a) { return a; }\n#endif\n"
                        "#if FOO == 1\nint foo_%s(int a) { return a; }\n#endif\n"
                        "#ifdef BAR\nint bar_%s(int a) { return a; }\n#endif\n";
    auto file = [&](const char *tag, const char *first) {
        char buf[1024];
        snprintf(buf, sizeof buf, body, tag, tag, tag, tag);
        return first + std::string(buf);
    };
    put("u/a.cc", file("a", "#undef FOO\n#undef __cplusplus\n#undef __STDC__\n#define BAR 1\n#undef BAR\n"));
    put("u/b.cc", file("b", ""));
    put("u/c.c", file("c", "#undef FOO\n#define FOO 2\n#undef BAR\n"));
    put("u/d.cc", file("d", ""));
    Load load("cc;c;", "c;");
    ASSERT_EQ(load.run({at("u")}, "", {"FOO", "1", "BAR", "1"}), 1);
    std::set<std::string> names;
    load.builder.functions()->walk([&](Function *f) { names.insert(f->full_um_name()); });
    EXPECT_EQ(names, (std::set<std::string>{"cplusplus_b(int a)", "stdc_b(int a)", "foo_b(int a)", "bar_b(int a)",
                                            "stdc_c()", "cplusplus_d(int a)", "stdc_d(int a)", "foo_d(int a)",
                                            "bar_d(int a)"}));
}

TEST_F(SymBuild, OptionLettersAndDiagnostics)
{
    put("o/h.h", "class H { int h; };\n");
    put("o/a.cpp", "#include \"h.h\"\nint a;\n");
    put("o/b.cpp", "#include \"h.h\"\nint b;\n");
    Load load;
    testing::internal::CaptureStdout();
    load.run({at("o")}, "vCfSTD");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(load.parser.verbose() && load.parser.file_caching() && load.parser.full() &&
                load.parser.sdiagnostic() && load.parser.tdiagnostic());
    EXPECT_FALSE(load.parser.macro_checking() || load.parser.debug() || load.parser.includer_on());
    EXPECT_TRUE(load.builder.verbose);
    // The verbose include text, then the cache replaying the header.
    EXPECT_TRUE(load.said("   parsing include " + at("o/h.h")));
    EXPECT_TRUE(load.said("   reinserting h.h"));
    for (const char *diag : {"\nSTARTING @ ", "\nFILE: ", "++++++++ SSpace Max: ", "******** Symbols: ",
                             "####### h.h : 1 : ", "---------- Files "})
        EXPECT_NE(out.find(diag), std::string::npos) << diag << " in\n" << out;
    // Two top files: the running total of the second FILE line adds its
    // lines to the first's.
    int lines[2] = {0, 0}, totals[2] = {0, 0};
    size_t at_file = 0;
    for (int i = 0; i < 2; ++i) {
        at_file = out.find("\nFILE: ", at_file + 1);
        ASSERT_NE(at_file, std::string::npos) << out;
        size_t l = out.find(" lines ", at_file);
        ASSERT_EQ(sscanf(out.c_str() + l, " lines %d total %d", &lines[i], &totals[i]), 2) << out;
    }
    EXPECT_GT(lines[0], 2) << "the header's lines count with its includer";
    EXPECT_EQ(totals[0], lines[0]);
    EXPECT_EQ(totals[1], totals[0] + lines[1]);
}

TEST_F(SymBuild, TheIncludeIndexFindsANameWithItsDirectory)
{
    // "sub/y.h" is indexed from the source path's lib/sub; without the index
    // the path search looks for lib/sub/sub/y.h and fails.
    put("i/lib/sub/y.h", "class FromSub { int s; };\n");
    put("i/src/m.cpp", "#include <sub/y.h>\nint m;\n");
    for (const char *options : {"I", ""}) {
        Load load;
        set_vizo_source_path((at("i/lib/sub") + ";").c_str());
        load.run({at("i/src")}, options);
        EXPECT_EQ(load.cls("FromSub") != nullptr, *options == 'I') << options;
        EXPECT_EQ(load.parser.not_found == std::vector<std::string>{"sub/y.h"}, *options != 'I') << options;
    }
}

TEST_F(SymBuild, IncludesFoundNowhereAreToldOncePerLoad)
{
    // Each missing include once in the load, in the order met (also those
    // of a header the cache replays), for the engine's one line at the end;
    // no progress text per top file; a fault line each, with the file that
    // included it first.
    put("mi/h/h.h", "#include <vector>\n#include \"gone.h\"\n");
    put("mi/s/a.cpp", "#include <string>\n#include <string>\n#include \"h.h\"\n");
    put("mi/s/b.cpp", "#include \"h.h\"\n#include <map>\n");
    for (const char *options : {"", "C"}) {
        FaultDir faults;
        Load load;
        set_vizo_source_path((at("mi/h") + ";").c_str());
        load.run({at("mi/s")}, options);
        for (const std::string &t : load.texts)
            EXPECT_EQ(t.find("failed to open"), std::string::npos) << t;
        std::set<std::string> names(load.parser.not_found.begin(), load.parser.not_found.end());
        EXPECT_EQ(names, (std::set<std::string>{"string", "vector", "gone.h", "map"})) << options;
        EXPECT_EQ(load.parser.not_found.size(), 4u) << options;
        EXPECT_NE(faults.log().find("header gone.h not found (first included by " + at("mi/h/h.h") + "): not read"),
                  std::string::npos)
            << faults.log();
    }
}

TEST_F(SymBuild, EachDirectoryFindsItsOwnHeaderOfACommonName)
{
    // A load remembers what an include name found per search path, and the
    // directory being read is on that path: two directories' "local.h" are
    // two headers, whichever directory is read first.
    put("sd/a/local.h", "class FromA { int a; };\n");
    put("sd/a/a.cpp", "#include \"local.h\"\nFromA a;\n");
    put("sd/b/local.h", "class FromB { int b; };\n");
    put("sd/b/b.cpp", "#include \"local.h\"\nFromB b;\n");
    for (const char *options : {"", "C"})
        for (bool a_first : {true, false}) {
            Load load;
            load.run(a_first ? std::vector<std::string>{at("sd/a"), at("sd/b")}
                             : std::vector<std::string>{at("sd/b"), at("sd/a")},
                     options);
            for (const char *name : {"FromA", "FromB"}) {
                Class *c = load.cls(name);
                ASSERT_NE(c, nullptr) << name << " options " << options << " a first " << a_first;
                EXPECT_EQ(where(c->definition), "local.h:1") << name;
            }
        }
}

TEST_F(SymBuild, ADirectoryListedAgainIsReadOnce)
{
    // A tree's folder listed after one of its subfolders, or written
    // another way, holds nothing new: each file is parsed once, and the
    // database is the one of each folder listed once.
    put("rd/top.h", "#ifndef TOP_H\n#define TOP_H\nclass Top { public: void f(); };\n#endif\n");
    put("rd/top.cpp", "#include \"top.h\"\nvoid Top::f() { }\n");
    put("rd/sub/leaf.cpp", "#include \"../top.h\"\nclass Leaf : public Top { };\nvoid g() { Top t; t.f(); }\n");
    auto parses = [](const Load &load, const std::string &file) {
        return std::count(load.texts.begin(), load.texts.end(), " parsing " + file);
    };
    std::string once;
    {
        Load load("cpp;h;");
        load.run({at("rd"), at("rd/sub")}, "C");
        once = database_table(load.builder, at("rd") + "/");
        EXPECT_NE(once.find("class Leaf"), std::string::npos) << once;
    }
    for (const std::vector<std::string> &dirs :
         {std::vector<std::string>{at("rd"), at("rd/sub"), at("rd")},
          std::vector<std::string>{at("rd"), at("rd/sub"), at("rd/sub/.."), at("rd/sub/")}})
        for (const char *options : {"", "C"}) {
            Load load("cpp;h;");
            load.run(dirs, options);
            std::string what = dirs.back() + " options " + options;
            EXPECT_EQ(parses(load, at("rd") + "/top.cpp"), 1) << what;
            EXPECT_EQ(parses(load, at("rd") + "/top.h"), 1) << what;
            EXPECT_EQ(parses(load, at("rd/sub") + "/leaf.cpp"), 1) << what;
            EXPECT_EQ(database_table(load.builder, at("rd") + "/"), once) << what;
        }
}

TEST_F(SymBuild, ADirectorysOwnHeadersLeaveTheCacheWithTheDirectory)
{
    // Once the load has read a directory's top files, the readings of the
    // headers beside them go: a later directory's file that includes one
    // by the same path ("sub/local.h" from the directory above) reads it
    // again, and the database is the uncached load's. A directory on the
    // search path keeps its headers' readings, which any later file finds.
    put("lv/sub/local.h", "#define MAKE(n) void n##_made() { }\nclass Local { public: void f(); };\n");
    put("lv/sub/one.cpp", "#include \"local.h\"\nMAKE(one)\n");
    put("lv/sub/two.cpp", "#include \"local.h\"\nvoid Local::f() { }\n");
    put("lv/inc/shared.h", "class Shared { int s; };\n");
    put("lv/inc/i.cpp", "#include \"shared.h\"\nint i;\n");
    put("lv/top.cpp", "#include \"sub/local.h\"\n#include \"shared.h\"\nMAKE(top)\nShared s;\n");
    auto count = [](const Load &load, const std::string &text) {
        return std::count(load.texts.begin(), load.texts.end(), text);
    };
    std::string tables[2];
    for (int cached = 0; cached < 2; ++cached) {
        Load load;
        set_vizo_source_path((at("lv/inc") + ";").c_str());
        load.run({at("lv/sub"), at("lv/inc"), at("lv")}, cached ? "vCf" : "v");
        tables[cached] = database_table(load.builder, at("lv") + "/");
        if (!cached)
            continue;
        // Read in sub/, replayed for its other file, read again for top.cpp.
        EXPECT_EQ(count(load, "   parsing include " + at("lv/sub/local.h")), 2);
        EXPECT_EQ(count(load, "   reinserting local.h"), 1);
        EXPECT_EQ(count(load, "   reinserting sub/local.h"), 0);
        // Read for i.cpp, replayed for top.cpp.
        EXPECT_EQ(count(load, "   parsing include " + at("lv/inc/shared.h")), 1);
        EXPECT_EQ(count(load, "   reinserting shared.h"), 1);
    }
    EXPECT_NE(tables[0].find("top_made"), std::string::npos) << tables[0];
    EXPECT_EQ(tables[1], tables[0]);
}

// The table with what it leaves out that a top file read again changes:
// each function's module and the copies another module's definition made.
std::string table_with_modules(SymBuilder &b, const std::string &root)
{
    std::string out = database_table(b, root);
    std::vector<std::string> rows;
    auto module = [&](const Function *f) {
        return f->module ? static_cast<Module *>(f->module)->name.substr(root.size()) : std::string("-");
    };
    b.functions()->walk([&](Function *f) {
        std::string r = "module of " + f->full_um_name() + ": " + module(f);
        for (Function *c = f->next_copy(); c; c = c->next_copy())
            r += " copy " + module(c) + " " + where(c->implementation) + " calls " + std::to_string(c->calls().size());
        rows.push_back(r);
    });
    return out + sorted_lines(rows);
}

// A load of `dirs` under `root` without and with the header cache, along
// the source path of root's "h" and then `second`: both databases, and
// the cached load's progress texts.
struct TwoLoads {
    std::string tables[2];
    std::vector<std::string> texts;
    std::string said() const
    {
        std::string all;
        for (const std::string &t : texts)
            all += t + "\n";
        return all;
    }
    // The readings of a header as an include in the cached load.
    long reads(const std::string &path) const
    {
        return std::count(texts.begin(), texts.end(), "   parsing include " + path);
    }
};

TwoLoads load_twice(const std::vector<std::string> &dirs, const std::string &root, const char *second)
{
    TwoLoads both;
    for (int cached = 0; cached < 2; ++cached) {
        Load load("cpp;h;");
        set_vizo_source_path((root + "/h;" + root + "/" + second + ";").c_str());
        load.run(dirs, cached ? "Cv" : "v");
        both.tables[cached] = table_with_modules(load.builder, root + "/");
        if (cached)
            both.texts = load.texts;
    }
    return both;
}

TEST_F(SymBuild, AHeaderReadAsAnIncludeFirstIsRecordedAsATopFileFromItsLog)
{
    // A header that an earlier directory's file included is a top file of
    // its own in a later directory ("p"). Where reading it there would
    // make the calls its first recording made, its log makes them instead
    // of a parse; elsewhere it is read. Either way the database is the one
    // of a load reading every header again.
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> files;
        bool from_log;
    } cases[] = {
        {"out-of-class definitions with calls, a free inline function, macros, enumerators, constants",
         {{"h/base.h", "#ifndef BASE_H\n#define BASE_H\nclass Base { public: int base(); };\n#endif\n"},
          {"p/m.h", "#ifndef M_H\n#define M_H\n#include \"base.h\"\n"
                    "class M : public Base { public: int f() const; int g(); enum Kind { K1, K2 }; };\n"
                    "inline int M::f() const { return g() + base(); }\n"
                    "inline int twice(int x) { return x * 2; }\nconst int LIMIT = 3;\n#define M_TOP 1\n#endif\n"},
          {"a/a.cpp", "#include \"m.h\"\nint use() { M m; return m.f() + twice(1); }\n"},
          {"b/b.cpp", "#include \"m.h\"\nint more() { return twice(2); }\n"}},
         true},
        {"entries and tests run together before an include: the include is still met",
         {{"h/x.h", "#ifndef X_H\n#define X_H\nclass X { public: int x(); };\n#endif\n"},
          {"p/r.h", "#ifndef R_H\n#define R_H\n#if defined(R_A) || defined(R_B) || defined(R_C)\n#endif\n"
                    "class R1;\nclass R2;\nclass R3;\nclass R4;\n#include \"x.h\"\n"
                    "inline int r() { X v; return v.x(); }\n#endif\n"},
          {"a/a.cpp", "#include \"r.h\"\nint a() { return r(); }\n"}},
         true},
        {"a syntax error in the header's own text, an includer after its turn",
         {{"p/e.h", "#include \"d.h\"\nint broken = ;\ninline int ok() { return d(1); }\n"},
          {"h/d.h", "int d(int);\n"},
          {"a/a.cpp", "#include \"e.h\"\nint a() { return ok(); }\n"},
          {"q/q.cpp", "#include \"e.h\"\nint q() { return ok(); }\n"}},
         true},
        {"a name its includer had made a typedef",
         {{"p/k.h", "Count n(Count c);\nclass K { public: Count c; };\n"},
          {"a/a.cpp", "typedef int Count;\n#include \"k.h\"\n"}},
         false},
        {"a name before \"::\" that a later file makes a namespace",
         {{"p/n.h", "int n();\ninline int call() { return Later::f() + n(); }\n"},
          {"a/a.cpp", "#include \"n.h\"\n"},
          {"b/b.cpp", "namespace Later { int f(); }\nint b() { return Later::f(); }\n"}},
         false},
        {"unnamed classes",
         {{"p/u.h", "typedef struct { int x; } Pt;\nstruct { int on; } flags;\n"},
          {"a/a.cpp", "#include \"u.h\"\nint a;\n"}},
         false},
        {"a global object its includer declared, used in a body",
         {{"p/g.h", "inline void say() { lg.put(); }\n"},
          {"a/a.cpp", "class Log { public: void put(); };\nLog lg;\n#include \"g.h\"\n"}},
         false},
        {"a callee a later file declares, whose return type a call reads on from",
         {{"p/c.h", "class R { public: int r(); };\ninline int c() { return later().r(); }\n"},
          {"a/a.cpp", "#include \"c.h\"\n"},
          {"b/b.cpp", "#include \"c.h\"\nR later();\n"}},
         false},
        {"a data member's type a body's call reads on from",
         {{"p/d.h", "class B { public: int base(); };\nclass D { public: B *b; int f(); };\n"
                    "inline int D::f() { return b->base(); }\n"},
          {"a/a.cpp", "#include \"d.h\"\n"}},
         false},
        {"a header included inside a namespace",
         {{"p/w.h", "inline int w() { return 1; }\n"},
          {"a/a.cpp", "namespace W {\n#include \"w.h\"\n}\n"}},
         false},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string root = "t" + std::to_string(n++);
        std::vector<std::string> dirs = put_all(root, c.files);
        std::string tables[2];
        for (int cached = 0; cached < 2; ++cached) {
            Load load("cpp;h;");
            set_vizo_source_path((at(root + "/h") + ";" + at(root + "/p") + ";").c_str());
            load.run(dirs, cached ? "Cv" : "v");
            tables[cached] = table_with_modules(load.builder, at(root) + "/");
            if (cached) {
                std::string header;
                for (const auto &f : c.files)
                    if (!strncmp(f.first, "p/", 2))
                        header = f.first;
                bool logged = std::any_of(load.texts.begin(), load.texts.end(), [&](const std::string &t) {
                    return t.find(at(root + "/" + header) + " recorded from its reading as an include") !=
                           std::string::npos;
                });
                EXPECT_EQ(logged, c.from_log) << c.what;
                EXPECT_EQ(load.builder.top_logs(), 0u) << c.what;  // none kept past the load
            }
        }
        EXPECT_NE(tables[0].find("module p/"), std::string::npos) << c.what << "\n" << tables[0];
        EXPECT_EQ(tables[1], tables[0]) << c.what;
    }
}

TEST_F(SymBuild, AHeaderThatFailedAtItsTurnIsRecordedAgainFromItsLog)
{
    // A header with a syntax error of its own, recorded as an include first
    // ("a") and then at its turn as a top file ("p"), from the log of that
    // reading or read where the log does not fit there, is recorded again
    // by its next includer ("q"). Where reading it there would make the
    // calls of that log, the log makes them, and neither the header nor a
    // header including it is read for it; elsewhere both are read. Either
    // way the database is the one of a load reading every header again.
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> files;
        int reads;          // of p/e.h as an include, in the cached load
        int includer_reads;  // of h/i.h, where there is one
        bool turn_from_log = true;
    } cases[] = {
        {"included by the next includer itself",
         {{"p/e.h", "#include \"d.h\"\nint broken = ;\ninline int ok() { return d(1); }\n"},
          {"h/d.h", "int d(int);\n"},
          {"a/a.cpp", "#include \"e.h\"\nint a() { return ok(); }\n"},
          {"q/q.cpp", "#include \"e.h\"\nint q() { return ok(); }\n"}},
         1, 0},
        {"included by a header the next includer includes",
         {{"p/e.h", "#include \"d.h\"\nint broken = ;\ninline int ok() { return d(1); }\n#define E_DONE 1\n"},
          {"h/d.h", "int d(int);\n"},
          {"h/i.h", "#ifndef I_H\n#define I_H\n#include \"e.h\"\ninline int i() { return ok() + E_DONE; }\n#endif\n"},
          {"a/a.cpp", "#include \"i.h\"\nint a() { return i(); }\n"},
          {"q/q.cpp", "#include \"i.h\"\nint q() { return i(); }\n"}},
         1, 1},
        {"a typedef a header replayed before it in the same check enters",
         {{"p/e.h", "#include \"t.h\"\nCount n(Count c);\nint broken = ;\n"},
          {"h/t.h", "#ifndef T_H\n#define T_H\ntypedef int Count;\n#endif\n"},
          {"h/i.h", "#ifndef I_H\n#define I_H\n#include \"t.h\"\n#include \"e.h\"\n#endif\n"},
          {"a/a.cpp", "#include \"i.h\"\n"},
          {"q/q.cpp", "#include \"i.h\"\n"}},
         1, 1},
        {"read at its turn, where its first includer had made a name a typedef, as the next one did",
         {{"p/e.h", "Count n(Count c);\nint broken = ;\ninline int twice(Count c) { return n(c) * 2; }\n"},
          {"a/a.cpp", "typedef int Count;\n#include \"e.h\"\n"},
          {"q/q.cpp", "typedef int Count;\n#include \"e.h\"\n"}},
         1, 0, false},
        {"a name the next includer made a typedef",
         {{"p/e.h", "Count n(Count c);\nint broken = ;\n"},
          {"a/a.cpp", "#include \"e.h\"\n"},
          {"q/q.cpp", "typedef int Count;\n#include \"e.h\"\n"}},
         2, 0},
        {"a name before \"::\" that a file between made a namespace",
         {{"p/e.h", "int n();\nint broken = ;\ninline int call() { return Later::f() + n(); }\n"},
          {"a/a.cpp", "#include \"e.h\"\n"},
          {"pn/b.cpp", "namespace Later { int f(); }\nint b() { return Later::f(); }\n"},
          {"q/q.cpp", "#include \"e.h\"\n"}},
         2, 0},
        {"through a header whose includer made one of its names a typedef",
         {{"p/e.h", "Count n(Count c);\nint broken = ;\n"},
          {"h/i.h", "#ifndef I_H\n#define I_H\n#include \"e.h\"\n#endif\n"},
          {"a/a.cpp", "#include \"i.h\"\n"},
          {"q/q.cpp", "typedef int Count;\n#include \"i.h\"\n"}},
         2, 2},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string root = "tr" + std::to_string(n++);
        TwoLoads both = load_twice(put_all(root, c.files), at(root), "p");
        std::string said = both.said();
        EXPECT_EQ(said.find(at(root + "/p/e.h") + " recorded from its reading as an include") != std::string::npos,
                  c.turn_from_log)
            << c.what << "\n" << said;
        EXPECT_EQ(both.reads(at(root + "/p/e.h")), c.reads) << c.what << "\n" << said;
        EXPECT_EQ(both.reads(at(root + "/h/i.h")), c.includer_reads) << c.what << "\n" << said;
        EXPECT_NE(both.tables[0].find("module q/"), std::string::npos) << c.what << "\n" << both.tables[0];
        EXPECT_EQ(both.tables[1], both.tables[0]) << c.what;
    }
}

TEST_F(SymBuild, AHeaderReadAsATopFileFirstReplaysForItsLaterIncluders)
{
    // A header a directory lists before the files that include it ("a"
    // comes before "b") is read as a top file first. That reading is kept:
    // a later includer replays it where its tests hold, and reads it where
    // they do not. One that failed is recorded again by its next includer,
    // from the builder's log of that reading where it replays there of the
    // very kinds, else read. Either way the database is the one of a load
    // reading every header again.
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> files;
        const char *header;
        int reads;  // of the header as an include, in the cached load
    } cases[] = {
        {"a guarded header with a class, a macro, an inline body and an include of its own",
         {{"h/base.h", "#ifndef BASE_H\n#define BASE_H\nclass Base { public: int base(); };\n#endif\n"},
          {"a/k.h", "#ifndef K_H\n#define K_H\n#include \"base.h\"\n#define K_LIMIT 4\n"
                    "class K : public Base { public: int f(); };\ninline int twice(int x) { return x * 2; }\n#endif\n"},
          {"b/b.cpp", "#include \"k.h\"\nint use() { K k; return k.f() + k.base() + twice(K_LIMIT); }\n"},
          {"c/c.cpp", "#include \"k.h\"\nint more() { return twice(2); }\n"}},
         "a/k.h", 0},
        {"a global object of a class, used in a later body",
         {{"a/g.h", "class Log { public: void put(); };\nextern Log lg;\n"},
          {"b/b.cpp", "#include \"g.h\"\nvoid say() { lg.put(); }\n"}},
         "a/g.h", 0},
        {"a macro the header tests, which its includer defines",
         {{"a/m.h", "#ifdef WIDE\n#define MAKE(n) void n##_wide() { }\n#else\n#define MAKE(n) void n##_narrow() { }\n#endif\n"},
          {"b/b.cpp", "#define WIDE\n#include \"m.h\"\nMAKE(b)\n"}},
         "a/m.h", 1},
        {"a syntax error in the header's own text: recorded again from the log of its reading",
         {{"a/e.h", "int broken = ;\nint ok(int);\ninline int twice(int x) { return ok(x) * 2; }\n"},
          {"b/b.cpp", "#include \"e.h\"\nint b() { return ok(1); }\n"}},
         "a/e.h", 0},
        {"a syntax error in the header's own text, a name its includer made a typedef",
         {{"a/e.h", "Count ok(Count c);\nint broken = ;\n"},
          {"b/b.cpp", "typedef int Count;\n#include \"e.h\"\nint b() { return ok(1); }\n"}},
         "a/e.h", 1},
        {"a source read as a top file, included later",
         {{"a/s.cpp", "inline int s() { return 1; }\n"},
          {"b/b.cpp", "#include \"s.cpp\"\nint b() { return s(); }\n"}},
         "a/s.cpp", 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string root = "tf" + std::to_string(n++);
        TwoLoads both = load_twice(put_all(root, c.files), at(root), "a");
        EXPECT_EQ(both.reads(at(root + "/" + c.header)), c.reads) << c.what << "\n" << both.said();
        EXPECT_NE(both.tables[0].find("module b/"), std::string::npos) << c.what << "\n" << both.tables[0];
        EXPECT_EQ(both.tables[1], both.tables[0]) << c.what;
        if (!strcmp(c.header, "a/m.h")) {
            EXPECT_NE(both.tables[1].find("b_wide"), std::string::npos) << both.tables[1];
        }
    }
}

TEST_F(SymBuild, ALoneGuardOfItsOwnNameReplaysWhereTheNameIsThatMacroAlready)
{
    // "#ifndef ENTRY" / "#define ENTRY" / "#endif" reads alike where ENTRY
    // is unknown and where it is a macro of that very body: the header
    // read where it was unknown replays for an includer that defined it
    // so, as does a guard over a block of whole declarations that enters
    // no name but its macro. A test the side before an "&&" decided is no
    // dependency. Other surroundings read the header again, and so does a
    // block entering a class the includer lacks. Either way the database
    // is the one of a load reading every header again.
    const std::pair<const char *, const char *> headers[] = {
        {"h/guard.h", "#if defined(NEVER_SET) && !defined(ENTRY)\ntypedef int Never;\n#endif\n"
                      "#ifndef ENTRY\n#define ENTRY\n#endif\n"
                      "class Guarded { public: int f(int); };\n"},
        {"h/wider.h", "#ifndef WIDE\n#define WIDE\nextern \"C\" { }\n#endif\nclass Wide { public: int w(); };\n"},
        {"h/typed.h", "#ifndef TYPED\n#define TYPED\nclass Inside { };\n#endif\nclass Typed { public: int t(); };\n"},
        {"h/both.h", "#define LEFT_SET\n#if defined(LEFT_SET) && defined(RIGHT)\nclass Both { public: int b(); };\n#endif\n"},
        {"h/tested.h", "#ifdef TWICE\n#endif\n#ifndef TWICE\n#define TWICE\n#endif\n"
                       "class Twice { public: int t(); };\n"},
        {"a/first.cpp", "#include \"guard.h\"\n#include \"wider.h\"\n#include \"typed.h\"\n#include \"tested.h\"\n"
                        "#include \"both.h\"\nint first;\n"},
    };
    struct Case {
        const char *what, *includer, *header;
        int reads;  // of the header as an include, in the cached load
    } cases[] = {
        {"the same empty body", "#define ENTRY\n#include \"guard.h\"\nint h() { Guarded x; return x.f(1); }\n",
         "guard.h", 1},
        {"the same body, other blanks after it", "#define ENTRY   \n#include \"guard.h\"\nint h() { Guarded x; return x.f(1); }\n",
         "guard.h", 1},
        {"another body", "#define ENTRY int\n#include \"guard.h\"\nint h() { Guarded x; return x.f(1); }\n",
         "guard.h", 2},
        {"a macro with parameters", "#define ENTRY(x)\n#include \"guard.h\"\nint h() { Guarded x; return x.f(1); }\n",
         "guard.h", 2},
        {"the side before the \"&&\" true now", "#define NEVER_SET\n#define ENTRY\n#include \"guard.h\"\nNever n;\n",
         "guard.h", 2},
        {"a guard over a block entering nothing", "#define WIDE\n#include \"wider.h\"\nint v() { Wide x; return x.w(); }\n",
         "wider.h", 1},
        {"a guard over a class the includer lacks", "#define TYPED\n#include \"typed.h\"\nint v() { Typed x; return x.t(); }\n",
         "typed.h", 2},
        {"the side after an \"&&\" the side before did not decide", "#define RIGHT\n#include \"both.h\"\nint v() { Both x; return x.b(); }\n",
         "both.h", 2},
        {"a name the header tested before its guard", "#define TWICE\n#include \"tested.h\"\nint v() { Twice x; return x.t(); }\n",
         "tested.h", 2},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string root = "lg" + std::to_string(n++);
        std::vector<std::pair<const char *, const char *>> files(std::begin(headers), std::end(headers));
        files.push_back({"b/second.cpp", c.includer});
        std::vector<std::string> dirs = put_all(root, files);
        std::string tables[2];
        for (int cached = 0; cached < 2; ++cached) {
            Load load("cpp;h;");
            set_vizo_source_path((at(root + "/h") + ";").c_str());
            load.run(dirs, cached ? "Cv" : "v");
            tables[cached] = table_with_modules(load.builder, at(root) + "/");
            if (cached) {
                EXPECT_EQ(std::count(load.texts.begin(), load.texts.end(),
                                     "   parsing include " + at(root + "/h/" + c.header)),
                          c.reads)
                    << c.what;
            }
        }
        EXPECT_NE(tables[0].find("module b/"), std::string::npos) << c.what << "\n" << tables[0];
        EXPECT_EQ(tables[1], tables[0]) << c.what;
    }
}

TEST(SymParseSettings, ExtensionPatternsLoseTheirDotsAndStars)
{
    // Only ";"-ended items count; leading "." and "*" go.
    struct {
        const char *payload;
        std::vector<std::string> items;
    } cases[] = {
        {"*.cc;*.C;cpp;", {"cc", "C", "cpp"}},
        {"*.cc;*.C", {"cc"}},
        {"*.*;.h;", {"", "h"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        std::unique_ptr<StrList> list(extension_list(c.payload));
        std::vector<std::string> got;
        for (const char *i = list->first_string(); i; i = list->next_string())
            got.emplace_back(i);
        EXPECT_EQ(got, c.items) << c.payload;
    }
}

TEST_F(SymBuild, ProgressTextsAreSentUnchanged)
{
    put("pc%d/m.cpp", "int m;\n");
    Load load;
    load.run({at("pc%d")});
    EXPECT_TRUE(load.said(" parsing " + at("pc%d/m.cpp")));
}

// The database as a table: every module, class and function of a load
// with positions, bases, flags and calls, sorted by name.
std::string table(SymBuilder &b)
{
    std::vector<std::string> rows;
    for (Module *m : b.modules()->modules()) {
        std::string r = "module " + base(m->name) + ":";
        for (SourceFile *f : m->files)
            r += " " + base(f->name);
        rows.push_back(r);
    }
    b.classes()->walk([&](Class *c) {
        if (c == b.classes()->global_class)
            return;
        std::string r = "class " + c->name + " " + where(c->definition);
        for (const BaseClass &base_class : c->bases)
            r += " : " + base_class.name + "/" + std::to_string(base_class.protection);
        rows.push_back(r);
    });
    b.functions()->walk([&](Function *f) {
        std::string r = "function " + f->full_um_name() + " in " + (f->cls ? f->cls->name : "-") + " decl " +
                        where(f->declaration) + " def " + where(f->implementation);
        if (f->flags & FN_VIRTUAL)
            r += " virtual";
        for (const std::string &c : calls(f))
            r += " -> " + c;
        rows.push_back(r);
    });
    return sorted_lines(rows);
}

// A load that replays headers from the symbol cache writes the database a
// load reading every header again writes, row for row. Each case is a form
// whose replay once differed; its top files come in name order.
TEST_F(SymBuild, ACachedLoadWritesTheUncachedDatabase)
{
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> files;
        const char *sources = "cpp;cc;c;";  // headers too: a header is a top file of its own
        const char *holds = "module";          // a row both databases hold
    } cases[] = {
        {"a header's #undef and redefinition",
         {{"h/m.h", "#define MAKE(n) void n() { }\n#undef MAKE\n#define MAKE(n) void n##_made() { }\n"},
          {"a.cpp", "#include \"m.h\"\nint a;\n"},
          {"b.cpp", "#include \"m.h\"\nMAKE(x)\n"}}},
        {"a header tests what its includer defined",
         {{"h/cfg.h", "#if defined(BIG)\n#define MAKE(n) void n##_big() { }\n#else\n"
                      "#define MAKE(n) void n##_small() { }\n#endif\n"},
          {"a.cpp", "#include \"cfg.h\"\nMAKE(a)\n"},
          {"b.cpp", "#define BIG 1\n#include \"cfg.h\"\nMAKE(b)\n"}}},
        {"one name finds another header from another directory",
         {{"a/a.cpp", "#include \"local.h\"\nMAKE(f)\n"},
          {"a/local.h", "#define MAKE(n) void n##_a() { }\n"},
          {"b/b.cpp", "#include \"local.h\"\nMAKE(f)\n"},
          {"b/local.h", "#define MAKE(n) void n##_b() { }\n"}}},
        {"a header's include found nowhere at first, then in the top file's directory",
         {{"h/h.h", "#include \"opt.h\"\n"},
          {"a/a.cpp", "#include \"h.h\"\nint a;\n"},
          {"b/b.cpp", "#include \"h.h\"\nMAKE(made)\n"},
          {"b/opt.h", "#define MAKE(n) void n() { }\n"}}},
        {"a header's global object of a class type",
         {{"h/obj.h", "class Log { public: void line(); };\nextern Log log_it;\n"},
          {"a.cpp", "#include \"obj.h\"\nvoid Log::line() { }\n"},
          {"b.cpp", "#include \"obj.h\"\nvoid line() { }\nvoid use() { log_it.line(); }\n"}}},
        {"a table file read inside a body is read again inside another",
         {{"h/list.def", "ITEM(first)\nITEM(second)\n"},
          {"h/decl.h", "void first();\nvoid second();\n"},
          {"a.cpp", "#include \"decl.h\"\n#define ITEM(x) x();\nvoid fa() {\n#include \"list.def\"\n}\n"},
          {"b.cpp", "#include \"decl.h\"\n#define ITEM(x) x();\nvoid fb() {\n#include \"list.def\"\n}\n"}}},
        {"a header whose parse fails",
         {{"h/bad.h", "#include \"deep.h\"\nint broken = ;\ninline int after() { return deep(2); }\n"
                      "enum Unit { METRE };\ntypedef int Size;\n"},
          {"h/deep.h", "int deep(int);\n"},
          {"a.cpp", "#include \"bad.h\"\nSize deep(int x) { return x; }\n"},
          {"b.cpp", "#include \"bad.h\"\nSize b() { return after(); }\n"}}},
        {"a header's forward declaration and base, its includers knowing the classes or not",
         {{"h/view.h", "class Doc;\nclass View : public Widget { public: Doc *doc; void show() { doc->draw(); } };\n"
                       "View *the_view;\n"},
          {"a.cpp", "class Doc { public: void draw(); };\nclass Widget { };\n#include \"view.h\"\n"
                    "void Doc::draw() { }\n"},
          {"b.cpp", "#include \"view.h\"\nvoid use() { the_view->show(); }\n"},
          {"c.cpp", "class Doc { public: void draw(); };\n#include \"view.h\"\nvoid more() { View v; v.show(); }\n"}}},
        {"a header ending inside a declaration, included by a header that is a top file too",
         {{"h/end.h", "int e;\nEND_DECLS\n"},
          {"p/a.cpp", "#include \"m.h\"\nint a() { return mf(); }\n"},
          {"p/m.h", "#define M_H 1\n#include \"end.h\"\nnamespace N { int n; }\ninline int mf() { return 1; }\n"},
          {"p/x.h", "#include \"m.h\"\nint x() { return mf(); }\n"}},
         "cpp;cc;c;h;"},
        {"a header's typedef of a name its includer had declared already",
         {{"h/one.h", "class One { public: typedef int Ptr; };\n"},
          {"h/two.h", "#ifdef BIG\nint big();\n#endif\nclass Two { public: typedef int Ptr; };\n"},
          {"a/a.cpp", "#include \"two.h\"\nint a(Ptr p) { return p; }\n"},
          {"b/b.cpp", "#include \"one.h\"\n#define BIG 1\n#include \"two.h\"\nint b(Ptr p) { return p; }\n"},
          {"c/c.cpp", "#define BIG 1\n#include \"two.h\"\nint c(int x, Two::Ptr p) { return x; }\n"}}},
        {"a header's typedef and alias replayed where its includer had not declared them",
         {{"h/size.h", "typedef int Size;\nusing Count = long;\nint take(Size s, size_t n);\n"},
          {"a.cpp", "typedef unsigned long size_t;\ntypedef int Size;\nusing Count = long;\n"
                    "#include \"size.h\"\nint a;\n"},
          {"b.cpp", "#include \"size.h\"\nclass B { public: Size keep(Size v, Count c); };\n"
                    "Size B::keep(Size v, Count c) { Size * p = 0; Count (q); return take(v, c); }\n"
                    "Size (*table)[2];\nCount counts[] = {1};\n"}},
         "cpp;cc;c;",
         "function B::keep(Size v,Count c) in B ret Size"},
        {"a failing header inside its includer's 'extern \"C\"' block",
         {{"h/bad.h", "int broken __attr ((1))\n"},
          {"h/ec.h", "extern \"C\" {\n#include \"bad.h\"\ntypedef struct { int nid; } Curve;\n"
                     "int curve_count(Curve *c);\n}\nint after_block();\n"},
          {"a.cpp", "#include \"bad.h\"\nint a;\n"},
          {"b.cpp", "#include \"ec.h\"\nint b(Curve *c) { return curve_count(c); }\n"}},
         "cpp;cc;c;",
         "function curve_count(Curve *c) in [Global] ret int 0 decl h/ec.h:4 def - <- b(Curve *c)@b.cpp:2\n"},
        {"a failing header in nested linkage blocks, a header closing its includer's block",
         {{"h/bad.h", "int broken __attr ((1))\n"},
          {"h/end.h", "}\n"},
          {"a.cpp", "#include \"bad.h\"\nint a;\n"},
          {"b.cpp", "extern \"C\" {\nextern \"C++\" {\n#include \"bad.h\"\nint inner();\n}\nint mid();\n"
                    "#include \"end.h\"\nint outer() { return inner() + mid(); }\n"}},
         "cpp;cc;c;",
         "decl - def b.cpp:8 -> inner()@b.cpp:8 -> mid()@b.cpp:8\n"},
        {"a typedef naming an unnamed class in a header read again, an unnamed class after it",
         {{"h/pair.h", "typedef struct { int x; } Pair;\nstruct { int on; } flags;\n"},
          {"a.cpp", "#include \"pair.h\"\nint a;\n"},
          {"b.cpp", "#include \"pair.h\"\nstruct { int y; } one;\nPair p;\n"}},
         "cpp;cc;c;",
         "class [Anonymous2] b.cpp:2"},
        {"inline bodies in a header read again add no calls",
         {{"h/in.h", "#include \"deep.h\"\ninline int twice(int x) { return deep(x) * 2; }\n"
                     "enum Mode { OFF };\n#define LEVEL 2\n"},
          {"h/deep.h", "int deep(int);\nclass Deep { public: int v() { return deep(1); } };\n"},
          {"a.cpp", "#include \"in.h\"\nint deep(int x) { return twice(x); }\n"},
          {"b.cpp", "#include \"in.h\"\nint b() { return twice(LEVEL); }\n"}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string root = "c" + std::to_string(n++);
        std::vector<std::string> dirs = put_all(root, c.files);
        std::string tables[2];
        for (int cached = 0; cached < 2; ++cached) {
            Load load(c.sources);
            set_vizo_source_path((at(root + "/h") + ";").c_str());
            load.run(dirs, cached ? "C" : "");
            tables[cached] = database_table(load.builder, at(root) + "/");
        }
        EXPECT_NE(tables[0].find(c.holds), std::string::npos) << c.what << "\n" << tables[0];
        EXPECT_EQ(tables[1], tables[0]) << c.what;
    }
}

// A project named from the working directory (a project file's or a
// script's relative entries) loads as it does by its absolute paths: each
// file under one name, the shared header parsed once and replayed, the
// source path the engine was given kept as it was.
TEST_F(SymBuild, ARelativeLoadWritesTheAbsoluteLoadsDatabase)
{
    put("p/inc/shared.h", kShared);
    put("p/a/one.cpp", "#include \"shared.h\"\nvoid f() { }\nvoid Holder::h() { g(); }\n");
    put("p/b/two.cpp", "#include \"shared.h\"\nvoid use() { Holder k; f(); }\n");
    struct Form {
        const char *cwd;  // under the test's directory
        std::vector<std::string> dirs;
        const char *source_path;
    } forms[] = {
        {"", {at("p/a"), at("p/b")}, ""},  // the reference: absolute paths
        {"", {"p/a", "p/b"}, "p/inc"},
        {"p", {"./a", "b/"}, "./inc/"},
        {"p/a", {".", "../b"}, "../inc"},
        {"p/a", {"..//a", "../../p/b"}, "../../p/inc"},
    };
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    std::string reference;
    long reference_parses = 0;
    for (const Form &form : forms) {
        std::string what = std::string("from \"") + form.cwd + "\": " + form.dirs[0] + ", " + form.dirs[1];
        ASSERT_EQ(chdir(at(form.cwd).c_str()), 0);
        Load load;
        std::string path = *form.source_path ? form.source_path + std::string(";") : at("p/inc") + ";";
        set_vizo_source_path(path.c_str());
        load.run(form.dirs, "Cv");
        std::string given = vizo_source_path()->first_string();
        EXPECT_EQ(chdir(old), 0);
        std::string table = database_table(load.builder, at("p") + "/");
        long parses = std::count_if(load.texts.begin(), load.texts.end(), [](const std::string &t) {
            return t.find("parsing include") != std::string::npos;
        });
        EXPECT_EQ(given + ";", path) << what;
        if (reference.empty()) {
            reference = table;
            reference_parses = parses;
            // Parsed for the first top file, replayed for the second.
            EXPECT_EQ(parses, 1) << what;
            EXPECT_NE(reference.find("module a/one.cpp:"), std::string::npos) << reference;
            continue;
        }
        EXPECT_EQ(table, reference) << what;
        EXPECT_EQ(parses, reference_parses) << what;
        ASSERT_NE(load.builder.sources()->find(at("p/inc/shared.h")), nullptr) << what;
    }
}

TEST_F(SymBuild, ASecondLoadInOneProcessWritesTheSameDatabase)
{
    // The first file meets "tools::" before the second declares the
    // namespace: a second load must not know it from the first.
    put("ns/a.cpp", "class Holder { public: tools::Dir dir; int n; };\n");
    put("ns/b.cpp", "namespace tools { class Dir { }; }\n");
    std::string tables[2];
    for (std::string &t : tables) {
        Load load;
        load.run({at("ns")});
        t = database_table(load.builder, at("ns") + "/");
    }
    EXPECT_NE(tables[0].find("class Holder"), std::string::npos);
    EXPECT_EQ(tables[1], tables[0]);
}

TEST_F(SymBuild, CorpusTableMatchesItsGolden)
{
    for (const char *name : {"shapes.cpp", "shapes.h", "queue.c", "linkage.cpp"})
        put(std::string("corpus/") + name, slurp(celvane::test::sourcePath("navigator/engine/parser/tests/corpus") + "/" + name));
    Load load("cpp;c;", "c;");
    load.run({at("corpus")});
    std::string got = table(load.builder);
    std::string golden = celvane::test::sourcePath("navigator/engine/parser/tests/corpus") + "/database.table";
    if (getenv("CELVANE_REGOLD")) {
        std::ofstream(golden) << got;
        return;
    }
    EXPECT_EQ(got, slurp(golden));
}

TEST_F(SymBuild, ClassesAndMembersAgreeWithCtags)
{
    // Classes (file, line, bases) and data members (class, access, line) of
    // the corpus as the database holds them after a load, against
    // universal-ctags on the same tree. Unnamed structs are left out on both
    // sides: ctags invents names, the database takes the typedef's name.
    for (const char *name : {"shapes.cpp", "shapes.h", "queue.c", "linkage.cpp"})
        put(std::string("corpus/") + name, slurp(celvane::test::sourcePath("navigator/engine/parser/tests/corpus") + "/" + name));
    Load load("cpp;c;", "c;");
    load.run({at("corpus")});
    static const char *const access[] = {"public", "protected", "private"};
    std::set<std::string> db;
    load.builder.classes()->walk([&](Class *c) {
        if (c == load.builder.classes()->global_class || c->anonymous)
            return;
        std::vector<std::string> bases;
        for (const BaseClass &b : c->bases)
            bases.push_back(b.name);
        std::sort(bases.begin(), bases.end());
        std::string row = "class " + c->name + " " + where(c->definition);
        for (const std::string &b : bases)
            row += " " + b;
        db.insert(row);
        c->members.walk([&](MemberVariable *m) {
            db.insert("member " + c->name + "::" + m->name + " " + access[m->protection % 3] + " " + where(m->position));
        });
    });
    std::set<std::string> peer;
    std::string json = run("ctags -R --output-format=json --languages=C,C++ --language-force=C++ "
                           "--fields=+neKSia -o - " + at("corpus"));
    std::stringstream ss(json);
    std::string line;
    while (std::getline(ss, line)) {
        std::string kind = field(line, "kind"), name = field(line, "name"), scope = field(line, "scope");
        std::string at_line = base(field(line, "path")) + ":" + field(line, "line");
        if (name.rfind("__anon", 0) == 0 || scope.find("__anon") != std::string::npos)
            continue;
        if (kind == "class" || kind == "struct" || kind == "union") {
            std::string inherits = field(line, "inherits"), row = "class " + name + " " + at_line;
            std::vector<std::string> bases;
            std::stringstream bs(inherits);
            for (std::string b; std::getline(bs, b, ',');)
                bases.push_back(b);
            std::sort(bases.begin(), bases.end());
            for (const std::string &b : bases)
                row += " " + b;
            peer.insert(row);
        } else if (kind == "member" && !field(line, "access").empty()) {
            // A static member's definition outside its class ("int
            // Shape::count = 0;") is a second ctags entry without access; the
            // database keeps the member once, where its class declares it.
            peer.insert("member " + scope + "::" + name + " " + field(line, "access") + " " + at_line);
        }
    }
    EXPECT_EQ(db, peer);
}

}  // namespace
