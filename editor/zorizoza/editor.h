// State and helpers shared by the parts of the editor zorizoza: one editor
// state per process, one window, one Xt event loop.
#pragma once

#include "edittext.h"
#include "indent.h"
#include "undo.h"

#include <Xm/Xm.h>
#include <optional>
#include <string>
#include <ctime>
#include <sys/types.h>

namespace rivuv {

// Command codes of the menu items, the file dialogs and their warnings.
enum Command {
    kExit = 201, kOpen = 202, kNew = 203, kClose = 204, kSave = 205, kSaveAs = 206,
    kCut = 208, kCopy = 209, kPaste = 210, kClear = 211, kGoTo = 212, kFindAgain = 213,
    kFind = 214, kUndo = 215, kReplace = 216, kPreferences = 218, kAbout = 222,
    kInclude = 223, kMatch = 224, kRedo = 225,
};
enum DialogCode {
    kOpenDialog = 300, kOpenWarning = 301, kNewWarning = 302, kCloseWarning = 303,
    kExitWarning = 304, kNewDialog = 305, kSaveAsDialog = 306, kGoToDialog = 309,
    kExistsDialog = 311, kModeDialog = 312, kExistsAsDialog = 313, kSaveWarning = 315,
    kIncludeDialog = 317, kCreateDialog = 318, kChangedDialog = 319,
};

// Application resources, as read at start.
struct Resources {
    String infoFile;
    XFontStruct *font;
    int indent;
    Boolean leadingTabs;
    Boolean trailingTabs;
    int spaces;
    Pixel unselectColor;
    int openBrace;
    int closeBrace;
    Boolean indentCase;
    int bufferEntries;
};

// Items of the menus whose state changes while the editor runs.
struct MenuItems {
    Widget close, save, saveAs, include, undo, redo, cut, copy, paste, clear;
    Widget find, findAgain, replace, gotoLine, match;
};

struct Dialogs {
    Widget open, include, openWarning, newFile, newWarning, exists, closeWarning, saveAs;
    Widget saveWarning, existsAs, mode, refused, create, problem, exitWarning;
    Widget find, findHelp, findHelpText, gotoLine, about, preferences, help, helpText;
    Widget sigint, sigsegv, sigterm;
    Widget changed;
    Widget findEntry, replaceEntry, findCase, startCase, regularExp;
};

// What the file on disk was when this editor last read or wrote it: a
// save asks before it replaces a file that another program changed since.
struct DiskFile {
    bool known = false;
    std::string path;   // the file itself, symbolic links resolved
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
};

struct Editor {
    XtAppContext app = nullptr;
    Widget shell = nullptr, mainW = nullptr, menuBar = nullptr;
    Widget message = nullptr, line = nullptr, textForm = nullptr, text = nullptr;
    MenuItems mi{};
    Dialogs dlg{};

    std::optional<std::string> thefile;
    std::string filename;
    std::optional<std::string> oldfile;
    bool fileSaved = true;
    bool noUndo = true;
    int lines = 1;
    char messageString[255] = "";
    char gotoline[1024] = "";
    mode_t fileMode = 0644;
    int fileUser = -1, fileGroup = -1;
    DiskFile disk;
    std::optional<std::string> theString;
    float version = 1.2f;

    // Settings.
    IndentSettings ind;
    int bufentr = 20;
    XmFontList fontlist = nullptr;
    // The text area's size in its font's letters: 80 by 30 of the face's.
    int textColumns = 80, textRows = 30;
    Pixel fcol = 0, gcol = 0;
    bool wordWrap = false;

    UndoRing *ring = nullptr;
    EditText *edit = nullptr;

    // Request pipe.
    std::string pipeloc;
    int pipeFD = -1;
    int answer = 0;
};

extern Editor ed;

// Status label: the text is kept in messageString (cut to fit).
void showStatus(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void showMessageString();
// Appends to messageString (cut to fit).
void appendStatus(const char *s);
// Line label: " Line:  %4d" with the given number.
void showLine(int n, const char *fmt = " Line:  %4d");
// Shows the line label that waited for the end of long work.
void showWaitingLine();
void setSensitive(Widget w, bool on);
void setLabel(Widget w, const char *text);
// A toggle shows at a glance whether it is on: a check box its check
// mark, the chosen radio button of a radio box its diamond filled in the
// text's colour.
void showStateClearly(Widget toggle);
void bell();
void setIconFileName(const std::string &name);
void wordWrap(bool on);
void createText(Widget parent, bool wrap);
// After the whole text was set: places known in the old one are gone.
void forgetTextPlaces();

// Parts, each in its own file.
Widget createMenuBar(Widget mainW);
void createMenuDialogs(Widget parent);
void menuCB(Widget w, XtPointer code, XtPointer cbs);
void showDialog(Widget d);
void openUndoBuffer();
void closeUndoBuffer();
void initUndoBuffer();
void undoStoreCB(Widget w, XtPointer, XtPointer cbs);
void motionCB(Widget w, XtPointer, XtPointer cbs);
void doUndo(Time t);
void doRedo(Time t);

bool openFile(const std::string &path, bool include);
// Opens `path` as the file to edit (`thefile`); when it does not open,
// `thefile` still names the text shown (a missing file's name waits for
// the create dialog's answer).
bool openAsTheFile(const std::string &path);
bool newFile();
// `overwriteChanged`: the user agreed to replace a file changed on disk.
bool saveFile(bool overwriteChanged = false);
// The path a save writes to: `file` with its symbolic links followed, so
// that a save through a link reaches the linked file and keeps the link.
std::string saveTarget(const std::string &file);
// Writes modified text to a recovery file beside its file (or in HOME)
// and says on standard error where it went; nothing when all is saved.
void recoverUnsaved(const char *why);
void closeFile();
void fileCommand(int code);
void dialogAccept(int code, Widget w, XtPointer cbs);
void dialogApply(int code);
void dialogCancel(int code);

Widget createFindDialog(Widget parent);
Widget createHelpDialog(Widget parent, const char *name, Widget *textOut);
void findCommand(int code, Time t);
bool gotoString(const std::string &s);

Widget createPreferencesDialog(Widget parent, const char *name);

void openPipeForRead(bool atStart);
void removePipe();

void registerActions();
void installSignals();
void armSignals();

// Long work in the one thread (a Replace All over a large file, opening
// or saving one): from its start to its end every window of the editor
// shows the busy cursor and the status line says what runs, with the
// share done when the work tells it; at the end the status the work set
// meanwhile, or the one of before, comes back. Keys and clicks given
// while the status line told of the work are dropped at its end (Busy
// scopes nest; the outermost one acts). `sayAtOnce` false (work that is
// most often quick): the status line changes only once the work reports
// progress, so that a quick one neither flickers nor loses keys.
inline constexpr size_t kBigWork = 1 << 20;
class Busy {
public:
    explicit Busy(std::string what, bool sayAtOnce = true);
    ~Busy();
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
    // `done` of `total`, shown as a share after `what`, then `note`; a
    // total of 0 only draws what waits to be drawn.
    void progress(long done, long total, const std::string &note = "");

private:
    void say(const std::string &text);
    std::string what_;
    bool active_ = false, progressed_ = false;
    struct timespec last_ {};
};
// Whether work over `bytes` of text is long enough to say so at once.
inline bool bigWork(size_t bytes) { return bytes >= kBigWork; }
// True while a Busy scope's text stands in the status line:
// showMessageString then only keeps messageString, and showLine its
// text, for the work's end.
bool busySaysStatus();

// Makes an XmString from text in which "\n" separates lines.
XmString xms(const char *text);

}  // namespace rivuv
