// Profiles and their files: slots, the new-file header, long values split
// over lines, refused signal settings, and a write that replaces the file
// whole (through a symbolic link at its target).
#include "inDir.h"
#include "navbase/config.h"
#include "navbase/profile.h"
#include "navbase/signals.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
