// The conditional stop-point dialog's text rules, apart from its window.
#pragma once

#include <string>
#include <vector>

namespace condbp {
// A count is a whole positive decimal number and nothing else.
bool parse_count(const char *text, int *count);
// The threads text as stored: its words in order, each followed by
// exactly one blank ("" for none).
std::string normalise_threads(const char *text);
// The threads line after a click on a listed thread: the name and a blank
// appended, unless the text already holds the name followed by a blank; a
// blank goes first when the text does not end with one.
std::string append_thread(const std::string &line, const std::string &name);
// The thread list: the known names except "def", then each word of the
// stored threads text (a word counts when a blank ends it) that is not a
// known name.
std::vector<std::string> listed_threads(const std::vector<std::string> &known, const char *threads);
}  // namespace condbp
