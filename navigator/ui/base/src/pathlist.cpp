#include "navbase/pathlist.h"

#include "navbase/fault.h"
#include "navbase/lfile.h"
#include "navbase/strutil.h"
#include "navbase/trace.h"

#include <cstring>
#include <sys/stat.h>

namespace {
navbase::PathItemExpander expander = nullptr;
char foundName[kFoundNameSize];
StrList *sourcePath = nullptr;
char *sourcePathText = nullptr;
StrList *defaultPath = nullptr;

// Builds "dir/name" into the found-name buffer; a name that does not fit
// is refused rather than cut into another file's name.
bool buildName(const char *dir, const char *name)
{
    int n = snprintf(foundName, sizeof foundName, "%s%c%s", dir, '/', name);
    if (n < 0 || size_t(n) >= sizeof foundName) {
        report_fault("lpath", __LINE__, "path too long: %s/%s", dir, name);
        foundName[0] = 0;
        return false;
    }
    return true;
}

bool copyName(const char *name)
{
    if (strlen(name) >= sizeof foundName) {
        report_fault("lpath", __LINE__, "path too long: %s", name);
        return false;
    }
    strcpy(foundName, name);
    return true;
}
}  // namespace

void navbase::setPathItemExpander(PathItemExpander e) { expander = e; }

void navbase::expandPathItem(char *item, StrList *list)
{
    if (expander)
        expander(item, list);
    else
        list->add(item);
}

const char *remove_directory(const char *path)
{
    TRIN("remove_directory");
    const char *s = strrchr(path, '/');
    const char *r = s ? s + 1 : path;
    TROUT(r);
    return r;
}

void path_to_list(const char *path, char *buffer, StrList *list)
{
    TRIN("path_to_list");
    TRACE0("path %s", path);
    top_n_tail_whitespace(path, buffer);
    char *p = buffer;
    if (*p) {
        for (;;) {
            char *s = strchr(p, ';');
            if (s)
                *s = 0;
            if (s || *p) {
                TRACE0("dir %s", p);
                navbase::expandPathItem(p, list);
            }
            if (!s)
                break;
            p = s + 1;
            if (!*p)
                break;   // a path ending in ";" gives no empty last item
        }
    }
    TROUT(list);
}

void list_to_list(StrList *from, StrList *to)
{
    TRIN("list_to_list");
    for (Dll_item_s *i = dll_first(from->head()); i != from->head(); i = dll_next(i)) {
        const char *s = static_cast<const char *>(i->data);
        TRACE0("dir %s", s);
        char *copy = lstrdup(s);
        navbase::expandPathItem(copy, to);
        delete[] copy;
    }
    TROUT(to);
}

FILE *lfpathlistopen(StrList *directories, const char *filename, const char **found, const char *mode)
{
    TRIN("lfpathlistopen");
    TRACE0("filename %s", filename);
    *found = foundName;
    FILE *f = nullptr;
    if (directories)
        for (Dll_item_s *i = dll_first(directories->head()); i != directories->head() && !f; i = dll_next(i)) {
            const char *dir = static_cast<const char *>(i->data);
            TRACE0("path %s", dir);
            if (!buildName(dir, filename))
                continue;
            TRACE0("opening %s mode %s", foundName, mode);
            f = lfopen(foundName, mode);
        }
    TROUT(f);
    return f;
}

int lfpathlistexists(const char *filename, char **found, StrList *directories)
{
    TRIN("lfpathlistexists");
    const char *name = nullptr;
    FILE *f = lfpathlistopen(directories, filename, &name, "r");
    if (f) {
        lfclose(f);
        *found = lstrdup(name);
    }
    TROUT(f);
    return f ? 1 : 0;
}

FILE *lfpathopen(const char *path, const char *filename, const char **found, const char *mode)
{
    TRIN("lfpathopen");
    FILE *f = lfopen(filename, mode);
    if (f) {
        TRACE0("opened it");
        copyName(filename);
        *found = foundName;
        TROUT(f);
        return f;
    }
    size_t n = strlen(path ? path : "");
    char *buffer = new char[n + 1];
    StrList *list = new StrList;
    path_to_list(path ? path : "", buffer, list);
    f = lfpathlistopen(list, filename, found, mode);
    delete[] buffer;
    delete list;
    TROUT(f);
    return f;
}

int lfile_newer_than(const char *file1, const char *file2)
{
    TRIN("lfile_newer_than");
    TRACE0("file1 %s", file1);
    TRACE0("file2 %s", file2);
    struct stat a, b;
    int r;
    if (stat(file1, &a) != 0) {
        TRACE0("stat of file1 failed");
        r = 0;
    } else if (stat(file2, &b) != 0) {
        TRACE0("stat of file2 failed");
        r = 1;
    } else {
        TRACE0("file1 time %lx", (unsigned long)a.st_mtime);
        TRACE0("file2 time %lx", (unsigned long)b.st_mtime);
        r = a.st_mtime > b.st_mtime;
    }
    TROUT(&r);
    return r;
}

StrList *vizo_source_path() { return sourcePath; }

void set_vizo_source_path(const char *path)
{
    TRIN("set_vizo_source_path");
    if (sourcePathText) {
        delete[] sourcePathText;
        sourcePathText = nullptr;
    }
    delete sourcePath;
    size_t n = strlen(path ? path : "");
    sourcePathText = new char[n + 1];
    sourcePath = new StrList;
    path_to_list(path ? path : "", sourcePathText, sourcePath);
    TROUT(sourcePath);
}

void set_vizo_source_path_from_list(StrList *list)
{
    TRIN("set_vizo_source_path_from_list");
    delete sourcePath;
    sourcePath = new StrList;
    if (list)
        list_to_list(list, sourcePath);
    TROUT(sourcePath);
}

int newvizofile(const char *filename, const char **found, FILE **file, const char *mode)
{
    TRIN("newvizofile");
    *file = lfopen(filename, mode);
    if (*file) {
        TRACE0("opened it");
        copyName(filename);
        *found = foundName;
        TROUT(*file);
        return 1;
    }
    if (sourcePath && (*file = lfpathlistopen(sourcePath, filename, found, mode))) {
        TROUT(*file);
        return 1;
    }
    if (defaultPath && (*file = lfpathlistopen(defaultPath, filename, found, mode))) {
        TROUT(*file);
        return 1;
    }
    TROUT(nullptr);
    return 0;
}

void add_default_directory(const char *name)
{
    TRIN("add_default_directory");
    TRACE0("default_path_listD %p", (void *)defaultPath);
    TRACE0("name %s", name);
    if (!defaultPath) {
        TRACE0("creating new path list");
        defaultPath = new StrList;
    }
    for (Dll_item_s *i = dll_first(defaultPath->head()); i != defaultPath->head(); i = dll_next(i)) {
        TRACE0("comparing %s and %s", static_cast<const char *>(i->data), name);
        if (strcmp(static_cast<const char *>(i->data), name) == 0) {
            TROUT(defaultPath);
            return;
        }
    }
    defaultPath->add(name);
    TROUT(defaultPath);
}

void default_path_print()
{
    TRIN("default_path_print");
    if (defaultPath)
        for (Dll_item_s *i = dll_first(defaultPath->head()); i != defaultPath->head(); i = dll_next(i))
            printf("\n%s", static_cast<const char *>(i->data));
    TROUT(defaultPath);
}
