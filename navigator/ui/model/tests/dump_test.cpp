// Every record kind's dump against a golden file written by hand from the
// dump layout (tests/golden/<kind>.txt). Ids above 32 bits show that the
// whole id is written.
#include "fakestore.h"

#include "model/apdclass.h"
#include "model/apdclust.h"
#include "model/apddata.h"
#include "model/apdfile.h"
#include "model/apdfposn.h"
#include "model/apdfunc.h"
#include "model/apdmemb.h"
#include "model/apdmod.h"
#include "model/apdmsg.h"
#include "model/apdobj.h"
#include "model/apdref.h"
#include "model/apdsrc.h"
#include "model/apdsymb.h"
#include "model/apdthrd.h"
#include "model/apelemnt.h"

#include "navbase/gstring.h"
#include "views/vcollect.h"

#include <celvane/testsupport.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Cut to 32 bits this would be 0x23456789, 591751049, so a dump that narrows an id no longer
// matches its golden file.
const long long kBig = 0x123456789LL;   // 4886718345

// Runs the dump on a stream in memory. The buffer pointer and size are settled by fclose, so the
// string is built after the close; it takes the size, not the first NUL, as its end. The buffer
// comes from the C library and goes back with free.
std::string dumped(const std::function<void(FILE *)> &dump) {
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    dump(f);
    fclose(f);
    std::string s(text, size);
    free(text);
    return s;
}

// The variable's presence is what counts, even with an empty value. The file is then written
// before the comparison reads it back, so a writing run says nothing about whether the text is
// right.
void golden(const char *kind, const std::string &text) {
    std::string path = celvane::test::sourcePath("navigator/ui/model/tests/golden") + "/" + kind + ".txt";
    if (getenv("MODEL_GOLDEN_WRITE")) {   // a new kind's first file, read over by hand before use
        FILE *f = fopen(path.c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
    }
    EXPECT_EQ(text, celvane::test::readFile(path)) << kind;
}

// A null value makes an element with no value at all rather than one with an empty text. The
// collection is not freed here: it goes straight into the record under test.
VOrdCollect *one_element(const char *type, const char *name, const char *value) {
    auto *e = new VOrdCollect;
    e->add(new DataElement(1, 0, type, name, value ? new GString(value) : nullptr));
    return e;
}

// The class kBig and the file 0x200000000 enter the cache before each test, because the records
// below name them by id. The store is the first member, so it is built before the handles and
// destroyed after them.
struct Dumps : ::testing::Test {
    FakeStore store;
    Sp<ApdClass> k;
    Sp<ApdFile> file;
    void SetUp() override {
        k = cached<ApdClasses>(new ApdClass("Shape", 0, 2, 1, 0, -1, kBig, 0));
        file = cached<ApdFiles>(new ApdFile("shape.cc", 0x200000000LL));
    }
    // The fixture lets go of its own handles before the cache is cleared, and both happen while
    // the store is still installed.
    void TearDown() override {
        k = Sp<ApdClass>();
        file = Sp<ApdFile>();
        store.pio_tables()->clear_all();
    }
};

TEST_F(Dumps, StructureRecords) {
    golden("class", dumped([&](FILE *f) { k->dump(f); }));
    ApdBaseClass base(1, kBig);
    golden("baseclass", dumped([&](FILE *f) { base.dump(f); }));
    ApdCluster cluster("Group", 1, 16);
    golden("cluster", dumped([&](FILE *f) { cluster.dump(f); }));
    golden("file", dumped([&](FILE *f) { file->dump(f); }));
    ApdFilePosn posn(kBig, 12, 0x200000000LL);
    golden("fileposn", dumped([&](FILE *f) { posn.dump(f); }));
    ApdFIFPosn hit(5, 0x200000000LL, 3, nullptr);
    golden("fifposn", dumped([&](FILE *f) { hit.dump(f); }));
    ApdFunction fn("virtual", "area", "()", 1, 1, 0, 1, 0, 1, kBig, -1, 0x300000001LL, 0);
    golden("function", dumped([&](FILE *f) { fn.dump(f); }));
    // Serves the own_members call further down, so it has to be set before that. Whatever the
    // pattern, the answer is one member in a list that refers to its class by id.
    store.members = [](const char *, long long c, int) {
        auto *m = new ApdMembers(Sp<ApdClass>(c, 15), 1);
        m->initialise(new ApdMember("width", 2, -1, 7), 0);
        return m;
    };
    ApdMember member(nullptr, 0, -1, 8);
    golden("member", dumped([&](FILE *f) { member.dump(f); }));
    golden("members", dumped([&](FILE *f) { k->own_members("*")->dump(f); }));
    ApdModule module("shapes.o", 1, 21);
    golden("module", dumped([&](FILE *f) { module.dump(f); }));
    ApdSource plain(0x200000000LL, "shape.cc", 40, 22);
    golden("source", dumped([&](FILE *f) { plain.dump(f); }));
    ApdSource unnamed(1, nullptr, 1, 23);
    golden("source-unnamed", dumped([&](FILE *f) { unnamed.dump(f); }));
    ApdSymbol sym(new GString("RED"), 0, 2, -1, kBig);
    golden("symbol", dumped([&](FILE *f) { sym.dump(f); }));
    ApdSymbol nameless(nullptr, 2, 3, 4, 24);
    golden("symbol-nameless", dumped([&](FILE *f) { nameless.dump(f); }));
}

TEST_F(Dumps, RunRecords) {
    Sp<ApdThread> thread = cached<ApdThreads>(new ApdThread("def", 0x10101010, 1, 8));
    golden("thread", dumped([&](FILE *f) { thread->dump(f); }));
    // Of the two object handles passed in, one has id 0 and the other an id that no object is
    // cached under.
    Sp<ApdObject> obj = cached<ApdObjects>(new ApdObject(k, "shape", 1, 1, 1, 0, Sp<ApdObject>(0, 11),
                                                         Sp<ApdObject>(kBig, 11), nullptr, nullptr, 0x400000000LL,
                                                         11));
    golden("object", dumped([&](FILE *f) { obj->dump(f); }));
    // cached answers a handle of the pointer's own type. The call therefore goes in as a plain
    // ApdMessage, which is what the collection holds, and as narrows the handle afterwards.
    Sp<ApdCallMessage> call = cached<ApdMessages>(static_cast<ApdMessage *>(new ApdCallMessage(
                                  thread, 2, kBig, obj, obj, Sp<ApdFunction>(1, 13), Sp<ApdReturnMessage>(0, 2),
                                  "shape.area()", nullptr, 0x500000000LL, 1)))
                                  .as<ApdCallMessage>();
    golden("call", dumped([&](FILE *f) { call->dump(f); }));
    ApdReturnMessage ret(thread, 2, call, one_element("int", "area", "42"), 0x500000001LL);
    golden("return", dumped([&](FILE *f) { ret.dump(f); }));
    // An empty collection here and a null one for nodata below: the two ways a message can come
    // without elements.
    ApdReturnMessage empty_ret(thread, 2, call, new VOrdCollect, 3);
    golden("return-empty", dumped([&](FILE *f) { empty_ret.dump(f); }));
    ApdDataMessage data(thread, 1, one_element("char *", "s", "\"hi\""), 4);
    golden("datamessage", dumped([&](FILE *f) { data.dump(f); }));
    ApdDataMessage nodata(thread, 1, nullptr, 5);
    golden("datamessage-empty", dumped([&](FILE *f) { nodata.dump(f); }));
    ApdAdhocMessage adhoc(thread, 0, new GString("checkpoint"), 6);
    golden("adhoc", dumped([&](FILE *f) { adhoc.dump(f); }));
    ApdAdhocMessage silent(thread, 0, nullptr, 7);
    golden("adhoc-empty", dumped([&](FILE *f) { silent.dump(f); }));
    // The element has no value, so this covers the dump of a name and type alone.
    ApdData value(3, one_element("int", "x", nullptr), kBig);
    golden("data", dumped([&](FILE *f) { value.dump(f); }));
    ApdObjectData od(obj, 0, one_element("int", "w", "3"), 9);
    golden("objectdata", dumped([&](FILE *f) { od.dump(f); }));
    ApdReference ref(obj, obj, 1, 10);
    golden("reference", dumped([&](FILE *f) { ref.dump(f); }));
    // The same record is dumped a second time with its texts set. The first dump had to come
    // before these calls, as it shows the unset state.
    ref.set_object("shape");
    ref.set_member("next");
    ref.set_reftype("pointer");
    ref.set_value(new GString("0x1000"));
    golden("reference-described", dumped([&](FILE *f) { ref.dump(f); }));
    // The first line is the thread's reference count at this moment. Records above still hold the
    // thread, so adding or dropping one of them may change the golden number.
    golden("pio", dumped([&](FILE *f) {
        Pio *p = store.pio_tables()->find(0x10101010, 8);
        fprintf(f, "%d\n", p->reference_count());
        // The inner dump goes to a string of its own so that one line can be changed before the
        // text reaches f.
        std::string s = dumped([&](FILE *g) { p->dump(g); });
        // The record's address varies: keep the lines around it.
        auto at = s.find("\tapdthingD = ");
        // The tail starts at the newline itself, so the replaced line keeps its end. The dump has
        // to contain the address line: without it, substr would throw.
        auto end = s.find('\n', at);
        fputs((s.substr(0, at) + "\tapdthingD = ADDRESS ..." + s.substr(end)).c_str(), f);
    }));
}

}  // namespace
