// Symbol records and their collection.
#include "model/apdsymb.h"

#include "model/apdfposn.h"

#include "navbase/gstring.h"

namespace {
const ApdShape kSymbols = {APD_SYMBOL, -1, APD_SYMBOL, "apdsymb", "symbol", "Symbols are ...\n", false};
}

// The name is taken over, not copied, and the destructor deletes it, so the caller must pass a
// GString of its own or null.
ApdSymbol::ApdSymbol(GString *name, int symbol_type, int for_type, long long position_id, long long id)
    : ApdThing(id, APD_SYMBOL), nameD(name), for_typeD(for_type), symbol_typeD(symbol_type) {
    // A position id of 0 or more is stored as a handle and marked known; a negative one leaves
    // both fields untouched.
    if (position_id >= 0) {
        fileD = Sp<ApdFilePosn>(position_id, APD_FILEPOSN);
        file_knownD = 1;
    }
}

ApdSymbol::ApdSymbol(const ApdPlaceholder &p) : ApdThing(p) {}

ApdSymbol::~ApdSymbol() { delete nameD; }

// Null when the symbol has no name. Otherwise the text still belongs to nameD and must not be
// freed or used after the symbol is gone.
const char *ApdSymbol::name_text() const { return nameD ? nameD->text() : nullptr; }

void ApdSymbol::dump(FILE *f) {
    fputs("Symbol:\n", f);
    apd_dump_id(f, "idD", idD);
    fprintf(f, "\tfor_typeD = %d\n", for_typeD);
    fprintf(f, "\tsymbol_typeD = %d\n", symbol_typeD);
    apd_dump_text(f, "nameD", name_text());
    fputs("\n", f);
}

ApdSymbols::ApdSymbols(int n) : ApdCollection(n, &kSymbols) {}

void ApdSymbols::initialise(ApdSymbol *rec, int i) { seat(rec, i, rec ? rec->thing_type() : APD_SYMBOL, false); }
