// Searching forward from the cursor (plain or POSIX basic regular
// expressions, optionally ignoring case), replacing, going to a line and
// matching brackets.
#pragma once

#include "edittext.h"

#include <functional>
#include <string>

namespace rivuv {

struct SearchOptions {
    bool ignoreCase = false;
    bool regexp = false;
};

enum class Found { Yes, No, BadPattern };

// Searches `pattern` from the cursor to the end of the text; a match is
// selected and the cursor goes to its end, otherwise the selection is
// cleared. A pattern that does not compile leaves everything alone and
// answers BadPattern with the compiler's text in `error`.
Found findString(EditText &w, const std::string &pattern, const SearchOptions &o, unsigned long time,
                 std::string *error = nullptr);

// Replaces the non-empty selection by `with`, as two edits; the cursor
// stands after the inserted text. Answers false without a selection.
bool replaceSelection(EditText &w, const std::string &with);

// True when the non-empty selection is a match of `pattern`: what Find,
// searching from the selection's start, would select.
bool selectionMatches(const EditText &w, const std::string &pattern, const SearchOptions &o);

// Replaces the selection by `with` only when it is a match of `pattern`
// (another selection is the user's own text). Answers whether it did.
bool replaceMatch(EditText &w, const std::string &pattern, const std::string &with, const SearchOptions &o);

// Replaces every match from the cursor on, a selected match first; a
// selection that is no match is left alone. Stops at the end, at an empty
// match or at a bad pattern; an empty `pattern` replaces nothing (and
// `last` is No). Answers the number of replacements. `progress`, when
// given, hears once before the search starts (a total of 0), then after
// each replacement how far the search has come (bytes of the text as it
// was, of its whole length) and the count so far.
using ReplaceProgress = std::function<void(long done, long total, int replaced)>;
int replaceAll(EditText &w, const std::string &pattern, const std::string &with, const SearchOptions &o,
               unsigned long time, Found *last = nullptr, std::string *error = nullptr,
               const ReplaceProgress &progress = {});

enum class GotoResult { Moved, Nothing, Bell };
// Goes to the line whose number `s` starts with.
GotoResult gotoString(EditText &w, const std::string &s);
// Shows the line holding pos - 2 first and puts the cursor at `pos`.
void gotoPosition(EditText &w, int pos);

// Selects from the bracket at the cursor to its partner; the cursor stays.
// Answers false when there is no bracket or no partner.
bool matchBracket(EditText &w, unsigned long time);

void strlwr(std::string &s);

}  // namespace rivuv
