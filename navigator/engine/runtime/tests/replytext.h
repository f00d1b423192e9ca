// Reply payloads as the engine writes them, for byte-for-byte checks.
#pragma once

#include <cstdio>
#include <string>

namespace rtreply {

// A text reply: the text and its NUL.
inline std::string text(const std::string &t) { return t + std::string(1, '\0'); }

// An error reply's payload: the length-prefixed text and one spare byte.
inline std::string errorPayload(const std::string &t)
{
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%06d;", int(t.size()));
    return prefix + t + ";" + std::string(1, '\0');
}

}  // namespace rtreply
