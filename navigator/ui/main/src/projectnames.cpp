/*
 * Turns what a user types for a project into a path: a leading ~, ~user or $NAME is replaced by
 * its directory, and the project suffix is added when absent. Text that cannot be expanded comes
 * back unchanged, without an error.
 */
#include "navmain/projectnames.h"

#include <cstdlib>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {
// The home directory of a user (the current one for an empty name).
bool home_of(const std::string &user, std::string *home)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size_t(size > 0 ? size : 16384));
    struct passwd pw, *found = nullptr;
    int rc = user.empty() ? getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found)
                          : getpwnam_r(user.c_str(), &pw, buf.data(), buf.size(), &found);
    // An unknown user gives rc 0 with a null result, so both are tested.
    if (rc != 0 || !found || !found->pw_dir || !*found->pw_dir)
        return false;
    *home = found->pw_dir;
    return true;
}
}  // namespace

std::string expand_directory_string(const std::string &text)
{
    if (text.empty() || (text[0] != '~' && text[0] != '$'))
        return text;
    size_t slash = text.find('/');
    // For "~bob/x" the slash is at 4: the name is "bob" and the rest "/x".
    std::string name = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::string rest = slash == std::string::npos ? "" : text.substr(slash);
    std::string front;
    if (text[0] == '~') {
        if (!home_of(name, &front))
            return text;
    } else {
        const char *value = name.empty() ? nullptr : getenv(name.c_str());
        if (!value)
            return text;
        front = value;
    }
    return front + rest;
}

std::string project_file_name(const std::string &chosen)
{
    constexpr size_t n = 4;   // ".prj"
    // Case is ignored: "a.prj" stays, "a" becomes "a.PRJ".
    if (chosen.size() >= n && strcasecmp(chosen.c_str() + chosen.size() - n, ".prj") == 0)
        return chosen;
    return chosen + ".PRJ";
}
