// The message layer: connecting the three sockets, reading one request,
// writing one reply record, synchronous sends with their wait levels, the
// control socket's "stop", event messages, and the dispatch of requests.
#include "engine.h"

#include "handlers.h"
#include "replytable.h"
#include "socket.h"
#include "sparse.h"

#include "navbase/dlist.h"
#include "navbase/fault.h"
#include "navbase/gstring.h"
#include "navbase/language.h"
#include "navbase/lfile.h"
#include "navbase/msglog.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Xdata *xdp = nullptr;
volatile sig_atomic_t stop_noted = 0;

namespace {

// The core's own rows carry their calls from the start; the rows of the
// layers above get theirs when each layer registers (handlers.h).
#define KSTRN_CALL_Core(call) [](Control &c) { c.call; }
#define KSTRN_CALL_Database(call) nullptr
#define KSTRN_CALL_Parser(call) nullptr
#define KSTRN_CALL_Runtime(call) nullptr
RequestEntry kRequests[] = {
#define REQUEST(name, number, group, owner, call) {name, number, Group::group, KSTRN_CALL_##owner(call)},
#include "requests.def"
#undef REQUEST
};
#undef KSTRN_CALL_Core
#undef KSTRN_CALL_Database
#undef KSTRN_CALL_Parser
#undef KSTRN_CALL_Runtime
// Whether a row is the core's own, for the registration to refuse it.
constexpr bool kCoreRow[] = {
#define REQUEST(name, number, group, owner, call) replytable::same_text(#owner, "Core"),
#include "requests.def"
#undef REQUEST
};
static_assert(sizeof kCoreRow / sizeof kCoreRow[0] == sizeof kRequests / sizeof kRequests[0]);
constexpr int kRequestCount = int(sizeof kRequests / sizeof kRequests[0]);

struct ReplyEntry {
    const char *name;
    int number;
};
const ReplyEntry kReplies[] = {
#define REPLY(name, number) {name, number},
#include "replies.def"
#undef REPLY
};

int receiveLimit = kRequestArea;
int wakePipe[2] = {-1, -1};

// The control socket's signal only notes that something came; the main
// flow reads it at its next wait or between parsed files.
void control_signal(int)
{
    stop_noted = 1;
    xdata_wake();
}

void drainWake()
{
    char b[64];
    while (read(wakePipe[0], b, sizeof b) > 0) {
    }
}

}  // namespace

void xdata_wake()
{
    if (wakePipe[1] >= 0) {
        char c = 1;
        ssize_t r = write(wakePipe[1], &c, 1);
        (void)r;
    }
}

const RequestEntry *request_table(int *count)
{
    *count = kRequestCount;
    return kRequests;
}

const RequestEntry *request_by_number(int number)
{
    for (const RequestEntry &e : kRequests)
        if (e.number == number)
            return &e;
    return nullptr;
}

bool register_request_handler(int number, RequestHandler call)
{
    for (int i = 0; i < kRequestCount; i++) {
        RequestEntry &e = kRequests[i];
        if (e.number != number)
            continue;
        if (kCoreRow[i] || e.call) {
            report_fault("xdata", __LINE__, "a second handler for request %s refused", e.name);
            return false;
        }
        e.call = call;
        return true;
    }
    report_fault("xdata", __LINE__, "a handler for request number %d, which the table lacks, refused", number);
    return false;
}

bool request_has_handler(int number)
{
    const RequestEntry *e = request_by_number(number);
    return e && e->call;
}

void forget_request_handlers()
{
    for (int i = 0; i < kRequestCount; i++)
        if (!kCoreRow[i])
            kRequests[i].call = nullptr;
}

void time_of_day(char *out, size_t n)
{
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    strftime(out, n, "%H:%M:%S", &tmv);
}

int max_buffer_ok_size() { return receiveLimit - 500; }

void xdata_log_record(const char *what, const char *record, size_t length)
{
    if (!control || !control->message_log)
        return;
    char t[16];
    time_of_day(t, sizeof t);
    fprintf(control->message_log, "\n\n%s: %s\n", t, what);
    array_out_to_file(control->message_log, 0, record, int(length));
    fflush(control->message_log);
}

int xdata_app_connect(Xdata **where, char **argv)
{
    Xdata *x = new Xdata;
    memset(x->name, 0, kNameSize);
    x->payload[0] = 0;
    xdp = x;
    *where = x;
    receiveLimit = get_max_socket_buffer_size();
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    x->out = new Socket(argv[1], nullptr, 2, 0);
    x->in = new Socket(argv[2], nullptr, 2, 0);
    x->control = new Socket(argv[3], control_signal, 2, 1);
    // The in and control paths listen before the out path is connected:
    // the navigator connects to them as soon as it has taken the out
    // connection, and a path not made yet cost it a pause of 10 ms before
    // its next try, at each of the two, on every project's load. A path
    // that cannot be made is told after the out connection, as before.
    int in_listens = x->in->listen_for_read();
    int control_listens = in_listens < 0 ? -1 : x->control->listen_for_read();
    int r = x->out->open_socket_for_write();
    if (r < 0) {
        report_fault("xdata", __LINE__, "Failed to open out socket[%d]", r);
        engine_exit(1);
    }
    r = in_listens < 0 ? in_listens : x->in->accept_for_read();
    if (r < 0) {
        report_fault("xdata", __LINE__, "Failed to open in socket [%d]", r);
        engine_exit(1);
    }
    r = control_listens < 0 ? control_listens : x->control->accept_for_read();
    if (r < 0) {
        report_fault("xdata", __LINE__, "Failed to open control socket [%d]", r);
        engine_exit(1);
    }
    x->control->switch_signals(control_signal);
    x->control->set_asynch();
    x->code = 4;
    x->wait_level = 0;
    return 0;
}

int xdata_inc_wait_level(Xdata *x)
{
    x->wait_level++;
    if (last_msgs)
        last_msgs->add("Inc wait level to %d", x->wait_level);
    return x->wait_level;
}

int xdata_dec_wait_level(Xdata *x)
{
    x->wait_level--;
    if (last_msgs)
        last_msgs->add("Dec wait level to %d", x->wait_level);
    return x->wait_level;
}

int xdata_app_wait(Xdata *x)
{
    int level = x->wait_level;
    while (x->wait_level == level) {
        if (xdata_unix_wait(x))
            xdata_app_process(x);
    }
    return x->code;
}

void xdata_send_stopped(Xdata *x)
{
    char rec[kNameSize + 1];
    memset(rec, 0, sizeof rec);
    strcpy(rec, mon_message_string(R_STOPPED));
    xdata_log_record("In vizo_signal: about to write:", rec, sizeof rec);
    x->out->write_to_socket(rec, int(sizeof rec));
}

void xdata_poll_control(Xdata *x)
{
    stop_noted = 0;
    char buf[kControlRead + 1];
    for (;;) {
        int n = x->control->read_from_socket(buf, kControlRead);
        if (n <= 0)
            return;
        if (n > kControlRead || n < kNameSize) {
            report_fault("xdata", __LINE__, "control record of %d bytes dropped", n);
            continue;
        }
        char name[kNameSize + 1];
        memcpy(name, buf, kNameSize);
        name[kNameSize] = 0;
        int number = vizo_message_code(name);
        if (number != Q_STOP) {
            report_fault("xdata", __LINE__, "status == %d", number);
            continue;
        }
        if (control)
            control->stop();
    }
}

// Reads one request into the request area; answers 1 when there is one to
// dispatch, 0 when the record was refused (it has been answered already).
int xdata_unix_wait(Xdata *x)
{
    struct pollfd p[3] = {{x->in->descriptor(), POLLIN, 0},
                          {x->control->descriptor(), POLLIN, 0},
                          {wakePipe[0], POLLIN, 0}};
    engine_set_in_wait(true);
    for (;;) {
        if (terminate_noted)
            engine_exit(1);
        if (stop_noted)
            xdata_poll_control(x);
        p[0].revents = p[1].revents = p[2].revents = 0;
        int r = poll(p, 3, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            report_fault("xdata", __LINE__, "poll failed (%s)", strerror(errno));
            engine_exit(1);
        }
        if (p[2].revents)
            drainWake();
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR))
            xdata_poll_control(x);
        if (p[1].revents & (POLLHUP | POLLERR))
            p[1].fd = -1;   // the navigator closed its control end: stop watching it
        if (p[0].revents)
            break;
    }
    engine_set_in_wait(false);
    int n = x->in->read_from_socket(x->request, receiveLimit + 1);
    if (n == 0) {
        // The navigator has closed its end: the same end as "unload".
        report_fault("xdata", __LINE__, "navigator closed the connection; ending");
        engine_exit(0);
    }
    if (n < 0)
        engine_exit(1);
    xdata_log_record("Unix wait: just read:", x->request, size_t(n > receiveLimit ? receiveLimit : n));
    if (n > receiveLimit || n < kNameSize) {
        report_fault("xdata", __LINE__, "request record of %d bytes refused (allowed %d to %d)", n, kNameSize,
                     receiveLimit);
        x->payload[0] = 0;
        x->payload_length = 0;
        control->error(gstable_safe_seek(MM_TransmissionError));
        vizo_signal(x);
        return 0;
    }
    char name[kNameSize + 1];
    memcpy(name, x->request, kNameSize);
    name[kNameSize] = 0;
    x->code = vizo_message_code(name);
    x->request_length = unsigned(n - kNameSize);
    memmove(x->request, x->request + kNameSize, x->request_length);
    x->request[x->request_length] = 0;
    return 1;
}

int vizo_message_code(const char *name)
{
    for (const RequestEntry &e : kRequests)
        if (strcmp(e.name, name) == 0)
            return e.number;
    report_fault("xdata", __LINE__, "message [%.*s] not matched", kNameSize, name);
    return 0;
}

bool reply_number_known(int number)
{
    for (const ReplyEntry &e : kReplies)
        if (e.number == number)
            return true;
    return false;
}

const char *mon_message_string(int number)
{
    for (const ReplyEntry &e : kReplies)
        if (e.number == number)
            return e.name;
    report_fault("xdata", __LINE__, "Unexpected status == %d", number);
    if (control)
        control->error(gstable_safe_seek(MM_InternalError));
    return "error";
}

void vizo_signal(Xdata *x)
{
    const char *name = mon_message_string(x->code);
    if (*name) {
        memset(x->name, 0, kNameSize);
        memcpy(x->name, name, strnlen(name, kNameSize - 1));
    }
    size_t length = x->code == R_EVENTS ? size_t(x->event_cursor - x->payload) : x->payload_length;
    if (length == 0) {
        // A text payload: its NUL travels. A text that fills the whole area
        // without ending is refused rather than sent past the area.
        size_t t = strnlen(x->payload, kReplyArea);
        if (t == kReplyArea) {
            report_fault("xdata", __LINE__, "reply payload without an end refused");
            x->payload[0] = 0;
            t = 0;
        }
        length = t + 1;
    }
    if (length > kReplyArea)
        length = kReplyArea;
    xdata_log_record("In vizo_signal: about to write:", x->record, kNameSize + length);
    x->out->write_to_socket(x->record, int(kNameSize + length));
}

int xdata_app_send_asynch(Xdata *x, const char *name, unsigned length)
{
    x->payload_length = length;
    if (x->code == Q_TERMINATE)
        return 0;
    memset(x->name, 0, kNameSize);
    memcpy(x->name, name, strnlen(name, kNameSize - 1));
    vizo_signal(x);
    return 0;
}

int xdata_app_send_synch(Xdata *x, const char *name, unsigned length)
{
    if (control && control->state == 7) {
        x->code = Q_RUN;
        return 0;
    }
    xdata_inc_wait_level(x);
    xdata_app_send_asynch(x, name, length);
    x->event_cursor = x->payload;
    xdata_app_wait(x);
    return 0;
}

int xdata_app_gen_send(Xdata *x, const char *name, const char *text, int number, int synch, unsigned length)
{
    size_t n = length ? length : strnlen(text, kReplyArea - 1) + 1;
    if (n > kReplyArea)
        n = kReplyArea;
    memmove(x->payload, text, n);
    if (!length)
        x->payload[n - 1] = 0;
    x->code = number;
    return synch ? xdata_app_send_synch(x, name, length) : xdata_app_send_asynch(x, name, length);
}

int xdata_app_gen_send(Xdata *x, const char *name, const GString *text, int number, int synch)
{
    size_t n = size_t(text->zbytes());
    if (n > kReplyArea)
        n = kReplyArea;
    memcpy(x->payload, text->data(), n);
    x->code = number;
    return synch ? xdata_app_send_synch(x, name, unsigned(n)) : xdata_app_send_asynch(x, name, unsigned(n));
}

void xdata_build_app_message(Xdata *x, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    qrk_vsprintf(x->payload, kReplyArea, format, ap);
    va_end(ap);
}

void xdata_app_process(Xdata *x)
{
    int number = x->code;
    x->payload[0] = 0;
    x->payload_length = 0;
    const RequestEntry *e = number ? request_by_number(number) : nullptr;
    if (!e) {
        // The navigator waits for an answer with no time-out: an unknown
        // name is answered "error" after its fault line.
        control->error(gstable_safe_seek(MM_InternalError));
        vizo_signal(x);
        return;
    }
    if (!e->call) {
        // A layer that answers this request was not registered: answered
        // as an unknown request is, so that the navigator's wait ends.
        report_fault("xdata", __LINE__, "request %s has no handler", e->name);
        control->error(gstable_safe_seek(MM_InternalError));
        vizo_signal(x);
        return;
    }
    switch (e->group) {
    case Group::Meta:
        return;
    case Group::FdbSet:
        x->code = R_FDB_IS_SET;
        vizo_signal(x);
        return;
    case Group::Release:
        e->call(*control);
        return;
    case Group::OwnFlag:
        control->send_flag = 1;
        e->call(*control);
        if (control->send_flag == 1)
            vizo_signal(x);
        return;
    case Group::Ordinary:
        e->call(*control);
        vizo_signal(x);
        return;
    }
}

void xdata_app_init_eventM(Xdata *x)
{
    x->event_cursor = x->payload + 14;
    x->event_count = 0;
}

namespace {
size_t eventRoom(Xdata *x) { return size_t(x->payload + kReplyArea - x->event_cursor); }
}  // namespace

void xdata_app_add_eventM_name(Xdata *x, const char *name)
{
    size_t n = strlen(name) + 1;
    if (n + 7 > eventRoom(x))
        return;
    memcpy(x->event_cursor, name, n);
    x->event_cursor += n;
    xdata_app_begin_eventM(x);
}

void xdata_app_begin_eventM(Xdata *x)
{
    x->event_start = x->event_cursor;
    x->event_cursor += 7;
    x->event_count++;
}

void xdata_app_add_part_eventM(Xdata *x, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    x->event_cursor += qrk_vsprintf(x->event_cursor, eventRoom(x), format, ap);
    va_end(ap);
}

void xdata_app_add_eventM(Xdata *x, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = qrk_vsprintf(x->event_cursor, eventRoom(x), format, ap);
    va_end(ap);
    x->event_cursor += n + 1;
    xdata_app_end_eventM(x);
}

void xdata_app_add_eventM(Xdata *x, const GString *text)
{
    size_t n = size_t(text->zbytes());
    if (n > eventRoom(x))
        return;
    memcpy(x->event_cursor, text->data(), n);
    x->event_cursor += n;
    xdata_app_end_eventM(x);
}

void xdata_app_end_eventM(Xdata *x)
{
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%06d;", int(x->event_cursor - x->event_start - 7));
    memcpy(x->event_start, prefix, 7);
}

void xdata_app_complete_eventM(Xdata *x)
{
    if (x->event_count == 0)
        return;
    char head[16];
    snprintf(head, sizeof head, "%4d", x->event_count);
    memcpy(x->payload, head, 4);
    x->payload[4] = 0;
    snprintf(head, sizeof head, "%8d", int(x->event_cursor - x->payload - 14));
    memcpy(x->payload + 5, head, 8);
    x->payload[13] = 0;
    x->code = R_EVENTS;
}

int xdata_app_eventM_length(Xdata *x) { return int(x->event_cursor - x->payload); }

void xdata_add_break(Xdata *x)
{
    xdata_app_add_eventM_name(x, "break");
    xdata_app_add_eventM(x, "%s", "");
}

namespace {
void addLpEvent(Xdata *x, const char *kind, const void *bytes, size_t n)
{
    xdata_app_add_eventM_name(x, kind);
    char *p = x->event_cursor;
    size_t room = eventRoom(x);
    if (room < 9)
        return;
    if (n > room - 9)
        n = room - 9;
    char prefix[16];
    snprintf(prefix, sizeof prefix, "%06d;", int(n));
    memcpy(p, prefix, 7);
    memcpy(p + 7, bytes, n);
    p[7 + n] = ';';
    x->event_cursor = p + 7 + n + 2;
    xdata_app_end_eventM(x);
}

void addLpEventV(Xdata *x, const char *kind, const char *format, va_list ap)
{
    char text[4096];
    int n = qrk_vsprintf(text, sizeof text, format, ap);
    addLpEvent(x, kind, text, size_t(n));
}
}  // namespace

void xdata_add_info(Xdata *x, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    addLpEventV(x, "information", format, ap);
    va_end(ap);
}

void xdata_add_info(Xdata *x, const GString *text) { addLpEvent(x, "information", text->data(), size_t(text->bytes())); }

void xdata_add_error(Xdata *x, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    addLpEventV(x, "error", format, ap);
    va_end(ap);
}

void xdata_add_error(Xdata *x, const GString *text) { addLpEvent(x, "error", text->data(), size_t(text->bytes())); }
