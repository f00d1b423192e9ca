// BMP files made byte by byte here: the depths that load, and the files
// that must not (other depths, wrong type, cut short, lying sizes).
#include "bmpload.h"

#include "bmpfiles.h"
#include "celvane/testsupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace celvane::test;

namespace {
// a 3 x 2 one-bit picture, top row white black white, bottom black black
// white, rows bottom first padded to four bytes
Bmp oneBit(uint32_t zero = 0x000000, uint32_t one = 0xFFFFFF)
{
    Bmp b;
    b.width = 3;
    b.height = 2;
    b.bits = 1;
    b.table = {zero, one};
    b.pixels = bytes({0x20, 0, 0, 0, 0xA0, 0, 0, 0});
    return b;
}
// a 2 x 1 four-bit picture of entries 1 and 14 of a sixteen-colour table
Bmp fourBit()
{
    Bmp b;
    b.width = 2;
    b.height = 1;
    b.bits = 4;
    b.table.assign(16, 0x123456);
    b.table[1] = 0xFF8000;
    b.table[14] = 0x0080FF;
    b.pixels = bytes({0x1E, 0, 0, 0});
    return b;
}
// 1 x 2 eight-bit, top-down (negative height)
Bmp eightBit()
{
    Bmp b;
    b.width = 1;
    b.height = -2;
    b.bits = 8;
    b.table.assign(256, 0);
    b.table[7] = 0x00FF00;
    b.table[200] = 0xABCDEF;
    b.pixels = bytes({7, 0, 0, 0, 200, 0, 0, 0});
    return b;
}

struct Loaded {
    HBITMAP bm = nullptr;
    int w = -1, h = -1;
    ~Loaded() { DeleteObject(bm); }
};

class JevronBmp : public ::testing::Test {
protected:
    TempDir dir;
    void load(const std::string &content, Loaded &out, CBitmapDC *dc = nullptr)
    {
        std::string path = dir.write("p.bmp", content);
        out.bm = LoadBitmapFromFile(path.c_str(), dc, &out.w, &out.h);
    }
};

TEST_F(JevronBmp, OneBitPicturesBecomeMonochromeWhateverTheContext)
{
    CBitmapDC colour, mono;
    CBitmap monoBits;
    colour.CreateCompatibleDC((CDC *)nullptr);
    CBitmap colourBits;
    colourBits.CreateBitmap(1, 1, 1, 32, nullptr);
    colour.SelectObject(&colourBits);
    mono.CreateCompatibleDC((CDC *)nullptr);
    const std::vector<uint32_t> picture {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF};
    for (CBitmapDC *dc : {&colour, &mono, (CBitmapDC *)nullptr}) {
        Loaded l;
        load(oneBit().bytes(), l, dc);
        ASSERT_NE(l.bm, nullptr);
        EXPECT_TRUE(l.bm->mono);
        EXPECT_EQ(l.bm->px, picture);
        EXPECT_EQ(l.w, 3);
        EXPECT_EQ(l.h, 2);
    }
    // a table the other way round gives the picture the other way round
    Loaded inverted;
    load(oneBit(0xFFFFFF, 0).bytes(), inverted);
    ASSERT_NE(inverted.bm, nullptr);
    EXPECT_EQ(inverted.bm->px, (std::vector<uint32_t> {0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0}));
}

TEST_F(JevronBmp, FourAndEightBitPicturesKeepTheirColours)
{
    Loaded four, eight;
    load(fourBit().bytes(), four);
    load(eightBit().bytes(), eight);
    ASSERT_NE(four.bm, nullptr);
    ASSERT_NE(eight.bm, nullptr);
    EXPECT_FALSE(four.bm->mono);
    EXPECT_EQ(four.bm->px, (std::vector<uint32_t> {0xFF8000, 0x0080FF}));
    EXPECT_EQ(eight.bm->px, (std::vector<uint32_t> {0x00FF00, 0xABCDEF}));
    EXPECT_EQ(eight.w, 1);
    EXPECT_EQ(eight.h, 2);
}

TEST_F(JevronBmp, FilesThatDoNotHoldWhatTheyClaimAreRefused)
{
    Bmp truecolour;  // a well-formed 24-bit picture, which carries no table
    truecolour.width = 1;
    truecolour.height = 1;
    truecolour.bits = 24;
    truecolour.pixels = bytes({1, 2, 3, 0});
    Bmp wrongType = oneBit(), noPixels = oneBit(), shortTable = eightBit(), rle = eightBit(), core = oneBit(),
        claimsMore = oneBit(), tooFewPixels = oneBit(), huge = eightBit(), offsetPastSize = oneBit();
    wrongType.type = "MB";
    noPixels.fileSize = 62;  // file size equal to the pixel offset
    shortTable.coloursUsed = 2;
    rle.compression = 1;
    core.headerSize = 12;
    claimsMore.fileSize = 4000;
    tooFewPixels.pixels = bytes({0x20, 0, 0, 0});
    huge.width = 60000;
    huge.height = 60000;
    offsetPastSize.pixelOffset = 100;
    const struct {
        const char *what;
        std::string content;
    } cases[] = {
        {"24 bits a pixel", truecolour.bytes()},
        {"not BM", wrongType.bytes()},
        {"no pixel data", noPixels.bytes()},
        {"a colours-used field that shortens the table", shortTable.bytes()},
        {"compressed", rle.bytes()},
        {"a core header", core.bytes()},
        {"a file size past the end", claimsMore.bytes()},
        {"fewer pixel rows than the picture", tooFewPixels.bytes()},
        {"sizes far beyond the file", huge.bytes()},
        {"a pixel offset past the file size", offsetPastSize.bytes()},
        {"empty", ""},
    };
    for (auto &c : cases) {
        Loaded l;
        load(c.content, l);
        EXPECT_EQ(l.bm, nullptr) << c.what;
        EXPECT_EQ(l.w, -1) << c.what << ": size written on failure";
        EXPECT_EQ(l.h, -1) << c.what;
    }
    // cut short anywhere: in either header, in the table, in the pixels
    std::string whole = eightBit().bytes();
    for (size_t cut : {size_t(10), size_t(30), size_t(54), size_t(600), whole.size() - 1}) {
        Loaded l;
        load(whole.substr(0, cut), l);
        EXPECT_EQ(l.bm, nullptr) << "cut at " << cut;
    }
    EXPECT_EQ(LoadBitmapFromFile((dir.path() + "/absent.bmp").c_str(), nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(LoadBitmapFromFile(dir.path().c_str(), nullptr, nullptr, nullptr), nullptr) << "a directory";
}

TEST_F(JevronBmp, SizesAreCheckedBeforeAnythingIsAllocated)
{
    // a 62-byte file that claims 4 GiB of pixels, read where memory is
    // short: the claim must be refused before it is allocated
    Bmp liar = oneBit();
    liar.fileSize = 0xFFFFFFF0;
    std::string path = dir.write("liar.bmp", liar.bytes());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit {1u << 30, 1u << 30};
        setrlimit(RLIMIT_AS, &limit);
        _exit(LoadBitmapFromFile(path.c_str(), nullptr, nullptr, nullptr) == nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(JevronBmp, ColourToMonochromeKeepsTheSourceBitmap)
{
    EXPECT_EQ(ColorDDBToMonoDDB(nullptr, 0, 0, nullptr), nullptr);
    HBITMAP colour = CreateBitmap(2, 2, 1, 32, nullptr);
    colour->px = {0xFFFFFF, 0x101010, 0xE0E0E0, 0x000080};
    HBITMAP mono = ColorDDBToMonoDDB(colour, 0, 0, nullptr);
    ASSERT_NE(mono, nullptr);
    EXPECT_TRUE(mono->mono);
    EXPECT_EQ(mono->px, (std::vector<uint32_t> {0xFFFFFF, 0, 0xFFFFFF, 0}));
    EXPECT_EQ(colour->px[1], 0x101010u);
    // read back at 24 bits on the way, as a caller may ask
    HBITMAP viaTwentyFour = ColorDDBToMonoDDB(colour, 0, 24, nullptr);
    ASSERT_NE(viaTwentyFour, nullptr);
    EXPECT_EQ(viaTwentyFour->px, mono->px);
    DeleteObject(viaTwentyFour);
    DeleteObject(mono);
    DeleteObject(colour);
}
}  // namespace
