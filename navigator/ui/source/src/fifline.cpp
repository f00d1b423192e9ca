#include "navsource/fifline.h"

std::string fif_list_line(const char *file, int line, const char *text, size_t length)
{
    constexpr size_t kCut = kFifLineMax - 3;
    std::string out = file ? file : "";
    out += " (" + std::to_string(line) + "): ";
    for (size_t i = 0; text && i < length && out.size() <= kFifLineMax; ++i) {
        if (text[i] == '\t')
            out += "    ";
        else
            out += text[i] ? text[i] : ' ';
    }
    // A prefix longer than the line itself (a very long file name) is cut
    // the same way as a long text.
    if (out.size() > kFifLineMax) {
        out.resize(kCut);
        out += "...";
    }
    return out;
}
