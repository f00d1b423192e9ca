#include "wizrules.h"

#include "engine.h"
#include "events.h"
#include "exclusions.h"
#include "observers.h"
#include "progrecords.h"
#include "rtmodel.h"

#include "obuff.h"

#include "navbase/fault.h"

#include <cstdio>
#include <cstring>

WizRules *wizrules = nullptr;

namespace {
const char kSource[] = "wiz";

Class *classOf(const Observer *o) { return o && o->residual ? o->residual->cls : nullptr; }

struct KindWord {
    const char *word;
    WizKind kind;
    bool defines;
};
// In the order names are compared; the last word is accepted and defines nothing.
const KindWord kKinds[] = {
    {"m_from_n", WizKind::FromN, true},
    {"m_fs_from_n_cls", WizKind::FsFromNCls, true},
    {"m_vfs_from_n", WizKind::VfsFromN, true},
    {"m_gfs_from_n", WizKind::GfsFromN, true},
    {"m_insts_of_class_x", WizKind::InstsOfClassX, true},
    {"m_from_n_insts_of_class_x", WizKind::FromN, false},
    {"m_members_from_n", WizKind::MembersFromN, true},
};

bool isGlobal(const Function *f) { return f && f->cls == runtime_global_class(); }

// The member part of an unmangled name: after the first "::" outside
// angle brackets, or the whole name.
std::string memberPart(const std::string &name)
{
    int depth = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (depth == 0 && name[i] == ':' && name[i + 1] == ':')
            return name.substr(i + 2);
    }
    return name;
}
}  // namespace


WizRule::WizRule(WizKind k, const char *n) : RtRecord(RtKind::WizRule), name(n), kind(k), numeric_(true) {}

WizRule::~WizRule()
{
    if (event && event->rule == this)
        event->rule = nullptr;
}

void WizRule::define(int act, int autox, const char *t, const char *s, const std::vector<int> &a)
{
    active = act;
    auto_exclude = autox;
    format_ = t ? t : "";
    second = s ? s : "";
    args.assign(a.begin(), a.begin() + long(std::min<size_t>(a.size(), kMaxArgs)));
    numeric_ = true;
    made_ = false;
}

int WizRule::arg(int i) const
{
    if (i < 0 || size_t(i) >= args.size()) {
        report_fault(kSource, __LINE__, "arg %d of %d accessed", i, int(args.size()));
        return 0;
    }
    return args[size_t(i)];
}

void WizRule::set_arg(int i, int v)
{
    if (i < 0 || size_t(i) >= args.size()) {
        report_fault(kSource, __LINE__, "arg %d of %d accessed", i, int(args.size()));
        return;
    }
    args[size_t(i)] = v;
}

const char *WizRule::text()
{
    if (!made_) {
        GString format(format_.c_str());
        GString g;
        if (numeric_) {
            int v[kMaxArgs] = {};
            for (size_t i = 0; i < args.size() && i < size_t(kMaxArgs); i++)
                v[i] = args[i];
            g.gsprintf(&format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        } else {
            // Up to ten string values.
            const char *v[kMaxArgs];
            for (int i = 0; i < kMaxArgs; i++)
                v[i] = size_t(i) < values.size() ? values[size_t(i)].c_str() : "";
            g.gsprintf(&format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        }
        text_ = g.text() ? g.text() : "";
        made_ = true;
    }
    return text_.c_str();
}

bool WizRule::evaluate(WizRules *rules)
{
    CallRecords *w = rules->window;
    if (!w || w->held() == 0)
        return false;
    int n = arg(0);
    int count = 0;
    auto window = [&] { return value_roundup(arg(1), w->held()); };
    switch (kind) {
    case WizKind::FromN: {
        subject = (*w)[0].function;
        int last = window();
        for (int i = 0; i < last && count < n; i++)
            if ((*w)[i].function == subject)
                count++;
        break;
    }
    case WizKind::VfsFromN:
        return false;
    case WizKind::GfsFromN: {
        subject = (*w)[0].function;
        if (!isGlobal(subject))
            return false;
        count = 1;
        int last = window();
        for (int i = 1; i < last && count < n; i++)
            if (isGlobal((*w)[i].function))
                count++;
        break;
    }
    case WizKind::FsFromNCls: {
        subject = (*w)[0].function;
        if (!subject || isGlobal(subject))
            return false;
        std::string member = memberPart(subject->um_name());
        count = 1;
        int last = window();
        for (int i = 1; i < last && count < n; i++) {
            const Function *f = (*w)[i].function;
            if (f && !isGlobal(f) && memberPart(f->um_name()) == member)
                count++;
        }
        break;
    }
    case WizKind::MembersFromN: {
        if (monitor_exclusions() & EX_MEMBERS)
            return false;
        int last = window();
        for (int i = 0; i < last && count < n; i++) {
            const Function *f = (*w)[i].function;
            if (f && !isGlobal(f) && !(f->flags & (FN_CONSTRUCTOR | FN_DESTRUCTOR)))
                count++;
        }
        break;
    }
    case WizKind::InstsOfClassX:
        subject_object = (*w)[0].object;
        return classOf(subject_object) && classOf(subject_object)->extras().counters[0] > unsigned(n);
    }
    return count == n;
}

void WizRule::exclusion()
{
    switch (kind) {
    case WizKind::GfsFromN:
        if (Class *g = runtime_global_class())
            g->flags |= 1;
        break;
    case WizKind::InstsOfClassX:
        if (classOf(subject_object))
            classOf(subject_object)->flags |= 1;
        break;
    case WizKind::MembersFromN:
        monitor_exclusions() |= EX_MEMBERS;
        break;
    default:
        break;
    }
}

int WizRule::exclude_kind() const
{
    switch (kind) {
    case WizKind::GfsFromN:
    case WizKind::InstsOfClassX:
        return 1;
    case WizKind::MembersFromN:
        return 2;
    default:
        return 0;
    }
}

unsigned long WizRule::exclude_id() const
{
    switch (kind) {
    case WizKind::GfsFromN:
        return runtime_global_class() ? runtime_global_class()->id : 0;
    case WizKind::InstsOfClassX:
        return classOf(subject_object) ? classOf(subject_object)->id : 0;
    case WizKind::MembersFromN:
        return 0;
    default:
        return subject ? subject->id : 0;
    }
}

void WizRule::activate()
{
    const char *key = "MM_Function";
    std::string argument;
    switch (kind) {
    case WizKind::GfsFromN:
        key = "MM_GlobalClass";
        break;
    case WizKind::InstsOfClassX:
        key = "MM_Class";
        if (classOf(subject_object))
            argument = classOf(subject_object)->name;
        break;
    case WizKind::MembersFromN:
        key = "MM_AllMembers";
        break;
    default:
        if (subject)
            argument = subject->full_um_name();
    }
    GString *format = rt_text(key);
    GString offer;
    if (format)
        offer.gsprintf(format, argument.c_str());
    event = WizardEvent::create(0, this, &offer);
}

void CallRecords::forget(const Observer *o)
{
    for (CallRecord &c : calls_)
        if (c.object == o)
            c.object = nullptr;
}

void WizRules::forget(const Observer *o)
{
    if (window)
        window->forget(o);
    for (WizRule *r : rules)
        if (r->subject_object == o)
            r->subject_object = nullptr;
}

void CallRecords::add(Function *f, Observer *o)
{
    calls_.push_front({f, o});
    if (int(calls_.size()) > capacity)
        calls_.pop_back();
}

WizRules::~WizRules()
{
    for (WizRule *r : rules)
        delete r;
    delete window;
}

void WizRules::initialise()
{
    delete window;
    window = new CallRecords(30);
}

WizRule *WizRules::find(const char *name) const
{
    for (WizRule *r : rules)
        if (r->name.text() && name && strcmp(r->name.text(), name) == 0)
            return r;
    return nullptr;
}

WizRule *WizRules::by_handle(unsigned long handle) const
{
    auto *r = rt_find<WizRule>(handle, RtKind::WizRule);
    for (WizRule *mine : rules)
        if (mine == r)
            return r;
    return nullptr;
}

WizRule *WizRules::define(const char *name, int active, int auto_exclude, const char *text, const char *second,
                          const std::vector<int> &args)
{
    WizRule *rule = find(name);
    if (!rule) {
        const KindWord *k = nullptr;
        for (const KindWord &w : kKinds)
            if (name && strcmp(name, w.word) == 0)
                k = &w;
        if (!k) {
            report_fault(kSource, __LINE__, "rule %s unrecognised", name ? name : "");
            return nullptr;
        }
        if (!k->defines)
            return nullptr;
        rule = new WizRule(k->kind, name);
        rules.push_back(rule);
    }
    rule->define(active, auto_exclude, text, second, args);
    return rule;
}

void WizRules::evaluate(Function *f, Observer *o)
{
    if (!window)
        initialise();
    window->add(f, o);
    for (WizRule *r : rules) {
        if (!r->active || !r->evaluate(this))
            continue;
        r->activate();
        if (auto_exclude_all || r->auto_exclude)
            exclusion(r, 1);
        return;
    }
}

void WizRules::exclusion(WizRule *rule, int quiet)
{
    if (rule->event)
        rule->event->complete_defn(1);
    rule->exclusion();
    wizactions().actions.push_back({rule->event ? rule->event->text : std::string(), rule});
    ExcludeEvent::create(0, rule->exclude_kind(), rule->exclude_id());
    if (quiet == 0 && xdp && xdp->out) {
        xdata_build_app_message(xdp, "%d;%lx;0", rule->exclude_kind(), rule->exclude_id());
        xdata_app_send_synch(xdp, "exclude", 0);
    }
}

void WizRules::cancellation(WizRule *rule)
{
    if (rule->event)
        rule->event->complete_defn(0);
}

void WizRules::define_all()
{
    static const char *const kBuiltIn[][2] = {
        {"m_from_n", "%1#d or more calls to same function out of last %2#d"},
        {"m_fs_from_n_cls", "%1#d or more calls to member function with same name out of last %2#d irrespective of class"},
        {"m_vfs_from_n", "%1#d or more calls to virtual function deribed from common base virtual function out of last %2#d"},
        {"m_gfs_from_n", "%1#d or more calls to global functions out of last %2#d"},
    };
    for (auto &b : kBuiltIn)
        define(b[0], 1, 0, b[1], "", {3, 10});
}

void WizActions::format(Obuff *out) const
{
    static GString form("\n%1#S : %2#S matched \"%3#S\"\n%4#s%5#S was excluded");
    for (const WizAction &a : actions) {
        GString name(a.rule->name.text() ? a.rule->name.text() : "");
        GString description(a.description.c_str());
        GString text(a.rule->text());
        out->store(&form, &name, &description, &text, "", &description);
    }
}

WizActions &wizactions()
{
    static WizActions actions;
    return actions;
}
