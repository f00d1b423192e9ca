/*
 * interp.h - the target shell's C-expression interpreter.
 *
 * One line of C-like statements, separated by ";", is scanned, parsed and
 * evaluated at once: every production's action runs as the parser reduces
 * it.  The interpreter knows nothing of targets or Tcl: memory, symbols,
 * strings and calls go through the fifteen slots of a HostInterface that
 * the program fills and hands over once.
 */
#ifndef TARLO_INTERP_H
#define TARLO_INTERP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Type codes of a value. */
enum {
    SH_T_NONE = 0,    /* an undefined name */
    SH_T_CHAR = 1,
    SH_T_SHORT = 2,
    SH_T_INT = 3,     /* also long */
    SH_T_FLOAT = 4,
    SH_T_DOUBLE = 5,
    SH_T_HOSTFN = 6   /* a host procedure: the value is a handle on its name
                         that the host resolves (never a host pointer) */
};

/* Kinds of a value. */
enum {
    SH_K_LVALUE = 0,  /* the value is the target address of the object */
    SH_K_RVALUE = 1,  /* the value itself */
    SH_K_FUNCAST = 2  /* only in the record of a function-returning cast */
};

/* The value record: kind, type and 8 bytes of value in host order (a
 * char in the first byte, a short in the first two, an int, float or
 * host-function handle in the first four, a double in all eight). */
typedef struct sh_value {
    int32_t kind;
    int32_t type;
    union {
        int8_t c;
        int16_t s;
        int32_t i;
        uint32_t u;
        float f;
        double d;
        unsigned char bytes[8];
    } v;
} ShValue;

#define SH_CALL_ARGS 10   /* argument words a call passes */

/* Kinds of a call's argument words: two bits for each of the ten words,
 * word i in bits 2i and 2i+1 (the tool exchange's numbering, so that the
 * host passes them on as they are). All 0: integer words only. */
#define SH_ARG_INT  0     /* an integer word */
#define SH_ARG_DBL  1     /* a double: this word and the next, in target order */
#define SH_ARG_NONE 3     /* a double's second word, or a word left out to align one */

/* A symbol lookup that could not be made (the host has said why, e.g. that
 * its target is unreachable): the line fails without calling the name
 * undefined.  Other failures (-1) mean that no such symbol exists. */
#define SH_LOOKUP_FAILED (-2)

/* The host interface: fifteen operations, called by position. */
typedef struct host_interface {
    void (*zpx_read_cell)(void *dst, uint32_t addr, int size);
    void (*zpx_write_cell)(uint32_t addr, const void *src, int size);
    int (*sym_find_c_name)(const char *name, ShValue *rec, unsigned char *symType);
    int (*sym_find_extra)(const char *name, ShValue *rec, unsigned char *symType);
    int (*sym_find_other_name)(const char *name, ShValue *rec, unsigned char *symType);
    uint32_t (*string_alloc)(const char *text);
    uint32_t (*symbol_add)(const char *name, int type);
    void (*address_print)(uint32_t value, const char *prefix, const char *suffix);
    int (*first_arg_test)(uint32_t word);
    /* The ten argument words with their kinds (SH_ARG_*). */
    uint32_t (*target_call_int)(uint32_t addr, const uint32_t *args, uint32_t kinds);
    float (*target_call_float)(uint32_t addr, const uint32_t *args, uint32_t kinds);
    double (*target_call_double)(uint32_t addr, const uint32_t *args, uint32_t kinds);
    /* A host procedure, named by the handle its lookup gave. */
    uint32_t (*host_call)(uint32_t nameHandle, const uint32_t *args);
    int (*target_little_endian)(void);
    int (*double_even_aligned)(void);
} HostInterface;

/* Copies the table. */
void interpreter_init(const HostInterface *host);
/* Turns the printing of expression values on or off (the shell's
 * print-results flag). */
void interpreter_print_set(int on);
int interpreter_print_get(void);
/* Evaluates one line.  inFd and outFd are the line's redirections (-1 for
 * none; 0 is taken as the null device) for the target calls it makes;
 * *status gets the last value, or -1 when the line failed.  Answers 0 or
 * -1. */
int interpreter_eval_line(const char *line, int inFd, int outFd, int errFd, int *status);
/* Says that a line is longer than the interpreter takes (kLineMax
 * characters): such a line is refused whole, never cut to a part. */
void interpreter_line_too_long(void);
/* The value of the last expression statement, as an int. */
int interpreter_last_value(void);
/* Raised at the start of every line: the host's string slots of the
 * previous line may go.  The host lowers it when it has emptied them. */
extern int interpreter_host_strings_reset;
/* The shell's own error number, kept across lines (the process's errno is
 * set from it around each call and saved back). */
extern int interpreter_errno;
/* Why standard output first refused what a line printed (0: never): by
 * the time the process ends, errno says nothing of it any more. */
extern int interpreter_output_errno;
/* fflush(stdout), keeping the reason of its first refusal there. */
void interpreter_stdout_flush(void);

#ifdef __cplusplus
}
#endif

#endif /* TARLO_INTERP_H */
