// Lists that a reply carries inline (member functions, calls, callers)
// can outgrow the reply area. Such a list is never cut: the whole list
// goes to the transfer file and the payload names it ("@" and the path),
// which the navigator's readers take on any reply.
#pragma once

#include "obuff.h"

#include <functional>
#include <memory>
#include <string>

// An output buffer over a growing text: it never refuses a record.
class Osbuff : public Obuff {
public:
    int store(const char *format, ...) override __attribute__((format(printf, 2, 3)));
    int store(const GString *format, ...) override;
    int ok() override { return 1; }
    int writes_to_file() override { return 0; }
    unsigned long position() override { return textD.size(); }
    void set_position(unsigned long position) override { textD.resize(position); }
    int store_at(unsigned long position, const char *format, ...) override __attribute__((format(printf, 3, 4)));
    void start_lp() override;
    void end_lp() override;
    const std::string &text() const { return textD; }

private:
    std::string textD;
    size_t lpD = std::string::npos;
};

// Gathers the records of a long listing and hands them to a file-backed
// output buffer in large pieces (one store per piece instead of one per
// record); over a reply area it passes each record straight through, so
// that the area's own limit applies record by record.
class BatchedOut {
public:
    explicit BatchedOut(Obuff *target) : targetD(target), batchD(target->writes_to_file() ? new Osbuff : nullptr) {}
    ~BatchedOut() { flush(); }
    BatchedOut(const BatchedOut &) = delete;
    BatchedOut &operator=(const BatchedOut &) = delete;
    Obuff *out() { return batchD ? static_cast<Obuff *>(batchD.get()) : targetD; }
    // Passes what is gathered on once it is large.
    void maybe_flush()
    {
        if (batchD && batchD->text().size() >= kPiece)
            flush();
    }
    void flush();

private:
    static constexpr size_t kPiece = 1 << 16;
    Obuff *targetD;
    std::unique_ptr<Osbuff> batchD;
};

// Writes the list with `write` and puts it into `payload` when it fits
// below `limit` bytes (with its NUL); otherwise into the transfer file at
// `transfer_path`, with "@" and the path as the payload. Returns the
// payload's length, or -1 (with a fault line) when the transfer file
// cannot be written; the payload is then empty.
long write_list_reply(char *payload, size_t limit, const char *transfer_path,
                      const std::function<void(Obuff *)> &write);
