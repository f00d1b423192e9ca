// The Tcl commands of contexts, made when a script first calls one.
//
// Each name an event base's command is given also names a command for each
// of its contexts (the base's name, a full stop, the context's name). A log
// may make hundreds of thousands of contexts, and a Tcl command costs some
// 250 bytes: so the names are only noted, and the global namespace's
// handler of unknown commands makes a context's command the first time a
// script calls it, as Tcl's own handler loads a procedure of a library
// when it is first called. From then on it is an ordinary command. Other
// unknown commands go on to the handler that was there before (Tcl's
// `unknown` procedure, or a script's). A command deleted or renamed by a
// script is not made again, and one that a script put under such a name
// first stays the script's.
//
// (The commands are not made while Tcl looks a name up, through a command
// resolver: Tcl 8.6 does some lookups inside byte-code instructions that
// keep their operands on the stack that making a command allocates from.)
#include "jvapi.h"
#include "jvinternal.h"

#include <cstring>
#include <tcl.h>
#include <unordered_map>
#include <unordered_set>

namespace {
const char *const ASSOC_KEY = "jvapi-context-commands";
const char *const HANDLER = "::jvapi::contextCommandMake";
}  // namespace

struct JvContextCommands::Made {
    std::shared_ptr<JvContextCommands> owner;
    Entry *entry;    // null once the entry is gone
    CContext *ctx;
    Tcl_Command token = nullptr;
};

struct JvContextCommands::Entry {
    std::string name;    // without a leading "::"
    JVEventBase *eb;
    unsigned limit;      // contexts made before this name was given (by sequence)
    std::unordered_set<const CContext *> allowed;    // and those made since with a command
    // The contexts whose command was made (null: gone since, or a script's)
    std::unordered_map<const CContext *, Made *> made;
};

JvContextCommands::JvContextCommands(Tcl_Interp *interp) : interp_(interp) {}

JvContextCommands::~JvContextCommands()
{
    if (previous_)
        Tcl_DecrRefCount(previous_);
}

std::shared_ptr<JvContextCommands> JvContextCommands::of(Tcl_Interp *interp)
{
    auto *held = (std::shared_ptr<JvContextCommands> *)Tcl_GetAssocData(interp, ASSOC_KEY, nullptr);
    if (!held) {
        held = new std::shared_ptr<JvContextCommands>(new JvContextCommands(interp));
        Tcl_SetAssocData(interp, ASSOC_KEY, &JvContextCommands::interpGone, held);
    }
    (*held)->install(interp);
    return *held;
}

void JvContextCommands::install(Tcl_Interp *interp)
{
    // The handler's command, made again if a script deleted it.
    Tcl_CmdInfo info;
    if (!Tcl_GetCommandInfo(interp, HANDLER, &info) || info.objProc != &JvContextCommands::unknown)
        Tcl_CreateObjCommand(interp, HANDLER, &JvContextCommands::unknown,
                             new std::shared_ptr<JvContextCommands>(shared_from_this()),
                             [](void *cd) { delete (std::shared_ptr<JvContextCommands> *)cd; });
    // In the global namespace's place, unless a script has put its own
    // there since (it then sees the unknown commands first).
    Tcl_Namespace *global = Tcl_GetGlobalNamespace(interp);
    Tcl_Obj *current = Tcl_GetNamespaceUnknownHandler(interp, global);
    if (current && strcmp(Tcl_GetString(current), HANDLER) == 0)
        return;
    if (current)
        Tcl_IncrRefCount(current);
    if (previous_)
        Tcl_DecrRefCount(previous_);
    previous_ = current;
    Tcl_SetNamespaceUnknownHandler(interp, global, Tcl_NewStringObj(HANDLER, -1));
}

void JvContextCommands::interpGone(void *cd, Tcl_Interp *)
{
    auto *held = (std::shared_ptr<JvContextCommands> *)cd;
    {
        std::lock_guard<std::mutex> l((*held)->m_);
        (*held)->interp_ = nullptr;
    }
    delete held;
}

bool JvContextCommands::alive() const
{
    std::lock_guard<std::mutex> l(m_);
    return interp_ != nullptr;
}

static std::string unqualified(const std::string &name)
{
    size_t k = 0;
    if (name.compare(0, 2, "::") == 0)
        while (k < name.size() && name[k] == ':')
            k++;
    return name.substr(k);
}

void JvContextCommands::add(const std::string &name, JVEventBase *eb)
{
    auto e = std::make_unique<Entry>();
    e->name = unqualified(name);
    e->eb = eb;
    e->limit = CContext::nextSequence;
    std::lock_guard<std::mutex> l(m_);
    entries_.push_back(std::move(e));
}

void JvContextCommands::allow(const std::string &name, JVEventBase *eb, const CContext *ctx)
{
    const std::string n = unqualified(name);
    std::lock_guard<std::mutex> l(m_);
    for (auto &e : entries_)
        if (e->eb == eb && e->name == n) {
            e->allowed.insert(ctx);
            return;
        }
    auto e = std::make_unique<Entry>();
    e->name = n;
    e->eb = eb;
    e->limit = 0;
    e->allowed.insert(ctx);
    entries_.push_back(std::move(e));
}

void JvContextCommands::drop(JVEventBase *eb)
{
    std::vector<Tcl_Command> tokens;
    Tcl_Interp *interp;
    {
        std::lock_guard<std::mutex> l(m_);
        interp = interp_;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if ((*it)->eb != eb) {
                ++it;
                continue;
            }
            for (auto &[ctx, made] : (*it)->made)
                if (made) {
                    made->entry = nullptr;
                    tokens.push_back(made->token);
                }
            it = entries_.erase(it);
        }
    }
    // (Each deletion calls deleted(), which takes the lock.)
    if (interp)
        for (Tcl_Command t : tokens)
            Tcl_DeleteCommandFromToken(interp, t);
}

int JvContextCommands::invoke(void *cd, Tcl_Interp *interp, int argc, const char *argv[])
{
    return JVContext::tclCmdHandler(((Made *)cd)->ctx, interp, argc, argv);
}

void JvContextCommands::deleted(void *cd)
{
    Made *m = (Made *)cd;
    {
        std::lock_guard<std::mutex> l(m->owner->m_);
        if (m->entry)
            m->entry->made[m->ctx] = nullptr;    // not made again
    }
    delete m;
}

int JvContextCommands::unknown(void *cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    JvContextCommands &self = **(std::shared_ptr<JvContextCommands> *)cd;
    if (objc < 2)
        return TCL_OK;
    bool made = false;
    try {
        // The names Tcl looks for, the current namespace's first.
        const char *name = Tcl_GetString(objv[1]);
        if (strchr(name, '.')) {
            if (strncmp(name, "::", 2) == 0) {
                made = self.make(interp, unqualified(name));
            } else {
                Tcl_Namespace *ns = Tcl_GetCurrentNamespace(interp);
                if (ns != Tcl_GetGlobalNamespace(interp))
                    made = self.make(interp, unqualified(ns->fullName) + "::" + name);
                made = self.make(interp, name) || made;
            }
        }
    } catch (const std::exception &) {
        made = false;
    }
    if (made)
        return Tcl_EvalObjv(interp, objc - 1, objv + 1, 0);
    // Not a context's: for the handler that was there before.
    Tcl_Obj **prefix = nullptr;
    int n = 0;
    if (self.previous_ && Tcl_ListObjGetElements(nullptr, self.previous_, &n, &prefix) == TCL_OK && n > 0 &&
        Tcl_GetCommandFromObj(interp, prefix[0])) {
        std::vector<Tcl_Obj *> words(prefix, prefix + n);
        words.insert(words.end(), objv + 1, objv + objc);
        for (Tcl_Obj *w : words)
            Tcl_IncrRefCount(w);
        const int code = Tcl_EvalObjv(interp, (int)words.size(), words.data(), 0);
        for (Tcl_Obj *w : words)
            Tcl_DecrRefCount(w);
        return code;
    }
    // No handler: Tcl's own answer.
    const char *name = Tcl_GetString(objv[1]);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("invalid command name \"%s\"", name));
    Tcl_SetErrorCode(interp, "TCL", "LOOKUP", "COMMAND", name, nullptr);
    return TCL_ERROR;
}

bool JvContextCommands::make(Tcl_Interp *interp, const std::string &name)
{
    struct Due {
        Entry *entry;
        CContext *ctx;
    };
    std::vector<Due> due;
    {
        std::lock_guard<std::mutex> l(m_);
        // The newest name first: a base's command made later under the
        // same name replaced the other's.
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            Entry *e = it->get();
            const size_t n = e->name.size();
            if (name.size() <= n || name[n] != '.' || name.compare(0, n, e->name) != 0)
                continue;
            const Entry *entry = e;
            CContext *ctx = e->eb->internal()->contextNamed(name.substr(n + 1), [entry](const CContext *c) {
                return c->sequence() < entry->limit || entry->allowed.count(c) != 0;
            });
            if (ctx && !e->made.count(ctx))
                due.push_back(Due{e, ctx});
        }
    }
    // Entries go only on this thread (drop): those found stay while it runs.
    const std::string full = "::" + name;
    bool made = false;
    for (const Due &d : due) {
        Tcl_CmdInfo info;
        if (Tcl_GetCommandInfo(interp, full.c_str(), &info)) {
            std::lock_guard<std::mutex> l(m_);
            d.entry->made[d.ctx] = nullptr;    // a script's command of that name
            continue;
        }
        Made *m = new Made{shared_from_this(), d.entry, d.ctx};
        m->token = Tcl_CreateCommand(interp, full.c_str(), &JvContextCommands::invoke, m, &JvContextCommands::deleted);
        std::lock_guard<std::mutex> l(m_);
        d.entry->made[d.ctx] = m;
        made = true;
    }
    return made;
}
