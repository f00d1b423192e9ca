// Registers one recording view class for every kind of view the display
// manager keeps: View(kind, request) is made for each opening.
#pragma once

#include <navdisplay/displaymgr.h>

#include <utility>

namespace everykind {

template <class View, int K>
DisplayView *make(DisplayMgr &, const DisplayViewRequest &r)
{
    return new View(DisplayViewKind(K), r);
}

template <class View, int... K>
void register_each(std::integer_sequence<int, K...>)
{
    (DisplayMgr::register_view(DisplayViewKind(K), &make<View, K>), ...);
}

template <class View>
void register_views()
{
    register_each<View>(std::make_integer_sequence<int, kViewKinds>{});
}

inline void unregister_views()
{
    for (int k = 0; k < kViewKinds; ++k)
        DisplayMgr::register_view(DisplayViewKind(k), nullptr);
}

}  // namespace everykind
