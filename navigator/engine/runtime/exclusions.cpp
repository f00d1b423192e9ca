/*
 * Tests a message against the switches for its function's kind, then against the one for its
 * target's creation type, and clears the action's include flag when either matches.
 */
#include "exclusions.h"

#include "mdesc.h"
#include "observers.h"
#include "progrecords.h"

bool Exclusions::excludes(const Mdesc *m)
{
    unsigned on = monitor_exclusions();
    if (!m || !on)
        return false;
    if (const Function *f = m->function) {
        bool ctor = f->flags & FN_CONSTRUCTOR, dtor = f->flags & FN_DESTRUCTOR, member = f->flags & FN_METHOD;
        // EX_MEMBERS spares constructors and destructors, which have their own switches;
        // EX_GLOBALS looks at FN_METHOD alone.
        if (((on & EX_CONSTRUCTORS) && ctor) || ((on & EX_DESTRUCTORS) && dtor) ||
            ((on & EX_MEMBERS) && !ctor && !dtor && member) || ((on & EX_GLOBALS) && !member))
            return true;
    }
    const ResidualObserver *r = m->target ? m->target->residual : nullptr;
    if (!r)
        return false;
    // Creation types 1 heap, 2 automatic, 3 static, 4 aggregate member,
    // 5 temporary, 6 base-class part.
    static const unsigned kByType[] = {0, EX_HEAP, EX_AUTO, EX_STATIC, EX_AGGREGATE, EX_TEMPORARY, EX_BASE};
    int t = r->creation_type;
    // Types outside 1 to 6 are never excluded, which also keeps the table index in bounds.
    return t > 0 && t < 7 && (on & kByType[t]);
}

void Exclusions::process(Mdesc *m, MessageAction *action)
{
    if (action && excludes(m))
        action->include = 0;
}
