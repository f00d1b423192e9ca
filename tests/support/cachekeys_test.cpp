// Every cached compiler call reads the same in every clone of the tree: an
// argument that names the clone's folder (a definition such as
// -DFIXTURE="/home/me/celvane/...") makes the call's cache key differ in
// each folder, so a CI clone could not reuse what a developer's build of
// the same commit cached. ccache itself rewrites the paths it knows to be
// paths (include folders, the source, the object and dependency files)
// relative to its base directory, and the prefix maps keep the folder out
// of debug information and __FILE__; any other argument naming the source
// or the build folder is a fault. Tests find their files at run time
// instead (celvane/testsupport.h).
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

using namespace celvane::test;

namespace {

// The arguments of one command line, split as the shell would (compile
// commands quote with '\"' inside the JSON string).
std::vector<std::string> words(const std::string &command)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, any = false;
    for (size_t i = 0; i < command.size(); i++) {
        char c = command[i];
        if (c == '\\' && i + 1 < command.size() && command[i + 1] == '"') {
            // An escaped quote of the JSON text: a shell quote.
            quoted = !quoted;
            any = true;
            i++;
        } else if (c == ' ' && !quoted) {
            if (any)
                out.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any)
        out.push_back(cur);
    return out;
}

// An argument ccache rewrites: the option and its path in one word, or the
// path in the word after the option (CMake passes a precompiled header as
// "-include <path>").
bool rewrittenByCcache(const std::string &arg, const std::string &previous, const std::string &file)
{
    static const char *const prefixes[] = {"-I", "-isystem", "-iquote", "-include", "-o", "-MF", "-MT", "-MQ",
                                           "-fdebug-prefix-map=", "-fmacro-prefix-map=", "CCACHE_BASEDIR="};
    static const char *const takingPath[] = {"-I", "-isystem", "-iquote", "-include", "-o", "-MF", "-MT", "-MQ"};
    if (arg == file)
        return true;
    for (const char *p : takingPath)
        if (previous == p)
            return true;
    for (const char *p : prefixes)
        if (arg.rfind(p, 0) == 0)
            return true;
    return false;
}

}  // namespace

TEST(CompilerCacheKeys, NoCachedCallNamesTheClonesFolder)
{
    std::ifstream in(buildPath("compile_commands.json"));
    ASSERT_TRUE(in) << "no compile_commands.json in " << buildTree();
    const std::string source = sourcePath(""), build = buildTree();
    std::regex command_line("^\\s*\"command\": \"(.*)\",?$"), file_line("^\\s*\"file\": \"(.*)\",?$");
    std::vector<std::pair<std::string, std::string>> calls;   // command, file
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, command_line))
            calls.emplace_back(m[1], "");
        else if (std::regex_match(line, m, file_line) && !calls.empty())
            calls.back().second = m[1];
    }
    ASSERT_GT(calls.size(), 100u);
    std::ostringstream bad;
    int cached = 0;
    for (const auto &[command, file] : calls) {
        // The parser compiled with its profile is never cached (its counts
        // are read under build-relative names ccache cannot see).
        if (command.find(" -fprofile-use=") != std::string::npos)
            continue;
        cached++;
        std::string previous;
        for (const std::string &arg : words(command)) {
            if ((arg.find(source) != std::string::npos || arg.find(build) != std::string::npos) &&
                !rewrittenByCcache(arg, previous, file))
                bad << file.substr(file.find_last_of('/') + 1) << ": " << arg << "\n";
            previous = arg;
        }
    }
    EXPECT_GT(cached, 100);
    EXPECT_EQ(bad.str(), "");
}
