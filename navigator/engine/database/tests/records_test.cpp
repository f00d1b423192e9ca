// Line tables, module-list lookups, source paths with ";", containment,
// dumps, size reports, stop-point sections, class layout helpers and lists
// too long for the reply.
#include "dbtest.h"

#include "listreply.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>

TEST_F(EngineDb, LineTablesAndTheModuleLookups)
{
    MlookUp modules;
    SFlookUp files;
    Module *a = modules.add("/p/a.cpp"), *b = modules.add("/p/b.cpp");
    SourceFile *fa = files.add("/p/a.cpp", a), *fh = files.add("/p/h.h", a), *fb = files.add("/p/b.cpp", b);
    SourceFile *f = nullptr;
    Line *l = nullptr;
    Module *m = nullptr;
    // Nothing from source fills a line table: every lookup misses.
    EXPECT_EQ(fa->lines.find(3, nullptr, &l), 0);
    EXPECT_EQ(modules.find_line("/p/a.cpp", 3, &m, &f, &l), 0);
    EXPECT_EQ(modules.find_line(1, 0x40, &f, &l), 0);
    EXPECT_NE(faults().find("seg = 0 for /p/a.cpp"), std::string::npos);
    EXPECT_NE(faults().find("seg = 0 for /p/b.cpp"), std::string::npos);

    // With entries, lines and offsets are found where they are.
    fh->lines.add(2, 10, 0x100, "i");
    fh->lines.add(2, 12, 0x120);
    fb->lines.add(2, 5, 0x10);
    unsigned short seg = 0;
    ASSERT_EQ(fh->lines.find(12, &seg, &l), 1);
    EXPECT_EQ(seg, 2);
    EXPECT_EQ(l->offset, 0x120u);
    EXPECT_EQ(fh->lines.lookup(2, 0x110)->line, 10);
    EXPECT_EQ(fh->lines.lookup(2, 0x50), nullptr);
    EXPECT_EQ(fh->lines.contains(3, 0x110), 0);
    ASSERT_EQ(modules.find_line("/p/h.h", 10, &m, &f, &l), 1);
    EXPECT_EQ(m, a);
    EXPECT_EQ(f, fh);
    EXPECT_EQ(l->variable, "i");
    // Loaded modules are asked first.
    fb->lines.add(2, 10, 0x200);
    b->files.push_back(fh);
    b->flags |= MOD_SYMBOLS_LOADED;
    ASSERT_EQ(modules.find_line("/p/h.h", 10, &m, &f, &l), 1);
    EXPECT_EQ(m, b);
    ASSERT_EQ(modules.find_line(2, 0x14, &f, &l), 1);
    EXPECT_EQ(f, fb);   // the offset lies below every line of a's files

    // Lazy reading marks pending modules loaded; with it off nothing moves.
    a->flags |= MOD_SYMBOLS_PENDING;
    lazy_reading = 0;
    modules.load_all_modules();
    EXPECT_FALSE(a->flags & MOD_SYMBOLS_LOADED);
    lazy_reading = 1;
    modules.load_all_modules();
    EXPECT_TRUE(a->flags & MOD_SYMBOLS_LOADED);
    EXPECT_FALSE(a->flags & MOD_SYMBOLS_PENDING);
}

TEST_F(EngineDb, ModuleListListings)
{
    MlookUp modules;
    SFlookUp files;
    Module *a = modules.add("/p/a.cpp");
    modules.add("-/p/hidden.cpp");
    Module *c = modules.add("/p/c.cpp");
    files.add("/p/a.cpp", a);
    files.add("/p/c.cpp", c);
    Function f("fn");
    c->functions.push_back(&f);
    Reply all, with_functions, file_list;
    modules.format(&all, 0);
    modules.format(&with_functions, 1);
    EXPECT_EQ(all.text(), hex_id(a->id) + ";/p/a.cpp;1;" + hex_id(c->id) + ";/p/c.cpp;1;0");
    EXPECT_EQ(with_functions.text(), hex_id(c->id) + ";/p/c.cpp;1;0");
    modules.format_files(&file_list);
    EXPECT_EQ(file_list.text(), hex_id(a->files[0]->id) + ";/p/a.cpp;" + hex_id(c->files[0]->id) + ";/p/c.cpp;");
    char area[8];
    EXPECT_EQ(modules.format_global_functions(area), area + 1);
    EXPECT_STREQ(area, "0");
    EXPECT_EQ(modules.find_function(1, 0), nullptr);

    // The run-time model's global formatter is asked once per module.
    static int calls;
    calls = 0;
    set_globals_formatter([](Obuff *out, ExtVars *vars) {
        calls++;
        out->store("[%zu]", vars->size());
    });
    Reply globals;
    modules.format_globals(&globals);
    set_globals_formatter(nullptr);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(globals.text(), "[0][0][0]");
}

TEST_F(EngineDb, SourcePathsHoldingSemicolonsAreRefused)
{
    MlookUp modules;
    SFlookUp files;
    // A module of such a name is not made; an included file is kept for
    // the parse but never written, neither alone nor in a listing.
    EXPECT_EQ(modules.add("/p/odd;name.cpp"), nullptr);
    EXPECT_TRUE(modules.modules().empty());
    Module *ok = modules.add("/p/ok.cpp");
    files.add("/p/ok.cpp", ok);
    SourceFile *odd = files.add("/p/odd;name.h", ok);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(files.add("/p/odd;name.h", ok), odd);
    Reply alone, listing, module_files, all_files;
    odd->format(&alone);
    EXPECT_EQ(alone.text(), "");
    files.list(&listing, "*");
    EXPECT_EQ(listing.text(), hex_id(ok->files[0]->id) + ";/p/ok.cpp;");
    ok->format_files_matching_RE(&module_files, "*");
    EXPECT_EQ(module_files.text(), listing.text());
    ok->format_files(&all_files);
    EXPECT_EQ(all_files.text(), listing.text());
    std::string f = faults();
    EXPECT_NE(f.find("/p/odd;name.cpp"), std::string::npos);
    size_t header_fault = f.find("/p/odd;name.h");
    EXPECT_NE(header_fault, std::string::npos);
    EXPECT_EQ(f.find("/p/odd;name.h", header_fault + 1), std::string::npos);   // once
    // Long paths are kept whole.
    std::string longpath = "/" + std::string(600, 'd') + "/x.cpp";
    Module *m = modules.add(longpath.c_str());
    ASSERT_NE(m, nullptr);
    SourceFile *sf = files.add(longpath.c_str(), m);
    Reply r;
    sf->format(&r);
    EXPECT_EQ(r.text(), hex_id(sf->id) + ";" + longpath + ";");
}

TEST_F(EngineDb, ContainmentIsAnEmptyPayloadWithOneFaultPerClass)
{
    Classes classes;
    classes.add("A");
    classes.add("B");
    classes.set_containment_levels(1);
    char area[16] = "junk";
    EXPECT_EQ(classes.print_containment(area, 1), area);
    EXPECT_STREQ(area, "");
    std::string f = faults();
    size_t n = 0;
    for (size_t at = f.find("containment level called"); at != std::string::npos;
         at = f.find("containment level called", at + 1))
        n++;
    EXPECT_EQ(n, 2u);   // "[Global]" is not visited
}

TEST_F(EngineDb, DumpsAndSizeReports)
{
    Classes classes;
    Class *base = classes.add("Base");
    Class *c = classes.add("Derived");
    BaseClass b;
    b.name = "Base";
    b.cls = base;
    b.protection = 2;
    c->add_baseclass(b);
    auto *m = new MemberVariable("count", 4, 1);
    c->add_member_variable(m);
    FlookUp functions;
    Function *f = functions.add("Derived::run(int)", c);
    f->flags |= FN_VIRTUAL;
    Function *g = functions.add("helper", classes.global_class);
    add_function_call(f, g, nullptr);

    testing::internal::CaptureStdout();
    c->print();
    std::string dump = testing::internal::GetCapturedStdout();
    for (const char *piece : {"\n\tdirectory (nil)", "\nClass Derived\n{", "\n\tsize: 0 base_size ffffffffffffffff",
                              "\n\tderivation: -1 containment -1 defining_module NoDefiningModule",
                              "\nstruct_flag 0 vizo_flag 0 ignore_flag 0", "\nBaseClasses:\n\tBase ",
                              " protection 2", "\n\t count 4;1;", "\nMemberFunctions:",
                              "\n\nDerived::run(int) (Derived::run)", "v 1", "\nCalls:\nhelper ;0", "\n}"})
        EXPECT_NE(dump.find(piece), std::string::npos) << piece << "\nin\n" << dump;

    testing::internal::CaptureStdout();
    g->print();
    std::string gd = testing::internal::GetCapturedStdout();
    EXPECT_NE(gd.find("\nCallers:\nDerived::run ;0"), std::string::npos) << gd;

    testing::internal::CaptureStdout();
    classes.check_constructors();
    std::string missing = testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing.size(), std::string("\n\tBase\n\tDerived").size());   // not "[Global]"
    EXPECT_NE(missing.find("\n\tBase"), std::string::npos);

    testing::internal::CaptureStdout();
    print_sizes();
    std::string sizes = testing::internal::GetCapturedStdout();
    char expect[128];
    snprintf(expect, sizeof expect, "\nClasses %d \tsize %d \ttotalsize %d", int(Class::ninstances),
             int(sizeof(Class)), int(Class::ninstances * sizeof(Class)));
    EXPECT_NE(sizes.find(expect), std::string::npos) << sizes;
    EXPECT_GE(Class::ninstances, 3u);
    EXPECT_NE(sizes.find("\nMemberVariables "), std::string::npos);
}

TEST_F(EngineDb, StopPointSectionRoundTrip)
{
    Classes classes;
    FlookUp functions;
    Function *f = functions.add("f", classes.global_class);
    Function *g = functions.add("g", classes.global_class);
    functions.add("h", classes.global_class);
    EXPECT_FALSE(functions.bps());
    Reply none;
    functions.list_bps(&none);
    EXPECT_EQ(none.text(), "0");
    f->flags |= FN_STOP1;
    g->flags |= FN_STOP1 | FN_STOP2;
    EXPECT_TRUE(functions.bps());
    Reply marked, per_file;
    functions.list_bps(&marked);
    EXPECT_EQ(marked.text().substr(marked.text().size() - 1), "0");
    EXPECT_NE(marked.text().find(";f;"), std::string::npos);
    EXPECT_EQ(marked.text().find(";h;"), std::string::npos);
    functions.list_file_bps(&per_file, nullptr);
    EXPECT_EQ(per_file.text(), "0");

    std::string section = stored([&](FILE *file) { functions.store_stoppoints(file); });
    // Table order is the hash order of the names.
    EXPECT_EQ(section.substr(0, 18), "#FunctionSPsStart\n");
    EXPECT_NE(section.find("\nf;1;0\n"), std::string::npos);
    EXPECT_NE(section.find("\ng;1;1\n"), std::string::npos);
    EXPECT_EQ(section.substr(section.size() - 16), "#FunctionSPsEnd\n");

    f->flags &= ~(FN_STOP1 | FN_STOP2);
    g->flags &= ~(FN_STOP1 | FN_STOP2);
    FILE *in = open_text(section + "#Next\n");
    functions.retrieve_stoppoints(in);
    std::string rest;
    ASSERT_TRUE(read_fdb_line(in, &rest));
    EXPECT_EQ(rest, "#Next");   // the next section is left for its reader
    fclose(in);
    EXPECT_EQ(stored([&](FILE *file) { functions.store_stoppoints(file); }), section);

    // Without the section nothing is read; a broken line is skipped.
    in = open_text("#ClustersStart\n");
    functions.retrieve_stoppoints(in);
    ASSERT_TRUE(read_fdb_line(in, &rest));
    EXPECT_EQ(rest, "#ClustersStart");
    fclose(in);
    in = open_text("#FunctionSPsStart\nf;7\nh;0;1\n");
    functions.retrieve_stoppoints(in);
    fclose(in);
    EXPECT_NE(faults().find("bad stop point line f;7"), std::string::npos);
    EXPECT_TRUE(functions.find("h", "()")->flags & FN_STOP2);
}

TEST_F(EngineDb, ClassLayoutHelpersAndCounters)
{
    create_database_tables();
    Class *top = classes->add("LayTop");
    Class *left = classes->add("LayLeft");
    Class *right = classes->add("LayRight");
    Class *bottom = classes->add("LayBottom");
    BaseClass lt;
    lt.name = "LayTop";
    lt.cls = top;
    lt.offset = 4;
    left->add_baseclass(lt);
    BaseClass *virt = right->add_virtualbaseclass("LayTop");
    ASSERT_NE(virt, nullptr);
    EXPECT_EQ(virt->is_virtual, 1);
    ASSERT_EQ(right->extras().virtual_bases.size(), 1u);
    right->extras().virtual_bases[0]->offset = 16;
    EXPECT_EQ(right->find_virtual_baseclass("LayTop"), right->extras().virtual_bases[0].get());
    for (Class *b : {left, right}) {
        BaseClass link;
        link.name = b->name;
        link.cls = b;
        link.offset = b == left ? 0 : 8;
        bottom->add_baseclass(link);
    }
    long offset = -1;
    EXPECT_EQ(bottom->find_baseclass("LayTop", 100, &offset)->cls, top);
    EXPECT_EQ(offset, 104);   // through Left, the first base
    EXPECT_EQ(right->find_baseclass("LayTop", 0, &offset)->vbase, right->extras().virtual_bases[0].get());
    EXPECT_EQ(offset, 16);
    EXPECT_EQ(bottom->find_immediate_baseclass("LayRight")->cls, right);
    EXPECT_EQ(bottom->find_immediate_baseclass("LayTop"), nullptr);
    EXPECT_EQ(left->common_baseclass(right), top);
    EXPECT_EQ(bottom->common_baseclass(classes->add("LayAlone")), nullptr);

    EXPECT_EQ(right->add_virtualbaseclass("LayNowhere")->cls, nullptr);
    EXPECT_NE(faults().find("c == 0"), std::string::npos);

    FlookUp functions;
    EXPECT_EQ(left->active_constructor(), 0);
    Function *ctor = functions.add("LayLeft::LayLeft()", left);
    ctor->flags |= FN_CONSTRUCTOR;
    EXPECT_EQ(left->active_constructor(), 0);   // the first answer is kept
    EXPECT_EQ(left->first_constructor(), ctor);
    EXPECT_EQ(top->destructor(), nullptr);

    top->inc_objects();
    top->inc_objects();
    top->dec_objects();
    top->inc_objects();
    EXPECT_EQ(top->extras().counters[0], 3u);
    EXPECT_EQ(top->extras().counters[1], 2u);
    EXPECT_EQ(top->extras().counters[2], 2u);
    classes->reinitialise();
    EXPECT_EQ(top->extras().counters[2], 0u);
}

TEST_F(EngineDb, AClassKeepsWhatALoadNeverSetsAsideUntilSet)
{
    create_database_tables();
    // Each way of setting one of them; the class reads the defaults until
    // then, and only that class is given its extras.
    struct Case {
        const char *what;
        void (*set)(Class *);
        bool (*holds)(const ClassExtras &);
    } cases[] = {
        {"an object made", [](Class *c) { c->inc_objects(); },
         [](const ClassExtras &e) { return e.counters[0] == 1 && e.counters[1] == 1 && e.counters[2] == 1; }},
        {"a virtual base", [](Class *c) { c->add_virtualbaseclass("AsideBase"); },
         [](const ClassExtras &e) { return e.virtual_bases.size() == 1 && e.virtual_bases[0]->cls != nullptr; }},
        {"the parts' sizes", [](Class *c) { c->extras_to_set().base_size = 8; },
         [](const ClassExtras &e) { return e.base_size == 8 && e.non_virtual_size == -1; }},
    };
    classes->add("AsideBase");
    Class *untouched = classes->add("AsideUntouched");
    for (const Case &k : cases) {
        Class *c = classes->add((std::string("Aside ") + k.what).c_str());
        EXPECT_FALSE(c->has_extras()) << k.what;
        const ClassExtras &none = c->extras();
        EXPECT_EQ(none.counters[0] + none.counters[1] + none.counters[2] + none.counters[3], 0u) << k.what;
        EXPECT_EQ(none.base_size, -1) << k.what;
        EXPECT_EQ(none.non_virtual_size, -1) << k.what;
        EXPECT_EQ(none.containment_level, -1) << k.what;
        EXPECT_TRUE(none.virtual_bases.empty()) << k.what;
        k.set(c);
        EXPECT_TRUE(c->has_extras()) << k.what;
        EXPECT_TRUE(k.holds(c->extras())) << k.what;
        EXPECT_FALSE(untouched->has_extras()) << k.what;
        EXPECT_TRUE(ClassExtras::none().virtual_bases.empty() && ClassExtras::none().counters[0] == 0) << k.what;
    }
    // A count taken back below none, and the counts cleared, make no
    // extras for a class that had none.
    untouched->dec_objects();
    classes->reinitialise();
    EXPECT_FALSE(untouched->has_extras());
    EXPECT_EQ(classes->find("Aside an object made")->extras().counters[2], 0u);
}

TEST_F(EngineDb, LongListsGoThroughTheTransferFileWhole)
{
    Classes classes;
    FlookUp functions;
    Class *big = classes.add("Big");
    for (int i = 0; i < 4000; i++)
        functions.add(("Big::member_" + std::to_string(i) + "(int)").c_str(), big);
    std::vector<char> payload(100000);
    std::string transfer = dir.file("scT");
    long n = write_list_reply(payload.data(), payload.size(), transfer.c_str(),
                              [&](Obuff *out) { big->format_member_functions_RE_list(out, "*"); });
    EXPECT_EQ(std::string(payload.data()), "@" + transfer);
    EXPECT_EQ(n, long(transfer.size() + 1));
    std::string list = slurp(transfer);
    EXPECT_GT(list.size(), payload.size());
    EXPECT_EQ(list.substr(list.size() - 1), "0");
    size_t records = 0;
    for (size_t at = list.find(";Big::member_"); at != std::string::npos; at = list.find(";Big::member_", at + 1))
        records++;
    EXPECT_EQ(records, 4000u);

    // A list that fits stays inline.
    Class *small = classes.add("Small");
    Function *one = functions.add("Small::only()", small);
    n = write_list_reply(payload.data(), payload.size(), transfer.c_str(),
                         [&](Obuff *out) { small->format_member_functions_RE_list(out, "*"); });
    Reply expect;
    one->format(&expect);
    EXPECT_EQ(std::string(payload.data()), expect.text() + "0");
    EXPECT_EQ(n, long(expect.text().size() + 1));

    // A transfer file that cannot be written is an error, never a cut list.
    std::string blocked = dir.file("no/such/dir/scT");
    n = write_list_reply(payload.data(), payload.size(), blocked.c_str(),
                         [&](Obuff *out) { big->format_member_functions_RE_list(out, "*"); });
    EXPECT_EQ(n, -1);
    EXPECT_STREQ(payload.data(), "");
    EXPECT_NE(faults().find("Failed to open " + blocked), std::string::npos);
}

TEST_F(EngineDb, TransferFileListingsEqualTheInlineOnes)
{
    Classes classes;
    FlookUp functions;
    MlookUp modules;
    SFlookUp files;
    Class *previous = nullptr;
    for (int i = 0; i < 3000; i++) {
        Class *c = classes.add(("Class" + std::to_string(i)).c_str());
        if (previous) {
            BaseClass b;
            b.name = previous->name;
            b.cls = previous;
            c->add_baseclass(b);
        }
        previous = c;
        functions.add((c->name + "::run(int)").c_str(), c);
        Module *m = modules.add(("/p/m" + std::to_string(i) + ".cpp").c_str());
        files.add(m->name.c_str(), m);
    }
    classes.exclude_regexp("Class1*");
    functions.exclude_regexp("Class2*");
    std::string path = dir.file("scT");
    struct Listing {
        const char *what;
        std::function<void(Obuff *)> write;
    } listings[] = {
        {"hierarchy", [&](Obuff *o) { classes.print_hierarchy(o); }},
        {"classes", [&](Obuff *o) { classes.list_RE_matches(o, "*"); }},
        {"excluded classes", [&](Obuff *o) { classes.format_excluded(o, 3); }},
        {"functions", [&](Obuff *o) { functions.list_RE_matches(o, "Class?*"); }},
        {"excluded functions", [&](Obuff *o) { functions.list_excluded(o, 3); }},
        {"modules", [&](Obuff *o) { modules.list_RE_matches(o, "*"); }},
        {"files", [&](Obuff *o) { files.list(o, "/p/m1*"); }},
    };
    for (const Listing &l : listings) {
        SCOPED_TRACE(l.what);
        Osbuff inline_text;
        l.write(&inline_text);
        {
            Ofbuff file(path.c_str());
            ASSERT_TRUE(file.open());
            l.write(&file);
        }
        std::string written = slurp(path);
        EXPECT_GT(written.size(), 1000u);
        EXPECT_EQ(written, inline_text.text());
    }
}

TEST_F(EngineDb, DerivationLevelsOnceWhenLazyReadingIsOff)
{
    for (int lazy : {0, 1}) {
        SCOPED_TRACE(lazy);
        lazy_reading = lazy;
        Classes classes;
        Class *a = classes.add("A");
        Class *b = classes.add("B");
        Reply first;
        classes.print_hierarchy(&first);
        EXPECT_EQ(b->derivation_level, 0);
        BaseClass link;
        link.name = "A";
        link.cls = a;
        b->add_baseclass(link);
        Reply second;
        classes.print_hierarchy(&second);
        // Off: the levels of this table were computed and stay; on: a class
        // at level 0 that now has bases is computed again.
        EXPECT_EQ(b->derivation_level, lazy ? 1 : 0);
    }
    lazy_reading = 1;
}

namespace {
struct Named {
    std::string name;
    int n;
};
std::string_view named_key(const Named *r) { return r->name; }
bool named_same(const Named *a, const Named *b) { return a->name == b->name && a->n == b->n; }
}  // namespace

TEST(EngineDbTable, ListingOrderIsBucketThenInsertionAtEverySize)
{
    // The order every listing writes: by the name's bucket (AlphaHash), and
    // within one bucket as inserted, whether the table holds a few records
    // (its small list, up to small_size()) or many (past 1,024 and 2,048
    // its slots run on into new chunks), and in a table of more buckets
    // than the small list can number (it has its chains from the first
    // record). The expected order is worked out here from the hash alone.
    const int small = int(BucketTable<Named>::small_size());
    for (unsigned buckets : {16u, 1u << 17})
    for (int size : {1, 5, 24, 25, 60, small, small + 1, 300, 1024, 1025, 2500}) {
        SCOPED_TRACE(std::to_string(buckets) + " buckets, " + std::to_string(size) + " records");
        // The records in listing order: by bucket, then as made.
        auto listed = [buckets](std::vector<const Named *> in) {
            std::stable_sort(in.begin(), in.end(), [buckets](const Named *a, const Named *b) {
                return AlphaHash(a->name.c_str(), buckets) < AlphaHash(b->name.c_str(), buckets);
            });
            return in;
        };
        std::vector<std::unique_ptr<Named>> records;
        BucketTable<Named> table(buckets, named_key, named_same);
        for (int i = 0; i < size; ++i) {
            // Names of a few shapes, some repeated (overloads) with another n;
            // in the large table long enough to reach its upper buckets.
            std::string name = "f" + std::to_string(i % 7 ? i : i / 7);
            if (buckets > 16)
                for (int k = 0; k < 8 + i % 37; ++k)
                    name = "Outer::" + name;
            records.push_back(std::make_unique<Named>(Named{name, i}));
            ASSERT_TRUE(table.insert(records.back().get()));
            ASSERT_FALSE(table.insert(records.back().get())) << "an equal record goes in once";
        }
        std::vector<const Named *> made;
        for (const auto &r : records)
            made.push_back(r.get());
        std::vector<const Named *> expected = listed(made);
        if (buckets > 16 && size > 60) {
            EXPECT_GE(AlphaHash(expected.back()->name.c_str(), buckets), 1u << 16) << "no record in the upper buckets";
        }
        std::vector<const Named *> walked;
        table.walk([&](Named *r) { walked.push_back(r); });
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(table.count(), size_t(size));
        // A name's first record is the one found; a missing one is not.
        for (const auto &r : records) {
            const Named *first = nullptr;
            for (const Named *e : expected)
                if (e->name == r->name) {
                    first = e;
                    break;
                }
            ASSERT_EQ(table.seek(r->name), first) << r->name;
            ASSERT_EQ(table.seek(r->name, [&](Named *x) { return x->n == r->n; }), r.get());
        }
        EXPECT_EQ(table.seek("absent"), nullptr);
        table.remove(records.front().get());
        EXPECT_EQ(table.count(), size_t(size - 1));
        EXPECT_EQ(table.seek(records.front()->name, [&](Named *x) { return x == records.front().get(); }), nullptr);
        // The last record out (the end of its bucket) and one more of its
        // name in: it ends its bucket, after the others of the bucket.
        if (size > 1) {
            Named *last = records.back().get();
            table.remove(last);
            records.push_back(std::make_unique<Named>(Named{last->name, -1}));
            ASSERT_TRUE(table.insert(records.back().get()));
            std::vector<const Named *> kept;
            for (const auto &r : records)
                if (r.get() != records.front().get() && r.get() != last)
                    kept.push_back(r.get());
            std::vector<const Named *> after;
            table.walk([&](Named *r) { after.push_back(r); });
            EXPECT_EQ(after, listed(kept)) << "the last one taken out and one put in";
        }
    }
}

// A table of functions keeps them by id, in its small list and in its
// chains: in both, each record is found by its name and overload,
// listed by bucket then as entered, taken out alone (another of its name
// and of the ids beside its own stays), and read back once the list has
// spread into chains.
TEST(EngineDbTable, FunctionsHeldByIdAreFoundListedAndTakenOutAsRecords)
{
    auto same = [](const Function *a, const Function *b) {
        return a->name == b->name && a->arguments() == b->arguments();
    };
    const unsigned buckets = 16;
    const int small = int(BucketTable<Function>::small_size());
    for (int size : {1, 3, 40, small, small + 1, small + 50}) {
        SCOPED_TRACE(size);
        std::vector<std::unique_ptr<Function>> made;
        BucketTable<Function> table(buckets, function_key, same, nullptr, function_named);
        for (int i = 0; i < size; ++i) {
            // Overloads: every name three times, with other arguments.
            std::string name = "C::f" + std::to_string(i / 3) + "(" + std::string(size_t(i % 3), 'x') + ")";
            made.push_back(std::make_unique<Function>(name.c_str()));
            ASSERT_TRUE(table.insert(made.back().get()));
            ASSERT_FALSE(table.insert(made.back().get())) << "an equal record goes in once";
        }
        auto listed = [&](std::vector<Function *> in) {
            std::stable_sort(in.begin(), in.end(), [&](const Function *a, const Function *b) {
                std::string ka(function_key(a)), kb(function_key(b));
                return AlphaHash(ka.c_str(), buckets) < AlphaHash(kb.c_str(), buckets);
            });
            return in;
        };
        auto walked = [&] {
            std::vector<Function *> out;
            table.walk([&](Function *f) { out.push_back(f); });
            return out;
        };
        std::vector<Function *> all;
        for (const auto &f : made)
            all.push_back(f.get());
        EXPECT_EQ(walked(), listed(all));
        for (const auto &f : made)
            ASSERT_EQ(table.seek(f->name.str(), [&](Function *x) { return x->arguments() == f->arguments(); }), f.get());
        // The first, a middle and the last out, each alone.
        std::vector<Function *> out{all.front(), all[all.size() / 2], all.back()};
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        for (Function *f : out)
            table.remove(f);
        EXPECT_EQ(table.count(), all.size() - out.size());
        std::vector<Function *> kept;
        for (Function *f : all)
            if (std::find(out.begin(), out.end(), f) == out.end())
                kept.push_back(f);
        EXPECT_EQ(walked(), listed(kept));
        for (Function *f : all) {
            bool gone = std::find(out.begin(), out.end(), f) != out.end();
            EXPECT_EQ(table.seek(f->name.str(), [&](Function *x) { return x == f; }), gone ? nullptr : f) << f->name.str();
        }
    }
}

// A chain's slot keeps a record's address in 48 bits with the tags above it:
// every address below 2^48, whatever its top bits, reads back whole beside
// tags of every value, and one past them is refused, never kept cut short.
// The records are never read: every one has the same name and only its
// address tells it apart.
TEST(EngineDbTable, AChainsSlotKeepsEveryAddressBelowFortyEightBitsAndRefusesOnePast)
{
    struct Rec;
    auto key = [](const Rec *) { return std::string_view("same"); };
    auto same = [](const Rec *a, const Rec *b) { return a == b; };
    auto tag = [](const Rec *r) { return uint32_t(reinterpret_cast<uintptr_t>(r) >> 2); };
    BucketTable<Rec> table(16, key, same, tag);
    std::vector<Rec *> in;
    auto at = [](uint64_t a) { return reinterpret_cast<Rec *>(uintptr_t(a)); };
    for (size_t i = 0; i <= BucketTable<Rec>::small_size(); ++i)
        in.push_back(at(0x1000 + 4 * i));
    for (uint64_t a : {uint64_t(1) << 47, (uint64_t(1) << 48) - 4, uint64_t(0x7fffabcd0000), uint64_t(0xffff00000004)})
        in.push_back(at(a));
    for (Rec *r : in)
        ASSERT_TRUE(table.insert(r)) << r;
    for (Rec *r : in) {
        ASSERT_FALSE(table.insert(r)) << r << " is found again";
        ASSERT_EQ(table.seek_tagged("same", tag(r), [&](Rec *x) { return x == r; }), r);
    }
    EXPECT_THROW(table.insert(at(uint64_t(1) << 48)), std::length_error);
    EXPECT_THROW(table.insert(at(~uint64_t(0) & ~uint64_t(3))), std::length_error);
    std::vector<Rec *> walked;
    table.walk([&](Rec *r) { walked.push_back(r); });
    EXPECT_EQ(walked, in) << "one bucket, in the order inserted, nothing refused among them";
    EXPECT_EQ(table.count(), in.size());
    table.remove(in.back());
    EXPECT_EQ(table.seek("same", [&](Rec *x) { return x == in.back(); }), nullptr);
}

TEST(EngineDbTexts, SharedTextsAreOneTextEachAndReadBackWhole)
{
    // Texts of every shape the parser hands over: empty, one character,
    // a NUL inside, sizes at the edge of the one-byte size (255 and up take
    // the long form), one with a block of its own, one longer than the
    // store's blocks, and thousands of distinct ones (the store's index
    // grows many times meanwhile).
    std::string big(200 * 1024, 'x');
    big[1234] = '(';
    const std::string cases[] = {"", "a", "(int)", std::string("a\0b", 3), "(const QModelIndex &index, int role)",
                                 std::string(253, 'm'), std::string(254, 'n'), std::string(255, 'o'),
                                 std::string(256, '\xff'), std::string(70000, 'q'), std::string(16 * 1024, 'r'), big};
    std::vector<SharedText> first;
    for (const std::string &t : cases) {
        SharedText s;
        s = t;
        EXPECT_EQ(s.str(), t);
        EXPECT_EQ(std::strlen(s.c_str()), t.find('\0') == std::string::npos ? t.size() : t.find('\0'));
        first.push_back(s);
    }
    std::vector<std::string> many;
    std::vector<SharedText> kept;
    for (int i = 0; i < 20000; ++i) {
        many.push_back("(T" + std::to_string(i) + std::string(size_t(i % 40), ' ') + ")");
        kept.emplace_back();
        kept.back() = many.back();
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SharedText again;
        again = cases[i];
        EXPECT_TRUE(again.same(first[i])) << i;
        EXPECT_EQ(again.tag(), first[i].tag()) << i;
        EXPECT_EQ(first[i].str(), cases[i]) << "a text does not move while the store grows";
        EXPECT_TRUE(SharedText::existing(cases[i]).same(first[i])) << i;
    }
    std::set<uint32_t> tags;
    for (size_t i = 0; i < many.size(); ++i) {
        ASSERT_EQ(kept[i].str(), many[i]);
        ASSERT_TRUE(SharedText::existing(many[i]).same(kept[i])) << many[i];
        ASSERT_FALSE(kept[i].same(first[2]));
        tags.insert(kept[i].tag());
    }
    EXPECT_EQ(tags.size(), many.size()) << "distinct texts have distinct tags";
    EXPECT_FALSE(SharedText::existing("(never entered)").held());
}

TEST(EngineDbTexts, RecordsMadeAndFreedByTheThousandKeepTheirOwnRoom)
{
    // Records come out of slabs and freed ones are made again: each live
    // record keeps its texts and id through the churn of a load that drops
    // its duplicates, and no two live records share room.
    std::vector<std::unique_ptr<Symbol>> live;
    std::vector<std::unique_ptr<Function>> functions;
    auto name_of = [](int i) { return "SYMBOL_" + std::to_string(i); };
    for (int i = 0; i < 3000; ++i) {
        live.push_back(std::make_unique<Symbol>(name_of(i).c_str(), std::to_string(i).c_str(), SYM_MACRO));
        functions.push_back(std::make_unique<Function>(("C::f" + std::to_string(i) + "(int)").c_str()));
    }
    for (int i = 0; i < 3000; i += 2) {
        live[size_t(i)].reset();
        functions[size_t(i)].reset();
    }
    for (int i = 3000; i < 4500; ++i) {
        live.push_back(std::make_unique<Symbol>(name_of(i).c_str(), std::to_string(i).c_str(), SYM_MACRO));
        functions.push_back(std::make_unique<Function>(("C::f" + std::to_string(i) + "(int)").c_str()));
    }
    std::set<const void *> rooms;
    for (size_t i = 0; i < live.size(); ++i) {
        if (!live[i])
            continue;
        EXPECT_EQ(live[i]->name(), name_of(int(i)));
        EXPECT_EQ(live[i]->value(), std::to_string(i));
        EXPECT_EQ(recordids::find_as<Symbol>(live[i]->id, RecordKind::Symbol), live[i].get());
        EXPECT_EQ(functions[i]->name, "C::f" + std::to_string(i));
        EXPECT_EQ(functions[i]->arguments(), "(int)");
        EXPECT_EQ(recordids::find_as<Function>(functions[i]->id, RecordKind::Function), functions[i].get());
        EXPECT_TRUE(rooms.insert(live[i].get()).second);
        EXPECT_TRUE(rooms.insert(functions[i].get()).second);
    }
    Symbol bare("EMPTY", nullptr, SYM_MACRO);
    EXPECT_EQ(bare.value(), "");
    EXPECT_STREQ(bare.name_text(), "EMPTY");
}

TEST(EngineDbCalls, CallListsOfEveryLengthKeepTheirReferencesInOrder)
{
    // The calls live in one log, read by caller and by callee: every
    // length reads back the functions and positions in the order the calls
    // were added, each call once in the caller's calls and once in the
    // callee's callers, also after the callers before it are gone.
    SourceFile file("/p/calls.cpp");
    std::vector<std::unique_ptr<SourcePosition>> positions;
    std::vector<std::unique_ptr<Function>> callees;
    for (int i = 0; i < 300; ++i) {
        callees.push_back(std::make_unique<Function>(("g" + std::to_string(i) + "()").c_str()));
        positions.push_back(std::make_unique<SourcePosition>(&file, 100 + i));
    }
    for (int length : {0, 1, 2, 3, 4, 5, 7, 40, 255, 256, 300}) {
        Function caller(("f" + std::to_string(length) + "()").c_str());
        for (int i = 0; i < length; ++i)
            add_function_call(&caller, callees[size_t(i)].get(), i % 3 == 2 ? nullptr : positions[size_t(i)].get());
        ASSERT_EQ(caller.calls().size(), uint32_t(length));
        EXPECT_EQ(caller.calls().empty(), length == 0);
        int i = 0;
        for (const FunctionCallRef &r : caller.calls()) {
            EXPECT_EQ(r.function(), callees[size_t(i)].get()) << length << " calls, " << i;
            EXPECT_EQ(r.position(), i % 3 == 2 ? nullptr : positions[size_t(i)].get()) << length << " calls, " << i;
            ++i;
        }
        for (int k = 0; k < length; ++k) {
            const CallRefs &back = callees[size_t(k)]->callers();
            ASSERT_GE(back.size(), 1u);
            EXPECT_EQ(back[back.size() - 1].function(), &caller);
        }
    }
    // Callee 0 was called by every caller with a call: 10 callers in order.
    EXPECT_EQ(callees[0]->callers().size(), 10u);
}

// Lists growing side by side lie interleaved in the log of calls: each
// function's calls read back as its own alone, also once some of the
// functions are let go and others made after them, and once lists read
// before have grown.
TEST(EngineDbCalls, CallListsGrowingSideBySideKeepTheirOwnCalls)
{
    SourceFile file("/p/slabs.cpp");
    std::vector<std::unique_ptr<SourcePosition>> positions;
    for (int i = 0; i < 64; ++i)
        positions.push_back(std::make_unique<SourcePosition>(&file, 10 + i));
    Function callee("callee()");
    std::vector<std::unique_ptr<Function>> callers;
    std::vector<int> lengths;
    auto grow = [&](size_t from, int rounds) {
        for (int r = 0; r < rounds; ++r)
            for (size_t k = from; k < callers.size(); ++k)
                if (callers[k] && r < 2 + int(k % 60)) {
                    add_function_call(callers[k].get(), &callee, positions[size_t(lengths[k]) % 64].get());
                    ++lengths[k];
                }
    };
    auto check = [&](const char *when) {
        for (size_t k = 0; k < callers.size(); ++k) {
            if (!callers[k])
                continue;
            CallRefs calls = callers[k]->calls();
            ASSERT_EQ(calls.size(), uint32_t(lengths[k])) << when << ", function " << k;
            for (uint32_t i = 0; i < calls.size(); ++i) {
                ASSERT_EQ(calls[i].function(), &callee) << when << ", function " << k << ", call " << i;
                ASSERT_EQ(calls[i].position(), positions[i % 64].get()) << when << ", function " << k << ", call " << i;
            }
        }
    };
    for (int i = 0; i < 200; ++i) {
        callers.push_back(std::make_unique<Function>(("f" + std::to_string(i) + "()").c_str()));
        lengths.push_back(0);
    }
    grow(0, 62);
    check("grown side by side");
    for (size_t k = 0; k < callers.size(); k += 2)
        callers[k].reset();
    for (int i = 0; i < 100; ++i) {
        callers.push_back(std::make_unique<Function>(("h" + std::to_string(i) + "()").c_str()));
        lengths.push_back(0);
    }
    grow(0, 62);
    check("grown again after some were let go");
    callers.clear();
}

TEST(EngineDbCalls, AFunctionsCallsAndCallersInterleavedReadBackEachWhole)
{
    // A function's calls and callers are entries of one log, told apart by
    // which side the function is on. Calls and callers added in every
    // interleaving read back each list whole, in order, with its
    // positions; each pattern's lists are read after calls were added since
    // the last were read.
    SourceFile file("/p/both.cpp");
    std::vector<std::unique_ptr<Function>> others;
    std::vector<std::unique_ptr<SourcePosition>> positions;
    for (int i = 0; i < 320; ++i) {
        others.push_back(std::make_unique<Function>(("o" + std::to_string(i) + "()").c_str()));
        positions.push_back(std::make_unique<SourcePosition>(&file, 200 + i));
    }
    // A pattern's letters: 'c' the function calls the next other, 'r' the
    // next other calls it.
    const std::string patterns[] = {"c", "r", "cr", "rc", "rr", "cc", "crc", "rcr", "rrrc", "cccr",
                                    "crcrcrcrcrcr", "rrrrrrrrcccccccccrr", "cccccccccrrrrrrrrrrc", std::string(29, 'c') + "r",
                                    std::string(260, 'c') + "rr" + std::string(40, 'c') + "r"};
    for (const std::string &pattern : patterns) {
        Function f(("both" + pattern + "()").c_str());
        std::vector<std::pair<Function *, SourcePosition *>> calls, callers;
        for (size_t i = 0; i < pattern.size(); ++i) {
            Function *other = others[i].get();
            SourcePosition *at = i % 4 == 3 ? nullptr : positions[i].get();
            if (pattern[i] == 'c') {
                add_function_call(&f, other, at);
                calls.emplace_back(other, at);
            } else {
                add_function_call(other, &f, at);
                callers.emplace_back(other, at);
            }
        }
        for (auto [list, want] : {std::pair{f.calls(), &calls}, std::pair{f.callers(), &callers}}) {
            ASSERT_EQ(list.size(), want->size()) << pattern;
            EXPECT_EQ(list.empty(), want->empty()) << pattern;
            size_t i = 0;
            for (const FunctionCallRef &r : list) {
                EXPECT_EQ(r.function(), (*want)[i].first) << pattern << " " << i;
                EXPECT_EQ(r.position(), (*want)[i].second) << pattern << " " << i;
                ++i;
            }
        }
        Reply listed;
        f.list_function_callers(&listed);
        std::string expect;
        for (auto &[other, at] : callers)
            expect += hex_id(other->id) + ";";
        EXPECT_EQ(listed.text(), expect) << pattern;
    }
}

TEST(EngineDbCalls, TheLogOfCallsGoesWithTheLastFunctionAndServesTheNextOnes)
{
    // The log keeps every call for as long as a function lives (a dead
    // caller's calls stay in its callees' callers); with the last function
    // the log goes, and the next functions' calls read back as their own,
    // also when as many calls are added as before.
    SourceFile file("/p/again.cpp");
    SourcePosition at(&file, 7);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto f = std::make_unique<Function>("f()"), g = std::make_unique<Function>("g()"),
             h = std::make_unique<Function>("h()");
        add_function_call(f.get(), g.get(), &at);
        add_function_call(g.get(), h.get(), nullptr);
        add_function_call(f.get(), h.get(), &at);
        EXPECT_EQ(function_calls_kept(), 3u);
        CallRefs calls = f->calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].function(), g.get());
        EXPECT_EQ(calls[1].function(), h.get());
        CallRefs callers = h->callers();
        ASSERT_EQ(callers.size(), 2u);
        EXPECT_EQ(callers[0].function(), g.get());
        EXPECT_EQ(callers[0].position(), nullptr);
        EXPECT_EQ(callers[1].function(), f.get());
        EXPECT_EQ(callers[1].position(), &at);
        f.reset();
        // A caller gone leaves its calls in the callees' callers, read as
        // no function.
        ASSERT_EQ(h->callers().size(), 2u);
        EXPECT_EQ(h->callers()[1].function(), nullptr);
        // The listing the navigator asks for names the live caller alone.
        Reply listed;
        h->list_function_callers(&listed);
        char want[32];
        snprintf(want, sizeof want, "%lx;", (unsigned long)g->id);
        EXPECT_EQ(listed.text(), want);
        g.reset();
        h.reset();
        EXPECT_EQ(function_calls_kept(), 0u);
    }
}

// The log keeps each call as the steps of its ids from the call before:
// calls whose callers, callees and positions lie far apart in the id
// space, stepping up and down by one, by hundreds and by tens of
// thousands, with and without a position, read back as added, across
// several of the log's blocks, also when calls come after the log was
// read and the two batches are read again together.
TEST(EngineDbCalls, CallsOfIdsFarApartInEveryDirectionReadBackAsAdded)
{
    SourceFile file("/p/far.cpp");
    std::vector<std::unique_ptr<Function>> functions;
    std::vector<std::unique_ptr<SourcePosition>> positions;
    std::vector<std::unique_ptr<SourcePosition>> spacers;
    // Three groups of records, each group's ids tens of thousands past the
    // one before.
    for (int group = 0; group < 3; ++group) {
        for (int i = 0; i < 300; ++i) {
            functions.push_back(std::make_unique<Function>(("f" + std::to_string(group) + "_" + std::to_string(i) + "()").c_str()));
            positions.push_back(std::make_unique<SourcePosition>(&file, 1 + group * 1000 + i));
        }
        for (int i = 0; i < 40000; ++i)
            spacers.push_back(std::make_unique<SourcePosition>(&file, 1));
    }
    ASSERT_GT(functions.back()->id - functions.front()->id, 65536u);
    std::vector<FunctionCall> added;
    auto add = [&](uint32_t count) {
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t n = uint32_t(added.size());
            // The caller stays for a few calls, then jumps a group up or
            // down; the callee and the position step by one, by a few
            // hundred or across groups, or the call has no position.
            Function *caller = functions[(n / 5 * 301) % functions.size()].get();
            Function *callee = functions[(n * 7919u + (n % 3) * 300) % functions.size()].get();
            SourcePosition *where = n % 4 == 3 ? nullptr : positions[(n % 2 ? n : n * 613u) % positions.size()].get();
            add_function_call(caller, callee, where);
            added.push_back(FunctionCall{caller->id, callee->id, where ? uint32_t(where->id()) : 0u});
        }
    };
    auto check = [&](const char *when) {
        ASSERT_EQ(function_calls_kept(), added.size()) << when;
        for (uint32_t n = 0; n < added.size(); ++n) {
            const FunctionCall &c = function_call(n);
            ASSERT_EQ(c.caller, added[n].caller) << when << ", call " << n;
            ASSERT_EQ(c.callee, added[n].callee) << when << ", call " << n;
            ASSERT_EQ(c.position, added[n].position) << when << ", call " << n;
        }
        // Through the lists the navigator reads: each caller's calls in the
        // order added.
        for (size_t f = 0; f < functions.size(); f += 97) {
            std::vector<const FunctionCall *> want;
            for (const FunctionCall &c : added)
                if (c.caller == functions[f]->id)
                    want.push_back(&c);
            CallRefs calls = functions[f]->calls();
            ASSERT_EQ(calls.size(), want.size()) << when << ", function " << f;
            for (uint32_t i = 0; i < calls.size(); ++i) {
                ASSERT_EQ(calls[i].function()->id, want[i]->callee) << when << ", function " << f << ", call " << i;
                SourcePosition *p = calls[i].position();
                ASSERT_EQ(p ? uint32_t(p->id()) : 0u, want[i]->position) << when << ", function " << f << ", call " << i;
            }
        }
    };
    add(9000);
    check("first batch");
    add(9000);
    check("both batches");
}

TEST(EngineDbLinks, RecordsLinksReadBackAndReadNoneOnceTheirRecordIsGone)
{
    // Functions, symbols and members hold their positions, module and
    // class by id: each reads back as the record it was set to, and once
    // that record is gone as none, also when a new record of the kind has
    // taken its room.
    SourceFile file("/p/links.cpp");
    Function f("C::f(int)");
    Symbol macro("LIMIT", "8", SYM_MACRO);
    MemberVariable member("size", 0, 0);
    EXPECT_EQ(macro.position, nullptr);
    EXPECT_EQ(member.position, nullptr);
    EXPECT_EQ(f.declaration, nullptr);
    EXPECT_EQ(f.implementation, nullptr);
    EXPECT_EQ(f.module, nullptr);
    EXPECT_EQ(f.cls, nullptr);
    auto declared = std::make_unique<SourcePosition>(&file, 10);
    auto defined = std::make_unique<SourcePosition>(&file, 20);
    auto module = std::make_unique<Module>("/p/links.cpp");
    auto cls = std::make_unique<Class>("C", 8);
    f.declaration = declared.get();
    f.implementation = defined.get();
    f.module = module.get();
    f.cls = cls.get();
    EXPECT_EQ(f.declaration, declared.get());
    EXPECT_EQ(f.implementation->line(), 20);
    EXPECT_EQ(f.module, module.get());
    EXPECT_EQ(f.cls->name, "C");
    EXPECT_TRUE(f.cls);
    macro.cls = cls.get();
    macro.position = declared.get();
    member.position = declared.get();
    EXPECT_EQ(macro.cls, cls.get());
    EXPECT_EQ(macro.position->line(), 10);
    EXPECT_EQ(member.position, declared.get());

    declared.reset();
    cls.reset();
    module.reset();
    auto other = std::make_unique<SourcePosition>(&file, 30);
    auto other_cls = std::make_unique<Class>("D", 8);
    EXPECT_EQ(f.declaration, nullptr);
    EXPECT_EQ(f.cls, nullptr);
    EXPECT_EQ(f.module, nullptr);
    EXPECT_FALSE(f.cls);
    EXPECT_EQ(macro.cls, nullptr);
    EXPECT_EQ(macro.position, nullptr);
    EXPECT_EQ(member.position, nullptr);
    EXPECT_EQ(f.implementation, defined.get());

    f.implementation = nullptr;
    EXPECT_EQ(f.implementation, nullptr);

    // A class's definition the same.
    other_cls->definition = other.get();
    EXPECT_EQ(other_cls->definition->line(), 30);
    other.reset();
    EXPECT_EQ(other_cls->definition, nullptr);
    EXPECT_FALSE(other_cls->definition);
}

TEST(EngineDbLinks, AFunctionsMarksInItsLinksStayItsOwnWhateverTheLinksAreSetTo)
{
    // A function keeps whether a table owns it and whether a copy follows
    // it in the free top bits of its class and module links, and its
    // protection beside its flags: setting the links, copying them to
    // another function or setting the flags must leave each as it was.
    auto cls = std::make_unique<Class>("C", 8);
    auto module = std::make_unique<Module>("/p/marks.cpp");
    Function copy("C::f(int)");
    Function other("C::g(int)");
    unsigned long owned_id = 0;
    {
        FlookUp table(64);
        Function *f = table.adopt(std::make_unique<Function>("C::f(int)"));
        owned_id = f->id;
        f->add_copy(&copy);
        for (Class *c : {cls.get(), static_cast<Class *>(nullptr), cls.get()}) {
            f->cls = c;
            f->module = c ? module.get() : nullptr;
            EXPECT_EQ(f->cls, c);
            EXPECT_EQ(f->next_copy(), &copy) << "setting the module link lost the copy's mark";
        }
        // Copied links carry the record, not the marks.
        other.cls = f->cls;
        other.module = f->module;
        EXPECT_EQ(other.cls, cls.get());
        EXPECT_EQ(other.module, module.get());
        EXPECT_EQ(other.next_copy(), nullptr);
        EXPECT_TRUE(table.insert(&other));
        f->flags = FN_COPY | FN_LEAF | FN_STOP2;
        f->protection = 2;
        f->flags |= FN_VIRTUAL;
        EXPECT_EQ(f->flags, unsigned(FN_COPY | FN_LEAF | FN_STOP2 | FN_VIRTUAL));
        EXPECT_EQ(f->protection, 2u);
        EXPECT_EQ(f->cls, cls.get());
        EXPECT_EQ(f->next_copy(), &copy);
    }
    // The table deleted its own record and not the one it was given.
    EXPECT_EQ(recordids::find(owned_id, RecordKind::Function), nullptr);
    EXPECT_EQ(recordids::find_as<Function>(other.id, RecordKind::Function), &other);
    EXPECT_EQ(other.cls, cls.get());
}

TEST(EngineDbLinks, AClassDeletesTheDataMembersItTookWithIt)
{
    // A few members (the table's small list) and many (its buckets): the
    // class owns those its table took, and each gives its id back as it
    // goes; one the table refused stays its maker's.
    for (int count : {3, 60, int(BucketTable<MemberVariable>::small_size()) + 40}) {
        auto cls = std::make_unique<Class>("Owner", 8);
        std::vector<unsigned long> ids;
        for (int i = 0; i < count; ++i) {
            auto *m = new MemberVariable(("m" + std::to_string(i)).c_str(), i * 4, 0);
            ids.push_back(m->id);
            ASSERT_TRUE(cls->add_member_variable(m)) << i;
        }
        auto twin = std::make_unique<MemberVariable>("m0", 0, 0);
        EXPECT_FALSE(cls->add_member_variable(twin.get()));
        for (unsigned long id : ids)
            ASSERT_NE(recordids::find(id, RecordKind::MemberVariable), nullptr) << count;
        cls.reset();
        for (unsigned long id : ids)
            EXPECT_EQ(recordids::find(id, RecordKind::MemberVariable), nullptr) << count << " " << id;
        EXPECT_EQ(recordids::find(twin->id, RecordKind::MemberVariable), twin.get());
    }
}
