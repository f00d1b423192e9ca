// The outside programs the navigator starts: the editor on a file and
// line, a terminal around the editor or make, the HTML browser and the PDF
// reader. Each starts from an argument vector, never through a shell, so
// that a file or directory name is one argument whatever characters it
// holds; only the user's own make command is shell text (ksmake hands it
// to the shell in the project's directory).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace launch {

using Words = std::vector<std::string>;

// A command setting cut into words at blanks and tabs; a stretch in
// double quotes belongs to one word, without its quotes.
Words words(const std::string &text);

// The editor setting: a command in which "%LINE" marks where the line
// number goes ("vi +%LINE"); the program is the first word, the text
// between it and "%LINE" goes before the number, the rest after it.
struct EditorSetting {
    std::string command;   // program and options before the line
    std::string pre_line;
    std::string post_line;
};
EditorSetting parse_editor(const std::string &setting);

// The editor's words: the program and its options, the line option (when
// a line of 0 or more is given and a line text is set), the file (when
// given). An empty command is the editor client `client` with the line
// first, then the file.
Words editor_words(const EditorSetting &editor, const std::string &client, const char *file, int line);
// The words of a terminal that runs a command: the terminal, the X
// options, the terminal's parameters, "-e" and the command's words.
Words terminal_words(const std::string &terminal, const std::string &x_options, const std::string &params,
                     const Words &command);
// A browser on a page; a browser of the Mosaic family is given its home
// page with "-home" first.
Words html_words(const std::string &browser, const std::string &home, const std::string &page);
// Make in the project's directory: ksmake, the directory, the command.
Words make_words(const std::string &ksmake, const std::string &directory, const std::string &command);

// The program as a path, or found along PATH.
bool on_path(const std::string &program);
// Starts the words in the background; the child's pid, or -1 with the
// reason in *error. Children that ended are reaped at each start.
pid_t start(const Words &argv, std::string *error);
// Reaps the children started here that have ended; how many still run.
// The caller looks again while any run, so that one which ends (the
// editor's client hands the file on and exits at once) is not left
// <defunct> until the next start.
size_t reap();

}  // namespace launch
