// Member records (type 20): a data member with its protection and, for a
// source project, its declaration position.
#pragma once

#include "model/apdthings.h"

// Describes a data member of a class and collects the members together with a handle to that
// class. The declaration position is read from the record as it stands, unlike a function's, which
// may be requested on demand.
class ApdClass;
class ApdFilePosn;

class ApdMember : public ApdThing {
public:
    ApdMember(const char *name, int protection, long long file_id, long long id);
    explicit ApdMember(const ApdPlaceholder &p);
    ~ApdMember() override;
    void dump(FILE *f) override;
    const char *name() const { return nameD; }
    int protection() const { return protectionD; }
    // Test this before using file(): a placeholder record starts at 0, and file() makes no attempt
    // to fill the handle.
    int file_known() const { return file_knownD; }
    // Never asks the engine.
    Sp<ApdFilePosn> &file() { return fileD; }

private:
    char *nameD = nullptr;
    int protectionD = 0;
    Sp<ApdFilePosn> fileD;
    int file_knownD = 0;
};

class ApdMembers : public ApdCollection<ApdMember> {
public:
    // The class is stored beside the members, so it can be read even from an empty collection.
    ApdMembers(Sp<ApdClass> cls, int n);
    explicit ApdMembers(ApdMembers *other);
    Sp<ApdMember> &member(int i) { return element(i); }
    Sp<ApdClass> &classp() { return classD; }
    void initialise(ApdMember *rec, int i);
    void sortbyname();
    void sortbyprotection();
    void sortbyprotectionname();

protected:
    void dump_title(FILE *f) override;

private:
    Sp<ApdClass> classD;
};
