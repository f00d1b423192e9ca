#include "stoppoints.h"

#include "engine.h"
#include "events.h"
#include "inferior.h"
#include "progrecords.h"
#include "rtmodel.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

BPset *bpset = nullptr;

Function *BPset::return_functionD = nullptr;

namespace {
const char kSource[] = "breakpoint";

struct KindName {
    int kind;
    const char *name;
};
const KindName kKindNames[] = {
    {BP_DUMMY, "BP_DUMMY"},
    {BP_CONSTRUCTOR_START, "BP_CONSTRUCTOR_START"},
    {BP_FUNCTION_START, "BP_FUNCTION_START"},
    {BP_FUNCTION_RETURN, "BP_FUNCTION_RETURN"},
    {BP_FUNCTION_RETURNED, "BP_FUNCTION_RETURNED"},
    {BP_LINE, "BP_FUNCTION_LINE"},
    {BP_FUNCTION_RETURNED_LINE, "BP_FUNCTION_RETURNED_LINE"},
    {BP_FUNCTION_START_RETURN, "BP_FUNCTION_START_RETURN"},
    {BP_LIBMAIN_ENTRY, "BP_LIBMAIN_ENTRY"},
    {BP_LIBMAIN_EXIT, "BP_LIBMAIN_EXIT"},
    {BP_PROGRAM_START, "BP_PROGRAM_START"},
    {BP_FUNCTION_RETURNED_MEM_WRITE, "BP_FUNCTION_RETURNED_MEM_WRITE"},
    {BP_FUNCTION_MEM_WRITE, "BP_FUNCTION_MEM_WRITE"},
    {BP_FUNCTION_LINE_MEM_WRITE, "BP_FUNCTION_LINE_MEM_WRITE"},
    {BP_FUNCTION_RETURNED_LINE_MEM_WRITE, "BP_FUNCTION_RETURNED_LINE_MEM_WRITE"},
    {BP_FUNCTION_INITIAL, "BP_FUNCTION_INITIAL"},
    {BP_FUNCTION_START_MEM_WRITE, "BP_FUNCTION_START_MEM_WRITE"},
    {BP_SOURCE_STEP, "BP_SOURCE_STEP"},
    {BP_DYNAMIC_SOURCE_STEP, "BP_DYNAMIC_SOURCE_STEP"},
};

// A kind change by a table of (from, to) pairs; false when none applies.
bool convert(int *kind, std::initializer_list<std::pair<int, int>> table)
{
    for (auto &[from, to] : table)
        if (*kind == from) {
            *kind = to;
            return true;
        }
    return false;
}
}  // namespace

// ---- actions ----

BreakAction::BreakAction(int on, int n, int log, const char *text)
{
    enabled = on ? 1 : 0;
    logged = log ? 1 : 0;
    if (n < 1) {
        report_fault(kSource, __LINE__, "Invalid breakpoint fire count %d", n);
        n = 1;
    }
    count = n;
    message = text ? text : "";
}

void BreakAction::edit(const char *text, int on, int log, int n)
{
    enabled = on ? 1 : 0;
    logged = log ? 1 : 0;
    count = n < 1 ? 1 : n;
    message = text ? text : "";
}

void BreakAction::process(BreakPoint *bp)
{
    if (!bp) {
        report_fault(kSource, __LINE__, "bp == 0");
        return;
    }
    std::string file = bp->sourcefile ? bp->sourcefile->name : "InternalError! sf == 0";
    int number = bp->line ? bp->line->line : 0;
    ++hits;
    if (!enabled || hits % count != 0)
        return;
    if (has_message())
        BreakEvent::create(rt_text("MM_FileLineConditional"), file.c_str(), number, message.c_str(), count,
                           logged ? ", logged" : "");
    else
        BreakEvent::create(rt_text("MM_FileLine"), file.c_str(), number);
}

// ---- stop points ----

BreakPoint::BreakPoint(Function *f, int k, void *a, unsigned long saved) : kind(k), addr(a), oldthing(saved), func(f) {}

BreakPoint::BreakPoint(Function *f, SourceFile *sf, Line *l, int k, void *a, unsigned long saved)
    : kind(k), addr(a), oldthing(saved), func(f), sourcefile(sf), line(l)
{
}

BreakPoint::BreakPoint(Module *, SourceFile *sf, Line *l)
    : kind(BP_LINE), addr(l ? reinterpret_cast<void *>(uintptr_t(l->offset)) : nullptr), sourcefile(sf), line(l)
{
}

BreakPoint::BreakPoint(const BreakPoint &o)
    : kind(o.kind), addr(o.addr), oldthing(o.oldthing), firecount(o.firecount), func(o.func),
      infunction(o.infunction), sourcefile(o.sourcefile), line(o.line),
      action(o.action ? new BreakAction(*o.action) : nullptr)
{
}

BreakPoint::~BreakPoint()
{
    delete action;
    delete memwrite;
}

void BreakPoint::set()
{
    if (inferior)
        inferior->insert_breakpoint(uintptr_t(addr), &oldthing);
    else
        report_fault(kSource, __LINE__, "insert_breakpoint!");
}

void BreakPoint::reset()
{
    if (inferior)
        inferior->restore_word(uintptr_t(addr), oldthing);
    else
        report_fault(kSource, __LINE__, "write_word!");
}

void BreakPoint::set_return()
{
    if (!bpset || bpset->insert(this) == 0) {
        set();
        firecount = 1;
        return;
    }
    BreakPoint *there = bpset->find(addr);
    if (there) {
        convert(&there->kind, {{BP_LINE, BP_FUNCTION_RETURNED_LINE},
                               {BP_FUNCTION_LINE_MEM_WRITE, BP_FUNCTION_RETURNED_LINE_MEM_WRITE},
                               {BP_FUNCTION_MEM_WRITE, BP_FUNCTION_RETURNED_MEM_WRITE}});
        there->func = func;
        there->firecount++;
    }
    delete this;
}

void BreakPoint::remove()
{
    if (action && sourcefile && line) {
        kind = BP_LINE;
        return;
    }
    if (action)
        report_fault(kSource, __LINE__, "complete function omitted");
    remove1();
}

void BreakPoint::remove1()
{
    if (flags & BPF_ACTIVE) {
        flags |= BPF_REMOVE_PENDING;
        return;
    }
    if (bpset && bpset->find(addr) == this)
        bpset->remove(this);
    reset();
    delete this;
}

void BreakPoint::remove_mem_write()
{
    if (kind == BP_FUNCTION_MEM_WRITE) {
        remove();
        return;
    }
    if (!convert(&kind, {{BP_FUNCTION_RETURNED_MEM_WRITE, BP_FUNCTION_RETURNED},
                         {BP_FUNCTION_LINE_MEM_WRITE, BP_LINE},
                         {BP_FUNCTION_RETURNED_LINE_MEM_WRITE, BP_FUNCTION_RETURNED_LINE},
                         {BP_FUNCTION_START_MEM_WRITE, BP_FUNCTION_START}})) {
        report_fault(kSource, __LINE__, "type %d", kind);
        return;
    }
    delete memwrite;
    memwrite = nullptr;
}

void BreakPoint::reset_sl()
{
    if (!action)
        report_fault(kSource, __LINE__, "actionD == 0");
    delete action;
    action = nullptr;
    if (kind == BP_LINE)
        remove1();
}

void BreakPoint::zombie_end()
{
    if (bpset && bpset->find(addr) == this)
        bpset->remove(this);
    reset();
    delete this;
}

void BreakPoint::delete_item()
{
    if (convert(&kind, {{BP_FUNCTION_RETURNED_LINE, BP_FUNCTION_RETURNED},
                        {BP_FUNCTION_RETURNED_LINE_MEM_WRITE, BP_FUNCTION_RETURNED_MEM_WRITE},
                        {BP_FUNCTION_LINE_MEM_WRITE, BP_FUNCTION_MEM_WRITE}}))
        return;
    if (!action)
        remove();
}

const char *breakp_desc_string(const BreakPoint *bp)
{
    static char buffer[64];
    for (const KindName &k : kKindNames)
        if (bp && k.kind == bp->kind) {
            snprintf(buffer, sizeof buffer, "%s", k.name);
            return buffer;
        }
    snprintf(buffer, sizeof buffer, "???_%x", bp ? unsigned(bp->kind) : 0u);
    return buffer;
}

// ---- the set ----

template <class F> void BPset::sweep(F visit)
{
    for (auto &b : buckets_) {
        // The chain is copied first: a visit may take its stop point out.
        std::vector<BreakPoint *> chain = b;
        for (BreakPoint *bp : chain)
            visit(bp);
    }
}

int BPset::insert(BreakPoint *bp)
{
    if (!bp)
        return 1;
    if (find(bp->addr))
        return 2;
    buckets_[uintptr_t(bp->addr) % buckets_.size()].push_back(bp);
    return 0;
}

int BPset::remove(BreakPoint *bp)
{
    auto &b = buckets_[uintptr_t(bp->addr) % buckets_.size()];
    for (auto it = b.begin(); it != b.end(); ++it)
        if ((*it)->addr == bp->addr) {
            b.erase(it);
            return 0;
        }
    return 3;
}

BreakPoint *BPset::find(void *addr) const
{
    for (BreakPoint *bp : buckets_[uintptr_t(addr) % buckets_.size()])
        if (bp->addr == addr)
            return bp;
    return nullptr;
}

BreakPoint *BPset::find_start_bp(Function *f) const
{
    for (auto &b : buckets_)
        for (BreakPoint *bp : b)
            if (bp->func == f && (bp->kind == BP_FUNCTION_START || bp->kind == BP_FUNCTION_START_MEM_WRITE))
                return bp;
    return nullptr;
}

size_t BPset::size() const
{
    size_t n = 0;
    for (auto &b : buckets_)
        n += b.size();
    return n;
}

void BPset::set_all()
{
    sweep([](BreakPoint *bp) { bp->set(); });
}

void BPset::remove_all()
{
    if (all_removed_)
        return;
    sweep([](BreakPoint *bp) { bp->remove(); });
    all_removed_ = 1;
}

void BPset::remove_limited_return(Function *f)
{
    return_functionD = f;
    sweep([f](BreakPoint *bp) {
        if (bp->func == f)
            bp->remove();
    });
}

void BPset::add_mem_write_bp(Function *f, int *addr, MemWriteInfo *info)
{
    auto *made = new BreakPoint(f, BP_FUNCTION_MEM_WRITE, addr);
    if (insert(made) == 0) {
        made->infunction = f;
        made->set();
        made->memwrite = info;
        return;
    }
    delete made;
    BreakPoint *there = find(addr);
    if (!there) {
        report_fault(kSource, __LINE__, "tbp == 0");
        delete info;
        return;
    }
    there->infunction = f;
    if (!convert(&there->kind, {{BP_FUNCTION_RETURNED, BP_FUNCTION_RETURNED_MEM_WRITE},
                                {BP_FUNCTION_RETURNED_LINE, BP_FUNCTION_RETURNED_LINE_MEM_WRITE},
                                {BP_LINE, BP_FUNCTION_LINE_MEM_WRITE},
                                {BP_FUNCTION_START, BP_FUNCTION_START_MEM_WRITE}})) {
        report_fault(kSource, __LINE__, "tbp type %d", there->kind);
        delete info;
        return;
    }
    delete there->memwrite;
    there->memwrite = info;
}
