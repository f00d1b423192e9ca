/*
 * Works out how far Return, Tab, Shift-Tab and the braces move text, from the column at a place
 * and, in syntax mode, from the code lines above. Columns and earlier lines are read from a string
 * while the edits go to `w`, so a place in the string is good only as long as nothing before it
 * has changed. The key actions rest on `indentStep` and `outdentStep`, whose answers tell them how
 * far to move the cursor or the end of the selection.
 */
#include "indent.h"

#include <algorithm>

namespace rivuv {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

bool startsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The spaces directly before i, and the position of the character before
// them (-1 when they reach the start of the text).
void spacesBefore(const std::string &t, int i, int &spaces, int &cpos)
{
    spaces = 0;
    while (i - spaces - 1 >= 0 && t[size_t(i - spaces - 1)] == ' ')
        spaces++;
    cpos = i - spaces - 1;
}

// Characters from cpos back to, not including, the previous line end or
// tab (to the start of the text, its first character included).
int runBack(const std::string &t, int cpos)
{
    // A tab restarts the count, so a column is measured from the last tab, not from the line
    // start.
    int n = 0;
    for (int j = cpos; j >= 0 && t[size_t(j)] != '\n' && t[size_t(j)] != '\t'; j--)
        n++;
    return n;
}

// True when only blanks stand between the line end before `i` and `i`.
bool onlyBlanksBefore(const std::string &t, int i, int *lineStart = nullptr)
{
    int j = i - 1;
    while (j >= 0 && t[size_t(j)] != '\n') {
        if (!blank(t[size_t(j)]))
            return false;
        j--;
    }
    // Set only when the answer is true, so a caller may read it only then.
    if (lineStart)
        *lineStart = j + 1;
    return true;
}

// The lower bound keeps `column % step` from dividing by zero.
int step(const IndentSettings &s) { return std::clamp(s.tabSpaces, kMinTabSpaces, kMaxTabSpaces); }

}  // namespace

int indentStep(EditText &w, const std::string &t, int p, bool fromEnd, const IndentSettings &s)
{
    if (s.leadingTabs && s.trailingTabs) {
        w.replace(p, p, "\t");
        return 1;
    }
    // `w` is edited at `p`, but the column is read at `i`: with `fromEnd`, `t` may be just the
    // indentation that ends at `p`.
    int i = fromEnd ? int(t.size()) : p;
    int sp, cpos;
    spacesBefore(t, i, sp, cpos);
    char c = cpos >= 0 ? t[size_t(cpos)] : 0;
    // Leading means that only blanks precede: the start of the text, a line end, or a tab with
    // nothing but blanks before it. This picks which of the two tab settings applies.
    bool leading = c == 0 || c == '\n' || (c == '\t' && onlyBlanksBefore(t, i));
    int column = (leading || c == '\t') ? sp : sp + runBack(t, cpos);
    if ((leading && s.leadingTabs) || (!leading && s.trailingTabs)) {
        w.replace(p, p, "\t");
        return 1;
    }
    // Fills up to the next multiple of the step: with a step of 4, column 6 gets 2 spaces and
    // column 8 a full 4.
    int k = step(s) - column % step(s);
    w.replace(p, p, std::string(size_t(k), ' '));
    return k;
}

int outdentStep(EditText &w, const std::string &t, int p, bool fromEnd, const IndentSettings &s)
{
    int i = fromEnd ? int(t.size()) : p;
    int sp, cpos;
    spacesBefore(t, i, sp, cpos);
    char c = cpos >= 0 ? t[size_t(cpos)] : 0;
    int column = sp;
    if (c != 0 && c != '\n' && c != '\t')
        column += runBack(t, cpos);
    int k;
    if (column != 0) {
        // Goes back to the multiple below: with a step of 4, column 6 loses 2 and column 8 loses
        // 4. Only spaces may go, so "abc" loses nothing.
        k = column % step(s);
        if (k == 0)
            k = step(s);
        k = std::min(k, sp);
    } else {
        // Without spaces one tab goes whole; a line end stays, so lines are not joined.
        k = c == '\t' ? 1 : 0;
    }
    if (k > 0)
        w.replace(p - k, p, "");
    return k;
}

PrevLine getPrevLine(const std::string &t, int p)
{
    PrevLine r;
    p = std::clamp(p, 0, int(t.size()));
    while (p > 0) {
        size_t nl = t.rfind('\n', size_t(p - 1));
        int lineStart = nl == std::string::npos ? 0 : int(nl) + 1;
        int q = nl == std::string::npos ? 0 : int(nl);
        int b = lineStart;
        while (b < p && blank(t[size_t(b)]))
            b++;
        r.indent = "\n" + t.substr(size_t(lineStart), size_t(b - lineStart));
        r.content = t.substr(size_t(b), size_t(p - b));
        r.pos = q;
        p = q;
        if (!r.content.empty() && r.content[0] != '*' && !startsWith(r.content, "/*"))
            break;
    }
    size_t cm = r.content.find("/*");
    if (cm != std::string::npos)
        r.content.erase(cm);
    while (!r.content.empty() && blank(r.content.back()))
        r.content.pop_back();
    return r;
}

bool inSwitch(const std::string &t, int p)
{
    // One unmatched "{" may be passed, that of the block around `p`; a second ends the search. So
    // "switch (x) { break" gives true, "switch (x) { while (y) { break" false.
    int depth = 0;
    for (int i = std::min(p, int(t.size())) - 1; i >= 0; i--) {
        char c = t[size_t(i)];
        if (c == '}') {
            depth++;
        } else if (c == '{') {
            if (depth < 0)
                return false;
            depth--;
        } else if (c == 's' && t.compare(size_t(i), 6, "switch") == 0) {
            return true;
        }
    }
    return false;
}

// The whole text is read only where the indenting looks at other lines:
// taking it out of the widget costs a pass over every letter, which at the
// end of a long file made each Return and brace of regular indenting lag.
void newLine(EditText &w, const IndentSettings &s)
{
    int p = w.cursor();
    if (s.style == kRegular || p == 0 || w.range(p - 1, p) == "\n") {
        w.replace(p, p, "\n");
        moveTo(w, p + 1);
        return;
    }
    std::string t = w.text();
    PrevLine ref = getPrevLine(t, p);
    const std::string &L = ref.content;
    const std::string &D = ref.indent;
    // From here `t` lags behind `w`, but its places before the old `p` still hold. `D` ends
    // exactly at the new `p`, so the steps below measure at its end.
    w.replace(p, p, D);
    p += int(D.size());
    if (s.style == kSyntax && !L.empty()) {
        if (L.back() == ';') {
            if (startsWith(L, "break")) {
                // A `break` ends its case, so the next line goes back a step, to where the next
                // label stands.
                if (inSwitch(t, ref.pos))
                    p -= outdentStep(w, D, p, true, s);
            } else if (ref.pos > 0) {
                // The single statement of an unbraced if, for, while...
                std::string L2 = getPrevLine(t, ref.pos).content;
                // With "if (a)" above "b();" the line before ends in ")", so the new line returns
                // to the column of the `if`. After ":", ";", "{" or "}" the column is kept.
                if (!L2.empty() && std::string(":;{}").find(L2.back()) == std::string::npos)
                    p -= outdentStep(w, D, p, true, s);
            }
        } else {
            static const char *const opener[] = {"case", "do", "else", "for", "if", "typedef", "while",
                                                 "struct", "static"};
            bool in = std::any_of(std::begin(opener), std::end(opener),
                                  [&](const char *k) { return startsWith(L, k); });
            // With `openBrace` 2 and no `indentCase` the labels stand in the switch's own column,
            // so no step is added.
            if (startsWith(L, "switch") && (s.indentCase || s.openBrace != 2))
                in = true;
            // With `openBrace` 1 the brace already stands one step in, and its block keeps that
            // column.
            if (L == "{" && s.openBrace != 1 && ref.pos > 0 &&
                (s.indentCase || !startsWith(getPrevLine(t, ref.pos).content, "switch")))
                in = true;
            bool closer = L[0] == '}';
            if (closer) {
                size_t j = 1;
                while (j < L.size() && blank(L[j]))
                    j++;
                if (L.compare(j, 4, "else") == 0)
                    in = true;
            }
            // A "} else" opens a new block, so it wins over the brace rule. With `closeBrace` 1
            // the brace stands one step in, and the line after it comes back.
            if (in)
                p += indentStep(w, D, p, true, s);
            else if (closer && s.closeBrace == 1)
                p -= outdentStep(w, D, p, true, s);
        }
    }
    moveTo(w, p);
}

namespace {

// Runs `one` at the first non-blank of each selected line, from the last
// line to the first; answers false when nothing is selected.
template <typename Fn>
bool eachSelectedLine(EditText &w, const std::string &t, unsigned long time, Fn one)
{
    int left, right;
    if (!w.selection(left, right))
        return false;
    // Going upwards keeps `t` usable, as an edit shifts only text already handled. `one` answers
    // the change in length, negative for a removal: two lines given 4 spaces each move an end of
    // 20 to 28.
    int selEnd = right;
    int e = right - 1;
    // A selection that ends with a line end leaves the next line alone:
    // the line is found from before that line end.
    int lineStart;
    for (;;) {
        // With all of "a\nb\n" selected, `e` is 3 and the search from 2 finds the line end at 1,
        // so the last line starts at 2. At `e` 0 no search is made, as `e - 1` would wrap round.
        size_t nl = e > 0 ? t.rfind('\n', size_t(e - 1)) : std::string::npos;
        lineStart = nl == std::string::npos ? 0 : int(nl) + 1;
        int pos = std::max(lineStart, left);
        while (pos < selEnd && pos < int(t.size()) && blank(t[size_t(pos)]))
            pos++;
        selEnd += one(pos);
        if (lineStart <= left)
            break;
        e = lineStart - 1;
    }
    w.select(left, selEnd, time + 1);
    moveTo(w, selEnd);
    return true;
}

}  // namespace

void indentText(EditText &w, const IndentSettings &s, unsigned long time)
{
    int left, right;
    // With tabs everywhere no column matters, so the text need not be fetched.
    if (s.leadingTabs && s.trailingTabs && !w.selection(left, right)) {
        int p = w.cursor();
        w.replace(p, p, "\t");
        moveTo(w, p + 1);
        return;
    }
    std::string t = w.text();
    if (eachSelectedLine(w, t, time, [&](int pos) { return indentStep(w, t, pos, false, s); }))
        return;
    int p = w.cursor();
    int k = indentStep(w, t, p, false, s);
    moveTo(w, p + k);
}

void outdentText(EditText &w, const IndentSettings &s, unsigned long time)
{
    std::string t = w.text();
    if (eachSelectedLine(w, t, time, [&](int pos) { return -outdentStep(w, t, pos, false, s); }))
        return;
    int p = w.cursor();
    int k = outdentStep(w, t, p, false, s);
    moveTo(w, p - k);
}

void leftBrace(EditText &w, const IndentSettings &s)
{
    bool outdents = s.style == kSyntax && s.openBrace == 0;
    std::string t = outdents ? w.text() : std::string();
    int p = w.cursor();
    w.replace(p, p, "{");
    int cur = p + 1;
    int ls;
    // `onlyBlanksBefore` must come first, as it sets `ls`. On the first line the brace stays,
    // having no statement above. `t` lacks the "{", but everything before `p` still matches. For
    // "if (a)\n    " and a step of 4 the cursor goes from 12 to 8.
    if (outdents && onlyBlanksBefore(t, p, &ls) && ls > 0)
        cur -= outdentStep(w, t, p, false, s);
    moveTo(w, cur);
}

void rightBrace(EditText &w, const IndentSettings &s)
{
    bool outdents = s.style == kSyntax && s.closeBrace == 0;
    std::string t = outdents ? w.text() : std::string();
    int p = w.cursor();
    w.replace(p, p, "}");
    int cur = p + 1;
    int ls;
    if (outdents && onlyBlanksBefore(t, p, &ls) && ls > 0) {
        PrevLine ref = getPrevLine(t, p);
        // After a `break` without `indentCase`, `newLine` has already gone back to the switch's
        // column, and another step would take the brace too far left. With `indentCase` it only
        // reached the labels, so the brace needs one more.
        if (!(startsWith(ref.content, "break") && !s.indentCase && inSwitch(t, ref.pos)))
            cur -= outdentStep(w, w.text(), p, false, s);
    }
    moveTo(w, cur);
}

}  // namespace rivuv
