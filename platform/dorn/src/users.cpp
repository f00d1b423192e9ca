// Environment, users and the authorised-users list.
#include "internal.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Answers questions about the environment and the user database, and keeps the list of uids that
// may use the server. dornAuthorize builds a new list aside and puts it in force under usersMutex,
// which dornUserIsAuthorized also takes, so a check sees either the old list or the new one. The
// expansion functions build their result in a string and hand it over through copyOut, so a result
// that does not fit is refused rather than cut short.
std::mutex usersMutex;
bool restricted = false;   // false: everybody may use the server
std::set<uid_t> allowed;

// Copies s into out (size bytes); false when it does not fit.
bool copyOut(const std::string &s, char *out, int size)
{
    if (!out || size <= 0)
        return false;
    // One byte is kept for the terminator: with size 4, "abc" fits, while "abc!" fails and leaves
    // an empty string.
    if (s.size() > size_t(size - 1)) {
        out[0] = '\0';
        return false;
    }
    memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

// Looks a user up by name or by uid; answers false when there is none.
bool lookUp(const char *name, uid_t uid, struct passwd *pw, std::vector<char> &buf)
{
    struct passwd *res = nullptr;
    // The strings in pw point into buf, so the caller must keep buf alive while it uses pw. ERANGE
    // means the entry did not fit, and the buffer doubles until it does.
    for (buf.resize(1024);; buf.resize(buf.size() * 2)) {
        int rc = name ? getpwnam_r(name, pw, buf.data(), buf.size(), &res)
                      : getpwuid_r(uid, pw, buf.data(), buf.size(), &res);
        if (rc != ERANGE)
            return rc == 0 && res != nullptr;
    }
}

bool isNameChar(char c, bool first)
{
    // The cast matters because the ctype functions are undefined for negative char values other
    // than EOF.
    return c == '_' || isalpha((unsigned char)c) || (!first && isdigit((unsigned char)c));
}

}  // namespace

extern "C" {

const char *dornGetEnv(const char *name)
{
    return name ? getenv(name) : nullptr;
}

uid_t dornGetUid(void)
{
    return getuid();
}

const char *dornGetUserName(void)
{
    static std::once_flag once;
    static std::string name;
    // Runs once even with concurrent first callers; name is not changed afterwards, so the
    // returned pointer stays valid.
    std::call_once(once, [] {
        struct passwd pw;
        std::vector<char> buf;
        if (lookUp(nullptr, getuid(), &pw, buf))
            name = pw.pw_name;
        else if (const char *u = getenv("USER"))
            name = u;
        else
            name = std::to_string(getuid());
    });
    return name.c_str();
}

int dornAuthorize(const char *usersFile)
{
    std::set<uid_t> uids;
    if (usersFile) {
        std::ifstream in(usersFile);
        if (!in) {
            dornLogErr("cannot read the users file %s: %s\n", usersFile, strerror(errno));
            return -1;
        }
        std::string line;
        for (int lineNo = 1; std::getline(in, line); lineNo++) {
            size_t hash = line.find('#');
            if (hash != std::string::npos)
                line.erase(hash);
            size_t b = line.find_first_not_of(" \t\r");
            if (b == std::string::npos)
                continue;
            // With "  1  " left after the comment is cut, b is 2 and the last non-blank is at 2,
            // so the length is 2 + 1 - 2 = 1. Blanks inside the word are kept.
            std::string word = line.substr(b, line.find_last_not_of(" \t\r") + 1 - b);
            struct passwd pw;
            std::vector<char> buf;
            char *end = nullptr;
            unsigned long n = strtoul(word.c_str(), &end, 10);
            // The digit test keeps out the signs that strtoul accepts, and the end test sends a
            // word such as "1abc" on to the name lookup.
            if (isdigit((unsigned char)word[0]) && *end == '\0' && n <= 0xfffffffeUL) {
                uids.insert(uid_t(n));
            } else if (lookUp(word.c_str(), 0, &pw, buf)) {
                uids.insert(pw.pw_uid);
            } else {
                // An unknown name is refused rather than skipped: the list
                // is an access rule, and a typing error must not pass quietly.
                dornLogErr("%s:%d: unknown user \"%s\"\n", usersFile, lineNo, word.c_str());
                errno = EINVAL;
                return -1;
            }
        }
    }
    // Locked after the file has been read, so checks do not wait for file or user lookups.
    std::lock_guard<std::mutex> lock(usersMutex);
    // A null path opens the server to everybody, whereas a file without entries restricts it to
    // nobody.
    restricted = usersFile != nullptr;
    // The old set now sits in uids, which is destroyed after the lock because it was declared
    // before it.
    allowed.swap(uids);
    return 0;
}

int dornUserIsAuthorized(uid_t uid)
{
    std::lock_guard<std::mutex> lock(usersMutex);
    return !restricted || allowed.count(uid) != 0;
}

int dornExpandVars(const char *in, char *out, int size)
{
    if (!in || !out || size <= 0)
        return 0;
    std::string res;
    for (const char *p = in; *p;) {
        if (*p != '$') {
            res += *p++;
            continue;
        }
        const char *start = p + 1;
        bool braced = *start == '{';
        if (braced)
            start++;
        const char *e = start;
        while (isNameChar(*e, e == start))
            e++;
        // No name follows, as in "$5" or a final "$", since a digit cannot start one.
        if (e == start && !braced) {
            res += *p++;   // a lone '$' stands for itself
            continue;
        }
        // A missing closing brace, an empty "${}" or a character that cannot be in a name fails
        // the whole expansion.
        if (braced && (*e != '}' || e == start)) {
            out[0] = '\0';
            return 0;
        }
        std::string name(start, e);
        const char *value = getenv(name.c_str());
        if (!value) {
            out[0] = '\0';
            return 0;
        }
        // The value goes in as it is: a '$' inside it is not expanded again. A variable that is
        // set but empty adds nothing.
        res += value;
        p = braced ? e + 1 : e;
    }
    return copyOut(res, out, size) ? 1 : 0;
}

int dornExpandTilde(const char *user, char *out, int size)
{
    if (!out || size <= 0)
        return 0;
    out[0] = '\0';
    // Makes "~root" and "root" equivalent, and "~" the same as an empty or null user.
    if (user && *user == '~')
        user++;
    struct passwd pw;
    std::vector<char> buf;
    if (!user || !*user) {
        // An unset or empty HOME falls back to the user database.
        if (const char *home = getenv("HOME"); home && *home)
            return copyOut(home, out, size) ? 1 : 0;
        if (!lookUp(nullptr, getuid(), &pw, buf))
            return 0;
    } else if (!lookUp(user, 0, &pw, buf)) {
        return 0;
    }
    return copyOut(pw.pw_dir, out, size) ? 1 : 0;
}

}  // extern "C"
