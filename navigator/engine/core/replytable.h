// Reply and request numbers by name, taken from the one reply table and the
// one request table when the program is compiled: a name that the tables
// lack does not compile.
#pragma once

namespace replytable {

struct Entry {
    const char *name;
    int number;
    const char *call = "";   // the request's handler call, as written in its row
};

inline constexpr Entry kEntries[] = {
#define REPLY(name, number) {name, number},
#include "replies.def"
#undef REPLY
};

inline constexpr Entry kRequests[] = {
#define REQUEST(name, number, group, owner, call) {name, number, #call},
#include "requests.def"
#undef REQUEST
};

constexpr bool same_text(const char *a, const char *b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

}  // namespace replytable

consteval int reply_number(const char *name)
{
    for (const replytable::Entry &e : replytable::kEntries)
        if (replytable::same_text(e.name, name))
            return e.number;
    throw "no such reply";
}

consteval int request_number(const char *name)
{
    for (const replytable::Entry &e : replytable::kRequests)
        if (replytable::same_text(e.name, name))
            return e.number;
    throw "no such request";
}
