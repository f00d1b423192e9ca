// Colon-separated path lists and directory listings of the navigator.
#include "navbase/fault.h"
#include "navbase/lfile.h"
#include "navbase/pathlist.h"
#include "navbase/strlist.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace {
// The last directory and name tried, joined. found_name and lfpatharrayopen hand out this very
// buffer, so the next lookup overwrites what they returned.
char candidate[256];
// A walk deeper than this is a loop the links did not show.
constexpr int kMaxDepth = 128;

bool isDirectory(const std::string &path, bool followLinks)
{
    struct stat st;
    int r = followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    return r == 0 && S_ISDIR(st.st_mode);
}

bool makeCandidate(const char *dir, const char *name)
{
    // snprintf returns the length it wanted, so 256 or more means the text was cut; at most 255
    // characters fit.
    int n = snprintf(candidate, sizeof candidate, "%s%c%s", dir, '/', name);
    if (n < 0 || size_t(n) >= sizeof candidate) {
        report_fault("lpath", __LINE__, "path too long: %s/%s", dir, name);
        return false;
    }
    return true;
}

// Adds the entries of dir to list: directories when mode is 0, files when it is 1. A directory
// that cannot be opened adds nothing and is not reported.
void walk(const char *dir, StrList *list, int mode, bool recurse, int depth)
{
    if (depth > kMaxDepth) {
        report_fault("lpath", __LINE__, "directory walk too deep at %s", dir);
        return;
    }
    DIR *d = opendir(dir);
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        if (ignore_dots(e->d_name))
            continue;
        char path[kListingPathSize];
        int n = snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
        if (n < 0 || size_t(n) >= sizeof path) {
            report_fault("lpath", __LINE__, "listing path too long: %s/%s", dir, e->d_name);
            continue;
        }
        bool directory = unix_entry_is_a_directory(path, e->d_name);
        if (directory) {
            if (mode == 0)
                list->add(path);
            // The entry test above follows links but this one does not: a link to a directory is
            // listed yet not entered, which keeps a link to a parent from looping.
            if (recurse && isDirectory(path, false))
                walk(path, list, mode, recurse, depth + 1);
        } else if (mode == 1 && unix_entry_is_a_file(path, e->d_name)) {
            list->add(path);
        }
    }
    closedir(d);
}
}  // namespace

const char *found_name() { return candidate; }

// Splits path inside buffer, which needs strlen(path) + 1 bytes; array needs kMaxPathItems slots
// and its items point into buffer. Blanks are dropped, so "a: b" gives "a" and "b". A null or
// empty path gives one empty item.
void path_to_array(const char *path, char *buffer, char **array, int *count)
{
    char *out = buffer;
    for (const char *p = path ? path : ""; *p; p++)
        if (*p != ' ' && *p != '\t' && *p != '\n')
            *out++ = *p;
    *out = 0;
    int n = 0;
    char *p = buffer;
    for (;;) {
        if (n == kMaxPathItems) {
            report_fault("lpath", __LINE__, "max path size reached");
            break;
        }
        array[n++] = p;
        char *colon = strchr(p, ':');
        if (!colon)
            break;
        *colon = 0;
        p = colon + 1;
    }
    *count = n;
}

// Opens the first candidate that lfopen accepts. *found is set before the search, so it is not
// null on failure either; only the returned FILE tells success.
FILE *lfpatharrayopen(char **array, int count, const char *name, const char **found, const char *mode)
{
    *found = candidate;
    for (int i = 0; i < count; i++) {
        if (!makeCandidate(array[i], name))
            continue;
        if (FILE *f = lfopen(candidate, mode))
            return f;
    }
    return nullptr;
}

int lfpatharrayexists(char **array, int count, const char *name)
{
    struct stat st;
    for (int i = 0; i < count; i++)
        if (makeCandidate(array[i], name) && stat(candidate, &st) == 0)
            return 1;
    return 0;
}

int lfpathexists(const char *path, const char *name)
{
    std::string n = name ? name : "";
    // A name given in quotes, such as "a.h" with its quotes, loses its first and last character.
    if (n.size() >= 2 && n[0] == '"')
        n = n.substr(1, n.size() - 2);
    struct stat st;
    // The name is tried as it stands before any directory of the path.
    if (!n.empty() && stat(n.c_str(), &st) == 0)
        return 1;
    std::string buffer(path ? strlen(path) + 1 : 1, '\0');
    char *array[kMaxPathItems];
    int count = 0;
    path_to_array(path, buffer.data(), array, &count);
    return !n.empty() && lfpatharrayexists(array, count, n.c_str());
}

int ignore_dots(const char *name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

int unix_entry_is_a_directory(const char *path, const char *name)
{
    return !ignore_dots(name) && isDirectory(path, true);
}

// Nothing in the navigator lists files; the test answers no for every entry.
int unix_entry_is_a_file(const char *, const char *) { return 0; }

void RecurseDir(const char *dir, StrList *list, int mode) { walk(dir, list, mode, true, 0); }

StrList *GetDirectories(const char *dir)
{
    auto *l = new StrList;
    walk(dir, l, 0, false, 0);
    return l;
}

StrList *GetRecursiveDirectories(const char *dir)
{
    auto *l = new StrList;
    RecurseDir(dir, l, 0);
    return l;
}

StrList *GetFileList(const char *dir)
{
    auto *l = new StrList;
    walk(dir, l, 1, false, 0);
    return l;
}

// Gives null where GetFileList gives an empty list, so a caller must test the result before using
// it.
StrList *GetRecursiveFiles(const char *) { return nullptr; }
