// The data model against the real engine: the programming interface opens
// a small C++ project on kstrndb, headless (the toolkit's application
// context has no display), waits for the project-loaded trigger, reads
// the model through the interface records and the records' lazy lists,
// and closes the project so that the engine exits.
// (GoogleTest comes before the X headers, whose macros it would trip on.)
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <appdb/appdb.h>
#include "engine_project.h"
#include <link/client.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apddata.h>
#include <model/apdfunc.h>
#include <model/apdmemb.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdref.h>
#include <model/apdsrc.h>
#include <model/apdthrd.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdmod.h>
#include <model/apdsymb.h>
#include <model/apdi.h>
#include <model/apiclass.h>
#include <map>
#include <model/apifile.h>
#include <model/apifunc.h>
#include <model/apimemb.h>
#include <model/apimod.h>
#include <model/apifposn.h>
#include <model/apisymb.h>
#include <model/piotabs.h>
#include <navbase/fault.h>
#include <views/vnotifier.h>
#include <views/vstring.h>

#include <X11/Intrinsic.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using celvane::test::readFile;
using celvane::test::TempDir;

int opened = 0;


std::string text(const char *s) { return s ? s : ""; }

std::string hex(long long id) {
    char b[32];
    snprintf(b, sizeof b, "%llx", (unsigned long long)id);
    return b;
}

// "file:line" of a declaration position, the file by its full name.
std::string where(ApiFilePosn *p) {
    if (!p)
        return "-";
    ApiFile *f = p->file();
    return (f ? text(f->fullname()) : std::string("?")) + ":" + std::to_string(p->line());
}

// The qualified names of a function list.
std::set<std::string> functionNames(ApiFunctions *list) {
    std::set<std::string> out;
    for (int i = 0; list && i < list->count(); ++i) {
        ApiFunction *f = list->function(i);
        out.insert(text(f->name()));
        delete f;
    }
    return out;
}

// One line per function: qualified name, protection, position, the
// functions it calls and those that call it.
std::string describe(ApiFunction *f) {
    std::string s = text(f->name()) + " " + text(f->protection()) + " " + where(f->defn()) + " calls{";
    for (auto &n : functionNames(f->calls()))
        s += n + ",";
    s += "} callers{";
    for (auto &n : functionNames(f->callers()))
        s += n + ",";
    return s + "}";
}

std::set<std::string> describeAll(ApiFunctions *list) {
    std::set<std::string> out;
    for (int i = 0; list && i < list->count(); ++i) {
        ApiFunction *f = list->function(i);
        out.insert(describe(f));
        delete f;
    }
    return out;
}

std::set<std::string> symbolNames(ApiSymbols *list) {
    std::set<std::string> out;
    for (int i = 0; list && i < list->count(); ++i) {
        ApiSymbol *sym = list->symbol(i);
        out.insert(text(sym->name()) + " " + where(sym->defn()));
        delete sym;
    }
    return out;
}


// Every field of a symbol list: "<kind>:<name> for=<for_type>
// type=<symbol_type> at <file:line>", one per symbol, with the list's
// kind checked against each record's.
std::set<std::string> symbolRecords(ApdSymbols *list) {
    std::set<std::string> out;
    for (int i = 0; list && i < list->count(); ++i) {
        Sp<ApdSymbol> &h = list->symbol(i);
        EXPECT_TRUE(h) << "slot " << i << " bound by its query";
        EXPECT_EQ(h.type(), APD_SYMBOL);
        ApdSymbol *sym = h.operator->();
        EXPECT_EQ(sym->id(), h.id());
        std::string pos = "-";
        if (sym->file_known()) {
            Sp<ApdFilePosn> p = *sym->file();
            EXPECT_FALSE(p) << "a position is named by id until used";
            pos = text(p->file()->fullname()) + ":" + std::to_string(p->line());
        }
        out.insert(text(sym->name_text()) + " for=" + std::to_string(sym->for_type()) +
                   " type=" + std::to_string(sym->symbol_type()) + " at " + pos);
    }
    delete list;
    return out;
}

class ModelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char b[4096];
        old_ = getcwd(b, sizeof b) ? b : "/";
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        ApplicationDatabase::RegisterWithApi();
        api_ = new API("model e2e", (celvane::test::sourcePath("resource") + "/").c_str(), nullptr, nullptr);
        ASSERT_EQ(api_->ApiInitialise("model e2e", nullptr, [](const char *, const char *) {}, [](const char *) {}), 1);
        ASSERT_NE(ApplicationDatabase::ApplBase(), nullptr);
    }
    void TearDown() override {
        delete api_;
        if (chdir(old_.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
    }
    std::string faults() const { return readFile(dir_.file(navbase::kFaultLog)); }

    // Opens the fixture project through the programming interface and
    // waits for the engine's project-loaded trigger.
    void openFixture() {
        // The engine loads source directories, named by an "@" and a file
        // that lists them one a line: the project is the fixture directory.
        fixture_ = celvane::test::sourcePath("navigator/ui/appdb/tests/apdb_model_fixture");
        std::string list = dir_.write("project.dirs", fixture_ + "\n");
        std::string named = "@" + list;
        char *entries[] = {named.data(), nullptr};
        char *includes[] = {fixture_.data(), nullptr};
        std::string engine_dir = dirOf(celvane::test::program("kstrndb"));
        pending_ = pendingRequests();
        bool settings_pending = false;
        for (const char *r : {"set_ks_include_paths", "set_ks_macros", "set_ks_parsing", "set_ks_source_xtn",
                              "set_ks_clinkage_xtn"})
            settings_pending |= pending_.count(r) > 0;
        opened = 0;
        ASSERT_EQ(api_->OpenProject(fixture_.c_str(), engine_dir.c_str(), entries, includes, nullptr, nullptr, 1, 0,
                                    1, nullptr, 0, 0, nullptr, [] { ++opened; }),
                  1);
        EXPECT_EQ(api_->ProjectIsOpen(), 0);   // until the engine reports it loaded
        db_ = ApplicationDatabase::ApplBase();
        EXPECT_EQ(db_->last_load_result(), settings_pending ? 0 : 1);
        if (settings_pending) {   // the settings stopped the load: ask for it alone
            ASSERT_EQ(db_->vizo()->LoadDirectories(entries), 1);
        }
        ASSERT_TRUE(pump([] { return opened > 0; })) << faults();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(api_->ProjectIsOpen(), 1);
        EXPECT_EQ(db_->application_name(), fixture_);
    }
    // "<fixture>/<file>:<line>".
    std::string at(const char *file, int line) const { return fixture_ + "/" + file + ":" + std::to_string(line); }

    std::string fixture_;
    std::set<std::string> pending_;
    ApplicationDatabase *db_ = nullptr;
    TempDir dir_;
    std::string old_;
    API *api_ = nullptr;
};

TEST_F(ModelEndToEnd, OpenProjectReadTheModelAndClose) {
    ASSERT_NO_FATAL_FAILURE(openFixture());
    const std::string &fixture = fixture_;
    std::set<std::string> &pending = pending_;
    ApplicationDatabase *db = db_;

    // A bogus id binds to a placeholder of the handle's kind, with one
    // fault line, and later handles find it in the cache.
    Sp<ApdClass> bogus(0x7ffffff0LL, APD_CLASS);
    EXPECT_EQ(bogus->name(), nullptr);
    Sp<ApdClass> again(0x7ffffff0LL, APD_CLASS);
    EXPECT_EQ(again->name(), nullptr);
    std::string f = faults();
    size_t first = f.find("No pio for apd 15 with id 7ffffff0");
    EXPECT_NE(first, std::string::npos) << f;
    EXPECT_EQ(f.find("No pio for apd 15 with id 7ffffff0", first + 1), std::string::npos);

    // The lists: the fixture's class hierarchy (the engine answers it
    // whole); the other lists are empty while their handler is pending
    // (a failed request gives an empty collection).
    ApiClasses *classes = api_->GetClasses();
    ApiModules *modules = api_->GetModules();
    ApiFiles *files = api_->GetFiles();
    ApiFunctions *functions = api_->GetFunctions();
    std::map<std::string, ApiClass *> byName;
    for (int i = 0; i < classes->count(); ++i) {
        ApiClass *c = classes->classp(i);
        byName[c->name() ? c->name() : ""] = c;
    }
    std::set<std::string> names;
    for (auto &kv : byName)
        if (kv.first != "[Global]")
            names.insert(kv.first);
    EXPECT_EQ(names, (std::set<std::string>{"Box", "Hinge", "Palette", "Shape", "Square"}));
    ASSERT_TRUE(byName.count("Shape") && byName.count("Square"));
    EXPECT_EQ(byName["Shape"]->record()->level(), 0);
    EXPECT_EQ(byName["Square"]->record()->level(), 1);
    // Square's one base is Shape; Shape has none.
    ApiBaseClasses *bases = byName["Square"]->baseclasses();
    ASSERT_EQ(bases->count(), 1);
    ApiBaseClass *base = bases->classp(0);
    EXPECT_STREQ(base->classp()->name(), "Shape");
    delete base;
    EXPECT_EQ(byName["Shape"]->baseclasses()->count(), 0);
    // Shape's one derived class is Square; Square has none.
    ApiClasses *derived = byName["Shape"]->derivedclasses();
    ASSERT_EQ(derived->count(), 1);
    ApiClass *sq = derived->classp(0);
    EXPECT_STREQ(sq->name(), "Square");
    delete sq;
    EXPECT_EQ(byName["Square"]->derivedclasses()->count(), 0);
    // Box's bases in declaration order, each with its protection as the
    // engine numbers them (0 public, 1 protected, 2 private).
    auto basesOf = [&](const char *name) {
        std::vector<std::pair<std::string, int>> out;
        ApdBaseClasses *list = byName.count(name) ? byName[name]->record()->baseclasses() : nullptr;
        for (int i = 0; list && i < list->count(); ++i)
            out.emplace_back(text(list->baseclass(i)->classp().peek()->name()), list->baseclass(i)->protection());
        return out;
    };
    using Bases = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(basesOf("Box"), (Bases{{"Hinge", 1}, {"Palette", 2}}));
    EXPECT_EQ(basesOf("Square"), (Bases{{"Shape", 0}}));
    // The walk over the fixture's sources: members with their protections
    // and declaration positions, member functions with their positions,
    // calls and callers.
    auto members = [](ApiClass *c) {
        std::set<std::string> out;
        ApiMembers *list = c->members();
        for (int i = 0; list && i < list->count(); ++i) {
            ApiMember *m = list->member(i);
            std::string n = text(m->name());   // "<specifiers> <name>", specifiers empty here
            n.erase(0, n.find_first_not_of(' '));
            out.insert(n + " " + std::to_string(m->protection()) + " " + where(m->defn()));
            delete m;
        }
        return out;
    };
    // Positions name the file by its full name through the engine's source
    // path: the fixture's directory and the file.
    auto at = [this](const char *file, int line) { return this->at(file, line); };
    EXPECT_EQ(where(byName["Shape"]->defn()), at("shape.h", 8));
    EXPECT_EQ(where(byName["Square"]->defn()), at("shape.h", 19));
    // The file-scope pseudo-class has no definition: no position, and the
    // engine is not asked (it would answer an error, with fault lines).
    {
        ASSERT_TRUE(byName.count("[Global]"));
        Client *link = db->vizo()->get_client();
        link->set_log_messages(1);
        std::string before = faults();
        EXPECT_EQ(byName["[Global]"]->defn(), nullptr);
        EXPECT_EQ(byName["[Global]"]->defn(), nullptr);
        EXPECT_EQ(faults(), before);
        link->set_log_messages(0);
        EXPECT_EQ(readFile(dir_.file(link->log_name())).find("find_class_defn"), std::string::npos);
    }
    // Protections as the engine numbers them: 0 public, 1 protected,
    // 2 private.
    EXPECT_EQ(members(byName["Shape"]),
              (std::set<std::string>{"colour 2 " + at("shape.h", 16), "sides 1 " + at("shape.h", 14)}));
    EXPECT_EQ(members(byName["Square"]), (std::set<std::string>{"side 2 " + at("shape.h", 24)}));
    // A function is found at its definition; the constructor of Square is
    // called by main and builds its Shape (as g++'s call graph has it),
    // the virtual area is called through a base reference by total.
    const std::string area = "virtual   Shape::area()";
    EXPECT_EQ(describeAll(byName["Shape"]->functions()),
              (std::set<std::string>{
                  "Shape::Shape() public " + at("shape.cc", 3) + " calls{} callers{Square::Square(int s),}",
                  area + " public " + at("shape.cc", 5) + " calls{} callers{total(const Shape &s),}",
                  "virtual   Shape::~Shape() public " + at("shape.cc", 4) + " calls{} callers{}",
              }));
    EXPECT_EQ(describeAll(byName["Square"]->functions()),
              (std::set<std::string>{
                  "Square::Square(int s) public " + at("shape.cc", 7) + " calls{Shape::Shape(),} callers{main(),}",
                  "Square::area() public " + at("shape.cc", 8) + " calls{} callers{}",
              }));
    // The whole function list: the class members and the free functions
    // of main.cc with their calls both ways.
    std::set<std::string> all = describeAll(functions);
    EXPECT_EQ(all.size(), 7u);
    EXPECT_TRUE(all.count("main() public " + at("main.cc", 5) +
                          " calls{Square::Square(int s),total(const Shape &s),} callers{}"));
    EXPECT_TRUE(all.count("total(const Shape &s) public " + at("main.cc", 3) + " calls{" + area +
                          ",} callers{main(),}"));

    // Modules: one per source file, holding it and the header it includes;
    // the file to open for a module is its source file.
    std::map<std::string, std::set<std::string>> moduleFiles, moduleFunctions;
    std::map<std::string, std::string> firstSource;
    for (int i = 0; i < modules->count(); ++i) {
        ApiModule *m = modules->module(i);
        std::string name = text(m->name());
        ApiFiles *mf = m->files();
        for (int j = 0; mf && j < mf->count(); ++j) {
            ApiFile *f = mf->file(j);
            EXPECT_EQ(text(f->fullname()), text(f->name()));
            moduleFiles[name].insert(text(f->fullname()));
            delete f;
        }
        Sp<ApdFile> &first = m->record()->file("*");
        firstSource[name] = first ? text(first->fullname()) : "none";
        EXPECT_EQ(m->record()->source_found(), 1) << name;
        moduleFunctions[name] = functionNames(m->functions());
        delete m;
    }
    const std::string mainCc = fixture + "/main.cc", shapeCc = fixture + "/shape.cc", shapeH = fixture + "/shape.h";
    EXPECT_EQ(moduleFiles, (std::map<std::string, std::set<std::string>>{{mainCc, {mainCc, shapeH}},
                                                                           {shapeCc, {shapeCc, shapeH}}}));
    EXPECT_EQ(firstSource, (std::map<std::string, std::string>{{mainCc, mainCc}, {shapeCc, shapeCc}}));
    EXPECT_EQ(moduleFunctions[mainCc], (std::set<std::string>{"main()", "total(const Shape &s)"}));
    EXPECT_EQ(moduleFunctions[shapeCc],
              (std::set<std::string>{"Shape::Shape()", "Square::Square(int s)", "Square::area()", area,
                                     "virtual   Shape::~Shape()"}));
    // The project's files by their full names.
    // The project's files by their full names, each with the functions
    // defined and the enums, consts and macros declared in it.
    std::map<std::string, std::set<std::string>> fileThings;
    for (int i = 0; i < files->count(); ++i) {
        ApiFile *f = files->file(i);
        std::set<std::string> &things = fileThings[text(f->fullname())];
        for (auto &e : symbolNames(f->enums()))
            things.insert("enum " + e);
        for (auto &e : symbolNames(f->consts()))
            things.insert("const " + e);
        for (auto &e : symbolNames(f->macros()))
            things.insert("macro " + e);
        for (auto &e : functionNames(f->functions()))
            things.insert("function " + e);
        delete f;
    }
    EXPECT_EQ(fileThings, (std::map<std::string, std::set<std::string>>{
                              {mainCc, {"function main()", "function total(const Shape &s)"}},
                              {shapeCc,
                               {"function Shape::Shape()", "function Square::Square(int s)",
                                "function Square::area()", "function " + area, "function virtual   Shape::~Shape()",
                                "enum Finish " + at("shape.cc", 11), "const COATS " + at("shape.cc", 12),
                                "macro SHAPE_CC_BUILD " + at("shape.cc", 13)}},
                              {shapeH,
                               {"enum Colour " + at("shape.h", 4), "enum Tone " + at("shape.h", 30),
                                "const MAX_SIDES " + at("shape.h", 5), "const SLOTS " + at("shape.h", 31),
                                "macro SHAPE_H " + at("shape.h", 2),
                                "macro SHAPE_VERSION " + at("shape.h", 6)}},
                          }));

    for (auto &kv : byName)
        delete kv.second;
    if (pending.count("list_modules")) {
        EXPECT_EQ(modules->count(), 0);
    }
    if (pending.count("list_files")) {
        EXPECT_EQ(files->count(), 0);
    }
    if (pending.count("list_functions")) {
        EXPECT_EQ(functions->count(), 0);
    }
    delete classes;
    delete modules;
    delete files;
    delete functions;

    // clear_transient leaves structure records reachable.
    db->clear_transient();
    EXPECT_EQ(db->pio_tables()->find(0x7ffffff0LL, APD_CLASS), bogus.pio());

    // Closing unloads the project; the engine exits.
    pid_t engine = db->vizo()->engine_pid();
    api_->CloseProject();
    EXPECT_EQ(api_->ProjectIsOpen(), 0);
    if (engine > 0) {
        bool gone = pump(
            [engine] {
                int status;
                pid_t r = waitpid(engine, &status, WNOHANG);
                return r == engine || (r < 0 && errno == ECHILD) || kill(engine, 0) != 0;
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(gone) << "engine " << engine << " still running";
    }
}

// The enumerations, constants and macros a class and a module declare,
// record by record, through the model's queries and through the
// interface records.
TEST_F(ModelEndToEnd, ClassAndModuleSymbolsFieldByField) {
    ASSERT_NO_FATAL_FAILURE(openFixture());
    const char *kinds[] = {"enum", "const", "macro"};
    auto sym = [this](const char *name, int for_type, int kind, const char *file, int line) {
        return std::string(name) + " for=" + std::to_string(for_type) + " type=" + std::to_string(kind) + " at " +
               at(file, line);
    };

    // Modules (for_type 2): the symbols of every file the module holds,
    // its own source file's and the header's.
    std::map<std::string, std::set<std::string>> header = {
        {"enum", {sym("Colour", 2, 0, "shape.h", 4), sym("Tone", 2, 0, "shape.h", 30)}},
        {"const", {sym("MAX_SIDES", 2, 1, "shape.h", 5), sym("SLOTS", 2, 1, "shape.h", 31)}},
        {"macro", {sym("SHAPE_H", 2, 2, "shape.h", 2), sym("SHAPE_VERSION", 2, 2, "shape.h", 6)}},
    };
    std::map<std::string, std::set<std::string>> own = header;
    own["enum"].insert(sym("Finish", 2, 0, "shape.cc", 11));
    own["const"].insert(sym("COATS", 2, 1, "shape.cc", 12));
    own["macro"].insert(sym("SHAPE_CC_BUILD", 2, 2, "shape.cc", 13));
    std::map<std::string, std::map<std::string, std::set<std::string>>> want = {
        {fixture_ + "/main.cc", header}, {fixture_ + "/shape.cc", own}};
    std::map<std::string, std::map<std::string, std::set<std::string>>> got, viaApi;
    ApiModules *modules = api_->GetModules();
    ASSERT_EQ(modules->count(), 2) << faults();
    for (int i = 0; i < modules->count(); ++i) {
        ApiModule *m = modules->module(i);
        std::string name = text(m->name());
        Sp<ApdModule> h(m->record()->id(), APD_MODULE);
        for (int kind = 0; kind < 3; ++kind)
            got[name][kinds[kind]] = symbolRecords(db_->ApdGetSymbols(h, kind, "*"));
        for (auto &[kind, list] : std::map<std::string, ApiSymbols *>{
                 {"enum", m->enums()}, {"const", m->consts()}, {"macro", m->macros()}})
            for (auto &n : symbolNames(list))
                viaApi[name][kind].insert(n);
        delete m;
    }
    EXPECT_EQ(got, want);
    // The interface records give the same names at the same positions.
    for (auto &[module, lists] : want)
        for (auto &[kind, records] : lists) {
            std::set<std::string> names;
            for (auto &r : records)
                names.insert(r.substr(0, r.find(' ')) + " " + r.substr(r.find(" at ") + 4));
            EXPECT_EQ(viaApi[module][kind], names) << module << " " << kind;
        }
    // A pattern narrows the module's list to the matching names.
    Sp<ApdModule> shapeModule;
    ApdModules *all = db_->ApdGetModules("*");
    for (int i = 0; i < all->count(); ++i)
        if (text(all->module(i)->name()) == fixture_ + "/shape.cc")
            shapeModule = all->module(i);
    delete all;
    EXPECT_EQ(symbolRecords(db_->ApdGetSymbols(shapeModule, 0, "Fin*")),
              (std::set<std::string>{sym("Finish", 2, 0, "shape.cc", 11)}));

    // Classes (for_type 0): Shape, Square and the file-scope pseudo-class
    // hold none; Palette's enumeration and constant member are Palette's.
    ApiClasses *classes = api_->GetClasses();
    std::map<std::string, std::map<std::string, std::set<std::string>>> perClass;
    for (int i = 0; i < classes->count(); ++i) {
        ApiClass *c = classes->classp(i);
        std::string name = text(c->name());
        Sp<ApdClass> h(c->record()->id(), APD_CLASS);
        ApiSymbols *viaClass[] = {c->enums(), c->consts(), c->macros()};
        for (int kind = 0; kind < 3; ++kind) {
            ApdSymbols *list = db_->ApdGetSymbols(h, kind, "*");
            ASSERT_NE(list, nullptr) << name << " " << kinds[kind];
            EXPECT_EQ(viaClass[kind]->count(), list->count()) << name << " " << kinds[kind];
            perClass[name][kinds[kind]] = symbolRecords(list);
        }
        delete c;
    }
    delete classes;
    std::map<std::string, std::set<std::string>> none = {{"enum", {}}, {"const", {}}, {"macro", {}}};
    EXPECT_EQ(perClass, (std::map<std::string, std::map<std::string, std::set<std::string>>>{
                            {"Box", none},
                            {"Hinge", none},
                            {"Shape", none},
                            {"Square", none},
                            {"[Global]", none},
                            {"Palette",
                             {{"enum", {sym("Tone", 0, 0, "shape.h", 30)}},
                              {"const", {sym("SLOTS", 0, 1, "shape.h", 31)}},
                              {"macro", {}}}}}));
    delete modules;
    api_->CloseProject();
}
// Handles made from a bare id and type, with nothing cached: the first use
// fetches the record from the engine, later handles find it; a handle of
// another kind reaches an empty record of its own kind; an id the engine
// does not know gives a placeholder of the handle's kind and one fault
// line, never a crash.
TEST_F(ModelEndToEnd, HandlesFromIdsAloneBindByFetch) {
    ASSERT_NO_FATAL_FAILURE(openFixture());
    // What the lists say, by id; then nothing is left cached.
    std::map<std::string, long long> classId, functionId, fileId;
    long long shapeDefn = 0, squareDefn = 0;
    {
        ApdClasses *classes = db_->ApdGetClasses("*");
        for (int i = 0; i < classes->count(); ++i) {
            classId[text(classes->classp(i)->name())] = classes->classp(i).id();
            if (text(classes->classp(i)->name()) == "Shape")
                shapeDefn = classes->classp(i)->defn().id();
            if (text(classes->classp(i)->name()) == "Square")
                squareDefn = classes->classp(i)->defn().id();
        }
        delete classes;
        ApdFunctions *functions = db_->ApdGetFunctions("*");
        for (int i = 0; i < functions->count(); ++i)
            functionId[text(functions->function(i)->name())] = functions->function(i).id();
        delete functions;
        ApdFiles *files = db_->ApdGetFiles("*");
        for (int i = 0; i < files->count(); ++i)
            fileId[text(files->file(i)->name())] = files->file(i).id();
        delete files;
    }
    ASSERT_TRUE(classId.count("Square") && functionId.count("main()") && fileId.count(fixture_ + "/main.cc"))
        << faults();
    ASSERT_NE(shapeDefn, 0);
    db_->clear_all();
    PioTables *t = db_->pio_tables();
    for (long type : {APD_CLASS, APD_FUNCTION, APD_FILE, APD_FILEPOSN})
        ASSERT_EQ(t->table_count(type), 0) << type;

    // Each kind the engine gives one by one: bound on first use, the same
    // record as the list's, one cache record for any number of handles.
    Sp<ApdClass> square(classId["Square"], APD_CLASS);
    EXPECT_FALSE(square);
    EXPECT_STREQ(square->name(), "Square");
    EXPECT_TRUE(square);
    EXPECT_EQ(square->defn().id(), squareDefn);
    Sp<ApdFunction> mainFn(functionId["main()"], APD_FUNCTION);
    EXPECT_STREQ(mainFn->name(), "main()");
    Sp<ApdFile> mainCc(fileId[fixture_ + "/main.cc"], APD_FILE);
    EXPECT_STREQ(mainCc->name(), (fixture_ + "/main.cc").c_str());
    Sp<ApdFilePosn> defn(shapeDefn, APD_FILEPOSN);
    EXPECT_EQ(defn->line(), 8);
    EXPECT_EQ(text(defn->file()->fullname()), fixture_ + "/shape.h");
    for (long type : {APD_CLASS, APD_FUNCTION, APD_FILEPOSN})
        EXPECT_EQ(t->table_count(type), 1) << type;
    Sp<ApdClass> again(classId["Square"], APD_CLASS);
    EXPECT_STREQ(again->name(), "Square");
    EXPECT_EQ(again.pio(), square.pio());
    EXPECT_EQ(square.pio()->reference_count(), 2);
    EXPECT_EQ(t->table_count(APD_CLASS), 1);
    // A bound and an unbound handle of one record differ until both are
    // bound.
    Sp<ApdClass> third(classId["Square"], APD_CLASS);
    EXPECT_FALSE(third == square);
    third.set_pio();
    EXPECT_TRUE(third == square);

    // A function handle over the class's id and type reaches the class's
    // cache record, which holds no function: it reads an empty function
    // and the fault says so.
    Sp<ApdFunction> wrongKind(classId["Square"], APD_CLASS);
    EXPECT_EQ(wrongKind->name(), nullptr);
    EXPECT_EQ(wrongKind.pio(), square.pio());
    EXPECT_NE(faults().find("No record of kind ApdFunction for apd 15 with id " + hex(classId["Square"])),
              std::string::npos)
        << faults();
    EXPECT_STREQ(square->name(), "Square");   // the class itself unharmed

    // Ids nobody knows, of every kind a handle may have: the engine is
    // asked for those it fetches one by one (and answers an error, no
    // program running), the others are not asked; each gives a record of
    // the handle's own kind with that id and type, and one fault line.
    const long long bogus = 0x7ffff123;
    auto check = [&](auto h, long type) {
        auto *r = h.operator->();
        EXPECT_EQ(r->id(), bogus) << type;
        EXPECT_EQ(r->thing_type(), type) << type;
        decltype(h) second(bogus, type);
        EXPECT_EQ(second.operator->(), r) << type;
        std::string f = faults(), line = "No pio for apd " + std::to_string(type) + " with id 7ffff123";
        size_t first = f.find(line);
        EXPECT_NE(first, std::string::npos) << line;
        EXPECT_EQ(f.find(line, first + 1), std::string::npos) << line;
    };
    check(Sp<ApdCallMessage>(bogus, APD_CALL), APD_CALL);
    check(Sp<ApdReturnMessage>(bogus, APD_RETURN), APD_RETURN);
    check(Sp<ApdObject>(bogus, APD_OBJECT), APD_OBJECT);
    check(Sp<ApdReference>(bogus, APD_REFERENCE), APD_REFERENCE);
    check(Sp<ApdFunction>(bogus, APD_FUNCTION), APD_FUNCTION);
    check(Sp<ApdBaseClass>(bogus, APD_BASECLASS), APD_BASECLASS);
    check(Sp<ApdClass>(bogus, APD_CLASS), APD_CLASS);
    check(Sp<ApdCluster>(bogus, APD_CLUSTER), APD_CLUSTER);
    check(Sp<ApdFilePosn>(bogus, APD_FILEPOSN), APD_FILEPOSN);
    check(Sp<ApdFile>(bogus, APD_FILE), APD_FILE);
    check(Sp<ApdData>(bogus, APD_DATA), APD_DATA);
    check(Sp<ApdMember>(bogus, APD_MEMBER), APD_MEMBER);
    check(Sp<ApdModule>(bogus, APD_MODULE), APD_MODULE);
    check(Sp<ApdSource>(bogus, APD_SOURCE), APD_SOURCE);
    check(Sp<ApdSymbol>(bogus, APD_SYMBOL), APD_SYMBOL);
    // A thread is made here, named by its id, with no fault.
    Sp<ApdThread> thread(bogus, APD_THREAD);
    EXPECT_STREQ(thread->name(), "7ffff123");
    EXPECT_EQ(faults().find("No pio for apd 8 "), std::string::npos);
    EXPECT_EQ(db_->no_of_threads(), 1);
    api_->CloseProject();
}

// A call and its return as the engine reports them, entered in the message
// cache and bound to each other: clearing the messages frees both (the
// run under AddressSanitizer reports any record left behind as a leak).
TEST_F(ModelEndToEnd, ACallAndItsReturnBoundToEachOtherAreFreedByTheClearing) {
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    PioTables *t = db->pio_tables();
    for (int round = 0; round < 2; ++round) {
        auto *call = new ApdCallMessage(Sp<ApdThread>(0x2a, APD_THREAD), 1, 0, Sp<ApdObject>(0x5a, APD_OBJECT),
                                        Sp<ApdObject>(0x6b, APD_OBJECT), Sp<ApdFunction>(0xf1, APD_FUNCTION),
                                        Sp<ApdReturnMessage>(12, APD_RETURN), "draw", nullptr, 11);
        auto *ret = new ApdReturnMessage(Sp<ApdThread>(0x2a, APD_THREAD), 1, Sp<ApdCallMessage>(11, APD_CALL),
                                         nullptr, 12);
        Pio *cp = new Pio(call), *rp = new Pio(ret);
        db->add_message(Sp<ApdMessage>(11, APD_CALL, cp), 0);
        db->add_message(Sp<ApdMessage>(12, APD_RETURN, rp), 0);
        // Each leads to the other, binding both handles.
        EXPECT_STREQ(call->ret()->call()->name(), "draw");
        EXPECT_EQ(call->ret().pio(), rp);
        EXPECT_EQ(ret->call().pio(), cp);
        EXPECT_EQ(cp->reference_count(), 2);   // the message cache and the return
        EXPECT_EQ(rp->reference_count(), 2);
        if (round == 0)
            db->clear_messages();
        else
            db->clear_transient();
        EXPECT_EQ(t->table_count(APD_CALL), 0);
        EXPECT_EQ(t->table_count(APD_RETURN), 0);
        EXPECT_FALSE(db->message_slot(10));
    }
}

// An object tree entered in the cache with its links bound both ways (a
// parent's child lists hold the children, each child's parent handles
// hold the parent): the clearing of the run's records frees all of it
// (the run under AddressSanitizer reports any record left behind as a
// leak), while a tree a view still holds stays whole until it lets go.
TEST_F(ModelEndToEnd, AnObjectTreeBoundBothWaysIsFreedByTheClearing) {
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    PioTables *t = db->pio_tables();
    auto grow = [](long type) {
        // 0x71 made 0x72, which made 0x73; 0x71 refers to 0x73.
        const long long ids[][3] = {{0x71, 0, 0}, {0x72, 0x71, 0}, {0x73, 0x72, 0x71}};
        for (auto &o : ids)
            new Pio(new ApdObject(Sp<ApdClass>(0xc1, APD_CLASS), "part", int(o[0]), 1, 1, 0,
                                  Sp<ApdObject>(o[1], type), Sp<ApdObject>(o[2], type), nullptr, nullptr, o[0], type));
        for (auto &o : ids)
            for (int view = 0; view < 2; ++view) {
                Sp<ApdObject> child(o[0], type);
                child.set_pio();
                Sp<ApdObject> &parent = child->parent(view);
                if (parent.id() != 0)
                    parent->add_child(child, view);
            }
    };
    for (long type : {long(APD_OBJECT), long(APD_REPLAY_OBJECT)}) {
        grow(type);
        {
            Sp<ApdObject> leaf(0x73, type);
            leaf.set_pio();
            EXPECT_EQ(leaf->parent(0)->parent(0)->children(1)->object(0).pio(), leaf.pio());
            db->clear_transient();
            EXPECT_EQ(t->table_count(type), 3);
            EXPECT_EQ(leaf->parent(1)->children(0)->object(0)->children(0)->object(0).pio(), leaf.pio());
        }
        db->clear_transient();
        EXPECT_EQ(t->table_count(type), 0);
    }
    // Left in the cache for the take-down's clearing.
    grow(APD_OBJECT);
    EXPECT_EQ(t->table_count(APD_OBJECT), 3);
}

// The settings requests against the engine: a class excluded by name and
// by pattern shows in the excluded lists; a source-line stop point set on
// the fixture is listed back and saved with the filter database; find in
// files agrees with grep; a cluster is made, filled and removed; the
// engine options are taken.
TEST_F(ModelEndToEnd, ExclusionsStopPointsFindInFilesAndClusters) {
    ASSERT_NO_FATAL_FAILURE(openFixture());
    ApplicationDatabase *db = db_;
    // An executable loaded, set by hand: this edition's engine opens projects
    // and runs no program, so its "loaded" notice leaves a project loaded;
    // nothing the program does with it reaches this state.
    db->set_executable_loaded(1);

    ApdClasses *square = db->ApdGetClasses("Square");
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(square->count(), 1);
    db->ApdSetClasses(square, 1, 0, 0);
    EXPECT_EQ(square->classp(0)->included(), 0) << faults();
    ApdClasses *palette = db->ApdGetClasses("Pal*");
    ASSERT_NE(palette, nullptr);
    db->ApdSetClasses(palette, 1, 1, 0, "Pal*");
    ApdClasses *excluded = db->ApdGetExcludedClasses();
    ASSERT_NE(excluded, nullptr);
    std::set<std::string> names;
    for (int i = 0; i < excluded->count(); ++i)
        names.insert(text(excluded->classp(i)->name()));
    EXPECT_TRUE(names.count("Square")) << faults();
    VOrdCollect *res = db->ApdGetExcludedClassREs();
    ASSERT_NE(res, nullptr);
    std::vector<std::string> patterns;
    for (int i = 0; i < res->count(); ++i)
        patterns.push_back(static_cast<VString *>(res->idAt(i))->gets());
    EXPECT_EQ(patterns, std::vector<std::string>{"Pal*"});
    res->freeContents();
    delete res;
    for (ApdClasses *c : {square, palette, excluded}) {
        c->clear_class_references();
        delete c;
    }

    // A stop point on shape.cc's line 5, listed back by the engine.
    ApdFiles *files = db->ApdGetFiles("*");
    ASSERT_NE(files, nullptr);
    long long shape_cc = 0;
    for (int i = 0; i < files->count(); ++i)
        if (text(files->file(i)->name()) == fixture_ + "/shape.cc")
            shape_cc = files->file(i).id();
    ASSERT_NE(shape_cc, 0);
    auto *stop = new ApdSource(shape_cc, (fixture_ + "/shape.cc").c_str(), 5, 0);
    db->ApdSetSource(stop, 1, 4, 1);
    EXPECT_EQ(stop->set(), 1) << faults();
    ApdSources *stops = db->ApdGetSourceBreakPoints();
    ASSERT_NE(stops, nullptr);
    ASSERT_EQ(stops->count(), 1);
    EXPECT_EQ(stops->source(0)->line(), 5);
    EXPECT_EQ(stops->source(0)->set(), 1);
    delete stops;
    std::string fdb = dir_.path() + "/stops.fdb";
    EXPECT_NE(db->FdbSaveAs(fdb.c_str()), 0) << faults();
    EXPECT_NE(readFile(fdb), "") << "the filter database holds the settings";

    // Find in files, against grep over the same files.
    ApdFIFPosns *hits = db->ApdGrepFiles("area", files);
    ASSERT_NE(hits, nullptr);
    std::set<std::string> ours, theirs;
    for (int i = 0; i < hits->count(); ++i)
        ours.insert(text(hits->element(i)->file()->name()) + ":" + std::to_string(hits->element(i)->line()));
    celvane::test::Process grep("grep", {"/usr/bin/grep", "-n", "-F", "area", fixture_ + "/main.cc", fixture_ + "/shape.cc",
                                          fixture_ + "/shape.h"});
    grep.start();
    ASSERT_EQ(grep.wait(), 0);
    std::istringstream in(grep.log());
    std::string line;
    while (std::getline(in, line)) {   // <file>:<line>:<text>
        size_t a = line.find(':'), b = line.find(':', a + 1);
        theirs.insert(line.substr(0, b));
    }
    EXPECT_EQ(ours, theirs);
    delete hits;
    delete files;

    // A cluster made, filled, listed and removed.
    long long cluster = db->AddCluster("Shapes");
    ASSERT_NE(cluster, 0) << faults();
    ApdClasses *shapes = db->ApdGetClasses("S*");
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(db->ClusterAddClasses(cluster, shapes), 1);
    ApdClusters *clusters = db->ApdGetClusters();
    ASSERT_NE(clusters, nullptr);
    ASSERT_EQ(clusters->count(), 1);
    EXPECT_STREQ(clusters->cluster(0)->name(), "Shapes");
    ApdClasses *members = db->ApdGetClasses(Sp<ApdCluster>(cluster, APD_CLUSTER));
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(members->count(), shapes->count());
    delete members;
    delete clusters;
    shapes->clear_class_references();
    delete shapes;
    EXPECT_EQ(db->RemoveCluster(cluster), 1);
    clusters = db->ApdGetClusters();
    ASSERT_NE(clusters, nullptr);
    EXPECT_EQ(clusters->count(), 0);
    delete clusters;

    // The engine options, set and reset.
    ApplicationConfig options;
    options.RefLevel = 3;
    options.ExFC = 0;
    EXPECT_EQ(db->ApplSetConfig(&options), 1) << faults();
    EXPECT_EQ(db->ApplResetConfig(), 1);
    db->set_executable_loaded(0);
}

}  // namespace
