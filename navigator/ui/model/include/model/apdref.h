// Reference records (type 10): a reference between two objects and the
// engine's description of it.
#pragma once

#include "model/apdthings.h"

// Ties two objects together by handle and carries descriptive texts about the link. The record is
// built with its two ends and direction first; the texts and the value arrive through setters
// afterwards.
class ApdObject;
class GString;

class ApdReference : public ApdThing {
public:
    ApdReference(Sp<ApdObject> subject, Sp<ApdObject> other, int from, long long id);
    explicit ApdReference(const ApdPlaceholder &p);
    ~ApdReference() override;
    void dump(FILE *f) override;
    Sp<ApdObject> &subject() { return subjectD; }
    Sp<ApdObject> &other() { return otherD; }
    int from() const { return fromD; }
    // Null until set_object() has supplied a text, since no constructor takes one; member(),
    // reftype() and value() start out null in the same way, so check before printing them.
    const char *object() const { return objectD; }
    const char *member() const { return memberD; }
    const char *reftype() const { return reftypeD; }
    GString *value() const { return valueD; }
    void set_object(const char *text);
    void set_member(const char *text);
    void set_reftype(const char *text);
    // Takes the value over (a new one each time).
    void set_value(GString *value);

private:
    Sp<ApdObject> subjectD;
    Sp<ApdObject> otherD;
    int fromD = 0;
    char *objectD = nullptr;
    char *memberD = nullptr;
    char *reftypeD = nullptr;
    GString *valueD = nullptr;
};

class ApdReferences : public ApdCollection<ApdReference> {
public:
    explicit ApdReferences(int n);
    Sp<ApdReference> &reference(int i) { return element(i); }
    void initialise(ApdReference *rec, int i);
};
