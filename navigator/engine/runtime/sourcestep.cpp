#include "sourcestep.h"

#include "stoppoints.h"

#include "navbase/fault.h"

MWDis *mwdis = nullptr;

namespace {
const char kSource[] = "sourcestep";
}

SourceStep::~SourceStep()
{
    for (BreakPoint *bp : slots_)
        if (bp)
            bp->remove();
}

BreakPoint *SourceStep::first()
{
    for (cursor = 0; cursor < count(); ++cursor)
        if (slots_[size_t(cursor)])
            return slots_[size_t(cursor)];
    return nullptr;
}

BreakPoint *SourceStep::next()
{
    for (++cursor; cursor < count(); ++cursor)
        if (slots_[size_t(cursor)])
            return slots_[size_t(cursor)];
    cursor = count();
    return nullptr;
}

void SourceStep::append(BreakPoint *bp)
{
    slots_.push_back(bp);
    cursor = count();
}

void SourceStep::replace(BreakPoint *bp)
{
    if (cursor >= 0 && cursor < count())
        slots_[size_t(cursor)] = bp;
    else
        append(bp);
}

void SourceStep::remove(BreakPoint *bp)
{
    if (!bp)
        return;
    for (BreakPoint *&slot : slots_)
        if (slot == bp) {
            bp->remove();
            slot = nullptr;
            return;
        }
}

void SourceStep::plant(BreakPoint *bp)
{
    append(bp);
    if (!bpset || bpset->insert(bp) != 0)
        report_fault(kSource, __LINE__, "Failed to insert bp type %d @ %p", bp->kind, bp->addr);
    bp->set();
}

void SourceStep::anticipate_jump(unsigned long address)
{
    plant(new BreakPoint(nullptr, BP_SOURCE_STEP, reinterpret_cast<void *>(address)));
}

void SourceStep::insert_dynamic_bp(unsigned long address)
{
    // A step without its own stop point plants one that names no place.
    if (step)
        plant(new BreakPoint(step->func, step->sourcefile, step->line, BP_DYNAMIC_SOURCE_STEP,
                             reinterpret_cast<void *>(address), 0));
    else
        plant(new BreakPoint(nullptr, BP_DYNAMIC_SOURCE_STEP, reinterpret_cast<void *>(address)));
}

void SourceStep::scan_for_jumps(unsigned long start, unsigned long end)
{
    MWDis none;
    MWDis *dis = mwdis ? mwdis : &none;
    for (unsigned long a = start; a >= start && a < end;) {
        int length = dis->dis_insn(a);
        if (dis->last_insn_was_a_call()) {
            unsigned long to = dis->target();
            if (!to)
                insert_dynamic_bp(a);
            else if (!bpset || !bpset->find(reinterpret_cast<void *>(to)))
                anticipate_jump(to);
        }
        if (length <= 0)
            break;
        a += unsigned(length);
    }
}
