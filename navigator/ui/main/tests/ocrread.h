// What tesseract reads of a part of a screenshot, and the words of a text
// it must find there: the window tests' check that a label reads whole
// (not struck through, cut or drawn over).
#pragma once

#include "ruduvozdriver.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace ruduvoztest {

// The words of a text tesseract must find: letters and digits, three or
// more of them.
inline std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> out;
    std::string w;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            w += c;
            continue;
        }
        if (w.size() >= 3)
            out.push_back(w);
        w.clear();
    }
    return out;
}

inline size_t distance(const std::string &a, const std::string &b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// What tesseract reads in a part of a screenshot: grey, four times as
// large and black on white (the screen's small letters read better so),
// once at each of `thresholds` (percent of white): thin letters come out
// of one or the other. A part that is one line of text (a field) reads
// better as one line (`line`) than as scattered words.
inline std::string ocr(const std::string &shot, int x, int y, int w, int h,
                       std::initializer_list<int> thresholds = {60, 75}, bool line = false)
{
    std::string part = shot.substr(0, shot.size() - 4) + "-ocr.png";
    std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" + std::to_string(y);
    // One thread: tesseract's threads wait for each other spinning, which
    // on a busy machine makes one small picture take minutes.
    const std::string tesseract = "OMP_THREAD_LIMIT=1 tesseract '" + part + "' - --psm " + (line ? "7" : "11") + " 2>/dev/null";
    std::string text;
    for (int threshold : thresholds) {
        shell("convert '" + shot + "' -crop " + crop + " +repage -colorspace Gray -resize 400% -threshold " +
              std::to_string(threshold) + "% '" + part + "'");
        text += (text.empty() ? "" : "\n") + shell(tesseract);
    }
    unlink(part.c_str());
    return text;
}

// The expected words tesseract did not read (one letter wrong allowed in
// words of five letters or more). A word may come out in two pieces with a
// blank between, where a digit meets a capital ("QLatin1 String"): two
// words read one after the other count as one too.
inline std::vector<std::string> unread(const std::vector<std::string> &expected, const std::string &read)
{
    std::vector<std::string> got = words(read), missing;
    for (size_t i = 0, n = got.size(); i + 1 < n; ++i)
        got.push_back(got[i] + got[i + 1]);
    for (const std::string &e : expected) {
        bool found = std::any_of(got.begin(), got.end(), [&](const std::string &g) {
            return g == e || (e.size() >= 5 && distance(g, e) <= 1) ||
                   (g.size() > e.size() && g.find(e) != std::string::npos);
        });
        if (!found)
            missing.push_back(e);
    }
    return missing;
}

}  // namespace ruduvoztest
