// Data records (type 19): a value of the running program as a flat list of
// elements; object data remembers its object, automatic data its call.
#pragma once

#include "model/apdthings.h"

class VOrdCollect;
class ApdDatas;
class ApdObject;
class ApdCallMessage;

class ApdData : public ApdThing {
public:
    // kind: 0 object data, 1 automatics of a call, 2 a call's parameter
    // list (elements borrowed from the call message), 3 an expression.
    ApdData(int kind, VOrdCollect *elements, long long id);
    explicit ApdData(const ApdPlaceholder &p);
    ~ApdData() override;
    void dump(FILE *f) override;

    int type() const { return typeD; }
    const char *name() const { return nameD; }
    VOrdCollect *elements() const { return elementsD; }
    ApdDatas *expansions() const { return expansionsD; }
    // Replaces the elements by copies of the given ones (which stay the
    // caller's). A kind-2 record never frees the borrowed elements; it owns
    // the copies it makes.
    void set_elements(VOrdCollect *elements);

protected:
    void dump_fields(FILE *f);

private:
    int typeD = 0;
    char *nameD = nullptr;
    VOrdCollect *elementsD = nullptr;
    ApdDatas *expansionsD = nullptr;
    bool owns_elementsD = true;
};

class ApdObjectData : public ApdData {
public:
    ApdObjectData(Sp<ApdObject> object, int kind, VOrdCollect *elements, long long id);
    explicit ApdObjectData(const ApdPlaceholder &p);
    ~ApdObjectData() override;
    void dump(FILE *f) override;
    Sp<ApdObject> &object() { return objectD; }

private:
    Sp<ApdObject> objectD;
};

class ApdAutoData : public ApdData {
public:
    ApdAutoData(Sp<ApdCallMessage> call, int kind, VOrdCollect *elements, long long id);
    explicit ApdAutoData(const ApdPlaceholder &p);
    ~ApdAutoData() override;
    void dump(FILE *f) override;
    Sp<ApdCallMessage> &call() { return callD; }

private:
    Sp<ApdCallMessage> callD;
};

class ApdDatas : public ApdCollection<ApdData> {
public:
    explicit ApdDatas(int n);
    Sp<ApdData> &data(int i) { return element(i); }
    void initialise(ApdData *rec, int i);
};
