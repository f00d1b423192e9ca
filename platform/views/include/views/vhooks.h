// What the kit needs of the program above it. The kit links only Motif, X
// and the X error layer, nothing of the program; start-up sets these, and
// each does nothing (or the stated default) while unset.
#pragma once

#include <cstddef>

class VString;
class VWindow;

namespace views {

struct Hooks {
    // Asked when an allocation fails: non-zero means retry (the navigator
    // frees its reserve first). Unset: 0.
    int (*allocFailure)(size_t size) = nullptr;
    // Run after the final "no" to an allocation failure.
    void (*exitRequest)() = nullptr;
    // The navigator's cursor for all its windows (18 while a dialog is modal)
    // and its restore.
    void (*setCursor)(int shape) = nullptr;
    void (*resetCursor)(int shape) = nullptr;
    // A message box ended: the last highlighted tip button is reset.
    void (*resetLastTipButton)() = nullptr;
    // The extra "Add Directory" button of a file dialog was pressed.
    void (*addDirectory)(const VString &selection) = nullptr;
    // The window manager's frame border, resize border and title bar, in
    // pixels. Unset: 0.
    int (*frameBorderWidth)() = nullptr;
    int (*resizeBorderWidth)() = nullptr;
    int (*titleBarWidth)() = nullptr;
    // The text of a translation key (null: no translation, shown empty).
    // Unset: the English default.
    const char *(*translate)(const char *key, const char *english) = nullptr;
    // Whether the program runs in Japanese. Unset: false.
    int (*japanese)() = nullptr;
    // Moves a box of w x h at *x, *y wholly onto the screen.
    void (*keepOnScreen)(int *x, int *y, int w, int h) = nullptr;
    // The font list of the kit's dialogs (an XmFontList), or null.
    void *(*fontList)() = nullptr;
    // The file dialog's name filter: set up with the dialog's wildcard
    // pattern, asked for each name, released after the listing. Unset: the
    // pattern as an anchored POSIX expression.
    void (*patternSetup)(const char *pattern) = nullptr;
    bool (*patternMatch)(const char *name) = nullptr;
    void (*patternCleanup)() = nullptr;
    // A list box refused a line because it holds as many as it can.
    void (*listBoxFull)() = nullptr;
    // An inconsistency the user cannot act on (the source file and line
    // that found it, the message): the navigator appends it to its fault
    // log. Unset: one line on standard error.
    void (*fault)(const char *source, int line, const char *message) = nullptr;
};

Hooks &hooks();

const char *translate(const char *key, const char *english);
bool japanese();
// Formats a fault and hands it to the fault hook; never ends the program.
void fault(const char *source, int line, const char *format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace views

// The X resource name of the next window made; the navigator writes it just
// before it constructs a window of a given kind.
extern char motif_qrk_resource[256];
