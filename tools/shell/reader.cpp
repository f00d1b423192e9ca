// The shell's reader: the prompt, one line at a time from the terminal
// (through the line editor) or from a script, and the execution of a line
// with the input and output redirections at its end.  A bare input
// redirection runs the file as a nested script; nesting is bounded, so a
// script that reads itself stops with an error.
#include "editor.h"
#include "shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace tarlo {
namespace {

constexpr int kPromptMax = 80;
constexpr int kNestingMax = 16;

char cPrompt[kPromptMax] = "-> ";
char curPrompt[kPromptMax + 1] = "-> ";
int commandNumber = 1;
int nesting = 0;
int pollSecs = 0, pollUsecs = 200000;
PollRoutine pollRtn = nullptr;

// A redirection at the end of the line: the operator's position and the
// file name; false when the line does not end in one.
bool takeRedirection(char *line, char *op, std::string *file)
{
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t'))
        line[--n] = '\0';
    if (n == 0)
        return false;
    size_t start = n;
    while (start > 0 && line[start - 1] != ' ' && line[start - 1] != '\t' &&
           line[start - 1] != '<' && line[start - 1] != '>') {
        char c = line[start - 1];
        if (c == ')' || c == ';' || c == '"')
            return false;
        start--;
    }
    if (start == n)
        return false;
    size_t k = start;
    while (k > 0 && (line[k - 1] == ' ' || line[k - 1] == '\t'))
        k--;
    if (k == 0 || (line[k - 1] != '<' && line[k - 1] != '>'))
        return false;
    char o = line[k - 1];
    if (k >= 2 && line[k - 2] == o)
        return false;   // ">>" and "<<" are operators of the expression
    *op = o;
    file->assign(line + start, n - start);
    line[k - 1] = '\0';
    return true;
}

// After a script line that filled the line buffer: reads the rest of that
// line and answers whether there was any. A longer line is refused whole:
// read on as lines of their own, its pieces would each run ("x = 1 + ..."
// cut in two assigns part of the value, then runs the rest).
bool restOfLineSkipped()
{
    char rest[64];
    bool more = false;
    int m;
    while ((m = dornReadLine(0, rest, sizeof rest)) == (int)sizeof rest - 1)
        more = true;
    return more || m > 0;
}

// Reads lines (from the terminal or standard input) and executes them.
int readLoop(int isTerminal)
{
    char line[kLineMax + 1];
    for (;;) {
        int n;
        if (isTerminal && sh.editor != nullptr) {
            prompt_print();
            n = led_read(sh.editor, line, sizeof line);
        } else if (isTerminal) {
            prompt_print();
            n = scanf("%400s", line) == 1 ? (int)strlen(line) : -1;
        } else {
            n = dornReadLine(0, line, sizeof line);
            bool tooLong = n == (int)sizeof line - 1 && restOfLineSkipped();
            if (n >= 0 && !sh.quiet) {
                printf("%s\n", line);
                interpreter_stdout_flush();
            }
            if (tooLong) {
                interpreter_line_too_long();
                return -1;
            }
        }
        if (n < 0)
            return 0;
        char *p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == '\0' || *p == '#')
            continue;
        size_t len = strlen(p);
        while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\t'))
            p[--len] = '\0';
        if (len == 0)
            continue;
        if (isTerminal)
            commandNumber++;
        if (shell_execute(p) != 0 && !isTerminal)
            return -1;
    }
}

void editorOpen()
{
    if (sh.editor != nullptr)
        return;
    sh.editor = led_open(0, 1, 20, pollSecs, pollUsecs, pollRtn);
    if (sh.editor == nullptr)
        dornLogErr("Unable to install Line EDitor interface\n");
}

}  // namespace

void prompt_set(const char *text)
{
    snprintf(curPrompt, sizeof curPrompt, "%s", text ? text : "");
}

void c_prompt_set(const char *text)
{
    snprintf(cPrompt, sizeof cPrompt, "%s", text ? text : "");
}

const char *c_prompt_get(void) { return cPrompt; }
const char *prompt_get(void) { return curPrompt; }

void prompt_print(void)
{
    std::string out;
    for (int i = 0; i < kPromptMax && curPrompt[i]; i++) {
        if (curPrompt[i] == '!')
            out += std::to_string(commandNumber);
        else
            out += curPrompt[i];
    }
    fputs(out.c_str(), stdout);
    interpreter_stdout_flush();
}

int shell_execute(char *line)
{
    char buf[kLineMax + 64];
    snprintf(buf, sizeof buf, "%s", line);
    if (sh.hooksInstalled)
        preFilter(buf, sizeof buf);
    if (buf[0] == '\0')
        return 0;
    int inFd = -1, outFd = -1;
    int status = 0;
    for (int i = 0; i < 2 && status == 0; i++) {
        char op;
        std::string file;
        if (!takeRedirection(buf, &op, &file))
            break;
        if ((op == '>' && outFd >= 0) || (op == '<' && inFd >= 0)) {
            printf(op == '>' ? "ambiguous output redirect.\n" : "ambiguous input redirect.\n");
            status = -1;
            break;
        }
        int fd = op == '>' ? open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                           : open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            int e = errno;
            printf(op == '>' ? "can't create output '%s'\n" : "can't open input '%s'\n",
                   file.c_str());
            // The number alone makes the user look it up: the system's
            // words for it follow.
            printf("  errno = %#x\n", e);
            printf("  %s\n", strerror(e));
            status = -1;
            break;
        }
        pathFdBind(fd, file.c_str());
        (op == '>' ? outFd : inFd) = fd;
    }
    // While an input redirection is open the line does not read the terminal.
    int wasTerminal = sh.isTerminal;
    if (inFd >= 0)
        sh.isTerminal = 0;
    if (status == 0) {
        char *p = buf;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p != '\0') {
            status = sh.hooksInstalled ? lineHandler(buf, inFd, outFd)
                                       : (interpreter_eval_line(buf, inFd, outFd, -1, nullptr) != 0 ? -1 : 0);
        } else if (inFd >= 0) {
            if (nesting >= kNestingMax) {
                printf("input redirections nested too deeply.\n");
                status = -1;
            } else {
                interpreter_stdout_flush();
                int savedIn = dornStdFdRebind(0, inFd);
                int savedOut = outFd >= 0 ? dornStdFdRebind(1, outFd) : -1;
                nesting++;
                status = readLoop(0);
                nesting--;
                interpreter_stdout_flush();
                if (savedOut >= 0)
                    dornStdFdRestore(1, savedOut);
                if (savedIn >= 0)
                    dornStdFdRestore(0, savedIn);
            }
        }
    }
    sh.isTerminal = wasTerminal;
    if (inFd >= 0) {
        pathFdBind(inFd, nullptr);
        close(inFd);
    }
    if (outFd >= 0) {
        pathFdBind(outFd, nullptr);
        if (close(outFd) != 0)
            dornLogErr("shell: can't close redirected output.\n");
    }
    return status;
}

int shell_run(int isTerminal, const char *prompt, int pollSec, int pollUsec, PollRoutine poll)
{
    pollSecs = pollSec;
    pollUsecs = pollUsec;
    pollRtn = poll;
    if (isTerminal) {
        TTY_MODE m;
        struct termios t;
        if (ttyModeGet(0, &m) != 0) {
            dornLogErr("shell: ttyModeGet error.\n");
        } else {
            memcpy(&t, m.saved, sizeof t);
            editorOpen();
            led_chars_set(sh.editor, t.c_cc[VERASE], t.c_cc[VKILL], t.c_cc[VEOF]);
            t.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
            t.c_cc[VMIN] = 1;
            t.c_cc[VTIME] = 0;
            t.c_cc[VQUIT] = 0x18;
            memcpy(m.saved, &t, sizeof t);
            if (ttyModeSet(0, &m) != 0)
                dornLogErr("shell: ttyModeSet error\n");
        }
    }
    if (isTerminal)
        editorOpen();
    if (prompt != nullptr)
        prompt_set(prompt);
    return readLoop(isTerminal);
}

}  // namespace tarlo
