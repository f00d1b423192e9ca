/* The check a program that prints and ends makes of its standard output,
 * apart from the rest of libdorn: a program that keeps its resident memory
 * small (the navigator's engine) or never loads libdorn (the navigator's
 * windows) links this piece alone, and says the same as every other tool.
 * libdorn's dornStdoutCheck and dornStdoutLost are made of it. */
#ifndef DORNOUT_H
#define DORNOUT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Flushes standard output and tells whether everything stdio wrote there
 * reached it; `pending` is the errno of text written past stdio that was
 * refused (0: none). When anything was lost, says so on standard error
 * ("<prog>: the output could not be written: <reason>") and answers 1, the
 * exit status to end with; else 0. A null prog: the program's own name. */
int dornOutCheck(const char *prog, int pending);
/* The message alone, err being the errno (0: unknown); answers 1. */
int dornOutLost(const char *prog, int err);

#ifdef __cplusplus
}
#endif

#endif
