// The terminal pane: one child program on a pseudo-terminal shown in a
// Motif text widget with overstrike, carriage return, backspace and bell.
// What the user types goes to the child; the child's echo shows it.
#include "ui.h"
#include "uiparts.h"

extern "C" {
#include "dorn.h"
}

#include <X11/Xutil.h>
#include <Xm/Text.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

// Output travels from the pseudo-terminal through readCb to readOutput, which has paneText convert
// the bytes to what the widget can draw and showOutput apply them at the insertion cursor. Typing
// goes the other way: modifyVerifyCb refuses the edit and writes the text to the master side, so a
// typed letter appears when the child echoes it. The two flags in the connection record tell the
// program's own edits and cursor moves from the user's, and code here that changes the text must
// set them first. One connection is current at a time, and ttyConnectKeep must succeed before the
// callbacks, actions, ttySend or ttyDrain have any effect.
extern char **environ;
void uiTtyChildSet(pid_t pid);
void uiChildSignalInstall();

struct textProcessInfo {
    int master;
    int pid;
    // Nonzero while programReplace edits the text; modifyVerifyCb lets a change through only then.
    int programChange;
    // While zero, motionVerifyCb refuses every cursor move, so a click can't shift the place where
    // the next output lands.
    int allowMotion;
    XmTextPosition savedPosition;
    Widget text;
};

// The current connection, null until the first successful connect. The callbacks and actions reach
// it through infoOf, so they follow a new child on the same widget without being registered again.
static textProcessInfo *connection = nullptr;
static XtInputId readId = 0, exceptId = 0;
static long bytesRead = 0, nextUpdate = 256;

enum : char { CH_BEL = 7, CH_BS = 8, CH_LF = 10, CH_CR = 13 };

// Null for any widget but the connected pane, which turns callbacks and actions on other widgets
// into no-ops.
static textProcessInfo *infoOf(Widget w)
{
    if (!w || !connection || connection->text != w)
        return nullptr;
    return connection;
}

// ---- output --------------------------------------------------------------
static void programReplace(textProcessInfo *t, XmTextPosition from, XmTextPosition to,
                           const char *text)
{
    // Restored afterwards rather than cleared: showOutput calls this with motion already allowed
    // and still has to place the cursor itself at the end.
    int motion = t->allowMotion;
    t->programChange = 1;
    t->allowMotion = 1;   // the replacement moves the cursor
    XmTextReplace(t->text, from, to, const_cast<char *>(text));
    // modifyVerifyCb clears this too when it runs; clearing it here as well keeps a later
    // keystroke from passing as a program change.
    t->programChange = 0;
    t->allowMotion = motion;
}

static void showOutput(textProcessInfo *t, const char *buf, size_t n)
{
    Widget w = t->text;
    // Redisplay is held until the whole buffer is applied, so the intermediate edits don't
    // flicker. It must be matched by the enable at the end.
    XmTextDisableRedisplay(w);
    t->allowMotion = 1;
    XmTextPosition pos = XmTextGetInsertionPosition(w);
    size_t i = 0;
    while (i < n) {
        char c = buf[i];
        if (c == CH_BEL) {
            XBell(XtDisplay(w), 0);
            i++;
        } else if (c == CH_BS) {
            // Backspace only moves left; a child that wants the letter gone overwrites it with a
            // blank.
            if (pos > 0)
                pos--;
            i++;
        } else if (c == CH_LF) {
            // A newline goes to the end of the text, not to the cursor, so a line is never split:
            // "ab", return, "X", newline leaves "Xb" and a fresh line.
            pos = XmTextGetLastPosition(w);
            programReplace(t, pos, pos, "\n");
            pos = XmTextGetLastPosition(w);
            i++;
        } else if (c == CH_CR) {
            char *all = XmTextGetString(w);
            XmTextPosition p = pos;
            while (p > 0 && all[p - 1] != '\n')
                p--;
            XtFree(all);
            pos = p;
            i++;
        } else if (c == 0) {
            i++;
        } else {
            size_t j = i;
            while (j < n && buf[j] != CH_BEL && buf[j] != CH_BS && buf[j] != CH_LF &&
                   buf[j] != CH_CR && buf[j] != 0)
                j++;
            std::string run(buf + i, j - i);
            XmTextPosition last = XmTextGetLastPosition(w);
            XmTextPosition to = pos + XmTextPosition(run.size());
            // Overstrike replaces what is there and appends the rest. With pos 3, last 5 and four
            // ASCII letters, to is cut from 7 to 5: two letters are replaced and two added.
            if (to > last)
                to = last;
            programReplace(t, pos, to, run.c_str());
            pos += XmTextPosition(run.size());
            i = j;
        }
    }
    XmTextSetInsertionPosition(w, pos);
    XmTextShowPosition(w, pos);
    t->allowMotion = 0;
    XmTextEnableRedisplay(w);
}

// What the pane shows of the program's output. In a locale of multibyte
// letters (UTF-8) the text widget keeps a text only up to its first byte
// that is no letter there, so a program's Latin-1 output lost the rest of
// its line: such a byte shows as '?' (and the letters through a font set,
// below). In a locale of single-byte letters
// the widget takes every byte, but its fonts are Latin-1 ones: output in
// UTF-8 (gdb's, the program's) shows in its Latin-1 letters, '?' for a
// letter Latin-1 has not. A letter cut by the end of a read waits for the
// rest of it.
static std::string cutSequence;

// Bytes held back by the previous call are put in front of the new ones, so a letter split between
// two reads is decoded whole. Bytes below 0x80 pass unchanged, control characters included.
static std::string paneText(const char *buf, size_t n)
{
    std::string in = cutSequence + std::string(buf, n), out;
    cutSequence.clear();
    const auto *u = reinterpret_cast<const unsigned char *>(in.data());
    std::mbstate_t st{};
    for (size_t i = 0; i < in.size();) {
        size_t left = in.size() - i;
        if (u[i] < 0x80) {
            out += in[i++];
        } else if (MB_CUR_MAX > 1) {
            size_t len = std::mbrlen(in.data() + i, left, &st);
            if (len == size_t(-2)) {
                // The whole unfinished sequence is kept and decoded again from its first byte next
                // time, which is why the conversion state can be local to this call.
                cutSequence = in.substr(i);
                break;
            }
            if (len == size_t(-1) || len == 0) {
                // After an invalid sequence the conversion state is undefined, so it is reset
                // before going on at the next byte.
                st = std::mbstate_t();
                out += '?';
                i++;
            } else {
                out.append(in, i, len);
                i += len;
            }
        } else {
            unsigned cp = 0;
            int len = utf8Sequence(u + i, left, &cp);
            if (len == 0) {
                cutSequence = in.substr(i);
                break;
            }
            if (len < 0) {
                // Not UTF-8, so the byte is taken to be in the pane's own encoding already and
                // kept.
                out += in[i++];
            } else {
                // For example, the bytes C3 A9 give cp 0xE9 and become that one Latin-1 byte; the
                // euro sign, 0x20AC, becomes '?'.
                out += cp <= 0xff ? char(cp) : '?';
                i += size_t(len);
            }
        }
    }
    return out;
}

// Bytes that can be read without blocking; a failed ioctl counts as none.
static int waiting(int fd)
{
    int n = 0;
    if (ioctl(fd, FIONREAD, &n) != 0)
        return 0;
    return n;
}

// Reads at least once, so call it only when input is ready, or it blocks. It then goes on until
// nothing is waiting.
static void readOutput(textProcessInfo *t)
{
    do {
        char buf[255];
        ssize_t n = read(t->master, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or a read error means the child's side is closed; shutdown ends the tool and
        // does not return.
        if (n <= 0) {
            userInterface->shutdown(SHUTDOWN_SUBPROCESS, 0);
            return;
        }
        std::string shown = paneText(buf, size_t(n));
        showOutput(t, shown.data(), shown.size());
        bytesRead += n;
        // During long output the event loop gets no turn, so the pane is repainted here about
        // every 256 bytes. With full reads of 255, the total 255 is below 256, 510 repaints and
        // sets the next mark to 766, 765 waits and 1020 repaints.
        if (bytesRead >= nextUpdate) {
            nextUpdate = bytesRead + 256;
            XmUpdateDisplay(t->text);
        }
    } while (waiting(t->master) > 0);
}

static void readCb(XtPointer data, int *, XtInputId *)
{
    readOutput(static_cast<textProcessInfo *>(data));
}

static void exceptCb(XtPointer, int *, XtInputId *)
{
    userInterface->shutdown(SHUTDOWN_SUBPROCESS, 0);
}

// ---- input ----------------------------------------------------------------
static int writeAll(int fd, const char *s, size_t n)
{
    // write may take only part of the text, so the loop sends the remainder until all is out or an
    // error occurs.
    while (n > 0) {
        ssize_t k = write(fd, s, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return -1;
        s += k;
        n -= size_t(k);
    }
    return 0;
}

static void modifyVerifyCb(Widget w, XtPointer, XtPointer call)
{
    textProcessInfo *t = infoOf(w);
    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
    if (!t)
        return;
    if (!t->programChange) {
        // A deletion carries no text, so it is refused and nothing is sent.
        cb->doit = False;
        if (cb->text && cb->text->length > 0)
            writeAll(t->master, cb->text->ptr, size_t(cb->text->length));
    }
    t->programChange = 0;
}

static void motionVerifyCb(Widget w, XtPointer, XtPointer call)
{
    textProcessInfo *t = infoOf(w);
    auto *cb = static_cast<XmTextVerifyCallbackStruct *>(call);
    if (t && !t->allowMotion)
        cb->doit = False;
}

// ---- actions ----------------------------------------------------------------
static void sendCharAction(Widget w, XEvent *e, String *params, Cardinal *n)
{
    textProcessInfo *t = infoOf(w);
    if (!t)
        return;
    if (*n > 0) {
        // Base 0 accepts decimal, octal and hex in a translation table: "3", "03" and "0x3" all
        // send byte 3.
        char c = char(strtol(params[0], nullptr, 0));
        writeAll(t->master, &c, 1);
    } else if (e && (e->type == KeyPress || e->type == KeyRelease)) {
        char buf[256];
        KeySym ks;
        int len = XLookupString(&e->xkey, buf, sizeof buf, &ks, nullptr);
        if (len > 0)
            writeAll(t->master, buf, size_t(len));
    }
}

static void clearAllAction(Widget w, XEvent *, String *, Cardinal *)
{
    if (textProcessInfo *t = infoOf(w))
        programReplace(t, 0, XmTextGetLastPosition(w), "");
}

static void allowMotionAction(Widget w, XEvent *, String *, Cardinal *)
{
    if (textProcessInfo *t = infoOf(w))
        t->allowMotion = 1;
}

static void forbidMotionAction(Widget w, XEvent *, String *, Cardinal *)
{
    if (textProcessInfo *t = infoOf(w))
        t->allowMotion = 0;
}

static void savePositionAction(Widget w, XEvent *, String *, Cardinal *)
{
    if (textProcessInfo *t = infoOf(w))
        t->savedPosition = XmTextGetInsertionPosition(w);
}

static void restorePositionAction(Widget w, XEvent *, String *, Cardinal *)
{
    if (textProcessInfo *t = infoOf(w)) {
        // The cursor is moved under a temporary permission, so the action works whether or not
        // motion is currently allowed.
        int was = t->allowMotion;
        t->allowMotion = 1;
        XmTextSetInsertionPosition(w, t->savedPosition);
        t->allowMotion = was;
    }
}

static XtActionsRec ttyActions[] = {
    {(char *)"ttySendChar", sendCharAction},       {(char *)"ttyClearAll", clearAllAction},
    {(char *)"allow-motion", allowMotionAction},   {(char *)"forbid-motion", forbidMotionAction},
    {(char *)"save-position", savePositionAction}, {(char *)"restore-position", restorePositionAction},
};

void ttyInit(XtAppContext app) { XtAppAddActions(app, ttyActions, XtNumber(ttyActions)); }

// ---- connection ---------------------------------------------------------------
static void environmentForChildren()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Static because environ points into its storage from here on; it must not grow after the
    // assignment below.
    static std::vector<char *> env;
    for (char **e = environ; e && *e; e++)
        if (strncmp(*e, "TERM=", 5) != 0 && strncmp(*e, "TERMCAP=", 8) != 0 &&
            strncmp(*e, "LINES=", 6) != 0)
            env.push_back(xstrdup(*e));
    // The pane handles only a few control characters, so programs are told the terminal is a dumb
    // one.
    env.push_back(xstrdup("TERM=dumb"));
    env.push_back(nullptr);
    environ = env.data();
}

// Starts argv on a new pseudo-terminal in the tool's pane, passing the keep list on to
// ptyBindKeep. Returns 0, or -1 without a pane or child; pid may be null.
int ttyConnectKeep(int *pid, char **argv, const int *keep, int nKeep)
{
    Widget w = motifUserInterface.tty();
    if (!w)
        return -1;
    environmentForChildren();
    int master = -1;
    pid_t child = ptyBindKeep(argv, &master, keep, nKeep);
    // Failing before connection is assigned leaves an earlier connection current.
    if (child < 0)
        return -1;
    ptySetCanonical(master);
    ptySetEcho(master, 1);
    // Must be worked out before connection is replaced. Callbacks added twice would send each
    // typed text twice, and the second call would refuse the program's own edits, since the first
    // clears programChange.
    bool hadCallbacks = connection && connection->text == w;
    auto *t = new textProcessInfo{master, int(child), 0, 0, 0, w};
    connection = t;
    XtVaSetValues(w, XmNuserData, t, nullptr);
    if (!hadCallbacks) {
        // a tool that made its pane without the framework's helper
        textDrawsLocaleLetters(w);
        XtAddCallback(w, XmNmodifyVerifyCallback, modifyVerifyCb, nullptr);
        XtAddCallback(w, XmNmotionVerifyCallback, motionVerifyCb, nullptr);
    }
    XtAppContext app = motifUserInterface.appContext();
    readId = XtAppAddInput(app, master, (XtPointer)XtInputReadMask, readCb, t);
    exceptId = XtAppAddInput(app, master, (XtPointer)XtInputExceptMask, exceptCb, t);
    uiTtyChildSet(child);
    uiChildSignalInstall();
    if (pid)
        *pid = int(child);
    return 0;
}

int ttyConnect(int *pid, char **argv) { return ttyConnectKeep(pid, argv, nullptr, 0); }

// The text is not drawn here; it shows if the child echoes it. Returns -1 without a connection to
// the current pane or when the write fails.
int ttySend(const char *text)
{
    if (!motifUserInterface.tty() || !connection || connection->text != motifUserInterface.tty())
        return -1;
    return writeAll(connection->master, text, strlen(text));
}

// Shows pending output at once, without waiting for the event loop. The check for waiting bytes
// keeps the read from blocking; -1 means there was nothing to show.
int ttyDrain()
{
    if (!connection || waiting(connection->master) <= 0)
        return -1;
    readOutput(connection);
    return 0;
}
