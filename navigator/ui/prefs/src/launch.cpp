/*
 * Turns command settings into argument lists for an editor, terminal, browser or make program, and
 * starts such lists as child processes. No shell is involved: words() does the only quote
 * handling, and each resulting word reaches the program as one argument. start() records every
 * child in a list shared with reap(), which collects the ended ones without waiting.
 */
#include "prefs/launch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace launch {

namespace {
constexpr const char kLineMarker[] = "%LINE";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void append(Words &to, const Words &from) { to.insert(to.end(), from.begin(), from.end()); }

// Children started earlier and not yet reaped.
std::vector<pid_t> &children()
{
    static std::vector<pid_t> list;
    return list;
}

bool executable(const std::string &path)
{
    // The regular-file test matters because a searchable directory passes access() with X_OK too.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}
}  // namespace

// Quotes group blanks and are dropped, and they may sit inside a word: vi "a b"c gives vi and a
// bc. An empty pair "" still yields an empty word, which is why in_word is tracked apart from the
// text. An unclosed quote runs to the end.
Words words(const std::string &text)
{
    Words out;
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (is_blank(c) && !quoted) {
            if (in_word)
                out.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        out.push_back(word);
    return out;
}

// Splits around the line marker: "xterm -e vi +%LINE -R" gives command "xterm", pre_line "-e vi +"
// and post_line " -R". Without a marker after the first unquoted blank, the whole setting is the
// command and both other parts stay empty.
EditorSetting parse_editor(const std::string &setting)
{
    EditorSetting e;
    size_t marker = setting.find(kLineMarker);
    // The program ends at the first blank outside quotes.
    size_t blank = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < setting.size() && blank == std::string::npos; ++i) {
        if (setting[i] == '"')
            quoted = !quoted;
        else if (is_blank(setting[i]) && !quoted)
            blank = i;
    }
    if (marker == std::string::npos || blank == std::string::npos || blank > marker) {
        e.command = setting;
        return e;
    }
    e.command = setting.substr(0, blank);
    e.pre_line = setting.substr(blank + 1, marker - blank - 1);
    e.post_line = setting.substr(marker + sizeof kLineMarker - 1);
    // Two empty parts mean "no line number" to editor_words, so "vi %LINE" needs these blanks to
    // have its line passed.
    if (e.pre_line.empty())
        e.pre_line = " ";
    if (e.post_line.empty())
        e.post_line = " ";
    return e;
}

Words editor_words(const EditorSetting &editor, const std::string &client, const char *file, int line)
{
    Words out;
    std::string pre = editor.pre_line, post = editor.post_line;
    if (editor.command.empty()) {
        out.push_back(client);
        pre = " ";
        post.clear();
    } else {
        out = words(editor.command);
    }
    if (file && line >= 0 && !(pre.empty() && post.empty()))
        append(out, words(pre + std::to_string(line) + post));
    // Added uncut, so a file name with blanks stays one argument.
    if (file)
        out.push_back(file);
    return out;
}

Words terminal_words(const std::string &terminal, const std::string &x_options, const std::string &params,
                     const Words &command)
{
    Words out{terminal};
    append(out, words(x_options));
    append(out, words(params));
    // Terminals such as xterm take everything after -e as the command, so it must follow all
    // options.
    out.push_back("-e");
    append(out, command);
    return out;
}

Words html_words(const std::string &browser, const std::string &home, const std::string &page)
{
    Words out{browser};
    if (browser.find("Mosaic") != std::string::npos) {
        out.push_back("-home");
        out.push_back(home);
    }
    out.push_back(page);
    return out;
}

Words make_words(const std::string &ksmake, const std::string &directory, const std::string &command)
{
    return {ksmake, directory, command};
}

bool on_path(const std::string &program)
{
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return executable(program);
    const char *path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    for (;;) {
        size_t colon = dirs.find(':', from);
        // An empty PATH entry stands for the current directory, as in "/bin::/usr/bin".
        std::string dir = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (executable((dir.empty() ? "." : dir) + "/" + program))
            return true;
        if (colon == std::string::npos)
            return false;
        from = colon + 1;
    }
}

size_t reap()
{
    auto &list = children();
    for (size_t i = 0; i < list.size();) {
        // WNOHANG makes waitpid return 0 for a child still running; after an erase the index
        // stays, since the next pid has moved into its place.
        if (waitpid(list[i], nullptr, WNOHANG) != 0)   // ended, or not ours any more
            list.erase(list.begin() + long(i));
        else
            ++i;
    }
    return list.size();
}

pid_t start(const Words &argv, std::string *error)
{
    reap();
    if (argv.empty() || argv[0].empty()) {
        if (error)
            *error = "no program to start";
        return -1;
    }
    // These pointers borrow argv's strings, and the list must end in a null pointer.
    std::vector<char *> args;
    for (const std::string &w : argv)
        args.push_back(const_cast<char *>(w.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so strerror gets rc and not errno.
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        if (error)
            *error = argv[0] + ": " + strerror(rc);
        return -1;
    }
    children().push_back(pid);
    return pid;
}

}  // namespace launch
