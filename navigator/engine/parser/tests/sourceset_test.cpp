// Reading a source set of two directories through the real parser and its
// symbol builder, as the engine's load does, and reading the tables back.
#include "dbtest.h"

#include "progdb.h"

#include "symparser.h"

#include "navbase/pathlist.h"
#include "navbase/strlist.h"

#include <sys/stat.h>

namespace {

const char kHeader[] = R"(#ifndef BASE_H
#define BASE_H
class Named { public: const char *label; };
class Shape {
public:
    virtual long area();
    long twice();
    void set(int);
    void set(double);
    void declared_only();
    enum Kind { ROUND, SQUARE };
    static const int corners = 4;
protected:
    int sides;
};
#endif
)";

const char kShapes[] = R"(#include "base.h"
class Circle : public Shape, private Named {
public:
    long area();
    int r;
};
class Vizo { int x; };
class VizoLike { int y; };
struct { int a; } anonymous_one;
#define MAXSIDES 8
enum Colour { RED, GREEN };
const int limit = 3;
class Top { };
class Left : public Top { };
class Right : protected Top { };
class Bottom : public Left, private Right { };
#if LEVEL == 2
class Leveled { };
#endif
long Shape::area() { return 0; }
long Shape::twice() { return area() + area(); }
long Circle::area() { return r * r; }
void Shape::set(int) { }
void Shape::set(double) { }
static int local_helper() { return 1; }
)";

const char kMain[] = R"(#include "base.h"
int helper(int x) { return x + 1; }
int main() { return helper(1) + helper(2); }
)";

std::vector<std::string> names_of(const ModuleFiles &files)
{
    std::vector<std::string> out;
    for (SourceFile *f : files)
        out.push_back(f->name);
    return out;
}

// Reads a ";"-ended list of directories as the engine's load does, with
// the "cpp" files as sources.
int read_sources(EXEinfos &infos, const std::string &names)
{
    std::string list_text = "cpp;";
    StrList extensions(list_text.data(), ';', 1);
    SymParser::source_extensions = &extensions;
    exeinfos = &infos;
    int r = infos.read(names.c_str(), "", 0);
    exeinfos = nullptr;
    SymParser::source_extensions = nullptr;
    return r;
}

}  // namespace

TEST_F(EngineDb, SourceSetOfTwoDirectoriesFillsTheTables)
{
    mkdir(dir.file("dirA").c_str(), 0700);
    mkdir(dir.file("dirB").c_str(), 0700);
    std::string header = dir.write("dirA/base.h", kHeader);
    std::string shapes = dir.write("dirA/shapes.cpp", kShapes);
    std::string mainf = dir.write("dirB/main.cpp", kMain);
    // The second directory finds the first one's header along the source path.
    set_vizo_source_path(dir.file("dirA").c_str());

    EXEinfos infos;
    std::string macros = "LEVEL=2;A=B=C;";
    infos.set_macros(new StrList(macros.data(), ';', 1));
    std::string names = dir.file("dirA") + ";" + dir.file("dirB") + ";";
    ASSERT_EQ(read_sources(infos, names), 1);
    ASSERT_EQ(infos.list.size(), 1u);
    EXPECT_EQ(faults().find("names not a filename"), std::string::npos) << faults();

    // Modules in parse order, each with its own file first; the header is
    // one record in both modules' file lists.
    ASSERT_NE(module_lookup, nullptr);
    const auto &mods = module_lookup->modules();
    ASSERT_EQ(mods.size(), 2u);
    EXPECT_EQ(mods[0]->name, shapes);
    EXPECT_EQ(mods[1]->name, mainf);
    EXPECT_EQ(infos.list[0]->first_module, mods[0]);
    EXPECT_EQ(infos.list[0]->last_module, mods[1]);
    EXPECT_EQ(mods[0]->exeinfo, infos.list[0].get());
    EXPECT_EQ(names_of(mods[0]->files), (std::vector<std::string>{shapes, header}));
    ASSERT_EQ(mods[1]->files.size(), 2u);
    EXPECT_EQ(mods[1]->files[1], mods[0]->files[1]) << names_of(mods[1]->files)[1];
    set_vizo_source_path("");

    // The project macros reached the parser.
    EXPECT_NE(classes->find("Leveled"), nullptr);

    // Bases with their protections, the diamond's levels, the anonymous
    // struct and the one class named exactly "Vizo".
    Class *bottom = classes->find("Bottom"), *left = classes->find("Left"), *right = classes->find("Right");
    ASSERT_TRUE(bottom && left && right);
    Reply h;
    classes->set_derivation_levels();
    bottom->print_hierarchy(&h);
    EXPECT_EQ(h.text(), "[" + hex_id(bottom->id) + ";Bottom;0;1;2;0;" + hex_id(bottom->definition->id()) + ";0;" +
                            hex_id(left->id) + ";0;" + hex_id(right->id) + ";2;]");
    EXPECT_EQ(right->bases.at(0).protection, 1u);
    EXPECT_TRUE(classes->find("Vizo")->flags & CL_VIZO);
    EXPECT_FALSE(classes->find("VizoLike")->flags & CL_VIZO);
    int anonymous = 0;
    classes->walk([&](Class *c) { anonymous += c->anonymous; });
    EXPECT_GE(anonymous, 1);

    // Overloads are two records; a declared-only member names its
    // declaration; a function calling another twice lists it once.
    Function *set_int = function_lookup->find("Shape::set", "(int)");
    Function *set_double = function_lookup->find("Shape::set", "(double)");
    ASSERT_TRUE(set_int && set_double);
    EXPECT_NE(set_int, set_double);
    Function *declared = function_lookup->find("Shape::declared_only", "()");
    ASSERT_NE(declared, nullptr);
    Reply d;
    declared->format(&d);
    EXPECT_EQ(d.text().substr(d.text().size() - 2), "1;");
    Function *area = function_lookup->find("Shape::area", "()");
    Function *twice = function_lookup->find("Shape::twice", "()");
    ASSERT_TRUE(area && twice);
    Reply calls;
    twice->list_function_calls(&calls);
    EXPECT_EQ(calls.text(), hex_id(area->id) + ";");
    Reply a;
    area->format(&a);
    EXPECT_EQ(a.text().substr(hex_id(area->id).size(), 23), ";virtual  ;Shape::area;");

    // Free functions of both modules are filed under "[Global]" and their files.
    Function *helper = function_lookup->find_name("helper");
    Function *local = function_lookup->find_name("local_helper");
    ASSERT_TRUE(helper && local);
    EXPECT_EQ(helper->cls, classes->global_class);
    EXPECT_EQ(local->cls, classes->global_class);
    Reply fns;
    mods[1]->list_functions_matching_RE(&fns, "*");
    EXPECT_NE(fns.text().find(";helper;(int x);"), std::string::npos);
    EXPECT_NE(fns.text().find(";main;();"), std::string::npos);

    // Enumerations in a class (filed under the header that declares them),
    // enumerations and constants at file level, macros per file.
    Reply class_enums, file_enums, file_consts, macros_of_module;
    source_lookup->find(header)->list_symbols(&class_enums, SYM_ENUM, "*");
    EXPECT_NE(class_enums.text().find(";4;Kind;"), std::string::npos) << class_enums.text();
    source_lookup->find(shapes)->list_symbols(&file_enums, SYM_ENUM, "*");
    EXPECT_NE(file_enums.text().find(";6;Colour;"), std::string::npos);
    source_lookup->find(shapes)->list_symbols(&file_consts, SYM_CONST, "*");
    EXPECT_NE(file_consts.text().find(";5;limit;"), std::string::npos);
    mods[0]->list_symbols(&macros_of_module, SYM_MACRO, "*");
    EXPECT_NE(macros_of_module.text().find(";8;MAXSIDES;"), std::string::npos);
    EXPECT_NE(macros_of_module.text().find(";6;BASE_H;"), std::string::npos);

    // The global data-member list of the modules: two empty variable lists.
    Reply globals;
    module_lookup->format_global_data_members_list(&globals);
    EXPECT_EQ(globals.text(), "0;00;0");
}

TEST_F(EngineDb, AnEmptySourceListParsesNothing)
{
    EXEinfos infos;
    size_t before = module_lookup ? module_lookup->modules().size() : 0;
    ASSERT_EQ(infos.read(";", "", 0), 1);
    ASSERT_NE(module_lookup, nullptr);
    EXPECT_EQ(module_lookup->modules().size(), before);
    EXPECT_EQ(faults().find("names not a filename"), std::string::npos) << faults();
}

// A load remembers where its includes were found, or that they were not:
// the next load asks the file system again, so a header made in between is
// read.
TEST_F(EngineDb, AHeaderMadeAfterALoadIsFoundByTheNextLoad)
{
    mkdir(dir.file("src").c_str(), 0700);
    mkdir(dir.file("inc").c_str(), 0700);
    dir.write("src/first.cpp", "#include \"late.h\"\nint first() { return 1; }\n");
    set_vizo_source_path(dir.file("inc").c_str());
    EXEinfos infos;
    std::string names = dir.file("src") + ";";
    ASSERT_EQ(read_sources(infos, names), 1);
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->find("Late"), nullptr);

    dir.write("inc/late.h", "class Late { public: int n; };\n");
    dir.write("src/second.cpp", "#include \"late.h\"\nint second() { return 2; }\n");
    ASSERT_EQ(read_sources(infos, names), 1);
    set_vizo_source_path("");
    EXPECT_NE(classes->find("Late"), nullptr);
    EXPECT_NE(function_lookup->find_name("second"), nullptr);
}
