// The requests whose engine handlers are not written yet, for the tests
// that ask the real engine everything else.
#pragma once

#include <celvane/testsupport.h>

#include <fstream>
#include <set>
#include <string>

// The requests whose handlers still answer "error": pending.def names the
// handlers, requests.def maps each request name to its handler.
inline std::set<std::string> pendingRequests()
{
    std::set<std::string> handlers, requests;
    std::ifstream p(celvane::test::sourcePath("navigator/engine/core/pending.def"));
    std::string line;
    // PENDING(handler(...))
    while (std::getline(p, line))
        if (line.rfind("PENDING(", 0) == 0) {
            size_t end = line.find('(', 8);
            if (end != std::string::npos)
                handlers.insert(line.substr(8, end - 8));
        }
    // REQUEST("name", number, group, handler(...))
    std::ifstream r(celvane::test::sourcePath("navigator/engine/core/requests.def"));
    while (std::getline(r, line)) {
        if (line.rfind("REQUEST(\"", 0) != 0)
            continue;
        size_t q = line.find('"', 9);
        size_t comma = line.rfind(',');
        size_t paren = line.find('(', comma == std::string::npos ? 0 : comma);
        if (q == std::string::npos || comma == std::string::npos || paren == std::string::npos)
            continue;
        size_t h = line.find_first_not_of(' ', comma + 1);
        if (handlers.count(line.substr(h, paren - h)))
            requests.insert(line.substr(9, q - 9));
    }
    return requests;
}
