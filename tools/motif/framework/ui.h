// The Motif tool framework: the application object, its window frame,
// its Tcl interpreter and the registries every framework module keeps.
//
// A tool defines appMain() and a MotifUserInterface::build(); the frame
// defines main(). appMain calls, in order: appNameSet(class), tclInit(),
// optionally shutdownHook(fn), setup(), handleFlags(...), build(), its own
// tclCreateCommand()s, tclReadStartupFiles(), launch().
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>
#include <sys/time.h>
#include <tcl.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// Allocation that ends the program with "Virtual memory exhausted: exiting."
void *xmalloc(size_t size);
char *xstrdup(const char *text);
void *xrealloc(void *block, size_t size);

// Appends `word` to `script` as one Tcl list element, so that data never
// becomes code: brackets, braces, ";" and blanks stay inside the word.
void tclAppendWord(std::string &script, const char *word);

// ---- NamedList: the name-keyed registry of every module -----------------
class NamedList {
public:
    NamedList() = default;
    ~NamedList();
    NamedList(const NamedList &) = delete;
    NamedList &operator=(const NamedList &) = delete;

    void add(const char *name, void *value);   // first in the list
    void *find(const char *name) const;        // most recently added of that name
    // find(), or none with `message` as the interpreter's result.
    void *findOr(Tcl_Interp *interp, const char *name, const char *message) const;
    void *remove(const char *name);
    void tclAppendList(Tcl_Interp *interp) const;

    struct Entry {
        Entry *previous, *next;
        void *value;
        char *name;
    };
    Entry *head() const { return head_; }

private:
    Entry *head_ = nullptr;
};

// ---- the resources of every tool ----------------------------------------
struct DornResource {
    Pixel chartBarColor, chartBackground, chartBorderColor;
    int chartBorderWidth;
    XFontStruct *chartNameFont;
    Pixel chartNameColor;
    XFontStruct *chartScaleFont;
    Pixel chartScaleColor;
    XFontStruct *chartValFont;
    Pixel chartValColor, chartMark1Color, chartMark2Color;
    int chartMarkSize;
    Pixel hierColor;
    XFontStruct *hierFont, *hierExpFont;
    Pixel hierExpColor;
    XFontStruct *hierChgFont;
    Pixel hierChgColor;
    XFontStruct *hierSpecialFont;
    Pixel hierSpecialColor;
    XFontStruct *hierHighlightFont;
    Pixel hierHighlightColor;
    int indentWidth, hierMaxWidth, hierMaxHeight;
    Boolean independentDialogs, promptForTcl, busyAnimation;
    int busyAnimationStyle, busyAnimDelayUsec;
    Pixel busyAnimForeground, busyAnimBackground;
    int busySpinMax;
    Boolean busyAnimStabilize;
    String busyAnimSequence;
    Boolean adjustOlwmProperties, textFocusLossCallback;
    int celvaneColormapPolicy;
};
extern DornResource *pDornResource;

struct USAGE_HELP {
    const char *name;
    const char *description;
    const char *argName;
};

enum WM_WINDOW_TYPE { WM_BASE_WINDOW = 0, WM_COMMAND_WINDOW = 1 };

// Why a tool ends; shutdown() prints the text of the reason.
enum ShutdownReason {
    SHUTDOWN_USER_INTERRUPT = 0,
    SHUTDOWN_FATAL = 1,
    SHUTDOWN_WM_CLOSE = 2,
    SHUTDOWN_USER_REQUEST = 3,
    SHUTDOWN_SUBPROCESS = 4,
    SHUTDOWN_NO_MEMORY = 5,
};
const char *shutdownReasonText(int reason);

typedef void (*SHUTDOWN_HOOK)(int reason);
typedef void (*TCL_ERROR_HOOK)(const char *text);

// ---- UserInterface: one per process -------------------------------------
class UserInterface {
public:
    UserInterface();
    virtual ~UserInterface();

    virtual const char *appName();
    virtual void setup();
    virtual void build();
    virtual void launch() = 0;
    virtual char *handleFlags(const char *name, const char *description, int argRequired,
                              const char *argName);
    virtual void tclInit();
    virtual void tclErrorHook(TCL_ERROR_HOOK fn);
    virtual const char *appTclPath();
    virtual void busyAnimate(int advance);
    virtual void asyncAnimationStart();
    virtual void asyncAnimationEnd();

    void appNameSet(const char *name);
    const char *nameOrDefault() const { return appName_ ? appName_ : "Default"; }
    void shutdownHook(SHUTDOWN_HOOK fn) { shutdownHook_ = fn; }
    [[noreturn]] void shutdown(int reason, int status);
    [[noreturn]] void vmExhausted() { shutdown(SHUTDOWN_NO_MEMORY, 0); }
    char *strdup(const char *text);

    // Tcl members.
    void tclCheck();
    int tclReadStartupFiles();
    int tclEval(const char *script);
    // The script as written followed by each word as one list element.
    int tclEvalWords(const char *script, const std::vector<std::string> &words);
    int tclFmtEval(int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
    int tclEvalFile(const char *path);
    const char *tclSetVar(const char *name, const char *value, int flags);
    const char *tclResult();
    Tcl_Command tclCreateCommand(const char *name, Tcl_CmdProc *proc, ClientData data,
                                 Tcl_CmdDeleteProc *deleteProc);
    void tclError();
    Tcl_Interp *interp() const { return interp_; }

    // Busy animation state shared with the alarm handler and the painter.
    std::atomic<int> inExchange{0};
    int spinMax = 10;
    volatile int spinCount = 0;
    int busyDelayUsec = 100000;
    struct timeval busyDelay = {0, 100000};
    struct itimerval stoppedTimer = {{0, 0}, {0, 0}};
    struct itimerval animationTimer;
    Tcl_AsyncHandler asyncHandler = nullptr;

protected:
    void *display_ = nullptr;
    SHUTDOWN_HOOK shutdownHook_ = nullptr;
    TCL_ERROR_HOOK errorHook_ = nullptr;
    char *appName_ = nullptr;
    Tcl_Interp *interp_ = nullptr;
};
extern UserInterface *userInterface;

// ---- popup windows ------------------------------------------------------
struct POPUP_SHELL {
    Widget shell = nullptr;
    int displayed = 0;
    char *closeCommand = nullptr;
    char *name = nullptr;

    POPUP_SHELL(const char *name, const char *title, const char *closeCommand);
    ~POPUP_SHELL();
    void popup();
    void popdown();
    void resize(int width, int height);
    void title(const char *text);
};

void dialogForce(Widget w);

struct SizedPixmap {
    Pixmap pixmap;
    int width, height;
    int isBitmap;
};

class ActiveObject;
class BusyPainter;

// ---- MotifUserInterface: the one instance, motifUserInterface -----------
class MotifUserInterface : public UserInterface {
public:
    MotifUserInterface();
    ~MotifUserInterface() override;

    const char *appName() override;
    void setup() override { setup(nullptr, 0, nullptr, 0); }
    void setup(XrmOptionDescRec *options, int nOptions, XtActionList actions, int nActions);
    void build() override;   // supplied by the tool
    void launch() override;
    char *handleFlags(const char *name, const char *description, int argRequired,
                      const char *argName) override;
    void tclInit() override;
    const char *appTclPath() override;
    void busyAnimate(int advance) override;
    void asyncAnimationStart() override;
    void asyncAnimationEnd() override;

    // After handleFlags: a tool that takes at most `allowed` arguments ends
    // with its usage (status 1, as for a missing one) when given more,
    // instead of dropping them unseen.
    void refuseExtraArguments(int allowed);
    // After handleFlags: a tool whose remaining words are no options of
    // anyone (not passed on to a program it runs) ends with its usage on
    // standard error, status 1, at a word that begins with "-".
    void refuseUnknownOptions();
    void argListSet(int argc, char **argv);
    void argListGet(int *argc, char ***argv) const
    {
        *argc = argc_;
        *argv = argv_;
    }
    void wsArgList(int count, char **strings);
    char **wsArgList() const { return restartArgs_; }
    int wsArgCount() const { return restartCount_; }

    Widget standardFrameCreate(int flags);
    void restart(int count, char **extra);
    const char *customization();
    void windowManagerSetup(Widget w, Widget transientFor, int type);

    // Marks (small coloured icons drawn next to view lines).
    int markInstall(const char *name);
    void markDrawAt(const char *name, Display *d, Drawable dr, Pixel background, int x, int y);
    Pixmap markPixMask(const char *name);
    ActiveObject *markActiveObject(const char *name);

    // Busy animation.
    void busyBox(Widget w);
    Widget busyBox() const { return busyBox_; }
    void busyState(int on);
    int busyState() const { return timerBusy_; }
    void animationLoad(const char *prefix, int *count, SizedPixmap **frames);
    // Draws frame `n` into a W x H window on any display connection (the
    // loop's or the busy painter's).
    void busyDrawSized(Display *d, Window w, GC gc, int n, int W, int H);
    unsigned long busyDelayMs() const;
    int frameCount() const { return frameCount_; }
    int frameCounter() const { return frameCounter_; }

    Widget menuBar() const { return menuBar_; }
    void menuBar(Widget w) { menuBar_ = w; }
    Widget toolBar() const { return toolBar_; }
    void toolBar(Widget w) { toolBar_ = w; }
    Widget mainDialog() const { return mainDialog_; }
    void mainDialog(Widget w) { mainDialog_ = w; }
    Widget tty() const { return tty_; }
    void tty(Widget w) { tty_ = w; }
    Widget topLevel() const { return topLevel_; }
    XtAppContext appContext() const { return appContext_; }
    Pixmap appIcon() const { return appIcon_; }
    Display *display() const { return xDisplay_; }
    GC markGC() const { return markGC_; }

    USAGE_HELP usage = {"tool", "Celvane Tool", nullptr};
    std::atomic<int> frameCounter_{0};

private:
    SizedPixmap *frames_ = nullptr;
    int frameCount_ = 0;
    int timerBusy_ = 0;
    XtIntervalId busyTimer_ = 0;
    char **argv_ = nullptr;
    int argc_ = 0;
    char **restartArgs_ = nullptr;
    int restartCount_ = 0;
    Display *xDisplay_ = nullptr;
    XtAppContext appContext_ = nullptr;
    Widget topLevel_ = nullptr;
    Widget menuBar_ = nullptr, toolBar_ = nullptr, busyBox_ = nullptr, mainDialog_ = nullptr,
           tty_ = nullptr;
    Pixmap appIcon_ = None;
    GC markGC_ = nullptr, busyGC_ = nullptr;
    NamedList marks_;
    BusyPainter *painter_ = nullptr;

    friend void busyTimeoutFunc(XtPointer, XtIntervalId *);
    friend void uiBusyFunc(ClientData, int);
    friend int uiBusyPainted();
};
extern MotifUserInterface motifUserInterface;

// Supplied by each tool.
void appMain();

// Status conversion of the command procedures: non-zero is "ERROR".
int tclReturnStatus(Tcl_Interp *interp, int status);
// Sets a usage text as the result and answers TCL_ERROR.
int tclUsage(Tcl_Interp *interp, const char *text);

// Module entry points that MotifUserInterface::tclInit registers.
void uiScriptCommandsAdd(Tcl_Interp *interp);
