// What the navigator's window benchmarks share: a private display with the
// navigator's profile, language and kit hooks, and a generated project
// opened on kstrndb.
#pragma once

#include "celvane/testsupport.h"

#include "engine_project.h"

#include <appdb/appdb.h>
#include <navbase/language.h>
#include <navkit/navkit.h>
#include <views/vnotifier.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace navbench {

// The navigator's kit on the benchmark's Xvfb, at home in `home`.
inline bool start_display(const celvane::test::TempDir &home, const celvane::test::Xvfb &x, const char *name)
{
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    if (chdir(home.path().c_str()) != 0)
        return false;
    kit_set_profile(home.write("ruduvoz.ini", "").c_str());
    CreateCurrentLanguage("en", (celvane::test::buildBase() + "/host/resource/").c_str(), 0);
    if (!notifier.openDisplay(nullptr, nullptr, name)) {
        fprintf(stderr, "%s: no display\n", name);
        return false;
    }
    navkit_install();
    return true;
}

// The sources of `src` (files ending in `extension`) opened as a project
// on kstrndb through the programming interface (made after
// ApplicationDatabase::RegisterWithApi).
inline bool open_project(API &api, const char *name, const celvane::test::TempDir &home, const std::string &src,
                         const char *extension)
{
    if (api.ApiInitialise(name, nullptr, [](const char *, const char *) {}, [](const char *) {}) != 1)
        return false;
    if (!openEngineProject(&api, src, home.write("project.dirs", src + "\n"), {src}, {extension},
                           std::chrono::seconds(600))) {
        fprintf(stderr, "%s: the engine did not load the project\n", name);
        return false;
    }
    return true;
}

}  // namespace navbench
