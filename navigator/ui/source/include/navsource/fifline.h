// The text of one line of the find-in-files window: "file (line): text",
// built in a string of its own, so a long found line or file name never
// writes past anything.
#pragma once

#include <cstddef>
#include <string>

// The longest list line: a longer one is cut to 1020 characters and ends
// in "...".
constexpr size_t kFifLineMax = 1023;

// The line for a hit in `file` at `line` whose found text is `length`
// bytes at `text` (NUL bytes among them show as blanks; each tab shows as
// four blanks).
std::string fif_list_line(const char *file, int line, const char *text, size_t length);
