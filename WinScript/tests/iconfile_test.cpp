// Icon files read for the picture control, under AddressSanitizer: a
// 2 x 2 icon written here byte by byte read into the pixels and mask its
// bytes say, and every file cut short, a colour index past the table and
// an unknown depth refused without reading outside the file.
#include "iconfile.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// 1 bit a pixel, two colours: 0 blue, 1 (R 0x30, G 0x20, B 0x10); the
// top row 0 1, the bottom row 1 0; the mask hides the bottom right pixel
const std::vector<uint8_t> kIcon = {
    0, 0, 1, 0, 1, 0,                                             // directory: one icon
    2, 2, 2, 0, 1, 0, 1, 0, 64, 0, 0, 0, 22, 0, 0, 0,             // its entry: 64 bytes at 22
    40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,  // header: 2 x (2 * 2), 1 bit
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,   // two colours used
    0xFF, 0, 0, 0, 0x10, 0x20, 0x30, 0,                           // the colour table (B G R 0)
    0x80, 0, 0, 0, 0x40, 0, 0, 0,                                 // colour rows, the bottom first
    0x40, 0, 0, 0, 0x00, 0, 0, 0,                                 // mask rows, the bottom first
};

struct TempFile {
    std::string path;
    explicit TempFile(const std::vector<uint8_t> &bytes)
    {
        char name[] = "/tmp/iconfile-test-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd >= 0) {
            if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
                path.clear();
            close(fd);
        }
    }
    ~TempFile() { unlink(path.c_str()); }
};

TEST(IconFile, PixelsAndMaskAsTheBytesSay)
{
    TempFile f(kIcon);
    IconPicture ic;
    ASSERT_TRUE(ReadIconFile(f.path, ic));
    EXPECT_EQ(ic.width, 2);
    EXPECT_EQ(ic.height, 2);
    EXPECT_EQ(ic.rgb, (std::vector<uint32_t> {0x0000FF, 0x302010, 0x302010, 0x0000FF}));
    EXPECT_EQ(ic.shown, (std::vector<uint8_t> {1, 1, 1, 0}));
}

TEST(IconFile, DamagedFilesRefused)
{
    struct Case {
        const char *what;
        size_t at;  // a byte changed (or, with `cut`, the length kept)
        uint8_t value;
        bool cut;
    } cases[] = {
        {"no directory", 0, 0, true},      {"the directory only", 6, 0, true},
        {"the header cut", 40, 0, true},   {"the mask cut", kIcon.size() - 1, 0, true},
        {"not an icon (type 2)", 2, 2, false}, {"16 bits a pixel", 36, 16, false},
        {"an odd doubled height", 30, 3, false}, {"an index past a one-colour table", 54, 1, false},
        {"the image past the end", 18, 200, false}, {"three colours for 1 bit", 54, 3, false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = kIcon;
        if (c.cut)
            bytes.resize(c.at);
        else
            bytes[c.at] = c.value;
        TempFile f(bytes);
        IconPicture ic;
        EXPECT_FALSE(ReadIconFile(f.path, ic)) << c.what;
    }
    IconPicture ic;
    EXPECT_FALSE(ReadIconFile("/nonexistent/x.ico", ic));
}
}  // namespace
