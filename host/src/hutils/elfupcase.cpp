// elfupcase: rewrites a big-endian ELF object so that the names in its
// string tables are in upper case, except the names the host's run-time
// and linker need as they are.
#include "hutil.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const dontdo[] = {
    "_end", "_etext", "_edata", "main", "_start", "_exit", "_lib_version",
    "dlopen", "dlsym", "dlclose", "dlerror",
    "_Q_fle", "_Q_fgt", "_Q_set_exception", "_Q_fge", "_Q_add", "_Q_feq", "_Q_fne", "_Q_flt", "_Q_cmp",
    "_Q_cmpe", "_Q_dtoq",
    ".data", ".data1", ".stab.indexstr", ".comment", ".text", ".init", ".fini", ".stab.index", ".rodata1",
    ".rodata", ".bss", ".index",
    "_mutex_unlock", "_mutex_lock",
};

bool excepted(const char* s, size_t len)
{
    for (const char* name : dontdo)
        if (strlen(name) == len && memcmp(name, s, len) == 0)
            return true;
    return false;
}

// The file every message is about: a script that rewrites many objects
// must learn which one failed.
const char* subject = "";

// The system's report ("open: No such file or directory") after the
// program's name and the file it concerns.
[[noreturn]] void sysFail(const char* what, int status = 1, const char* note = "")
{
    int e = errno;
    fprintf(stderr, "elfupcase: %s: %s: %s%s\n", subject, what, strerror(e), note);
    exit(status);
}

const char kUnchanged[] = "; the file is left as it was";

// A file it cannot handle is refused and left as it was; the run fails
// (status 1), so a script learns that the file kept its names.
[[noreturn]] void refuse(const char* msg)
{
    fprintf(stderr, "elfupcase: %s: %s%s\n", subject, msg, kUnchanged);
    exit(1);
}

// Why an image is no 32-bit big-endian relocatable object or executable,
// or nullptr when it is one.
const char* formatFault(const std::vector<unsigned char>& image, uint32_t version, unsigned type)
{
    const unsigned char* p = image.data();
    if (image.size() < 52)
        return "it is shorter than an ELF header (52 bytes)";
    if (memcmp(p, "\177ELF", 4) != 0)
        return "it is not an ELF file";
    if (p[4] != 1)
        return "it is a 64-bit ELF file; only 32-bit objects are rewritten";
    if (p[5] != 2)
        return "it is a little-endian ELF file; only big-endian objects are rewritten";
    if (version != 1)
        return "its ELF version is not 1";
    if (type != 1 && type != 2)
        return "it is neither a relocatable object nor an executable";
    return nullptr;
}

// Upper-cases the strings of one string table, in place. Assemblers let
// a name share the tail of a longer one (".text" inside ".rela.text"); a
// referenced tail that is an excepted name keeps its case.
void upcaseTable(unsigned char* p, size_t size, const std::set<uint32_t>& refs)
{
    size_t at = 0;
    while (at < size) {
        char* s = (char*)p + at;
        size_t len = strnlen(s, size - at);
        if (len > 0 && !excepted(s, len)) {
            size_t stop = len;
            for (auto r = refs.upper_bound((uint32_t)at); r != refs.end() && *r < at + len; ++r) {
                size_t tail = *r - at;
                if (excepted(s + tail, len - tail)) {
                    stop = tail;
                    break;
                }
            }
            for (size_t i = 0; i < stop; i++)
                if (s[i] >= 'a' && s[i] <= 'z')
                    s[i] = (char)(s[i] - 'a' + 'A');
        }
        at += len + 1;
    }
}

// The offsets into each string table that section headers and symbols
// name, keyed by the table's section header offset in the image.
std::map<uint64_t, std::set<uint32_t>> nameReferences(const std::vector<unsigned char>& image, uint64_t shoff,
                                                      uint64_t end, unsigned shstrndx)
{
    std::map<uint64_t, std::set<uint32_t>> refs;
    const unsigned char* p = image.data();
    uint64_t shstrHdr = shoff + 40ull * shstrndx;
    for (uint64_t at = shoff; at + 40 <= end && at + 40 <= image.size(); at += 40) {
        refs[shstrHdr].insert(ldBe32(p + at));
        uint32_t type = ldBe32(p + at + 4);
        if (type != 2 && type != 11)  // symbol tables, static and dynamic
            continue;
        uint64_t off = ldBe32(p + at + 16), size = ldBe32(p + at + 20);
        uint64_t strHdr = shoff + 40ull * ldBe32(p + at + 24);
        if (off + size > image.size())
            continue;
        for (uint64_t sym = off; sym + 16 <= off + size; sym += 16)
            refs[strHdr].insert(ldBe32(p + sym));
    }
    return refs;
}

// The new contents go to a temporary file beside the original first. A
// file of one name that we own then takes the temporary's place by a
// rename, so that no failure can leave it half-written. A file with other
// names (hard links), or another user's, is copied over in place instead,
// so that every name sees the change and the owner stays; a failed copy
// leaves the temporary, named in the message, and the run fails. (fchmod
// comes after fchown, which may clear the set-group-ID bit.)
void replaceFile(const char* path, const struct stat& st, const std::vector<unsigned char>& image)
{
    char real[PATH_MAX];
    if (!realpath(path, real))
        sysFail("realpath");
    std::string tmp = std::string(real) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        sysFail("write (a temporary file beside it)", 1, kUnchanged);
    size_t done = 0;
    while (done < image.size()) {
        ssize_t n = write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int e = errno;
            close(fd);
            unlink(tmp.c_str());
            errno = n < 0 ? e : ENOSPC;
            sysFail("write", 1, kUnchanged);
        }
        done += (size_t)n;
    }
    // The group stays the object's; where it cannot be given to the
    // temporary, the object is copied over in place instead.
    bool ownGroup = fchown(fd, (uid_t)-1, st.st_gid) == 0;
    if (fchmod(fd, st.st_mode & 07777) != 0 || fsync(fd) != 0 || close(fd) != 0) {
        int e = errno;
        unlink(tmp.c_str());
        errno = e;
        sysFail("write", 1, kUnchanged);
    }
    if (st.st_nlink == 1 && st.st_uid == geteuid() && ownGroup) {
        if (rename(tmp.c_str(), real) != 0) {
            int e = errno;
            unlink(tmp.c_str());
            errno = e;
            sysFail("write (rename)", 1, kUnchanged);
        }
        return;
    }
    if (hutilCopyOver(tmp.c_str(), real) != 0) {
        int e = errno;
        fprintf(stderr, "elfupcase: %s: write: %s; the new contents are in %s\n", real, strerror(e),
                tmp.c_str());
        exit(1);
    }
    unlink(tmp.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    hutilHelp(argc, argv, "usage: elfupcase file\n"
             "  the names in a big-endian ELF object's string tables made upper case, in place\n"
             "  (the names the run-time and the linker need are kept as they are)");
    if (argc != 2) {
        fprintf(stderr, "usage: %s infile\n", argv[0]);
        return 1;
    }
    subject = argv[1];
    // Past a file-size limit a write fails and is reported like a full
    // disk, instead of the signal ending the run without a word.
    signal(SIGXFSZ, SIG_IGN);
    int fd = open(argv[1], O_RDWR);
    if (fd < 0)
        sysFail("open", 2);
    struct stat st;
    if (fstat(fd, &st) != 0)
        sysFail("fstat");
    // Only a file holds an object to rewrite; a pipe or a device would be
    // read as one of no size and answered "Invalid argument".
    if (!S_ISREG(st.st_mode))
        refuse(S_ISFIFO(st.st_mode)   ? "it is a named pipe, not an object file"
               : S_ISSOCK(st.st_mode) ? "it is a socket, not an object file"
                                      : "it is a device, not an object file");
    // The file must be writable. Run as root, the open above succeeds
    // whatever the mode says; a file that its mode gives no one the right
    // to write (chmod a-w, a delivered object kept read-only) is refused
    // all the same, as it is for any other user, and left as it was.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        fprintf(stderr, "elfupcase: %s: open: the file is read-only (mode %04o); make it writable "
                        "(chmod u+w) to rewrite it%s\n",
                subject, (unsigned)(st.st_mode & 07777), kUnchanged);
        return 2;
    }
    std::vector<unsigned char> image;
    try {
        image.resize((size_t)st.st_size);
    } catch (...) {
        errno = ENOMEM;
        sysFail("malloc");
    }
    size_t got = 0;
    while (got < image.size()) {
        ssize_t n = read(fd, image.data() + got, image.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            sysFail("read");
        }
        got += (size_t)n;
    }
    close(fd);

    const unsigned char* p = image.data();
    uint32_t version = image.size() >= 52 ? ldBe32(p + 20) : 0;
    unsigned type = image.size() >= 52 ? ldBe16(p + 16) : 0;
    if (const char* fault = formatFault(image, version, type)) {
        fprintf(stderr, "badly formated object file\n");
        fprintf(stderr, "Version (%ld) is not %d or\n", (long)version, 1);
        fprintf(stderr, "Type (%d) is not %d or %d\n", (int)type, 1, 2);
        refuse(fault);
    }
    uint64_t shoff = ldBe32(p + 32);
    uint64_t end = shoff + (uint64_t)ldBe16(p + 46) * ldBe16(p + 48);
    auto refs = nameReferences(image, shoff, end, ldBe16(p + 50));
    for (uint64_t at = shoff; at < end; at += 40) {
        if (at + 40 > image.size())
            refuse("section headers lie outside the file");
        if (ldBe32(p + at + 4) != 3)
            continue;
        uint64_t off = ldBe32(p + at + 16), size = ldBe32(p + at + 20);
        if (off + size > image.size())
            refuse("string table lies outside the file");
        upcaseTable(image.data() + off, (size_t)size, refs[at]);
    }
    replaceFile(argv[1], st, image);
    return 0;
}
