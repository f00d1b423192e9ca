// The navigator's end of the connection to its engine: the three sockets,
// sending, the wait for a named reply while every other message is
// dispatched as a notification, the continuation that paces a run, the
// asynchronous wake-up of the event loop, and the message log.
#pragma once

#include "link/socket.h"

#include <views/vnotifier.h>
#include <views/vwindow.h>

#include <X11/Intrinsic.h>
#include <cstdio>
#include <sys/types.h>

// The kit view the client is built on; it contributes nothing else.
class Comms : public VAppView {
    V_DECLARE_CLASS(Comms)
public:
    Comms();
};

class Client : public Comms {
    V_DECLARE_CLASS(Client)
public:
    Client(XData *xdata, int log_messages, unsigned delay, unsigned halt_delay);
    Client() : Client(nullptr, 0, 0, 2000) {}
    ~Client() override;

    // --- sockets (the run directory is private to this navigator) ---
    // Makes the three socket objects in `dir`; the names end in our pid.
    void createSockets(const char *dir);
    // Accepts the engine on the read socket, then connects the write and
    // control sockets. `peer` (when > 0) must be the peer process; the
    // waits end when keep_waiting answers false.
    int openSockets(pid_t peer = 0, bool (*keep_waiting)(void *) = nullptr, void *data = nullptr);
    void closeSockets();
    bool connected() const { return read_socket != nullptr && !lost; }

    // --- sending and waiting ---
    int send(int control, int length);
    int synch_send(const char *reply, const char *alternative, int length);
    int synch_send_control(const char *reply, const char *alternative);
    void wait(const char *reply, const char *alternative);
    int check_msg(const char *reply, const char *alternative);
    int read_socket_data();

    // --- wake-up ---
    // Start-up hands over the top-level shell and its application context;
    // without a realised shell the wake-up reads the message directly.
    void set_toplevel(Widget top, XtAppContext app);
    // Reads and dispatches every message waiting, up to
    // kMessagesPerWakeup, then asks for another wake-up for the rest.
    int handle_possible_interrupt();
    static constexpr int kMessagesPerWakeup = 64;
    static void socket_io_handler(int);
    static void change_property(XtPointer client, int *source, XtInputId *id);
    static void vizo_at_socket(Widget w, XtPointer client, XEvent *event, Boolean *go_on);

    // --- dispatch and pacing ---
    int handleMessage(const char *name, char *payload, int length);
    int processMessage(int number, char *payload);
    void processData();
    void send_after_delay(const char *name);
    long send_when_timer_expires(VObject &timer);
    long halt_when_timer_expires(VObject &timer);
    int send_run(int replay);
    void setdelay(unsigned ms) { delay = ms > 5000 ? 5000 : ms; }
    void delay_halt();
    void unregister_system_callbacks();

    // --- message log ---
    void set_log_messages(int on);
    void print_to_file(const char *name, const char *payload, const char *direction, int length);
    void print_to_file(const char *text, int number, const char *text2);
    const char *log_name() const { return msg_file; }

    const char *transfer_file() const { return transfer_file_name; }
    XData *buffer() const { return xdata; }
    int received_length() const { return last_length; }
    // The bytes of the payload being dispatched: readers never go past its
    // end, whatever a length inside it claims.
    const char *extent_begin = nullptr;
    const char *extent_end = nullptr;

    char reply_name[32] = {};
    unsigned delay = 0;
    unsigned halt_delay = 2000;
    XData *xdata = nullptr;
    VTimer *send_timer = nullptr;
    VTimer *halt_timer = nullptr;
    FILE *log_file = nullptr;
    int log_messages = 0;
    int synch_result = 0;
    char *transfer_file_name = nullptr;
    int wait_depth = 0;
    Socket *read_socket = nullptr;
    Socket *write_socket = nullptr;
    Socket *control_socket = nullptr;

    int ack_required = 0, events_seen = 0, held = 0, events_pending = 0, stopping = 0, in_synch_send = 0,
        pause_requested = 0, break_seen = 0, run_sent = 0, sourceline_seen = 0, object_event_seen = 0,
        unknown_seen = 0, got_alternative = 0;
    // The engine went away (end of file or reset); nothing more is sent.
    int lost = 0;
    // Told once when the connection is lost (the fault line is written
    // first); without it the user gets a warning.
    void (*lost_notice)(void *data, const char *why) = nullptr;
    void *lost_data = nullptr;
    // The engine's last message has come; nothing more is sent.
    int swansong_seen = 0;

private:
    void connection_lost(const char *why);
    // Asks for a wake-up when a message waits that no wake-up will report.
    void rearm_if_pending();
    void warn(const Socket *s);
    Widget top_ = nullptr;
    XtAppContext app_ = nullptr;
    XtInputId input_ = 0;
    bool handler_added_ = false;
    int last_length = 0;
    char msg_file[64] = {};
};

extern Client *this_client;
extern int waiting;
extern volatile sig_atomic_t need_to_change_property;
extern volatile sig_atomic_t called_socket_io_handler;
