// The reading of one reply (or one notification's payload): its items
// inline in the message or in bulk in the transfer file, the cursor over
// them and whether they have read soundly so far.
//
// A reader is made where a payload is to be read and goes with that scope:
// what one reply leaves behind (a cursor stopped mid-record by a fault, a
// cleared status, an open transfer file) is never seen by the next, and a
// payload read while another is being read has a cursor of its own.
#pragma once

#include "link/tid.h"

#include <cstdio>
#include <string>

class Client;
class DataElement;
class GString;
class VOrdCollect;

class ReplyReader {
public:
    // Opens the payload: "@" and the agreed transfer file is a bulk reply,
    // anything else is read inline. The payload's first character becomes
    // that of the first item, "0" when there is none, so callers test it
    // for "nothing to read". A null payload has no items.
    ReplyReader(const Client *client, char *payload);
    ~ReplyReader();
    ReplyReader(const ReplyReader &) = delete;
    ReplyReader &operator=(const ReplyReader &) = delete;

    // 1 while the reply reads soundly: every unpack fault clears it, and a
    // record is built only while it is 1.
    int status = 1;

    char *getitem() const { return item; }
    // Items remain and the current one is no list end ("0", or the end of
    // the payload: an empty list comes as nothing at all).
    bool more() const { return item && item[0] && item[0] != '0'; }
    // The reply comes from the transfer file.
    bool bulk() const { return transfer != nullptr; }

    void nextitem(char *position, int count);
    void skip(char separator, int place);
    // Drops what the records read so far took from the transfer buffer.
    void resetposn();
    // Closes the transfer file; the destructor does it as well.
    void finished_unpack();

    int unpack_int(int place);
    int unpack_boolean(int place);
    int unpack_char_length(int place);
    int unpack_single_int(int place);
    tid unpack_long(int place);
    tid unpack_long_int(int place);
    tid unpack_single_long(int place);
    char *unpack_char(int place);
    // A counted text with every one of its bytes (";" and NUL among them):
    // true with the bytes in `text`, false (text emptied) when the length
    // is missing or the text runs past what was received.
    bool unpack_counted_text(int place, std::string &text);
    // The same text as a counted GString (every byte kept), which the
    // records that show it take over; null on the faults above.
    GString *unpack_length_and_char(int place);
    DataElement *unpack_data_element(int leading, int place);
    VOrdCollect *unpack_data_elements(int leading, int place);

    // The transfer buffer's usable size (5000 at first, grows by half).
    int file_capacity() const { return capacity; }

    // One line in the fault log, with the caller's place.
    static void fault(int place, const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
    void open_file(char *payload);
    void read_from_file(int count);
    void free_retired();
    char *item_text(int place, const char *missing, bool advance = true);
    bool int_item(int place, bool advance, long &v);
    tid unpack_id(int place, int lower_base);
    const char *inline_end(const char *p) const;

    const Client *client;
    char *item = nullptr;
    char *after_item = nullptr;
    FILE *transfer = nullptr;
    // Made when a bulk reply is opened: inline replies need none.
    char *file_buffer = nullptr;
    int at_end = 0;
    int filled = 0;
    int item_start = 0;
    int capacity = 5000;
    // Buffers left behind by growth, freed at the next resetposn: items
    // handed out before the growth still point into them.
    struct Retired {
        char *buf;
        Retired *next;
    } *retired = nullptr;
};
