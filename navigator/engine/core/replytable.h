// Reply numbers by name, taken from the one reply table when the program
// is compiled: a name that the table lacks does not compile.
#pragma once

namespace replytable {

struct Entry {
    const char *name;
    int number;
};

inline constexpr Entry kEntries[] = {
#define REPLY(name, number) {name, number},
#include "replies.def"
#undef REPLY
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
