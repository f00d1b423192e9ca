// Gopher programs: walk target memory from a pointer and record what is
// found on a tape of tagged items (see the protocol document).
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "sim.h"

namespace sim {

namespace {

struct Gopher {
    std::vector<std::string> words;
    uint32_t maxTape;
    std::vector<uint8_t> &tape;
    uint32_t status = 0;
    size_t loops = 0;

    bool put(uint8_t tag, const uint8_t *bytes, size_t n)
    {
        if (tape.size() + 1 + n > maxTape) {
            status = ZDB_ERR_GOPHER_TRUNCATED;
            return false;
        }
        tape.push_back(tag);
        tape.insert(tape.end(), bytes, bytes + n);
        return true;
    }

    bool fetch(uint32_t addr, void *buf, uint32_t n)
    {
        if (memRead(addr, buf, n) != 0) {
            status = ZDB_ERR_GOPHER_FAULT;
            return false;
        }
        return true;
    }

    // Index of the bracket closing the one at `open`, or npos.
    size_t closing(size_t open)
    {
        const std::string &o = words[open];
        std::string c = o == "{" ? "}" : ">";
        int depth = 0;
        for (size_t i = open; i < words.size(); i++) {
            if (words[i] == o)
                depth++;
            else if (words[i] == c && --depth == 0)
                return i;
        }
        return std::string::npos;
    }

    // Runs words [from, to) with the pointer; false stops everything.
    bool exec(size_t from, size_t to, uint32_t &ptr)
    {
        for (size_t i = from; i < to; i++) {
            const std::string &w = words[i];
            if (w == "{" || w == "<") {
                size_t end = closing(i);
                if (end == std::string::npos || end >= to) {
                    status = ZDB_ERR_GOPHER_SYNTAX;
                    return false;
                }
                if (w == "<") {
                    uint32_t saved = ptr;
                    if (!exec(i + 1, end, ptr))
                        return false;
                    ptr = saved;
                } else {
                    while (ptr != 0) {
                        if (++loops > 10000) {
                            status = ZDB_ERR_GOPHER_TRUNCATED;
                            return false;
                        }
                        if (!exec(i + 1, end, ptr))
                            return false;
                    }
                }
                i = end;
                continue;
            }
            if (w == "}" || w == ">") {
                status = ZDB_ERR_GOPHER_SYNTAX;
                return false;
            }
            if (w == "*") {
                uint8_t b[4];
                if (!fetch(ptr, b, 4))
                    return false;
                ptr = bigEndian() ? (uint32_t)b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]
                                  : (uint32_t)b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0];
                continue;
            }
            if (w == "!") {
                uint8_t b[4];
                for (int k = 0; k < 4; k++)
                    b[k] = (uint8_t)(ptr >> (bigEndian() ? 24 - 8 * k : 8 * k));
                if (!put(0, b, 4))
                    return false;
                continue;
            }
            if (w[0] == '@') {
                std::string kind = w.substr(1);
                uint8_t tag;
                uint32_t n;
                if (kind == "" || kind == "l") { tag = 0; n = 4; }
                else if (kind == "w") { tag = 2; n = 2; }
                else if (kind == "b") { tag = 3; n = 1; }
                else if (kind == "f") { tag = 4; n = 4; }
                else if (kind == "d") { tag = 5; n = 8; }
                else {
                    status = ZDB_ERR_GOPHER_SYNTAX;
                    return false;
                }
                uint8_t b[8];
                if (!fetch(ptr, b, n) || !put(tag, b, n))
                    return false;
                ptr += n;
                continue;
            }
            if (w == "$") {
                std::vector<uint8_t> s;
                for (uint32_t k = 0; k < 256; k++) {
                    uint8_t c;
                    if (!fetch(ptr + k, &c, 1))
                        return false;
                    if (c == 0)
                        break;
                    s.push_back(c);
                }
                s.push_back(0);
                if (!put(1, s.data(), s.size()))
                    return false;
                continue;
            }
            if (w[0] == '+' || w[0] == '-' || (w[0] >= '0' && w[0] <= '9')) {
                char *end = nullptr;
                const char *num = (w[0] == '+' || w[0] == '-') ? w.c_str() + 1 : w.c_str();
                unsigned long v = strtoul(num, &end, 0);
                if (*num == '\0' || *end != '\0') {
                    status = ZDB_ERR_GOPHER_SYNTAX;
                    return false;
                }
                if (w[0] == '+')
                    ptr += (uint32_t)v;
                else if (w[0] == '-')
                    ptr -= (uint32_t)v;
                else
                    ptr = (uint32_t)v;
                continue;
            }
            status = ZDB_ERR_GOPHER_SYNTAX;
            return false;
        }
        return true;
    }
};

}  // namespace

// Splits a program into words. Blanks are optional: the host's bindings
// strip them, so "0x10005c@" must read as "0x10005c @". A word ends where
// the next character cannot continue it: brackets and the one-character
// operators stand alone, "@" takes at most one size letter, and a number
// (with its sign) takes only the digits of its base.
static std::vector<std::string> gopherWords(const std::string &program)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    auto isSingle = [](char c) { return strchr("{}<>*!$", c) != nullptr && c != '\0'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [&](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    std::vector<std::string> words;
    size_t i = 0, n = program.size();
    while (i < n) {
        char c = program[i];
        size_t start = i;
        if (isBlank(c)) {
            i++;
            continue;
        }
        if (isSingle(c)) {
            i++;
        } else if (c == '@') {
            i++;
            if (i < n && isalpha((unsigned char)program[i]))
                i++;
        } else if (c == '+' || c == '-' || isDigit(c)) {
            if (c == '+' || c == '-')
                i++;
            if (i + 1 < n && program[i] == '0' && (program[i + 1] == 'x' || program[i + 1] == 'X')) {
                i += 2;
                while (i < n && isHex(program[i]))
                    i++;
            } else {
                while (i < n && isDigit(program[i]))
                    i++;
            }
        } else {
            // Not a word of the language: keep the whole run so that it is
            // refused as one word.
            while (i < n && !isBlank(program[i]) && !isSingle(program[i]) && program[i] != '@')
                i++;
        }
        words.push_back(program.substr(start, i - start));
    }
    return words;
}

uint32_t gopherEval(const std::string &program, uint32_t maxTape, std::vector<uint8_t> &tape)
{
    Gopher g{gopherWords(program), maxTape, tape};
    if (g.words.empty())
        return ZDB_ERR_GOPHER_SYNTAX;
    uint32_t ptr = 0;
    g.exec(0, g.words.size(), ptr);
    return g.status;
}

}  // namespace sim
