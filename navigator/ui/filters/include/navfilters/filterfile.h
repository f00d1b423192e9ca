// Filter files (".flt"): up to five named filters for the engine, as the
// filter editor writes them and reads them back, hand-edited files
// included. The engine reads the files itself; this is the navigator's
// side of the text only: the exact bytes written, the tolerant reading
// rules, the ".flt" completion of names and the joining of the filter
// directory with a file name.
#pragma once

#include <string>
#include <vector>

namespace filterfile {

constexpr int kSlots = 5;

// One filter: its name, its condition (any number of lines), the actions
// on entry and on return, and whether the initial line names it.
struct Filter {
    std::string name;
    std::string expression;
    std::vector<std::string> entry;
    std::vector<std::string> returns;
    bool initial = false;

    // A slot is written when anything but the initial flag is set.
    bool used() const { return !name.empty() || !expression.empty() || !entry.empty() || !returns.empty(); }
};

// A whole file: its comment blocks ("/* ... */", in file order) and the
// five slots.
struct File {
    std::vector<std::string> comments;
    Filter slots[kSlots];
};

// The file's bytes: the comment blocks (each with its LF), the initial
// line ("initial a,b;", no LF of its own), then per used slot LF LF
// "Filter name(expression)" LF "{" LF, TAB action ";" LF per entry action,
// "returns:" LF and the return actions when there are any, "}" LF.
std::string text_of(const File &file);

// The brace blocks of a text as read (comments included): each "{" with a
// later "}" counts once, searching on from that "}". Six or more make the
// editor ask before it reads a file.
int brace_blocks(const std::string &text);

// Reads a file's text: comment blocks taken out, at most five "Filter"
// blocks into the slots in order, actions split at ";", the initial line's
// names flagged.
File read(const std::string &text);

// An action text split into actions: white space skipped before each, an
// action runs to the next ";" (trailing blanks kept), an empty action ends
// the list, text after the last ";" is dropped.
std::vector<std::string> split_actions(const std::string &text);

// A name the user gives gets ".flt" unless it holds ".flt" anywhere
// ("old.flt.bak" stays as it is).
std::string completed_name(const std::string &name);

// A file of the filter directory: an absolute name as it is, a name alone
// with an empty directory, else the directory, "/" and the name. Every
// place that reaches a file of the directory (the list, loading, editing,
// writing) joins them this way, so that all of them mean the same file.
std::string joined(const std::string &directory, const std::string &name);

// The directory part of a path: the text before its last "/" ("" without
// one), and the name after it.
std::string directory_of(const std::string &path);
std::string name_of(const std::string &path);

// Writes `text` to `path` without ever leaving a half-written file there:
// the bytes go to a new temporary file in the same directory, which is
// renamed over the old file only once all of them are on the disk. A link
// is followed, so the file it names is the one replaced; an old file's
// permissions carry over. On failure the old file is untouched, the
// temporary is gone and the answer is the error number (0 on success).
int write_replacing(const std::string &path, const std::string &text);

// The whole of a file (false when it cannot be read).
bool read_whole(const std::string &path, std::string *text);

}  // namespace filterfile
