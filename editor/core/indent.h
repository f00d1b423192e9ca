// C-aware indenting: what Return, Tab, Shift-Tab and the braces do to the
// text, by indenting mode and brace styles.
#pragma once

#include "edittext.h"

#include <string>

namespace rivuv {

enum IndentStyle { kRegular = 0, kSmart = 1, kSyntax = 2 };

// One indentation step is at least one and at most this many spaces.
inline constexpr int kMinTabSpaces = 1;
inline constexpr int kMaxTabSpaces = 15;

struct IndentSettings {
    int style = kRegular;
    bool leadingTabs = false;
    bool trailingTabs = true;
    int tabSpaces = 4;
    int openBrace = 2;   // 2 after the statement, 0 own line in its column, 1 own line one step in
    int closeBrace = 0;  // 0 in the statement's column, 1 one step in
    bool indentCase = false;
};

// The reference line for a new line: its content (without a trailing
// comment and trailing blanks), its indentation as "\n" plus its leading
// blanks, and the position of the line end before it (0 at the start).
struct PrevLine {
    std::string content;
    std::string indent;
    int pos = 0;
};

// Inserts one step at `p` of `w`, the column taken from `text` at `p`, or
// at its end when `fromEnd`. Answers the number of characters inserted.
int indentStep(EditText &w, const std::string &text, int p, bool fromEnd, const IndentSettings &s);
// Removes up to one step before `p`. Answers the number removed.
int outdentStep(EditText &w, const std::string &text, int p, bool fromEnd, const IndentSettings &s);

PrevLine getPrevLine(const std::string &text, int p);
bool inSwitch(const std::string &text, int p);

// The key actions; each works on a snapshot of the text taken first.
void newLine(EditText &w, const IndentSettings &s);
void indentText(EditText &w, const IndentSettings &s, unsigned long time);
void outdentText(EditText &w, const IndentSettings &s, unsigned long time);
void leftBrace(EditText &w, const IndentSettings &s);
void rightBrace(EditText &w, const IndentSettings &s);

}  // namespace rivuv
