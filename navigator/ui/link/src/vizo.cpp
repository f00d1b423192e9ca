// The request interface's own machinery: sending and the transfer file.
// Replies are read by a ReplyReader of their own (link/reply.h).
#include "link/vizo.h"

#include <appstate/appstate.h>
#include <navbase/errhand.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/signals.h>
#include <navbase/stringkeys.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr const char kUnit[] = "vizo";
}

VizoInterface::VizoInterface(int log, unsigned delay, unsigned halt_delay)
{
    xdata = new XData;
    client = new Client(xdata, log, delay, halt_delay);
    // A lost connection comes back to this object through lost_data, which connection_lost casts
    // to VizoInterface.
    client->lost_notice = connection_lost;
    client->lost_data = this;
}

VizoInterface::~VizoInterface()
{
    // A timer set by connection_lost may still be pending; clearing the owner first makes
    // tell_lost return without touching this object.
    engine_reaper::forget(this);
    let_go_of_engine();
    // The lingering list is shared by the whole process, so this waits up to three seconds for
    // every engine in it, then kills those left.
    engine_reaper::reap_all(3000);
    // The client was given xdata, so it goes first.
    delete client;
    delete xdata;
    remove_run_directory();
    free(run_dir);
}

// ---------------------------------------------------------------- sending

int VizoInterface::ok_to_communicate()
{
    if (signal_handler && signal_handler->swansongs())
        return 0;
    return client->lost || client->swansong_seen ? 0 : 1;
}

// The payload must already be in place through set_buffer. A refused request returns 0 before the
// message is touched.
int VizoInterface::send(const char *request, int length)
{
    if (!ok_to_communicate())
        return 0;
    xdata->puts_message(request);
    return client->send(0, length);
}

int VizoInterface::send(const char *request, const char *reply, const char *alternative, int length)
{
    if (!ok_to_communicate())
        return 0;
    xdata->puts_message(request);
    return client->synch_send(reply, alternative, length);
}

int VizoInterface::send_control(const char *request, const char *reply, const char *alternative)
{
    if (!ok_to_communicate())
        return 0;
    xdata->puts_message(request);
    return client->synch_send_control(reply, alternative);
}

char *VizoInterface::get_buffer()
{
    return xdata->get_data();
}

void VizoInterface::set_buffer(const char *payload)
{
    xdata->puts_data(payload);
}

char *VizoInterface::get_message()
{
    return xdata->get_msg();
}

const char *VizoInterface::transfer_file()
{
    return client->transfer_file();
}

void VizoInterface::write_failed(const char *path, long bytes)
{
    // Reported before the handler is checked, so the failure is recorded even when no dialog can
    // be shown.
    report_fault(kUnit, __LINE__, "cannot write %ld bytes to %s", bytes, path ? path : "");
    if (error_handler) {
        const GString *key = GStringTables::GetGString(2, COMMS_WRITE_FAILED_MSG);
        GString format(key ? key : nullptr);
        // Without a catalogue text the message key itself starts the dialog, followed by the path
        // and the byte count, as in ": /tmp/x (512)".
        if (!key)
            format.gstrcpy(COMMS_WRITE_FAILED_MSG);
        format.gstrcat(": %1#s (%2#d)");
        error_handler->error_dialog(&format, path ? path : "", int(bytes));
    }
}
