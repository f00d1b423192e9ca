// The request pipe between the client zivovodoz and the editor: where it
// lives, the fixed-size request block, and the checks both ends make before
// they trust the path.
#pragma once

#include <string>
#include <sys/stat.h>

namespace rivuv {

inline constexpr const char kPipeName[] = ".rivuvPipe";
inline constexpr size_t kRequestSize = 1024;

// Composes "file line" into a zeroed block; false when it does not fit.
bool buildRequest(const std::string &file, const std::string &line, char (&block)[kRequestSize]);
// Splits a received block at its NUL: the line text after the last space,
// the file before it. The line is a number without blanks, so a file name
// that holds blanks ("my file.c") arrives whole, and so does a long path:
// the whole block counts, as the client lets a request fill it.
void parseRequest(const char *block, size_t n, std::string &file, std::string &line);

// The file name as a program in another folder must read it: the working
// folder in front of a relative name ("src/f.c"); absolute names and the
// name "default" as they are.
std::string fromThisFolder(const std::string &file);

// The pipe's path in $HOME. HOME must name a directory of this user that
// others cannot write; otherwise answers false with the reason in `error`.
bool pipePath(std::string &path, std::string &error);

// True when `st` is a FIFO of this user.
bool ownFifo(const struct stat &st);

// Opens the pipe for writing without blocking and without following a
// link, and checks that what was opened is this user's FIFO. Answers the
// descriptor; -1 with errno ENXIO when nobody reads the pipe (no editor),
// -1 with another errno otherwise.
int openPipeForWrite(const std::string &path);

// Window title: the host name (at most 40 letters), ":" and the name; a
// name too long for a title of 59 letters (of the locale's encoding, so
// "lång" counts four) loses folders from its front, shown by "...", and
// keeps its file name whole.
std::string windowTitle(const std::string &host, const std::string &name);
// Icon name: the name after its last "/".
std::string iconName(const std::string &name);

// What the client was asked to do.
struct ClientRequest {
    enum Kind { Start, Open, Nothing } kind = Nothing;
    std::string file;
    std::string line;
};
ClientRequest parseClientArgs(int argc, const char *const *argv);
// Whether the first word asks for help ("-h", "-help", "--help"): both
// programs then print their usage and end before they touch a display, a
// pipe or the fault log.
bool helpAsked(int argc, const char *const *argv);
// Prints `usage` on standard output and gives the status to end with: 1,
// with "PROG: the output could not be written: WHY" on standard error,
// when standard output refuses it (a full disk, a closed pipe).
int printUsage(const char *prog, const char *usage);
// Directory of the client's own program, ending in "/": argv[0]'s
// directory when it names one, else `selfDir` (the running program's own).
std::string exeDirOf(const std::string &argv0, const std::string &selfDir);

}  // namespace rivuv
