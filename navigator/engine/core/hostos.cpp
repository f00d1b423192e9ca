/*
 * Wraps file and memory calls of the host and turns one source-path item into the directories it
 * stands for. ExpandPath picks the route by the item's first character: "#" runs a program and
 * takes its output lines, while "~" and "$" are replaced first and the result then goes through
 * the "*" expansion. The results are appended to the caller's list; an item that cannot be
 * resolved costs a fault line or is passed on as written, and does not stop the load. NAlloc
 * stands apart and cuts equal-sized records from large blocks.
 */
#include "hostos.h"

#include "navbase/fault.h"
#include "navbase/lfile.h"
#include "navbase/strlist.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

const char *HostOS::BaseFileName(const char *path)
{
    const char *s = strrchr(path, '/');
    return s ? s + 1 : path;
}

// Gives 0 when the path cannot be examined, so a caller cannot tell a missing file from one
// stamped at the epoch.
long HostOS::FileModifiedTimeSeconds(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? long(st.st_mtime) : 0;
}

long HostOS::FileSize(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? long(st.st_size) : 0;
}

// Seeks to an absolute position by way of a relative step: at offset 300 a request for 120 moves
// by -180.
int HostOS::FileSeek(FILE *file, long position) { return fseek(file, position - ftell(file), SEEK_CUR); }
FILE *HostOS::FileOpenBinaryRead(const char *path) { return fopen(path, "r"); }
int HostOS::FileClose(FILE *file) { return fclose(file); }
int HostOS::Access(const char *path, int mode) { return access(path, mode); }

// An alignment above 1 must be a power of two and a multiple of the pointer size, or
// posix_memalign refuses it and the result is null. Both branches give memory that is released
// with free().
void *HostOS::AlignedAllocation(int alignment, int size)
{
    if (alignment <= 1)
        return malloc(size_t(size));
    void *p = nullptr;
    return posix_memalign(&p, size_t(alignment), size_t(size)) == 0 ? p : nullptr;
}

int HostOS::BigEndian()
{
    const uint16_t one = 1;
    // The lowest-addressed byte of the 16-bit value 1 is 0 on a big-endian host and 1 on a
    // little-endian one.
    return *reinterpret_cast<const unsigned char *>(&one) == 0;
}

const char *HostOS::NameDetails() { return "Linux"; }

int validate_source_path_item(const char *item)
{
    // Empty items and items with a "*" pass without a look at the disk; other items must be
    // directories that can be both listed and entered.
    if (!*item || strchr(item, '*'))
        return 1;
    struct stat st;
    return stat(item, &st) == 0 && S_ISDIR(st.st_mode) && access(item, R_OK | X_OK) == 0;
}

void expand_source_path_script(const char *item, StrList *list)
{
    const char *program = item + 1;
    if (access(program, R_OK | X_OK) != 0) {
        report_fault("hostos", __LINE__, "Source path script %s not readable or executable", program);
        return;
    }
    // The program is run as named, with no shell between: a name holding
    // blanks, ";" or "$(...)" is a file name and nothing else.
    int out[2];
    // Close-on-exec keeps the child from inheriting the pipe's own descriptors; the copy made on
    // descriptor 1 stays open across the exec.
    if (pipe2(out, O_CLOEXEC) != 0) {
        report_fault("hostos", __LINE__, "Failed to execute Source path script %s", program);
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    char *argv[] = {const_cast<char *>(program), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, program, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end must go before the reading starts, or fgets would never see the end
    // of the output.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        report_fault("hostos", __LINE__, "Failed to execute Source path script %s", program);
        return;
    }
    FILE *f = fdopen(out[0], "r");
    char line[1024];
    while (f && fgets(line, sizeof line, f)) {
        line[strcspn(line, "\n")] = 0;
        if (validate_source_path_item(line))
            list->add(line);
    }
    if (f)
        fclose(f);
    else
        close(out[0]);
    int status;
    // Collects the child so that no zombie stays behind; a signal that interrupts the wait just
    // repeats it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

char *expand_meta_path(const char *item)
{
    std::string lead, rest;
    const char *slash = strchr(item, '/');
    // Splits at the first "/": "$SRC/lib" gives the lead "$SRC" and the rest "/lib"; without a
    // slash the rest is empty.
    lead.assign(item, slash ? size_t(slash - item) : strlen(item));
    if (slash)
        rest = slash;
    std::string out;
    if (item[0] == '~') {
        if (lead.size() == 1) {
            const char *home = getenv("HOME");
            if (!home) {
                report_fault("hostos", __LINE__, "$HOME is undefined ... cannot expand source path %s", item);
                return nullptr;
            }
            out = std::string(home) + rest;
        } else {
            struct passwd pw, *res = nullptr;
            char buf[4096];
            if (getpwnam_r(lead.c_str() + 1, &pw, buf, sizeof buf, &res) != 0 || !res) {
                report_fault("hostos", __LINE__, "Cannot derive path %s", lead.c_str() + 1);
                return nullptr;
            }
            out = std::string(res->pw_dir) + rest;
        }
    } else if (item[0] == '$') {
        const char *v = getenv(lead.c_str() + 1);
        if (!v) {
            report_fault("hostos", __LINE__, "%s is undefined ... cannot expand source path", lead.c_str());
            return nullptr;
        }
        out = v;
        // A lone trailing slash is dropped, so "$SRC/" with SRC=/a gives "/a".
        if (rest != "/")
            out += rest;
    } else {
        return nullptr;
    }
    return lstrdup(out.c_str());
}

void expand_wildcards(char *item, StrList *list)
{
    std::string dir, prefix;
    size_t n = strlen(item);
    if (strcmp(item, "*") == 0) {
        dir = ".";
    } else if (strcmp(item, "/*") == 0) {
        dir = "/";
        prefix = "/";
    } else if (n >= 2 && strcmp(item + n - 2, "/*") == 0) {
        dir.assign(item, n - 2);
        prefix.assign(item, n - 1);
    } else {
        list->add(item);
        return;
    }
    if (dir.size() >= 1024 || prefix.size() >= 1024) {
        report_fault("hostos", __LINE__, "source path item too long: %s", item);
        return;
    }
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        std::string cand = prefix + e->d_name;
        if (cand.size() >= 1024)
            continue;
        if (access(cand.c_str(), R_OK | X_OK) != 0)
            continue;
        // The access check also lets executable files through; opening the entry as a directory
        // sorts them out.
        DIR *sub = opendir(cand.c_str());
        if (!sub)
            continue;
        closedir(sub);
        list->add(cand.c_str());
    }
    closedir(d);
}

void HostOS::ExpandPath(char *item, StrList *list)
{
    if (item[0] == '#') {
        expand_source_path_script(item, list);
        return;
    }
    char *expanded = nullptr;
    if (item[0] == '~' || item[0] == '$')
        expanded = expand_meta_path(item);
    char *use = expanded ? expanded : item;
    if (strchr(use, '*'))
        expand_wildcards(use, list);
    else
        list->add(use);
    delete[] expanded;
}

// The first call fixes the record size and the records per block; later calls have their arguments
// ignored, so one NAlloc serves one record size. The memory is not cleared.
void *NAlloc::alloc(unsigned size, int count)
{
    index_++;
    if (per_block_ == 0) {
        per_block_ = count > 0 ? count : 1;
        // Makes the index look exhausted so that the first call allocates a block. With 100 per
        // block, call 101 reaches index 100 and starts the next one.
        index_ = per_block_;
        size_ = size;
    }
    if (index_ >= per_block_) {
        block_ = static_cast<char *>(malloc(size_t(size_) * size_t(per_block_)));
        if (!block_) {
            report_fault("nalloc", __LINE__, "Out of memory, allocating %u * %d", size_, per_block_);
            navbase::outOfMemory();
        }
        index_ = 0;
    }
    return block_ + size_t(index_) * size_;
}
