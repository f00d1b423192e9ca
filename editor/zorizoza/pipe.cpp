// The request pipe: $HOME/.rivuvPipe, a FIFO of this user through which the
// client zivovodoz asks for a file at a line, in blocks of 1024 bytes.
//
// The editor keeps the pipe for its whole life and reads it from the event
// loop. It opens the FIFO for reading and writing, so a writer that comes
// and goes never leaves it at end-of-file (which would make the loop spin),
// and it holds at most one block: a writer that stops in the middle of a
// block is dropped after a short wait, and one block is handled per turn of
// the loop, so no writer can stall the window.
#include "editor.h"
#include "request.h"

#include <navbase/fault.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rivuv {

namespace {

const char kSource[] = "kpipe";
// A block begun but not finished within this time is dropped.
const unsigned long kPartialMs = 2000;

char block[kRequestSize];
size_t have = 0;
XtInputId inputId = 0;
XtIntervalId partialTimer = 0;
bool handling = false;
dev_t pipeDev;
ino_t pipeIno;

void pipeInput(XtPointer, int *, XtInputId *);

void watch(bool on)
{
    if (on && !inputId && ed.pipeFD >= 0)
        inputId = XtAppAddInput(ed.app, ed.pipeFD, (XtPointer)XtInputReadMask, pipeInput, nullptr);
    else if (!on && inputId) {
        XtRemoveInput(inputId);
        inputId = 0;
    }
}

// True while the pipe's path still names the FIFO this editor opened.
bool stillOurs()
{
    struct stat st;
    return !ed.pipeloc.empty() && lstat(ed.pipeloc.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) &&
           st.st_dev == pipeDev && st.st_ino == pipeIno;
}

// Something left at the path by an editor that is gone: a FIFO of ours
// that nobody reads.
bool stalePipe(const std::string &path)
{
    int fd = openPipeForWrite(path);
    if (fd >= 0) {
        close(fd);
        return false;
    }
    return errno == ENXIO;
}

// A second editor started while one runs (by hand, or by a client that
// looked for the pipe before the first editor had made it) hands the file
// of its command line to the running one: the second of two files asked
// for in a row was lost, and the window showed the first.
bool handOver(const std::string &path)
{
    if (ed.filename.empty())
        return false;
    char request[kRequestSize];
    if (!buildRequest(fromThisFolder(ed.filename), *ed.gotoline ? ed.gotoline : "1", request))
        return false;
    int fd = openPipeForWrite(path);
    if (fd < 0)
        return false;
    bool sent = write(fd, request, sizeof request) == ssize_t(sizeof request);
    close(fd);
    if (sent)
        fprintf(stderr, "zorizoza: another editor is running; %s sent to it\n", ed.filename.c_str());
    return sent;
}

void closePipe()
{
    watch(false);
    if (ed.pipeFD >= 0)
        close(ed.pipeFD);
    ed.pipeFD = -1;
}

// A file asked for through the pipe is one the user wants to read now,
// most often after a click in the navigator, whose windows may well cover
// this one or have it put away as an icon: the window comes forward (a map
// takes it out of its icon, as the window manager conventions have it), or
// that click would seem to do nothing.
void bringForward()
{
    if (ed.shell && XtIsRealized(ed.shell))
        XMapRaised(XtDisplay(ed.shell), XtWindow(ed.shell));
}

// Handles one whole block: the file at the line, after the user answered
// the open warning when the text holds unsaved edits.
void handleRequest()
{
    std::string file, line;
    parseRequest(block, have, file, line);
    have = 0;
    handling = true;
    watch(false);
    ed.filename = file;
    snprintf(ed.gotoline, sizeof ed.gotoline, "%s", line.c_str());
    // Forward first: raised after the request, the window covered the
    // dialogs the request brings up (the open warning, the problem with
    // the file), and their modal grab left it deaf to every click.
    bringForward();
    if (!ed.fileSaved) {
        showDialog(ed.dlg.openWarning);
        ed.answer = 0;
        while (!ed.answer) {
            XEvent ev;
            XtAppNextEvent(ed.app, &ev);
            XtDispatchEvent(&ev);
            if (XtAppGetExitFlag(ed.app))
                break;
        }
        XtUnmanageChild(ed.dlg.openWarning);
        XtUnmanageChild(ed.dlg.open);
    }
    if (openAsTheFile(file))
        gotoString(ed.gotoline);
    handling = false;
    // Someone removed or replaced the pipe meanwhile: make a new one, and
    // go on without requests when that fails.
    if (!stillOurs()) {
        closePipe();
        openPipeForRead(false);
    }
    watch(true);
}

void partialTimeout(XtPointer, XtIntervalId *)
{
    partialTimer = 0;
    if (have > 0 && have < kRequestSize) {
        report_fault(kSource, __LINE__, "zorizoza: incomplete request of %zu bytes dropped", have);
        have = 0;
    }
}

void pipeInput(XtPointer, int *, XtInputId *)
{
    if (handling || ed.pipeFD < 0)
        return;
    ssize_t n = read(ed.pipeFD, block + have, kRequestSize - have);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return;
        report_fault(kSource, 64, "zorizoza: Error reading from PIPE");
        exit(1);
    }
    if (n == 0)
        return;
    have += size_t(n);
    if (partialTimer) {
        XtRemoveTimeOut(partialTimer);
        partialTimer = 0;
    }
    if (have == kRequestSize)
        handleRequest();
    else
        partialTimer = XtAppAddTimeOut(ed.app, kPartialMs, partialTimeout, nullptr);
}

}  // namespace

void openPipeForRead(bool atStart)
{
    auto fail = [&](int line, const char *msg, const char *detail) {
        report_fault(kSource, line, "%s", msg);
        fprintf(stderr, "%s%s%s\n", msg, detail ? ": " : "", detail ? detail : "");
        if (atStart)
            exit(1);
    };
    std::string path, err;
    if (!pipePath(path, err)) {
        fail(__LINE__, "zorizoza: Error creating PIPE", err.c_str());
        return;
    }
    ed.pipeloc = path;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        if (ownFifo(st) && stalePipe(path)) {
            unlink(path.c_str());
        } else if (atStart && ownFifo(st) && handOver(path)) {
            exit(1);
        } else {
            fail(153, "zorizoza: Error creating PIPE",
                 ownFifo(st) ? "another editor is running" : "the path is taken by something else");
            return;
        }
    }
    if (mkfifo(path.c_str(), 0600) != 0) {
        fail(159, "zorizoza: Error creating PIPE", strerror(errno));
        return;
    }
    struct stat made;
    if (lstat(path.c_str(), &made) != 0 || !ownFifo(made)) {
        fail(159, "zorizoza: Error creating PIPE", "the new pipe changed under us");
        return;
    }
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened;
    if (fd < 0 || fstat(fd, &opened) != 0 || !ownFifo(opened) || opened.st_dev != made.st_dev ||
        opened.st_ino != made.st_ino) {
        if (fd >= 0)
            close(fd);
        fail(181, "zorizoza: Unable to open pipe", fd < 0 ? strerror(errno) : "not the pipe just made");
        return;
    }
    ed.pipeFD = fd;
    pipeDev = opened.st_dev;
    pipeIno = opened.st_ino;
    have = 0;
    watch(true);
}

void removePipe()
{
    if (ed.pipeFD >= 0 && stillOurs())
        unlink(ed.pipeloc.c_str());
}

}  // namespace rivuv
