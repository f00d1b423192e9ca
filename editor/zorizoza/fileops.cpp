// Opening, including, starting, saving and closing files, and what the
// File menu's dialogs and "Save Changes?" warnings decide.
#include "editor.h"

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace rivuv {

namespace {

// The editing controls that follow whether a file is open.
void editingControls(bool on, bool withClear)
{
    MenuItems &m = ed.mi;
    for (Widget w : {ed.text, m.cut, m.copy, m.paste, m.find, m.gotoLine, m.close, m.include})
        setSensitive(w, on);
    if (withClear)
        setSensitive(m.clear, on);
}

// Replaces the whole text; the program's own replacements are not edits.
void setWholeText(const std::string &s)
{
    ed.noUndo = true;
    std::string copy = s;
    XmTextSetString(ed.text, copy.data());
    forgetTextPlaces();
    ed.noUndo = false;
}

void startLines()
{
    ed.lines = 1;
    showLine(1);
}

// Line ends: a CR LF pair becomes one line end, a lone CR a line end.
std::string unixLineEnds(const std::string &in)
{
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] == '\r') {
            out += '\n';
            if (i + 1 < in.size() && in[i + 1] == '\n')
                i++;
        } else {
            out += in[i];
        }
    }
    return out;
}

bool readAll(int fd, std::string &out)
{
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buf, size_t(n));
    }
}

bool writeAll(int fd, const std::string &s)
{
    const char *p = s.data();
    size_t left = s.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

std::string dirOf(const std::string &path)
{
    size_t s = path.rfind('/');
    return s == std::string::npos ? "" : path.substr(0, s + 1);
}

// `path` broken into lines after its slashes, none longer than `width`
// characters, the first line holding `first` characters before it; a name
// longer than a whole line is cut where the line ends. A message box is as
// wide as its longest line: a file deep below a long folder name, or one
// long name, made one wider than the screen, with its buttons out of the
// user's reach.
std::string foldPath(const std::string &path, size_t first, size_t width = 64)
{
    std::string out;
    size_t line = first;
    for (size_t at = 0; at < path.size();) {
        size_t slash = path.find('/', at);
        size_t end = slash == std::string::npos ? path.size() : slash + 1;
        if (line > 0 && line + (end - at) > width) {
            out += '\n';
            line = 0;
        }
        // Here the line is empty or the name fits on it.
        while (end - at > width - line) {
            out.append(path, at, width - line);
            out += '\n';
            at += width - line;
            line = 0;
        }
        out.append(path, at, end - at);
        line += end - at;
        at = end;
    }
    return out;
}

std::string selectedName(XtPointer cbs)
{
    auto *fs = static_cast<XmFileSelectionBoxCallbackStruct *>(cbs);
    char *s = nullptr;
    if (fs && fs->value)
        XmStringGetLtoR(fs->value, (char *)XmFONTLIST_DEFAULT_TAG, &s);
    std::string r = s ? s : "";
    XtFree(s);
    return r;
}

bool modified() { return !ed.fileSaved; }

// Notes what the file at `target` is now on disk.
void remember(const std::string &target, const struct stat &st)
{
    ed.disk.known = true;
    ed.disk.path = target;
    ed.disk.dev = st.st_dev;
    ed.disk.ino = st.st_ino;
    ed.disk.size = st.st_size;
    ed.disk.mtime = st.st_mtim;
}

// True when the path the next save writes, `target` (the file `thefile`
// names now, through its links), is no longer the file this editor read or
// last wrote: a link that names another file now, a file replaced or
// removed, or one another program changed (its size or time).
bool changedOnDisk(const std::string &target)
{
    if (!ed.disk.known)
        return false;
    struct stat st;
    if (ed.disk.path != target || stat(target.c_str(), &st) != 0)
        return true;
    return st.st_dev != ed.disk.dev || st.st_ino != ed.disk.ino || st.st_size != ed.disk.size ||
           st.st_mtim.tv_sec != ed.disk.mtime.tv_sec || st.st_mtim.tv_nsec != ed.disk.mtime.tv_nsec;
}

void askOverwriteChanged(const std::string &file)
{
    std::string msg = "The file " + foldPath(file, 9) +
                      " was changed on disk\nsince it was opened or saved here.\n\nOverwrite it?";
    XmString s = xms(msg.c_str());
    XtVaSetValues(ed.dlg.changed, XmNmessageString, s, NULL);
    XmStringFree(s);
    showStatus("   \aWarning: %s changed on disk, text not saved.", file.c_str());
    showDialog(ed.dlg.changed);
}

// The folders a recovery file may go to, in order: beside `file`, HOME,
// then the temporary directory.
std::vector<std::string> recoveryDirs(const std::string &file)
{
    std::vector<std::string> dirs;
    if (!file.empty())
        dirs.push_back(dirOf(file).empty() ? "./" : dirOf(file));
    if (const char *home = getenv("HOME"); home && *home)
        dirs.push_back(std::string(home) + "/");
    const char *tmp = getenv("TMPDIR");
    dirs.push_back(std::string(tmp && *tmp ? tmp : "/tmp") + "/");
    return dirs;
}

// A name in `dir` that no file has yet, opened for writing; -1 when none
// can be made (errno tells why).
int openRecoveryFile(const std::string &dir, const std::string &base, std::string &path)
{
    for (int i = 0; i < 100; i++) {
        path = dir + base + ".recovered" + (i ? "." + std::to_string(i) : "");
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes `text` to a new recovery file in `dir`, whole and synced; a file
// that could not be written whole is removed. Answers 0 or the errno.
int writeRecoveryFile(const std::string &dir, const std::string &base, const std::string &text, std::string &path)
{
    int fd = openRecoveryFile(dir, base, path);
    if (fd < 0)
        return errno;
    bool ok = writeAll(fd, text) && fsync(fd) == 0;
    int err = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok)
        return 0;
    unlink(path.c_str());
    return err ? err : EIO;
}

// Saves after the file's owner got write permission, which the saved
// file then loses again (it gets the mode it was opened with).
void saveWithPermission()
{
    if (!ed.thefile)
        return;
    chmod(ed.thefile->c_str(), ed.fileMode | S_IWUSR);
    if (access(ed.thefile->c_str(), W_OK) != 0) {
        showDialog(ed.dlg.refused);
        return;
    }
    saveFile();
}

// The save warning's own words, and below them the folder and the
// system's reason, which the status line behind the dialog may not show
// whole after a long path.
void showSaveWarning(const std::string &dir, const std::string &why)
{
    std::string msg = "Unable to Save File (write permission?)!\n\n" + foldPath(dir + ": " + why, 0);
    XmString s = xms(msg.c_str());
    XtVaSetValues(ed.dlg.saveWarning, XmNmessageString, s, NULL);
    XmStringFree(s);
    showDialog(ed.dlg.saveWarning);
}

// The problem warning with what went wrong (the dialog serves each failure).
void showProblem(const char *msg)
{
    XmString s = xms(msg);
    XtVaSetValues(ed.dlg.problem, XmNmessageString, s, NULL);
    XmStringFree(s);
    showDialog(ed.dlg.problem);
}

// Why a path that opens is still no text to edit, or null for a regular
// file. A named pipe would hold the editor until some writer came (and
// SIGTERM cannot end it there), a device such as /dev/zero never ends, and
// a save would rename a new file over the device's name.
const char *notAFile(mode_t m)
{
    if (S_ISREG(m))
        return nullptr;
    if (S_ISDIR(m))
        return "is a folder";
    if (S_ISFIFO(m))
        return "is a named pipe";
    if (S_ISCHR(m) || S_ISBLK(m))
        return "is a device";
    if (S_ISSOCK(m))
        return "is a socket";
    return "is not a regular file";
}

// "Problem opening file: PATH WHY." in the problem dialog.
void showOpenProblem(const std::string &path, const std::string &why)
{
    showProblem(("Problem opening file: " + path + " " + why + ".").c_str());
}

}  // namespace

bool openFile(const std::string &path, bool include)
{
    // O_NONBLOCK: opening a named pipe must not wait for a writer; it is
    // refused below once fstat tells what the path is.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            char msg[1100];
            snprintf(msg, sizeof msg, "The file %s doesn't exist.", path.c_str());
            XmString s = xms(msg);
            XtVaSetValues(ed.dlg.create, XmNmessageString, s, NULL);
            XmStringFree(s);
            showDialog(ed.dlg.create);
        } else {
            showOpenProblem(path, std::string("could not be opened: ") + strerror(errno));
        }
        return false;
    }
    // A file that turns out unreadable below (a folder, NUL bytes) leaves
    // the text as it was: the status must not claim it was opened.
    std::string before = ed.messageString;
    showStatus(include ? " Included:  %s" : " Opened:  %s", path.c_str());
    struct stat st;
    if (fstat(fd, &st) != 0) {
        appendStatus("  File status problem.");
        close(fd);
        showMessageString();
        return false;
    }
    const char *kind = notAFile(st.st_mode);
    // Reading a large file and handing it to the text area takes a while.
    Busy busy(std::string(include ? " Including:  " : " Opening:  ") + path, !kind && bigWork(size_t(st.st_size)));
    std::string data;
    int readErr = 0;
    if (!kind) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!readAll(fd, data))
            readErr = errno != 0 ? errno : EIO;
    }
    bool ok = !kind && readErr == 0;
    close(fd);
    // The text area ends its text at a NUL byte: such a file would be saved
    // cut short, so it is not opened.
    // In a locale of multibyte characters (UTF-8) the text area also ends
    // its text at the first byte that is no character there (a Latin-1
    // letter, say): that file too would be saved cut short.
    long bad = ok ? invalidByteAt(data) : -1;
    size_t nul = ok ? data.find('\0') : std::string::npos;
    if (!ok || nul != std::string::npos || bad >= 0) {
        snprintf(ed.messageString, sizeof ed.messageString, "%s", before.c_str());
        showMessageString();
        if (kind)
            showOpenProblem(path, std::string(kind) + ", not a file to edit");
        else if (readErr)
            showOpenProblem(path, std::string("could not be read: ") + strerror(readErr));
        else if (nul != std::string::npos)
            showOpenProblem(path, "holds a NUL byte at byte " + std::to_string(nul) +
                                      ", and the text\nwould end before it (a binary file?)");
        if (kind || readErr || nul != std::string::npos)
            return false;
        char msg[600];
        snprintf(msg, sizeof msg,
                     "Problem opening file: byte %ld (0x%02x) is not text of\n"
                     "this locale's encoding (%s), and the text would end\n"
                     "before it. Open the file in a locale of its own\n"
                     "encoding (LC_ALL=C takes every byte as a letter).",
                     bad, unsigned((unsigned char)data[size_t(bad)]), nl_langinfo(CODESET));
        showProblem(msg);
        return false;
    }
    std::string text = unixLineEnds(data);
    if (include) {
        // The insertion is an edit, whose first one reports " Editing:";
        // the status keeps telling what was included.
        std::string status = ed.messageString;
        XmTextInsert(ed.text, XmTextGetInsertionPosition(ed.text), text.data());
        snprintf(ed.messageString, sizeof ed.messageString, "%s", status.c_str());
    } else {
        ed.fileMode = st.st_mode & 07777;
        ed.fileUser = int(st.st_uid);
        ed.fileGroup = int(st.st_gid);
        remember(saveTarget(path), st);
        setWholeText(text);
        ed.fileSaved = true;
        startLines();
        initUndoBuffer();
        setSensitive(ed.mi.undo, false);
        setSensitive(ed.mi.redo, false);
        setSensitive(ed.mi.save, false);
    }
    editingControls(true, true);
    showMessageString();
    if (!include)
        setIconFileName(path);
    return true;
}

bool openAsTheFile(const std::string &path)
{
    std::optional<std::string> before = ed.thefile;
    ed.thefile = path;
    if (openFile(path, false))
        return true;
    // The text shown is still the one of `before`: naming another file
    // here made a later Save write it over that file (a binary asked for
    // by the navigator, a folder picked in the Open dialog). A missing
    // file keeps its name for Create; Cancel there gives the old one back.
    if (XtIsManaged(ed.dlg.create))
        ed.oldfile = before;
    else
        ed.thefile = before;
    return false;
}

bool newFile()
{
    ed.fileMode = 0644;
    if (ed.thefile && access(ed.thefile->c_str(), F_OK) == 0)
        return false;
    mode_t mask = umask(0);
    umask(mask);
    ed.fileMode = 0644 & ~mask;
    ed.fileUser = ed.fileGroup = -1;
    ed.disk.known = false;
    editingControls(true, false);
    initUndoBuffer();
    showStatus(" New file:  %s", ed.thefile ? ed.thefile->c_str() : "");
    setIconFileName(ed.thefile ? *ed.thefile : "");
    return true;
}

std::string saveTarget(const std::string &file)
{
    if (char *real = realpath(file.c_str(), nullptr)) {
        std::string r = real;
        free(real);
        return r;
    }
    // A link to a file not made yet: follow the links by hand, so that the
    // save creates the file the link names instead of replacing the link.
    std::string p = file;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        char buf[PATH_MAX];
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return p;
        std::string to(buf, size_t(n));
        p = to[0] == '/' ? to : dirOf(p) + to;
    }
    return p;
}

// The text goes to a new temporary file beside the file (the linked file
// when `thefile` is a symbolic link), which takes the file's place by a
// rename only when every byte was written and synced. Any failure removes
// the temporary and keeps the file, the text and its modified state.
bool saveFile(bool overwriteChanged)
{
    if (!ed.thefile)
        return false;
    const std::string &file = *ed.thefile;
    if (access(file.c_str(), F_OK) == 0 && access(file.c_str(), W_OK) != 0) {
        showDialog(ed.dlg.mode);
        return false;
    }
    const std::string target = saveTarget(file);
    if (!overwriteChanged && changedOnDisk(target)) {
        askOverwriteChanged(file);
        return false;
    }
    std::string tmp = dirOf(target) + "tvXXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        int err = errno;
        std::string dir = dirOf(target).empty() ? "./" : dirOf(target);
        if (err == EEXIST) {
            showStatus("   \aWarning: unable to create temp file %stvXXXXXX", dirOf(target).c_str());
        } else {
            appendStatus("   \aWarning: unable to open temp file, text not saved.");
            // The system's reason: "write permission?" guesses, and a full
            // disk or a read-only file system gets the same words.
            appendStatus((std::string(" (") + strerror(err) + ")").c_str());
            showMessageString();
        }
        showSaveWarning(dir, err == EEXIST ? "no free temporary name" : strerror(err));
        return false;
    }
    fchmod(fd, ed.fileMode);
    Busy busy(" Saving:  " + file, bigWork(size_t(XmTextGetLastPosition(ed.text))));
    // Shown once the file is in place.
    snprintf(ed.messageString, sizeof ed.messageString, " Saved:  %s", file.c_str());
    std::string text = ed.edit->text();
    if (text.empty() || text.back() != '\n')
        text += '\n';
    const char *failed = nullptr;
    int err = 0;
    if (!writeAll(fd, text))
        failed = "write";
    else if (fsync(fd) != 0)
        failed = "sync";
    err = errno;
    if (!failed) {
        if (fchmod(fd, ed.fileMode) != 0) {
        }
        if (fchown(fd, uid_t(ed.fileUser), gid_t(ed.fileGroup)) != 0) {
        }
    }
    if (close(fd) != 0 && !failed) {
        failed = "close";
        err = errno;
    }
    if (failed) {
        unlink(tmp.c_str());
        showStatus("   \aWarning: unable to %s %s (%s), text not saved.", failed, tmp.c_str(), strerror(err));
        return false;
    }
    // Writing the text took time in which a shell may have moved the link
    // or replaced the file: the rename asks again just before it replaces.
    if (!overwriteChanged && (saveTarget(file) != target || changedOnDisk(target))) {
        unlink(tmp.c_str());
        askOverwriteChanged(file);
        return false;
    }
    if (rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        unlink(tmp.c_str());
        appendStatus("   \aWarning: unable to rename file.");
        fprintf(stderr, "\n  Warning: could not rename %s to %s: %s\n", tmp.c_str(), target.c_str(), strerror(err));
        showMessageString();
        return false;
    }
    struct stat st;
    if (stat(target.c_str(), &st) == 0)
        remember(target, st);
    else
        ed.disk.known = false;
    ed.fileSaved = true;
    showMessageString();
    setSensitive(ed.mi.save, false);
    setIconFileName(file);
    return true;
}

// A folder that takes no new file, or a file system that fills while the
// text is written, passes the text on to the next folder: beside the file,
// HOME, the temporary directory.
void recoverUnsaved(const char *why)
{
    // SIGTERM writes its recovery as it arrives and again at its Exit: the
    // same text of the same file makes one recovery file, not two.
    static std::optional<std::pair<std::string, std::string>> recovered;
    if (ed.fileSaved || !ed.edit)
        return;
    std::string file = ed.thefile ? *ed.thefile : "";
    std::string target = file.empty() ? file : saveTarget(file);
    std::string base = target.empty() ? "rivuv" : target.substr(target.rfind('/') + 1);
    std::string text = ed.edit->text();
    if (recovered && recovered->first == file && recovered->second == text)
        return;
    const char *name = file.empty() ? "the new text" : file.c_str();
    std::string failures;
    for (const std::string &dir : recoveryDirs(target)) {
        std::string path;
        int err = writeRecoveryFile(dir, base, text, path);
        if (err == 0) {
            recovered.emplace(file, text);
            fprintf(stderr, "zorizoza: %s: unsaved text of %s written to %s%s\n", why, name, path.c_str(),
                    failures.empty() ? "" : (" (" + failures + ")").c_str());
            fflush(stderr);
            return;
        }
        failures += (failures.empty() ? "" : "; ") + dir + ": " + strerror(err);
    }
    fprintf(stderr, "zorizoza: %s: unsaved text of %s could not be written to a recovery file (%s)\n", why, name,
            failures.c_str());
    fflush(stderr);
}

void closeFile()
{
    setWholeText("");
    ed.fileSaved = true;
    ed.thefile.reset();
    ed.disk.known = false;
    setIconFileName("rivuv");
    editingControls(false, false);
    setSensitive(ed.mi.undo, false);
    setSensitive(ed.mi.redo, false);
}

void fileCommand(int code)
{
    switch (code) {
    case kOpen:
        XmFileSelectionDoSearch(ed.dlg.open, nullptr);
        showDialog(ed.dlg.open);
        if (modified())
            showDialog(ed.dlg.openWarning);
        break;
    case kNew: {
        Widget t = XmSelectionBoxGetChild(ed.dlg.newFile, XmDIALOG_TEXT);
        XmTextSetString(t, (char *)(ed.thefile ? ed.thefile->c_str() : ""));
        showDialog(ed.dlg.newFile);
        if (modified())
            showDialog(ed.dlg.newWarning);
        break;
    }
    case kClose:
        if (!modified()) {
            closeFile();
            showStatus(" Editing:");
        } else {
            showDialog(ed.dlg.closeWarning);
        }
        break;
    case kSave:
        saveFile();
        break;
    case kSaveAs: {
        Widget t = XmFileSelectionBoxGetChild(ed.dlg.saveAs, XmDIALOG_TEXT);
        XmTextSetString(t, (char *)(ed.thefile ? ed.thefile->c_str() : ""));
        showDialog(ed.dlg.saveAs);
        break;
    }
    case kInclude:
        XmFileSelectionDoSearch(ed.dlg.include, nullptr);
        showDialog(ed.dlg.include);
        break;
    case kExit:
        if (!modified()) {
            closeFile();
            closeUndoBuffer();
            exit(0);
        }
        showDialog(ed.dlg.exitWarning);
        break;
    }
}

void dialogAccept(int code, Widget w, XtPointer cbs)
{
    switch (code) {
    case kOpenDialog:
        XtUnmanageChild(w);
        openAsTheFile(selectedName(cbs));
        break;
    case kIncludeDialog:
        XtUnmanageChild(w);
        openFile(selectedName(cbs), true);
        break;
    case kNewDialog: {
        ed.oldfile = ed.thefile;
        ed.thefile = selectedName(cbs);
        if (newFile()) {
            ed.oldfile.reset();
            setWholeText("");
            ed.fileSaved = true;
            startLines();
        } else {
            showDialog(ed.dlg.exists);
        }
        break;
    }
    case kExistsDialog:
        // The text now starts that file anew: what it held is not asked for.
        ed.oldfile.reset();
        ed.disk.known = false;
        {
            // The undo ring keeps a copy of the whole text.
            Busy busy(" Clearing the text", bigWork(size_t(XmTextGetLastPosition(ed.text))));
            ed.edit->replace(0, ed.edit->length(), "");   // an edit: Undo brings the old text back
        }
        editingControls(true, false);
        ed.fileSaved = true;
        showStatus(" Editing:  %s", ed.thefile ? ed.thefile->c_str() : "");
        break;
    case kSaveAsDialog:
        ed.oldfile = ed.thefile;
        ed.thefile = selectedName(cbs);
        XtUnmanageChild(w);
        if (newFile()) {
            ed.oldfile.reset();
            saveFile();
        } else {
            showDialog(ed.dlg.existsAs);
        }
        break;
    case kExistsAsDialog:
        ed.oldfile.reset();
        ed.disk.known = false;   // the user chose to replace that file
        saveFile();
        break;
    case kModeDialog:
        saveWithPermission();
        break;
    case kChangedDialog:
        saveFile(true);
        break;
    case kCreateDialog:
        if (newFile()) {
            ed.oldfile.reset();
            setWholeText("");
            ed.fileSaved = true;
            startLines();
        }
        break;
    case kOpenWarning:
        // A request waiting for this answer opens its file only after the
        // unsaved text is safe; after a failed save the question stands.
        if (saveFile()) {
            closeFile();
            ed.fileSaved = true;
            ed.answer = 1;
        } else {
            showDialog(ed.dlg.openWarning);
        }
        break;
    case kNewWarning:
        if (saveFile()) {
            closeFile();
            ed.fileSaved = true;
        }
        break;
    case kCloseWarning:
        if (saveFile()) {
            std::string status = ed.messageString;
            closeFile();
            ed.fileSaved = true;
            showStatus("%s", status.c_str());
        }
        break;
    case kExitWarning:
        if (saveFile()) {
            closeFile();
            closeUndoBuffer();
            exit(0);
        }
        break;
    }
}

void dialogApply(int code)
{
    switch (code) {
    case kOpenWarning:
        closeFile();
        ed.fileSaved = true;
        XtUnmanageChild(ed.dlg.openWarning);
        ed.answer = 1;
        break;
    case kNewWarning:
        closeFile();
        ed.fileSaved = true;
        XtUnmanageChild(ed.dlg.newWarning);
        break;
    case kCloseWarning:
        closeFile();
        ed.fileSaved = true;
        setSensitive(ed.mi.save, false);
        showStatus("Editing: None");
        XtUnmanageChild(ed.dlg.closeWarning);
        break;
    case kExitWarning:
        closeFile();
        closeUndoBuffer();
        XtUnmanageChild(ed.dlg.exitWarning);
        exit(0);
    }
}

void dialogCancel(int code)
{
    switch (code) {
    case kOpenWarning:
        XtUnmanageChild(ed.dlg.open);
        ed.answer = 0;
        break;
    case kNewWarning:
        XtUnmanageChild(ed.dlg.newFile);
        break;
    case kExistsDialog:
    case kExistsAsDialog:
        ed.thefile = ed.oldfile;
        ed.oldfile.reset();
        break;
    case kCreateDialog:
        ed.thefile = ed.oldfile;
        ed.oldfile.reset();
        break;
    case kCloseWarning:
        break;
    }
}

}  // namespace rivuv
