#include "edittext.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace rivuv {

namespace {
// The length of the character at `p` (at least one byte, so that a stray
// byte counts as one character, as a single-byte locale has them).
size_t characterLength(const char *p, size_t left, std::mbstate_t &st)
{
    size_t n = std::mbrlen(p, left, &st);
    if (n == size_t(-1) || n == size_t(-2) || n == 0) {
        st = std::mbstate_t();
        return 1;
    }
    return n;
}
}  // namespace

int bytesAt(const std::string &text, int characters)
{
    if (MB_CUR_MAX == 1)
        return std::clamp(characters, 0, int(text.size()));
    std::mbstate_t st{};
    size_t at = 0;
    for (int c = 0; c < characters && at < text.size(); c++)
        at += characterLength(text.data() + at, text.size() - at, st);
    return int(std::min(at, text.size()));
}

int charactersAt(const std::string &text, int bytes)
{
    size_t end = size_t(std::clamp(bytes, 0, int(text.size())));
    if (MB_CUR_MAX == 1)
        return int(end);
    std::mbstate_t st{};
    int c = 0;
    for (size_t at = 0; at < end; c++)
        at += characterLength(text.data() + at, text.size() - at, st);
    return c;
}

long invalidByteAt(const std::string &text)
{
    if (MB_CUR_MAX == 1)
        return -1;
    std::mbstate_t st{};
    for (size_t at = 0; at < text.size();) {
        size_t n = std::mbrlen(text.data() + at, text.size() - at, &st);
        if (n == size_t(-1) || n == size_t(-2))
            return long(at);
        at += n ? n : 1;
    }
    return -1;
}

std::string StringText::range(int from, int to) const
{
    from = std::clamp(from, 0, length());
    to = std::clamp(to, from, length());
    return s_.substr(size_t(from), size_t(to - from));
}

void StringText::replace(int from, int to, const std::string &s)
{
    from = std::clamp(from, 0, length());
    to = std::clamp(to, from, length());
    if (onModify)
        onModify(from, to, s, cursor_);
    s_.replace(size_t(from), size_t(to - from), s);
    // The cursor follows the text it stood in, as in the widget.
    if (cursor_ >= to)
        cursor_ += int(s.size()) - (to - from);
    else if (cursor_ > from)
        cursor_ = from;
    selL_ = selR_ = 0;
}

bool StringText::selection(int &left, int &right) const
{
    if (selL_ >= selR_)
        return false;
    left = selL_;
    right = selR_;
    return true;
}

void StringText::select(int left, int right, unsigned long)
{
    selL_ = std::clamp(left, 0, length());
    selR_ = std::clamp(right, selL_, length());
}

}  // namespace rivuv
