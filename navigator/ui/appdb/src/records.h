// How the application database turns a reply's record list into a
// collection: one shape shared by the data-model queries and the
// application database's own requests.
#pragma once

#include <views/vcollect.h>

namespace appdb_records {

// A collection of the reply's count, record i entered into slot i; the kit
// list goes, its records stay with the cache.
template <class C, class R, class Make, class Enter>
C *enter_records(VOrdCollect *list, Make make, Enter enter)
{
    if (!list)
        return nullptr;
    int n = list->count();
    C *c = make(n);
    for (int i = 0; i < n; ++i)
        enter(c, dynamic_cast<R *>(list->idAt(i)), i);
    delete list;
    return c;
}

template <class C, class R>
C *records(VOrdCollect *list)
{
    return enter_records<C, R>(list, [](int n) { return new C(n); },
                               [](C *c, R *r, int i) { c->initialise(r, i); });
}

// The same, sorted by name as the lists of names are shown.
template <class C, class R>
C *sorted_records(VOrdCollect *list)
{
    C *c = records<C, R>(list);
    if (c)
        c->sortbyname();
    return c;
}

}  // namespace appdb_records
