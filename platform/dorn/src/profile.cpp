// Profile files: "[section]" lines and "key = value" lines; lines starting
// with ';' or '#' are comments. Section and key names match without regard
// to case, as users of such files expect; the first matching key wins.
#include "internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>

namespace {

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") + 1 - b);
}

// Finds the value of key in section; false when the file, section or key is missing.
bool lookUp(const char *section, const char *key, const char *file, std::string &value)
{
    if (!section || !key || !file)
        return false;
    std::ifstream in(file);
    if (!in)
        return false;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            inSection = close != std::string::npos
                && strcasecmp(trim(line.substr(1, close - 1)).c_str(), section) == 0;
            continue;
        }
        size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos)
            continue;
        if (strcasecmp(trim(line.substr(0, eq)).c_str(), key) == 0) {
            value = trim(line.substr(eq + 1));
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" {

int GetPrivateProfileString(const char *section, const char *key, const char *def,
                            char *buf, int size, const char *file)
{
    if (!buf || size <= 0)
        return 0;
    std::string value;
    if (!lookUp(section, key, file, value))
        value = def ? def : "";
    // A value that does not fit is cut at size-1 characters, which tells
    // the caller that it did not fit.
    size_t n = value.size() < size_t(size - 1) ? value.size() : size_t(size - 1);
    memcpy(buf, value.data(), n);
    buf[n] = '\0';
    return int(n);
}

int GetPrivateProfileInt(const char *section, const char *key, int def, const char *file)
{
    std::string value;
    if (!lookUp(section, key, file, value) || value.empty())
        return def;
    char *end = nullptr;
    errno = 0;
    long v = strtol(value.c_str(), &end, 0);
    // A value that is not a number gives the default rather than a made-up 0.
    if (errno != 0 || *end != '\0' || v < -2147483648L || v > 2147483647L)
        return def;
    return int(v);
}

}  // extern "C"
