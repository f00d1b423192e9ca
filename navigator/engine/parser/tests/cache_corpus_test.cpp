// The symbol cache on real trees: a load that replays headers from the
// cache writes the same program database, row for row, as one that reads
// every header again for every top file. googletest's sources (Debian's
// googletest package) and this project's navigator/ tree, loaded as the
// load bench and the navigator load them (headers as top files too, the
// trees' include directories as the include path); Poco's headers and Qt's
// widgets examples as their users' projects are set up (the include paths
// their builds give, the host compiler's macros as the project's).
#include "corpus_sources.h"
#include "dbtable.h"
#include "symparser.h"

#include "navbase/pathlist.h"
#include "navbase/strlist.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// One load in this process as the engine runs it; the database as a table.
std::string load_table(const std::vector<std::string> &dirs, const std::vector<std::string> &includes,
                       const std::vector<std::string> &project_macros, const char *options, const std::string &root)
{
    std::string sources = "cc;cpp;h;", clinkage = "c;";
    StrList source_list(sources.data(), ';'), clinkage_list(clinkage.data(), ';');
    SymParser::source_extensions = &source_list;
    SymParser::clinkage_extensions = &clinkage_list;
    std::string path;
    for (const std::string &i : includes)
        path += i + ";";
    set_vizo_source_path(path.c_str());
    StrList d, macros;
    for (const std::string &s : dirs)
        d.add(s.c_str());
    // Names and values in turn, as the load's source list gives them.
    for (const std::string &m : project_macros) {
        size_t eq = m.find('=');
        macros.add(m.substr(0, eq).c_str());
        macros.add(eq == std::string::npos ? "1" : m.substr(eq + 1).c_str());
    }
    SymBuilder builder(1);
    SymParser parser;
    parser.parse(&d, &builder, &macros, options, 4 << 20);
    builder.flush();
    SymParser::source_extensions = nullptr;
    SymParser::clinkage_extensions = nullptr;
    set_vizo_source_path("");
    return parsertest::database_table(builder, root);
}

// The rows only one of the two tables has, each marked with its side.
std::string differences(const std::string &uncached, const std::string &cached)
{
    auto rows = [](const std::string &t) {
        std::vector<std::string> r;
        std::stringstream ss(t);
        for (std::string line; std::getline(ss, line);)
            r.push_back(line);
        return r;
    };
    std::vector<std::string> a = rows(uncached), b = rows(cached), only_a, only_b;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
    std::string out;
    for (const std::string &r : only_a)
        out += "uncached only: " + r + "\n";
    for (const std::string &r : only_b)
        out += "cached only:   " + r + "\n";
    return out;
}

// Without `includes`, the tree's own "include" directories are the path.
void expect_cache_exact(const std::string &root, const std::set<std::string> &skip,
                        const std::vector<std::string> *includes = nullptr,
                        const std::vector<std::string> &macros = {})
{
    std::vector<std::string> dirs, own_includes;
    corpus::source_dirs(root, skip, dirs, includes ? nullptr : &own_includes);
    ASSERT_FALSE(dirs.empty()) << root << " holds no sources";
    const std::vector<std::string> &path = includes ? *includes : own_includes;
    std::string uncached = load_table(dirs, path, macros, "", root + "/");
    std::string cached = load_table(dirs, path, macros, "C", root + "/");
    if (const char *keep = getenv("CELVANE_CACHE_TABLES")) {
        // Both tables whole, for a look at what differs.
        std::string base = std::string(keep) + "/" + root.substr(root.rfind('/') + 1);
        std::ofstream(base + ".uncached") << uncached;
        std::ofstream(base + ".cached") << cached;
    }
    EXPECT_GT(uncached.size(), 10000u) << "the load recorded next to nothing";
    EXPECT_EQ(differences(uncached, cached), "") << root;
}

TEST(SymParseCacheCorpus, GoogletestCachedLoadWritesTheUncachedDatabase)
{
    expect_cache_exact("/usr/src/googletest/googletest", {"samples", "test", "cmake", "docs"});
}

TEST(SymParseCacheCorpus, NavigatorTreeCachedLoadWritesTheUncachedDatabase)
{
    // Its tests too: fixtures of namespaces' classes, table files included
    // inside initialisers.
    expect_cache_exact(celvane::test::sourcePath("navigator"), {});
}

// openssl's headers include most of theirs inside 'extern "C"' blocks;
// string.h, read without the system's own include folder, fails there.
TEST(SymParseCacheCorpus, PocoHeadersCachedLoadWritesTheUncachedDatabase)
{
    const std::vector<std::string> includes = {"/usr/include"};
    std::vector<std::string> macros = corpus::host_macros();
    ASSERT_GT(macros.size(), 100u) << "g++ gave no macros";
    expect_cache_exact("/usr/include/Poco", {}, &includes, macros);
}

// Unnamed classes in many headers, some named by typedefs, read again for
// each example and replayed.
TEST(SymParseCacheCorpus, QtWidgetsExamplesCachedLoadWritesTheUncachedDatabase)
{
    const std::string qt = "/usr/include/x86_64-linux-gnu/qt5";
    const std::vector<std::string> includes = {qt, qt + "/QtWidgets", qt + "/QtGui", qt + "/QtCore"};
    std::vector<std::string> macros = corpus::host_macros();
    for (const char *m : {"QT_WIDGETS_LIB=1", "QT_GUI_LIB=1", "QT_CORE_LIB=1", "QT_NO_DEBUG=1", "_REENTRANT=1"})
        macros.push_back(m);
    expect_cache_exact("/usr/lib/x86_64-linux-gnu/qt5/examples/widgets", {}, &includes, macros);
}

}  // namespace
