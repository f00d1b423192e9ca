/*
 * libdorn - the host-support library of the development environment.
 *
 * Initialisation and logging, environment and users, service keys, signal,
 * restart and shutdown hooks, option (flag) tables, dynamic binding of
 * plug-ins, semaphores and threads, profile files, lists, hash tables, and
 * terminals.
 *
 * Conventions: status routines answer OK (0) or ERROR (-1) and leave a 32-bit
 * error code in the thread's error variable (errno; errnoSet/errnoGet).
 */
#ifndef DORN_H
#define DORN_H

#include <stddef.h>
#include <sys/types.h>
#include <signal.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef OK
#define OK 0
#endif
#ifndef ERROR
#define ERROR (-1)
#endif
typedef int STATUS;
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

/* ---- the thread's error variable ------------------------------------- */
void errnoSet(int code);
int errnoGet(void);

/* ---- initialisation and logging -------------------------------------- */

/* Log levels. Messages go to standard error (and a log file when set),
 * each line headed by the program name and, after dornLogHeaderSet, the
 * time. DORN_LOG_USAGE writes the text alone to standard output (help). */
#define DORN_LOG_DEBUG   0
#define DORN_LOG_MSG     1
#define DORN_LOG_NOTICE  2
#define DORN_LOG_WARN    3
#define DORN_LOG_ERR     4
#define DORN_LOG_USAGE   5
#define DORN_LOG_FATAL   6

/* The version text of the environment ("Celvane x.y.z"). */
extern const char *dornVersionString;

/* Saves argv (for dornRestart), the program's full name, the restart wait
 * (seconds dornRestart waits before re-executing; 0 none) and verbosity.
 * Installs the signal handling that runs the hooks below. */
STATUS dornInit(char **argv, const char *fullName, int restartWait, int verbose);
/* Puts the time of day into the header of the lines logged from now on by
 * the calling thread. */
void dornLogHeaderSet(void);
void dornDebugModeSet(int on);
int dornDebugModeGet(void);
/* In verbose (or debug) mode the library logs what it does itself: where
 * plug-ins were bound from, signals received, terminal windows started. */
void dornVerboseSet(int on);
int dornVerboseGet(void);
/* Sends a copy of every logged line to a file as well (NULL stops). */
STATUS dornLogFileSet(const char *path);
const char *dornProgName(void);
/* The full name given to dornInit (the program name before that). */
const char *dornFullName(void);

void dornLog(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void dornLogMsg(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void dornLogWarn(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void dornLogErr(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* The text as it is: no header, no added newline. */
void dornLogRaw(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* For a program that prints and ends: flushes standard output and tells
 * whether everything written there (by stdio or as usage text) reached it.
 * When not, says so on standard error ("<program>: the output could not be
 * written: <reason>") and answers 1, the exit status to end with; else 0. */
int dornStdoutCheck(void);
/* The same message for output that another layer (a Tcl channel) could not
 * write, err being its errno (0: unknown); answers 1. */
int dornStdoutLost(int err);
/* The error lines (dornLogErr) the calling thread logged since it last
 * called dornErrTextClear, the first 1 KiB of them. */
void dornErrTextClear(void);
const char *dornErrTextGet(void);
/* Logged only in debug mode. */
void dornDebug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* ---- environment and users ------------------------------------------- */
const char *dornGetEnv(const char *name);
/* The installation root: $ZORVAN_BASE when set and not empty, else the
 * folder that holds the running program's host/bin when it also holds
 * host/resource (an installed or built tree run without the variable);
 * NULL when neither. */
const char *dornInstallRoot(void);
/* Sets ZORVAN_BASE from dornInstallRoot() when it is unset or empty, so
 * that scripts and the programs a tool starts see the installation it runs
 * from. Answers the root, or NULL when none is known. */
const char *dornInstallRootExport(void);
uid_t dornGetUid(void);
const char *dornGetUserName(void);
/* Sets up the authorised users from a file (one user name or numeric uid a
 * line, '#' comments). NULL: every user is authorised. Nonzero on failure
 * (file unreadable, or a name that is no user: logged, and the list in
 * force stays). */
int dornAuthorize(const char *usersFile);
/* Nonzero when uid may use the server. */
int dornUserIsAuthorized(uid_t uid);
/* Expands $NAME and ${NAME} from the environment into out (at most size-1
 * characters). Answers 1 on success, 0 on failure (unknown variable, too long). */
int dornExpandVars(const char *in, char *out, int size);
/* "~" or "~user" (user without the tilde, "" for the current user) to the
 * home directory. 1 on success, 0 on failure. */
int dornExpandTilde(const char *user, char *out, int size);

/* ---- service key ----------------------------------------------------- */
/* Stores a copy of the server's RPC key; answers the stored key, NULL on failure. */
const char *dornSvcKeySet(const char *key);
const char *dornSvcKeyGet(void);

/* ---- signals, restart, shutdown -------------------------------------- */
typedef void (*DORN_HOOK)(int sig, void *arg);
/* Called (in the order added) when a terminating signal arrives; the
 * signal is caught in a handler that only records it, and the hooks then
 * run on a thread of their own, so they need not be async-signal-safe.
 * After the signal hooks, dornShutdown(0) runs. The signals are SIGINT,
 * SIGTERM, SIGHUP and SIGQUIT (after dornInit); a second one while the hooks
 * run ends the process at once with 128 + the signal. SIGPIPE is ignored.
 * A routine added with the same argument as signal, restart and shutdown
 * hook runs only once on the way out. */
STATUS dornSigHookAdd(DORN_HOOK hook, void *arg);
/* Called before dornRestart re-executes the program. */
STATUS dornRestartHookAdd(DORN_HOOK hook, void *arg);
/* Called once by dornShutdown before the process exits. */
STATUS dornShutdownHookAdd(DORN_HOOK hook, void *arg);
/* Runs the shutdown hooks (once, whatever the number of callers) and exits
 * with the given status. Never returns. */
void dornShutdown(int status) __attribute__((noreturn));
/* Runs the restart hooks and re-executes the saved command line (after the
 * restart wait), with every descriptor above 2 closed. Returns (ERROR) only
 * when restarting is not allowed (EPERM; the default until
 * dornRestartAllowedSet(1)) or fails. */
STATUS dornRestart(void);
void dornRestartAllowedSet(int allowed);

/* ---- flag (option) tables -------------------------------------------- */
/* A parse routine gets the words from the option itself on (argv[0] is the
 * option word, argc counts what remains) and the row's variable; it answers
 * the number of words it takes after the option, or -1 when the option is
 * malformed (missing or bad argument). */
typedef int (*FLAG_PARSE_RTN)(int argc, char **argv, void *pVar);

typedef struct flag_desc {
    const char *longName;   /* "-Backend"; NULL ends a table */
    const char *shortName;  /* "-B" or NULL */
    FLAG_PARSE_RTN parseRtn;
    void *pVar;
    const char *helpText;   /* NULL: not shown by flagHelp */
} FLAG_DESC;

int flagBool(int argc, char **argv, void *pVar);   /* int = 1, takes 0 */
int flagName(int argc, char **argv, void *pVar);   /* char * = next word */
int flagInt(int argc, char **argv, void *pVar);    /* int = next word (C number syntax) */
/* Prints dornVersionString and exits 0. */
int dornVersion(int argc, char **argv, void *pVar);

/* Consumes the options it recognises from argv[1..] (argv[0] is kept),
 * moving the other words down and reducing *pArgc. A word matches a row by
 * its exact long or short name. When several rows share a name (a table
 * merged from two sources), the later row wins. Answers OK, or ERROR after
 * logging "<option>: missing or bad argument" for a malformed option. An
 * unknown word starting with '-' is left in argv for the caller. */
STATUS flagParse(FLAG_DESC *table, int rows, int *pArgc, char **argv);
/* Prints each row's help text (rows without one are skipped) through
 * dornLog(DORN_LOG_USAGE, ...), one line each. */
void flagHelp(FLAG_DESC *table, int rows);
/* Counts the rows before the ending NULL row. */
int flagTableRows(const FLAG_DESC *table);

/* ---- dynamic binding ------------------------------------------------- */
typedef struct dynlk_fv {
    const char *name;   /* routine name */
    void *func;         /* written by dynlkFvBind; NULL when not found */
} DYNLK_FV;

/* Opens the shared object that `libName` names and looks up every routine
 * of the table, writing each address into its entry. Answers how many were
 * bound; when that is fewer than count, every entry is cleared again and
 * the object closed (a binding counts only whole), *pHandle is NULL.
 *
 * libName: an absolute or ./-relative path is used as is; otherwise it is
 * looked up as "<dir>/<libName>.so" then "<dir>/lib<libName>.so" (the last
 * path component gets the "lib" prefix) in each plug-in directory:
 * $ZORVAN_PLUGIN_PATH (colon-separated), $ZORVAN_BASE/host/lib, and the
 * host/lib beside the running program. */
int dynlkFvBind(const char *libName, DYNLK_FV *table, int count, void **pHandle);
/* Closes a handle from dynlkFvBind (NULL is ignored). */
STATUS dynlkFvTerminate(void *handle);
/* Resolves a plug-in name as dynlkFvBind does; answers a malloc'd path or NULL. */
char *dynlkPathFind(const char *libName);

/* ---- semaphores and threads ------------------------------------------ */
typedef struct dorn_sem *SEM_ID;
/* A recursive mutual-exclusion semaphore (options unused, 0). */
SEM_ID semMCreate(int options);
/* timeout in milliseconds, -1 waits for ever, 0 does not wait. ERROR with
 * errno ETIMEDOUT on time-out. */
STATUS semTake(SEM_ID sem, int timeout);
STATUS semGive(SEM_ID sem);
STATUS semDelete(SEM_ID sem);

/* Starts a detached thread running routine(arg); stackSize 0 means the
 * default. Answers OK or ERROR. */
STATUS _beginthread(void (*routine)(void *), unsigned stackSize, void *arg);
void _endthread(void) __attribute__((noreturn));

/* ---- profile files --------------------------------------------------- */
/* "[section]" lines, "key = value" lines (blanks around '=' ignored), ';'
 * and '#' comment lines. Answers the number of characters copied (the
 * default when the file, section or key is missing). */
int GetPrivateProfileString(const char *section, const char *key, const char *def,
                            char *buf, int size, const char *file);
int GetPrivateProfileInt(const char *section, const char *key, int def, const char *file);

/* ---- singly linked lists --------------------------------------------- */
typedef struct sl_node {
    struct sl_node *next;
} SL_NODE;
typedef struct sl_list {
    SL_NODE *head;
    SL_NODE *tail;
} SL_LIST;
SL_LIST *sllCreate(void);
STATUS sllDelete(SL_LIST *list);          /* frees the list head, not the nodes */
void sllPutAtHead(SL_LIST *list, SL_NODE *node);
void sllPutAtTail(SL_LIST *list, SL_NODE *node);
SL_NODE *sllGet(SL_LIST *list);           /* takes the first node off, NULL when empty */
int sllCount(SL_LIST *list);
/* Calls routine(node, arg) for each node until it answers FALSE; answers
 * the node it stopped at, or NULL. */
SL_NODE *sllEach(SL_LIST *list, BOOL (*routine)(SL_NODE *, void *), void *arg);

/* ---- hash tables ----------------------------------------------------- */
typedef struct hash_node {
    struct hash_node *next;
} HASH_NODE;
typedef unsigned (*HASH_KEY_RTN)(int elements, HASH_NODE *node, void *keyArg);
typedef BOOL (*HASH_CMP_RTN)(HASH_NODE *a, HASH_NODE *b, void *keyArg);
typedef struct hash_tbl *HASH_ID;
/* 2^sizeLog2 buckets. The key routine answers a bucket index in
 * [0, elements); the compare routine answers TRUE when the nodes match. */
HASH_ID hashTblCreate(int sizeLog2, HASH_CMP_RTN cmp, HASH_KEY_RTN key, void *keyArg);
STATUS hashTblDelete(HASH_ID tbl);        /* the table, not the nodes */
STATUS hashTblPut(HASH_ID tbl, HASH_NODE *node);
HASH_NODE *hashTblFind(HASH_ID tbl, HASH_NODE *match, void *keyCmpArg);
STATUS hashTblRemove(HASH_ID tbl, HASH_NODE *node);
/* Calls routine(node, arg) for each node until it answers FALSE. */
HASH_NODE *hashTblEach(HASH_ID tbl, BOOL (*routine)(HASH_NODE *, void *), void *arg);

/* ---- files and descriptors ------------------------------------------- */
/* Remembers the path a descriptor was opened from (pathFdGet answers it,
 * NULL when unknown; the text stays valid until the descriptor is bound
 * again); pathFdBind(fd, NULL) forgets. */
STATUS pathFdBind(int fd, const char *path);
const char *pathFdGet(int fd);
/* Points standard descriptor `which` (0, 1 or 2) at fd, after flushing
 * stdio; answers a saved copy of the old descriptor for dornStdFdRestore,
 * -1 on failure. */
int dornStdFdRebind(int which, int fd);
/* Puts the saved descriptor back as `which` and closes the copy. */
STATUS dornStdFdRestore(int which, int saved);
/* A descriptor open for reading and writing on the null device, shared by
 * the whole process (never close it); -1 when it cannot be opened. */
int dornNullFd(void);
/* Reads one line from fd (byte by byte, so nothing past the line is
 * consumed) into buf without its newline; a line longer than size-1 comes
 * in pieces. Answers the length, or -1 at end of input or on error. */
int dornReadLine(int fd, char *buf, int size);
/* Takes what is waiting on the socket fd (recvfrom with MSG_DONTWAIT) and,
 * while nothing is, asks again on this CPU for up to spinUs microseconds
 * before giving up with -1 and errno EAGAIN; a caller that then sleeps in a
 * blocking read saves the wake-up of a thread whose answer comes within a
 * few tens of microseconds. Past its first 50 us it yields its CPU between
 * looks, so a peer queued on that CPU (often the one its send woke)
 * answers instead of waiting out the spin.
 * A thread that waits for its CPU (the scheduler counts it runnable without
 * one for more than three quarters of its time on one, or its yield came
 * back late) asks only once until that changes: there the spin would hold
 * back the very peer it waits for. 0 or more is recvfrom's answer (0: end of the stream), -1 with another errno its
 * failure. from and fromLen may be NULL. */
ssize_t dornRecvSpin(int fd, void *buf, size_t len, struct sockaddr *from, socklen_t *fromLen,
                     unsigned spinUs);
/* Reads from the socket fd as the hops of the target road wait for their
 * next message: dornRecvSpin for up to spinUs, then a blocking recvfrom
 * (under the socket's own receive time-out, if any), an interrupted one
 * asked again; where the spin stands down, the blocking read comes at
 * once. Answers recvfrom's result: bytes read, 0 at the end of a stream,
 * -1 with errno (EAGAIN: the socket's time-out ran out). from and fromLen
 * may be NULL. */
ssize_t dornRecvFromWait(int fd, void *buf, size_t len, struct sockaddr *from,
                         socklen_t *fromLen, unsigned spinUs);
/* dornRecvFromWait without the sender. */
ssize_t dornRecvWait(int fd, void *buf, size_t len, unsigned spinUs);
/* A flag that a signal handler raises to give up waiting: while it is
 * set, a wait of dornRecvFromWait that a signal interrupts is not asked
 * again but answers -1 with errno EINTR. NULL (the default): every
 * interrupted wait is asked again. For interactive tools, whose user
 * stops a call that takes too long. */
void dornRecvInterruptFlagSet(volatile sig_atomic_t *flag);
/* The spin every hop of the target road uses (the tool library, the
 * server's connections, the agent link, the simulator): ZORVAN_SPIN_US when
 * set (0 turns the spinning off), 500 microseconds otherwise; read once. */
unsigned dornSpinUsGet(void);
/* Asks the scheduler to run the calling thread in short slices: a thread
 * that answers in bursts of tens of microseconds and sleeps between them is
 * then put on a busy CPU as soon as it is woken instead of waiting out the
 * running program's slice (milliseconds). Its share of the CPU is the same.
 * ZORVAN_SLICE_US microseconds when set (100 to 100000); unset or 0 leaves
 * the thread as it is. Needs no privilege. Answers whether the scheduler took it
 * (not on a kernel without custom slices). */
BOOL dornThreadShortSlice(void);
/* Keeps the calling thread on the CPU the last message on the connected
 * socket fd came in on (where its peer on this machine sent it from) for
 * as long as the machine has as many runnable threads as CPUs, and gives
 * it back the CPUs it had once the machine has some to spare. Call it
 * after each message of a peer that waits for the answer: on a full
 * machine the scheduler otherwise spreads the threads of a road of several
 * hops over CPUs that each hold a busy program, and every hand-off then
 * waits for that program's CPU; kept beside its peer, the thread runs in
 * the time its peer sleeps for the answer. fd -1 gives the thread back
 * its CPUs at once (its peer is gone). */
void dornThreadBesidePeer(int fd);

/* ---- terminals and pseudo-terminals ---------------------------------- */
/* Starts argv[0] (looked up along PATH) with argv on a new pseudo-terminal
 * as its controlling terminal. Answers the child's pid and writes the
 * master descriptor to *pMaster; -1 on failure. */
pid_t ptyBind(char *const argv[], int *pMaster);
/* ptyBind that leaves the `nKeep` descriptors of `keep` open in the child
 * (every other one above 2 is closed on exec), for a child that is handed
 * sockets or pipes of the parent. */
pid_t ptyBindKeep(char *const argv[], int *pMaster, const int *keep, int nKeep);
/* Starts an xterm titled `title` on `display` (NULL: $DISPLAY) showing a
 * new pseudo-terminal; answers the master descriptor (the side the program
 * uses) and writes the xterm's pid; -1 on failure. */
int ptyBindToXterm(const char *display, const char *title, pid_t *pPid);
STATUS ptySetRaw(int fd);
STATUS ptySetCanonical(int fd);
STATUS ptySetEcho(int fd, int on);

typedef struct tty_mode {
    unsigned char saved[64];   /* an opaque termios copy */
} TTY_MODE;
STATUS ttyModeGet(int fd, TTY_MODE *mode);
STATUS ttyModeSet(int fd, const TTY_MODE *mode);

#ifdef __cplusplus
}
#endif

#endif /* DORN_H */
