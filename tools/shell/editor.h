// The target shell's line editor: vi-like input and command modes, a
// history kept from one run to the next, completion of target symbols,
// host procedures and file names, and synopsis help.  While it waits for
// a key it calls the shell's poll routine once every poll period.
#pragma once

struct LineEditor;

typedef void (*LED_POLL)(void);

// Creates the editor and loads the history file; NULL when memory runs out.
LineEditor *led_open(int inFd, int outFd, int histSize, int pollSec, int pollUsec, LED_POLL poll);
// One line into buf (at most len - 1 characters); its length, or -1 at the
// end of input or when waiting fails.
int led_read(LineEditor *ed, char *buf, int len);
// Descriptors of 0 or more replace the editor's; a history size of 0 lists
// the history on the output, a positive one changes how many are kept.
int led_control(LineEditor *ed, int inFd, int outFd, int histSize);
void led_close(LineEditor *ed);
// The terminal's erase, kill and end-of-file characters.
void led_chars_set(LineEditor *ed, int erase, int kill, int eof);
// True while the editor waits for a key.
bool led_reading(const LineEditor *ed);
// Prints the prompt and the line being typed again (after something else
// was written while it waited).
void led_reprint(LineEditor *ed);
// A line typed for the target's virtual I/O (newline included), 0 when
// nothing came within one poll period.
int led_line_to_vio(LineEditor *ed, char *buf, int len);
// Writes the history to the user's history file.
void led_history_save(LineEditor *ed);
