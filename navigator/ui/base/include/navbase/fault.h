// The internal-fault log shared by the navigator, its engine, the text
// editor and the editor's client: inconsistencies that a user cannot act on
// are appended to ".ruduvozerror" in the current working directory instead
// of ending the program.
#pragma once

namespace navbase {

// Name of the fault log, relative to the current working directory.
inline constexpr const char kFaultLog[] = ".ruduvozerror";

}  // namespace navbase

// Appends one record to the fault log: a blank line, the local time in the
// ctime() form, the source name and the line, then the formatted message on
// an indented line. Always answers 0 and never ends the program; when the log
// cannot be opened at all, a warning goes to standard output instead.
int report_fault(const char *source, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
