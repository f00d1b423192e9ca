// File positions (type 17) and find-in-files hits (records of type 17 that
// their handles and collections name 24).
#pragma once

#include "model/apdthings.h"

class ApdFile;
class GString;

class ApdFilePosn : public ApdThing {
public:
    ApdFilePosn(long long id, long line, long long file_id);
    explicit ApdFilePosn(const ApdPlaceholder &p);
    void dump(FILE *f) override;
    int line() const { return lineD; }
    Sp<ApdFile> &file() { return fileD; }

private:
    int lineD = 0;
    Sp<ApdFile> fileD;
};

class ApdFIFPosn : public ApdFilePosn {
public:
    ApdFIFPosn(long long id, long long file_id, long line, GString *found);
    explicit ApdFIFPosn(const ApdPlaceholder &p);
    ~ApdFIFPosn() override;
    void dump(FILE *f) override;
    const char *strFound() const;
    // The whole line found, NUL bytes included when the engine sent them.
    const GString *found() const { return strFoundD; }

private:
    GString *strFoundD;
};

class ApdFilePosns : public ApdCollection<ApdFilePosn> {
public:
    explicit ApdFilePosns(int n);
    Sp<ApdFilePosn> &file(int i) { return element(i); }
    void initialise(ApdFilePosn *rec, int i);
};

class ApdFIFPosns : public ApdCollection<ApdFIFPosn> {
public:
    explicit ApdFIFPosns(int n);
    Sp<ApdFIFPosn> &fif(int i) { return element(i); }
    void initialise(ApdFIFPosn *rec, int i);
    void sortbyname();
    int countFiles();

protected:
    void stored() override { files_countedD = 0; }

private:
    int file_countD = -1;
    int files_countedD = 0;
};

// What a reference-returning position operation answers when its record
// was replaced in the cache while it waited for the engine.
Sp<ApdFilePosn> &apd_no_position();

// A position a record asks of the engine until it is known: the query
// (ApdStore*) answers a cached position record or null.
template <class Q>
Sp<ApdFilePosn> &apd_position(ApdThing *self, Sp<ApdFilePosn> &field, int &known, Q query) {
    if (known)
        return field;
    ApdStore *s = apd_store();
    if (!s)
        return field;
    ApdBusy hold(self);
    ApdFilePosn *p = query(s);
    if (hold.orphaned())
        return apd_no_position();
    if (p && !known) {
        field = Sp<ApdFilePosn>(p->id(), APD_FILEPOSN);
        known = 1;
    }
    return field;
}
