// The node lists of the call tree: membership and removal by identity.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
bool holds(const std::vector<T *> &list, const void *n)
{
    return std::find(list.begin(), list.end(), n) != list.end();
}

template <class T>
void erase(std::vector<T *> &list, const void *n)
{
    auto it = std::find(list.begin(), list.end(), n);
    if (it != list.end())
        list.erase(it);
}
