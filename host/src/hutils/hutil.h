// Helpers shared by the host object-file utilities: explicit byte-order
// access (the host is little-endian, target files come in either order),
// buffered copying, and making standard input seekable.
#ifndef HUTIL_H
#define HUTIL_H

#include <cstdint>
#include <cstdio>
#include <string>

inline uint16_t ldBe16(const unsigned char* p) { return (uint16_t)((p[0] << 8) | p[1]); }
inline uint32_t ldBe32(const unsigned char* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}
inline uint16_t ldLe16(const unsigned char* p) { return (uint16_t)((p[1] << 8) | p[0]); }
inline uint32_t ldLe32(const unsigned char* p)
{
    return ((uint32_t)p[3] << 24) | ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
}
inline void stBe16(unsigned char* p, uint16_t v) { p[0] = (unsigned char)(v >> 8); p[1] = (unsigned char)v; }
inline void stBe32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24); p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);  p[3] = (unsigned char)v;
}
inline void stLe16(unsigned char* p, uint16_t v) { p[0] = (unsigned char)v; p[1] = (unsigned char)(v >> 8); }
inline void stLe32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)v;         p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16); p[3] = (unsigned char)(v >> 24);
}

// An unnamed temporary file (removed from its folder at once) in $TMPDIR,
// or in /tmp when TMPDIR is unset or empty: /tmp is often a small memory
// file system, while an image or a spooled input can be large; TMPDIR
// lets the user put them where there is room. NULL with errno set when
// the file cannot be made. `dir`, when given, gets the folder tried.
FILE* hutilTempFile(std::string* dir = nullptr);

// Standard input may be a pipe; the converters seek in their input, so a
// pipe is spooled into an anonymous temporary file first. Returns the stream
// to read from (stdin itself when it already seeks), or NULL with errno set
// after a line on standard error that tells why: the spool failed (a full
// or size-limited TMPDIR, naming the folder) or the input cannot be read
// at all (closed); the caller's own message follows it.
// A terminal is no input: a user who left out the "<" would otherwise
// look at a program waiting without a word for bytes no one types, so
// the run ends at once with `status` and the command line that works
// (`form`, "elf2bin < in.elf > out.bin").
FILE* hutilSeekable(FILE* in, int status, const char* form);

// Size in bytes of the file behind a stream, or -1 when it has none.
long long hutilFileSize(FILE* f);

// Copy exactly n bytes from in to out. Returns 0, -1 on an early end or a
// read error, -2 on a write error.
int hutilCopy(FILE* in, FILE* out, uint64_t n);

// Write n zero bytes. Returns 0 or -2 on a write error.
int hutilZeros(FILE* out, uint64_t n);

// Copies the whole of the file `from` over the file `to`, which keeps its
// inode (hard links to it see the new contents), its owner and its mode:
// `to` is truncated and written in place. The caller has the complete new
// contents safely in `from` first, so a failed copy loses nothing.
// Returns 0, or -1 with errno set.
int hutilCopyOver(const char* from, const char* to);

// When an argument asks for help ("-h", "--help", "-help"), prints the
// usage on standard output and ends with status 0, before anything is read:
// every utility answers it the same way, also with a terminal on its
// standard input, without touching a file.
void hutilHelp(int argc, char** argv, const char* usage);

// The exit status of a run whose work was printing (the usage, a result):
// 0 when all of standard output reached it, else 1 after "<program>: the
// output could not be written: <reason>" on standard error (`argv0` gives
// the program's name).
int hutilPrintedStatus(const char* argv0);

// Holds standard output back until the run has succeeded: everything the
// program writes to it goes to an unnamed temporary file, which
// hutilStdoutOk copies to the real output. A run that fails (any exit
// before that) writes nothing there, so a failed conversion never leaves
// a partial image that looks like a good one. When the temporary file
// cannot be made, the run ends at once with `failStatus` and a message
// naming the folder and TMPDIR, before anything is read or written.
void hutilOutputHold(int failStatus);

// Flush standard output and tell whether everything written reached it;
// with the output held, hands it to the real standard output now.
bool hutilStdoutOk();

// The system's reason for a write of the output that failed (errno `e`),
// for the converters' messages. When it was the temporary file holding the
// output that refused the write, the reason says so and names its folder:
// the output itself may have all the room it needs while TMPDIR (or /tmp)
// is full or limited, and the user has to know which disk to look at.
std::string hutilWriteReason(int e);

// What the first bytes of a file show it to be, as words for a message:
// "a 32-bit ELF file", "a little-endian a.out file", "a COFF file (magic 0x17a)",
// "S-records", "text", "an empty file"; "" when they show nothing known.
// `size` is the file's size (the bytes given are its first ones).
std::string hutilFormatName(const unsigned char* p, size_t n, long long size);

// Why the input could not be read as `expected` ("a 32-bit ELF file"; a found
// format that begins with those words is the same): the format it is when
// that is another one ("the input is an a.out file, not
// an ELF file", "the input is a directory, not an ELF file"), or that it
// is empty or ends after so many bytes. Reads the start of the stream and
// puts it back where it was.
std::string hutilWhyNot(FILE* in, const char* expected);

// Why the input could not be read as a 32-bit ELF header: as hutilWhyNot,
// and for a file long enough for one, which byte of the identification
// (magic, class, data encoding, the zero bytes 7 to 15) refused it.
std::string hutilElfWhyNot(FILE* in);

// What the input is, for a message on a number that did not match:
// "the input is a 32-bit ELF file".
std::string hutilFound(FILE* in);

// True when the input shows itself to be of a format other than
// `expected` (used by the converters that examine no magic number).
bool hutilOtherFormat(FILE* in, const char* expected);

// The converters that read only standard input refuse a file name given
// on the command line (it would be ignored while they wait on the
// terminal) with the form that does what was meant. Arguments that begin
// with "-" are left to the caller.
void hutilStdinOnly(int argc, char** argv, int status, const char* prog, const char* form);

// Ends the run: what was written to standard output stays, the message and
// a line end go to standard error.
[[noreturn]] void hutilFatal(int status, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

#endif
