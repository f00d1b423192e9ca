// formcomp, memfsgen, dadovizez and the response-file expander, run as
// real processes on real directory trees and terminals.
#include "hutiltest.h"

#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace hutiltest;
using celvane::test::TempDir;

namespace {

const char* kForm = "<html><!-- c -->\n<FORM ACTION=set>\n<INPUT TYPE=text NAME=user SIZE=20>\n</FORM>\n</html>\n";
const char* kFormOut =
    "<html><!-- c -->\n<FORM ACTION=set><DOZERO_URL>\n<DOZERO_AUTO FUNC=TextField TYPE=text SYMBOL=user SIZE=20 "
    "><INPUT TYPE=text NAME=user SIZE=20></DOZERO_AUTO>\n</FORM>\n</html>\n";
const char* kFormCompact =
    "<html>\n<FORM ACTION=set><DOZERO_URL>\n<DOZERO_AUTO FUNC=TextField TYPE=text SYMBOL=user SIZE=20 "
    "></DOZERO_AUTO>\n</FORM>\n</html>\n";

mode_t modeOf(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }

std::vector<std::string> dirNames(const std::string& dir)
{
    Result r = sh("ls -A " + dir);
    std::vector<std::string> v;
    size_t at = 0, nl;
    while ((nl = r.out.find('\n', at)) != std::string::npos) {
        v.push_back(r.out.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

}  // namespace

TEST(Formcomp, CommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{}, 1, "Usage: formcomp -s filename/pathname [-c] [-d] [-h] [-t] [-r] [-x]\n"},
        {{"-sx", "a"}, 1, "Unknown command line parameter ( use 'formComp -h' for help )\n"},
        {{"-q"}, 1, "Unknown command line option ( use 'formComp -h' for help )\n"},
        {{"-s"}, 1, "Command line option '-s' needs a parameter\nUse 'formComp -h' for help\n"},
        {{"-d"}, 255, "could not stat file ><!\n"},
        {{"-S", "-nothere"}, 255, "could not stat file >-nothere<!\n"},
    };
    for (const Case& c : cases) {
        Result r = run("formcomp", c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // The run's last word gives the reason of the failed call, not
        // what printing the messages before it left behind.
        if (c.status == 255) {
            EXPECT_NE(r.err.find("Error Reading Files!: No such file or directory\n"), std::string::npos) << r.err;
        }
    }
    // Asked for, the usage goes to standard output and the run succeeds.
    for (const char* ask : {"-h", "--help"}) {
        Result r = run("formcomp", {ask});
        EXPECT_EQ(r.status, 0) << ask;
        EXPECT_NE(r.out.find("\t-x\tremove html comments\n"), std::string::npos) << ask << r.out;
        EXPECT_EQ(r.err, "") << ask;
    }
}

// A source path that is there but is neither a page nor a directory is
// named for what it is; "not found" would send the user looking for a
// missing file.
TEST(Formcomp, SourcePathOfAnotherKindIsNamed)
{
    TempDir d;
    ASSERT_EQ(mkfifo(d.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("pipe", d.file("pipe.html").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", d.file("null.html").c_str()), 0);
    struct Case {
        std::string path, kind;
    } cases[] = {
        {"pipe", "a named pipe"},
        {"pipe.html", "a link to a named pipe"},
        {"null.html", "a link to a character device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Result r = run("formcomp", {"-s", c.path}, "", d.path());
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "Source path '" + c.path + "' is " + c.kind +
                             ", not an HTML page or a directory of pages!\nError Reading Files!: Not a directory\n");
    }
}

TEST(Formcomp, DirectoryTreeWithBackups)
{
    TempDir d;
    std::string root = d.file("site");
    sh("mkdir -p " + root + "/sub/deep " + root + "/.hidden");
    writeFile(root + "/index.html", kForm);
    writeFile(root + "/page.old.HTM", kForm);
    writeFile(root + "/.index.html", kForm);
    writeFile(root + "/notes.txt", kForm);
    writeFile(root + "/sub/a.shtml", kForm);
    writeFile(root + "/sub/deep/b.Shm", kForm);
    writeFile(root + "/.hidden/c.html", kForm);
    chmod((root + "/index.html").c_str(), 0640);
    symlink("index.html", (root + "/link.html").c_str());

    Result r = run("formcomp", {"-s", root});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(root + "/index.html"), kFormOut);
    EXPECT_EQ(readFile(root + "/index.org"), kForm);
    EXPECT_EQ(modeOf(root + "/index.html"), 0640u);
    EXPECT_EQ(readFile(root + "/page.old.HTM"), kFormOut);
    EXPECT_EQ(readFile(root + "/page.old.org"), kForm);
    EXPECT_EQ(readFile(root + "/.index.html"), kFormOut);
    EXPECT_EQ(readFile(root + "/notes.txt"), kForm);
    EXPECT_EQ(readFile(root + "/sub/a.shtml"), kForm);   // not recursive
    EXPECT_NE(r.err.find("Link encountered for " + root + "/link.html, mode a1ff\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nIgnore file name '" + root + "/notes.txt' (not '.html', '.htm', '.shtml', '.shm')\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("\nPreprocess file \"" + root + "/index.html\" ... OK! \nSave original file \"" + root +
                         "/index.html\" in \"" + root + "/index.org\"\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("------------> Gathering directory " + root + "\n"), std::string::npos);
    // Nothing of the run is left behind.
    for (const auto& n : dirNames(root))
        EXPECT_EQ(n.find(".formcomp."), std::string::npos) << n;

    // A second run would replace the saved originals: it is refused and
    // the page stays as it is, and the saving it refused is not told as done.
    r = run("formcomp", {"-s", root});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find(" ... OK! formcomp: backup file \"" + root + "/"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(".org\" already exists; \"" + root + "/"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Save original file"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(root + "/index.org"), kForm);
    EXPECT_EQ(readFile(root + "/index.html"), kFormOut);

    // Recursive, compact, without backups: subdirectories but not hidden ones.
    r = run("formcomp", {"-s", root + "/sub", "-r", "-c", "-D"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(root + "/sub/a.shtml"), kFormCompact);
    EXPECT_EQ(readFile(root + "/sub/deep/b.Shm"), kFormCompact);
    EXPECT_FALSE(exists(root + "/sub/a.org"));
    EXPECT_NE(r.err.find(" Skip saving of orignal file\n"), std::string::npos);
    EXPECT_NE(r.err.find("------------> Gathering directory " + root + "/sub/deep\n"), std::string::npos);
    EXPECT_EQ(readFile(root + "/.hidden/c.html"), kForm);
}

TEST(Formcomp, SingleFileAndRepeatedRuns)
{
    TempDir d;
    writeFile(d.file("page.html"), kForm);
    // -d overwrites the page in place: same inode, so a hard link follows
    ASSERT_EQ(link(d.file("page.html").c_str(), d.file("linked.html.keep").c_str()), 0);
    struct stat st0, st1;
    ASSERT_EQ(stat(d.file("page.html").c_str(), &st0), 0);
    Result r = run("formcomp", {"-s", "page.html", "-d", "-r"}, "", d.path());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(stat(d.file("page.html").c_str(), &st1), 0);
    EXPECT_EQ(st1.st_ino, st0.st_ino);
    EXPECT_EQ(readFile(d.file("linked.html.keep")), kFormOut);
    unlink(d.file("linked.html.keep").c_str());
    EXPECT_NE(r.err.find("Preprocess file \"./page.html\""), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Gathering"), std::string::npos);
    EXPECT_EQ(readFile(d.file("page.html")), kFormOut);
    // Running again over its own output changes nothing.
    r = run("formcomp", {"-s", d.file("page.html"), "-d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Preprocess file \"" + d.file("page.html") + "\""), std::string::npos) << r.err;
    EXPECT_EQ(readFile(d.file("page.html")), kFormOut);

    // A page that the translation refuses stays untouched, and nothing is
    // left in its directory.
    writeFile(d.file("bad.html"), "<INPUT NAME=x>");
    r = run("formcomp", {"-s", d.file("bad.html")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("FATAL-ERROR: Tag INPUT doesn't occure"), std::string::npos);
    EXPECT_EQ(readFile(d.file("bad.html")), "<INPUT NAME=x>");
    EXPECT_EQ(dirNames(d.path()), (std::vector<std::string>{"bad.html", "page.html"}));
}

// A page with a NUL byte (one saved as UTF-16, a binary named .html) is
// refused and left as it was, with and without its backup: the scanner
// ends a page's text there, so it came out cut at that byte, "OK!", and
// with -d the rest of the page was gone.
TEST(Formcomp, APageWithANulByteIsRefusedAndLeftAsItWas)
{
    std::string utf16;
    for (char c : std::string("<html><!-- c -->hi</html>\n"))
        utf16 += std::string(1, c) + '\0';
    for (bool keepOriginal : {false, true}) {
        SCOPED_TRACE(keepOriginal ? "with a backup" : "-d");
        TempDir d;
        writeFile(d.file("page.html"), utf16);
        std::vector<std::string> args = {"-s", "page.html", "-x"};
        if (!keepOriginal)
            args.push_back("-d");
        Result r = run("formcomp", args, "", d.path());
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_NE(r.err.find("formcomp: \"./page.html\" holds a NUL byte at byte 1: not a text page (UTF-16?); left unchanged"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("OK!"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(d.file("page.html")), utf16);
        EXPECT_EQ(dirNames(d.path()), (std::vector<std::string>{"page.html"}));
    }
}

// -d rewrites the page in place, and must not do so to one that its mode
// lets no one write: such a page is refused and left as it was, also when
// root runs the program (root's write succeeds whatever the mode says,
// and the page used to be rewritten). With its backup kept, the page is
// not written but replaced, as always; made writable, it is rewritten.
TEST(Formcomp, AReadOnlyPageIsNotRewrittenInPlace)
{
    const std::string page = "<html><!-- c -->hi</html>\n";
    for (mode_t mode : {0444, 0400, 0555}) {
        char octal[8];
        snprintf(octal, sizeof octal, "%04o", (unsigned)mode);
        SCOPED_TRACE(octal);
        TempDir d;
        writeFile(d.file("page.html"), page);
        ASSERT_EQ(chmod(d.file("page.html").c_str(), mode), 0);
        Result r = run("formcomp", {"-s", "page.html", "-x", "-d"}, "", d.path());
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_NE(r.err.find(std::string("\nformcomp: \"./page.html\" is read-only (mode ") + octal +
                             "); make it writable (chmod u+w) to rewrite it in place; left unchanged\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("OK!"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(d.file("page.html")), page);
        EXPECT_EQ(modeOf(d.file("page.html")), mode);
        EXPECT_EQ(dirNames(d.path()), std::vector<std::string>{"page.html"});
    }
    TempDir d;
    writeFile(d.file("page.html"), page);
    ASSERT_EQ(chmod(d.file("page.html").c_str(), 0444), 0);
    Result r = run("formcomp", {"-s", "page.html", "-x"}, "", d.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(d.file("page.org")), page);
    EXPECT_EQ(readFile(d.file("page.html")), "<html>hi</html>\n");
    ASSERT_EQ(chmod(d.file("page.org").c_str(), 0644), 0);
    ASSERT_EQ(rename(d.file("page.org").c_str(), d.file("again.html").c_str()), 0);
    r = run("formcomp", {"-s", "again.html", "-x", "-d"}, "", d.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(d.file("again.html")), "<html>hi</html>\n");
}

namespace {
// Stubs of the target's headers, and a program that mounts the packed
// tree and lists what the tables hold: "path size bytes-in-hex".
const char* kRovuziH = "#include <stddef.h>\ntypedef int STATUS;\n";
const char* kMemDrvH =
    "typedef struct memDrvDirentry { const char* name; unsigned char* base; struct memDrvDirentry* pDir; int "
    "length; } MEM_DRV_DIRENTRY;\n"
    "STATUS memDevCreateDir(const char* name, MEM_DRV_DIRENTRY* files, int numFiles);\n"
    "STATUS memDevDelete(const char* name);\n";
const char* kLister = R"(#include <stdio.h>
#include <string.h>
#include "rovuzi.h"
#include "memDrv.h"
#include PACK_H
static void walk(const char* at, MEM_DRV_DIRENTRY* t, int n)
{
    for (int i = 0; i < n; i++) {
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", at, t[i].name);
        if (t[i].pDir) {
            printf("%s/ %d\n", path, t[i].length);
            walk(path, t[i].pDir, t[i].length);
        } else {
            printf("%s %d ", path, t[i].length);
            for (int k = 0; k < t[i].length; k++)
                printf("%02x", t[i].base[k]);
            printf("\n");
        }
    }
}
STATUS memDevCreateDir(const char* name, MEM_DRV_DIRENTRY* files, int numFiles)
{
    printf("mount %s %d\n", name, numFiles);
    walk(name, files, numFiles);
    return 0;
}
STATUS memDevDelete(const char* name) { printf("unmount %s\n", name); return 0; }
int main(void) { return MOUNT() + UNMOUNT(); }
)";

// The same listing made from the tree on disk.
void listTree(const std::string& dir, const std::string& at, std::vector<std::string>& out)
{
    for (const auto& name : dirNames(dir)) {
        std::string p = dir + "/" + name, shown = at + "/" + name;
        struct stat st;
        stat(p.c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            out.push_back(shown + "/ " + std::to_string(dirNames(p).size()));
            listTree(p, shown, out);
        } else {
            std::string bytes = readFile(p), hex;
            char b[3];
            for (unsigned char c : bytes) {
                snprintf(b, sizeof b, "%02x", c);
                hex += b;
            }
            out.push_back(shown + " " + std::to_string(bytes.size()) + " " + hex);
        }
    }
}
}  // namespace

TEST(Memfsgen, PackedTreeCompilesAndMatches)
{
    TempDir d;
    std::string root = d.file("site/pages");
    sh("mkdir -p " + root + "/img " + root + "/sub/deeper " + root + "/emptydir " + d.file("out") + " " +
       d.file("inc"));
    writeFile(root + "/index.html", "0123456789abcdefgh!");   // 19 bytes
    writeFile(root + "/empty.txt", "");
    writeFile(root + "/img/logo.gif", pattern(300, 9));
    writeFile(root + "/sub/deeper/x.bin", pattern(40, 3));
    writeFile(root + "/a-b.txt", "dash");
    writeFile(root + "/a_b.txt", "underscore");
    writeFile(root + "/quote\"and\\back.txt", "odd name");
    writeFile(root + "/what??=this??!", "trigraphs in a name");   // no trigraph in the source
    mkdir((root + "/st*").c_str(), 0755);                // "*/" in a path ends no comment
    writeFile(root + "/st*/f", "in a starred directory");
    symlink("img", (root + "/linkdir").c_str());
    symlink("index.html", (root + "/linkfile").c_str());
    writeFile(d.file("inc/rovuzi.h"), kRovuziH);
    writeFile(d.file("inc/memDrv.h"), kMemDrvH);
    writeFile(d.file("lister.c"), kLister);

    Result r = run("memfsgen", {"-o", d.file("out/pack"), root + "/"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string c = readFile(d.file("out/pack.c")), h = readFile(d.file("out/pack.h"));
    EXPECT_EQ(c.rfind("/* MACHINE-GENERATED FILE -- DO NOT EDIT */\n\n/*\n * " + d.file("out/pack") +
                          ".c - packed filesystem /pages.\n",
                      0),
              0u);
    EXPECT_NE(c.find("static unsigned char data" ), std::string::npos);
    EXPECT_NE(c.find("_index_html[] = {\n    48,49,50,51,52,53,54,55,56,57,97,98,99,100,101,102,103,104,\n    "
                     "33,\n};\n"),
              std::string::npos);
    EXPECT_NE(c.find("_empty_txt[] = {\n};\n"), std::string::npos);
    EXPECT_NE(c.find("static MEM_DRV_DIRENTRY dir" ), std::string::npos);
    EXPECT_NE(c.find("STATUS memDrvAddFiles_pages (void)\n    {\n    return memDevCreateDir (\"/pages\", dir"),
              std::string::npos);
    EXPECT_NE(h.find("extern STATUS memDrvDeleteFiles_pages (void);\n"), std::string::npos);
    EXPECT_NE(h.find("#ifndef __INC_"), std::string::npos);

    // Strict ISO C, as a target compiler may be: trigraphs are replaced.
    Result cc = sh("cd " + d.path() + " && gcc -std=c99 -Wall -Werror -Wno-unused-variable -I inc -I out "
                   "-DPACK_H='\"pack.h\"' -DMOUNT=memDrvAddFiles_pages -DUNMOUNT=memDrvDeleteFiles_pages "
                   "-o lister lister.c out/pack.c 2>&1");
    ASSERT_EQ(cc.status, 0) << cc.out;
    Result listing = run(d.file("lister"), {});
    ASSERT_EQ(listing.status, 0);
    std::vector<std::string> got, want;
    size_t at = 0, nl;
    while ((nl = listing.out.find('\n', at)) != std::string::npos) {
        got.push_back(listing.out.substr(at, nl - at));
        at = nl + 1;
    }
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.front(), "mount /pages " + std::to_string(dirNames(root).size()));
    EXPECT_EQ(got.back(), "unmount /pages");
    got.erase(got.begin());
    got.pop_back();
    listTree(root, "/pages", want);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(Memfsgen, DefaultsAndErrors)
{
    TempDir d;
    sh("mkdir -p " + d.file("tree/dir"));
    writeFile(d.file("tree/f.txt"), "x");
    Result r = run("memfsgen", {"-m", "target", "tree"}, "", d.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(d.file("tree.c")).find("return memDevCreateDir (\"/target\", dirtree, 2);"),
              std::string::npos);
    EXPECT_NE(readFile(d.file("tree.h")).find("#ifndef __INCtreeh\n"), std::string::npos);
    // Option letters may be combined; each takes the next argument in turn.
    r = run("memfsgen", {"-om", "combined", "/mnt/x", "tree"}, "", d.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(d.file("combined.c")).find("STATUS memDrvDeleteFiles_mnt_x (void)"), std::string::npos);

    const std::string usage = "Usage: memfsgen [ -o filebase ] [ -m mount ] directory\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        // A usage error names the argument that was wrong before the usage.
        {{}, 1, "memfsgen: no directory named: the tree to pack\n" + usage},
        {{"tree", "other"}, 1, "memfsgen: one directory only, not both tree and other\n" + usage},
        {{"-x", "tree"}, 1, "memfsgen: unknown option -x\n" + usage},
        {{"-ox", "a", "tree"}, 1, "memfsgen: unknown option -x\n" + usage},
        {{"tree", "-o"}, 1, "memfsgen: -o needs the base of the .c and .h names after it\n" + usage},
        {{"tree", "-m"}, 1, "memfsgen: -m needs the mount name after it\n" + usage},
        {{"-o", "nodir/out", "tree"}, 3, "memfsgen: can't create output file nodir/out.c: No such file or directory\n"},
        {{"-o", "x", "missing"}, 2, "memfsgen: can't open source directory missing: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        r = run("memfsgen", c.args, "", d.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    }
    // A file that cannot be read, and a link back up the tree: refused,
    // and no half-written source is left behind.
    symlink("nowhere", d.file("tree/dangling").c_str());
    r = run("memfsgen", {"-o", "bad", "tree"}, "", d.path());
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err, "memfsgen: can't open file tree/dangling: No such file or directory\n");
    unlink(d.file("tree/dangling").c_str());
    symlink("..", d.file("tree/dir/up").c_str());
    r = run("memfsgen", {"-o", "loop", "tree"}, "", d.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("leads back into the tree"), std::string::npos) << r.err;
    for (const auto& n : dirNames(d.path()))
        EXPECT_TRUE(n.rfind("bad", 0) != 0 && n.rfind("loop", 0) != 0) << n;
}

// Only regular files are packed: a named pipe in the tree (nothing writes
// to it) and a link to a device without end are refused at once, each by
// name, with no source left behind, instead of the run waiting for ever
// or writing without end.
TEST(Memfsgen, EntriesThatAreNoRegularFileAreRefused)
{
    TempDir d;
    struct Case {
        const char* name;
        std::function<int(const std::string&)> make;
    } cases[] = {
        {"pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600); }},
        {"zeros", [](const std::string& p) { return symlink("/dev/zero", p.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tree = d.file(std::string("tree-") + c.name);
        ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
        writeFile(tree + "/index.html", "<html></html>\n");
        ASSERT_EQ(c.make(tree + "/" + c.name), 0);
        celvane::test::Process::Options o;
        o.cwd = d.path();
        celvane::test::Process p("memfsgen", {celvane::test::program("memfsgen"), "-o", "out", tree}, o);
        p.start();
        int st = p.wait(std::chrono::milliseconds(20000));
        ASSERT_NE(st, -1) << "still running";
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 5) << st;
        EXPECT_NE(p.log().find("memfsgen: can't open file " + tree + "/" + c.name + ": not a regular file\n"),
                  std::string::npos)
            << p.log();
        for (const auto& n : dirNames(d.path()))
            EXPECT_TRUE(n.rfind("out", 0) != 0) << n;
    }
}

// -o names the base of the two outputs. A base that is a device or a pipe
// (the user meant it as the output) is refused before anything is written:
// run as root, -o /dev/full used to make /dev/full.c and /dev/full.h
// beside the device. An output name that is such a node is refused too,
// instead of the node being replaced by the new file.
TEST(Memfsgen, NamesThatAreNoPlaceForTheSourceAreRefused)
{
    TempDir d;
    sh("mkdir -p " + d.file("tree"));
    writeFile(d.file("tree/f.txt"), "x");
    for (const char* fifo : {"pipe", "pipe2.c", "pipe3.h"})
        ASSERT_EQ(mkfifo(d.file(fifo).c_str(), 0600), 0) << fifo;
    // The device case is what users ran; the node is not ours, so what the
    // run must not make beside it is looked at (and removed) by name.
    for (const char* made : {"/dev/full.c", "/dev/full.h"})
        ASSERT_FALSE(exists(made)) << made << " was there before the test";
    const std::string tail = "; -o takes the base of the names of the .c and .h files\n";
    struct Case {
        std::string base;
        int status;
        std::string err;
    } cases[] = {
        {"/dev/full", 3, "memfsgen: can't create output file /dev/full.c: the base /dev/full is a device" + tail},
        {d.file("pipe"), 3,
         "memfsgen: can't create output file " + d.file("pipe.c") + ": the base " + d.file("pipe") +
             " is a named pipe" + tail},
        {d.file("pipe2"), 3, "memfsgen: can't create output file " + d.file("pipe2.c") + ": it is a named pipe, not a file\n"},
        {d.file("pipe3"), 4, "memfsgen: can't create output file " + d.file("pipe3.h") + ": it is a named pipe, not a file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        Result r = run("memfsgen", {"-o", c.base, d.file("tree")});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        for (const char* ext : {".c", ".h"}) {
            std::string made = c.base + ext;
            struct stat st;
            bool file = lstat(made.c_str(), &st) == 0 && S_ISREG(st.st_mode);
            EXPECT_FALSE(file) << made << " was written";
            if (file && made.rfind("/dev/", 0) == 0)
                unlink(made.c_str());
        }
    }
    // Nothing else was made beside them, no temporary either.
    EXPECT_EQ(dirNames(d.path()), (std::vector<std::string>{"pipe", "pipe2.c", "pipe3.h", "tree"}));
    for (const std::string& left : dirNames("/dev"))
        if (left.rfind("full.", 0) == 0) {
            ADD_FAILURE() << "/dev/" << left << " was made";
            unlink(("/dev/" + left).c_str());
        }
}

// An output that cannot be stored (a file-size limit, as a full disk): the
// run names the file and the system's reason, fails with the output's
// status, and leaves neither output nor temporary. The limit's signal used
// to end the run without a word and leave the temporary behind.
TEST(Memfsgen, AnOutputThatCannotBeStoredLeavesNothing)
{
    TempDir d;
    sh("mkdir -p " + d.file("tree"));
    writeFile(d.file("tree/big.bin"), pattern(4096, 7));
    Result r = sh("cd " + d.path() + " && ulimit -f 4 && exec " + celvane::test::program("memfsgen") +
                  " -o out tree");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "memfsgen: can't write output file out.c: File too large\n");
    EXPECT_EQ(dirNames(d.path()), std::vector<std::string>{"tree"});
    // Without the limit the same run succeeds.
    r = run("memfsgen", {"-o", "out", "tree"}, "", d.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dirNames(d.path()), (std::vector<std::string>{"out.c", "out.h", "tree"}));
}

// Stopped while it packs (Ctrl-C, kill, a closed terminal), the run
// removes its temporary and ends by the signal, as its caller expects; the
// temporary out.c.XXXXXX used to be left beside the output. A signal that
// was ignored when the run began stays ignored (a job started with nohup).
TEST(Memfsgen, AStoppedRunLeavesNoTemporary)
{
    struct Case {
        const char* what;
        std::vector<int> signals;   // sent in turn
        int ignoredAtStart;         // 0: none
        int endsBy;
    } cases[] = {
        {"Ctrl-C", {SIGINT}, 0, SIGINT},
        {"kill", {SIGTERM}, 0, SIGTERM},
        {"terminal closed", {SIGHUP}, 0, SIGHUP},
        {"Ctrl-C ignored, then kill", {SIGINT, SIGTERM}, SIGINT, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        ASSERT_EQ(mkdir(d.file("tree").c_str(), 0755), 0);
        // A sparse file of 1 GiB that takes minutes to pack: the run is at
        // it when the signals come, whatever the machine's load.
        int fd = open(d.file("tree/big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(1) << 30), 0);
        close(fd);
        celvane::test::Process::Options o;
        o.cwd = d.path();
        celvane::test::Process p("memfsgen", {celvane::test::program("memfsgen"), "-o", "out", "tree"}, o);
        // The run inherits the dispositions of this process at its start:
        // the stop signals as a user's shell leaves them, or one ignored.
        struct sigaction dfl {}, ign {}, saved[3];
        dfl.sa_handler = SIG_DFL;
        ign.sa_handler = SIG_IGN;
        const int stops[] = {SIGINT, SIGTERM, SIGHUP};
        for (int i = 0; i < 3; i++)
            sigaction(stops[i], stops[i] == c.ignoredAtStart ? &ign : &dfl, &saved[i]);
        p.start();
        for (int i = 0; i < 3; i++)
            sigaction(stops[i], &saved[i], nullptr);
        // Wait until the temporary holds some of the tree.
        auto packing = [&] {
            for (const auto& n : dirNames(d.path()))
                if (n.rfind("out.c.", 0) == 0) {
                    struct stat st;
                    return stat(d.file(n).c_str(), &st) == 0 && st.st_size > 4096;
                }
            return false;
        };
        ASSERT_TRUE(celvane::test::waitForFile(d.file("out.c"), packing, std::chrono::milliseconds(20000)))
            << p.log();
        for (int sig : c.signals)
            p.signal(sig);
        int st = p.wait(std::chrono::milliseconds(20000));
        ASSERT_NE(st, -1) << "still running";
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == c.endsBy) << "wait status " << st;
        EXPECT_EQ(p.log(), "");
        EXPECT_EQ(dirNames(d.path()), std::vector<std::string>{"tree"});
    }
}

namespace {
// dadovizez on a real terminal: returns what it printed; checks echo.
struct PtyRun {
    int master = -1;
    pid_t pid = -1;
    std::string seen;
    explicit PtyRun(const std::map<std::string, std::string>& env = {})
    {
        std::string prog = celvane::test::program("dadovizez");
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            for (const auto& [k, v] : env)
                setenv(k.c_str(), v.c_str(), 1);
            execl(prog.c_str(), prog.c_str(), (char*)nullptr);
            _exit(127);
        }
    }
    ~PtyRun()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
    }
    bool waitFor(const std::string& text)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (seen.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 200) > 0) {
                char buf[256];
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0)
                    return false;
                seen.append(buf, (size_t)n);
            }
        }
        return true;
    }
    bool echoOn()
    {
        termios t;
        tcgetattr(master, &t);
        return (t.c_lflag & ECHO) != 0;
    }
    int finish()
    {
        waitFor("\x01never");
        int st;
        waitpid(pid, &st, 0);
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
};
}  // namespace

TEST(Dadovizez, TerminalEchoAndResult)
{
    PtyRun t;
    ASSERT_TRUE(t.waitFor("please enter password: "));
    // Echo goes off once the prompt is out; give the program a moment.
    for (int i = 0; i < 100 && t.echoOn(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(t.echoOn());
    ASSERT_EQ(write(t.master, "aaaaaaaa\n", 9), 9);
    ASSERT_TRUE(t.waitFor("encrypted password is DLgdKBDAef"));
    EXPECT_EQ(t.seen.find("aaaaaaaa"), std::string::npos);
    EXPECT_TRUE(t.echoOn());
    EXPECT_EQ(t.finish(), 0);

    // A refused password also gets the echo back.
    PtyRun v;
    ASSERT_TRUE(v.waitFor("please enter password: "));
    for (int i = 0; i < 100 && v.echoOn(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(write(v.master, "short\n", 6), 6);
    ASSERT_TRUE(v.waitFor("password must be more than 7 and less than 41 characters long"));
    EXPECT_TRUE(v.echoOn());
    EXPECT_EQ(v.finish(), 1);

    // An interrupt at the prompt leaves the terminal with its echo.
    PtyRun u;
    ASSERT_TRUE(u.waitFor("please enter password: "));
    for (int i = 0; i < 100 && u.echoOn(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(u.echoOn());
    kill(u.pid, SIGINT);
    EXPECT_EQ(u.finish(), 128 + SIGINT);
    EXPECT_TRUE(u.echoOn());
}

TEST(Dadovizez, SchemeSettingAndLengths)
{
    TempDir d;
    struct Case {
        std::string password, scheme;
        int status;
        std::string out;
    } cases[] = {
        {"aaaaaaaa", "1 0 0 0 0 0 0", 0, "encrypted password is 3456\n"},
        {"aaaaaaaa", "1, 0x35, 0x20, 0, 0, 0, 0", 0, "encrypted password is ST56\n"},
        {"\xE9" "aaaaaaa", "1 0 0 0 0 0 0", 0, "encrypted password is 3336\n"},
        {"aaaaaaaa", "", 0, "encrypted password is DLgdKBDAef\n"},
        {std::string(40, 'z'), "", 0, "encrypted password is "},
        {"aaaaaaa", "", 1, "password must be more than 7 and less than 41 characters long\n"},
        {std::string(41, 'z'), "", 1, "password must be more than 7 and less than 41 characters long\n"},
        {"", "", 1, "password must be more than 7 and less than 41 characters long\n"},
    };
    for (const Case& c : cases) {
        // Only the first word counts; an input of blanks alone has none.
        writeFile(d.file("in"), c.password.empty() ? " \n\t\n" : "  " + c.password + " trailing words\n");
        std::map<std::string, std::string> env;
        if (!c.scheme.empty())
            env["DADOVIZEZ_SCHEME"] = c.scheme;
        Result r = run("dadovizez", {}, d.file("in"), "", env);
        EXPECT_EQ(r.status, c.status) << c.password;
        EXPECT_EQ(r.out.substr(0, 24), "please enter password: \n");
        EXPECT_EQ(r.out.substr(24, c.out.size()), c.out);
    }
    Result r = run("dadovizez", {}, d.file("in"), "", {{"DADOVIZEZ_SCHEME", "1 2 3"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("DADOVIZEZ_SCHEME"), std::string::npos);
    r = run("dadovizez", {"x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "usage:dadovizez\n");
}

TEST(Respfile, Expansion)
{
    TempDir d;
    std::string probe = celvane::test::buildBase() + "/host/tests/respfile_probe";
    writeFile(d.file("list"), "first arg\n  indented\t \n@nested\n   \n" + std::string(5000, 'L') + "\nlast");
    writeFile(d.file("empty"), "");
    Result r = run(probe, {"@" + d.file("empty"), "plain", "@" + d.file("list"), "tail"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want = "[plain]\n[first arg]\n[  indented]\n[@nested]\n[]\n[" + std::string(2046, 'L') + "]\n[" +
                       std::string(2046, 'L') + "]\n[" + std::string(908, 'L') + "]\n[last]\n[tail]\n";
    EXPECT_EQ(r.out, want + "shared 2\nshared 4\n");
    for (const std::string& bad : {std::string("@"), "@" + d.file("missing")}) {
        r = run(probe, {"a", bad});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "probe : Couldn't expand @ reference - file (" + bad.substr(1) + ") doesn't exist.\n");
    }
}

// Asked for, the usage is a run's whole work: when it cannot be written (a
// full disk, here /dev/full) every utility says so with the system's
// reason and fails; dadovizez, formcomp and memfsgen used to end with
// status 0, the others without a word.
TEST(HostUtilities, HelpThatCannotBeWrittenFailsTheRun)
{
    for (const char* prog : {"elf2srec", "coff2srec", "aout2srec", "elf2bin", "elf2binx", "coff2bin", "ecoff2bin",
                             "aout2bin", "aout2binle", "elf2aout", "elfsymtab", "coffsymtab", "lesymtab",
                             "elfupcase", "dadovizez", "formcomp", "memfsgen"}) {
        SCOPED_TRACE(prog);
        Result r = sh(celvane::test::program(prog) + " -h > /dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(prog) + ": the output could not be written: No space left on device\n");
        r = sh(celvane::test::program(prog) + " -h");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out, "");
    }
}
