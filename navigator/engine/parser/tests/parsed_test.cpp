// The database filled by the real parser from a small project: a thin
// builder hands the parser's declarations and calls to the tables.
#include "dbtest.h"

#include "parser.h"

#include <memory>
#include <sys/stat.h>

namespace {

// Tables under test plus the storage they point into. Positions and symbols sit behind unique_ptr
// because the tables keep raw pointers, which must stay valid while the vectors grow.
struct Db {
    Classes classes;
    FlookUp functions;
    MlookUp modules;
    SFlookUp files;
    std::vector<std::unique_ptr<SourcePosition>> positions;
    std::vector<std::unique_ptr<Symbol>> symbols;
    // Must be set before each parse: here() hands it to files.add along with the file being read.
    Module *module = nullptr;
};

// The parse actions' builder interface: the parser library's symbol
// builder is one implementation of it, this thin table builder another.
class TableBuilder : public ParseBuilder {
public:
    explicit TableBuilder(Db *db) : db(db) {}
    // Makes a new position owned by Db. The file is the one the input is in right now, so a
    // declaration met inside base.h is filed under the header and not under the module including
    // it.
    SourcePosition *here(int line)
    {
        const char *f = input_current_file();
        db->positions.push_back(std::make_unique<SourcePosition>(db->files.add(f ? f : "", db->module), line));
        return db->positions.back().get();
    }
    void *addClassDecl(const char *name, int line, int anonymous, int) override
    {
        Class *c = db->classes.add(name);
        c->definition = here(line);
        c->anonymous = anonymous;
        return c;
    }
    void addClassBase(void *cls, const char *base, int protection) override
    {
        BaseClass b;
        b.name = base;
        // The base is looked up, not added, while its name is kept as text beside the pointer.
        // Protection is 0 for public, 1 for protected and 2 for private, as the expectations for
        // Circle and Right show.
        b.cls = db->classes.find(base);
        b.protection = unsigned(protection);
        static_cast<Class *>(cls)->add_baseclass(b);
    }
    void addDataMemberDecl(void *cls, const char *type, const char *name, int protection, int line) override
    {
        auto *m = new MemberVariable(name, 0, protection);
        m->type_text = type ? type : "";
        m->position = here(line);
        // A true result leaves the member with the class; on false it still belongs to this method
        // and has to be freed.
        if (!static_cast<Class *>(cls)->add_member_variable(m))
            delete m;
    }
    // Builds the same "Class::name" key as addFunctionMemberImpl, so a declaration in the header
    // and a definition elsewhere meet in one record. The parameter list has no argument of its own
    // and arrives within the name: the test finds "Shape::area" with "()".
    Function *member(void *cls, const char *name, int protection, int is_virtual)
    {
        Class *c = static_cast<Class *>(cls);
        Function *f = db->functions.add((c->name + "::" + name).c_str(), c);
        f->protection = protection;
        if (is_virtual)
            f->flags |= FN_VIRTUAL;
        return f;
    }
    void addFunctionMemberDecl(void *cls, const char *name, int protection, int is_virtual, int line, int,
                               const char *) override
    {
        member(cls, name, protection, is_virtual)->declaration = here(line);
    }
    void *addInlineFunctionMember(void *cls, const char *name, int protection, int is_virtual, int line, int,
                                  const char *) override
    {
        // Inline bodies can contain calls, so this becomes the calling function; a plain member
        // declaration leaves current alone. Declaration and implementation share one position
        // object.
        current = member(cls, name, protection, is_virtual);
        current->declaration = current->implementation = here(line);
        return current;
    }
    void *addFunctionMemberImpl(const char *class_name, const char *name, int line, int) override
    {
        // Uses add where the base lookup uses find, so a definition gets a class record to attach
        // to. For a class already declared it is the same record: Shape::area is expected to carry
        // the id of Shape.
        Class *c = db->classes.add(class_name);
        current = db->functions.add((std::string(class_name) + "::" + name).c_str(), c);
        current->implementation = here(line);
        // The file is reached through the implementation, which therefore has to be assigned
        // first.
        current->implementation->file()->add(current);
        return current;
    }
    void *addFunctionImpl(const char *name, int line, int) override
    {
        current = db->functions.add(name, db->classes.global_class);
        current->implementation = here(line);
        current->implementation->file()->add(current);
        return current;
    }
    void addFunctionDecl(const char *name, int line, int, const char *) override
    {
        Function *f = db->functions.add(name, db->classes.global_class);
        // The first declaration wins; a repeat neither moves it nor creates another position.
        if (!f->declaration)
            f->declaration = here(line);
    }
    void *addFunctionCallRef(const char *name, const char *class_name, int line, const char *) override
    {
        // A call through a class, else a member of the calling function's
        // class, else a free function.
        Class *through = class_name ? db->classes.find(class_name) : current ? current->cls.get() : nullptr;
        Function *callee = through ? through->find_member_function(name) : nullptr;
        if (!callee && !class_name)
            callee = db->functions.find_name(name);
        // A call met before any function definition has no caller and is not recorded, though the
        // callee is still returned.
        if (callee && current)
            add_function_call(current, callee, here(line));
        return callee;
    }
    // Shared by the three symbol callbacks. Db owns the record and the file lists it; the
    // assignment inside the condition also lists it under its class, unless cls is null.
    void symbol(const char *name, const char *value, int line, void *cls, SymbolKind kind)
    {
        db->symbols.push_back(std::make_unique<Symbol>(name, value, kind));
        Symbol *s = db->symbols.back().get();
        s->position = here(line);
        s->position->file()->symbols.add(s);
        if ((s->cls = static_cast<Class *>(cls)))
            s->cls->symbols.add(s);
    }
    void addConstSym(const char *n, const char *v, int line, void *cls) override { symbol(n, v, line, cls, SYM_CONST); }
    void addEnumSym(const char *n, const char *v, int line, void *cls) override { symbol(n, v, line, cls, SYM_ENUM); }
    void addMacroSym(const char *n, const char *v, int line, void *cls) override { symbol(n, v, line, cls, SYM_MACRO); }
    void changeClassName(void *, const char *) override {}
    void *seekClass(const char *name) override { return db->classes.find(name); }
    // Zero means no data member was found, and the output pointer is left unwritten.
    int seekCurrentDataMember(const char *, const char **) override { return 0; }
    const char *FunctionRetClass(void *) override { return nullptr; }

    Db *db;
    // The function whose body is being read: set by the three definition callbacks and used as the
    // caller in addFunctionCallRef.
    Function *current = nullptr;
};

const char kHeader[] = R"(#ifndef BASE_H
#define BASE_H
class Named { public: const char *label; };
class Shape {
public:
    virtual long area();
    long twice();
    void declared_only();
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
class Palette { public: enum Colour { RED, GREEN }; };
#define MAXSIDES 8
const int limit = 3;
class Top { };
class Left : public Top { };
class Right : protected Top { };
class Bottom : public Left, public Right { };
long Shape::area() { return 0; }
long Shape::twice() { return area() + area(); }
long Circle::area() { return r * r; }
)";

// Includes base.h without using it, so that two modules reach the same header.
const char kMain[] = R"(#include "base.h"
int helper(int x) { return x + 1; }
int main() { return helper(1) + helper(2); }
)";

}  // namespace

TEST_F(EngineDb, FilledByTheParserFromAProject)
{
    mkdir(dir.file("inc").c_str(), 0700);
    mkdir(dir.file("src").c_str(), 0700);
    std::string header = dir.write("inc/base.h", kHeader);
    std::string shapes = dir.write("src/shapes.cpp", kShapes);
    std::string mainf = dir.write("src/main.cpp", kMain);
    Db db;
    TableBuilder builder(&db);
    ParseSetup setup;
    // The sources are in src and the header in inc, so the include is resolved through this
    // directory.
    setup.include_dirs = {dir.file("inc")};
    // Order matters: the checks below use modules()[0] for shapes.cpp and modules()[1] for
    // main.cpp.
    for (const std::string &file : {shapes, mainf}) {
        db.module = db.modules.add(file.c_str());
        db.files.add(file.c_str(), db.module);
        parse_file(file.c_str(), &builder, setup);
    }
    ASSERT_EQ(db.modules.modules().size(), 2u);
    EXPECT_EQ(db.modules.modules()[0]->files.front()->name, shapes);

    Class *circle = db.classes.find("Circle"), *shape = db.classes.find("Shape"), *named = db.classes.find("Named");
    ASSERT_TRUE(circle && shape && named);
    Reply h;
    // Needs the complete class graph, so it runs after both parses. Top is at 0, Left and Right at
    // 1, Bottom at 2.
    db.classes.set_derivation_levels();
    circle->print_hierarchy(&h);
    EXPECT_EQ(h.text(), "[" + hex_id(circle->id) + ";Circle;0;1;1;0;" + hex_id(circle->definition->id()) + ";0;" +
                            hex_id(shape->id) + ";0;" + hex_id(named->id) + ";2;]");
    EXPECT_EQ(db.classes.find("Bottom")->derivation_level, 2);
    EXPECT_EQ(db.classes.find("Right")->bases.at(0).protection, 1u);
    // The builder sets no class flags, so this one has to come from the class table itself.
    EXPECT_TRUE(db.classes.find("Vizo")->flags & CL_VIZO);
    EXPECT_EQ(circle->definition->line(), 2);
    EXPECT_EQ(circle->definition->file()->name, shapes);

    Reply members;
    shape->format_data_members_list(&members);
    MemberVariable *sides = shape->find_member_variable("sides");
    ASSERT_NE(sides, nullptr);
    EXPECT_EQ(members.text(), hex_id(sides->id) + "; sides;1;" + hex_id(sides->position->id()) + ";0");
    EXPECT_EQ(sides->position->file()->name, header);   // one header record for both modules

    Function *area = db.functions.find("Shape::area", "()");
    Function *twice = db.functions.find("Shape::twice", "()");
    Function *declared = db.functions.find("Shape::declared_only", "()");
    ASSERT_TRUE(area && twice && declared);
    Reply r;
    area->format(&r);
    EXPECT_EQ(r.text(), hex_id(area->id) + ";virtual  ;Shape::area;();0;1;0;0;0;1;" + hex_id(shape->id) + ";" +
                            hex_id(area->implementation->id()) + ";0;");
    Reply d;
    declared->format(&d);
    // The last field is 1 for a function that is declared but not implemented; the line for area
    // above ends in 0.
    EXPECT_EQ(d.text().substr(d.text().size() - 2), "1;");
    Reply calls;
    twice->list_function_calls(&calls);
    // twice calls area two times, yet the callee is listed once. The same holds for main, which
    // calls helper twice.
    EXPECT_EQ(calls.text(), hex_id(area->id) + ";");
    Function *helper = db.functions.find_name("helper");
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->cls, db.classes.global_class);
    Reply callers;
    helper->list_function_callers(&callers);
    EXPECT_EQ(callers.text(), hex_id(db.functions.find_name("main")->id) + ";");

    // Symbols per file and per module (the module's own file first).
    Reply colours, consts, macros;
    db.files.find(shapes)->list_symbols(&colours, SYM_ENUM, "*");
    // In these patterns the number before a name is its length: Colour 6, limit 5, BASE_H 6,
    // MAXSIDES 8.
    EXPECT_NE(colours.text().find(";6;Colour;"), std::string::npos);
    db.files.find(shapes)->list_symbols(&consts, SYM_CONST, "*");
    EXPECT_NE(consts.text().find(";5;limit;"), std::string::npos);
    db.modules.modules()[0]->list_symbols(&macros, SYM_MACRO, "*");
    size_t guard = macros.text().find(";6;BASE_H;"), maxsides = macros.text().find(";8;MAXSIDES;");
    EXPECT_NE(guard, std::string::npos);
    EXPECT_NE(maxsides, std::string::npos);
    // The guard macro is read before MAXSIDES, so plain parse order would fail here.
    EXPECT_LT(maxsides, guard);

    Reply mf;
    db.modules.modules()[1]->list_functions_matching_RE(&mf, "*");
    EXPECT_NE(mf.text().find(";helper;(int x);"), std::string::npos);
    EXPECT_NE(mf.text().find(";main;();"), std::string::npos);
}
