// The engine kstrndb: its one message connection (Xdata, global xdp), the
// controller that answers the navigator's requests through the request
// table (Control, global control), and the transport functions between
// them.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdio>

class GString;
class GStringTable;
class Config;
class StrList;
class Socket;
class Obuff;

// Record layout: a 32-byte name field, then the payload.
inline constexpr int kNameSize = 32;
// The reply payload area and the largest record read from the in socket.
inline constexpr int kReplyArea = 100000;
inline constexpr int kRequestArea = 100000;
// Largest record read from the control socket.
inline constexpr int kControlRead = 256;

// The message table's keys: each held in a global of the same name.
#define MMKEY(k) extern const char k[];
#include "mmkeys.def"
#undef MMKEY

// Reply and request numbers the core itself names; every number comes
// from the tables in requests.def and replies.def.
enum ReplyNumber {
    R_STOPPED = 67,
    R_EVENTS = 100,
    R_PASS_THROUGH = 128,
    R_ERROR = 1024,
    R_INFORMATION = 1512,
    R_LOADED = 28,
    R_LOADED_WARNINGS = 29,
    R_STARTING = 72,
    R_COMPLETED = 4120,
    R_SWANSONG = 9998,
    R_FDB_IS_SET = 10001,
    R_PARAMS_SET = 38,
    R_CORE_FILE_SET = 97,
    R_MODULES_IGNORED = 8601,
    R_MAIN_FUNC_SET = 12101,
};
enum RequestNumber { Q_RUN = 48, Q_TERMINATE = 512, Q_META = 100000, Q_FDB_SET = 10000, Q_STOP = 66 };

// How the dispatch treats a request's reply.
enum class Group { Ordinary, OwnFlag, Release, FdbSet, Meta };

// One row of the request table; `call` is null for a row of a layer that
// has not registered its handler (handlers.h).
struct RequestEntry {
    const char *name;
    int number;
    Group group;
    void (*call)(class Control &);
};
const RequestEntry *request_by_number(int number);
const RequestEntry *request_table(int *count);

struct Xdata {
    Socket *in = nullptr;
    Socket *out = nullptr;
    Socket *control = nullptr;
    int code = 0;
    int wait_level = 0;
    char *event_cursor = nullptr;
    char *event_start = nullptr;
    int event_count = 0;
    unsigned payload_length = 0;
    // The reply record: name field and payload area, sent in one piece.
    char record[kNameSize + kReplyArea + 1];
    char *name = record;
    char *payload = record + kNameSize;
    // The request as read: its payload is moved to the start and ended by NUL.
    char request[kRequestArea + 1];
    unsigned request_length = 0;   // payload bytes of the request
};

extern Xdata *xdp;
extern int Margc;
extern char **Margv;
extern GStringTable *gstable;
extern int ParentPid;
extern const char *LanguageDir;
extern const char *LanguageCode;
extern const char *VizoTransferFile;
extern int catch_crashes;
extern StrList *excluded_warnings;
extern int global_parse_cache_size;
extern volatile sig_atomic_t stop_noted;

// The run directory that holds the sockets and the transfer file.
extern char RunDirectory[4096];

int max_buffer_ok_size();

int xdata_app_connect(Xdata **where, char **argv);
int xdata_inc_wait_level(Xdata *x);
int xdata_dec_wait_level(Xdata *x);
int xdata_app_wait(Xdata *x);
int xdata_unix_wait(Xdata *x);
int vizo_message_code(const char *name);
const char *mon_message_string(int number);
bool reply_number_known(int number);
void vizo_signal(Xdata *x);
int xdata_app_send_asynch(Xdata *x, const char *name, unsigned length);
int xdata_app_send_synch(Xdata *x, const char *name, unsigned length);
int xdata_app_gen_send(Xdata *x, const char *name, const char *text, int number, int synch, unsigned length);
int xdata_app_gen_send(Xdata *x, const char *name, const GString *text, int number, int synch);
void xdata_build_app_message(Xdata *x, const char *format, ...) __attribute__((format(printf, 2, 3)));
void xdata_app_process(Xdata *x);
// Reads what waits on the control socket and answers "stop" (also called
// between parsed files, so that a long load answers it).
void xdata_poll_control(Xdata *x);
// Sends "stopped" from a record of its own, leaving the reply being built alone.
void xdata_send_stopped(Xdata *x);
void xdata_log_record(const char *what, const char *record, size_t length);
// The local time of day as "HH:MM:SS", for the message logs.
void time_of_day(char *out, size_t n);
// Wakes the wait from a signal handler (async-signal-safe).
void xdata_wake();
// Set while the engine sleeps in its wait; a SIGTERM then only notes the
// end so that the main flow leaves through the exit handler.
void engine_set_in_wait(bool on);
extern volatile sig_atomic_t terminate_noted;

void xdata_app_init_eventM(Xdata *x);
void xdata_app_add_eventM_name(Xdata *x, const char *name);
void xdata_app_begin_eventM(Xdata *x);
void xdata_app_add_part_eventM(Xdata *x, const char *format, ...) __attribute__((format(printf, 2, 3)));
void xdata_app_add_eventM(Xdata *x, const char *format, ...) __attribute__((format(printf, 2, 3)));
void xdata_app_add_eventM(Xdata *x, const GString *text);
void xdata_app_end_eventM(Xdata *x);
void xdata_app_complete_eventM(Xdata *x);
int xdata_app_eventM_length(Xdata *x);
void xdata_add_break(Xdata *x);
void xdata_add_info(Xdata *x, const char *format, ...) __attribute__((format(printf, 2, 3)));
void xdata_add_info(Xdata *x, const GString *text);
void xdata_add_error(Xdata *x, const char *format, ...) __attribute__((format(printf, 2, 3)));
void xdata_add_error(Xdata *x, const GString *text);

GString *gstable_safe_seek(const char *key);
// Puts a reply too long for the reply area into the transfer file and
// makes the payload "@" and its path; false when the file cannot be written.
bool reply_via_transfer(const char *bytes, size_t n);

// Ends the engine after a fault line; the status is the process's.
[[noreturn]] void engine_exit(int status);

#include "control.h"
