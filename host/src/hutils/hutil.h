// Helpers shared by the host object-file utilities: explicit byte-order
// access (the host is little-endian, target files come in either order),
// buffered copying, and making standard input seekable.
#ifndef HUTIL_H
#define HUTIL_H

#include <cstdint>
#include <cstdio>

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

// Standard input may be a pipe; the converters seek in their input, so a
// pipe is spooled into an anonymous temporary file first. Returns the stream
// to read from (stdin itself when it already seeks), or NULL with errno set.
FILE* hutilSeekable(FILE* in);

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

// Flush standard output and tell whether everything written reached it.
bool hutilStdoutOk();

// Ends the run: what was written to standard output stays, the message and
// a line end go to standard error.
[[noreturn]] void hutilFatal(int status, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

#endif
