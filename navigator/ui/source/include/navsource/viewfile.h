// How the source view turns a file into list lines and where it scrolls.
// Pure rules, kept apart from the window so that they can be checked
// without a display.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace viewfile {

// Every list line starts with this many marker columns: "$" (a line stop
// point), ">" (stop on entry) and "<" (stop on exit) in the first three.
constexpr int kMarkerColumns = 5;
enum MarkerColumn { kLineStop = 0, kEntryStop = 1, kExitStop = 2 };
// A list line holds at most this many characters of the file; a longer
// line goes on in the next list line.
constexpr size_t kMaxLineChars = 1023;
// The tab stops are every 7 columns, the first at column 6 (counted after
// the marker columns).
constexpr int kTabSpan = 7;

// The blanks a tab stands for when `column` characters are already in the
// list line.
inline int tab_blanks(size_t column) { return kTabSpan - int((column + 1) % kTabSpan); }

// Splits a file's bytes into list lines (without marker columns): a line
// ends at a newline (not shown) or at the end; the piece after the last
// newline is the last line, so a file ending in a newline shows an empty
// last line and an empty file one empty line. Tabs are expanded; a line
// reaching kMaxLineChars is cut there and goes on in the next list line,
// losing nothing (a tab's blanks included). Bytes are taken as they are
// (0xFF is a character).
void split_lines(const char *data, size_t size, std::vector<std::string> &out);

// Reads a file whole and splits it; false (out untouched) when it cannot
// be opened or read.
bool read_lines(const char *path, std::vector<std::string> &out);

// The list's scrolling as the current line moves. `rows` is the number of
// list rows in view. A new line within a quarter window of the line last
// centred on keeps the list still; any other line is centred (never above
// position 1). Positions count from 1, as the list's do.
struct ScrollKeeper {
    int last_line = -1;   // the line the list was last centred on
    int last_top = -1;    // the top position last set
    // `shown_line`: the shown position's line, -1 with no file shown.
    // Answers the position to make the top row, or 0 to leave the list.
    int place(int shown_line, int line, int rows);
};

}  // namespace viewfile
