// Pictures: colour names, the settings lookup with its fallbacks through
// real ".BMF"/".RGB" profiles, pictures read from X bitmap files and the
// built-in ones that replace what cannot be read.
#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <navbase/profile.h>
#include <navdisplay/pictures.h>

#include "intempdir.h"

#include <string>
#include <unistd.h>

namespace {

using celvane::test::readFile;
using celvane::test::TempDir;

// Checks how a picture is chosen from a subject and a state: colour parsing first, then the
// settings lookup, then whole pictures from ClassSet and ClusterSet. The fixture runs in a
// temporary directory and writes real profiles there, which the sets are given by path. The sets
// keep the pictures they hand out, so several checks compare pointers, and faults are checked by
// reading the log file back. The monochrome switch is shared by the whole program and has to be
// put back after use.
TEST(PictureColours, OnlyAHashAndSixHexDigitsIsANumber)
{
    // "#FF8000" splits into FF, 80 and 00, giving 255, 128 and 0. "# F8000" has the right length
    // but a blank in place of a digit, which a plain strtol would skip, so each character has to
    // be a hex digit.
    struct Case {
        const char *name;
        int ok, r, g, b;
    } cases[] = {
        {"#FF8000", 1, 255, 128, 0}, {"#ff8000", 1, 255, 128, 0}, {"#0a0B0c", 1, 10, 11, 12},
        {"#FF80", 0, 0, 0, 0},       {"#", 0, 0, 0, 0},           {"#FF800012", 0, 0, 0, 0},
        {"#GG8000", 0, 0, 0, 0},     {"# F8000", 0, 0, 0, 0},     {"", 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Starts at 7 so that a refused name must actively write zeros: an untouched output would
        // fail the comparison.
        int r = 7, g = 7, b = 7;
        EXPECT_EQ(getRGBColour(c.name, &r, &g, &b), c.ok) << (c.name ? c.name : "(null)");
        EXPECT_EQ(r, c.r) << (c.name ? c.name : "(null)");
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

// Adds profile files to the temporary directory and frees their handles when the test ends.
class PictureSettings : public InTempDir {
protected:
    void TearDown() override
    {
        // The profiles are freed before the base class changes back to the old working directory.
        for (int h : handles_)
            FreeProfile(h);
        InTempDir::TearDown();
    }
    // Writes the file before opening it as a profile, remembers the handle for TearDown and
    // returns the path, which is what the lookups and the sets take.
    std::string profile(const std::string &name, const std::string &text)
    {
        std::string path = dir_.write(name, text);
        handles_.push_back(CreateProfile(path.c_str(), "test"));
        return path;
    }
    std::vector<int> handles_;
};

TEST_F(PictureSettings, LookupFallsBackKeyByKeyThenToTheEmptySection)
{
    // A line reads section:first;second = value, and an empty key matches whatever was asked.
    // "deleted while active" has no line in Stack, so "automatic" alone finds "second". "marked"
    // and "base" in the section Other find no section and end at the ":;" line.
    std::string bmf = profile("app.BMF", "Stack:not active;heap = exact\n"
                                         "Stack:;automatic = second\n"
                                         "Stack:active; = first\n"
                                         "Queue:; = lone\n"
                                         ":selected;static = empty-section\n"
                                         ":; = anything\n"
                                         "ClusterSettings:; = every-cluster\n");
    struct Case {
        const char *first, *second, *section, *want;
    } cases[] = {
        {"not active", "heap", "Stack", "exact"},
        {"deleted while active", "automatic", "Stack", "second"},
        {"active", "base", "Stack", "first"},
        {"marked", "base", "Queue", "lone"},
        {"selected", "static", "Other", "empty-section"},
        {"marked", "base", "Other", "anything"},
        {"active", "cluster3", "ClusterSettings", "every-cluster"},
        {"standardBitmap", "cluster3", "ClusterDonutSettings", ""},   // never the empty section
    };
    for (const Case &c : cases) {
        // Filled beforehand so that the last row proves the buffer is emptied when nothing is
        // found.
        char out[256] = "junk";
        lookup_bitmap_setting(c.first, c.second, c.section, out, sizeof out, bmf.c_str());
        EXPECT_STREQ(out, c.want) << c.section << ":" << c.first << ";" << c.second;
    }
}

TEST_F(PictureSettings, PicturesFromFilesColoursAndBuiltInFallbacks)
{
    // A 10 x 2 X bitmap written by hand: row 0 has its leftmost and
    // rightmost pixels set, row 1 the second pixel.
    dir_.write("pic.xbm", "#define pic_width 10\n#define pic_height 2\n"
                          "static unsigned char pic_bits[] = {\n   0x01, 0x02, 0x02, 0x00};\n");
    // The settings give bare file names, while the fault log later names the missing one by its
    // full path in the temporary directory.
    std::string bmf = profile("app.BMF", "Stack:active;heap = pic.xbm\n"
                                         "Stack:not active;heap = missing.xbm\n");
    std::string rgb = profile("app.RGB", "Stack:active;heap = #102030\n"
                                         "Stack:not active;heap = #1020\n");
    ClassSet set;
    set.set_files(bmf, rgb);
    PictureSubject stack;
    stack.class_name = "Stack";
    stack.memory_type = 1;

    // State 0 is looked up as "active" and memory type 1 as "heap", which leads to pic.xbm and to
    // #102030, or 16, 32, 48.
    BaseBitMap *active = set.findBitMap(stack, 0);
    ASSERT_NE(active, nullptr);
    ASSERT_EQ(active->imageCount(), 1) << faults();
    const PictureImage &img = active->image(0);
    EXPECT_EQ(img.width, 10);
    EXPECT_EQ(img.height, 2);
    // A row of 10 pixels takes two bytes, lowest bit first. In row 0 the byte 0x01 sets pixel 0,
    // and 0x02 in the second byte sets pixel 8 + 1 = 9. In row 1 the byte 0x02 sets pixel 1.
    EXPECT_TRUE(img.pixel(0, 0));
    EXPECT_TRUE(img.pixel(9, 0));
    EXPECT_FALSE(img.pixel(1, 0));
    EXPECT_TRUE(img.pixel(1, 1));
    EXPECT_EQ(img.fg, (Rgb{16, 32, 48}));
    EXPECT_EQ(set.findBitMap(stack, 0), active);   // kept and shared
    EXPECT_EQ(faults(), "");

    // A named file that is missing: the built-in circle and glyph, one
    // fault line naming it; a short "#" colour gives the state's colour.
    BaseBitMap *idle = set.findBitMap(stack, 1);
    ASSERT_NE(idle, nullptr);
    // A picture from a file has one image, the built-in replacement two: the circle at 0 and the
    // glyph at 1.
    ASSERT_EQ(idle->imageCount(), 2);
    EXPECT_EQ(idle->image(0).file_name, "<internal>");
    EXPECT_EQ(idle->image(0).width, 16);
    EXPECT_EQ(idle->image(1).width, 10);
    EXPECT_EQ(idle->image(0).fg, (Rgb{255, 255, 255}));
    EXPECT_EQ(idle->image(1).bg, (Rgb{255, 255, 255}));   // the glyph sits in the circle's colour
    int w, h;
    // The size is that of the 16 pixel circle. The 10 pixel glyph lies within it and adds nothing.
    idle->sizeOfImage(&w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    std::string log = faults();
    size_t at = log.find(dir_.file("missing.xbm"));
    EXPECT_NE(at, std::string::npos) << log;
    // Searches on from the end of the first hit, so a second mention of the file would be found:
    // the fault must be logged exactly once.
    EXPECT_EQ(log.find("missing.xbm", at + dir_.file("missing.xbm").size()), std::string::npos) << log;
    set.findBitMap(stack, 1);
    EXPECT_EQ(faults(), log);   // asked again: the kept picture, no new line

    // No settings at all: the state colour; type 0 takes the glyph of
    // type 5, state 9 is reported and served as state 1.
    PictureSubject other;
    other.class_name = "Other";
    BaseBitMap *sel = set.findBitMap(other, 4);
    EXPECT_EQ(sel->image(0).fg, (Rgb{135, 206, 235}));
    EXPECT_EQ(sel->image(1).bits, builtin_pattern("temp_bits")->bits);
    // The same pointer comes back for both states, so state 9 shares the picture kept for state 1.
    EXPECT_EQ(set.findBitMap(other, 9), set.findBitMap(other, 1));
    EXPECT_NE(faults().find("(Unknown Object State 9)"), std::string::npos);
}

TEST_F(PictureSettings, ClusterPicturesByNumberAndAlternate)
{
    ClusterSet set;
    // With an empty picture profile the shapes are the built-in ones. The one colour setting is
    // for the alternate picture of cluster 2, so the standard picture has to take its colour
    // elsewhere.
    set.set_files(profile("app.BMF", ""), profile("app.RGB", "ClusterDonutSettings:alternateBitmap;cluster2 = #00FF00\n"));
    PictureSubject s;
    s.class_name = "C";
    EXPECT_EQ(set.findBitMap(s, 1), nullptr);   // a class in no cluster
    s.in_cluster = true;
    // Wider than 32 bits: cut to an int it would become 5.
    s.cluster_id = 0x100000005LL;
    s.cluster_settings = true;
    s.cluster_number = 2;
    s.cluster_colour = "#0000FF";
    BaseBitMap *cloud = set.findBitMap(s, 1);
    EXPECT_EQ(cloud->image(0).width, 36);
    // No setting matches the standard picture, so the subject's own #0000FF is used.
    EXPECT_EQ(cloud->image(0).fg, (Rgb{0, 0, 255}));
    // The subject stays the same, so the set must keep the standard and the alternate picture
    // apart or it would return the cloud again.
    set.alternate = 1;
    BaseBitMap *ring = set.findBitMap(s, 1);
    EXPECT_NE(ring, cloud);
    EXPECT_EQ(ring->image(0).width, 28);
    // Here the profile has a matching line, and its #00FF00 wins over the subject's blue.
    EXPECT_EQ(ring->image(0).fg, (Rgb{0, 255, 0}));
    // An unknown number is reported and still yields a ring, not null.
    s.cluster_number = 15;
    EXPECT_EQ(set.findBitMap(s, 1)->image(0).width, 28);
    EXPECT_NE(faults().find("(Unknown Cluster Number 15)"), std::string::npos);

    // Switched on before the new set makes its picture and off straight after, ahead of the
    // checks, so that later tests are not drawn in monochrome.
    set_pictures_monochrome(true);
    ClusterSet grey;
    s.cluster_number = 3;
    BaseBitMap *g = grey.findBitMap(s, 1);
    set_pictures_monochrome(false);
    EXPECT_EQ(g->image(0).bits, builtin_pattern("greydonutcloud2_bits")->bits);
    // Black, although the subject still carries #0000FF: in monochrome the cluster's colour is not
    // used.
    EXPECT_EQ(g->image(0).fg, (Rgb{0, 0, 0}));
}

}  // namespace
