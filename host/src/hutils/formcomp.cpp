// formcomp: prepares HTML pages for the target's web server in place. Each
// page is translated into a temporary file beside it, the original is kept
// under a ".org" name unless told not to, and the translation then takes
// the page's name.
#include "htmlscan.h"
#include "hutil.h"

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct FormOptions {
    uint8_t keepComments = 1, keepTags = 1, recursive = 0, preserveSource = 1;
    std::string sourcePath;
};

struct FileEntry {
    std::string path;
    struct stat status;
};

void help(FILE* to)
{
    fprintf(to, "\nformcomp V1.02 (built %s)\n", __DATE__);
    fputs("Preprocess Dozero Server server-side include and\n"
          "dynamic forms directives\n\n"
          "Usage: formcomp -s filename/pathname [-c] [-d] [-h] [-t] [-r] [-x]\n"
          "\t-s\tsource file to preprocess\n\t\tor directory containing files to preprocess\n"
          "\t-c\tcompress (equivalent to \"-t -x\")\n"
          "\t-d\tdo not preserve original file(s)\n"
          "\t-h\tprint usage information\n"
          "\t-t\tremoves specific html INPUT/TEXTAREA/SELECT tags\n"
          "\t-r\trecursively scan for files to preprocess in selected directory\n\t\t(only valid with option "
          "'-s pathname')\n"
          "\t-x\tremove html comments\n"
          "Filenames must have one of the following extensions:\n"
          " \t'.html', '.htm', '.shtml', '.shm' (case insensitive)\n",
          to);
}

int cmdLineParse(int argc, char** argv, FormOptions* o)
{
    *o = FormOptions();
    if (argc < 2) {
        help(stderr);
        return -1;
    }
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-' || a[1] == '\0' || a[2] != '\0') {
            fputs("Unknown command line parameter ( use 'formComp -h' for help )\n", stderr);
            return -1;
        }
        switch (toupper((unsigned char)a[1])) {
        case 'C':
            o->keepTags = o->keepComments = 0;
            break;
        case 'D':
            o->preserveSource = 0;
            break;
        case 'R':
            o->recursive = 1;
            break;
        case 'T':
            o->keepTags = 0;
            break;
        case 'X':
            o->keepComments = 0;
            break;
        case 'H':
            help(stdout);
            exit(hutilPrintedStatus(argv[0]));
        case 'S':
            if (i + 1 >= argc) {
                fputs("Command line option '-s' needs a parameter\n", stderr);
                fputs("Use 'formComp -h' for help\n", stderr);
                return -1;
            }
            o->sourcePath = argv[++i];
            break;
        default:
            fputs("Unknown command line option ( use 'formComp -h' for help )\n", stderr);
            return -1;
        }
    }
    return 0;
}

// Reports a failed call of the gathering; errno stays the call's, for the
// "Error Reading Files!" report that ends the run (the messages printed
// in between would leave another reason there).
int gatherFailed(const char* what, const char* form, const std::string& path)
{
    int e = errno;
    perror(what);
    fprintf(stderr, form, path.c_str());
    errno = e;
    return -1;
}

// What a path that is neither a page nor a directory is, as users call it.
const char* fileKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "a special file";
}

int readFileNames(const std::string& path, std::vector<FileEntry>& files, std::vector<FileEntry>& dirs,
                  bool recursive)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return gatherFailed("STAT:", "could not stat file >%s<!\n", path);
    if (S_ISREG(st.st_mode)) {
        // A relative name is shown as "./name"; an absolute one stays as
        // it is so that it still names the same file.
        FileEntry e;
        e.path = path[0] == '/' ? path : "./" + path;
        if (stat(e.path.c_str(), &e.status) != 0)
            return gatherFailed("STAT:", "Can not stat file %s\n", e.path);
        files.assign(1, e);
        return 0;
    }
    if (!S_ISDIR(st.st_mode)) {
        // It is there, so "not found" would send the user looking for a
        // missing file: say what it is instead, and that through a link.
        struct stat own;
        bool link = lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
        fprintf(stderr, "Source path '%s' is %s%s, not an HTML page or a directory of pages!\n", path.c_str(),
                link ? "a link to " : "", fileKind(st.st_mode));
        errno = ENOTDIR;
        return -1;
    }
    DIR* d = opendir(path.c_str());
    if (!d)
        return gatherFailed("OPEN:", "Source path '%s' not found!", path);
    while (struct dirent* de = readdir(d)) {
        if (!strcmp(de->d_name, ".") || !strcmp(de->d_name, ".."))
            continue;
        FileEntry e;
        e.path = path + "/" + de->d_name;
        if (lstat(e.path.c_str(), &e.status) != 0) {
            gatherFailed("STAT:", "could not stat file >%s<!\n", e.path);
            int err = errno;
            closedir(d);
            errno = err;
            return -1;
        }
        if (S_ISLNK(e.status.st_mode)) {
            fprintf(stderr, "Link encountered for %s, mode %x\n", e.path.c_str(), (unsigned)e.status.st_mode);
        } else if (S_ISREG(e.status.st_mode)) {
            files.push_back(e);
        } else if (S_ISDIR(e.status.st_mode) && recursive && de->d_name[0] != '.') {
            dirs.push_back(e);
        }
    }
    closedir(d);
    return 0;
}

// The temporary file of the page in progress; a run that stops early
// (including a fatal error inside the translation) removes it.
std::string currentTemp;

void removeCurrentTemp()
{
    if (!currentTemp.empty())
        unlink(currentTemp.c_str());
}

[[noreturn]] void failSys(const char* what, const std::string& tmp = std::string())
{
    perror(what);
    if (!tmp.empty())
        unlink(tmp.c_str());
    exit(255);
}

bool isPage(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    const char* ext = path.c_str() + dot;
    for (const char* e : {".html", ".htm", ".shtml", ".shm"})
        if (!strcasecmp(ext, e))
            return true;
    return false;
}

// The page scanner reads text up to a NUL byte: a page holding one (a
// UTF-16 page, a binary named .html) came out cut there, reported "OK!",
// and with -d the original was gone. Such a page is refused and left as
// it was.
void refuseNulBytes(int in, const std::string& path, const std::string& tmp)
{
    char block[65536];
    off_t at = 0;
    for (;;) {
        ssize_t n = read(in, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failSys("Cannot read source file", tmp);
        if (n == 0)
            break;
        if (const void* nul = memchr(block, '\0', size_t(n))) {
            fprintf(stderr, "\nformcomp: \"%s\" holds a NUL byte at byte %lld: not a text page (UTF-16?); left unchanged\n",
                    path.c_str(), (long long)(at + ((const char*)nul - block)));
            close(in);
            unlink(tmp.c_str());
            exit(255);
        }
        at += n;
    }
    if (lseek(in, 0, SEEK_SET) != 0)
        failSys("Cannot read source file", tmp);
}

void processPage(const FileEntry& f, const FormOptions& o)
{
    fprintf(stderr, "\nPreprocess file \"%s\" ... ", f.path.c_str());
    // With -d the page is rewritten in place. Run as root, that write
    // succeeds whatever the mode says; a page that its mode gives no one
    // the right to write (chmod a-w, a delivered page kept read-only) is
    // refused all the same, as it is for any other user, and left as it
    // was, before any work is done.
    if (!o.preserveSource && (f.status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        fprintf(stderr,
                "\nformcomp: \"%s\" is read-only (mode %04o); make it writable (chmod u+w) to rewrite it in "
                "place; left unchanged\n",
                f.path.c_str(), (unsigned)(f.status.st_mode & 07777));
        exit(255);
    }
    // The translation goes to a private temporary file in the page's own
    // directory, so it can replace the page by a rename.
    size_t slash = f.path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : f.path.substr(0, slash + 1);
    std::string tmp = dir + (dir.back() == '/' ? "" : "/") + ".formcomp.XXXXXX";
    int out = mkstemp(tmp.data());
    if (out < 0)
        failSys("Cannot open temporary output file");
    currentTemp = tmp;
    int in = open(f.path.c_str(), O_RDONLY);
    if (in < 0)
        failSys("Cannot open source file", tmp);
    refuseNulBytes(in, f.path, tmp);
    HtmlParser* p = htmlParserNew(translateDeclarationFunc, translateStartTagFunc, translateEndTagFunc,
                                  translateTextFunc, translateCommentFunc, nullptr, in, out, o.keepComments,
                                  o.keepTags);
    if (!p) {
        unlink(tmp.c_str());
        exit(255);
    }
    htmlParserParse(p);
    bool failed = p->outputFailed;
    htmlParserDelete(p);
    close(in);
    mode_t mask = umask(0);
    umask(mask);
    if (failed || fchmod(out, f.status.st_mode & 07777 & ~mask) != 0 || fsync(out) != 0) {
        close(out);
        failSys("I/O problems while copying file", tmp);
    }
    if (close(out) != 0)
        failSys("I/O problems while copying file", tmp);
    fputs("OK! ", stderr);

    if (o.preserveSource) {
        std::string backup = f.path.substr(0, f.path.rfind('.')) + ".org";
        // The original is kept under the backup name by a new link, which
        // never replaces an existing backup. The line that tells of the
        // saving follows the saving: a refused one must not be announced.
        if (link(f.path.c_str(), backup.c_str()) != 0) {
            if (errno == EEXIST)
                fprintf(stderr, "formcomp: backup file \"%s\" already exists; \"%s\" left unchanged\n", backup.c_str(),
                        f.path.c_str());
            else
                perror("Cannot save original file");
            unlink(tmp.c_str());
            exit(255);
        }
        fprintf(stderr, "\nSave original file \"%s\" in \"%s\"\n", f.path.c_str(), backup.c_str());
    } else {
        fputs(" Skip saving of orignal file\n", stderr);
    }
    if (o.preserveSource) {
        // the original lives on under the backup name: the page's name
        // takes the new file
        if (rename(tmp.c_str(), f.path.c_str()) != 0)
            failSys("Cannot open the original file for writing", tmp);
    } else if (hutilCopyOver(tmp.c_str(), f.path.c_str()) != 0) {
        // overwritten in place (same inode, so hard links follow); when the
        // copy fails the translated page stays in the temporary file
        int e = errno;
        currentTemp.clear();
        fprintf(stderr, "Cannot open the original file for writing: %s; the new page is in %s\n",
                strerror(e), tmp.c_str());
        exit(255);
    } else {
        unlink(tmp.c_str());
    }
    currentTemp.clear();
}

} // namespace

int main(int argc, char** argv)
{
    atexit(removeCurrentTemp);
    for (int i = 1; i < argc; i++)
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-help")) {
            help(stdout);
            return hutilPrintedStatus(argv[0]);
        }
    FormOptions o;
    if (cmdLineParse(argc, argv, &o) != 0)
        return 1;
    std::vector<FileEntry> files, dirs;
    FileEntry root;
    root.path = o.sourcePath;
    dirs.push_back(root);
    for (size_t next = 0; next < dirs.size(); next++) {
        std::string path = dirs[next].path;
        if (readFileNames(path, files, dirs, o.recursive) != 0) {
            perror("Error Reading Files!");
            return 255;
        }
        if (dirs.size() > 1 || files.size() > 1)
            fprintf(stderr, "------------> Gathering directory %s\n", path.c_str());
    }
    for (const FileEntry& f : files) {
        if (!isPage(f.path)) {
            fprintf(stderr, "\nIgnore file name '%s' (not '.html', '.htm', '.shtml', '.shm')\n", f.path.c_str());
            continue;
        }
        processPage(f, o);
    }
    return 0;
}
