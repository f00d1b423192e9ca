// Calls and callers from the engine's function records.
#include "navcalltree/calltreedisplay.h"

namespace {
bool copy_list(ApdFunctions *list, std::vector<CtFunction> *out, bool *fetched)
{
    out->clear();
    *fetched = false;
    if (!list)
        return false;
    *fetched = list->reused() == 0;
    for (int i = 0; i < list->count(); ++i) {
        Sp<ApdFunction> &f = list->function(i);
        out->push_back(ApdCallSource::describe(f));
    }
    return true;
}
}  // namespace

CtFunction ApdCallSource::describe(ApdFunction *f, long long id)
{
    CtFunction d;
    d.id = id;
    if (!f)
        return d;
    d.name = f->name() ? f->name() : "";
    d.plain_name = f->short_name() ? f->short_name() : d.name;
    d.library = f->library();
    return d;
}

CtFunction ApdCallSource::describe(Sp<ApdFunction> &f) { return describe(f.operator->(), f.id()); }

// The model's cache keeps each record and the lists it was given: a list
// asked for again is not asked of the engine (and reported as kept).
bool ApdCallSource::calls(long long id, std::vector<CtFunction> *out, bool *fetched)
{
    Sp<ApdFunction> f(id, APD_FUNCTION);
    return copy_list(f->calls("*"), out, fetched);
}

bool ApdCallSource::callers(long long id, std::vector<CtFunction> *out, bool *fetched)
{
    Sp<ApdFunction> f(id, APD_FUNCTION);
    return copy_list(f->callers("*"), out, fetched);
}
