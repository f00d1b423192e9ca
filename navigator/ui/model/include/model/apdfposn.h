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
