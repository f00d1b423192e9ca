// The reading of one reply: items inline in the message or in bulk in the
// transfer file, and the faults of each kind of item.
#include "link/reply.h"

#include "link/client.h"

#include <model/apelemnt.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/stringkeys.h>
#include <views/vcollect.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr const char kUnit[] = "vizo";
}

void ReplyReader::fault(int place, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    char text[1024];
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    report_fault(kUnit, place, "%s", text);
}

void ReplyReader::open_file(char *payload)
{
    if (!payload || payload[0] != '@')
        return;
    const char *agreed = client ? client->transfer_file() : nullptr;
    // Only the agreed transfer file is ever opened: a peer cannot make the
    // navigator read another path.
    if (!agreed || strcmp(payload + 1, agreed) != 0) {
        fault(__LINE__, "bulk reply names %s, not the transfer file", payload + 1);
        payload[0] = '0';
        return;
    }
    int fd = open(agreed, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    transfer = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (transfer && !file_buffer) {
        file_buffer = static_cast<char *>(malloc(size_t(capacity) + 1));
        if (!file_buffer) {
            fault(__LINE__, "transfer buffer of %d bytes not available", capacity);
            fclose(transfer);
            transfer = nullptr;
            fd = -1;
        }
    }
    if (!transfer) {
        if (fd >= 0)
            close(fd);
        payload[0] = '0';
        if (error_handler) {
            const GString *key = GStringTables::GetGString(2, COMMS_READ_FAILED_MSG);
            GString format(key ? key : nullptr);
            if (!key)
                format.gstrcpy(COMMS_READ_FAILED_MSG);
            format.gstrcat(": %1#s");
            error_handler->error_dialog(&format, agreed);
        }
    }
}

void ReplyReader::read_from_file(int n)
{
    if (!transfer || at_end) {
        item = nullptr;
        return;
    }
    item_start = filled;
    int c = getc_unlocked(transfer);
    bool ended = false;
    while (c != EOF) {
        bool stop;
        if (n == -1)
            stop = c == ';';
        else if (n == 0)
            stop = true;
        else {
            --n;
            stop = false;
        }
        if (stop) {
            ended = true;
            break;
        }
        if (filled + 2 >= capacity) {
            // Grow by half; the old buffer stays until the next resetposn
            // because items handed out since then still point into it.
            int grown = capacity + capacity / 2;
            char *nb = static_cast<char *>(malloc(size_t(grown) + 1));
            if (!nb) {
                fault(__LINE__, "transfer buffer of %d bytes not available", grown);
                item = nullptr;
                at_end = 1;
                return;
            }
            memcpy(nb, file_buffer, size_t(filled));
            retired = new Retired{file_buffer, retired};
            file_buffer = nb;
            capacity = grown;
        }
        file_buffer[filled++] = char(c);
        c = getc_unlocked(transfer);
    }
    if (ended) {
        file_buffer[filled] = char(c);
        file_buffer[filled + 1] = 0;
        ++filled;
        item = file_buffer + item_start;
    } else {
        item = nullptr;
        at_end = 1;
    }
}

ReplyReader::ReplyReader(const Client *c, char *payload) : client(c)
{
    open_file(payload);
    if (!payload) {
        item = nullptr;
        return;
    }
    if (transfer) {
        nextitem(nullptr, -1);
        payload[0] = item && item[0] ? item[0] : '0';
    } else {
        item = payload;
    }
}

ReplyReader::~ReplyReader()
{
    finished_unpack();
    free(file_buffer);
}

void ReplyReader::nextitem(char *position, int count)
{
    if (transfer)
        read_from_file(count);
    else
        item = position;
}

// The end of the inline text an item lies in: the extent of the message
// the client read last when the item lies in it (NULs may be data there),
// else the end of the C string.
const char *ReplyReader::inline_end(const char *p) const
{
    if (client && client->extent_begin && p >= client->extent_begin && p < client->extent_end)
        return client->extent_end;
    return p + strlen(p) + 1;
}

void ReplyReader::skip(char separator, int place)
{
    if (!item)
        return;
    if (transfer && separator == ';') {
        nextitem(nullptr, -1);
        return;
    }
    if (item[0] == separator) {
        if (transfer && item[1] == 0)
            nextitem(nullptr, -1);
        else
            item = item + 1;
        return;
    }
    fault(place, "Separator '%c' not found but got '%c'", separator, item[0]);
    status = 0;
}

void ReplyReader::free_retired()
{
    while (retired) {
        Retired *r = retired;
        retired = r->next;
        free(r->buf);
        delete r;
    }
}

void ReplyReader::resetposn()
{
    free_retired();
    if (!transfer || at_end || !item)
        return;
    int keep = filled - item_start;
    memmove(file_buffer, file_buffer + item_start, size_t(keep));
    filled = keep;
    file_buffer[filled] = 0;
    item = file_buffer;
    item_start = 0;
}

void ReplyReader::finished_unpack()
{
    if (transfer) {
        fclose(transfer);
        transfer = nullptr;
    }
    filled = item_start = at_end = 0;
    free_retired();
}

// The text of the current item up to its ";" (replaced by NUL); the next
// item becomes current. Null, with the fault, when there is no ";".
char *ReplyReader::item_text(int place, const char *missing, bool advance)
{
    if (!item)
        return nullptr;
    char *text = item;
    const char *end = transfer ? text + strlen(text) + 1 : inline_end(text);
    char *semi = static_cast<char *>(memchr(text, ';', size_t(end - text)));
    if (!semi || (!transfer && memchr(text, 0, size_t(semi - text)))) {
        fault(place, "%s", missing);
        item = nullptr;
        status = 0;
        return nullptr;
    }
    *semi = 0;
    if (advance)
        nextitem(semi + 1, -1);
    else
        after_item = semi + 1;
    return text;
}

// An integer item: false when it has no ";" (the reply ends there); a
// conversion fault keeps the value read so far and clears the status.
inline bool ReplyReader::int_item(int place, bool advance, long &v)
{
    v = 0;
    char *t = item_text(place, "Int separator not found", advance);
    if (!t)
        return false;
    char *e;
    v = strtol(t, &e, 10);
    if (*e || e == t) {
        fault(place, "Given int %s converted to %d (error at %c)", t, int(v), *e ? *e : ' ');
        status = 0;
    }
    return true;
}

int ReplyReader::unpack_int(int place)
{
    long v;
    int_item(place, true, v);
    return int(v);
}

int ReplyReader::unpack_boolean(int place)
{
    char copy[64] = {};
    if (item)
        snprintf(copy, sizeof copy, "%s", item);
    int v = unpack_int(place);
    if (v != 0 && v != 1) {
        if (char *s = strchr(copy, ';'))
            *s = 0;
        fault(place, "Given non boolean %s converted to %d", copy, v);
    }
    return v;
}

int ReplyReader::unpack_char_length(int place)
{
    long v;
    if (!int_item(place, false, v))
        return 0;
    // The counted characters and the ";" after them form the next item.
    nextitem(after_item, v >= 0 ? int(v) : -1);
    return int(v);
}

int ReplyReader::unpack_single_int(int place)
{
    if (!item)
        return 0;
    char *e;
    long v = strtol(item, &e, 10);
    if (*e || e == item) {
        fault(place, "Given single int %s converted to %d (error at %c)", item, int(v), *e ? *e : ' ');
        item = nullptr;
        status = 0;
    }
    return int(v);
}

// An id item; the lower half (the whole id without long ids) in the base given.
tid ReplyReader::unpack_id(int place, int lower_base)
{
    char *t = item_text(place, "Tid separator not found");
    if (!t)
        return 0;
    char copy[128];
    snprintf(copy, sizeof copy, "%s", t);
    char *e;
    tid v = use_longids ? strtotid(t, &e, 16, lower_base) : static_cast<tid>(strtoull(t, &e, lower_base));
    if (*e || e == t) {
        fault(place, "Given id %s converted to %llx (error at %c)", copy, static_cast<unsigned long long>(v),
              *e ? *e : ' ');
        status = 0;
    }
    return v;
}

tid ReplyReader::unpack_long(int place)
{
    return unpack_id(place, 16);
}

tid ReplyReader::unpack_long_int(int place)
{
    return unpack_id(place, 10);
}

tid ReplyReader::unpack_single_long(int place)
{
    if (!item)
        return 0;
    char copy[128];
    snprintf(copy, sizeof copy, "%s", item);
    char *e;
    tid v = strtotid(item, &e, 16, 16);
    if (*e || e == item) {
        fault(place, "Given single tid %s converted to %lld (error at %c)", copy, v, *e ? *e : ' ');
        item = nullptr;
        status = 0;
    }
    return v;
}

char *ReplyReader::unpack_char(int place)
{
    return item_text(place, "Char separator not found");
}

bool ReplyReader::unpack_counted_text(int place, std::string &text)
{
    text.clear();
    if (!item)
        return false;
    int len = unpack_char_length(place);
    if (!item)
        return false;
    if (len < 0) {
        fault(place, "Char length not found");
        item = nullptr;
        status = 0;
        return false;
    }
    char *start = item;
    const char *end = transfer ? file_buffer + filled + 1 : inline_end(start);
    if (end - start <= len || start[len] != ';') {
        fault(place, "Char end not found");
        item = nullptr;
        status = 0;
        return false;
    }
    text.assign(start, size_t(len));
    start[len] = 0;
    nextitem(start + len + 1, -1);
    return true;
}

GString *ReplyReader::unpack_length_and_char(int place)
{
    std::string text;
    if (!unpack_counted_text(place, text))
        return nullptr;
    return new GString(text.data(), text.size());
}

DataElement *ReplyReader::unpack_data_element(int leading, int place)
{
    if (!item || item[0] == '0')
        return nullptr;
    int first = leading ? unpack_int(place) : 0;
    int second = unpack_int(place);
    char *a = unpack_char(place);
    char *acopy = a ? strdup(a) : nullptr;
    char *b = unpack_char(place);
    char *bcopy = b ? strdup(b) : nullptr;
    GString *value = unpack_length_and_char(place);
    DataElement *d = new DataElement(first, second, acopy, bcopy, value);
    free(acopy);
    free(bcopy);
    return d;
}

VOrdCollect *ReplyReader::unpack_data_elements(int leading, int place)
{
    VOrdCollect *c = new VOrdCollect;
    while (item && item[0] != '0') {
        DataElement *d = unpack_data_element(leading, place);
        if (d)
            c->add(d);
        if (!d)
            break;
    }
    // Step past the list end.
    if (item) {
        if (transfer) {
            nextitem(nullptr, -1);
        } else {
            char *semi = strchr(item, ';');
            item = semi ? semi + 1 : nullptr;
        }
    }
    return c;
}
