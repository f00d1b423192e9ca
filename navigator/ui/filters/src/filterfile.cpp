/*
 * Turns the text of a filter file into slots and back, and replaces files on disk. read() takes
 * out the comments, cuts the rest into blocks for read_block() and then marks the filters named on
 * the initial line; text_of() writes comments, initial line and filters in that order, so comments
 * from further down move to the top. Malformed text raises no error: what cannot be read is left
 * out or stays empty. Actions are kept without their ";", which split_actions() removes and
 * put_actions() adds.
 */
#include "navfilters/filterfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace filterfile {

namespace {

bool white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void put_actions(std::string &out, const std::vector<std::string> &actions)
{
    for (const std::string &a : actions)
        out += "\t" + a + ";\n";
}

// The filter of one "Filter ... }" block; a block without "(" leaves the
// slot empty.
Filter read_block(const std::string &block)
{
    // "Filter f1(a && (b)) {stop; returns: add f2;}" gives the name "f1", the expression "a &&
    // (b)", the entry action "stop" and the returns action "add f2".
    Filter f;
    size_t open = block.find('(');
    if (open == std::string::npos)
        return f;
    // The name follows the first blank after "Filter"; a block whose first
    // blank comes only after the "(" (a TAB after "Filter") takes what
    // stands between, leading white space dropped.
    const size_t after = 6;   // "Filter"
    size_t blank = block.find(' ', after);
    if (blank != std::string::npos && blank < open) {
        f.name = block.substr(blank + 1, open - blank - 1);
    } else {
        size_t from = after;
        while (from < open && white(block[from]))
            ++from;
        f.name = block.substr(from, open - from);
    }
    // The expression ends at the last ")" before the first "{": a
    // condition may hold parentheses of its own.
    size_t brace = block.find('{', open);
    // Without a "{" the limit is the last character, the "}" with which read() ends each block.
    size_t limit = brace == std::string::npos ? block.size() - 1 : brace;
    size_t close = limit > open ? block.rfind(')', limit - 1) : std::string::npos;
    // With no ")" after the "(", the expression runs up to the limit: "Filter a(x {" gives "x ".
    if (close == std::string::npos || close <= open)
        close = limit;
    f.expression = block.substr(open + 1, close - open - 1);
    if (brace == std::string::npos)
        return f;
    // The block ends at its closing "}".
    std::string actions = block.substr(brace + 1, block.size() - 1 - (brace + 1));
    size_t returns = actions.find("returns:");
    if (returns == std::string::npos) {
        f.entry = split_actions(actions);
    } else {
        f.entry = split_actions(actions.substr(0, returns));
        f.returns = split_actions(actions.substr(returns + std::strlen("returns:")));
    }
    return f;
}

// Splits the initial line's names at ",", up to the ";" that ends them.
bool initial_names(const std::string &text, size_t at, std::vector<std::string> *names)
{
    // Steps over the word and the one character after it. "initial a,b;" gives "a" and "b"; blanks
    // around a name are kept.
    size_t from = at + std::strlen("initial") + 1;
    if (from > text.size())
        return false;
    size_t end = text.find(';', from);
    if (end == std::string::npos)
        return false;   // no ";": the line names nothing
    std::string list = text.substr(from, end - from);
    size_t p = 0;
    for (;;) {
        size_t comma = list.find(',', p);
        names->push_back(list.substr(p, comma == std::string::npos ? std::string::npos : comma - p));
        if (comma == std::string::npos)
            break;
        p = comma + 1;
    }
    return true;
}

}  // namespace

std::string text_of(const File &file)
{
    std::string out;
    for (const std::string &c : file.comments)
        out += c + "\n";
    std::string initial;
    for (const Filter &f : file.slots)
        if (f.used() && f.initial)
            initial += f.name + ",";
    if (!initial.empty()) {
        // Each name was added with a comma, so the last one becomes the end mark: "a,b," turns
        // into "a,b;". The line break comes from the filter that follows.
        initial.back() = ';';
        out += "initial " + initial;
    }
    for (const Filter &f : file.slots) {
        if (!f.used())
            continue;
        out += "\n\nFilter " + f.name + "(" + f.expression + ")\n{\n";
        put_actions(out, f.entry);
        if (!f.returns.empty()) {
            out += "returns:\n";
            put_actions(out, f.returns);
        }
        out += "}\n";
    }
    return out;
}

// Counts each "{" that has a "}" after it, without nesting: "{a{b}" is one block, and an unclosed
// "{" adds nothing.
int brace_blocks(const std::string &text)
{
    int n = 0;
    size_t p = 0;
    for (;;) {
        size_t open = text.find('{', p);
        if (open == std::string::npos)
            return n;
        size_t close = text.find('}', open + 1);
        if (close == std::string::npos)
            return n;
        ++n;
        p = close;
    }
}

// Drops white space before each action and stops at an empty one or at text without a ";". "stop;
// add f2;" gives two actions, "stop;;exclude;" only "stop".
std::vector<std::string> split_actions(const std::string &text)
{
    std::vector<std::string> out;
    size_t p = 0;
    for (;;) {
        while (p < text.size() && white(text[p]))
            ++p;
        if (p >= text.size() || text[p] == ';')
            return out;
        size_t semi = text.find(';', p);
        if (semi == std::string::npos)
            return out;
        out.push_back(text.substr(p, semi - p));
        p = semi + 1;
    }
}

File read(const std::string &original)
{
    File file;
    std::string text = original;
    // Comment blocks come out first; the first "*/" ends one.
    size_t p = 0;
    for (;;) {
        size_t open = text.find("/*", p);
        if (open == std::string::npos)
            break;
        size_t close = text.find("*/", open + 2);
        if (close == std::string::npos)
            break;
        // The delimiters stay in the stored comment, so text_of() can write it out as it is. An
        // unclosed comment remains in the text.
        file.comments.push_back(text.substr(open, close + 2 - open));
        text.erase(open, close + 2 - open);
        p = open;
    }
    size_t initial = text.find("initial");
    // The filter blocks, each from "Filter" through the first "}".
    p = 0;
    // Filters beyond kSlots are ignored. A block without "(" still takes up a slot.
    for (int slot = 0; slot < kSlots; ++slot) {
        size_t start = text.find("Filter", p);
        if (start == std::string::npos)
            break;
        size_t end = text.find('}', start);
        if (end == std::string::npos)
            break;
        file.slots[slot] = read_block(text.substr(start, end + 1 - start));
        p = end;
    }
    std::vector<std::string> names;
    if (initial != std::string::npos && initial_names(text, initial, &names)) {
        for (size_t i = 0; i < names.size(); ++i) {
            // Unused slots have an empty name, so an empty entry would mark them as initial.
            if (names[i].empty())
                continue;
            bool last = i + 1 == names.size();
            for (Filter &f : file.slots)
                if (f.name == names[i]) {
                    f.initial = true;
                    if (last)
                        break;
                }
        }
    }
    return file;
}

// Looks for ".flt" anywhere in the name: "a" becomes "a.flt", but "a.flt.old" stays.
std::string completed_name(const std::string &name)
{
    return name.find(".flt") == std::string::npos ? name + ".flt" : name;
}

std::string joined(const std::string &directory, const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    if (directory.empty())
        return name;
    if (directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

// Both "a" and "/a" give an empty string; write_replacing() looks for the slash itself to tell
// them apart.
std::string directory_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string name_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns 0 or an errno value. The text goes to a temporary file that is renamed over the target
// at the end, so a failure before that leaves the old file whole.
int write_replacing(const std::string &path, const std::string &text)
{
    if (path.empty())
        return ENOENT;
    // Through a link to the file it names: the link stays a link.
    std::string target = path;
    struct stat st;
    bool existed = false;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved))
            target = resolved;
    }
    if (stat(target.c_str(), &st) == 0) {
        // The rename would put a plain file in the place of a device or pipe, so anything but a
        // regular file is refused.
        if (!S_ISREG(st.st_mode))
            return EISDIR;
        existed = true;
    }
    std::string dir = directory_of(target);
    // Same directory as the target, because rename() cannot cross file systems. "a.flt" leads to
    // "./.flt-XXXXXX", "/a.flt" to "/.flt-XXXXXX".
    std::string temp = (target.find('/') == std::string::npos ? std::string(".") : dir.empty() ? "" : dir) +
                       "/.flt-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return errno;
    mode_t mode;
    if (existed) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. mkstemp() makes the
        // file private; a mask of 022 gives 0644 here.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int err = 0;
    if (fchmod(fd, mode) != 0)
        err = errno;
    const char *b = text.data();
    size_t left = text.size();
    // write() may take only part of the text, so the loop goes on with the rest.
    while (!err && left > 0) {
        ssize_t n = ::write(fd, b, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        b += n;
        left -= size_t(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (!err && fsync(fd) != 0)
        err = errno;
    if (close(fd) != 0 && !err)
        err = errno;
    if (!err && rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    if (err)
        unlink(temp.c_str());
    return err;
}

// An empty file counts as read and gives an empty text; false means it could not be opened or the
// stream broke.
bool read_whole(const std::string &path, std::string *text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return !in.bad();
}

}  // namespace filterfile
