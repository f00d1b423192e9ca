// Profiles and their files: slots, the new-file header, long values split
// over lines, refused signal settings, and a write that replaces the file
// whole (through a symbolic link at its target).
#include "inDir.h"
#include "navbase/config.h"
#include "navbase/profile.h"
#include "navbase/signals.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

using celvane::test::readFile;

void write(const std::string &path, const std::string &text) { std::ofstream(path) << text; }

std::vector<std::string> reported;
void remember(const char *text, int code, int) { reported.push_back(std::to_string(code) + " " + text); }

struct Open {
    int handle;
    explicit Open(const std::string &path, const char *creator = "tester")
        : handle(CreateProfile(path.c_str(), creator))
    {
    }
    ~Open() { FreeProfile(handle); }
};

TEST(Profile, SlotsAndNewFiles)
{
    InDir cwd;
    std::string d = cwd.dir.path();
    {
        Open a(d + "/p0");
        ASSERT_GE(a.handle, 0);
        EXPECT_EQ(CreateProfile((d + "/p0").c_str(), "x"), -1);   // already open
        std::vector<std::unique_ptr<Open>> more;
        for (int i = 1; i < kProfileSlots; i++) {
            more.push_back(std::make_unique<Open>(d + "/p" + std::to_string(i)));
            EXPECT_GE(more.back()->handle, 0);
        }
        EXPECT_EQ(CreateProfile((d + "/sixth").c_str(), "x"), -1);
        more.pop_back();   // a slot comes free and is used again
        Open again(d + "/sixth");
        EXPECT_GE(again.handle, 0);
    }
    EXPECT_EQ(readFile(d + "/p0"),
              std::string("Version:Createdby = tester\nVersion:Createdon = ") + os_version_string() + "\n");
}

TEST(Profile, ReadingValues)
{
    InDir cwd;
    std::string p = cwd.dir.path() + "/rc";
    write(p, "  Colours:title =  A = B  \nno equals sign here\nN:num = 12abc\nS:long = abcdefgh\n"
             "Signals dialog:signals = 5\nVersion:Createdon = OtherOS 1.0\n");
    reported.clear();
    navbase::setProfileErrorHook(remember);
    Open o(p);
    char buf[64];
    struct Case {
        const char *section, *entry, *def;
        int size;
        const char *want;
    } cases[] = {
        {"Colours", "title", "", 64, "A = B"},
        {" Colours", "title ", "", 64, "A = B"},      // the key is trimmed at its ends
        {"S", "long", "", 5, "abcd"},
        {"S", "missing", "dflt", 64, "dflt"},
        {"Signals dialog", "signals", "d", 64, "d"},   // saved on another release
    };
    for (const Case &c : cases) {
        int n = GetQRKPrivateProfileString(c.section, c.entry, c.def, buf, c.size, p.c_str());
        EXPECT_STREQ(buf, c.want) << c.section << ":" << c.entry;
        EXPECT_EQ(n, int(strlen(c.want)));
    }
    EXPECT_EQ(GetQRKPrivateProfileInt("N", "num", 0, p.c_str()), 12);
    EXPECT_EQ(GetQRKPrivateProfileInt("N", "none", -1, p.c_str()), -1);
    EXPECT_EQ(GetQRKPrivateProfileInt("N", "num", -1, "/not/open"), -1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "7 " + p + " (Signals dialog:signals for OtherOS 1.0)");
    EXPECT_STREQ(ProfileValue(p.c_str(), 1), "12abc");
    EXPECT_EQ(ProfileValue(p.c_str(), 99), nullptr);
    // The line without "=" is gone after a flush.
    EXPECT_EQ(FlushProfile(p.c_str()), 0);
    EXPECT_EQ(readFile(p).find("no equals"), std::string::npos);
    navbase::setProfileErrorHook(nullptr);
}

TEST(Profile, SignalSettingsWithoutAReleaseReadNormally)
{
    InDir cwd;
    std::string p = cwd.dir.path() + "/rc";
    write(p, "Signals dialog:signals = 5\n");
    Open o(p);
    char buf[8];
    GetQRKPrivateProfileString("Signals dialog", "signals", "d", buf, sizeof buf, p.c_str());
    EXPECT_STREQ(buf, "5");
}

// Which stored values are set aside: only the signal table, only when the
// profile was made on another system.
TEST(Profile, IgnoreThisSettingOnlyForTheSignalTableOfAnotherSystem)
{
    InDir cwd;
    std::string other = cwd.dir.path() + "/other", same = cwd.dir.path() + "/same";
    write(other, "Version:Createdon = OtherOS 1.0\n");
    write(same, std::string("Version:Createdon = ") + os_version_string() + "\n");
    Open a(other), b(same);
    struct Case {
        const std::string &file;
        const char *section, *entry;
        int ignored;
    } cases[] = {
        {other, "Signals dialog", "no_of_signals", 1}, {other, "Signals dialog", "signals", 1},
        {other, "Signals dialog", "x", 0},             {other, "Preferences dialog", "signals", 0},
        {same, "Signals dialog", "signals", 0},        {same, "Signals dialog", "no_of_signals", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ignore_this_setting(c.section, c.entry, c.file.c_str()), c.ignored) << c.file << " " << c.entry;
    EXPECT_EQ(ignore_this_setting("Signals dialog", "signals", "/not/open"), 0);
}

// The terminal's release test: a Solaris release at or after the one
// asked, byte by byte; never on another system.
TEST(Profile, SolarisVersionBeyondComparesReleasesAsTextOnSolarisOnly)
{
    struct Case {
        const char *sysname, *running, *release;
        int beyond;
    } cases[] = {
        {"SunOS", "5.5", "5.5", 1},  {"SunOS", "5.6", "5.5", 1},    {"SunOS", "5.4", "5.5", 0},
        {"SunOS", "5.10", "5.5", 0}, {"Linux", "6.1.0", "5.5", 0}, {"Linux", "5.5", "5.5", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(solaris_version_beyond(c.sysname, c.running, c.release), c.beyond) << c.sysname << " " << c.running;
    // This machine is no Solaris.
    EXPECT_EQ(solaris_version_beyond("5.5"), 0);
    EXPECT_EQ(solaris_version_beyond(""), 0);
}

TEST(Profile, LongValuesSplitOverLines)
{
    InDir cwd;
    std::string p = cwd.dir.path() + "/rc";
    write(p, "");
    struct Case {
        size_t length;
        const char *header;
        int lines;
    } cases[] = {{4093, nullptr, 1}, {4094, "split over 1", 2}, {4095, "split over 2", 3}, {9000, "split over 3", 4}};
    for (const Case &c : cases) {
        std::string value;
        for (size_t i = 0; i < c.length; i++)
            value += char('a' + i % 26);
        {
            Open o(p);
            WriteQRKPrivateProfileString("L", "v", value.c_str(), p.c_str());
            ASSERT_EQ(FlushProfile(p.c_str()), 0);
        }
        std::string file = readFile(p);
        int lines = 0;
        for (char ch : file)
            lines += ch == '\n';
        EXPECT_EQ(lines, c.lines) << c.length;
        if (c.header) {
            EXPECT_EQ(file.rfind(std::string("L:v = ") + c.header + "\n", 0), 0u) << c.length;
        }
        Open back(p);
        std::vector<char> buf(c.length + 10);
        GetQRKPrivateProfileString("L", "v", "", buf.data(), int(buf.size()), p.c_str());
        EXPECT_TRUE(std::string(buf.data()) == value) << c.length << " read back as " << strlen(buf.data());
    }
    // A hand-edited file may hold a value on one line far longer than the
    // pieces written here (a project's directory list): it is read whole, and
    // the key after it is still found.
    std::string dirs;
    for (int i = 0; i < 1000; i++)
        dirs += "/proj/module" + std::to_string(i) + ";";
    write(p, "D:dirs = " + dirs + "\nD:after = 1\n");
    {
        Open o(p);
        std::vector<char> buf(dirs.size() + 10);
        GetQRKPrivateProfileString("D", "dirs", "", buf.data(), int(buf.size()), p.c_str());
        EXPECT_EQ(std::string(buf.data()), dirs);
        char after[4];
        GetQRKPrivateProfileString("D", "after", "", after, sizeof after, p.c_str());
        EXPECT_STREQ(after, "1");
    }
    // Blanks at the ends of a piece are lost; a user text that looks like a
    // header is read as one.
    write(p, "K:a = split over 2\n  ab  \n cd\nK:b = split over 1\n");
    Open o(p);
    char buf[16];
    GetQRKPrivateProfileString("K", "a", "", buf, sizeof buf, p.c_str());
    EXPECT_STREQ(buf, "abcd");
    GetQRKPrivateProfileString("K", "b", "", buf, sizeof buf, p.c_str());
    EXPECT_STREQ(buf, "");
}

TEST(Profile, FlushReplacesTheFileWholeAndKeepsLinks)
{
    InDir cwd;
    std::string d = cwd.dir.path();
    write(d + "/real", "A:b = 1\n");
    chmod((d + "/real").c_str(), 0640);
    ASSERT_EQ(symlink("real", (d + "/link").c_str()), 0);
    {
        Open o(d + "/link");
        WriteQRKPrivateProfileString("A", "b", "2", (d + "/link").c_str());
        ASSERT_EQ(FlushProfile((d + "/link").c_str()), 0);
    }
    struct stat st;
    ASSERT_EQ(lstat((d + "/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(d + "/real"), "A:b = 2\n");
    ASSERT_EQ(stat((d + "/real").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    int entries = 0;
    for (auto &e : std::filesystem::directory_iterator(d))
        entries += e.path().filename() != ".ruduvozerror";
    EXPECT_EQ(entries, 2);

    // Not open: writes 0, flush -1 with a fault line; an unreadable file is
    // never written back.
    EXPECT_EQ(WriteQRKPrivateProfileString("A", "b", "3", "/not/open"), 0);
    EXPECT_EQ(FlushProfile("/not/open"), -1);
    EXPECT_NE(readFile(".ruduvozerror").find("Cannot write to file '/not/open'"), std::string::npos);
    if (geteuid() != 0) {
        chmod((d + "/real").c_str(), 0);
        Open o(d + "/real");
        WriteQRKPrivateProfileString("A", "b", "4", (d + "/real").c_str());
        FlushProfile((d + "/real").c_str());
        chmod((d + "/real").c_str(), 0640);
        EXPECT_EQ(readFile(d + "/real"), "A:b = 2\n");
    }
}

// A save killed (SIGKILL) at any moment leaves the old file or the new one,
// whole, never a mix or a cut: a process writes two different profiles in
// turn, each of 2,000 long settings, and is killed at a random moment from
// the start of a save on, forty times, and on until a kill has landed
// inside a save.
TEST(Profile, AKilledSaveLeavesTheOldOrTheNewFileWhole)
{
    InDir cwd;
    std::string path = cwd.dir.path() + "/rc";
    constexpr int kKeys = 2000;
    auto value = [](char c, int i) { return std::string(200, c) + std::to_string(i); };
    std::mt19937 random(12345);
    int cut = 0;   // rounds that left the temporary of a write behind
    for (int round = 0; round < 40 || (cut == 0 && round < 400); ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            CreateProfile(path.c_str(), "tester");
            for (int n = 0;; ++n) {
                char c = n % 2 ? 'b' : 'a';
                for (int i = 0; i < kKeys; ++i)
                    WriteQRKPrivateProfileString("Long", ("key" + std::to_string(i)).c_str(), value(c, i).c_str(),
                                                 path.c_str());
                // From the third save on, the parent is told as each save
                // begins, so its kill, a random moment later, lands in or
                // near a save however slowly a loaded machine runs this.
                if (n >= 2 && ::write(ready[1], "x", 1) != 1)
                    _exit(2);
                FlushProfile(path.c_str());
            }
        }
        close(ready[1]);
        // Both forms are on the disk once; then a kill somewhere in the
        // save that follows or in the writing after it.
        char x;
        ASSERT_EQ(read(ready[0], &x, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Closed only now, so the writer's next word to it does not end it.
        close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        std::ifstream in(path);
        std::string line, first;
        int keys = 0;
        char form = 0;
        while (std::getline(in, line)) {
            if (line.rfind("Version:", 0) == 0)
                continue;
            ASSERT_EQ(line.rfind("Long:key" + std::to_string(keys) + " = ", 0), 0u) << "round " << round << ": " << line.substr(0, 40);
            char c = line[line.find(" = ") + 3];
            if (!form)
                form = c;
            ASSERT_EQ(line.substr(line.find(" = ") + 3), value(form, keys)) << "round " << round << " key " << keys;
            ++keys;
        }
        ASSERT_EQ(keys, kKeys) << "round " << round;
        for (auto &e : std::filesystem::directory_iterator(cwd.dir.path()))
            if (e.path().filename().string().rfind("rc.", 0) == 0) {
                ++cut;
                std::filesystem::remove(e.path());
            }
    }
    // The kills did land inside saves.
    EXPECT_GT(cut, 0);
}

}  // namespace
