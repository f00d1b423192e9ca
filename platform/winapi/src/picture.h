// Pictures the layer ships beside its library: text pictures in the XPM 3
// form, read without the X libraries so that the reader is tested headless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winapi {
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB rows, top first
    std::vector<bool> opaque;   // false where the picture's colour is None
};

// Reads an XPM 3 text: the quoted strings in order, "<width> <height>
// <colours> <characters per pixel>", one line per colour ("<chars> c
// #RRGGBB" or "<chars> c None"), then one line per row. False with the
// reason in `error` on anything else.
bool readXpm(const std::string &text, Picture &out, std::string &error);
// the same from a file; the error names the file
bool loadXpm(const std::string &path, Picture &out, std::string &error);
// The folder holding the layer's library, where its pictures are installed
// ("<folder>/winapi/...").
std::string libraryFolder();
}  // namespace winapi
