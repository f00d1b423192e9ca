// Every key of the "monitor" message table that the engine's code names is
// in the table the installation ships (resource/lang/monitor.en), with a
// text: a missing one reaches the user as "Language Error: <key> not found".
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> shipped_table()
{
    std::map<std::string, std::string> table;
    std::ifstream f(celvane::test::sourcePath("resource/lang/monitor.en"));
    for (std::string line; std::getline(f, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t blank = line.find_first_of(" \t");
        std::string key = line.substr(0, blank);
        size_t text = blank == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", blank);
        table[key] = text == std::string::npos ? "" : line.substr(text);
    }
    return table;
}

// Keys named in the engine's sources (its tests bring tables of their own).
std::map<std::string, std::string> keys_in_code()
{
    std::map<std::string, std::string> keys;  // key -> a file naming it
    const std::regex key("\\bMM_[A-Za-z0-9_]+");
    for (const auto &e : fs::recursive_directory_iterator(celvane::test::sourcePath("navigator/engine"))) {
        std::string path = e.path().string();
        std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || path.find("/tests/") != std::string::npos ||
            (ext != ".cpp" && ext != ".h" && ext != ".def" && ext != ".l" && ext != ".y"))
            continue;
        std::ifstream f(path);
        std::stringstream ss;
        ss << f.rdbuf();
        std::string text = ss.str();
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
            keys.emplace(it->str(), path.substr(celvane::test::sourcePath("").size() + 1));
    }
    return keys;
}

TEST(KstrnMessageTable, EveryKeyTheEngineNamesIsShippedWithAText)
{
    auto table = shipped_table();
    auto keys = keys_in_code();
    ASSERT_FALSE(table.empty()) << "no shipped table read";
    // The keys of the load_filter error and the stop-point events are among them.
    for (const char *k : {"MM_FailedToOpen", "MM_FileLine", "MM_Loading"})
        EXPECT_TRUE(keys.count(k)) << k << " no longer found in the code: the scan is broken";
    for (const auto &[k, file] : keys) {
        auto it = table.find(k);
        EXPECT_TRUE(it != table.end() && !it->second.empty()) << k << " (named in " << file << ") has no text";
    }
}

}  // namespace
