// The navigator's side of the window kit: window kinds and their X resource
// names, the process-wide fonts, the small window services every navigator
// window uses, the message and exit call-backs, and the hooks that connect
// the kit to all of this at start-up.
#pragma once

#include <views/vdraw.h>
#include <views/vhooks.h>
#include <views/vwindow.h>

#include <X11/Intrinsic.h>

#include <functional>

// Window kinds: the X resource name of the next window made. A kind outside
// the table gives the empty name.
void set_motif_resource(int kind);
const char *motif_resource_name(int kind);

// The file of a run-time resource ("icons.vrf"...): in the resource folder
// of the installation that ZORVAN_BASE names ($ZORVAN_BASE/host/resource),
// else in the program's own ../resource.
const char *fullpath_for_res(const char *name);

// Tells the user (warning box, fault log) that a resource archive cannot be
// read: once per path for the whole run.
void cannot_access_archive(const char *path, VWindow *parent = nullptr);

// Moves a w x h box at *x, *y so that it lies wholly on the screen, window
// manager borders included.
void keepOnScreen(int *x, int *y, int w, int h);
// keepOnScreen for a box that may be larger than the screen: its size cut
// first, so that the whole frame lies on the screen.
void fitOnScreen(int *x, int *y, int *w, int *h);
// The top-left corner of the window manager's frame around a realized
// shell (the shell's own without a window manager): a window moved there
// at its next opening lands where it was, instead of creeping down by the
// title bar each time. Left as they are when X cannot tell.
void frame_origin(Widget shell, int *x, int *y);
// A window's place to keep: its size, and the corner of the window
// manager's frame (frame_origin) once it is realized.
void window_place(VWindow *window, int *x, int *y, int *w, int *h);
// A view window's usual layout: the canvas from below the tool bar (or the
// frame's top when there is none) down to the box along the bottom, both
// across the whole width; the box on the frame's bottom. The caller lays
// its children out (frameChildren) afterwards.
void attach_canvas_and_box(VWindow *canvas, VWindow *box, VWindow *toolbar);
int frameBorderWidth();
int resizeBorderWidth();
int titleBarWidth();

// The profile: the navigator's profile store (Section:key = value lines)
// of the file named here, opened by the kit when no one has opened it yet.
void kit_set_profile(const char *path);
// Writes now what a batch has left unwritten.
void kit_flush_profile();
// While one lives, the kit's writes stay in memory; the profile reaches
// its file once, as the outermost batch ends.
class KitProfileBatch {
public:
    KitProfileBatch();
    ~KitProfileBatch();
    KitProfileBatch(const KitProfileBatch &) = delete;
    KitProfileBatch &operator=(const KitProfileBatch &) = delete;
};
// The main window's left edge, frame included, when the user kept no
// place of it ("Main View Size" "x"); the list windows open left of it.
constexpr int kMainViewDefaultX = 573;
int profile_int(const char *section, const char *key, int def);
// Whether a window made after the mark took a place the user kept: the
// last place it read (a section's "x", as a window reads it last for
// itself after the places it starts from) was in the profile.
long profile_place_mark();
bool profile_place_kept_since(long mark);
// Copies at most size-1 bytes of the value (or the default) into out.
void profile_string(const char *section, const char *key, const char *def, char *out, int size);
// Sets a value and writes the profile to its file (at the end of the batch
// inside one). False when no profile is open.
bool profile_write(const char *section, const char *key, const char *value);
// A top-level window's place and size under the keys "x", "y", "w" and "h"
// of a section: read over the defaults the four hold on entry (the whole
// frame then brought onto the screen, the size cut where it must), and written
// from the screen (the window manager's frame included, kept on the
// screen); nothing is written while the window is iconified or unmapped.
void profile_geometry(const char *section, int *x, int *y, int *w, int *h);
void save_profile_geometry(VAppView *window, const char *section);
// A dialog's screen position under "x" and "y" of a section (100, 100 when
// absent), and writing it from the screen, kept on the screen.
void profile_position(const char *section, int *x, int *y);
void save_profile_position(VWindow *window, const char *section);
// Windows that write their place (or their settings) into the profile as
// they close, kept while they are open: the program ended by a signal
// takes no window apart, and save_at_ending has each write what its close
// would, the newest first, as windows go at the normal way out.
void keep_at_ending(const void *window, std::function<void()> save);
void forget_at_ending(const void *window);
void save_at_ending();

// Whether a source file may be read whole: one larger than the profile's
// "SourceView:largest_file_mb" (default 50) only after the user says yes.
bool large_file_allowed(const char *path, VWindow *parent);

// Translations: the text of a key in the current language's "kit" table;
// null when the key has none.
const char *kit_translation(const char *key);
// The title of a warning box: the titles table's warning title (English
// "Warning" without tables), so that no box is titled by a window's name.
const char *warning_title();
bool kit_compare_translation(const char *text, const char *key);
bool vizo_for_japanese();

// Fonts.
extern char global_vizo_fontface[256];
extern char unicode_vizo_fontface[256];
extern char *uniglobal_vizo_fontface;
extern VFont *global_vizo_font, *global_vizo_fontNB, *global_vizo_fontNBI;
void create_global_fonts();
void delete_global_fonts();
int pixel_point_size_equal(const char *section, int def);
// The Japanese font list of kit dialogs (an XmFontList), else null.
void *global_font_list();
void AllowForJFEP(Widget w, int grow);

// Window services.
void enable_wm_close(int enable, VWindow *window);
int is_sub_window(VWindow *window, VWindow *other);
void change_pointer_for_popup(VWindow *window, int on);

// Message and exit call-backs of the error and signal handlers.
void console_message_callback(const char *text);
void ok_message_callback(const char *title, const char *text);
int yes_no_message_callback(void *data, const char *title, const char *question);
void on_crash_callback();
void exit_callback();
// Asked when memory runs out: 1 retry, 0 give up.
int cppv_alloc_failure(size_t size);

// What the call-backs need of the main window and of the busy cursor: set by
// start-up, nothing while unset.
struct NavkitHooks {
    bool (*mainWindowExists)() = nullptr;
    void (*writeToConsole)(const char *text) = nullptr;
    void (*forceUnload)() = nullptr;
    void (*mainExit)() = nullptr;
    int (*busyCount)() = nullptr;
    void (*resetBusy)() = nullptr;
    void (*resetLastTipButton)() = nullptr;
    void (*addDirectory)(const char *path) = nullptr;
    void (*setCursor)(int shape) = nullptr;
    void (*exitProcess)(int status) = nullptr;   // unset: exit()
    // The display manager's cursor on every window it keeps, and its
    // restore (the busy cursor's first and last step); unset while there
    // is no display manager.
    void (*setDisplayCursor)(int shape) = nullptr;
    void (*resetDisplayCursor)(int shape) = nullptr;
};
NavkitHooks &navkit_hooks();

// Connects the kit to the navigator: translations, fonts, placement,
// memory, cursors. Call once the language is known.
void navkit_install();
