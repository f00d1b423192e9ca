// A parser plug-in for the benchmark alone: it reads the same event
// dictionary as the real parser and takes every record the library decodes,
// but keeps nothing. A load through it times the library's reading and
// decoding of the log, apart from the parser's work and the store.
#include "jvcore.h"

namespace {

class CountingKernel : public CKernelInfo {
public:
    CountingKernel() : CKernelInfo("Rovuzi") {}
    int isCtxSwitchEvent(int) const override { return 0; }
};

class CountingParser : public CParser {
public:
    int beginCollection() override { return 0; }
    int endCollection() override { return 0; }
    void parseOneEvent(unsigned short id, int, unsigned ts, int nParams, unsigned *params) override
    {
        // Touches what a parser reads, so that none of it is left undone.
        sum_ += id + ts + (nParams > 0 ? params[0] : 0);
        records_++;
    }
    unsigned numEvents() const override { return records_; }
    smart_ptr<CKernelInfo> kernelInfoGet() const override { return smart_ptr<CKernelInfo>(new CountingKernel); }

private:
    unsigned records_ = 0;
    unsigned sum_ = 0;
};

}  // namespace

extern "C" CParser *jvParserInit(CEventBase *base, FILE *)
{
    if (base->hasTcl() && base->tcl().evalWords({"eventFileRead", "rovuzi"}) != 0)
        return nullptr;
    return new CountingParser;
}
