// The text the editor works on, seen through a small interface: the Motif
// text widget implements it in the editor, a plain string implements it in
// the unit tests. Every routine that needs no widget (undo merging,
// indenting, searching, brace matching) is written against it.
#pragma once

#include <functional>
#include <string>

namespace rivuv {

class EditText {
public:
    virtual ~EditText() = default;
    virtual std::string text() const = 0;
    virtual int length() const = 0;
    virtual std::string range(int from, int to) const = 0;
    // Replaces [from, to) through the normal editing path: the undo ring
    // sees the change.
    virtual void replace(int from, int to, const std::string &s) = 0;
    virtual int cursor() const = 0;
    virtual void setCursor(int pos) = 0;
    // The selection when it is not empty.
    virtual bool selection(int &left, int &right) const = 0;
    virtual void select(int left, int right, unsigned long time) = 0;
    virtual void clearSelection(unsigned long time) = 0;
    // Scrolls so that the line holding `pos` is the first one shown.
    virtual void showFrom(int pos) { (void)pos; }
};

// The text widget counts places in characters of the locale's encoding
// (several bytes each in UTF-8), the editor's routines in bytes of the
// text. These convert between the two for `text`; in a locale of
// single-byte characters both are the same.
int bytesAt(const std::string &text, int characters);
int charactersAt(const std::string &text, int bytes);

// The byte at which `text` stops being valid in the locale's encoding, or
// -1 when all of it is. The widget keeps a text only up to there, so such
// a file must not be opened: saving it would cut it short.
long invalidByteAt(const std::string &text);

// Places of a long text in the widget's characters, in bytes and in lines.
// Reading the whole text to turn one place into another cost a copy and a
// conversion of every letter of it for each typed key and each cursor
// motion: at the end of a 100,000-line file a key took a quarter of a
// second. The cache keeps one place it knows all three of and reads only
// the characters between that place and the one asked for, so typing and
// moving stay near it. `read(from, count)` answers the text's characters
// [from, from + count) in the locale's bytes; `last()` the number of
// characters. Every change must be told to `changing` before it is made.
class PlaceCache {
public:
    using Reader = std::function<std::string(long from, long count)>;
    PlaceCache(Reader read, std::function<long()> last) : read_(std::move(read)), last_(std::move(last)) {}

    // The byte and the line (from 1) of character `c`.
    int byteOf(long c) { return seek(c).byte; }
    int lineOf(long c) { return seek(c).line; }
    // The character at byte `b`: the first character that ends after it.
    long characterOf(int b);
    // The text's length in bytes.
    int bytes();
    // [from, to) of characters is about to become `inserted` (bytes).
    void changing(long from, long to, const std::string &inserted);
    // The whole text was replaced: nothing known holds.
    void forget() { at_ = Place{}; bytes_ = -1; }

private:
    struct Place {
        long character = 0;
        int byte = 0;
        int line = 1;
    };
    const Place &seek(long c);

    Reader read_;
    std::function<long()> last_;
    Place at_;
    int bytes_ = -1;
};

// Moves the cursor, never before the start of the text.
inline void moveTo(EditText &t, int pos) { t.setCursor(pos < 0 ? 0 : pos); }

// A text held in a string. Each change is reported to `onModify` before it
// is made, as the widget's modify-verify callback does.
class StringText : public EditText {
public:
    explicit StringText(std::string s = "") : s_(std::move(s)) {}
    std::function<void(int start, int end, const std::string &ins, int cursor)> onModify;

    std::string text() const override { return s_; }
    int length() const override { return int(s_.size()); }
    std::string range(int from, int to) const override;
    void replace(int from, int to, const std::string &s) override;
    int cursor() const override { return cursor_; }
    void setCursor(int pos) override { cursor_ = pos > length() ? length() : pos; }
    bool selection(int &left, int &right) const override;
    void select(int left, int right, unsigned long) override;
    void clearSelection(unsigned long) override { selL_ = selR_ = 0; }
    void showFrom(int pos) override { top_ = pos; }
    int top() const { return top_; }

private:
    std::string s_;
    int cursor_ = 0, selL_ = 0, selR_ = 0, top_ = 0;
};

}  // namespace rivuv
