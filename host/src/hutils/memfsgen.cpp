// memfsgen: packs a host directory tree into C source for the target's
// memory driver: one array per file, one table per directory, and the
// functions that mount and unmount the tree.
#include "hutil.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string srcDirectory, fileBase, mountPoint;

struct DirTable;

struct DirTableEntry {
    std::string name;
    std::string dataSymbol;
    std::unique_ptr<DirTable> subdirectory;
    int size = 0;
};

struct DirTable {
    std::string path;
    std::string tableSymbol;
    std::vector<DirTableEntry> entries;
};

// The output being written: its final name, its exit status, and the
// temporary it goes to until it is complete. The temporary is removed on
// any failure so no half-written source is left, and a write that fails
// while the tree is walked (a full disk) ends the run at once, named,
// instead of going on and reporting a stale reason later.
struct Output {
    FILE* file = nullptr;
    std::string name, tmp;
    int status = 0;
};
Output current;

// The temporary's name as the handler of the stop signals (Ctrl-C, kill,
// a closed terminal) sees it. It is set and withdrawn only while those
// signals are held, so the handler reads either no name or a whole one,
// prepared before it could run; unlink is all it does with it.
const char* volatile signalTemp = nullptr;
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void stopSignalsHold(bool hold)
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals)
        sigaddset(&set, sig);
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

extern "C" void onStopSignal(int sig)
{
    if (const char* t = signalTemp)
        unlink(t);
    // The run ends by the signal itself, so that its caller (a shell, make)
    // sees it stopped rather than failed: delivered once this returns.
    signal(sig, SIG_DFL);
    raise(sig);
}

// A stop signal removes the temporary before the run ends. A signal that
// was ignored when the run began (a job started in the background, nohup)
// stays ignored.
void stopSignalsCatch()
{
    for (int sig : kStopSignals) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        for (int other : kStopSignals)
            sigaddset(&sa.sa_mask, other);
        sigaction(sig, &sa, nullptr);
    }
}

void removeTemps()
{
    stopSignalsHold(true);
    if (!current.tmp.empty())
        unlink(current.tmp.c_str());
    signalTemp = nullptr;
    current.tmp.clear();
    stopSignalsHold(false);
}

[[noreturn]] void die(int status, const char* fmt, const char* arg)
{
    fprintf(stderr, fmt, arg);
    removeTemps();
    exit(status);
}

// A failed system call: the message, then what the system said (a
// missing file and a refused one call for different remedies).
[[noreturn]] void dieSys(int status, const char* what, const std::string& path)
{
    int e = errno;
    fprintf(stderr, "memfsgen: %s %s: %s\n", what, path.c_str(), strerror(e));
    removeTemps();
    exit(status);
}

void checkWritten()
{
    if (current.file && ferror(current.file))
        dieSys(current.status, "can't write output file", current.name);
}

void usage(FILE* to)
{
    fputs("Usage: memfsgen [ -o filebase ] [ -m mount ] directory\n"
          "    directory     the files to be packed into a memDrv FS\n"
          "    -o filebase   base name for the generated .c and .h files\n"
          "    -m mount      name under which directory will be\n"
          "                  mounted on the target\n",
          to);
}

// The usage alone would leave the user to guess which word was wrong:
// the line before it says.
[[noreturn]] void usageError(const std::string& why)
{
    fprintf(stderr, "memfsgen: %s\n", why.c_str());
    usage(stderr);
    exit(1);
}

void parseArgs(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help") || !strcmp(argv[i], "-help")) {
            usage(stdout);
            exit(hutilPrintedStatus(argv[0]));
        }
    bool haveDir = false, haveBase = false, haveMount = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] == '-') {
            for (const char* l = a + 1; *l; l++) {
                if (*l != 'o' && *l != 'm')
                    usageError(std::string("unknown option -") + *l);
                if (i + 1 >= argc)
                    usageError(std::string("-") + *l +
                               (*l == 'o' ? " needs the base of the .c and .h names after it"
                                          : " needs the mount name after it"));
                (*l == 'o' ? fileBase : mountPoint) = argv[++i];
                (*l == 'o' ? haveBase : haveMount) = true;
            }
        } else if (haveDir) {
            usageError("one directory only, not both " + srcDirectory + " and " + a);
        } else {
            srcDirectory = a;
            haveDir = true;
        }
    }
    if (!haveDir)
        usageError("no directory named: the tree to pack");
}

void removeTrailingSlashes(std::string& s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
}

std::string makeCSymbol(const char* prefix, const std::string& path)
{
    std::string out = prefix;
    bool inRun = false;
    for (unsigned char c : path) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum) {
            out += (char)c;
            inRun = false;
        } else if (!inRun) {
            out += '_';
            inRun = true;
        }
    }
    return out;
}

// Paths such as a-b.txt and a_b.txt map to the same identifier; later ones
// get a numbered suffix so the generated source stays valid.
std::set<std::string> usedSymbols;

std::string uniqueSymbol(std::string sym)
{
    if (usedSymbols.insert(sym).second)
        return sym;
    for (int n = 2;; n++) {
        std::string s = sym + "_" + std::to_string(n);
        if (usedSymbols.insert(s).second)
            return s;
    }
}

// Entry names go into C string literals as they are on the host. A "?" is
// escaped too: a name such as "what??=" would otherwise hold a trigraph,
// which a compiler in strict ISO mode (as target compilers often are)
// turns into another character, mounting the file under another name.
std::string cString(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\' || c == '?') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c >= 0x7F) {
            char oct[8];
            snprintf(oct, sizeof oct, "\\%03o", c);
            out += oct;
        } else {
            out += (char)c;
        }
    }
    return out;
}

// Host paths go into comments of the generated source; a "*/" in one
// must not end the comment.
std::string commentSafe(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        out += s[i];
        if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')
            out += '\\';
    }
    return out;
}

bool isdir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int dumpFile(const std::string& path, const std::string& dataSymbol, FILE* out)
{
    // Only a regular file has contents to pack: a named pipe would hold
    // the run until something writes to it, and a device such as
    // /dev/zero never ends. Opening without blocking lets a pipe be told
    // apart before anything is read.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        dieSys(5, "can't open file", path);
    struct stat st;
    if (fstat(fd, &st) != 0)
        dieSys(5, "can't open file", path);
    if (!S_ISREG(st.st_mode))
        die(5, "memfsgen: can't open file %s: not a regular file\n", path.c_str());
    FILE* in = fcntl(fd, F_SETFL, 0) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!in)
        dieSys(5, "can't open file", path);
    fprintf(out, "\n/*\n * File data for %s.\n */\nstatic unsigned char %s[] = {\n", commentSafe(path).c_str(),
            dataSymbol.c_str());
    unsigned char buf[18];
    long long total = 0;
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, in)) > 0) {
        fputs("    ", out);
        for (size_t i = 0; i < n; i++)
            fprintf(out, "%d,", buf[i]);
        fputs("\n", out);
        checkWritten();
        total += (long long)n;
    }
    bool bad = ferror(in);
    int e = errno;
    fclose(in);
    errno = e;
    if (bad)
        dieSys(5, "can't read file", path);
    if (total > 0x7FFFFFFF)
        die(5, "memfsgen: file %s is too large\n", path.c_str());
    fputs("};\n\n", out);
    checkWritten();
    return (int)total;
}

void dumpTable(const DirTable* t, FILE* out)
{
    fprintf(out, "\n/*\n * File table for directory %s.\n */\nstatic MEM_DRV_DIRENTRY %s[] = {\n", commentSafe(t->path).c_str(),
            t->tableSymbol.c_str());
    for (const DirTableEntry& e : t->entries)
        fprintf(out, "  { \"%s\", %s, %s, %d },\n", cString(e.name).c_str(),
                e.subdirectory ? "NULL" : e.dataSymbol.c_str(),
                e.subdirectory ? e.subdirectory->tableSymbol.c_str() : "NULL", e.size);
    fputs("};\n\n", out);
    checkWritten();
}

// Directories on the path from the root to the one being packed, by device
// and inode: a link back to one of them would make the walk endless.
std::vector<std::pair<dev_t, ino_t>> walkStack;

std::unique_ptr<DirTable> processDirectory(const std::string& path, FILE* out)
{
    auto t = std::make_unique<DirTable>();
    t->path = path;
    t->tableSymbol = uniqueSymbol(makeCSymbol("dir", path));
    struct stat st;
    DIR* d = opendir(path.c_str());
    if (!d || stat(path.c_str(), &st) != 0)
        dieSys(2, "can't open source directory", path);
    for (const auto& v : walkStack)
        if (v.first == st.st_dev && v.second == st.st_ino)
            die(2, "memfsgen: directory %s leads back into the tree being packed\n", path.c_str());
    walkStack.emplace_back(st.st_dev, st.st_ino);
    errno = 0;
    while (struct dirent* de = readdir(d)) {
        if (!strcmp(de->d_name, ".") || !strcmp(de->d_name, ".."))
            continue;
        DirTableEntry e;
        e.name = de->d_name;
        std::string entryPath = path + "/" + e.name;
        e.dataSymbol = uniqueSymbol(makeCSymbol("data", entryPath));
        if (isdir(entryPath)) {
            e.subdirectory = processDirectory(entryPath, out);
            e.size = (int)e.subdirectory->entries.size();
        } else {
            e.size = dumpFile(entryPath, e.dataSymbol, out);
        }
        t->entries.push_back(std::move(e));
        errno = 0;
    }
    if (errno != 0)
        dieSys(2, "can't read source directory", path);
    closedir(d);
    walkStack.pop_back();
    dumpTable(t.get(), out);
    return t;
}

void dumpHead(FILE* out, const std::string& mountFunc)
{
    fprintf(out,
            "/* MACHINE-GENERATED FILE -- DO NOT EDIT */\n\n/*\n * %s.c - packed filesystem %s.\n * \n"
            " * This file was generated by memfsgen from the directory\n"
            " * tree %s, to be mounted on the target as %s,\n"
            " * using memDevCreateDir().  A function to do this is included\n"
            " * at the end of this file.  To mount this filesystem on the\n"
            " * target, simply compile and link this file into Rovuzi and\n"
            " * call\n *\t\t%s ()\n */\n\n#include <rovuzi.h>\n#include <memDrv.h>\n\n\n",
            commentSafe(fileBase).c_str(), commentSafe(mountPoint).c_str(), commentSafe(srcDirectory).c_str(),
            commentSafe(mountPoint).c_str(), mountFunc.c_str());
}

void dumpFunction(FILE* out, const std::string& mountFunc, const std::string& unmountFunc, const DirTable* root)
{
    fprintf(out,
            "\n/*\n * Setup function for directory tree %s.\n */\nSTATUS %s (void)\n    {\n"
            "    return memDevCreateDir (\"%s\", %s, %d);\n    }\n\n\n"
            "/*\n * Shutdown function for directory tree %s.\n */\nSTATUS %s (void)\n    {\n"
            "    return memDevDelete (\"%s\");\n    }\n\n",
            commentSafe(mountPoint).c_str(), mountFunc.c_str(), cString(mountPoint).c_str(),
            root->tableSymbol.c_str(), (int)root->entries.size(), commentSafe(mountPoint).c_str(), unmountFunc.c_str(),
            cString(mountPoint).c_str());
}

void dumpHDecl(FILE* out, const std::string& mountFunc, const std::string& unmountFunc)
{
    // The guard must be an identifier even when the base name holds a
    // directory part or other punctuation.
    std::string guard = makeCSymbol("__INC", fileBase) + "h";
    fprintf(out,
            "/* MACHINE-GENERATED FILE -- DO NOT EDIT */\n\n/*\n * %s.h - packed filesystem %s.\n * \n"
            " * This file was generated by memfsgen from the directory\n"
            " * tree %s, to be mounted on the target as %s.\n */\n\n"
            "#ifndef %s\n#define %s\n\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n\n"
            "/*\n * %s - mount the packed filesystem on %s\n */\nextern STATUS %s (void);\n\n\n"
            "/*\n * %s - unmount the packed filesystem %s\n */\nextern STATUS %s (void);\n\n\n"
            "#ifdef __cplusplus\n}\n#endif\n\n#endif /* %s */\n\n",
            commentSafe(fileBase).c_str(), commentSafe(mountPoint).c_str(), commentSafe(srcDirectory).c_str(),
            commentSafe(mountPoint).c_str(), guard.c_str(), guard.c_str(), mountFunc.c_str(),
            commentSafe(mountPoint).c_str(), mountFunc.c_str(), unmountFunc.c_str(), commentSafe(mountPoint).c_str(),
            unmountFunc.c_str(), guard.c_str());
}

// What a name given for the output is when it is a device, a pipe or a
// socket (following links), or nullptr. Such a name is no base for two
// new files: with -o /dev/full, say, run as root, the run would make
// /dev/full.c and /dev/full.h beside the device; and an output that is one
// would have the node itself replaced by the new file.
const char* specialKind(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return nullptr;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    return nullptr;
}

// Refuses, before anything is written, a base or an output name that is
// no place for a generated file.
void checkOutputNames(const std::string& cName, const std::string& hName)
{
    if (const char* kind = specialKind(fileBase)) {
        fprintf(stderr,
                "memfsgen: can't create output file %s: the base %s is %s; -o takes the base of the names "
                "of the .c and .h files\n",
                cName.c_str(), fileBase.c_str(), kind);
        exit(3);
    }
    const std::pair<const std::string*, int> outputs[] = {{&cName, 3}, {&hName, 4}};
    for (const auto& o : outputs)
        if (const char* kind = specialKind(*o.first)) {
            fprintf(stderr, "memfsgen: can't create output file %s: it is %s, not a file\n", o.first->c_str(),
                    kind);
            exit(o.second);
        }
}

// Creates a temporary file beside name; it replaces name at commit.
FILE* openOutput(const std::string& name, int status)
{
    current.file = nullptr;
    current.name = name;
    current.status = status;
    // The file is made and its name handed to the signal handler in one
    // step that no stop signal can split.
    stopSignalsHold(true);
    current.tmp = name + ".XXXXXX";
    int fd = mkstemp(current.tmp.data());
    int e = errno;
    if (fd < 0)
        current.tmp.clear();   // nothing was made
    else
        signalTemp = current.tmp.c_str();
    stopSignalsHold(false);
    if (fd < 0) {
        errno = e;
        dieSys(status, "can't create output file", name);
    }
    current.file = fdopen(fd, "w");
    if (!current.file)
        dieSys(status, "can't create output file", name);
    return current.file;
}

void commitOutput()
{
    FILE* f = current.file;
    current.file = nullptr;
    mode_t mask = umask(0);
    umask(mask);
    // The first failure is the one reported (fclose would overwrite it).
    bool ok = fflush(f) == 0 && !ferror(f) && fchmod(fileno(f), 0666 & ~mask) == 0;
    int e = ok ? 0 : errno != 0 ? errno : EIO;
    if (fclose(f) != 0 && ok) {
        ok = false;
        e = errno;
    }
    // Renamed and forgotten in one step that no stop signal can split: a
    // handler run between the two would unlink a name that is no longer
    // ours.
    stopSignalsHold(true);
    if (ok && rename(current.tmp.c_str(), current.name.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (ok) {
        signalTemp = nullptr;
        current.tmp.clear();
    }
    stopSignalsHold(false);
    if (!ok) {
        errno = e;
        dieSys(current.status, "can't write output file", current.name);
    }
}

} // namespace

int main(int argc, char** argv)
{
    parseArgs(argc, argv);
    removeTrailingSlashes(srcDirectory);
    size_t slash = srcDirectory.rfind('/');
    if (fileBase.empty())
        fileBase = slash == std::string::npos ? srcDirectory : srcDirectory.substr(slash + 1);
    if (mountPoint.empty())
        mountPoint = slash == std::string::npos ? srcDirectory : srcDirectory.substr(slash);
    if (mountPoint.empty() || mountPoint[0] != '/')
        mountPoint = "/" + mountPoint;
    std::string mountFunc = makeCSymbol("memDrvAddFiles", mountPoint);
    std::string unmountFunc = makeCSymbol("memDrvDeleteFiles", mountPoint);

    std::string cName = fileBase + ".c", hName = fileBase + ".h";
    checkOutputNames(cName, hName);
    // Past a file-size limit a write fails and is reported like a full
    // disk, instead of the signal ending the run and leaving the temporary.
    signal(SIGXFSZ, SIG_IGN);
    stopSignalsCatch();
    FILE* c = openOutput(cName, 3);
    dumpHead(c, mountFunc);
    std::unique_ptr<DirTable> root = processDirectory(srcDirectory, c);
    dumpFunction(c, mountFunc, unmountFunc, root.get());
    commitOutput();

    FILE* h = openOutput(hName, 4);
    dumpHDecl(h, mountFunc, unmountFunc);
    commitOutput();
    return 0;
}
