#include "dbtest.h"

#include <memory>
#include <string>
#include <vector>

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
    auto rec = [](Symbol *s) { return hex_id(s->id) + ";" + std::to_string(s->name().size()) + ";" + std::string(s->name()) + ";" + hex_id(s->position->id()) + ";"; };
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
    EXPECT_EQ(rec(max).substr(rec(max).find(';')), ";3;MAX;" + hex_id(max->position->id()) + ";");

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

TEST_F(EngineDb, SymbolsOfKindsMixedReadBackOneKindAtATimeInTheirOrder)
{
    // A file's symbols are one list of every kind, read one kind at a
    // time: each kind's records in the order added, whatever came between
    // them, at the list's ends as well as inside it.
    const char *orders[] = {"m", "e", "mmm", "emc", "cme", "mecmemcce", "eeeeemmmmmc", "cccm"};
    for (const char *order : orders) {
        SCOPED_TRACE(order);
        SourceFile file("/p/kinds.h");
        std::vector<std::unique_ptr<Symbol>> keep;
        std::vector<const Symbol *> of_kind[3];
        for (const char *k = order; *k; ++k) {
            SymbolKind kind = *k == 'm' ? SYM_MACRO : *k == 'e' ? SYM_ENUM : SYM_CONST;
            keep.push_back(std::make_unique<Symbol>(("S" + std::to_string(k - order)).c_str(), "", kind));
            file.symbols.add(keep.back().get());
            of_kind[kind].push_back(keep.back().get());
        }
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<const Symbol *> read;
            for (const Symbol *s : file.symbols.of(kind))
                read.push_back(s);
            EXPECT_EQ(read, of_kind[kind]) << "kind " << kind;
            EXPECT_EQ(file.symbols.of(kind).size(), of_kind[kind].size()) << "kind " << kind;
            EXPECT_EQ(file.symbols.of(kind).empty(), of_kind[kind].empty()) << "kind " << kind;
        }
    }
    SourceFile none("/p/none.h");
    EXPECT_TRUE(none.symbols.of(SYM_MACRO).empty());
    EXPECT_EQ(none.symbols.of(SYM_ENUM).size(), 0u);
}

TEST_F(EngineDb, ASymbolListPassesOverSymbolsNoLongerRecordedAtEveryLength)
{
    // The list holds the symbols by id and grows by halves: at every
    // length across its growth steps it reads back each kind in order,
    // and a symbol gone since (first, last or between) reads as no entry.
    for (int count : {1, 2, 3, 5, 7, 40, 1000}) {
        SCOPED_TRACE(count);
        SourceFile file("/p/many.h");
        std::vector<std::unique_ptr<Symbol>> keep;
        for (int i = 0; i < count; ++i) {
            keep.push_back(std::make_unique<Symbol>(("M" + std::to_string(i)).c_str(), "", i % 3 ? SYM_MACRO : SYM_ENUM));
            file.symbols.add(keep.back().get());
        }
        for (int gone : {0, count - 1, count / 2})
            keep[size_t(gone)].reset();
        for (int kind : {SYM_ENUM, SYM_MACRO}) {
            std::vector<const Symbol *> want, read;
            for (int i = 0; i < count; ++i)
                if (keep[size_t(i)] && (i % 3 ? SYM_MACRO : SYM_ENUM) == kind)
                    want.push_back(keep[size_t(i)].get());
            for (const Symbol *s : file.symbols.of(kind))
                read.push_back(s);
            EXPECT_EQ(read, want) << "kind " << kind;
            EXPECT_EQ(file.symbols.of(kind).size(), want.size()) << "kind " << kind;
        }
    }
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

// A symbol's name and value are texts the records share: the same macro
// defined by many headers, and values such as "" and "1", are one text.
// Each symbol still reads its own whole, also once the others that shared
// its texts are gone, and the written record is unchanged.
TEST(EngineDbSymbols, NameAndValueReadBackWholeWhileOthersShareThemAndGo)
{
    const std::string long_value(40 * 1024, 'v');   // past the store's block for short texts
    struct Case {
        const char *name;
        std::string value;
    } cases[] = {
        {"POCO_API", ""}, {"POCO_API", "__attribute__((visibility(\"default\")))"}, {"ONE", "1"},
        {"TWO", "1"},     {"", "orphan"},                                             {"LONG", long_value},
        {"ONE", "1"},
    };
    std::vector<std::unique_ptr<Symbol>> made;
    for (const Case &c : cases)
        made.push_back(std::make_unique<Symbol>(c.name, c.value.c_str(), SYM_MACRO));
    // Every other one goes; the rest read as made.
    for (size_t i = 0; i < made.size(); i += 2)
        made[i].reset();
    for (size_t i = 0; i < made.size(); ++i) {
        if (!made[i])
            continue;
        const Symbol &s = *made[i];
        EXPECT_EQ(s.name(), cases[i].name) << i;
        EXPECT_EQ(s.value(), cases[i].value) << i;
        EXPECT_STREQ(s.name_text(), cases[i].name) << i;
        EXPECT_EQ(recordids::find_as<Symbol>(s.id, RecordKind::Symbol), &s) << i;
        Reply r;
        s.format(&r);
        EXPECT_EQ(r.text(), hex_id(s.id) + ";" + std::to_string(std::strlen(cases[i].name)) + ";" + cases[i].name +
                                ";0;")
            << i;
    }
    // Symbols made again take the room the gone ones left and read their own texts.
    Symbol again("ONE", "2", SYM_CONST), empty(nullptr, nullptr, SYM_ENUM);
    EXPECT_EQ(again.value(), "2");
    EXPECT_EQ(made[3]->value(), "1");
    EXPECT_EQ(empty.name(), "");
    EXPECT_STREQ(empty.name_text(), "");
    EXPECT_EQ(empty.value(), "");
}
