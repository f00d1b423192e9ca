// Output buffers: every reply text is written through Obuff; Ofbuff writes
// the transfer file (bulk replies), Opbuff a memory area (small replies).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

class GString;

class Obuff {
public:
    virtual ~Obuff() {}
    virtual int store(const char *format, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual int store(const GString *format, ...) = 0;
    virtual int ok() = 0;
    virtual int writes_to_file() = 0;
    virtual unsigned long position() = 0;
    virtual void set_position(unsigned long position) = 0;
    virtual int store_at(unsigned long position, const char *format, ...) __attribute__((format(printf, 3, 4))) = 0;
    virtual void start_lp() = 0;
    virtual void end_lp() = 0;
};

class Ofbuff : public Obuff {
public:
    Ofbuff() {}
    explicit Ofbuff(const char *path) : filenameD(path) {}
    ~Ofbuff() override;
    void set_filename(const char *path) { filenameD = path; }
    // Opens the file for writing (emptied), mode 0600, never through a link.
    int open();
    int store(const char *format, ...) override __attribute__((format(printf, 2, 3)));
    int store(const GString *format, ...) override;
    int ok() override { return 1; }
    int writes_to_file() override { return 1; }
    unsigned long position() override;
    void set_position(unsigned long position) override;
    int store_at(unsigned long position, const char *format, ...) override __attribute__((format(printf, 3, 4)));
    void start_lp() override;
    void end_lp() override;
    FILE *stream() const { return fpD; }

private:
    FILE *fpD = nullptr;
    const char *filenameD = nullptr;
};

class Opbuff : public Obuff {
public:
    // Over the reply payload area: full at max_buffer_ok_size(), margin 100.
    explicit Opbuff(char *area);
    // Full at size - reserve, records accepted up to half the reserve more.
    Opbuff(char *area, int size, int reserve);
    int store(const char *format, ...) override __attribute__((format(printf, 2, 3)));
    int store(const GString *format, ...) override;
    int ok() override;
    int ok1() const;
    int writes_to_file() override { return 0; }
    unsigned long position() override { return (unsigned long)bufferD; }
    void set_position(unsigned long position) override { bufferD = reinterpret_cast<char *>(position); }
    int store_at(unsigned long position, const char *format, ...) override __attribute__((format(printf, 3, 4)));
    void start_lp() override;
    void end_lp() override;
    size_t used() const { return size_t(bufferD - buffer_start); }

private:
    char *bufferD;
    char *buffer_start;
    char *lp_start = nullptr;
    int max_size;
    int overflow_margin;
    size_t capacity_;   // the whole area: nothing is ever written past it
};

int buffer_is_ok(const char *start, const char *current);
int buffer_is_ok(const char *start, const char *current, int maximum);
