// The target shell's line editor (see editor.h).  The terminal is in
// non-canonical mode without echo while it runs: the editor echoes and
// redraws the line itself.
#include "editor.h"

#include "shell.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kBell = 0x07;
constexpr int kEntryMax = 399;        // characters of one history entry
constexpr int kHistoryLineMax = 409;  // a longer history file line stops the loading
constexpr int kNameMax = 400;         // longer symbol names are not offered

// Characters that belong to a word for completion. Path and symbol punctuation counts, so
// "host/lib.o" is one word; blanks, quotes and parentheses end it.
bool wordChar(char c)
{
    return isalnum((unsigned char)c) || strchr("\\/._+:-", c) != nullptr;
}

// Gives one printable character per byte. redraw counts one column for each byte, so a tab or
// escape sent as it is would put the terminal's cursor out of step. The line itself keeps the real
// byte.
char shown(char c)
{
    return isalnum((unsigned char)c) || ispunct((unsigned char)c) || c == ' ' ? c : '?';
}

// Drops one trailing separator from HOME before joining: "/home/a/" and "/.zorvan" give
// "/home/a/.zorvan". An unset HOME gives an empty string, which load and led_history_save take as
// having no history file.
std::string homeFile(const char *rel)
{
    const char *home = dornGetEnv("HOME");
    if (home == nullptr)
        return "";
    std::string h = home;
    if (!h.empty() && (h.back() == '/' || h.back() == '\\'))
        h.pop_back();
    return h + rel;
}

}  // namespace

// One editor: its settings, its history and the line being read. readLine drives it: redraw shows
// the state, key waits for a byte, and pendingKey, commandKey or inputKey changes line and cursor.
// The handlers leave drawing the line to the next redraw, except after listings, where they call
// reprint.
struct LineEditor {
    int in = 0, out = 1;
    size_t histSize = 20;
    std::deque<std::string> history;   // oldest first
    long newest = 0;                   // entry number of the newest entry
    int pollSec = 0, pollUsec = 200000;
    LED_POLL poll = nullptr;
    // True while key waits for a byte, calls of poll included; led_reading hands it out.
    bool reading = false;
    int erase = 0x08, kill = 0x15, eof = 0x04;

    // the line being read
    std::string line, prev, undo, put;
    // line and cursor are the wanted state, prev and prevCursor what the terminal shows since the
    // last redraw. Editing code changes the first pair freely; the second may change only together
    // with what is on the screen.
    size_t cursor = 0, prevCursor = 0;
    size_t maxLen = tarlo::kLineMax - 1;
    bool command = false, replace = false, search = false;
    int count = 0;
    int pending = 0;                   // operator waiting for its key: f F t T r c d
    // The count is kept here because commandKey has already cleared count when the operator's
    // second key arrives.
    int pendingCount = 1;
    long histPos = -1;                 // index into history, -1 none
    std::string lastSearch;
    int searchDir = 0;                 // -1 older, +1 newer
    std::string searchText;

    void write(const std::string &s) { (void)!::write(out, s.data(), s.size()); }
    void bell() { write(std::string(1, kBell)); }

    // Sends just the difference between prev and line, using backspaces and overwriting. Example:
    // prev "ls -l" with its cursor at 5, line "ls" with cursor 2: two characters agree, so three
    // backspaces, three blanks over the old tail and three backspaces again.
    void redraw()
    {
        // Hides the descriptor of the same name inside this method; write still uses the member.
        std::string out;
        size_t common = 0;
        while (common < line.size() && common < prev.size() && line[common] == prev[common])
            common++;
        size_t at = prevCursor;
        if (at > common) {
            out.append(at - common, '\b');
            at = common;
        } else {
            // The cursor moves right by printing the unchanged characters again, so no terminal
            // control sequences are needed.
            for (; at < common; at++)
                out += shown(line[at]);
        }
        for (; at < line.size(); at++)
            out += shown(line[at]);
        size_t end = at;
        // Blanks wipe what a longer old line left behind. The terminal's cursor then stands at the
        // old length, which the last step back must count from.
        if (prev.size() > line.size()) {
            out.append(prev.size() - line.size(), ' ');
            end = prev.size();
        }
        if (end > cursor)
            out.append(end - cursor, '\b');
        write(out);
        prev = line;
        prevCursor = cursor;
    }
    // Prints the line again from scratch (after a listing).
    void reprint()
    {
        tarlo::prompt_print();
        // With prev empty, redraw takes the place behind the prompt as blank and sends the whole
        // line.
        prev.clear();
        prevCursor = 0;
        redraw();
    }

    // Keeps a single step: each call overwrites the copy before it. Call it before changing line;
    // the u command swaps the two.
    void save() { undo = line; }
    void toInput() { command = false; }
    void toCommand()
    {
        // In input mode the cursor stands between characters and may be behind the last one; in
        // command mode it stands on a character. Hence the step back: "abc" with cursor 3 goes to
        // 2, the "c".
        command = true;
        replace = false;
        if (cursor > 0)
            cursor--;
    }

    // ---- history ----
    void add(const std::string &l)
    {
        // Blank lines and a repeat of the newest entry are dropped before newest is advanced, so
        // the entry numbers have no gaps. An equal line further back doesn't count as a repeat.
        bool blank = l.find_first_not_of(" \t") == std::string::npos;
        if (blank || (!history.empty() && history.back() == l) || histSize == 0)
            return;
        history.push_back(l.substr(0, kEntryMax));
        while (history.size() > histSize)
            history.pop_front();
        newest++;
    }
    // Entries dropped from the front keep their numbers used up: with newest 25 and 20 entries
    // held, the oldest is 25 - 20 + 1 = 6.
    long oldestNumber() const { return newest - (long)history.size() + 1; }
    // `kept`: for the history file, bytes past ASCII (the letters of a
    // UTF-8 text) are written as they are, so the next run recalls the line
    // as it was typed; control characters would break the file's lines and
    // stay "?".
    void list(int fd, bool kept = false)
    {
        std::string s;
        long n = oldestNumber();
        for (const auto &e : history) {
            char num[32];
            snprintf(num, sizeof num, "%3ld  ", n++);
            s += num;
            for (char c : e)
                s += kept && (unsigned char)c >= 0x80 ? c : shown(c);
            s += '\n';
        }
        (void)!::write(fd, s.data(), s.size());
    }
    // Reads the format list writes, a number and the entry, and passes the entries through add.
    // The numbers in the file are skipped, so entries are counted afresh and the histSize limit
    // applies while loading.
    void load()
    {
        std::string path = homeFile("/.zorvan/shellHistory.dat");
        FILE *fp = path.empty() ? nullptr : fopen(path.c_str(), "r");
        if (fp == nullptr)
            return;
        std::string l;
        int c;
        bool stop = false;
        while (!stop && (c = fgetc(fp)) != EOF) {
            if (c != '\n') {
                l += (char)c;
                // A line list writes has at most 399 characters of entry behind a number field,
                // five wide up to number 999, so it stays below this limit.
                if (l.size() > (size_t)kHistoryLineMax)
                    stop = true;
                continue;
            }
            // Finds the entry behind the number. In "  7  ls -l" the number starts at 2, the
            // blanks at 3 and the entry at 5. A line with a number alone yields no entry.
            size_t i = l.find_first_not_of(" \t");
            if (i != std::string::npos) {
                i = l.find_first_of(" \t", i);            // the number
                i = i == std::string::npos ? l.size() : l.find_first_not_of(" \t", i);
                if (i != std::string::npos && i < l.size())
                    add(l.substr(i));
            }
            l.clear();
        }
        fclose(fp);
    }
    // Puts a history entry in place of the line; index must be valid. The replaced line goes to
    // undo, so u brings it back. Editing works on a copy and leaves the entry as it was.
    void show(long index)
    {
        save();
        histPos = index;
        line = history[(size_t)index];
        cursor = line.empty() ? 0 : line.size() - 1;
    }
    void older(int n)
    {
        if (history.empty()) {
            bell();
            return;
        }
        // Wraps from the oldest entry to the newest, and -1 also starts at the newest: with three
        // entries the positions run -1, 2, 1, 0, 2.
        for (int i = 0; i < n; i++)
            histPos = histPos <= 0 ? (long)history.size() - 1 : histPos - 1;
        show(histPos);
    }
    void newer(int n)
    {
        if (history.empty()) {
            bell();
            return;
        }
        // The mirror of older: both -1 and the newest entry lead to index 0, the oldest.
        for (int i = 0; i < n; i++)
            histPos = histPos < 0 || histPos >= (long)history.size() - 1 ? 0 : histPos + 1;
        show(histPos);
    }
    // Looks for an entry containing text, as a plain substring, stepping by dir with wrap-around.
    // The current entry is tried last. On failure line and histPos stay as they were.
    bool searchHistory(const std::string &text, int dir)
    {
        if (history.empty() || text.empty())
            return false;
        long n = (long)history.size();
        // The start lies just outside the history, so the first step lands on the newest entry
        // going back, or on the oldest going forward.
        long at = histPos < 0 ? (dir < 0 ? n : -1) : histPos;
        for (long k = 0; k < n; k++) {
            // Adding n before the second remainder keeps the index positive: with n 3, histPos 1
            // and dir -1 the tries are 0, 2, 1.
            at = ((at + dir) % n + n) % n;
            if (history[(size_t)at].find(text) != std::string::npos) {
                show(at);
                return true;
            }
        }
        return false;
    }

    // ---- movements ----
    static int kind(char c, bool big)
    {
        if (c == ' ' || c == '\t')
            return 0;
        // For W, E and B blanks alone divide words, so punctuation counts like letters.
        if (big)
            return 1;
        return isalnum((unsigned char)c) || c == '_' ? 1 : 2;
    }
    // Start of the next word: leaves the run of one kind, then skips blanks. In "foo(bar)" from 0
    // it gives 3, the "(", and then 4. With no further word it gives the line's length.
    size_t wordForward(size_t p, bool big) const
    {
        if (p >= line.size())
            return p;
        int k = kind(line[p], big);
        while (p < line.size() && k != 0 && kind(line[p], big) == k)
            p++;
        while (p < line.size() && kind(line[p], big) == 0)
            p++;
        return p;
    }
    // Last character of the next word end, stepping on first so that a repeat advances. In "ab cd"
    // from 1 it skips the blank at 2 and gives 4.
    size_t wordEnd(size_t p, bool big) const
    {
        if (p + 1 >= line.size())
            return p;
        p++;
        while (p < line.size() && kind(line[p], big) == 0)
            p++;
        int k = p < line.size() ? kind(line[p], big) : 0;
        while (p + 1 < line.size() && kind(line[p + 1], big) == k)
            p++;
        return p;
    }
    // Start of the word before p. In "ab cd" from 3 it steps over the blank to "b" and back to 0.
    size_t wordBack(size_t p, bool big) const
    {
        if (p == 0)
            return 0;
        p--;
        while (p > 0 && kind(line[p], big) == 0)
            p--;
        int k = kind(line[p], big);
        while (p > 0 && kind(line[p - 1], big) == k)
            p--;
        return p;
    }
    // Where a movement key takes the cursor; false when it is none.
    bool movement(int key, int n, size_t *to) const
    {
        // Works on a copy of the cursor, so the same code serves plain moves in commandKey and the
        // ranges of c and d in pendingKey.
        size_t p = cursor;
        switch (key) {
        // The comparison comes first because p is unsigned; a count larger than the position stops
        // at column 0.
        case 'h': case '\b': p = p >= (size_t)n ? p - n : 0; break;
        case 'l': case ' ': p = std::min(line.size(), p + n); break;
        case '0': p = 0; break;
        case '^': p = line.find_first_not_of(" \t"); if (p == std::string::npos) p = 0; break;
        // One past the last character, so that d and c take the last one too; for a plain move
        // clampCommand pulls the cursor back.
        case '$': p = line.empty() ? 0 : line.size(); break;
        case 'w': case 'W': for (int i = 0; i < n; i++) p = wordForward(p, key == 'W'); break;
        // wordEnd gives the last character itself, and the step beyond makes it the open end
        // deleteRange expects: "de" at the start of "ab cd" gets 2 and removes "ab".
        case 'e': case 'E': for (int i = 0; i < n; i++) p = wordEnd(p, key == 'E'); p++; break;
        case 'b': case 'B': for (int i = 0; i < n; i++) p = wordBack(p, key == 'B'); break;
        default: return false;
        }
        *to = std::min(p, line.size());
        return true;
    }
    void clampCommand()
    {
        if (command && !line.empty() && cursor >= line.size())
            cursor = line.size() - 1;
    }
    // Removes [a, b) and keeps the text in put for p and P. The ends may come in either order,
    // since a movement such as b or h lies before the cursor; the cursor lands at the lower one.
    void deleteRange(size_t a, size_t b)
    {
        if (a > b)
            std::swap(a, b);
        b = std::min(b, line.size());
        put = line.substr(a, b - a);
        line.erase(a, b - a);
        cursor = a;
    }
    // Inserts all of s or, when the line would pass maxLen, nothing.
    void insert(const std::string &s)
    {
        if (line.size() + s.size() > maxLen) {
            bell();
            return;
        }
        line.insert(cursor, s);
        cursor += s.size();
    }

    // ---- completion ----
    std::vector<std::string> symbols(const std::string &word)
    {
        // Without a connection there are no symbols to offer, and complete goes on with procedures
        // and files.
        std::vector<std::string> v;
        if (tarlo::sh.conn == nullptr)
            return v;
        // The expression lets leading underscores go untyped: "printf" also finds "_printf".
        std::string re = "^_*" + word;
        ZPX_SYM_LIST *l = zpxSymListGet(tarlo::sh.conn, re.c_str());
        if (l == nullptr)
            return v;
        for (ZPX_SYMBOL *s = l->pSymbol; s; s = s->next) {
            if (s->name == nullptr)
                continue;
            if (strlen(s->name) > (size_t)kNameMax) {
                write(std::string("\n") + s->name + ": Symbol name too long.\n");
                continue;
            }
            v.push_back(s->name);
        }
        // The names are copied into v by now, so the list can be released.
        zpxResultFree(tarlo::sh.conn, l);
        return v;
    }
    std::vector<std::string> procs(const std::string &word)
    {
        std::vector<std::string> v;
        std::string cmd = "procListGet ^" + word;
        if (tarlo::tclEvalTclMode(cmd.c_str()) != TCL_OK) {
            write(std::string(Tcl_GetStringResult(tarlo::sh.interp)) + "\n");
            return v;
        }
        std::string r = Tcl_GetStringResult(tarlo::sh.interp);
        // Splits the result at blanks. Runs of blanks give empty pieces, which are left out.
        size_t i = 0;
        while (i < r.size()) {
            size_t j = r.find(' ', i);
            if (j == std::string::npos)
                j = r.size();
            if (j > i)
                v.push_back(r.substr(i, j - i));
            i = j + 1;
        }
        return v;
    }
    // Longest prefix shared by all names; v must not be empty. "taskSpawn" and "taskSuspend" give
    // "taskS".
    static std::string common(const std::vector<std::string> &v)
    {
        std::string c = v[0];
        for (const auto &s : v) {
            size_t k = 0;
            while (k < c.size() && k < s.size() && c[k] == s[k])
                k++;
            c.resize(k);
        }
        return c;
    }
    void columns(const std::vector<std::string> &names)
    {
        struct winsize ws{};
        // When out is no terminal or reports no width, 80 columns are assumed.
        int width = ioctl(out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
        size_t longest = 0;
        for (const auto &n : names)
            longest = std::max(longest, n.size());
        std::string s;
        // Each cell needs two blanks of space. On 80 columns with a longest name of 12, 80 / 14
        // gives 5 columns of 16. The test also guarantees at least one column, so the second
        // division has no zero divisor.
        if ((size_t)width >= longest + 2) {
            size_t cols = width / (longest + 2);
            size_t cell = width / cols;
            for (size_t i = 0; i < names.size(); i++) {
                if (i % cols == 0)
                    s += '\n';
                s += names[i];
                s.append(cell > names[i].size() ? cell - names[i].size() : 0, ' ');
            }
        } else {
            for (const auto &n : names)
                s += "\n" + n;
        }
        write(s);
    }
    // Replaces [a, b) by text; the cursor goes behind the word and any
    // word characters and blanks that follow it.
    void replaceWord(size_t a, size_t b, const std::string &text)
    {
        if (line.size() - (b - a) + text.size() > maxLen) {
            bell();
            return;
        }
        save();
        line.replace(a, b - a, text);
        cursor = a + text.size();
        while (cursor < line.size() && (wordChar(line[cursor]) || line[cursor] == ' '))
            cursor++;
    }
    // Tab completes as far as it can, while the other two keys list the choices. Symbols and Tcl
    // procedures are tried first, and file names if neither has a match. Without a word at the
    // cursor, 0x04 asks for a synopsis and 0x17 for help.
    void complete(int key)
    {
        // The word is taken on both sides of the cursor, so completing in the middle of a name
        // replaces all of it.
        size_t a = cursor, b = cursor;
        while (a > 0 && wordChar(line[a - 1]))
            a--;
        while (b < line.size() && wordChar(line[b]))
            b++;
        std::string word = line.substr(a, b - a);
        if (word == "." || word == "..") {
            bell();
            return;
        }
        if (word.empty()) {
            if (key == '\t')
                bell();
            else if (key == 0x04)
                synopsis();
            else
                help();
            return;
        }
        std::vector<std::string> cands = symbols(word);
        for (auto &p : procs(word))
            cands.push_back(p);
        // A name can be both a symbol and a procedure. unique drops just neighbouring duplicates,
        // hence the sort, and the test for a single candidate relies on it.
        std::sort(cands.begin(), cands.end());
        cands.erase(std::unique(cands.begin(), cands.end()), cands.end());
        if (!cands.empty()) {
            if (cands.size() == 1)
                replaceWord(a, b, cands[0] + " ");
            else if (key == '\t')
                replaceWord(a, b, common(cands));
            else {
                columns(cands);
                write("\n");
                reprint();
            }
            return;
        }
        fileComplete(key);
    }
    void fileComplete(int key)
    {
        // File names have wider limits than symbols: the part starts after a blank, "<" or a
        // quote, so redirections and quoted paths work.
        size_t a = cursor;
        while (a > 0 && line[a - 1] != ' ' && line[a - 1] != '<' && line[a - 1] != '"')
            a--;
        size_t b = cursor;
        while (b < line.size() && line[b] != ' ')
            b++;
        // Matching uses the text before the cursor, but the replacement runs to b, so the rest of
        // the old name goes too.
        std::string part = line.substr(a, cursor - a);
        size_t slash = part.rfind('/');
        // For "/usr/lo" dir is "/usr", prefix "lo" and shownDir "/usr/". shownDir keeps the path
        // as typed, so a name without a slash doesn't gain "./".
        std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : part.substr(0, slash);
        std::string prefix = slash == std::string::npos ? part : part.substr(slash + 1);
        std::string shownDir = slash == std::string::npos ? "" : part.substr(0, slash + 1);
        DIR *d = opendir(dir.c_str());
        if (d == nullptr) {
            write("\n" + dir + ": Permission denied.\n");
            reprint();
            bell();
            return;
        }
        std::vector<std::string> names;
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..")
                continue;
            // An empty prefix, as after "src/", matches every entry.
            if (n.compare(0, prefix.size(), prefix) == 0)
                names.push_back(n);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        auto isDir = [&](const std::string &n) {
            struct stat st;
            // stat follows symbolic links, so a link to a directory also gets the slash.
            return stat((dir + "/" + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        };
        if (names.empty()) {
            bell();
        } else if (names.size() == 1) {
            // The slash after a directory lets the next Tab go on inside it.
            replaceWord(a, b, shownDir + names[0] + (isDir(names[0]) ? "/" : ""));
        } else if (key == '\t') {
            replaceWord(a, b, shownDir + common(names));
        } else {
            for (auto &n : names)
                if (isDir(n))
                    n += "/";
            columns(names);
            write("\n");
            reprint();
        }
    }
    // The routine a synopsis or help is asked for: the line's first word
    // (after the first "="), one leading "_" or "@" dropped.
    std::string routineName() const
    {
        // For "x = _open(3)" the text after "=" is searched, "_open" is cut out and "open"
        // returned. An empty result means that no name was found.
        std::string l = line;
        size_t eq = l.find('=');
        if (eq != std::string::npos)
            l = l.substr(eq + 1);
        size_t i = l.find_first_not_of(" \t");
        if (i == std::string::npos)
            return "";
        size_t j = i;
        while (j < l.size() && (isalnum((unsigned char)l[j]) || l[j] == '_' || l[j] == '@'))
            j++;
        std::string n = l.substr(i, j - i);
        if (!n.empty() && (n[0] == '_' || n[0] == '@'))
            n.erase(0, 1);
        return n;
    }
    // Asks for help on the routine, or for the general help when the line names none. An "@"
    // anywhere in the line adds the second argument.
    void help()
    {
        std::string n = routineName();
        std::string cmd = n.empty() ? "tarloHelp"
                        : line.find('@') != std::string::npos ? "tarloHelp " + n + " rovuzi"
                                                              : "tarloHelp " + n;
        tarlo::tclEvalTclMode(cmd.c_str());
    }
    // Prints the entry for the routine from the first synopsis file that has one, so the order of
    // files decides. An "@" in the line puts tarlo.syn last instead of first, and adds a check
    // that the target has the routine.
    void synopsis()
    {
        std::string n = routineName();
        const char *base = dornGetEnv("ZORVAN_BASE");
        std::string dir = std::string(base ? base : "") + "/host/resource/synopsis";
        DIR *d = opendir(dir.c_str());
        if (d == nullptr) {
            write("\n" + dir + ": Cannot open.\n");
            reprint();
            return;
        }
        bool at = line.find('@') != std::string::npos;
        std::vector<std::string> files;
        if (!at)
            files.push_back("tarlo.syn");
        while (struct dirent *e = readdir(d)) {
            std::string f = e->d_name;
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".syn") == 0 && f != "tarlo.syn")
                files.push_back(f);
        }
        closedir(d);
        if (at)
            files.push_back("tarlo.syn");
        std::string text;
        bool opened = true;
        for (const auto &f : files) {
            FILE *fp = fopen((dir + "/" + f).c_str(), "r");
            if (fp == nullptr) {
                opened = false;
                continue;
            }
            char buf[1024];
            bool in = false;
            while (fgets(buf, sizeof buf, fp) != nullptr) {
                std::string l = buf;
                if (!in) {
                    // An entry begins at a line that starts with the full name followed by "()" or
                    // a blank, so "open" doesn't match "opendir()". It ends before the next line
                    // containing "-----".
                    if (!n.empty() && l.compare(0, n.size(), n) == 0 &&
                        (l.compare(n.size(), 2, "()") == 0 || l[n.size()] == ' '))
                        in = true;
                    else
                        continue;
                } else if (l.find("-----") != std::string::npos) {
                    break;
                }
                text += l;
            }
            fclose(fp);
            if (!text.empty())
                break;
        }
        if (text.empty() || !opened) {
            // A file that can't be opened rings the bell even if another one had the entry; the
            // text is still shown in that case.
            bell();
            if (text.empty())
                return;
        }
        write("\n" + text);
        if (at) {
            // The "$" asks for the whole name, unlike the prefix search in symbols; leading
            // underscores stay optional.
            std::string re = "^_*" + n + "$";
            ZPX_SYM_LIST *l = tarlo::sh.conn ? zpxSymListGet(tarlo::sh.conn, re.c_str()) : nullptr;
            if (l == nullptr || l->pSymbol == nullptr)
                write("\nWarning: " + n + "() not configured on running target.\n");
            if (l)
                zpxResultFree(tarlo::sh.conn, l);
        }
        reprint();
    }

    // ---- keys ----
    // A key for a pending operator: true when it took the key.
    bool pendingKey(int key)
    {
        int op = pending;
        int n = pendingCount;
        // Cleared before the key is looked at, so a key that fails also ends the operator.
        pending = 0;
        if (op == 'f' || op == 't' || op == 'F' || op == 'T') {
            size_t p = cursor;
            for (int i = 0; i < n; i++) {
                size_t q = op == 'f' || op == 't' ? line.find((char)key, p + 1)
                                                  : (p == 0 ? std::string::npos
                                                            : line.rfind((char)key, p - 1));
                // The search runs on p, so when fewer than n matches exist the cursor stays where
                // it was.
                if (q == std::string::npos) {
                    bell();
                    return true;
                }
                p = q;
            }
            cursor = p;
            return true;
        }
        if (op == 'r') {
            if (key == 0x1b)
                return true;
            // All n characters must exist from the cursor on; nothing is replaced otherwise.
            if (cursor + n > line.size()) {
                bell();
                return true;
            }
            save();
            for (int i = 0; i < n; i++)
                line[cursor + i] = (char)key;
            return true;
        }
        if (op == 'c' || op == 'd') {
            save();
            // A doubled key, cc or dd, takes the whole line.
            if (key == op) {
                put = line;
                line.clear();
                cursor = 0;
            } else {
                if (op == 'c' && (key == 'w' || key == 'W'))
                    key = key == 'w' ? 'e' : 'E';   // as in vi: cw changes to the word's end
                size_t to;
                // The count has to come before the operator: in "3dw" it reaches here as n. A
                // digit from 1 to 9 after the operator is no movement and rings the bell.
                if (!movement(key, n, &to)) {
                    bell();
                    return true;
                }
                if (key == '$' || key == 'e' || key == 'E')
                    to = std::min(line.size(), std::max(to, cursor + 1));
                deleteRange(cursor, to);
            }
            if (op == 'c')
                toInput();
            clampCommand();
            return true;
        }
        return false;
    }

    // Command-mode key; answers 1 to accept the line, 0 to go on.
    int commandKey(int key)
    {
        if (key >= '1' && key <= '9') {
            count = count * 10 + (key - '0');
            return 0;
        }
        // A zero continues a count that has begun, as in "10k"; as the first key it is the
        // movement to column 0.
        if (key == '0' && count > 0) {
            count *= 10;
            return 0;
        }
        int n = count > 0 ? count : 1;
        bool counted = count > 0;
        count = 0;
        size_t to;
        // Done before the switch, so the configured erase character moves left like h.
        if (key == erase)
            key = 'h';
        if (key == kill) {
            save();
            line.clear();
            cursor = 0;
            toInput();
            return 0;
        }
        switch (key) {
        case '\n': case '\r':
            return 1;
        case 0x0c:
            write("\n");
            reprint();
            return 0;
        case 'f': case 't': case 'F': case 'T': case 'r': case 'c': case 'd':
            pending = key;
            pendingCount = n;
            return 0;
        case 'i': toInput(); return 0;
        case 'a': if (!line.empty()) cursor++; toInput(); return 0;
        case 'I': cursor = 0; toInput(); return 0;
        case 'A': cursor = line.size(); toInput(); return 0;
        case 'R': replace = true; toInput(); return 0;
        case 'x': case 'X': case 's':
            if (line.empty()) {
                bell();
                return 0;
            }
            save();
            if (key == 'X') {
                // X takes up to n characters before the cursor, stopping at column 0.
                size_t from = cursor >= (size_t)n ? cursor - n : 0;
                deleteRange(from, cursor);
            } else {
                deleteRange(cursor, std::min(line.size(), cursor + n));
            }
            if (key == 's')
                toInput();
            clampCommand();
            return 0;
        case 'S':
            save();
            put = line;
            line.clear();
            cursor = 0;
            toInput();
            return 0;
        case 'C': case 'D':
            save();
            // The cursor is now behind the last remaining character: right for C, which goes on
            // typing there, while D must step back onto it.
            deleteRange(cursor, line.size());
            if (key == 'C')
                toInput();
            else if (cursor > 0)
                cursor--;
            return 0;
        case 'p': case 'P': {
            // Tested before save, so a refused put leaves undo alone.
            if (line.size() + put.size() * n > maxLen) {
                bell();
                return 0;
            }
            save();
            // p puts the text behind the cursor's character, P before it. With "ac", cursor 0 and
            // "b" in put, p gives "abc" and the cursor ends on the "b".
            if (key == 'p' && !line.empty())
                cursor++;
            std::string s;
            for (int i = 0; i < n; i++)
                s += put;
            line.insert(std::min(cursor, line.size()), s);
            cursor += s.empty() ? 0 : s.size() - 1;
            clampCommand();
            return 0;
        }
        case '~':
            if (cursor < line.size()) {
                save();
                char &c = line[cursor];
                c = isupper((unsigned char)c) ? (char)tolower((unsigned char)c)
                                              : (char)toupper((unsigned char)c);
                if (cursor + 1 < line.size())
                    cursor++;
            }
            return 0;
        case 'u': case 'U':
            // A swap, so a second u brings the change back.
            std::swap(line, undo);
            cursor = std::min(cursor, line.size());
            clampCommand();
            return 0;
        case 'k': case '-': older(n); return 0;
        case 'j': case '+': newer(n); return 0;
        case 'G': {
            // Numbers are those that list prints. With entries 6 to 25 held, "10G" shows index 10
            // - 6 = 4, and a number outside that range rings the bell.
            long want = counted ? n : 1;
            if (want < oldestNumber() || want > newest || history.empty()) {
                bell();
                return 0;
            }
            show(want - oldestNumber());
            return 0;
        }
        case '/': case '?':
            save();
            search = true;
            searchDir = key == '/' ? -1 : 1;
            line = std::string(1, (char)key);
            cursor = 1;
            toInput();
            return 0;
        case 'n': case 'N':
            if (lastSearch.empty()) {
                bell();
                return 0;
            }
            if (key == 'N')
                searchDir = -searchDir;
            if (!searchHistory(lastSearch, searchDir))
                bell();
            return 0;
        }
        // Keys the switch doesn't handle are tried as movements; those left over ring the bell.
        if (movement(key, n, &to)) {
            cursor = to;
            clampCommand();
            return 0;
        }
        bell();
        return 0;
    }

    void runSearch()
    {
        // Cuts off the leading "/" or "?". With nothing behind it, the last search text is used
        // again.
        std::string text = line.size() > 1 ? line.substr(1) : lastSearch;
        search = false;
        line = undo;
        cursor = 0;
        command = true;
        lastSearch = text;
        if (!searchHistory(text, searchDir)) {
            bell();
            cursor = std::min(cursor, line.size());
        }
        clampCommand();
    }

    // Input-mode key; 1 accepts, -1 ends input, 0 goes on.
    int inputKey(int key)
    {
        // Comes before the switch because 0x04, the default end character, also asks for
        // completion elsewhere on the line.
        if (key == eof && cursor == 0 && !search)
            return -1;
        if (key == erase || key == 0x7f) {
            if (cursor > 0) {
                save();
                line.erase(cursor - 1, 1);
                cursor--;
            }
            if (search && line.empty()) {
                search = false;
                line = undo;
                cursor = 0;
            }
            return 0;
        }
        if (key == kill) {
            save();
            line.clear();
            cursor = 0;
            return 0;
        }
        switch (key) {
        case 0x04: case '\t': case 0x17:
            // A search text isn't completed; these keys are ignored there.
            if (!search)
                complete(key);
            return 0;
        case 0x18:
            if (tarlo::tclEvalTclMode("__reboot") != TCL_OK)
                write(std::string(Tcl_GetStringResult(tarlo::sh.interp)) + "\n");
            return 0;
        case '\n': case '\r':
            if (search) {
                runSearch();
                return 0;
            }
            return 1;
        case 0x1b:
            if (search) {
                runSearch();
                return 0;
            }
            // The first Escape in replace mode goes back to inserting, and the next one enters
            // command mode.
            if (replace) {
                replace = false;
                return 0;
            }
            toCommand();
            return 0;
        }
        save();
        // At the end of the line there is nothing left to overwrite, so replace mode goes on to
        // insert, where the length is checked.
        if (replace && cursor < line.size()) {
            line[cursor++] = (char)key;
            return 0;
        }
        insert(std::string(1, (char)key));
        return 0;
    }

    // Waits for one byte, polling; -1 at the end or on failure.
    int key()
    {
        for (;;) {
            // select changes the set and may change the time, so both are made anew for each wait.
            fd_set set;
            FD_ZERO(&set);
            FD_SET(in, &set);
            struct timeval tv = {pollSec, pollUsec};
            reading = true;
            int r = select(in + 1, &set, nullptr, nullptr, &tv);
            // Nothing typed in the interval: poll gets its turn, and the wait starts again.
            if (r == 0) {
                if (poll)
                    poll();
                continue;
            }
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                reading = false;
                dornLogErr("ledRead: - Select failed\n");
                return -1;
            }
            // Unsigned, so that a byte 0xff comes back as 255 and not as the -1 that means the
            // end.
            unsigned char c;
            ssize_t k = ::read(in, &c, 1);
            reading = false;
            if (k <= 0) {
                if (k < 0 && errno == EINTR)
                    continue;
                return -1;
            }
            return c;
        }
    }

    // Reads one line into buf and returns its length without the newline, or -1 when input ends;
    // buf is left unwritten then. len must be at least 1, for the terminator.
    int readLine(char *buf, int len)
    {
        line.clear();
        undo.clear();
        put.clear();
        prev.clear();
        cursor = prevCursor = 0;
        pending = 0;
        count = 0;
        command = replace = search = false;
        histPos = -1;
        // The limit leaves room for the terminator in both the caller's buffer and the shell's own
        // line limit.
        maxLen = len > 1 ? std::min<size_t>((size_t)len - 1, tarlo::kLineMax - 1) : 0;
        for (;;) {
            redraw();
            int k = key();
            if (k < 0)
                return -1;
            // A waiting operator sees the key first, so in "fx" the x is the character to find and
            // not a delete.
            if (pending && pendingKey(k)) {
                clampCommand();
                continue;
            }
            int r = command ? commandKey(k) : inputKey(k);
            if (r < 0)
                return -1;
            if (r > 0)
                break;
        }
        // Moves the terminal's cursor behind the text, so that the newline doesn't leave it in the
        // middle of the line.
        cursor = line.size();
        redraw();
        add(line);
        write("\n");
        // Recalled entries aren't checked against maxLen, so the copy is cut to the buffer here.
        size_t n = std::min(line.size(), (size_t)(len > 0 ? len - 1 : 0));
        memcpy(buf, line.data(), n);
        buf[n] = '\0';
        return (int)n;
    }
};

// The caller owns the editor and gives it back with led_close. Null means out of memory. A
// histSize of 0 or less selects 20 entries.
LineEditor *led_open(int inFd, int outFd, int histSize, int pollSec, int pollUsec, LED_POLL poll)
{
    auto *ed = new (std::nothrow) LineEditor;
    if (ed == nullptr)
        return nullptr;
    ed->in = inFd;
    ed->out = outFd;
    ed->histSize = histSize > 0 ? (size_t)histSize : 20;
    ed->pollSec = pollSec;
    ed->pollUsec = pollUsec;
    ed->poll = poll;
    // Comes after histSize is set, because add trims the history to it.
    ed->load();
    return ed;
}

int led_read(LineEditor *ed, char *buf, int len)
{
    return ed != nullptr ? ed->readLine(buf, len) : -1;
}

int led_control(LineEditor *ed, int inFd, int outFd, int histSize)
{
    if (ed == nullptr)
        return -1;
    if (inFd >= 0)
        ed->in = inFd;
    if (outFd >= 0)
        ed->out = outFd;
    // Zero lists the history, a positive value resizes it, and a negative one leaves it alone. The
    // descriptors likewise stay when negative.
    if (histSize == 0) {
        ed->list(ed->out);
    } else if (histSize > 0) {
        ed->histSize = (size_t)histSize;
        // The oldest entries go first; newest is unchanged, so the remaining ones keep their
        // numbers.
        while (ed->history.size() > ed->histSize)
            ed->history.pop_front();
    }
    return 0;
}

// Doesn't write the history; call led_history_save before it if the entries are to be kept.
void led_close(LineEditor *ed) { delete ed; }

void led_chars_set(LineEditor *ed, int erase, int kill, int eof)
{
    if (ed == nullptr)
        return;
    ed->erase = erase;
    ed->kill = kill;
    ed->eof = eof;
}

bool led_reading(const LineEditor *ed) { return ed != nullptr && ed->reading; }

void led_reprint(LineEditor *ed)
{
    if (ed != nullptr)
        ed->reprint();
}

// Reads raw bytes without editing or echo, up to a line end, which is stored as a newline. It
// stops early when no byte arrives within the poll interval, so a partial line or 0 can be
// returned. buf is terminated if len is at least 2.
int led_line_to_vio(LineEditor *ed, char *buf, int len)
{
    if (ed == nullptr || len < 2)
        return 0;
    int n = 0;
    // One byte of buf stays free for the terminator.
    int max = std::min(len - 1, tarlo::kLineMax);
    while (n < max) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(ed->in, &set);
        struct timeval tv = {ed->pollSec, ed->pollUsec};
        if (select(ed->in + 1, &set, nullptr, nullptr, &tv) <= 0)
            break;
        char c;
        if (::read(ed->in, &c, 1) != 1)
            break;
        if (c == '\n' || c == '\r') {
            buf[n++] = '\n';
            break;
        }
        buf[n++] = c;
    }
    buf[n] = '\0';
    return n;
}

void led_history_save(LineEditor *ed)
{
    // Standard input must be a terminal, so a shell fed from a script or pipe leaves the stored
    // history as it is.
    if (ed == nullptr || !isatty(0))
        return;
    std::string dir = homeFile("/.zorvan");
    if (dir.empty())
        return;
    // The result isn't tested: the directory usually exists, and if it can't be made the open
    // below fails and reports it.
    mkdir(dir.c_str(), 0777);
    std::string path = dir + "/shellHistory.dat";
    // The file is written from scratch each time, since list writes out the whole history.
    // O_NOFOLLOW makes the open fail if the file itself is a symbolic link.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        printf("Could not open %s to store shell history.\n", path.c_str());
        return;
    }
    ed->list(fd, true);
    close(fd);
}
