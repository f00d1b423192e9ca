// BMP files made byte by byte for tests: the headers as the format lays
// them out, little-endian, written here apart from the loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline void le16(std::string &b, unsigned v)
{
    b += (char)(v & 0xFF);
    b += (char)(v >> 8 & 0xFF);
}
inline void le32(std::string &b, uint32_t v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

// A BMP file: 14-byte file header, 40-byte information header, `table`
// (0x00RRGGBB entries) and `pixels` as given. Sizes not given are those of
// a well-formed file.
struct Bmp {
    int width = 0, height = 0, bits = 1;
    std::vector<uint32_t> table;
    std::string pixels;
    uint32_t compression = 0, coloursUsed = 0, headerSize = 40;
    const char *type = "BM";
    long fileSize = -1, pixelOffset = -1;
    std::string bytes() const
    {
        std::string b;
        uint32_t offset = pixelOffset >= 0 ? (uint32_t)pixelOffset : 54 + 4 * (uint32_t)table.size();
        b += type;
        le32(b, fileSize >= 0 ? (uint32_t)fileSize : offset + (uint32_t)pixels.size());
        le32(b, 0);
        le32(b, offset);
        le32(b, headerSize);
        le32(b, (uint32_t)width);
        le32(b, (uint32_t)height);
        le16(b, 1);
        le16(b, (unsigned)bits);
        le32(b, compression);
        le32(b, (uint32_t)pixels.size());
        le32(b, 2835);
        le32(b, 2835);
        le32(b, coloursUsed);
        le32(b, 0);
        for (uint32_t c : table)
            le32(b, c);
        return b + pixels;
    }
};
inline std::string bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int c : v)
        s += (char)c;
    return s;
}

// A one-bit picture of rows of "#" (black, table entry 0) and "." (white,
// entry 1): rows bottom first, each padded to four bytes.
inline Bmp monoRows(const std::vector<std::string> &rows)
{
    Bmp b;
    b.width = (int)rows[0].size();
    b.height = (int)rows.size();
    b.bits = 1;
    b.table = {0x000000, 0xFFFFFF};
    size_t stride = ((size_t)b.width + 31) / 32 * 4;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        std::string line(stride, '\0');
        for (size_t x = 0; x < row->size(); x++)
            if ((*row)[x] != '#')
                line[x / 8] = (char)(line[x / 8] | (0x80 >> (x % 8)));
        b.pixels += line;
    }
    return b;
}
