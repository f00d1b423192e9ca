// Binding plug-ins: find a shared object by its plug-in name, open it and
// look up a table of routines. A binding counts only whole.
#include "internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Where plug-ins are looked for, in order.
std::vector<std::string> pluginDirs()
{
    std::vector<std::string> dirs;
    if (const char *path = getenv("ZORVAN_PLUGIN_PATH")) {
        std::string p = path;
        size_t start = 0;
        // An empty piece is skipped, so "/a::/b" gives "/a" and "/b"; kept, it would turn into a
        // search from the root directory.
        for (;;) {
            size_t colon = p.find(':', start);
            std::string d = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!d.empty())
                dirs.push_back(d);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    if (const char *base = getenv("ZORVAN_BASE"); base && *base)
        dirs.push_back(std::string(base) + "/host/lib");
    // The lib directory beside the executable's own comes last: /opt/z/bin/tool gives /opt/z/lib.
    // An empty path has no slash and adds nothing.
    std::string exe = dornExePath();
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) {
        std::string binDir = exe.substr(0, slash);
        size_t up = binDir.rfind('/');
        if (up != std::string::npos)
            dirs.push_back(binDir.substr(0, up) + "/lib");
    }
    return dirs;
}

// A name with a slash elsewhere, such as "sub/foo", is not explicit and is still searched for
// under each plug-in directory.
bool explicitPath(const char *name)
{
    return name[0] == '/' || strncmp(name, "./", 2) == 0 || strncmp(name, "../", 3) == 0;
}

bool readable(const std::string &path)
{
    return access(path.c_str(), R_OK) == 0;
}

}  // namespace

extern "C" {

// The caller owns the returned string and releases it with free(); on null, errno tells a missing
// name (EINVAL) from a file not found (ENOENT).
char *dynlkPathFind(const char *libName)
{
    if (!libName || !*libName) {
        errno = EINVAL;
        return nullptr;
    }
    if (explicitPath(libName)) {
        if (readable(libName))
            return strdup(libName);
        errno = ENOENT;
        return nullptr;
    }
    std::string name = libName;
    size_t slash = name.rfind('/');
    // The prefix goes on the last component only: "sub/foo" becomes "sub/libfoo".
    std::string prefixed = slash == std::string::npos
        ? "lib" + name
        : name.substr(0, slash + 1) + "lib" + name.substr(slash + 1);
    bool hasSuffix = name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
    for (const std::string &dir : pluginDirs()) {
        std::vector<std::string> candidates = {dir + "/" + name + ".so", dir + "/" + prefixed + ".so"};
        // A name already ending in .so is tried first as it stands: "foo.so" looks for foo.so,
        // then foo.so.so, then libfoo.so.so, before the next directory.
        if (hasSuffix)
            candidates.insert(candidates.begin(), dir + "/" + name);
        for (const std::string &c : candidates)
            if (readable(c))
                return strdup(c.c_str());
    }
    errno = ENOENT;
    return nullptr;
}

// Success is a return equal to count; a smaller positive number is a failure too, with every func
// left null.
int dynlkFvBind(const char *libName, DYNLK_FV *table, int count, void **pHandle)
{
    if (pHandle)
        *pHandle = nullptr;
    if (!table || count <= 0) {
        errno = EINVAL;
        return 0;
    }
    for (int i = 0; i < count; i++)
        table[i].func = nullptr;
    char *path = dynlkPathFind(libName);
    if (!path) {
        dornTrace("plug-in %s not found\n", libName ? libName : "(null)");
        return 0;
    }
    // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
    // plug-in's symbols from resolving those of objects loaded later.
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The file is there, so it was meant to be used: always say why not.
        dornLogWarn("cannot open %s: %s\n", path, dlerror());
        free(path);
        errno = ENOEXEC;
        return 0;
    }
    int bound = 0;
    for (int i = 0; i < count; i++) {
        table[i].func = table[i].name ? dlsym(handle, table[i].name) : nullptr;
        if (table[i].func)
            bound++;
        else
            dornTrace("%s: routine %s not found\n", path, table[i].name ? table[i].name : "(null)");
    }
    // The pointers found so far are cleared because they may dangle after dlclose; errno is set
    // last, as the calls before it may change it.
    if (bound < count) {
        for (int i = 0; i < count; i++)
            table[i].func = nullptr;
        dlclose(handle);
        free(path);
        errno = ESRCH;
        return bound;
    }
    dornTrace("%s bound from %s\n", libName, path);
    free(path);
    // With a null pHandle the object simply stays loaded, and the bound routines remain callable.
    if (pHandle)
        *pHandle = handle;
    return bound;
}

// The table filled by dynlkFvBind is not touched here, so its routines must not be called
// afterwards.
STATUS dynlkFvTerminate(void *handle)
{
    if (!handle)
        return OK;
    if (dlclose(handle) != 0) {
        errno = EINVAL;
        return ERROR;
    }
    return OK;
}

}  // extern "C"
