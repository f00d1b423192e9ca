// File positions, find-in-files hits and their collections.
#include "model/apdfposn.h"

#include "model/apdfile.h"

#include "navbase/gstring.h"

namespace {
// Describes places in source files as a file id and a line, and find-in-files hits that add the
// text found. Hits are sorted by file name and then line, which puts hits of one file next to each
// other, as the file count requires. A shared empty position serves callers that must return a
// reference but have nothing to refer to.
const ApdShape kFilePosns = {APD_FILEPOSN, -1, APD_FILEPOSN, "apdfposn", "file", "File Posns are ...\n", true};
const ApdShape kFIFPosns = {APD_FIFPOSN, -1, APD_FIFPOSN, "apdfposn", "fif", "File Posns are ...\n", true};
}  // namespace

ApdFilePosn::ApdFilePosn(long long id, long line, long long file_id)
    : ApdThing(id, APD_FILEPOSN), lineD(int(line)), fileD(file_id, APD_FILE) {}

ApdFilePosn::ApdFilePosn(const ApdPlaceholder &p) : ApdThing(p) {}

void ApdFilePosn::dump(FILE *f) {
    fputs("FilePosn:\n", f);
    apd_dump_id(f, "idD", idD);
    fputs("\n", f);
}

// Takes ownership of found and deletes it in the destructor. Null is replaced by an empty string,
// so strFoundD can be used without a test.
ApdFIFPosn::ApdFIFPosn(long long id, long long file_id, long line, GString *found)
    : ApdFilePosn(id, line, file_id), strFoundD(found ? found : new GString("")) {}

ApdFIFPosn::ApdFIFPosn(const ApdPlaceholder &p) : ApdFilePosn(p), strFoundD(new GString("")) {}

ApdFIFPosn::~ApdFIFPosn() { delete strFoundD; }

const char *ApdFIFPosn::strFound() const {
    const char *t = strFoundD->text();
    return t ? t : "";
}

void ApdFIFPosn::dump(FILE *f) {
    ApdFilePosn::dump(f);
    fprintf(f, "\tstrFoundD = %s\n", strFound());
    fputs("\n", f);
}

ApdFilePosns::ApdFilePosns(int n) : ApdCollection(n, &kFilePosns) {}

void ApdFilePosns::initialise(ApdFilePosn *rec, int i) { seat(rec, i, APD_FILEPOSN, false); }

ApdFIFPosns::ApdFIFPosns(int n) : ApdCollection(n, &kFIFPosns) {}

void ApdFIFPosns::initialise(ApdFIFPosn *rec, int i) { seat(rec, i, APD_FIFPOSN, false); }

void ApdFIFPosns::sortbyname() {
    sort_by([](ApdFIFPosn *a, ApdFIFPosn *b) {
        int c = apd_strcmp(a->file()->name(), b->file()->name());
        return c != 0 ? c : a->line() - b->line();
    });
}

// Counts changes of name between neighbours, so hits must already be grouped by file: a, a, b, c
// gives 3, but a, b, a would also give 3. The result is kept after the first call, so sort before
// asking.
int ApdFIFPosns::countFiles() {
    if (!files_countedD) {
        int n = 0;
        if (countD > 0) {
            n = 1;
            for (int i = 1; i < countD; ++i)
                if (apd_strcmp(slotsD[i]->file()->name(), slotsD[i - 1]->file()->name()) != 0)
                    ++n;
        }
        file_countD = n;
        files_countedD = 1;
    }
    return file_countD;
}

// All callers share one static object. It is emptied on each call, so anything written through an
// earlier reference is gone, and the reference should not be kept to hold a position.
Sp<ApdFilePosn> &apd_no_position() {
    static Sp<ApdFilePosn> none;
    none = Sp<ApdFilePosn>();
    return none;
}
