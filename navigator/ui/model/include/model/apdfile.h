// File records (type 18): a source file with its full path, asked of the
// engine when first needed, and its functions per name pattern.
#pragma once

#include "model/apdthings.h"

class ApdFunctions;

class ApdFile : public ApdThing {
public:
    ApdFile(const char *name, long long id);
    ApdFile(const char *name, const char *fullname, long long id);
    explicit ApdFile(const ApdPlaceholder &p);
    ~ApdFile() override;
    void dump(FILE *f) override;

    const char *name() const { return nameD; }
    // Asked of the engine while unknown; owned by the record.
    const char *fullname();
    void reset_fullname();
    ApdFunctions *functions(const char *pattern);

private:
    char *nameD = nullptr;
    char *fullnameD = nullptr;
    ApdFunctions *functionsD = nullptr;
    char *functions_patternD = nullptr;
};

class ApdFiles : public ApdCollection<ApdFile> {
public:
    explicit ApdFiles(int n);
    // A copy: same records, null handle (0, 18).
    explicit ApdFiles(ApdFiles *other);
    Sp<ApdFile> &file(int i) { return element(i); }
    void initialise(ApdFile *rec, int i);
    // The first file whose name holds neither ".h" nor ".H" (then
    // source_found is 1), else slot 0. Callers give at least one slot.
    Sp<ApdFile> &first_source_file();
    int source_found() const { return source_foundD; }
    void sortbyname();

private:
    int source_foundD = 0;
};
