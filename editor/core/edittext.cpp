/*
 * Turns places in a text from characters of the locale's encoding into bytes and back, holds a
 * text in a string, and keeps one known place of a long text so that conversions read only what
 * lies near it. The cache's conversions go through `seek`, which moves that place. It stays true
 * only if an edit is announced while the reader still gives the old text.
 */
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
    // After an invalid or cut-off sequence the state is cleared so that the next byte is read
    // afresh. A NUL gives 0 and must still count as one byte, or the callers' loops would stand
    // still.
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
    // A byte inside a character counts that character as passed: in UTF-8 the "å" of "lång" takes
    // bytes 1 and 2, so 2 gives two characters, just as 3 does.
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
        // A character cut off by the end of the text counts as invalid too; the answer is where it
        // starts.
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
    // A reversed range becomes an empty one at `from`, so `s` is inserted there.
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
    // The old selection could point past the changed text, so it is dropped.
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

const PlaceCache::Place &PlaceCache::seek(long c)
{
    c = std::clamp(c, 0L, last_());
    if (c == at_.character)
        return at_;
    // Walking back from the known place reads as much as walking on from
    // the start when the place is nearer the start.
    if (c < at_.character && c < at_.character - c)
        at_ = Place{};
    // Only the span between the two places is read. From place 1000, going to 300 has started over
    // at 0 and reads 300 characters instead of 700.
    long from = std::min(c, at_.character), count = std::max(c, at_.character) - from;
    std::string between = read_(from, count);
    int lines = int(std::count(between.begin(), between.end(), '\n'));
    if (c > at_.character) {
        at_.byte += int(between.size());
        at_.line += lines;
    } else {
        at_.byte -= int(between.size());
        at_.line -= lines;
    }
    at_.character = c;
    return at_;
}

long PlaceCache::characterOf(int b)
{
    b = std::max(b, 0);
    // A character takes at least one byte: the `b - byte` characters after
    // (or before) the known place reach byte `b`.
    if (b >= at_.byte) {
        long from = at_.character;
        std::string after = read_(from, b - at_.byte);
        long c = from + charactersAt(after, b - at_.byte);
        seek(c);
        return c;
    }
    // With the known place at character 10, byte 14, and `b` 12, two characters are read. If they
    // take three bytes, `b` lies 3 - 2 = 1 byte into them, and only the characters before it are
    // added to `from`.
    long span = std::min(long(at_.byte - b), at_.character);
    long from = at_.character - span;
    std::string before = read_(from, span);
    long back = long(before.size()) - (at_.byte - b);
    long c = from + (back <= 0 ? 0 : charactersAt(before, int(back)));
    seek(c);
    return c;
}

int PlaceCache::bytes()
{
    if (bytes_ < 0) {
        // Measuring walks to the end; the old place is put back so that the next question near it
        // stays cheap.
        Place keep = at_;
        bytes_ = seek(last_()).byte;
        at_ = keep;
    }
    return bytes_;
}

void PlaceCache::changing(long from, long to, const std::string &inserted)
{
    std::string gone = from < to ? read_(from, to - from) : std::string();
    long added = charactersAt(inserted, int(inserted.size()));
    if (bytes_ >= 0)
        bytes_ += int(inserted.size()) - int(gone.size());
    // A place at or after the end of the range shifts: character 50 becomes 51 when [10, 12) gets
    // three characters. One inside the range is lost and the cache starts over, though the total
    // in `bytes_` still holds.
    if (at_.character >= to) {
        at_.character += added - (to - from);
        at_.byte += int(inserted.size()) - int(gone.size());
        at_.line += int(std::count(inserted.begin(), inserted.end(), '\n')) -
                    int(std::count(gone.begin(), gone.end(), '\n'));
    } else if (at_.character > from) {
        at_ = Place{};
    }
}

}  // namespace rivuv
