// Icon files (.ico) read into pixels and a see-through mask, for the
// picture control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IconPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;   // 0x00RRGGBB, top row first
    std::vector<uint8_t> shown;  // 1 where the AND mask is clear (the pixel shows)
};
// The first image of the icon file `path` (1, 4, 8, 24 or 32 bits a pixel,
// a colour table for the first three); false for anything else or a file
// cut short.
bool ReadIconFile(const std::string &path, IconPicture &out);
