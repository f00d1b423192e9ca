/*
 * Connects the window kit to the navigator's profile, translations, fonts, message boxes and exit
 * path. navkit_install fills the kit's hook table with functions from here and from the placement
 * code; those that need the main window or the cursors look in navkit_hooks at each call and do
 * without a hook that is unset. Profile writes go to the shared store and are flushed at once, or
 * when the outermost KitProfileBatch ends. Message boxes set their resource name just before they
 * are made, since that name applies to the next window.
 */
#include "navkit/navkit.h"

#include <navbase/fault.h>
#include <navbase/gtables.h>
#include <navbase/kitlink.h>
#include <navbase/language.h>
#include <navbase/profile.h>
#include <views/vdialog.h>
#include <views/vhooks.h>
#include <views/vmemory.h>
#include <views/vnotifier.h>

#include <X11/IntrinsicP.h>
#include <X11/cursorfont.h>
#include <Xm/AtomMgr.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <sys/stat.h>

char global_vizo_fontface[256];
char unicode_vizo_fontface[256];
// Points at one of the two arrays above; create_global_fonts chooses which by language.
char *uniglobal_vizo_fontface = global_vizo_fontface;
VFont *global_vizo_font, *global_vizo_fontNB, *global_vizo_fontNBI;

// One table for the whole process, built at the first call, so that it can be used however early
// that comes.
NavkitHooks &navkit_hooks()
{
    static NavkitHooks h;
    return h;
}

// The profile. The kit keeps no copy of its own: its reads and writes go
// through the navigator's profile store, which holds the user's profile in
// memory and writes it whole (beside the file, then renamed over it), so
// that a window saving its place can never roll another setting back or
// drop a section. A write reaches the file at once, or, inside a batch
// (a window saving all its settings), once for the whole batch.

namespace {
std::string profilePath;
// Stays below zero while the kit has no handle of its own to free.
int ownProfile = -1;          // the store's handle when the kit opened it
int batchDepth = 0;
// Set by a successful profile_write and cleared by flushNow; it lets a batch that wrote nothing
// end without touching the file.
bool unwritten = false;

const char *profileFile() { return profilePath.empty() ? nullptr : profilePath.c_str(); }

void flushNow()
{
    unwritten = false;
    if (!profilePath.empty())
        FlushProfile(profilePath.c_str());
}
}  // namespace

KitProfileBatch::KitProfileBatch() { ++batchDepth; }

KitProfileBatch::~KitProfileBatch()
{
    // Only the outermost batch writes: with two nested, the inner end takes the depth from 2 to 1
    // and leaves the flush to the outer one.
    if (--batchDepth == 0 && unwritten)
        flushNow();
}

void kit_set_profile(const char *path)
{
    // Must come before the path changes, since flushNow flushes whatever profilePath names at that
    // moment.
    if (unwritten)
        flushNow();
    if (ownProfile >= 0) {
        FreeProfile(ownProfile);
        ownProfile = -1;
    }
    profilePath = path ? path : "";
    // Start-up opens the user's profile before it names it here; a profile
    // named here that no one opened yet is opened by the kit.
    if (!profilePath.empty())
        ownProfile = CreateProfile(profilePath.c_str(), "Ruduvoz");
}

void kit_flush_profile()
{
    if (unwritten)
        flushNow();
}

namespace {
// Every read of a window's left edge ("x") as windows take their places,
// and whether the profile held one: the count of them and what the last
// one found.
long place_reads = 0;
bool last_place_kept = false;
}  // namespace

int profile_int(const char *section, const char *key, int def)
{
    char value[64];
    GetQRKPrivateProfileString(section, key, "", value, sizeof value, profileFile());
    // Only the key "x" counts as taking a place, in whatever section it is read. An empty value
    // counts as not kept, just as it yields the default below.
    if (key && strcmp(key, "x") == 0) {
        ++place_reads;
        last_place_kept = value[0] != 0;
    }
    // The default stands in only for a missing or empty value; text that does not start with a
    // number reads as 0.
    return value[0] ? atoi(value) : def;
}

long profile_place_mark() { return place_reads; }

// With a mark of 4, a window that reads no place leaves the count at 4 and gets false. One that
// reads two places brings it to 6, and the second read alone decides the answer.
bool profile_place_kept_since(long mark) { return place_reads > mark && last_place_kept; }

void profile_string(const char *section, const char *key, const char *def, char *out, int size)
{
    if (size <= 0)
        return;
    // Fetched whole as a string and cut to the caller's buffer only afterwards, so the value's
    // length is not limited by a buffer here.
    std::string v = GetQRKPrivateProfileText(section, key, def ? def : "", profileFile());
    out[0] = 0;
    strncat(out, v.c_str(), size_t(size - 1));
}

bool profile_write(const char *section, const char *key, const char *value)
{
    // A null value is stored as empty text, which profile_int then treats as absent.
    if (!WriteQRKPrivateProfileString(section, key, value ? value : "", profileFile()))
        return false;
    unwritten = true;
    if (batchDepth == 0)
        flushNow();
    return true;
}

void profile_geometry(const char *section, int *x, int *y, int *w, int *h)
{
    *x = profile_int(section, "x", *x);
    *y = profile_int(section, "y", *y);
    *w = profile_int(section, "w", *w);
    *h = profile_int(section, "h", *h);
    // Applies to the defaults as well as to kept values, so a default too large for a small screen
    // is also cut.
    fitOnScreen(x, y, w, h);
}

void save_profile_geometry(VAppView *window, const char *section)
{
    Widget shell = window ? window->outer() : nullptr;
    // An unrealized shell has no X window to measure, and an iconified one must not replace the
    // place kept from when it was open.
    if (!shell || !XtIsRealized(shell) || window->isIconic())
        return;
    // Where the window manager's frame is (the shell's own place without
    // one): the window opens there again.
    int ix, iy, w, h;
    window_place(window, &ix, &iy, &w, &h);
    keepOnScreen(&ix, &iy, w, h);
    const std::pair<const char *, int> values[] = {{"x", ix}, {"y", iy}, {"w", w}, {"h", h}};
    // Holds the four writes below together, so that the file is written once, with the whole new
    // place.
    KitProfileBatch batch;
    for (auto &v : values)
        profile_write(section, v.first, std::to_string(v.second).c_str());
}

namespace {

std::vector<std::pair<const void *, std::function<void()>>> &kept_at_ending()
{
    static std::vector<std::pair<const void *, std::function<void()>>> kept;
    return kept;
}

}  // namespace

void keep_at_ending(const void *window, std::function<void()> save)
{
    // A window is kept at most once: registering it again replaces its save function and makes it
    // the newest, so it is then saved first.
    forget_at_ending(window);
    kept_at_ending().emplace_back(window, std::move(save));
}

void forget_at_ending(const void *window)
{
    auto &kept = kept_at_ending();
    // A window that was never kept, or was already forgotten, changes nothing.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [window](const auto &k) { return k.first == window; }),
               kept.end());
}

void save_at_ending()
{
    // A copy: a window's writing may not change who is kept.
    auto kept = kept_at_ending();
    // The save functions may open batches of their own; inside this one they only raise the depth,
    // and the file is written once after the last of them.
    KitProfileBatch batch;
    for (auto k = kept.rbegin(); k != kept.rend(); ++k)
        k->second();
}

void profile_position(const char *section, int *x, int *y)
{
    *x = profile_int(section, "x", 100);
    *y = profile_int(section, "y", 100);
}

// Unlike save_profile_geometry, this does not check the window: it must not be null.
void save_profile_position(VWindow *window, const char *section)
{
    int x, y, w, h;
    // The frame's corner, as the dialog is moved to it when it opens again.
    window_place(window, &x, &y, &w, &h);
    keepOnScreen(&x, &y, w, h);
    KitProfileBatch batch;
    profile_write(section, "x", std::to_string(x).c_str());
    profile_write(section, "y", std::to_string(y).c_str());
}

bool large_file_allowed(const char *path, VWindow *parent)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return true;   // its reader tells what is wrong with it
    long most = profile_int("SourceView", "largest_file_mb", 50);
    // Rounded up for the message only; the test below compares bytes. With a limit of 50, a file
    // of exactly 50 MB is read without asking, while one byte more asks and is shown as 51 MB.
    long mb = long((st.st_size + (1 << 20) - 1) >> 20);
    // A limit of zero or less turns the question off.
    if (most <= 0 || st.st_size <= (off_t(most) << 20))
        return true;
    const char *format = kit_translation("LARGE_SOURCE_FILE_MSG");
    std::string text = format ? format : "%1#s is %2#s MB, more than %3#s MB: reading it takes long and much memory. Read it?";
    // The message's places, filled in here: the kit's tables have no
    // formatter of their own.
    const std::string args[] = {path, std::to_string(mb), std::to_string(most)};
    // Marks are found by number, not by position, so a translation may put them in another order
    // or leave one out.
    for (int i = 0; i < 3; ++i) {
        std::string mark = "%" + std::to_string(i + 1) + "#s";
        if (size_t at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), args[i]);
    }
    report_fault(__FILE__, __LINE__, "%s is %ld MB: asking before reading it", path, mb);
    set_motif_resource(115);
    bool yes = VYesNo::question(text.c_str(), kit_translation("LARGE_SOURCE_FILE_TITLE") ? kit_translation("LARGE_SOURCE_FILE_TITLE") : "Large file", parent) == 1;
    report_fault(__FILE__, __LINE__, "%s: %s", path, yes ? "read" : "not read");
    return yes;
}

// Translations.

namespace {
GStringTable *table = nullptr;
std::map<std::string, std::string> translated;
}  // namespace

// The text is kept in a map whose entries stay where they are, so a returned pointer remains good
// after later calls with other keys.
const char *kit_translation(const char *key)
{
    // Until the language is known no table is made and the result is null; later calls try again.
    if (!table && CurrentLanguage)
        table = new GStringTable("kit", CurrentLanguage, 257);
    GString *g = table ? table->seek(key) : nullptr;
    if (!g)
        return nullptr;
    auto &slot = translated[key];
    if (slot.empty()) {
        // chstr hands over an array that must be freed here, so the text is copied first.
        char *t = g->chstr();
        slot = t;
        delete[] t;
    }
    return slot.c_str();
}

const char *warning_title()
{
    const char *t = static_cast<const char *>(GStringTables::GetString(0, "WARNING_TITLE"));
    return t && *t ? t : "Warning";
}

bool kit_compare_translation(const char *text, const char *key)
{
    const char *t = kit_translation(key);
    // A key without a translation matches nothing, not even a null text.
    return text && t && strcmp(text, t) == 0;
}

// Fonts.

int pixel_point_size_equal(const char *section, int def) { return profile_int(section, "PixelPointSizeEqual", def); }

// Defaults are "fixed" at size 6, not bold, for Japanese, and "Helv" at size 12, bold, otherwise;
// the profile may override each. The language must be known first, since it decides which array
// uniglobal_vizo_fontface points at and so where the chosen name is stored.
void create_global_fonts()
{
    strcpy(global_vizo_fontface, "Helv");
    strcpy(unicode_vizo_fontface, "fixed");
    bool ja = vizo_for_japanese();
    int size = ja ? 6 : 12, bold = ja ? 0 : 1;
    uniglobal_vizo_fontface = ja ? unicode_vizo_fontface : global_vizo_fontface;
    size = profile_int("GlobalVizo", "fontsize", size);
    bold = profile_int("GlobalVizo", "bold", bold);
    // As large as the global arrays, so the copy back always fits.
    char face[256];
    profile_string("GlobalVizo", "fontname", uniglobal_vizo_fontface, face, sizeof face);
    strcpy(uniglobal_vizo_fontface, face);
    global_vizo_font = new VFont(uniglobal_vizo_fontface, size, bold != 0, false, 0, 0,
                                 pixel_point_size_equal("GlobalVizo", 1));
    // The profile's bold setting reaches only the first font; this one and the next pass false in
    // its place.
    global_vizo_fontNB = new VFont(uniglobal_vizo_fontface, size, false, false, 0, 0,
                                   pixel_point_size_equal("GlobalVizo", 1));
    global_vizo_fontNBI = new VFont(uniglobal_vizo_fontface, size, false, true, 0, 0,
                                    pixel_point_size_equal("GlobalVizo", 1));
}

void delete_global_fonts()
{
    delete global_vizo_font;
    delete global_vizo_fontNB;
    delete global_vizo_fontNBI;
    // Cleared so that a second call deletes only nulls and global_font_list answers null instead
    // of using a deleted font.
    global_vizo_font = global_vizo_fontNB = global_vizo_fontNBI = nullptr;
}

void *global_font_list()
{
    if (!global_vizo_fontNB || !vizo_for_japanese())
        return nullptr;
    XFontSet set = global_vizo_fontNB->fontSet();
    if (!set)
        return nullptr;
    // The list takes its own copy of the entry, so the entry is freed here and only the list is
    // handed out.
    XmFontListEntry e = XmFontListEntryCreate(const_cast<char *>(XmFONTLIST_DEFAULT_TAG), XmFONT_IS_FONTSET, set);
    XmFontList fl = XmFontListAppendEntry(nullptr, e);
    XmFontListEntryFree(&e);
    return fl;
}

void AllowForJFEP(Widget w, int grow)
{
    if (!w || !vizo_for_japanese())
        return;
    // The two directions undo each other: a height of 100 grows to 120 and shrinks back to 100, so
    // calls should come in pairs.
    Dimension h = 0;
    XtVaGetValues(w, XmNheight, &h, NULL);
    XtVaSetValues(w, XmNheight, (Dimension)(grow ? h + 20 : h - 20), NULL);
}

// Window services.

namespace {
constexpr int kCloseMessage = 4417;   // what the window menu's Close sends

void closeMessage(Widget, XtPointer self, XtPointer)
{
    auto *w = static_cast<VWindow *>(self);
    // The window may refuse to close, and then it stays. Deletion is put off because this runs
    // inside a call-back of the window's own shell.
    if (w->close())
        w->deleteLater();
}
}  // namespace

void enable_wm_close(int enable, VWindow *window)
{
    Widget shell = window ? window->outer() : nullptr;
    if (!shell || !XtIsVendorShell(shell))
        return;
    Atom messages = XmInternAtom(XtDisplay(shell), const_cast<char *>("_MOTIF_WM_MESSAGES"), False);
    Atom close = kCloseMessage;
    static std::map<Widget, bool> added;
    // The protocol and its call-back are added once per shell; later calls only switch it on or
    // off. Adding them again at each enable could run closeMessage more than once for a single
    // Close.
    if (!added[shell]) {
        added[shell] = true;
        XmAddProtocols(shell, messages, &close, 1);
        XmAddProtocolCallback(shell, messages, close, closeMessage, window);
    }
    if (enable)
        XmActivateProtocol(shell, messages, close);
    else
        XmDeactivateProtocol(shell, messages, close);
}

// Walks up the parents from window; a window counts as its own sub-window, and a null other gives
// 0.
int is_sub_window(VWindow *window, VWindow *other)
{
    if (!other)
        return 0;
    for (VWindow *w = window; w; w = w->getParent())
        if (w == other)
            return 1;
    return 0;
}

void change_pointer_for_popup(VWindow *window, int on)
{
    if (!window || profile_int("Cursor", "popup", 1) == 0)
        return;
    // While the busy cursor is up it takes precedence, and neither setting nor undoing the popup
    // cursor touches it.
    if (navkit_hooks().busyCount && navkit_hooks().busyCount() != 0)
        return;
    VWindow *modal = notifier.currentModal();
    if (modal && is_sub_window(window, modal))
        return;
    Widget w = window->outer();
    if (!w || !XtIsRealized(w))
        return;
    if (on) {
        // Made at first use and kept for the run, so repeated popups create no further cursors.
        static Cursor popup = 0;
        if (!popup)
            popup = XCreateFontCursor(XtDisplay(w), XC_bogosity);
        XDefineCursor(XtDisplay(w), XtWindow(w), popup);
    } else {
        XUndefineCursor(XtDisplay(w), XtWindow(w));
    }
}

void cannot_access_archive(const char *path, VWindow *parent)
{
    static std::map<std::string, bool> told;
    if (told[path ? path : ""])
        return;
    // Marked before the box is shown, so another call for the same path while the box is up
    // returns above. A null path shares the entry of the empty one.
    told[path ? path : ""] = true;
    report_fault(__FILE__, __LINE__, "cannot read the archive %s", path ? path : "");
    const char *t = kit_translation("CANNOT_ACCESS_ARCHIVE_MSG");
    std::string text = std::string(t ? t : "Cannot access archive file") + " " + (path ? path : "");
    set_motif_resource(106);
    VReport::message(1, warning_title(), text.c_str(), parent);
}

// Call-backs.

void console_message_callback(const char *text)
{
    auto &h = navkit_hooks();
    if (h.mainWindowExists && h.mainWindowExists() && h.writeToConsole)
        h.writeToConsole(text);
    else
        report_fault(__FILE__, __LINE__, "%s", text ? text : "");
}

void ok_message_callback(const char *title, const char *text)
{
    // The busy state ends before the box is made, since the user now has to answer it.
    if (navkit_hooks().resetBusy)
        navkit_hooks().resetBusy();
    set_motif_resource(106);
    VReport::message(0, title, text);
}

int yes_no_message_callback(void *, const char *title, const char *question)
{
    if (navkit_hooks().resetBusy)
        navkit_hooks().resetBusy();
    set_motif_resource(115);
    // Any result other than 1 counts as no, so callers see exactly 1 or 0.
    return VYesNo::question(question, title) == 1 ? 1 : 0;
}

void on_crash_callback()
{
    auto &h = navkit_hooks();
    if (h.mainWindowExists && h.mainWindowExists() && h.forceUnload)
        h.forceUnload();
}

void exit_callback()
{
    auto &h = navkit_hooks();
    if (h.resetBusy)
        h.resetBusy();
    // With a main window, ending the program is left to mainExit, and if that returns, so does
    // this function. The direct exit below serves when there is no main window, or no hook to end
    // it.
    if (h.mainWindowExists && h.mainWindowExists() && h.mainExit) {
        h.mainExit();
        return;
    }
    if (h.exitProcess)
        h.exitProcess(0);
    else
        exit(0);
}

namespace {
// Freed before the question so that the question itself has room.
char *reserve = static_cast<char *>(malloc(64 * 1024));

const char *tr(const char *key, const char *english)
{
    const char *t = kit_translation(key);
    return t ? t : english;
}
}  // namespace

int cppv_alloc_failure(size_t size)
{
    // Comes before the log line and the box, which may need memory themselves. The pointer is
    // cleared so that a failure during the question frees null instead of the same block twice.
    free(reserve);
    reserve = nullptr;
    report_fault(__FILE__, __LINE__, "allocation of %zu bytes failed: asking whether to retry", size);
    set_motif_resource(115);
    int yes = VYesNo::question(tr("NOT_ENOUGH_MEMORY_RETRY_MSG", "Not enough memory. Retry?"),
                               tr("OUT_OF_MEMORY_TITLE", "Out of memory")) == 1;
    report_fault(__FILE__, __LINE__, "allocation failure: the answer was %s", yes ? "retry" : "give up");
    // Taken again only for a retry, to be ready for the next failure. malloc answers null when it
    // fails, without calling a new-handler, and a null reserve can be freed again without harm.
    if (yes)
        reserve = static_cast<char *>(malloc(64 * 1024));
    return yes;
}

void navkit_install()
{
    auto &k = views::hooks();
    k.allocFailure = cppv_alloc_failure;
    k.exitRequest = exit_callback;
    k.keepOnScreen = keepOnScreen;
    k.fontList = global_font_list;
    k.japanese = [] { return vizo_for_japanese() ? 1 : 0; };
    k.translate = [](const char *key, const char *) { return kit_translation(key); };
    // The hook is looked up when the cursor changes, not now, so start-up may set it after this
    // function has run.
    k.setCursor = [](int shape) {
        if (navkit_hooks().setCursor)
            navkit_hooks().setCursor(shape);
    };
    // The kit's argument is ignored: a reset always asks for shape 0.
    k.resetCursor = [](int) {
        if (navkit_hooks().setCursor)
            navkit_hooks().setCursor(0);
    };
    k.resetLastTipButton = [] {
        if (navkit_hooks().resetLastTipButton)
            navkit_hooks().resetLastTipButton();
        // Cleared whether or not the hook above is set.
        noticedAppViewCreation = 0;
    };
    k.addDirectory = [](const VString &s) {
        if (navkit_hooks().addDirectory)
            navkit_hooks().addDirectory(s.gets());
    };
    k.frameBorderWidth = frameBorderWidth;
    k.resizeBorderWidth = resizeBorderWidth;
    k.titleBarWidth = titleBarWidth;
    // Installed after the table is filled, so that allocFailure is already in place if memory runs
    // out from here on.
    views::installNewHandler();
    // The base library's answers: the error handler's memory question, the
    // file filter, the label translations and the full-list report.
    navbase_connect_kit();
}
