// Module records (type 21): name, filter state, and the functions and
// source files of the module kept per name pattern.
#pragma once

#include "model/apdthings.h"

class ApdFunctions;
class ApdFiles;
class ApdFile;

class ApdModule : public ApdThing {
public:
    ApdModule(const char *name, int included, long long id);
    explicit ApdModule(const ApdPlaceholder &p);
    ~ApdModule() override;
    void dump(FILE *f) override;
    const char *name() const { return nameD; }
    int included() const { return includedD; }
    void set_included(int v) { includedD = v; }
    int source_found() const { return source_foundD; }
    ApdFunctions *functions(const char *pattern);
    ApdFiles *files(const char *pattern);
    // The file to open for the module: its first source file, else its
    // first file, else an empty handle.
    Sp<ApdFile> &file(const char *pattern);

private:
    char *nameD = nullptr;
    int includedD = 0;
    ApdFunctions *functionsD = nullptr;
    ApdFiles *filesD = nullptr;
    int source_foundD = 0;
    char *files_patternD = nullptr;
    char *functions_patternD = nullptr;
    Sp<ApdFile> fileD;
};

class ApdModules : public ApdCollection<ApdModule> {
public:
    explicit ApdModules(int n);
    Sp<ApdModule> &module(int i) { return element(i); }
    void initialise(ApdModule *rec, int i);
    void sortbyname();
};
