// The engine connection: sockets, sends, waits, the wake-up of the event
// loop when the engine writes while nobody waits.
#include "link/client.h"
#include "link/notifications.h"

#include <appstate/appstate.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/msglog.h>
#include <navbase/signals.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

V_DEFINE_CLASS(Comms, VAppView)
V_DEFINE_CLASS(Client, Comms)

Client *this_client = nullptr;
int waiting = 0;
volatile sig_atomic_t need_to_change_property = 0;
volatile sig_atomic_t called_socket_io_handler = 0;

namespace {
// The self-pipe through which the signal handler wakes the event loop.
int wake_pipe[2] = {-1, -1};

void make_wake_pipe()
{
    if (wake_pipe[0] >= 0)
        return;
    if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        report_fault("comms", __LINE__, "cannot make the wake-up pipe (%s)", strerror(errno));
        wake_pipe[0] = wake_pipe[1] = -1;
    }
}

bool is_one_of(const char *name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (strcmp(name, n) == 0)
            return true;
    return false;
}
}  // namespace

Comms::Comms() : VAppView(false) {}

Client::Client(XData *x, int log, unsigned d, unsigned hd) : delay(d), halt_delay(hd), xdata(x)
{
    send_timer = new VTimer;
    send_timer->uponTimeout(this, methodOf(Client, send_when_timer_expires));
    halt_timer = new VTimer;
    halt_timer->uponTimeout(this, methodOf(Client, halt_when_timer_expires));
    this_client = this;
    snprintf(msg_file, sizeof msg_file, "vz%x.msg", unsigned(getpid()));
    set_log_messages(log);
    need_to_change_property = 0;
    called_socket_io_handler = 0;
}

Client::~Client()
{
    closeSockets();
    delete send_timer;
    delete halt_timer;
    if (this_client == this)
        this_client = nullptr;
    ::free(transfer_file_name);
}

// ---------------------------------------------------------------- sockets

void Client::createSockets(const char *dir)
{
    closeSockets();
    char path[4096];
    pid_t pid = getpid();
    snprintf(path, sizeof path, "%s/scR%d", dir, int(pid));
    read_socket = new Socket(path, socket_io_handler);
    snprintf(path, sizeof path, "%s/scW%d", dir, int(pid));
    write_socket = new Socket(path, nullptr);
    snprintf(path, sizeof path, "%s/scC%d", dir, int(pid));
    control_socket = new Socket(path, nullptr);
    snprintf(path, sizeof path, "%s/scT%d", dir, int(pid));
    ::free(transfer_file_name);
    transfer_file_name = strdup(path);
    lost = 0;
    swansong_seen = 0;
}

void Client::warn(const Socket *s)
{
    if (error_handler) {
        GString format("%1#s");
        error_handler->warning_dialog(&format, s->error_text());
    }
}

int Client::openSockets(pid_t peer, bool (*keep_waiting)(void *), void *data)
{
    if (!read_socket)
        return 0;
    // The pipe exists before the engine can write: a notification sent the
    // moment it is connected must find somewhere to leave its wake-up.
    make_wake_pipe();
    if (read_socket->open_socket_for_read(CommunicationBufferSize, peer, keep_waiting, data) != 0) {
        warn(read_socket);
        return 0;
    }
    for (Socket *s : {write_socket, control_socket})
        if (s->open_socket_for_write(peer, keep_waiting, data) != 0) {
            warn(s);
            return 0;
        }
    if (!app_)
        app_ = notifier.appContext();
    if (!top_)
        top_ = notifier.topLevel();
    if (wake_pipe[0] >= 0 && !input_)
        input_ = XtAppAddInput(app_, wake_pipe[0], XtPointer(XtInputReadMask), change_property, this);
    if (top_ && !handler_added_) {
        XtAddEventHandler(top_, PropertyChangeMask, True, vizo_at_socket, this);
        handler_added_ = true;
    }
    rearm_if_pending();
    return 1;
}

void Client::closeSockets()
{
    for (Socket **s : {&read_socket, &write_socket, &control_socket}) {
        delete *s;
        *s = nullptr;
    }
    if (transfer_file_name)
        unlink(transfer_file_name);
    if (input_) {
        XtRemoveInput(input_);
        input_ = 0;
    }
    if (handler_added_ && top_) {
        XtRemoveEventHandler(top_, PropertyChangeMask, True, vizo_at_socket, this);
        handler_added_ = false;
    }
}

void Client::set_toplevel(Widget top, XtAppContext app)
{
    top_ = top;
    app_ = app;
}

// ---------------------------------------------------------------- sending

int Client::send(int control, int length)
{
    if (!xdata || !xdata->has_buffer())
        return 0;
    char *name = xdata->get_sent_msg();
    char *payload = xdata->get_sent_data();
    if (is_one_of(name, {"run", "msg_step", "step", "replay_run", "run_into", "run_outof"}))
        run_sent = 1;
    print_to_file(name, payload, ">", length);
    Socket *s = control ? control_socket : write_socket;
    // Without a connection nothing is written and no wait may start.
    if (!s || lost || swansong_seen)
        return 0;
    int r = s->write_to_socket(xdata->buffer(), length > 0 ? length + XData::kNameField : 0);
    if (r < 0) {
        // A peer that has gone away: the same end as an end of file on read.
        if (errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN)
            connection_lost(s->error_text());
        else
            warn(s);
        return 0;
    }
    return r > 0;
}

int Client::synch_send(const char *reply, const char *alternative, int length)
{
    if ((signal_handler && signal_handler->swansongs()) || (error_handler && error_handler->fatal()))
        return 0;
    in_synch_send = 1;
    unknown_seen = 0;
    if (send(0, length)) {
        waiting = 1;
        synch_result = 0;
        wait(reply, alternative);
    } else {
        synch_result = 0;
    }
    in_synch_send = 0;
    if (pause_requested) {
        pause_requested = 0;
        if (ApplBase)
            ApplBase->pause();
    }
    return synch_result;
}

int Client::synch_send_control(const char *reply, const char *alternative)
{
    if ((signal_handler && signal_handler->swansongs()) || (error_handler && error_handler->fatal()))
        return 0;
    if (send(1, 0)) {
        waiting = 1;
        synch_result = 0;
        wait(reply, alternative);
    } else {
        synch_result = 0;
    }
    return synch_result;
}

void Client::wait(const char *reply, const char *alternative)
{
    ++wait_depth;
    if (strcmp(reply, "stopped") == 0) {
        if (send_timer->running())
            send_timer->stop();
        if (!run_sent)
            send_run(ApplBase && ApplBase->replaying());
    }
    while (waiting)
        if (check_msg(reply, alternative) == 1)
            waiting = 0;
    if (last_msgs)
        last_msgs->add("wait reseting io_handler");
    int b = Socket::block_interrupts();
    need_to_change_property = 0;
    called_socket_io_handler = 0;
    Socket::unblock_interrupts(b);
    // A message that came in after the reply was read is not the wait's:
    // its wake-up was just dropped with the others, so ask for a new one.
    if (wait_depth == 1)
        rearm_if_pending();
    --wait_depth;
}

void Client::rearm_if_pending()
{
    if (!read_socket || !read_socket->readable())
        return;
    int b = Socket::block_interrupts();
    need_to_change_property = 1;
    called_socket_io_handler = 1;
    Socket::unblock_interrupts(b);
    if (wake_pipe[1] >= 0) {
        char c = 1;
        (void)!write(wake_pipe[1], &c, 1);
    }
}

void Client::connection_lost(const char *why)
{
    if (lost)
        return;
    lost = 1;
    report_fault("comms", __LINE__, "the engine has gone (%s)", why);
    if (lost_notice) {
        lost_notice(lost_data, why);
        return;
    }
    if (error_handler) {
        GString format("%1#s");
        error_handler->warning_dialog(&format, "Server lost the connection to the engine");
    }
}

int Client::read_socket_data()
{
    last_length = 0;
    if (!read_socket || !xdata || !xdata->has_buffer())
        return 0;
    // Each read is clamped to the buffer, whatever the configured size says.
    int len = CommunicationBufferSize;
    if (len > xdata->capacity() || len < XData::kNameField + 1)
        len = xdata->capacity();
    int n = read_socket->read_from_socket(xdata->buffer(), len);
    if (n < 0) {
        // Only a refused oversized message leaves the connection usable;
        // any failed read would fail again at once, and a wait that kept
        // reading would spin: the engine is as good as gone.
        if (errno == EMSGSIZE)
            warn(read_socket);
        else
            connection_lost(read_socket->error_text());
        return n;
    }
    if (n == 0)
        connection_lost("end of file");
    last_length = n;
    extent_begin = xdata->get_data();
    extent_end = xdata->buffer() + (n > XData::kNameField ? n : XData::kNameField);
    return n;
}

int Client::check_msg(const char *reply, const char *alternative)
{
    got_alternative = 0;
    int n = read_socket_data();
    if (lost || (n <= 0 && !read_socket)) {
        // The engine is gone: the wait ends without its reply.
        synch_result = 0;
        reply_name[0] = 0;
        return 1;
    }
    memcpy(reply_name, xdata->get_msg(), sizeof reply_name - 1);
    reply_name[sizeof reply_name - 1] = 0;
    auto matches = [&]() {
        if (strcmp(reply_name, reply) == 0)
            return true;
        if (alternative && strcmp(reply_name, alternative) == 0) {
            got_alternative = 1;
            return true;
        }
        return false;
    };
    bool matched = matches();
    if (matched)
        print_to_file(reply_name, xdata->get_data(), "<", 0);
    bool pacing = is_one_of(reply_name, {"information", "start_reformatting", "end_reformatting", "exclude"});
    bool terminal = is_one_of(reply_name, {"error", "exception", "swansong", "expand_query"});
    bool completion = strcmp(reply, "stopped") == 0 && is_one_of(reply_name, {"completed", "replay_completed"});
    unsigned saved = delay;
    bool zeroed = false;
    if (pacing || stopping) {
        delay = 0;
        zeroed = true;
    }
    if (!matched || completion) {
        processData();
        if (!matched) {
            // A request made by the handler ran a wait of its own; when it
            // read this wait's reply, this wait has it too.
            matched = matches();
        }
    }
    if (zeroed && delay == 0)
        delay = saved;
    synch_result = (matched || !terminal) ? 1 : 0;
    if (lost) {
        synch_result = matched ? 1 : 0;
        return 1;
    }
    if (matched || terminal)
        return 1;
    unknown_seen = 0;
    return 0;
}

// ---------------------------------------------------------------- wake-up

void Client::socket_io_handler(int)
{
    int e = errno;
    called_socket_io_handler = called_socket_io_handler + 1;
    need_to_change_property = need_to_change_property + 1;
    if (this_client && wake_pipe[1] >= 0) {
        char c = 1;
        (void)!write(wake_pipe[1], &c, 1);
    }
    errno = e;
}

void Client::change_property(XtPointer data, int *, XtInputId *)
{
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    Client *c = static_cast<Client *>(data);
    if (last_msgs)
        last_msgs->add("IO Handler called %d", int(called_socket_io_handler));
    int b = Socket::block_interrupts();
    int n = need_to_change_property;
    need_to_change_property = 0;
    Socket::unblock_interrupts(b);
    if (n > 1) {
        report_fault("comms", __LINE__, "ntcp should be 1, but is %d", n);
        n = 1;
    }
    if (n != 1)
        return;
    Widget top = c->top_;
    if (!top || !XtIsRealized(top)) {
        // No window to carry the wake-up: take the message at once.
        c->handle_possible_interrupt();
        return;
    }
    Display *d = XtDisplay(top);
    static Atom prop = None, type = None;
    static Display *interned_on = nullptr;
    if (interned_on != d) {
        prop = XInternAtom(d, "XF_SOCK", False);
        type = XInternAtom(d, "XA_STRING", False);
        interned_on = d;
    }
    char value[32];
    int len = snprintf(value, sizeof value, "SK%d", int(getpid()));
    XChangeProperty(d, XtWindow(top), prop, type, 8, PropModeReplace, reinterpret_cast<unsigned char *>(value),
                    len);
    // The messages are taken here, at once: waiting for the PropertyNotify
    // to come back from the server cost a round trip through it (queued
    // behind the repaints of the last message) for every message, while the
    // engine sat waiting for its continuation. The property still changes,
    // flushed with the next batch of requests; its notification then finds
    // nothing left to read.
    c->handle_possible_interrupt();
}

void Client::vizo_at_socket(Widget, XtPointer data, XEvent *event, Boolean *)
{
    if (event && event->type == PropertyNotify)
        static_cast<Client *>(data)->handle_possible_interrupt();
}

int Client::handle_possible_interrupt()
{
    if (last_msgs)
        last_msgs->add("Handle Poss Int called %d", int(called_socket_io_handler));
    int b = Socket::block_interrupts();
    int n = called_socket_io_handler;
    called_socket_io_handler = 0;
    Socket::unblock_interrupts(b);
    if (wait_depth > 0)
        return 1;
    if (n > 1) {
        report_fault("comms", __LINE__, "sioh should be 1, but is %d", n);
        n = 1;
    }
    if (n != 1)
        return 1;
    // Every complete message already there is taken in this one wake-up,
    // each continuation sent as its message is handled: several messages
    // behind one signal would otherwise wait for a later signal. A long
    // burst yields to the event loop now and then (the rest asks for a new
    // wake-up) so that input and repaints are not starved. Only a message
    // that is really there is read: a wake-up left over from a message a
    // wait has taken must not block the event loop.
    for (int taken = 0; read_socket && !lost && wait_depth == 0 && read_socket->readable(); ++taken) {
        if (taken == kMessagesPerWakeup) {
            rearm_if_pending();
            break;
        }
        read_socket_data();
        if (!lost)
            processData();
    }
    return 1;
}
