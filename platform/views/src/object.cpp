/*
 * Keeps the run-time class records. Constructing a VClass puts it at the head of one linked list,
 * which find() and count() walk, while isa() and findMethod() climb from a class through its
 * bases.
 */
#include "views/vobject.h"

#include <cstring>

namespace {
VClass *&registry()
{
    // Local to the function, so the list head is ready even when class records in other files are
    // constructed first.
    static VClass *head = nullptr;
    return head;
}
}  // namespace

VClass::VClass(const char *name, VClass *base, size_t size, Factory factory)
    : name_(name), base_(base), size_(size), factory_(factory), next_(registry())
{
    registry() = this;
}

bool VClass::isa(const VClass *other) const
{
    for (const VClass *c = this; c; c = c->base_)
        if (c == other)
            return true;
    return false;
}

VClass *VClass::find(const char *name)
{
    for (VClass *c = registry(); c; c = c->next_)
        if (name && strcmp(c->name_, name) == 0)
            return c;
    return nullptr;
}

int VClass::count()
{
    int n = 0;
    for (VClass *c = registry(); c; c = c->next_)
        n++;
    return n;
}

void VClass::addMethod(const char *name, method m)
{
    methods_ = new Named{name, m, methods_};
}

bool VClass::findMethod(const char *name, method *m) const
{
    // The nearest class wins, so a derived method hides its base's; *m is untouched when none is
    // found.
    for (const VClass *c = this; c; c = c->base_)
        for (Named *n = c->methods_; n; n = n->next)
            if (strcmp(n->name, name) == 0) {
                *m = n->m;
                return true;
            }
    return false;
}

VClass VObjectCls("VObject", nullptr, sizeof(VObject), nullptr);
VClass *VObject::iam() const { return &VObjectCls; }

int VObject::free()
{
    delete this;
    return 1;
}
