#include "dbtest.h"

#include <memory>

TEST_F(EngineDb, SymbolListsByKindAndPattern)
{
    SFlookUp files;
    MlookUp modules;
    Module *m = modules.add("/p/a.cpp");
    SourceFile *own = files.add("/p/a.cpp", m);
    SourceFile *header = files.add("/p/a.h", m);
    std::vector<std::unique_ptr<Symbol>> keep;
    std::vector<std::unique_ptr<SourcePosition>> places;
    auto sym = [&](SourceFile *f, const char *name, SymbolKind kind, int line) {
        keep.push_back(std::make_unique<Symbol>(name, "", kind));
        places.push_back(std::make_unique<SourcePosition>(f, line));
        keep.back()->position = places.back().get();
        f->symbols.add(keep.back().get());
        return keep.back().get();
    };
    Symbol *max = sym(header, "MAX", SYM_MACRO, 1);
    Symbol *min = sym(header, "MIN", SYM_MACRO, 2);
    Symbol *own_macro = sym(own, "LOCAL", SYM_MACRO, 3);
    sym(own, "RED", SYM_ENUM, 4);
    auto rec = [](Symbol *s) { return hex_id(s->id) + ";" + std::to_string(s->name().size()) + ";" + std::string(s->name()) + ";" + hex_id(s->position->id) + ";"; };
    struct Case {
        int kind;
        const char *pattern;
        std::string file, module;
    } cases[] = {
        {SYM_MACRO, "*", rec(max) + rec(min), rec(own_macro) + rec(max) + rec(min)},
        {SYM_MACRO, "M?X", rec(max), rec(max)},
        {SYM_CONST, "*", "", ""},
        {5, "*", "", ""},
    };
    for (const Case &c : cases) {
        Reply f, mod;
        header->list_symbols(&f, c.kind, c.pattern);
        m->list_symbols(&mod, c.kind, c.pattern);
        EXPECT_EQ(f.text(), c.file) << c.kind << c.pattern;
        EXPECT_EQ(mod.text(), c.module) << c.kind << c.pattern;
    }
    EXPECT_NE(faults().find("Unknown symbol request number : 5"), std::string::npos);
    EXPECT_EQ(rec(max).substr(rec(max).find(';')), ";3;MAX;" + hex_id(max->position->id) + ";");

    Class cls("Palette", 0);
    Symbol red("RED", "", SYM_ENUM), green("GREEN", "", SYM_ENUM);
    cls.symbols.add(&red);
    cls.symbols.add(&green);
    Reply colours;
    cls.list_symbols(&colours, SYM_ENUM, "*");
    EXPECT_EQ(colours.text(), hex_id(red.id) + ";3;RED;0;" + hex_id(green.id) + ";5;GREEN;0;0");
    Reply c3;
    cls.list_symbols(&c3, 3, "*");
    EXPECT_EQ(c3.text(), "0");
    EXPECT_NE(faults().find("Unknown symbol type : 3"), std::string::npos);
}

TEST_F(EngineDb, ClustersGroupClasses)
{
    Classes classes;
    Clusters clusters;
    Class *a = classes.add("A"), *b = classes.add("B");
    Cluster *shapes = clusters.add("shapes");
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(clusters.add("shapes"), nullptr);
    EXPECT_EQ(clusters.list().size(), 1u);
    Reply fresh, empty;
    shapes->format(&fresh);
    classes.format_cluster_classes(&empty, shapes);
    EXPECT_EQ(fresh.text(), hex_id(shapes->id) + ";shapes;0;");
    EXPECT_EQ(empty.text(), "0");

    classes.set_cluster({hex_id(a->id), hex_id(b->id), hex_id(shapes->id)}, shapes, 1);   // a cluster id is no class
    EXPECT_NE(faults().find("Unable to translate " + hex_id(shapes->id)), std::string::npos);
    Reply rec;
    a->format(&rec);
    EXPECT_EQ(rec.text(), hex_id(a->id) + ";A;" + hex_id(shapes->id) + ";1;ffffffff;0;");
    Cluster *other = clusters.add("other");
    classes.set_cluster({hex_id(a->id)}, other, 0);   // not in it: nothing changes
    EXPECT_EQ(a->cluster, shapes);
    clusters.remove(shapes, &classes);
    EXPECT_EQ(a->cluster, nullptr);
    EXPECT_EQ(b->cluster, nullptr);
    Reply all;
    clusters.format(&all);
    EXPECT_EQ(all.text(), hex_id(other->id) + ";other;0;0");
}
