// The internal-fault log shared by the navigator, its engine, the text
// editor and the editor's client: inconsistencies that a user cannot act on
// are appended to ".ruduvozerror" in the current working directory instead
// of ending the program.
#pragma once

#include <cstdarg>

namespace navbase {

// Name of the fault log, relative to the current working directory.
inline constexpr const char kFaultLog[] = ".ruduvozerror";
// The log's name while the edition flag is 0 (the older edition's name).
inline constexpr const char kFaultLogVizo[] = ".vizoerror";
// The name faults go to now: kFaultLog under the Ruduvoz edition flag,
// kFaultLogVizo while the flag is 0.
const char *faultLogName();

// Called with every record written (source, line, message), before it is
// written: the navigator copies its faults to its engine-link log this way.
using FaultCopyHook = void (*)(const char *source, int line, const char *message);
void setFaultCopyHook(FaultCopyHook hook);

// Writes all n bytes with write(2), again after a signal interrupts it;
// safe in a signal handler.
void write_all(int fd, const char *p, unsigned long n);

}  // namespace navbase

// Edition flag: 1 in the Ruduvoz edition. Start-up would set it before
// anything else runs; every program of this build is that edition, so it
// starts at 1 and only code that clears it logs under the older name.
extern int Ruduvoz;

// Appends one record to the fault log: a blank line, the local time in the
// ctime() form, a tab, the source name, a tab and the line, then the
// formatted message on an indented line. Always answers 0 and never ends the
// program; when the log cannot be opened at all, a warning goes to standard
// output instead. Messages longer than 4095 bytes are cut.
int report_fault(const char *source, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int do_report_fault(const char *source, int line, const char *format, va_list ap);

// The same record through a 200-byte buffer and no heap, for places that
// must not allocate; prints nothing when the log cannot be opened.
int sreport_fault(const char *source, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int do_sreport_fault(const char *source, int line, const char *format, va_list ap);

// Records the fault and ends the process with exit status 1: an
// unrecoverable condition is a failure, and callers' parents must see it.
[[noreturn]] void qrk_abort(const char *source, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
namespace navbase {
// The navigator's out-of-memory end: tells standard error and the fault log
// that memory ran out and ends the process with status 1. (The engine has
// its own, which tells the navigator first.)
[[noreturn]] void no_memory_message();
}  // namespace navbase
