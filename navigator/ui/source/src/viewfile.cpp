// Source lines and the source view's scrolling rule.
#include "navsource/viewfile.h"

#include <cstdio>
#include <memory>

namespace viewfile {

// Appends to out without clearing it. The text after the last newline is always pushed, so "a\n"
// gives "a" and "", and empty input gives one empty line.
void split_lines(const char *data, size_t size, std::vector<std::string> &out)
{
    std::string line;
    line.reserve(128);
    auto put = [&](char c) {
        line.push_back(c);
        if (line.size() >= kMaxLineChars) {
            out.push_back(std::move(line));
            line.clear();
        }
    };
    for (size_t i = 0; i < size; ++i) {
        char c = data[i];
        if (c == '\n') {
            out.push_back(std::move(line));
            line.clear();
        } else if (c == '\t') {
            // The blank count is taken once, from the column before the tab, so a wrap inside put
            // doesn't change it.
            for (int n = tab_blanks(line.size()); n > 0; --n)
                put(' ');
        } else {
            put(c);
        }
    }
    out.push_back(std::move(line));
}

bool read_lines(const char *path, std::vector<std::string> &out)
{
    if (!path)
        return false;
    std::unique_ptr<FILE, int (*)(FILE *)> f(fopen(path, "rb"), fclose);
    if (!f)
        return false;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f.get())) > 0)
        data.append(buf, n);
    // fread returns 0 at end of file and on error alike; checking here leaves out untouched after
    // a failed read.
    if (ferror(f.get()))
        return false;
    split_lines(data.data(), data.size(), out);
    return true;
}

int ScrollKeeper::place(int shown_line, int line, int rows)
{
    int quarter = rows / 4;
    // Both the shown line and the last placed line must be within a quarter page. last_line stays
    // put here, so small steps can't add up unnoticed.
    if (shown_line != -1 && shown_line - quarter <= line && line <= shown_line + quarter &&
        last_line - quarter <= line && line <= last_line + quarter) {
        if (last_top == -1)
            return 0;
        if (last_top + rows - 1 <= last_line)
            last_top = last_line - rows / 2 < 1 ? 1 : last_line - rows / 2;
        return last_top;
    }
    int top = line - rows / 2;
    if (top < 1)
        top = 1;
    last_top = top;
    last_line = line;
    return top;
}

}  // namespace viewfile
