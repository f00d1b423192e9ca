#include "edittext.h"

#include <algorithm>

namespace rivuv {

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
