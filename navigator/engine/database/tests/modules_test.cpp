#include "dbtest.h"

#include "navbase/pathlist.h"

#include <sys/stat.h>

TEST_F(EngineDb, ModulesListExcludeAndFilterSection)
{
    MlookUp modules;
    SFlookUp files;
    Module *a = modules.add("/p/src/alib.cpp");
    Module *b = modules.add("/p/src/blib.cpp");
    Module *m = modules.add("/p/src/main.cpp");
    Module *dash = modules.add("-internal");
    EXPECT_EQ(modules.add("/p/src/main.cpp"), nullptr);
    files.add("/p/src/main.cpp", m);
    SourceFile *shared = files.add("/p/include/shared.h", m);
    files.add("/p/src/alib.cpp", a);
    EXPECT_EQ(files.add("/p/include/shared.h", a), shared);   // one record per file
    EXPECT_EQ(m->files.front()->name, "/p/src/main.cpp");

    Reply all;
    modules.list_RE_matches(&all, "*");
    std::string expect;
    for (Module *x : {a, b, m, dash}) {
        Reply one;
        x->format(&one);
        EXPECT_NE(all.text().find(one.text()), std::string::npos);
        expect += one.text();
    }
    EXPECT_EQ(all.text().size(), expect.size() + 1);
    EXPECT_EQ(all.text().back(), '0');
    Reply rec;
    a->format(&rec);
    EXPECT_EQ(rec.text(), hex_id(a->id) + ";/p/src/alib.cpp;1;");

    static int answer = 1;
    set_broken_REs_exchange([](const char *) { return answer; });
    modules.exclude_regexp("*lib*");
    modules.limit({hex_id(dash->id), hex_id(m->id), "ffffffff", "0", hex_id(shared->id)}, 1);
    EXPECT_NE(faults().find("Unable to translate ffffffff"), std::string::npos);
    EXPECT_NE(faults().find("Unable to translate " + hex_id(shared->id)), std::string::npos);
    Reply one_by_one, by_pattern;
    modules.list(&one_by_one, 2);
    modules.list(&by_pattern, 3);
    EXPECT_EQ(one_by_one.text(), hex_id(m->id) + ";/p/src/main.cpp;0;0");   // "-" modules never
    EXPECT_NE(by_pattern.text().find("alib"), std::string::npos);
    EXPECT_NE(by_pattern.text().find("blib"), std::string::npos);

    // Including alib by id drops the pattern; blib stays excluded, by name.
    EXPECT_EQ(modules.break_regexps({hex_id(a->id)}), 1);
    modules.limit({hex_id(a->id)}, 0);
    std::string section = stored([&](FILE *f) { modules.store(f); });
    EXPECT_EQ(section.rfind("#ModulesStart1\n#ModulesREsEnd\n", 0), 0u);
    EXPECT_EQ(section.substr(section.size() - 12), "#ModulesEnd\n");
    EXPECT_NE(section.find("\n/p/src/blib.cpp\n"), std::string::npos);
    EXPECT_NE(section.find("\n/p/src/main.cpp\n"), std::string::npos);
    EXPECT_NE(section.find("\n-internal\n"), std::string::npos);
    EXPECT_EQ(section.find("alib"), std::string::npos);

    // Round trip through clean, and a placeholder for an unknown name.
    modules.clean();
    EXPECT_FALSE(modules.filtered());
    FILE *in = open_text(section);
    modules.retrieve(in);
    fclose(in);
    EXPECT_EQ(stored([&](FILE *f) { modules.store(f); }), section);
    in = open_text("#ModulesStart1\nz*\n#ModulesREsEnd\n/gone.cpp\n#ModulesEnd\n");
    modules.retrieve(in);
    fclose(in);
    Module *ghost = modules.find("/gone.cpp");
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(ghost->excluded());
    modules.clean();
    EXPECT_EQ(modules.find("/gone.cpp"), nullptr);
    EXPECT_EQ(modules.modules().size(), 4u);
    set_broken_REs_exchange(nullptr);
}

TEST_F(EngineDb, SourceFilesFoundDirectlyOrAlongTheSourcePath)
{
    // The file is recorded under a relative name; it exists only below a
    // source-path directory, or also under the name itself.
    mkdir(dir.file("elsewhere").c_str(), 0700);
    mkdir(dir.file("elsewhere/src").c_str(), 0700);
    dir.write("elsewhere/src/a.cpp", "int a;\n");
    set_vizo_source_path(dir.file("elsewhere").c_str());
    for (int priority : {0, 1}) {
        source_path_priority = priority;
        SourceFile below("src/a.cpp");
        EXPECT_EQ(below.fullname(), "src/a.cpp") << "a fresh record reports its name";
        EXPECT_EQ(below.open_check(), 1) << priority;
        EXPECT_EQ(below.fullname(), dir.file("elsewhere/src/a.cpp")) << priority;

        SourceFile missing("src/none.cpp");
        EXPECT_EQ(missing.open_check(), 0);
        Reply r;
        missing.format(&r);
        EXPECT_EQ(r.text(), hex_id(missing.id) + ";src/none.cpp;");

        SourcePosition pos(&below, 12), nowhere(nullptr, 3);
        Reply p;
        pos.format(&p);
        nowhere.format(&p);
        EXPECT_EQ(p.text(), hex_id(below.id) + ";12;");
        EXPECT_EQ(pos.file(), &below);
        // A position keeps its file by id: once the file's record is gone
        // it has none, and writes nothing, where an address would dangle.
        auto gone = std::make_unique<SourceFile>("src/gone.cpp");
        SourcePosition orphan(gone.get(), 5);
        EXPECT_EQ(orphan.file(), gone.get());
        gone.reset();
        EXPECT_EQ(orphan.file(), nullptr);
        Reply o;
        orphan.format(&o);
        EXPECT_EQ(o.text(), "");
    }
    mkdir(dir.file("src").c_str(), 0700);
    dir.write("src/a.cpp", "int a;\n");
    for (int priority : {0, 1}) {
        source_path_priority = priority;
        SourceFile direct("src/a.cpp");
        EXPECT_EQ(direct.open_check(), 1);
        EXPECT_EQ(direct.fullname().find("elsewhere"), std::string::npos) << priority;
    }
    // Long paths are kept whole.
    std::string deep = dir.path();
    while (deep.size() < 400) {
        deep += "/dddddddddddddddddddddddddddddd";
        mkdir(deep.c_str(), 0700);
    }
    std::string long_file = deep + "/long.cpp";
    FILE *f = fopen(long_file.c_str(), "w");
    fclose(f);
    SourceFile whole(long_file.c_str());
    EXPECT_EQ(whole.open_check(), 1);
    EXPECT_EQ(whole.fullname(), long_file);
    source_path_priority = 0;
    set_vizo_source_path("");
}

// A module's list of the files it entered holds them by id: it reads back
// the files in the order entered (its own file put first), through every
// way the engine walks it, and a file no longer recorded reads as none
// rather than as a freed record.
TEST(EngineDbModules, AModulesFilesReadBackInOrderAndAGoneFileAsNone)
{
    Module m("/p/a.cpp");
    std::vector<std::unique_ptr<SourceFile>> made;
    for (const char *name : {"/p/a.h", "/p/b.h", "/p/c.h"}) {
        made.push_back(std::make_unique<SourceFile>(name, &m));
        m.files.push_back(made.back().get());
    }
    made.push_back(std::make_unique<SourceFile>("/p/a.cpp", &m));
    m.files.insert(m.files.begin(), made.back().get());
    m.files.shrink_to_fit();
    const std::vector<SourceFile *> expected = {made[3].get(), made[0].get(), made[1].get(), made[2].get()};
    ASSERT_EQ(m.files.size(), expected.size());
    EXPECT_EQ(m.files.front(), expected[0]);
    std::vector<SourceFile *> walked(m.files.begin(), m.files.end());
    EXPECT_EQ(walked, expected);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m.files[i], expected[i]) << i;
    Reply listing;
    m.format_files(&listing);
    std::string want;
    for (SourceFile *f : expected)
        want += hex_id(f->id) + ";" + f->name + ";";
    EXPECT_EQ(listing.text().substr(0, want.size()), want);

    SourceFile *gone = made[1].get();   // "/p/b.h"
    std::string gone_item = hex_id(gone->id) + ";/p/b.h;";
    made[1].reset();
    EXPECT_EQ(m.files.size(), expected.size());
    EXPECT_EQ(m.files[2], nullptr);
    EXPECT_EQ(m.files[3], expected[3]);
    Reply after;
    m.format_files(&after);
    EXPECT_EQ(after.text().find(gone_item), std::string::npos);
    EXPECT_NE(after.text().find(";/p/c.h;"), std::string::npos);
    EXPECT_FALSE(m.find_line("/p/b.h", 1, nullptr, nullptr));
}

// A file's functions are listed in the order the file declared or defined
// them, whatever ids lie between them, the same function again where it
// came again; a function let go (the builder drops the copies it made)
// is passed over rather than read as a freed record.
TEST(EngineDbModules, AFilesFunctionsListInOrderAndPassOverOneLetGo)
{
    Module m("/p/f.cpp");
    SourceFile file("/p/f.cpp", &m);
    m.files.push_back(&file);
    std::vector<std::unique_ptr<Function>> made;
    int dummy = 0;
    for (int gap : {0, 1, 200, 70000, 0, 9000}) {
        for (int i = 0; i < gap; ++i)
            recordids::give(&dummy, RecordKind::Class);
        made.push_back(std::make_unique<Function>(("f" + std::to_string(made.size()) + "()").c_str()));
    }
    for (size_t i : {0, 1, 2, 3, 4, 5, 3, 0})
        file.add(made[i].get());
    auto listed = [&] {
        Reply out;
        m.list_functions_matching_RE(&out, "*");
        std::string names, text = out.text();
        for (size_t at = text.find(";f"); at != std::string::npos; at = text.find(";f", at + 1))
            names += text.substr(at + 1, text.find(';', at + 1) - at - 1) + " ";
        return names;
    };
    EXPECT_EQ(listed(), "f0 f1 f2 f3 f4 f5 f3 f0 ");
    made[3].reset();
    EXPECT_EQ(file.functions.size(), 8u);
    EXPECT_EQ(file.functions[3], nullptr);
    EXPECT_EQ(file.functions[4], made[4].get());
    EXPECT_EQ(listed(), "f0 f1 f2 f4 f5 f0 ");
}

// Each file of a module's list is its step from the one before: steps of
// every width (one byte up to five), rising and falling, to none and back,
// read back as entered, also after a file is put first.
TEST(EngineDbModules, AModulesFilesReadBackWhateverTheStepsBetweenTheirIds)
{
    Module m("/p/steps.cpp");
    std::vector<std::unique_ptr<SourceFile>> made;
    std::vector<unsigned long> between;
    int dummy = 0;
    for (int gap : {0, 62, 63, 64, 65, 8190, 8191, 8192, 70000, 0}) {
        for (int i = 0; i < gap; ++i)
            between.push_back(recordids::give(&dummy, RecordKind::Class));
        made.push_back(std::make_unique<SourceFile>(("/p/s" + std::to_string(made.size()) + ".h").c_str(), &m));
    }
    std::vector<SourceFile *> expected;
    auto enter = [&](SourceFile *f) {
        m.files.push_back(f);
        expected.push_back(f);
    };
    for (auto &f : made)
        enter(f.get());
    for (size_t i = made.size(); i-- > 0;)
        enter(made[i].get());
    enter(nullptr);
    enter(made.back().get());
    enter(made.front().get());
    enter(made.front().get());
    SourceFile own("/p/steps.cpp", &m);
    m.files.insert(m.files.begin(), &own);
    expected.insert(expected.begin(), &own);
    m.files.shrink_to_fit();
    ASSERT_EQ(m.files.size(), expected.size());
    EXPECT_EQ(m.files.front(), &own);
    EXPECT_EQ(std::vector<SourceFile *>(m.files.begin(), m.files.end()), expected);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m.files[i], expected[i]) << i;
    for (unsigned long id : between)
        recordids::drop(id);
}
