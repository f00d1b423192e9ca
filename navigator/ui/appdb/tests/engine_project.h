// Helpers of the tests that open a project on the real engine headless:
// which requests the engine still leaves pending, running the toolkit loop
// until a condition holds, and opening a directory as a project.
#pragma once

#include <celvane/testsupport.h>

#include <appdb/appdb.h>
#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdi.h>
#include <views/vnotifier.h>

#include <X11/Intrinsic.h>

#include "../../link/tests/pending.h"
#include "../../link/tests/xtpump.h"

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Runs the toolkit loop, where engine notifications arrive, until `done`
// or the bound.
template <class F>
bool pump(F done, std::chrono::seconds bound = std::chrono::seconds(60)) {
    return linktest::pumpXt(notifier.appContext(), done,
                            std::chrono::duration_cast<std::chrono::milliseconds>(bound).count());
}

// The classes the engine lists as excluded from the activity set, by name:
// what a change of the set is read back against.
inline std::set<std::string> excluded_class_names()
{
    std::set<std::string> out;
    ApplicationDatabase *db = ApplicationDatabase::ApplBase();
    ApdClasses *c = db ? db->ApdGetExcludedClasses() : nullptr;
    for (int i = 0; c && i < c->count(); ++i)
        out.insert(c->classp(i)->name());
    delete c;
    return out;
}

inline std::string dirOf(const std::string &path) { return path.substr(0, path.rfind('/') + 1); }

// Opens `dir` as a project on kstrndb through the programming interface,
// with the directories named one a line in `list_file`, the include paths,
// the source extensions (the engine's defaults when empty) and the
// project's macros ("NAME=VALUE" each), and waits
// for the project-loaded trigger; false when the engine does not report it
// within the bound.
inline bool openEngineProject(API *api, const std::string &dir, const std::string &list_file,
                              std::vector<std::string> include_paths, std::vector<std::string> extensions,
                              std::chrono::seconds bound = std::chrono::seconds(60),
                              std::vector<std::string> macros = {})
{
    static int loaded;
    std::string named = "@" + list_file;
    char *entries[] = {named.data(), nullptr};
    std::vector<char *> includes, sources;
    for (std::string &i : include_paths)
        includes.push_back(i.data());
    includes.push_back(nullptr);
    for (std::string &e : extensions)
        sources.push_back(e.data());
    sources.push_back(nullptr);
    std::vector<char *> defines;
    for (std::string &m : macros)
        defines.push_back(m.data());
    defines.push_back(nullptr);
    std::string engine_dir = dirOf(celvane::test::program("kstrndb"));
    loaded = 0;
    if (api->OpenProject(dir.c_str(), engine_dir.c_str(), entries, includes.data(),
                         macros.empty() ? nullptr : defines.data(),
                         extensions.empty() ? nullptr : sources.data(), 1, 0, 1, nullptr, 0, 0, nullptr,
                         [] { ++loaded; }) != 1)
        return false;
    // A pending settings request stops the load: ask for it alone.
    std::set<std::string> pending = pendingRequests();
    for (const char *r : {"set_ks_include_paths", "set_ks_macros", "set_ks_parsing", "set_ks_source_xtn",
                          "set_ks_clinkage_xtn"})
        if (pending.count(r)) {
            if (ApplicationDatabase::ApplBase()->vizo()->LoadDirectories(entries) != 1)
                return false;
            break;
        }
    return pump([] { return loaded > 0; }, bound);
}

// Opens `dir` (its sources and includes) as a project.
inline bool openEngineProject(API *api, const std::string &dir, const std::string &list_file)
{
    return openEngineProject(api, dir, list_file, {dir}, {});
}
