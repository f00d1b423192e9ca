// The conditional stop-point dialog's text rules: the count, the threads
// text and the thread list.
#include "navsource/condbptext.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace condbp {

bool parse_count(const char *text, int *count)
{
    if (!text || !*text)
        return false;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    // "12" gives 12, while "0", "-3", "5x" and "5 " are refused. The INT_MAX test matters where
    // long is wider than int. On refusal *count keeps its value.
    if (end == text || *end || errno == ERANGE || v <= 0 || v > INT_MAX)
        return false;
    *count = int(v);
    return true;
}

std::string normalise_threads(const char *text)
{
    std::string out, word;
    for (const char *p = text ? text : "";; ++p) {
        // The terminator counts as a separator, so the last word is stored as well. "  a\tb"
        // becomes "a b ", with a blank after every word.
        if (*p == ' ' || *p == '\t' || !*p) {
            if (!word.empty())
                out += word + ' ';
            word.clear();
            if (!*p)
                break;
        } else {
            word += *p;
        }
    }
    return out;
}

std::string append_thread(const std::string &line, const std::string &name)
{
    if (name.empty() || line.find(name + ' ') != std::string::npos)
        return line;
    std::string out = line;
    // Adding "b" to "a" gives "a b "; the closing blank lets a later search find the name.
    if (!out.empty() && out.back() != ' ')
        out += ' ';
    return out + name + ' ';
}

std::vector<std::string> listed_threads(const std::vector<std::string> &known, const char *threads)
{
    std::vector<std::string> out;
    for (const std::string &n : known)
        if (n != "def")
            out.push_back(n);
    std::string word;
    for (const char *p = threads ? threads : ""; *p; ++p) {
        if (*p != ' ') {
            word += *p;
            continue;
        }
        // A word is taken when the blank after it is reached. Known t1 and def with threads "t2 t1
        // " list t1 and t2.
        if (!word.empty() && std::find(known.begin(), known.end(), word) == known.end() &&
            std::find(out.begin(), out.end(), word) == out.end())
            out.push_back(word);
        word.clear();
    }
    std::sort(out.begin(), out.end());   // the list keeps its lines sorted
    return out;
}

}  // namespace condbp
