// In-process behaviour of the host-support library: flags, profiles,
// expansion, users, semaphores, lists and hash tables, plug-in binding,
// descriptors and logging.
#include "celvane/testsupport.h"
#include "dorn.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using celvane::test::TempDir;
using celvane::test::readFile;
namespace fs = std::filesystem;

namespace {

// An argv that flagParse may rearrange, with the words kept alive.
struct Args {
    std::vector<std::string> words;
    std::vector<char *> ptrs;
    int argc;
    explicit Args(std::vector<std::string> w) : words(std::move(w))
    {
        for (auto &s : words)
            ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
        argc = int(words.size());
    }
    std::vector<std::string> left() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < argc; i++)
            out.emplace_back(ptrs[i]);
        return out;
    }
};

// A parse routine of its own: takes the next word unless it is an option.
int dirRtn(int argc, char **argv, void *pVar)
{
    if (argc > 1 && argv[1][0] != '-') {
        *(char **)pVar = argv[1];
        return 1;
    }
    return 0;
}

// Sets (or unsets) an environment variable for one test.
class EnvGuard {
public:
    EnvGuard(const char *name, const char *value) : name_(name)
    {
        const char *old = getenv(name);
        had_ = old != nullptr;
        if (old)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

}  // namespace

TEST(DornFlags, MergedTableParsesAndLeavesTheRest)
{
    int b = 0, n = 7;
    char *early = nullptr, *late = nullptr, *dir = nullptr;
    FLAG_DESC table[] = {
        {"-Bool", "-b", flagBool, &b, "\t-b[ool]\tset it"},
        {"-name", "-n", flagName, &early, nullptr},
        {"-num", "-N", flagInt, &n, "\t-N[um] n\ta number"},
        {"-dir", "-d", dirRtn, &dir, nullptr},
        {"-name", "-n", flagName, &late, "\t-n[ame] x\tthe later row"},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    ASSERT_EQ(flagTableRows(table), 5);
    Args a({"prog", "-b", "-n", "foo", "target", "-N", "0x10", "-xyz", "-d", "-other", "-name", "bar"});
    ASSERT_EQ(flagParse(table, 5, &a.argc, a.ptrs.data()), OK);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(n, 16);
    EXPECT_EQ(early, nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_STREQ(late, "bar");
    EXPECT_EQ(dir, nullptr);
    EXPECT_EQ(a.left(), (std::vector<std::string>{"prog", "target", "-xyz", "-other"}));
    EXPECT_EQ(a.ptrs[a.argc], nullptr);

    Args d({"prog", "-d", "/tmp/db", "t"});
    ASSERT_EQ(flagParse(table, 5, &d.argc, d.ptrs.data()), OK);
    EXPECT_STREQ(dir, "/tmp/db");
    EXPECT_EQ(d.left(), (std::vector<std::string>{"prog", "t"}));

    testing::internal::CaptureStdout();
    flagHelp(table, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\t-b[ool]\tset it\n\t-N[um] n\ta number\n\t-n[ame] x\tthe later row\n");
}

TEST(DornFlags, MalformedOptionFailsAndLosesNoWord)
{
    int n = 0;
    char *name = nullptr;
    FLAG_DESC table[] = {
        {"-num", "-N", flagInt, &n, nullptr},
        {"-name", "-n", flagName, &name, nullptr},
    };
    struct Case {
        std::vector<std::string> argv;
        std::string message;
        std::vector<std::string> left;
    } cases[] = {
        {{"prog", "t", "-N"}, "-N: missing or bad argument", {"prog", "t", "-N"}},
        {{"prog", "-N", "12x", "t"}, "-N: missing or bad argument", {"prog", "-N", "12x", "t"}},
        {{"prog", "-n", "a", "t", "-name"}, "-name: missing or bad argument", {"prog", "t", "-name"}},
    };
    for (auto &c : cases) {
        Args a(c.argv);
        testing::internal::CaptureStderr();
        EXPECT_EQ(flagParse(table, 2, &a.argc, a.ptrs.data()), ERROR);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(a.left(), c.left);
    }
}

TEST(DornFlags, IntegerWordsFollowCSyntax)
{
    struct Case {
        const char *word;
        int taken;
        int value;
    } cases[] = {
        {"42", 1, 42}, {"-5", 1, -5}, {"0x10", 1, 16}, {"010", 1, 8},
        {"0xffffffff", 1, -1}, {"99999999999", -1, 0}, {"", -1, 0}, {"4 2", -1, 0},
    };
    for (auto &c : cases) {
        int v = 0;
        char *argv[] = {(char *)"-N", (char *)c.word, nullptr};
        EXPECT_EQ(flagInt(2, argv, &v), c.taken) << c.word;
        if (c.taken == 1) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
    char *alone[] = {(char *)"-N", nullptr};
    EXPECT_EQ(flagInt(1, alone, nullptr), -1);
    EXPECT_EQ(flagName(1, alone, nullptr), -1);
}

TEST(DornProfile, ReadsSectionsKeysAndDefaults)
{
    TempDir tmp;
    std::string file = tmp.write("services",
                                 "; comment\n"
                                 "# another = comment\n"
                                 "[general]\n"
                                 "name = value one  \n"
                                 "empty=\n"
                                 "number=  42\n"
                                 "hex = 0x1f\n"
                                 "bad = 12abc\n"
                                 "[ Other ]\n"
                                 "Name=second\n"
                                 "key=value=with=equals\n"
                                 "\r\n"
                                 "[general]\n"
                                 "late = x\r\n");
    std::string missing = tmp.file("nonexistent");
    struct Case {
        const char *section, *key, *def;
        int size;
        std::string file, expect;
    } cases[] = {
        {"general", "name", "d", 64, file, "value one"},
        {"GENERAL", "NAME", "d", 64, file, "value one"},
        {"general", "empty", "d", 64, file, ""},
        {"general", "late", "d", 64, file, "x"},
        {"Other", "name", "d", 64, file, "second"},
        {"other", "key", "d", 64, file, "value=with=equals"},
        {"general", "another", "d", 64, file, "d"},
        {"general", "nokey", "default", 64, file, "default"},
        {"nosection", "name", "unknown", 64, file, "unknown"},
        {"general", "name", "unknown", 64, missing, "unknown"},
        {"general", "name", nullptr, 64, missing, ""},
        {"general", "name", "d", 5, file, "valu"},
    };
    for (auto &c : cases) {
        char buf[64];
        memset(buf, 'Z', sizeof buf);
        int n = GetPrivateProfileString(c.section, c.key, c.def, buf, c.size, c.file.c_str());
        EXPECT_EQ(std::string(buf), c.expect) << c.section << "/" << c.key;
        EXPECT_EQ(n, int(c.expect.size())) << c.section << "/" << c.key;
    }
    EXPECT_EQ(GetPrivateProfileInt("general", "number", -1, file.c_str()), 42);
    EXPECT_EQ(GetPrivateProfileInt("general", "hex", -1, file.c_str()), 31);
    EXPECT_EQ(GetPrivateProfileInt("general", "bad", -1, file.c_str()), -1);
    EXPECT_EQ(GetPrivateProfileInt("general", "empty", -1, file.c_str()), -1);
    EXPECT_EQ(GetPrivateProfileInt("general", "none", 9, file.c_str()), 9);
    EXPECT_EQ(GetPrivateProfileInt("general", "number", 9, missing.c_str()), 9);
}

TEST(DornEnvironment, ExpandVars)
{
    EnvGuard a("DORN_T_A", "abc");
    EnvGuard u("DORN_T_UNSET", nullptr);
    struct Case {
        const char *in;
        int size;
        int ok;
        const char *out;
    } cases[] = {
        {"x$DORN_T_A/y", 255, 1, "xabc/y"},
        {"${DORN_T_A}z", 255, 1, "abcz"},
        {"cost $5 a$", 255, 1, "cost $5 a$"},
        {"plain", 255, 1, "plain"},
        {"$DORN_T_UNSET/x", 255, 0, ""},
        {"${DORN_T_A", 255, 0, ""},
        {"${}", 255, 0, ""},
        {"$DORN_T_A", 4, 1, "abc"},
        {"$DORN_T_A!", 4, 0, ""},
    };
    for (auto &c : cases) {
        char out[256] = "junk";
        EXPECT_EQ(dornExpandVars(c.in, out, c.size), c.ok) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(DornEnvironment, ExpandTilde)
{
    TempDir tmp;
    EnvGuard home("HOME", tmp.path().c_str());
    char out[256];
    EXPECT_EQ(dornExpandTilde("", out, 255), 1);
    EXPECT_EQ(std::string(out), tmp.path());
    EXPECT_EQ(dornExpandTilde("~", out, 255), 1);
    EXPECT_EQ(std::string(out), tmp.path());
    EXPECT_EQ(dornExpandTilde("root", out, 255), 1);
    EXPECT_STREQ(out, "/root");
    EXPECT_EQ(dornExpandTilde("no_such_user_dorn", out, 255), 0);
    EXPECT_EQ(dornExpandTilde("root", out, 3), 0);
}

TEST(DornUsers, AuthorizeByNameAndUid)
{
    TempDir tmp;
    ASSERT_EQ(dornAuthorize(nullptr), 0);
    EXPECT_TRUE(dornUserIsAuthorized(12345));

    std::string list = tmp.write("users", "# who may use the server\nroot\n   1   # daemon by uid\n\n");
    ASSERT_EQ(dornAuthorize(list.c_str()), 0);
    EXPECT_TRUE(dornUserIsAuthorized(0));
    EXPECT_TRUE(dornUserIsAuthorized(1));
    EXPECT_FALSE(dornUserIsAuthorized(12345));

    // A bad list is refused and the list in force stays.
    std::string bad = tmp.write("bad", "root\nno_such_user_dorn\n");
    testing::internal::CaptureStderr();
    EXPECT_NE(dornAuthorize(bad.c_str()), 0);
    EXPECT_NE(dornAuthorize(tmp.file("missing").c_str()), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no_such_user_dorn"), std::string::npos) << err;
    EXPECT_TRUE(dornUserIsAuthorized(1));
    EXPECT_FALSE(dornUserIsAuthorized(12345));

    std::string empty = tmp.write("empty", "# nobody\n");
    ASSERT_EQ(dornAuthorize(empty.c_str()), 0);
    EXPECT_FALSE(dornUserIsAuthorized(0));
    ASSERT_EQ(dornAuthorize(nullptr), 0);
}

TEST(DornSemaphores, RecursiveAndTimedFromAnotherThread)
{
    SEM_ID sem = semMCreate(0);
    ASSERT_NE(sem, nullptr);
    ASSERT_EQ(semTake(sem, -1), OK);
    ASSERT_EQ(semTake(sem, 0), OK);   // the holder takes it again

    std::atomic<int> step{0};
    int timedErr = 0, zeroErr = 0, giveErr = 0;
    long waitedMs = 0;
    std::thread other([&] {
        auto t0 = std::chrono::steady_clock::now();
        if (semTake(sem, 300) == ERROR)
            timedErr = errno;
        waitedMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - t0).count());
        if (semTake(sem, 0) == ERROR)
            zeroErr = errno;
        if (semGive(sem) == ERROR)
            giveErr = errno;
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        // Given back twice by the holder: now free.
        if (semTake(sem, 10000) == OK) {
            step = 3;
            semGive(sem);
        }
    });
    while (step != 1)
        std::this_thread::yield();
    EXPECT_EQ(timedErr, ETIMEDOUT);
    EXPECT_GE(waitedMs, 250);
    EXPECT_EQ(zeroErr, ETIMEDOUT);
    EXPECT_EQ(giveErr, EPERM);
    EXPECT_EQ(semGive(sem), OK);
    EXPECT_EQ(semGive(sem), OK);
    step = 2;
    other.join();
    EXPECT_EQ(step, 3);
    EXPECT_EQ(semDelete(sem), OK);
    EXPECT_EQ(semTake(nullptr, 0), ERROR);
}

namespace {
void runThread(void *arg)
{
    static_cast<std::atomic<int> *>(arg)->store(1);
    _endthread();
}
}  // namespace

TEST(DornThreads, BeginthreadRunsTheRoutine)
{
    std::atomic<int> ran{0};
    ASSERT_EQ(_beginthread(runThread, 64 * 1024, &ran), OK);
    for (int i = 0; i < 10000 && !ran; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(_beginthread(nullptr, 0, nullptr), ERROR);
}

namespace {
struct Entry {
    HASH_NODE link;   // first, as the table expects
    std::string name;
};
unsigned nameHash(int elements, HASH_NODE *node, void *)
{
    unsigned h = 0;
    for (signed char c : reinterpret_cast<Entry *>(node)->name)
        h = h * 13 + unsigned(c);
    return h & unsigned(elements - 1);
}
BOOL nameCmp(HASH_NODE *a, HASH_NODE *b, void *)
{
    return reinterpret_cast<Entry *>(a)->name == reinterpret_cast<Entry *>(b)->name;
}
BOOL countNode(HASH_NODE *, void *arg)
{
    ++*static_cast<int *>(arg);
    return TRUE;
}
struct Item {
    SL_NODE link;
    int value;
};
BOOL stopAt(SL_NODE *node, void *arg)
{
    return reinterpret_cast<Item *>(node)->value != *static_cast<int *>(arg);
}
}  // namespace

TEST(DornContainers, ListsAndHashTables)
{
    SL_LIST *list = sllCreate();
    ASSERT_NE(list, nullptr);
    Item items[4] = {{{}, 1}, {{}, 2}, {{}, 3}, {{}, 4}};
    sllPutAtTail(list, &items[1].link);
    sllPutAtTail(list, &items[2].link);
    sllPutAtHead(list, &items[0].link);
    sllPutAtTail(list, &items[3].link);
    EXPECT_EQ(sllCount(list), 4);
    int three = 3, none = 9;
    EXPECT_EQ(sllEach(list, stopAt, &three), &items[2].link);
    EXPECT_EQ(sllEach(list, stopAt, &none), nullptr);
    for (int expect = 1; expect <= 4; expect++)
        EXPECT_EQ(reinterpret_cast<Item *>(sllGet(list))->value, expect);
    EXPECT_EQ(sllGet(list), nullptr);
    sllPutAtTail(list, &items[0].link);   // usable again once empty
    EXPECT_EQ(sllCount(list), 1);
    EXPECT_EQ(sllDelete(list), OK);

    HASH_ID tbl = hashTblCreate(5, nameCmp, nameHash, nullptr);
    ASSERT_NE(tbl, nullptr);
    std::vector<Entry> entries(100);
    for (int i = 0; i < 100; i++) {
        entries[i].name = "srv" + std::to_string(i) + "@host";
        ASSERT_EQ(hashTblPut(tbl, &entries[i].link), OK);
    }
    for (int i = 0; i < 100; i += 2)
        ASSERT_EQ(hashTblRemove(tbl, &entries[i].link), OK);
    EXPECT_EQ(hashTblRemove(tbl, &entries[0].link), ERROR);
    for (int i = 0; i < 100; i++) {
        Entry key;
        key.name = entries[i].name;
        HASH_NODE *found = hashTblFind(tbl, &key.link, nullptr);
        EXPECT_EQ(found, i % 2 ? &entries[i].link : nullptr) << key.name;
    }
    int count = 0;
    EXPECT_EQ(hashTblEach(tbl, countNode, &count), nullptr);
    EXPECT_EQ(count, 50);
    EXPECT_EQ(hashTblDelete(tbl), OK);
    EXPECT_EQ(hashTblCreate(5, nullptr, nameHash, nullptr), nullptr);
}

class DornBinding : public testing::Test {
protected:
    TempDir tmp;
    EnvGuard path{"ZORVAN_PLUGIN_PATH", nullptr};
    EnvGuard base{"ZORVAN_BASE", nullptr};

    std::string place(const std::string &rel)
    {
        fs::path p = tmp.path() + "/" + rel;
        fs::create_directories(p.parent_path());
        fs::copy_file(celvane::test::buildPath("platform/dorn/tests/plugins/sub/dorntestplug.so"), p);
        return p.string();
    }
    static int call(DYNLK_FV *table)
    {
        return ((int (*)(int, int))table[0].func)(20, 22);
    }
};

TEST_F(DornBinding, FindsPluginsAlongThePathsAndBindsWhole)
{
    setenv("ZORVAN_PLUGIN_PATH", (tmp.path() + std::string("/none:") + celvane::test::buildPath("platform/dorn/tests/plugins")).c_str(), 1);
    DYNLK_FV table[] = {{"dornTestAdd", nullptr}, {"dornTestName", nullptr}};
    void *handle = nullptr;
    dornVerboseSet(1);   // verbose mode tells where a plug-in came from
    testing::internal::CaptureStderr();
    ASSERT_EQ(dynlkFvBind("sub/dorntestplug", table, 2, &handle), 2);
    std::string trace = testing::internal::GetCapturedStderr();
    dornVerboseSet(0);
    EXPECT_NE(trace.find(std::string("sub/dorntestplug bound from ") + celvane::test::buildPath("platform/dorn/tests/plugins") + "/sub/dorntestplug.so\n"),
              std::string::npos) << trace;
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(call(table), 42);
    EXPECT_STREQ(((const char *(*)())table[1].func)(), "dorn test plug-in");
    EXPECT_EQ(dynlkFvTerminate(handle), OK);

    // "sub/other" may also be "sub/libother.so"; a plug-in directory comes
    // before ZORVAN_BASE.
    std::string prefixed = place("pdir/sub/libother.so");
    place("base/host/lib/sub/other.so");
    place("base/host/lib/third.so");
    setenv("ZORVAN_PLUGIN_PATH", (tmp.path() + "/pdir").c_str(), 1);
    setenv("ZORVAN_BASE", (tmp.path() + "/base").c_str(), 1);
    char *found = dynlkPathFind("sub/other");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), prefixed);
    free(found);
    ASSERT_EQ(dynlkFvBind("sub/other", table, 2, &handle), 2);
    dynlkFvTerminate(handle);
    ASSERT_EQ(dynlkFvBind("third", table, 2, &handle), 2);
    EXPECT_EQ(call(table), 42);
    dynlkFvTerminate(handle);

    std::string abs = place("abs/plug.so");
    ASSERT_EQ(dynlkFvBind(abs.c_str(), table, 2, &handle), 2);
    dynlkFvTerminate(handle);
}

TEST_F(DornBinding, ShortOrMissingBindingLeavesNothingBound)
{
    std::string abs = place("plug.so");
    DYNLK_FV table[] = {{"dornTestAdd", nullptr}, {"dornTestMissing", nullptr}, {"dornTestName", nullptr}};
    void *handle = (void *)1;
    EXPECT_EQ(dynlkFvBind(abs.c_str(), table, 3, &handle), 2);
    EXPECT_EQ(handle, nullptr);
    for (auto &e : table)
        EXPECT_EQ(e.func, nullptr) << e.name;

    handle = (void *)1;
    EXPECT_EQ(dynlkFvBind("no/such/plugin", table, 1, &handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(dynlkPathFind("no/such/plugin"), nullptr);

    // A file that is not a shared object.
    std::string junk = tmp.write("junk.so", "not an object");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dynlkFvBind(junk.c_str(), table, 1, &handle), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open " + junk), std::string::npos) << err;
    EXPECT_EQ(dynlkFvTerminate(nullptr), OK);
}

TEST(DornDescriptors, PathsStandardDescriptorsAndLines)
{
    EXPECT_EQ(pathFdGet(41), nullptr);
    ASSERT_EQ(pathFdBind(41, "/a/core"), OK);
    EXPECT_STREQ(pathFdGet(41), "/a/core");
    ASSERT_EQ(pathFdBind(41, "/b/obj.o"), OK);
    EXPECT_STREQ(pathFdGet(41), "/b/obj.o");
    ASSERT_EQ(pathFdBind(41, nullptr), OK);
    EXPECT_EQ(pathFdGet(41), nullptr);
    EXPECT_EQ(pathFdBind(-1, "/x"), ERROR);

    TempDir tmp;
    std::string out = tmp.file("out");
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    int saved = dornStdFdRebind(1, fd);
    ASSERT_GE(saved, 0);
    printf("redirected\n");
    ASSERT_EQ(dornStdFdRestore(1, saved), OK);
    close(fd);
    EXPECT_EQ(readFile(out), "redirected\n");

    int null = dornNullFd();
    ASSERT_GE(null, 0);
    EXPECT_EQ(dornNullFd(), null);
    EXPECT_EQ(write(null, "gone", 4), 4);
    char c0;
    EXPECT_EQ(read(null, &c0, 1), 0);

    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const char text[] = "one\n\nlonger line\nlast";
    ASSERT_EQ(write(p[1], text, sizeof text - 1), ssize_t(sizeof text - 1));
    close(p[1]);
    char buf[8];
    std::vector<std::string> lines;
    int n;
    while ((n = dornReadLine(p[0], buf, sizeof buf)) >= 0) {
        EXPECT_EQ(n, int(strlen(buf)));
        lines.emplace_back(buf);
        if (lines.size() == 1) {
            // Nothing past the first line was taken from the descriptor.
            char c;
            ASSERT_EQ(read(p[0], &c, 1), 1);
            EXPECT_EQ(c, '\n');
        }
    }
    close(p[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "longer ", "line", "last"}));
}

TEST(DornLogging, LinesHeadersLevelsAndFile)
{
    TempDir tmp;
    std::string logPath = tmp.file("log");
    ASSERT_EQ(dornLogFileSet(logPath.c_str()), OK);
    std::string prog = dornProgName();

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    dornLogMsg("initializing ... ");
    dornLogRaw("succeeded.%s", "\n");
    dornLogErr("broken %d", 7);
    dornLogWarn("careful\n");
    dornDebugModeSet(0);
    dornDebug("hidden\n");
    dornDebugModeSet(1);
    dornDebug("shown\n");
    dornDebugModeSet(0);
    dornLog(DORN_LOG_USAGE, "usage text\n");
    std::string threadLine;
    std::thread([] {
        dornLogHeaderSet();
        dornLog(DORN_LOG_NOTICE, "with time\n");
    }).join();
    dornLog(DORN_LOG_FATAL, "without time\n");
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(dornLogFileSet(nullptr), OK);

    EXPECT_EQ(out, "usage text\n");
    std::string p = prog + ": ";
    EXPECT_TRUE(err.starts_with(p + "initializing ... succeeded.\n" + p + "broken 7\n" + p + "careful\n" +
                                p + "shown\n"))
        << err;
    EXPECT_TRUE(testing::internal::RE::PartialMatch(
        err, testing::internal::RE("shown\n.* [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+: with time\n")))
        << err;
    EXPECT_TRUE(err.ends_with("\n" + p + "without time\n")) << err;
    std::string copy = readFile(logPath);
    EXPECT_NE(copy.find(p + "careful\n"), std::string::npos) << copy;
    EXPECT_NE(copy.find("usage text\n"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("hidden"), std::string::npos) << copy;
    EXPECT_EQ(dornLogFileSet(tmp.file("no/dir/log").c_str()), ERROR);
}

TEST(DornServiceKey, StoresACopy)
{
    std::string key = "rpc/host/127.0.0.1/536870912/1/tcp/2340";
    const char *stored = dornSvcKeySet(key.c_str());
    ASSERT_NE(stored, nullptr);
    key[0] = 'X';
    EXPECT_STREQ(stored, "rpc/host/127.0.0.1/536870912/1/tcp/2340");
    EXPECT_EQ(dornSvcKeyGet(), stored);
    EXPECT_EQ(dornSvcKeySet(nullptr), nullptr);
    EXPECT_EQ(dornSvcKeyGet(), stored);
}

namespace {

using SpinClock = std::chrono::steady_clock;

// A spin stands down when its thread was off its CPU for a while (another
// thread had it, or the virtual machine's own CPU was taken from it), so a
// spin that must keep its bound is only judged where the thread stayed on
// its CPU (on a loaded machine it often does not). The thread's time off
// its CPU since `start` is the time passed less its time on the CPU, as
// the scheduler counts it. The virtual machine's CPU taken away counts as
// time on it, so such a spin is tried again in a fresh thread (no
// stand-down carried over), up to kSpinTries times.
const int kSpinTries = 3;

struct OffCpu {
    SpinClock::time_point start = SpinClock::now();
    long long onCpuNs = threadOnCpuNs();

    static long long threadOnCpuNs()
    {
        FILE *f = fopen("/proc/thread-self/schedstat", "r");
        unsigned long long onCpu = 0;
        bool ok = f != nullptr && fscanf(f, "%llu", &onCpu) == 1;
        if (f)
            fclose(f);
        return ok ? (long long)onCpu : 0;
    }
    bool stayedOn() const
    {
        long long passed = std::chrono::duration_cast<std::chrono::nanoseconds>(SpinClock::now() - start).count();
        return passed - (threadOnCpuNs() - onCpuNs) < 200 * 1000LL;
    }
};

}  // namespace

// The bounded busy-wait read: what waits comes at once, nothing within the
// bound is EAGAIN only after the bound, a closed stream is its end, and a
// datagram's sender is told.
TEST(DornDescriptors, RecvSpinTakesWhatWaitsAndGivesUpAfterItsBound)
{
    int sp[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sp), 0);
    char buf[16] = {};
    ASSERT_EQ(write(sp[1], "abc", 3), 3);
    EXPECT_EQ(dornRecvSpin(sp[0], buf, sizeof buf, nullptr, nullptr, 0), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");

    const unsigned boundUs = 3000;
    bool kept = false;
    for (int i = 0; i < kSpinTries && !kept; i++) {
        std::thread([&] {
            OffCpu off;
            auto t0 = SpinClock::now();
            errno = 0;
            EXPECT_EQ(dornRecvSpin(sp[0], buf, sizeof buf, nullptr, nullptr, boundUs), -1);
            EXPECT_EQ(errno, EAGAIN);
            kept = SpinClock::now() - t0 >= std::chrono::microseconds(boundUs) || !off.stayedOn();
        }).join();
    }
    EXPECT_TRUE(kept) << "gave up before its bound, " << kSpinTries << " times";
    // the descriptor stays blocking for the caller's own read afterwards
    EXPECT_EQ(fcntl(sp[0], F_GETFL) & O_NONBLOCK, 0);

    close(sp[1]);
    EXPECT_EQ(dornRecvSpin(sp[0], buf, sizeof buf, nullptr, nullptr, boundUs), 0);
    close(sp[0]);

    int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(a, (sockaddr *)&addr, sizeof addr), 0);
    ASSERT_EQ(bind(b, (sockaddr *)&addr, sizeof addr), 0);
    ASSERT_EQ(getsockname(a, (sockaddr *)&addr, &len), 0);
    sockaddr_in bAddr{};
    len = sizeof bAddr;
    ASSERT_EQ(getsockname(b, (sockaddr *)&bAddr, &len), 0);
    ASSERT_EQ(sendto(b, "xy", 2, 0, (sockaddr *)&addr, sizeof addr), 2);
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    // the datagram may still be on its way: a bound of a second waits for it
    EXPECT_EQ(dornRecvSpin(a, buf, sizeof buf, (sockaddr *)&from, &fromLen, 1000000), 2);
    EXPECT_EQ(fromLen, sizeof from);
    EXPECT_EQ(from.sin_port, bAddr.sin_port);
    close(a);
    close(b);
}

// The wait of the road's hops: what waits comes from the spin, an empty
// socket is slept on until its own receive time-out, a closed one is its end.
TEST(DornDescriptors, RecvWaitSpinsThenSleepsUnderTheSocketsTimeOut)
{
    int sp[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sp), 0);
    char buf[8] = {};
    ASSERT_EQ(write(sp[1], "ok", 2), 2);
    EXPECT_EQ(dornRecvWait(sp[0], buf, sizeof buf, 100), 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
    struct timeval tmo = {0, 50000};
    ASSERT_EQ(setsockopt(sp[0], SOL_SOCKET, SO_RCVTIMEO, &tmo, sizeof tmo), 0);
    auto t0 = std::chrono::steady_clock::now();
    errno = 0;
    EXPECT_EQ(dornRecvWait(sp[0], buf, sizeof buf, 100), -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50))
        << "did not wait for the socket's time-out";
    close(sp[1]);
    EXPECT_EQ(dornRecvWait(sp[0], buf, sizeof buf, 100), 0);
    close(sp[0]);
}

namespace {

// How long a spin of boundUs on an empty socket took.
SpinClock::duration emptySpin(int fd, unsigned boundUs)
{
    char buf[8];
    auto t0 = SpinClock::now();
    errno = 0;
    EXPECT_EQ(dornRecvSpin(fd, buf, sizeof buf, nullptr, nullptr, boundUs), -1);
    EXPECT_EQ(errno, EAGAIN);
    return SpinClock::now() - t0;
}

}  // namespace

// A spin that ran out just before its thread came back for more was in the
// way of the answer (or too short to pay): the next spin on that socket
// stands down, one on another socket of the thread does not. In a thread of
// its own, whose first look at its CPU wait is within these calls.
TEST(DornDescriptors, RecvSpinStandsDownOnASocketItMissedByLittle)
{
    int a[2], b[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, a), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, b), 0);
    const unsigned boundUs = 2000;
    const auto bound = std::chrono::microseconds(boundUs);
    bool kept = false;
    SpinClock::duration first{}, other{};
    for (int i = 0; i < kSpinTries && !kept; i++) {
        std::thread([&] {
            OffCpu off;
            first = emptySpin(a[0], boundUs);
            EXPECT_LT(emptySpin(a[0], boundUs), bound / 4) << "spun again right after a miss";
            other = emptySpin(b[0], boundUs);
            kept = (first >= bound && other >= bound) || !off.stayedOn();
        }).join();
    }
    EXPECT_TRUE(kept) << "the first spin took " << first.count() << " ns, the one on another socket "
                      << other.count() << " ns, bound " << boundUs << " us";
    for (int fd : {a[0], a[1], b[0], b[1]})
        close(fd);
}

namespace {

// Rounds of a spin of boundUs on an empty socket, `work` on the CPU and,
// where idleFd is given, a read on it that nothing answers, by a thread
// that shares its one CPU with a busy thread, for up to 5 s: whether a
// spin stood down (came back within a quarter of its bound); `rounds`
// says how many it took.
bool standsDownBesideABusyThread(unsigned boundUs, std::chrono::milliseconds work, int idleFd,
                                 int &rounds)
{
    int sp[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sp) != 0)
        return false;
    int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    std::atomic<bool> stop{false};
    std::thread hog([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        while (!stop.load(std::memory_order_relaxed)) {
        }
    });
    rounds = 0;
    bool stoodDown = false;
    std::thread reader([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        auto until = SpinClock::now() + std::chrono::seconds(5);
        while (!stoodDown && SpinClock::now() < until) {
            stoodDown = emptySpin(sp[0], boundUs) < std::chrono::microseconds(boundUs / 4);
            rounds++;
            for (auto t = SpinClock::now(); SpinClock::now() - t < work;) {
            }
            char c;
            if (idleFd >= 0) {
                EXPECT_EQ(recv(idleFd, &c, 1, 0), -1);
            }
        }
    });
    reader.join();
    stop = true;
    hog.join();
    close(sp[0]);
    close(sp[1]);
    return stoodDown;
}

}  // namespace

// A thread that has to wait for its CPU stops spinning: with every CPU
// taken the spin holds back the very peer it waits for. Here a busy thread
// shares the spinning thread's one CPU, and between spins the spinning
// thread works for longer than a spin's bound (so no spin is missed by
// little); a spin that keeps its bound takes 200 us each time, one that
// stood down returns at once.
TEST(DornDescriptors, RecvSpinStandsDownWhileItsCpuIsTaken)
{
    int rounds = 0;
    EXPECT_TRUE(standsDownBesideABusyThread(200, std::chrono::milliseconds(1), -1, rounds))
        << "still spinning after " << rounds << " spins on a shared CPU";
}

// The same for a thread that serves its calls in bursts with idle waits
// between (a tool's reads, the bench's paths in turn): its wait for the
// CPU is judged against its time on one, so the idle time does not hide
// it. Here each round is a spin, 4 ms of work on the shared CPU (longer
// than a slice of the scheduler's, so the busy thread gets its turn within
// it) and 30 ms asleep in a read that nothing answers (the socket's receive
// time-out): waiting a few ms in every 34 ms, the thread kept spinning
// when the share of the time passed was what counted. The bound is 2 ms:
// a look at the CPU wait on the shared CPU takes up to 100 us.
TEST(DornDescriptors, RecvSpinStandsDownWhileItsCpuIsTakenBetweenIdleWaits)
{
    int idle[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, idle), 0);
    struct timeval tmo = {0, 30000};
    ASSERT_EQ(setsockopt(idle[0], SOL_SOCKET, SO_RCVTIMEO, &tmo, sizeof tmo), 0);
    int rounds = 0;
    EXPECT_TRUE(standsDownBesideABusyThread(2000, std::chrono::milliseconds(4), idle[0], rounds))
        << "still spinning after " << rounds << " rounds on a shared CPU";
    close(idle[0]);
    close(idle[1]);
}

// The peer a spinning thread's send wakes is often queued on the spinning
// thread's own CPU; the spin must let it answer rather than hold the CPU
// until the scheduler takes it away. A woken peer that spun a lot itself
// does not take the CPU from the spinner: it waits out the spin, or the
// slice. Here an echo thread that waits as the road's hops do shares one
// CPU with the reader, both fresh (no stand-down from earlier spins), for
// five round trips: about 110 us each where the spin yields after its
// first 50 us, 4-46 ms for the five where it only polled. What is
// judged is the reader's own time on the CPU over the five: a spin that
// lets the peer answer holds it for a few hundred microseconds, one that
// only polls for as long as the five take. Another program on that CPU
// that takes it at a yield for a slice of its own lengthens the round
// trips but not that time. The virtual machine's CPU taken away counts
// as time on it, so the pair is tried afresh up to five times.
TEST(DornDescriptors, RecvSpinLetsAPeerOnItsOwnCpuAnswer)
{
    int cpu = sched_getcpu();
    ASSERT_GE(cpu, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    auto fivePings = [&] {
        int there[2], back[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, there) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, back) != 0)
            return std::make_pair(-1.0, 0.0);
        std::thread echo([&] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            char c;
            while (dornRecvWait(there[1], &c, 1, 20000) == 1 && write(back[1], &c, 1) == 1) {
            }
        });
        double total = 0, onCpu = 0;
        int answered = 0;
        std::thread reader([&] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            long long cpu0 = OffCpu::threadOnCpuNs();
            for (; answered < 5; answered++) {
                char c = char('a' + answered), got = 0;
                auto t0 = SpinClock::now();
                if (write(there[0], &c, 1) != 1 || dornRecvWait(back[0], &got, 1, 20000) != 1 || got != c)
                    break;
                total += std::chrono::duration<double, std::micro>(SpinClock::now() - t0).count();
            }
            onCpu = double(OffCpu::threadOnCpuNs() - cpu0) / 1000;
        });
        reader.join();
        shutdown(there[0], SHUT_WR);
        echo.join();
        for (int fd : {there[0], there[1], back[0], back[1]})
            close(fd);
        return answered == 5 ? std::make_pair(total, onCpu) : std::make_pair(-1.0, 0.0);
    };
    double best = 1e9;
    std::string tried;
    for (int i = 0; i < 5 && best >= 2000.0; i++) {
        auto [took, onCpu] = fivePings();
        ASSERT_GE(took, 0) << "the echo stopped answering";
        best = std::min(best, onCpu);
        tried += (tried.empty() ? "" : ", ") + std::to_string(int(onCpu)) + " on the CPU in " + std::to_string(int(took));
    }
    EXPECT_LT(best, 2000.0) << "the reader's five round trips on one CPU, us: " << tried;
}
