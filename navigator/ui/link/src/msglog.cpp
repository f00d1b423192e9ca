// The engine-link message log: one line per message sent or received,
// with the time, the direction, the name and the payload (NUL bytes of
// counted texts shown as "."), and the transfer file's content after a
// bulk reply. Opened and closed for every line so that it survives a crash.
#include "link/client.h"

#include <navbase/errhand.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {
FILE *open_log(const char *path, bool create)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_TRUNC : O_APPEND), 0600);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "ab");
    if (!f)
        close(fd);
    return f;
}

void now(char out[16])
{
    time_t t = time(nullptr);
    char buf[32];
    ctime_r(&t, buf);
    memcpy(out, buf + 11, 8);
    out[8] = 0;
}

void put_byte(FILE *f, char c)
{
    fputc(c == 0 ? '.' : c, f);
}

// A text payload up to its NUL; counted texts ("%06d;" at an item's start)
// are written whole, NUL bytes included.
void put_text(FILE *f, const char *p, size_t limit)
{
    size_t i = 0;
    long pending = -1;   // characters of a counted text still to write
    bool item_start = true;
    for (; i < limit;) {
        char c = p[i];
        if (pending > 0) {
            put_byte(f, c);
            --pending;
            ++i;
            item_start = false;
            continue;
        }
        if (c == 0)
            break;
        if (item_start && c == '0') {
            bool digits = true;
            for (size_t k = 0; k < 6; ++k)
                if (i + k >= limit || !isdigit(static_cast<unsigned char>(p[i + k])))
                    digits = false;
            if (digits && i + 6 < limit && p[i + 6] == ';') {
                fwrite(p + i, 1, 7, f);
                pending = strtol(std::string(p + i, 6).c_str(), nullptr, 10);
                i += 7;
                item_start = false;
                continue;
            }
        }
        fputc(c, f);
        item_start = c == ';';
        ++i;
    }
}
}  // namespace

void Client::set_log_messages(int on)
{
    log_messages = on;
    if (!on)
        return;
    FILE *f = open_log(msg_file, true);
    if (!f) {
        if (error_handler)
            error_handler->cannot_access_file(msg_file, 3, 0);
        return;
    }
    fclose(f);
}

void Client::print_to_file(const char *name, const char *payload, const char *direction, int length)
{
    if (!log_messages)
        return;
    log_file = open_log(msg_file, false);
    if (!log_file)
        return;
    char t[16];
    now(t);
    if (!payload) {
        fprintf(log_file, "%-10s %s %s\n", t, direction, name);
    } else {
        fprintf(log_file, "%-10s %s %s ", t, direction, name);
        if (length > 0)
            for (int i = 0; i < length; ++i)
                put_byte(log_file, payload[i]);
        else {
            // A counted text may claim more than the message holds: never
            // walk past the message buffer.
            size_t limit = strlen(payload);
            if (xdata && xdata->has_buffer() && payload >= xdata->buffer() &&
                payload < xdata->buffer() + xdata->capacity())
                limit = size_t(xdata->buffer() + xdata->capacity() - payload);
            put_text(log_file, payload, limit);
        }
        fputc('\n', log_file);
        // A bulk payload: the agreed transfer file's content follows. No
        // other path named by a peer is opened.
        if (payload[0] == '@' && transfer_file_name && strcmp(payload + 1, transfer_file_name) == 0) {
            int fd = open(transfer_file_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) {
                char buf[8192];
                ssize_t n;
                while ((n = read(fd, buf, sizeof buf)) > 0)
                    fwrite(buf, 1, size_t(n), log_file);
                ::close(fd);
                fputc('\n', log_file);
            }
        }
    }
    fclose(log_file);
    log_file = nullptr;
}

void Client::print_to_file(const char *text, int number, const char *text2)
{
    if (!log_messages || !text2)
        return;
    FILE *f = open_log(msg_file, false);
    if (!f)
        return;
    char t[16];
    now(t);
    fprintf(f, "%-10s | %s %d ", t, text ? text : "", number);
    fprintf(f, "%s\n", text2);
    fclose(f);
}
