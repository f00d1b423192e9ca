// The symbol cache on real trees: a load that replays headers from the
// cache writes the same program database, row for row, as one that reads
// every header again for every top file. googletest's sources (Debian's
// googletest package) and this project's navigator/ tree, loaded as the
// load bench and the navigator load them (headers as top files too, the
// trees' include directories as the include path).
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
                       const char *options, const std::string &root)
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

void expect_cache_exact(const std::string &root, const std::set<std::string> &skip)
{
    std::vector<std::string> dirs, includes;
    corpus::source_dirs(root, skip, dirs, &includes);
    ASSERT_FALSE(dirs.empty()) << root << " holds no sources";
    std::string uncached = load_table(dirs, includes, "", root + "/");
    std::string cached = load_table(dirs, includes, "C", root + "/");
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

}  // namespace
