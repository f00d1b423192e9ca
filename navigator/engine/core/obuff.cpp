/*
 * Writes reply text through one interface to either a file or a fixed memory area. A position is a
 * byte offset in the file form but an address in the memory form, so callers should only hand it
 * back to the buffer it came from. The memory form has two fill limits below its true capacity:
 * ok() tells a producer to stop, while store() goes on accepting records for a margin beyond that.
 */
#include "obuff.h"

#include "engine.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/language.h"
#include "navbase/lfile.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Ofbuff::~Ofbuff()
{
    if (fpD)
        fclose(fpD);
}

int Ofbuff::open()
{
    if (!filenameD)
        return 0;
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. The mode
    // counts only when the file is created.
    int fd = ::open(filenameD, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    fpD = fdopen(fd, "w");
    if (!fpD) {
        close(fd);
        return 0;
    }
    return 1;
}

int Ofbuff::store(const char *format, ...)
{
    if (!fpD)
        return 0;
    long before = ftell(fpD);
    va_list ap;
    va_start(ap, format);
    vfprintf(fpD, format, ap);
    va_end(ap);
    return int(ftell(fpD) - before);
}

int Ofbuff::store(const GString *format, ...)
{
    if (!fpD)
        return 0;
    GString g;
    va_list ap;
    va_start(ap, format);
    g.vgsprintf(format, ap);
    va_end(ap);
    // Written by byte count, so zero bytes inside wide text do not end it early.
    return int(fwrite(g.data(), 1, size_t(g.bytes()), fpD));
}

unsigned long Ofbuff::position() { return fpD ? (unsigned long)ftell(fpD) : 0; }

void Ofbuff::set_position(unsigned long position)
{
    if (fpD)
        fseek(fpD, long(position), SEEK_SET);
}

int Ofbuff::store_at(unsigned long position, const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    int n = qrk_vsprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (!fpD)
        return 0;
    // Remembers the end of the text so that later records continue there after an earlier spot is
    // filled in.
    long here = ftell(fpD);
    fseek(fpD, long(position), SEEK_SET);
    fprintf(fpD, "%*.*s", n, n, text);
    fseek(fpD, here, SEEK_SET);
    return n;
}

void Ofbuff::start_lp() { report_fault("obuff", 147, "Ofbuff::start_lp called"); }
void Ofbuff::end_lp() { report_fault("obuff", 154, "Ofbuff::end_lp called"); }

Opbuff::Opbuff(char *area)
    : bufferD(area), buffer_start(area), max_size(max_buffer_ok_size()), overflow_margin(100),
      capacity_(kReplyArea)
{
}

// With size 1000 and reserve 200, ok() turns false at 800 bytes used, store() refuses from 900,
// and the capacity stays 1000.
Opbuff::Opbuff(char *area, int size, int reserve)
    : bufferD(area), buffer_start(area), max_size(size - reserve), overflow_margin(reserve / 2),
      capacity_(size_t(size))
{
}

int Opbuff::ok() { return bufferD - buffer_start < max_size; }
int Opbuff::ok1() const { return bufferD - buffer_start < max_size + overflow_margin; }

int Opbuff::store(const char *format, ...)
{
    if (!ok1())
        return 0;
    size_t room = capacity_ - used();
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(bufferD, room, format, ap);
    va_end(ap);
    if (n < 0)
        return 0;
    // Equality is refused too, because the closing NUL needs a byte. Resetting *bufferD removes
    // the cut text that vsnprintf left.
    if (size_t(n) >= room) {
        // A record that does not fit is refused whole, never cut.
        report_fault("obuff", __LINE__, "record of %d bytes refused: %zu left", n, room);
        *bufferD = 0;
        return 0;
    }
    bufferD += n;
    return n;
}

int Opbuff::store(const GString *format, ...)
{
    if (!ok1())
        return 0;
    GString g;
    va_list ap;
    va_start(ap, format);
    g.vgsprintf(format, ap);
    va_end(ap);
    // Wide text ends in a two-byte NUL. It is not counted in the position, so the next record
    // overwrites it.
    size_t nul = CurrentLanguage && CurrentLanguage->is_wide() ? 2 : 1;
    size_t n = size_t(g.bytes());
    if (n + nul > capacity_ - used()) {
        report_fault("obuff", __LINE__, "record of %zu bytes refused: %zu left", n, capacity_ - used());
        return 0;
    }
    memcpy(bufferD, g.data(), n);
    memset(bufferD + n, 0, nul);
    bufferD += n;
    return int(n);
}

int Opbuff::store_at(unsigned long position, const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    int n = qrk_vsprintf(text, sizeof text, format, ap);
    va_end(ap);
    char *at = reinterpret_cast<char *>(position);
    // The position is an address here, so it is checked against both ends of the area. No NUL is
    // added, which leaves the text after the patch intact.
    if (at < buffer_start || at + n > buffer_start + capacity_)
        return 0;
    memcpy(at, text, size_t(n));
    return n;
}

// Reserves seven bytes for a length that end_lp() fills in. There is one pending start, so pairs
// cannot nest; without room, lp_start is not set here.
void Opbuff::start_lp()
{
    if (capacity_ - used() < 8)
        return;
    lp_start = bufferD;
    bufferD += 7;
}

void Opbuff::end_lp()
{
    if (!lp_start)
        return;
    char prefix[16];
    // Counts the bytes after the prefix: 42 bytes give "000042;". The detour through `prefix`
    // keeps snprintf's NUL off the first byte of the text.
    snprintf(prefix, sizeof prefix, "%06d;", int(bufferD - lp_start - 7));
    memcpy(lp_start, prefix, 7);
    lp_start = nullptr;
}

int buffer_is_ok(const char *start, const char *current) { return current - start < max_buffer_ok_size(); }
int buffer_is_ok(const char *start, const char *current, int maximum) { return current - start < maximum; }
