// Per-application settings files.
#include "appstate/appinfo.h"

#include "appstate/version.h"

#include <navbase/profile.h>

#include <cstdio>
#include <cstring>
#include <string>

AppInfo *appinfo = nullptr;

namespace {
std::string user_profile_path;

// Allocates with new[] to match the delete[] in drop. Null stays null.
char *copy(const char *t)
{
    if (!t)
        return nullptr;
    size_t n = strlen(t);
    char *c = new char[n + 1];
    memcpy(c, t, n + 1);
    return c;
}

void drop(char *&t)
{
    delete[] t;
    t = nullptr;
}

// A profile flushed before it is freed: whatever a view wrote into it
// (the directory selector's last directory among them) reaches the file.
void close_profile(int &handle, const char *path)
{
    // A negative handle means no open profile. Resetting it to -1 below lets clear_info run again
    // without freeing a profile twice.
    if (handle < 0)
        return;
    if (path)
        FlushProfile(path);
    FreeProfile(handle);
    handle = -1;
}
}  // namespace

void AppInfo::set_user_profile(const char *path)
{
    user_profile_path = path ? path : "";
}

// The pointer looks into user_profile_path, so it goes stale at the next set_user_profile. An
// empty path answers null.
const char *AppInfo::user_profile()
{
    return user_profile_path.empty() ? nullptr : user_profile_path.c_str();
}

char *AppInfo::create_file(const char *base, const char *extension)
{
    std::string t = std::string(base ? base : "") + (extension ? extension : "");
    return copy(t.c_str());
}

void AppInfo::clear_info()
{
    // The profiles close before the paths are dropped, because close_profile flushes by path.
    close_profile(ini_profile, appini);
    close_profile(bmf_profile, bmp_file);
    close_profile(rgb_profile, rgb_file);
    drop(rgb_file);
    drop(bmp_file);
    drop(appname);
    drop(fullappname);
    drop(appini);
}

void AppInfo::new_app(const char *name)
{
    choose(name, 0);
}

void AppInfo::new_proj(const char *name)
{
    choose(name, 1);
}

// The name must not be one of this object's own texts, as clear_info frees them before name is
// read. With "/home/u/app" and an ExeDirectory entry of "/data" for "app", base becomes
// "/data/app" and mode 0 opens "/data/app.LNI", ".BMF" and ".RGB" beside it.
void AppInfo::choose(const char *name, int new_mode)
{
    clear_info();
    mode = new_mode;
    std::string base;
    if (name) {
        fullappname = copy(name);
        const char *slash = strrchr(name, '/');
        appname = copy(slash ? slash + 1 : name);
        base = name;
        if (*name) {
            char dir[2048] = {};
            const char *profile = user_profile();
            // An entry under the program's own name wins; "*" is asked only when that one is
            // empty. When both are empty, the files stay beside the name as given.
            GetQRKPrivateProfileString("ExeDirectory", appname, "", dir, sizeof dir, profile);
            if (!dir[0])
                GetQRKPrivateProfileString("ExeDirectory", "*", "", dir, sizeof dir, profile);
            if (dir[0])
                base = std::string(dir) + "/" + appname;
        }
    }
    const char *version = vizo_build_id();
    if (mode == 0) {
        appini = create_file(base.c_str(), ".LNI");
        bmp_file = create_file(base.c_str(), ".BMF");
        rgb_file = create_file(base.c_str(), ".RGB");
        ini_profile = CreateProfile(appini, version);
        bmf_profile = CreateProfile(bmp_file, version);
        rgb_profile = CreateProfile(rgb_file, version);
    } else {
        // In mode 1 the base is the profile's whole path, with no extension added, and the other
        // two profiles stay closed.
        appini = copy(base.c_str());
        ini_profile = CreateProfile(appini, version);
    }
}
