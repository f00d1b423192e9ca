// Symbol records (type 23): an enumeration constant, constant or macro of
// a class, module or file, with its position.
#pragma once

#include "model/apdthings.h"

class ApdFilePosn;
class GString;

class ApdSymbol : public ApdThing {
public:
    // for_type: 0 class, 2 module, 3 file; symbol_type: 0 enumeration
    // constant, 1 constant, 2 macro. Takes the name over.
    ApdSymbol(GString *name, int symbol_type, int for_type, long long position_id, long long id);
    explicit ApdSymbol(const ApdPlaceholder &p);
    ~ApdSymbol() override;
    void dump(FILE *f) override;
    GString *name() const { return nameD; }
    const char *name_text() const;
    int for_type() const { return for_typeD; }
    int symbol_type() const { return symbol_typeD; }
    int file_known() const { return file_knownD; }
    Sp<ApdFilePosn> *file() { return &fileD; }

private:
    GString *nameD = nullptr;
    int for_typeD = 0;
    int symbol_typeD = 0;
    Sp<ApdFilePosn> fileD;
    int file_knownD = 0;
};

class ApdSymbols : public ApdCollection<ApdSymbol> {
public:
    explicit ApdSymbols(int n);
    Sp<ApdSymbol> &symbol(int i) { return element(i); }
    void initialise(ApdSymbol *rec, int i);
};
