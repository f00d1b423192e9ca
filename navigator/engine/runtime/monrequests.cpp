// The navigator's requests that the monitor, the filter wizard, the hidden
// items and the source stop points answer. Every id a request names is
// looked up with its kind before use; an unknown one is answered "error"
// with the "MM_InvalidId" text and leaves a fault line.
#include "engine.h"
#include "runtime.h"
#include "hidden.h"
#include "progrecords.h"
#include "replytable.h"
#include "rtmodel.h"
#include "srcstops.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char kSource[] = "command";
// The options bit that holds back stop-point reloads.
constexpr unsigned kEventsBlocked = 0x400;

std::string payloadText() { return std::string(xdp->request, strnlen(xdp->request, xdp->request_length)); }

void clearPayload() { memset(xdp->payload, 0, 4096); }

void fail(const char *key)
{
    clearPayload();
    control->error(rt_text(key));
}

// A text reply with its NUL; a text longer than the reply area goes to the
// transfer file and the payload names it.
void textReply(int code, const std::string &text)
{
    clearPayload();
    xdp->payload_length = 0;
    if (text.size() + 1 <= size_t(kReplyArea)) {
        memcpy(xdp->payload, text.data(), text.size());
        xdp->payload[text.size()] = 0;
    } else if (!reply_via_transfer(text.data(), text.size())) {
        fail(MM_TransferAreaError);
        return;
    }
    xdp->code = code;
}

// The ";"-ended fields of a payload; counted texts ("%06d;" text ";") are
// read whole, ";" and all.
class Fields {
public:
    explicit Fields(std::string text) : text_(std::move(text)) {}
    bool next(std::string *field)
    {
        if (at_ >= text_.size())
            return false;
        size_t semi = text_.find(';', at_);
        size_t end = semi == std::string::npos ? text_.size() : semi;
        *field = text_.substr(at_, end - at_);
        at_ = end + 1;
        return true;
    }
    bool number(long *v, int base = 10)
    {
        std::string f;
        if (!next(&f) || f.empty())
            return false;
        char *end = nullptr;
        *v = strtol(f.c_str(), &end, base);
        return end && *end == 0;
    }
    bool counted(std::string *text)
    {
        long n;
        if (!number(&n) || n < 0 || at_ > text_.size() || size_t(n) > text_.size() - at_)
            return false;
        *text = text_.substr(at_, size_t(n));
        at_ += size_t(n);
        if (at_ < text_.size() && text_[at_] == ';')
            ++at_;
        return true;
    }
    bool done() const { return at_ >= text_.size(); }
    // Every remaining field, the last one with or without its ";".
    std::vector<std::string> rest()
    {
        std::vector<std::string> out;
        std::string f;
        while (next(&f))
            out.push_back(f);
        return out;
    }

private:
    std::string text_;
    size_t at_ = 0;
};

// ---- wizard ----

WizRule *ruleOf(unsigned long handle)
{
    WizRule *r = wizrules ? wizrules->by_handle(handle) : nullptr;
    if (!r) {
        report_fault("wiz", __LINE__, "rule %lx not known", handle);
        fail(MM_InvalidId);
    }
    return r;
}

// "handle;0 or 1;": the rule and the switch, or nullptr after the error reply.
WizRule *ruleAndSwitch(long *value)
{
    Fields f(payloadText());
    long handle = 0;
    if (!f.number(&handle, 16) || !f.number(value)) {
        report_fault("wiz", __LINE__, "wizard request fields missing");
        fail(MM_InvalidId);
        return nullptr;
    }
    return ruleOf((unsigned long)handle);
}

long switchOf()
{
    Fields f(payloadText());
    long v = 0;
    f.number(&v);
    return v;
}

// ---- hidden items ----

// The request's fields when there are exactly `want`; otherwise the fault
// line and the internal-error reply.
bool hiddenFields(size_t want, std::vector<std::string> *fields)
{
    *fields = Fields(payloadText()).rest();
    if (fields->size() != want) {
        report_fault(kSource, __LINE__, "matched == %d", int(fields->size()));
        fail(MM_InternalError);
        return false;
    }
    return true;
}

Hidden *hiddenEntry(bool objects, const std::vector<std::string> &f)
{
    if (!objects)
        return new HiddenClass(f[0].c_str(), f[1].c_str());
    return new HiddenObject(f[0].c_str(), f[1].c_str(), f[2].c_str(), atoi(f[3].c_str()), atoi(f[4].c_str()));
}

HiddenThings *hiddenSet(bool objects)
{
    if (!hidden_classes)
        hidden_classes = new HiddenClasses;
    if (!hidden_objects)
        hidden_objects = new HiddenObjects;
    return objects ? static_cast<HiddenThings *>(hidden_objects) : hidden_classes;
}

void hide(bool objects, int reply)
{
    std::vector<std::string> f;
    if (!hiddenFields(objects ? 5 : 2, &f))
        return;
    hiddenSet(objects)->add(hiddenEntry(objects, f));
    xdp->code = reply;
}

void reveal(bool objects, int reply)
{
    std::vector<std::string> f;
    if (!hiddenFields(objects ? 5 : 2, &f))
        return;
    Hidden *key = hiddenEntry(objects, f);
    hiddenSet(objects)->remove(key);
    delete key;
    xdp->code = reply;
}

// ---- source stop points ----

SourceFile *fileOf(unsigned long id)
{
    auto *sf = recordids::find_as<SourceFile>(id, RecordKind::SourceFile);
    if (!sf) {
        report_fault(kSource, __LINE__, "source file %lx not known", id);
        fail(MM_InvalidId);
    }
    return sf;
}
}  // namespace

// ---- monitor ----

void runtime_requests::install_filter()
{
    std::string path(xdp->request, strnlen(xdp->request, xdp->request_length));
    if (!Tmonitor->install_filter(path.c_str()))
        return;
    textReply(reply_number("filter_loaded"), path);
}

void runtime_requests::unload_filter()
{
    const char *name = Tmonitor->unload_filter();
    if (name)
        textReply(reply_number("filter_unloaded"), name);
}

void runtime_requests::source()
{
    control->send_flag = 1;
    Tmonitor->flags &= ~unsigned(MON_SOURCE_MODE);
    if (payloadText() == "on") {
        // No program reaches its main function under this engine.
        fail(MM_SourceViewNotAvailableUntilMainCalled);
        return;
    }
    Tmonitor->set_source_mode_off();
    xdp->code = reply_number("source_off");
}

void runtime_requests::are_filters_on()
{
    bool on = (module_lookup && module_lookup->filtered()) || (classes && classes->filtered()) ||
              (function_lookup && function_lookup->filtered()) || !sl_bps().empty() ||
              (function_lookup && function_lookup->bps());
    textReply(reply_number("filters_are_on"), on ? "1" : "0");
}

void runtime_requests::block_events()
{
    *control->options |= kEventsBlocked;
    xdp->code = reply_number("events_blocked");
}

void runtime_requests::unblock_events()
{
    *control->options &= ~kEventsBlocked;
    reload_bps();
    xdp->code = reply_number("events_unblocked");
}

// No stop point is ever planted (no program runs under the engine), so a
// reload has nothing to sweep; the reply of the request that asked for it
// is sent.
void runtime_requests::reload_bps() { control->send_flag = 1; }

// The navigator sends "dump" without waiting for an answer; there is
// nothing of the monitor's to dump. The request's own number is then
// answered as one the reply table lacks; the payload is cleared so that no
// byte of an earlier reply travels with that error.
void runtime_requests::dumpmon() { clearPayload(); }

// ---- wizard ----

void runtime_requests::wiz_init()
{
    Fields f(payloadText());
    std::string name, text, second;
    long active = 0, autox = 0;
    if (!f.counted(&name) || !f.number(&active) || !f.number(&autox) || !f.counted(&text) || !f.counted(&second)) {
        report_fault("wiz", __LINE__, "wiz_init fields missing");
        fail(MM_InvalidId);
        return;
    }
    std::vector<std::string> items = f.rest();
    if (items.size() > size_t(WizRule::kMaxArgs)) {
        report_fault("wiz", __LINE__, "wiz_init with %d arguments refused", int(items.size()));
        fail(MM_InvalidId);
        return;
    }
    std::vector<int> args;
    for (const std::string &i : items)
        args.push_back(atoi(i.c_str()));
    wizrules->define(name.c_str(), int(active), int(autox), text.c_str(), second.c_str(), args);
    xdp->code = reply_number("wiz_initted");
}

void runtime_requests::wiz_activate()
{
    long v = 0;
    if (WizRule *r = ruleAndSwitch(&v)) {
        r->active = v ? 1 : 0;
        xdp->code = reply_number("wiz_activated");
    }
}

void runtime_requests::wiz_auto_exclude()
{
    long v = 0;
    if (WizRule *r = ruleAndSwitch(&v)) {
        r->auto_exclude = v ? 1 : 0;
        xdp->code = reply_number("wiz_auto_excluded");
    }
}

void runtime_requests::wiz_auto_exclude_all()
{
    wizrules->auto_exclude_all = switchOf() ? 1 : 0;
    xdp->code = reply_number("wiz_auto_excluded_all");
}

void runtime_requests::wiz_on()
{
    wizrules->on = switchOf() ? 1 : 0;
    xdp->code = reply_number("wiz_is_on");
}

namespace {
// The rule of an answered offer; a rule that has made none is refused.
WizRule *offeringRule()
{
    Fields f(payloadText());
    long handle = 0;
    f.number(&handle, 16);
    WizRule *r = ruleOf((unsigned long)handle);
    if (r && !r->event) {
        report_fault("wiz", __LINE__, "rule %lx has made no offer", (unsigned long)handle);
        fail(MM_InvalidId);
        return nullptr;
    }
    return r;
}
}  // namespace

void runtime_requests::wiz_exclude()
{
    WizRule *r = offeringRule();
    if (!r)
        return;
    wizrules->exclusion(r, 0);
    reload_bps();
    clearPayload();
    xdp->payload_length = 0;
    xdp->code = reply_number("wiz_excluded");
}

void runtime_requests::wiz_cancel()
{
    if (WizRule *r = offeringRule()) {
        wizrules->cancellation(r);
        xdp->code = reply_number("wiz_cancelled");
    }
}

// ---- hidden items ----

void runtime_requests::hide_classes() { hide(false, reply_number("classes_hidden")); }
void runtime_requests::hide_objects() { hide(true, reply_number("objects_hidden")); }
void runtime_requests::reveal_classes() { reveal(false, reply_number("classes_revealed")); }
void runtime_requests::reveal_objects() { reveal(true, reply_number("objects_revealed")); }
void runtime_requests::list_hidden_classes() { textReply(reply_number("hidden_classes_are"), hiddenSet(false)->format(payloadText())); }
void runtime_requests::list_hidden_objects() { textReply(reply_number("hidden_objects_are"), hiddenSet(true)->format(payloadText())); }

// ---- source stop points ----

void runtime_requests::set_sl_bp()
{
    control->send_flag = 1;
    Fields f(payloadText());
    long id = 0, line = 0, on = 0, enabled = 0, logged = 0, count = 0;
    std::string message;
    if (!f.number(&id, 16) || !f.number(&line) || !f.number(&on) || !f.counted(&message) || !f.number(&enabled) ||
        !f.number(&logged) || !f.number(&count)) {
        report_fault(kSource, __LINE__, "set_sl_bp fields missing");
        fail(MM_InvalidId);
        return;
    }
    SourceFile *sf = fileOf((unsigned long)id);
    if (!sf)
        return;
    SourceBreakPoint *made = nullptr;
    const char *text = message.empty() ? nullptr : message.c_str();
    switch ((unsigned long)on) {
    case 0:
        if (!sl_bps().extract(sf, int(line)))
            return;
        break;
    case 1:
        made = sl_bps().add(sf->module, sf, int(line), text, int(enabled), int(logged), int(count));
        break;
    case 2:
        made = sl_bps().edit(sf->module, sf, int(line), text, int(enabled), int(logged), int(count));
        break;
    default:
        report_fault(kSource, __LINE__, "Invalid on/off/edit switch");
        break;
    }
    char reply[64];
    snprintf(reply, sizeof reply, "%lx;0", made ? made->id() : 0UL);
    textReply(reply_number("sl_bp_set"), reply);
}

void runtime_requests::list_sl_bps() { textReply(reply_number("sl_bps_list"), sl_bps().list()); }

void runtime_requests::list_file_sl_bps()
{
    Fields f(payloadText());
    long id = 0;
    f.number(&id, 16);
    SourceFile *sf = fileOf((unsigned long)id);
    if (sf)
        textReply(reply_number("sl_bps_list"), sl_bps().list(sf));
}
