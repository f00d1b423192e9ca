// The kit's object model: every kit object derives from VObject and names
// its class through a VClass descriptor (name, base, instance size, factory),
// so archives and callers can make objects by class name and ask isA().
#pragma once

#include <cstddef>

class VObject;
class VClass;

// A kit method: a member function of VObject taking a VObject& and answering
// long. Call-backs (uponClick, uponChange, timers...) are client/method pairs.
typedef long (VObject::*method)(VObject &);
#define methodOf(cls, m) static_cast<method>(&cls::m)

class VClass {
public:
    using Factory = VObject *(*)();
    VClass(const char *name, VClass *base, size_t size, Factory factory);
    const char *name() const { return name_; }
    VClass *base() const { return base_; }
    size_t size() const { return size_; }
    // A new instance, or null for classes that cannot be made without arguments.
    VObject *make() const { return factory_ ? factory_() : nullptr; }
    // True when this class is `other` or derives from it.
    bool isa(const VClass *other) const;
    // The registered class of this name, or null.
    static VClass *find(const char *name);
    static int count();

    // Named call-backs: archives bind controls to methods by name.
    void addMethod(const char *name, method m);
    // Looks along the base chain; false when no class defines the name.
    bool findMethod(const char *name, method *m) const;

private:
    const char *name_;
    VClass *base_;
    size_t size_;
    Factory factory_;
    VClass *next_;
    struct Named {
        const char *name;
        method m;
        Named *next;
    } *methods_ = nullptr;
};

class VObject {
public:
    VObject() = default;
    virtual ~VObject() = default;
    virtual VClass *iam() const;
    bool isA(const VClass *cls) const { return iam()->isa(cls); }
    // Deletes the object and answers 1.
    virtual int free();
    // Equality used by collections' find(): identity unless a class says more.
    virtual bool isEqual(const VObject *other) const { return other == this; }
    virtual unsigned long hash() const { return reinterpret_cast<unsigned long>(this) >> 3; }
    long perform(method m, VObject &argument) { return m ? (this->*m)(argument) : 0; }
};

extern VClass VObjectCls;

// Declares and defines a class descriptor named <cls>Cls.
#define V_DECLARE_CLASS(cls) \
public:                       \
    VClass *iam() const override;
#define V_DEFINE_CLASS(cls, base)                                                      \
    static VObject *cls##_make() { return new cls; }                                   \
    VClass cls##Cls(#cls, &base##Cls, sizeof(cls), cls##_make);                         \
    VClass *cls::iam() const { return &cls##Cls; }
#define V_DEFINE_ABSTRACT(cls, base)                                                   \
    VClass cls##Cls(#cls, &base##Cls, sizeof(cls), nullptr);                            \
    VClass *cls::iam() const { return &cls##Cls; }
