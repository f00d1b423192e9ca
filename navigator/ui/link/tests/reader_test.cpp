// The item reader and every record reader over literal payloads, inline
// and through the transfer file; the payloads requests compose, checked
// against hand-written bytes. No sockets: requests made without an engine
// leave their payload in the message buffer and return their failure value.
#include "linktest.h"

#include <appstate/settings.h>
#include <model/apdclass.h>
#include <model/apdstore.h>
#include <model/apdclust.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmemb.h>
#include <model/apdmod.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdsrc.h>
#include <model/apdsymb.h>
#include <model/apdthrd.h>
#include <model/apelemnt.h>
#include <navbase/gstring.h>
#include <views/vcollect.h>

#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

using namespace linktest;

namespace {

class LinkReader : public testing::Test {
protected:
    LinkReader() : v(0, 0, 2000)
    {
        set_apd_store(&store);
        v.get_client()->createSockets(dir.path().c_str());
    }
    ~LinkReader() override
    {
        forget_received();
        use_longids = 0;
        set_apd_store(nullptr);
    }
    // A writable copy of an inline payload (readers write NULs into it).
    char *inl(const std::string &s)
    {
        buf.assign(s.begin(), s.end());
        buf.push_back(0);
        return buf.data();
    }
    // A payload as a message just read from the engine arrives: its extent
    // (NULs included) bounds the reader, as the client sets it on each read.
    char *received(const std::string &s)
    {
        char *p = inl(s);
        v.get_client()->extent_begin = p;
        v.get_client()->extent_end = p + s.size();
        return p;
    }
    void forget_received() { v.get_client()->extent_begin = v.get_client()->extent_end = nullptr; }
    char *bulk(const std::string &contents)
    {
        writeFile(v.transfer_file(), contents);
        return inl("@" + std::string(v.transfer_file()));
    }
    VOrdCollect *list(VizoInterface::RecordReader r, char *payload) { return v.read_list(r, payload); }
    // A reader over the payload, in place of the one before.
    void readFrom(char *payload) { in.emplace(v.get_client(), payload); }
    template <class T>
    T *at(VOrdCollect *c, int i)
    {
        return dynamic_cast<T *>(c->idAt(i));
    }
    static void drop(VOrdCollect *c)
    {
        c->freeContents();
        delete c;
    }
    InDir dir;
    ApdStore store;   // the record cache that base-class lists enter
    VizoInterface v;
    std::vector<char> buf;
    std::optional<ReplyReader> in;
};

TEST_F(LinkReader, IdFormsInBothModes)
{
    struct Case {
        int longids;
        tid id;
        int base;
        const char *text;
    } cases[] = {
        {0, 0x1234abcd, 16, "1234abcd"},
        {0, 0x1234abcd, 10, "305441741"},
        {1, (0x1cLL << 32) + 0x100, 16, "1c:100"},
        {1, (0x1cLL << 32) + 100, 10, "1c:100"},
        {1, (0xffffffffLL << 32) | 0xffffffffLL, 16, "7fffffff:7fffffff"},
    };
    for (const Case &c : cases) {
        use_longids = c.longids;
        char out[64];
        tidtostr(out, c.id, c.base);
        EXPECT_STREQ(out, c.text) << c.text;
    }
    // Reading: lower half hexadecimal (unpack_long) or decimal (unpack_long_int).
    use_longids = 1;
    readFrom(inl("1c:100;1c:100;"));
    EXPECT_EQ(in->unpack_long(1), (0x1cLL << 32) + 0x100);
    EXPECT_EQ(in->unpack_long_int(2), (0x1cLL << 32) + 100);
    EXPECT_EQ(in->status, 1);
    readFrom(inl("1c100;"));
    EXPECT_EQ(in->unpack_long(3), 0);
    EXPECT_TRUE(dir.faulted("tid separator not found"));
    use_longids = 0;
    readFrom(inl("12g4;"));
    EXPECT_EQ(in->unpack_long(4), 0x12);
    EXPECT_EQ(in->status, 0);
    EXPECT_TRUE(dir.faulted("Given id 12g4 converted to 12 (error at g)"));
}

TEST_F(LinkReader, ItemsAndTheirFaults)
{
    readFrom(inl("42;-7;x;000003;a;b;000000;;9"));
    EXPECT_EQ(in->unpack_int(1), 42);
    EXPECT_EQ(in->unpack_boolean(2), -7);
    EXPECT_TRUE(dir.faulted("Given non boolean -7 converted to -7"));
    EXPECT_EQ(in->status, 1);   // a non-boolean is reported, not cleared
    EXPECT_STREQ(in->unpack_char(3), "x");
    GString *g = in->unpack_length_and_char(4);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->text(), "a;b");
    delete g;
    g = in->unpack_length_and_char(5);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->text(), "");
    delete g;
    EXPECT_EQ(in->unpack_single_int(6), 9);
    EXPECT_EQ(in->status, 1);

    // No ";": the reply ends there.
    readFrom(inl("17"));
    EXPECT_EQ(in->unpack_int(7), 0);
    EXPECT_EQ(in->getitem(), nullptr);
    EXPECT_EQ(in->status, 0);
    EXPECT_TRUE(dir.faulted("Int separator not found"));

    // A counted text longer than what arrived is refused, never read past.
    readFrom(inl("000050;short;"));
    EXPECT_EQ(in->unpack_length_and_char(8), nullptr);
    EXPECT_TRUE(dir.faulted("Char end not found"));

    // skip: a missing separator clears the status and keeps the item.
    readFrom(inl("x;"));
    in->skip('[', 9);
    EXPECT_EQ(in->status, 0);
    EXPECT_STREQ(in->getitem(), "x;");
    EXPECT_TRUE(dir.faulted("Separator '[' not found but got 'x'"));
}

TEST_F(LinkReader, CountedTextsKeepEveryByte)
{
    using namespace std::string_literals;
    // Each text goes out as "%06d;" of its length, the bytes, ";", then an
    // integer that must still read after it.
    const std::string rows[] = {
        "a;b"s, "a\0b"s, "\0"s, ";"s, ";\0;"s, "\0\0;;\0"s, "end\0"s, ""s, std::string(300, '\0') + ";",
    };
    struct Way {
        const char *name;
        bool bulk;
    } ways[] = {{"inline", false}, {"transfer file", true}};
    for (const Way &w : ways)
        for (const std::string &row : rows) {
            char count[16];
            snprintf(count, sizeof count, "%06d;", int(row.size()));
            std::string payload = count + row + ";7;0;";
            SCOPED_TRACE(std::string(w.name) + " row of " + std::to_string(row.size()) + " bytes");

            // The length-keeping form hands over all the bytes.
            readFrom(w.bulk ? bulk(payload) : received(payload));
            std::string text = "stale";
            EXPECT_TRUE(in->unpack_counted_text(1, text));
            EXPECT_EQ(text, row);
            EXPECT_EQ(in->unpack_int(2), 7);
            EXPECT_EQ(in->status, 1);
            in->finished_unpack();

            // The GString form keeps every byte as well (its C string
            // ends at the first NUL), and the items after it still read.
            readFrom(w.bulk ? bulk(payload) : received(payload));
            GString *g = in->unpack_length_and_char(3);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(std::string(static_cast<const char *>(g->data()), size_t(g->bytes())), row);
            EXPECT_EQ(std::string(g->text()), row.substr(0, row.find('\0')));
            delete g;
            EXPECT_EQ(in->unpack_int(4), 7);
            EXPECT_EQ(in->status, 1);
            in->finished_unpack();
        }

    // A NUL-holding text longer than the message is refused, never read past.
    readFrom(received("000009;a\0b;"s));
    std::string text = "stale";
    EXPECT_FALSE(in->unpack_counted_text(5, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(in->status, 0);
    EXPECT_EQ(in->getitem(), nullptr);
    EXPECT_TRUE(dir.faulted("Char end not found"));
    forget_received();
}

TEST_F(LinkReader, TransferFileGrowsAndKeepsEarlierItems)
{
    std::string big(12000, 'q');
    char *p = bulk("first;second;" + big + ";0;");
    readFrom(p);
    ASSERT_EQ(p[0], 'f');
    // The reader keeps one item ahead: reading "second" brings in the
    // 12000-byte item, which grows the buffer 5000 -> 7500 -> 11250 -> 16875.
    char *a = in->unpack_char(1);
    EXPECT_EQ(in->file_capacity(), 5000);
    char *b = in->unpack_char(2);
    EXPECT_EQ(in->file_capacity(), 16875);
    char *c = in->unpack_char(3);
    // Items handed out before the growth still hold their text.
    EXPECT_STREQ(a, "first");
    EXPECT_STREQ(b, "second");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c), big);
    in->resetposn();
    EXPECT_EQ(in->getitem()[0], '0');
    in->finished_unpack();

    // A file that ends in the middle of an item yields no item for it.
    p = bulk("one;tw");
    readFrom(p);
    EXPECT_STREQ(in->unpack_char(4), "one");
    EXPECT_EQ(in->getitem(), nullptr);
    in->finished_unpack();

    // An empty transfer file reads as "nothing to read".
    p = bulk("");
    VOrdCollect *m = list(&VizoInterface::read_modules, p);
    EXPECT_EQ(m->count(), 0);
    drop(m);
    EXPECT_FALSE(dir.faulted("Separator"));
}

TEST_F(LinkReader, OnlyTheAgreedTransferFileIsOpened)
{
    std::string foreign = dir.path() + "/elsewhere";
    writeFile(foreign, "1;secret;1;0;");
    char *p = inl("@" + foreign);
    VOrdCollect *m = list(&VizoInterface::read_modules, p);
    EXPECT_EQ(m->count(), 0);
    drop(m);
    EXPECT_TRUE(dir.faulted("bulk reply names " + foreign + ", not the transfer file"));
}

TEST_F(LinkReader, ModulesFilesAndPositions)
{
    // The third module's included flag is not a number: two modules and
    // one fault line, in the file as inline.
    const std::string modules = "a1;alpha;1;b2;beta;0;c3;gamma;x;d4;delta;1;0;";
    for (bool viaFile : {false, true}) {
        dir.clearFaults();
        VOrdCollect *m = list(&VizoInterface::read_modules, viaFile ? bulk(modules) : inl(modules));
        ASSERT_EQ(m->count(), 2) << viaFile;
        EXPECT_STREQ(at<ApdModule>(m, 0)->name(), "alpha");
        EXPECT_EQ(at<ApdModule>(m, 0)->id(), 0xa1);
        EXPECT_EQ(at<ApdModule>(m, 1)->included(), 0);
        drop(m);
        std::string f = dir.faults();
        EXPECT_NE(f.find("Given int x converted to 0"), std::string::npos);
        EXPECT_EQ(f.find("Given int", f.find("Given int") + 1), std::string::npos) << f;
    }
    // A list that is "0" alone.
    VOrdCollect *e = list(&VizoInterface::read_modules, inl("0;"));
    EXPECT_EQ(e->count(), 0);
    drop(e);

    VOrdCollect *files = list(&VizoInterface::read_full_files, inl("f1;/src/a.cpp;0;"));
    ASSERT_EQ(files->count(), 1);
    EXPECT_STREQ(at<ApdFile>(files, 0)->name(), "/src/a.cpp");
    drop(files);

    ApdFilePosn *p = v.UnpackFilePosn(inl("f1;12;"), -1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id(), 0xf1);   // own id -1: the file's id
    EXPECT_EQ(p->line(), 12);
    delete p;
    p = v.UnpackFilePosn(inl("f1;12;"), 0);
    EXPECT_EQ(p->id(), 0);
    delete p;
    tid a = 0, b = 0;
    p = v.GivenSourceLine(inl("f1;30;aa;bb;"), &a, &b);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->line(), 30);
    EXPECT_EQ(a, 0xaa);
    EXPECT_EQ(b, 0xbb);
    delete p;

    VOrdCollect *hits = list(&VizoInterface::read_fif, bulk("b1;f1;7;000008;int a; b;0;"));
    ASSERT_EQ(hits->count(), 1);
    EXPECT_STREQ(at<ApdFIFPosn>(hits, 0)->strFound(), "int a; b");
    drop(hits);
}

TEST_F(LinkReader, FunctionsClassesHierarchyMembersClusters)
{
    VOrdCollect *f = list(&VizoInterface::read_functions, inl("f1;Shape;area;();0;1;0;1;0;1;c1;e1;0;0;"));
    ASSERT_EQ(f->count(), 1);
    ApdFunction *fn = at<ApdFunction>(f, 0);
    EXPECT_STREQ(fn->name(), "area()");
    EXPECT_EQ(fn->stop_on_exit(), 1);
    EXPECT_EQ(fn->classp().id(), 0xc1);
    drop(f);

    // The pseudo-class's definition "ffffffff" is no definition at all:
    // known to be none, so that it is never asked about.
    VOrdCollect *c = list(&VizoInterface::read_classes, inl("c1;Shape;0;1;e7;0;c2;[Global];0;1;ffffffff;0;0;"));
    ASSERT_EQ(c->count(), 2);
    EXPECT_STREQ(at<ApdClass>(c, 1)->name(), "[Global]");
    EXPECT_EQ(at<ApdClass>(c, 0)->defn_known(), 1);
    EXPECT_EQ(at<ApdClass>(c, 0)->defn().id(), 0xe7);
    EXPECT_EQ(at<ApdClass>(c, 1)->defn_known(), 1);
    EXPECT_NE(at<ApdClass>(c, 1)->defn().type(), APD_FILEPOSN);
    drop(c);

    // Three classes, the second with two bases in reply order, the third
    // with none; the last "]" has no ";" after it.
    char *h = bulk("[c1;Base;0;1;0;0;e1;0;][c2;Mid;0;1;1;0;e2;0;c1;0;c9;2;][c3;Leaf;0;1;2;0;ffffffff;1;]");
    VOrdCollect *hier = v.read_hierarchy(h);
    ASSERT_EQ(hier->count(), 3);
    EXPECT_EQ(at<ApdClass>(hier, 0)->baseclasses(), nullptr);
    ApdBaseClasses *bases = at<ApdClass>(hier, 1)->baseclasses();
    ASSERT_NE(bases, nullptr);
    ASSERT_EQ(bases->count(), 2);
    EXPECT_EQ(bases->element(0).id(), 0xc1);
    EXPECT_EQ(bases->element(1).id(), 0xc9);
    EXPECT_EQ(at<ApdClass>(hier, 2)->level(), 2);
    EXPECT_EQ(at<ApdClass>(hier, 2)->anonymous(), 1);
    EXPECT_EQ(at<ApdClass>(hier, 2)->baseclasses(), nullptr);
    drop(hier);
    hier = v.read_hierarchy(bulk(""));
    EXPECT_EQ(hier->count(), 0);
    drop(hier);

    VOrdCollect *m = list(&VizoInterface::read_members, inl("d1;int width;2;e3;0;"));
    ASSERT_EQ(m->count(), 1);
    EXPECT_STREQ(at<ApdMember>(m, 0)->name(), "int width");
    EXPECT_EQ(at<ApdMember>(m, 0)->protection(), 2);
    drop(m);

    VOrdCollect *cl = list(&VizoInterface::read_clusters, inl("b7;Shapes;1;0;"));
    ASSERT_EQ(cl->count(), 1);
    EXPECT_EQ(at<ApdCluster>(cl, 0)->included(), 1);
    drop(cl);
}

// Protections as the engine numbers them (0 public, 1 protected, 2
// private), each read as written: of data members, and of base classes in
// a hierarchy record.
TEST_F(LinkReader, ProtectionsOfMembersAndBases)
{
    VOrdCollect *m = list(&VizoInterface::read_members,
                          inl("d1;int open;0;e3;d2;int guarded;1;e4;d3;int hidden;2;e5;0;"));
    ASSERT_EQ(m->count(), 3);
    std::vector<std::pair<std::string, int>> members;
    for (int i = 0; i < m->count(); ++i)
        members.emplace_back(at<ApdMember>(m, i)->name(), at<ApdMember>(m, i)->protection());
    EXPECT_EQ(members, (std::vector<std::pair<std::string, int>>{{"int open", 0}, {"int guarded", 1},
                                                                   {"int hidden", 2}}));
    drop(m);

    VOrdCollect *hier =
        v.read_hierarchy(bulk("[c1;A;0;1;0;0;e1;0;][c2;B;0;1;0;0;e2;0;][c3;C;0;1;0;0;e3;0;]"
                              "[c4;D;0;1;1;0;e4;0;c1;0;c2;1;c3;2;]"));
    ASSERT_EQ(hier->count(), 4);
    ApdBaseClasses *bases = at<ApdClass>(hier, 3)->baseclasses();
    ASSERT_NE(bases, nullptr);
    std::vector<std::pair<tid, int>> got;
    for (int i = 0; i < bases->count(); ++i)
        got.emplace_back(bases->element(i).id(), bases->element(i)->protection());
    EXPECT_EQ(got, (std::vector<std::pair<tid, int>>{{0xc1, 0}, {0xc2, 1}, {0xc3, 2}}));
    drop(hier);
}

TEST_F(LinkReader, StopPointsObjectsIdsThreadsSymbols)
{
    VOrdCollect *s = list(&VizoInterface::read_sources, inl("b1;f1;a.cpp;12;000012;x>1;y==\"ab;\";1;0;3;0;"));
    ASSERT_EQ(s->count(), 1);
    ApdSource *sp = at<ApdSource>(s, 0);
    EXPECT_STREQ(sp->condition()->text(), "x>1;y==\"ab;\"");
    EXPECT_EQ(sp->break_count(), 3);
    drop(s);

    // Two objects: the first with "[];[];", the second with two creation
    // children; then a record whose state is damaged, and one after it.
    VOrdCollect *o = v.UnpackObjects(inl("a1;s;c1;1;0;1;0;1;0;1;0;[];[];a2;t;c1;2;0;1;a1;1;0;1;0;[a3;a4;];[];"
                                         "a5;u;c1;3;0;1;0;1;0;1;z;[];[];a6;w;c1;4;0;1;0;1;0;1;0;[];[];0;"),
                                     APD_OBJECT);
    ASSERT_EQ(o->count(), 2);
    EXPECT_EQ(at<ApdObject>(o, 0)->children(0), nullptr);
    EXPECT_EQ(at<ApdObject>(o, 0)->children(1), nullptr);
    ASSERT_NE(at<ApdObject>(o, 1)->children(0), nullptr);
    EXPECT_EQ(at<ApdObject>(o, 1)->children(0)->count(), 2);
    EXPECT_EQ(at<ApdObject>(o, 1)->parent(0).id(), 0xa1);
    EXPECT_EQ(at<ApdObject>(o, 1)->parent(0).type(), APD_OBJECT);
    EXPECT_TRUE(dir.faulted("Given int z converted to 0"));
    drop(o);

    VContainer *ids = v.UnpackIds(inl("1f;2e;0;"));
    ASSERT_EQ(ids->count(), 2);
    EXPECT_STREQ(static_cast<char *>(ids->at(1)), "2e");
    EXPECT_EQ(static_cast<char *>(ids->at(1))[64], ' ');
    delete ids;
    ids = v.UnpackIds(inl(""));
    EXPECT_EQ(ids->count(), 0);
    EXPECT_TRUE(dir.faulted("Tid separator not found"));
    delete ids;
    // Leading items are taken whatever they hold: a query id 0 and its
    // states, up to the closing "0".
    for (auto [text, leading, want] : std::vector<std::tuple<const char *, int, std::vector<std::string>>>{
             {"0;2;4;3;0;", 1, {"0", "2", "4", "3"}},
             {"3c;2;0;", 1, {"3c", "2"}},
             {"0;0;", 1, {"0"}},
             {"0;2;0;", 0, {}},
         }) {
        ids = v.UnpackIds(inl(text), leading);
        std::vector<std::string> got;
        for (int i = 0; i < ids->count(); ++i)
            got.push_back(static_cast<char *>(ids->at(i)));
        EXPECT_EQ(got, want) << text << " leading " << leading;
        delete ids;
    }

    // Threads: the default thread is "def"; the list is read from the buffer.
    v.set_buffer("10101010;1;2a;0;0;");
    VOrdCollect *t = v.UnpackThreads(APD_THREAD);
    ASSERT_EQ(t->count(), 2);
    EXPECT_STREQ(at<ApdThread>(t, 0)->name(), "def");
    EXPECT_STREQ(at<ApdThread>(t, 1)->name(), "2a");
    EXPECT_EQ(at<ApdThread>(t, 1)->included(), 0);
    drop(t);

    v.set_buffer("@");
    strcpy(v.get_buffer() + 1, v.transfer_file());
    writeFile(v.transfer_file(), "51;000005;RED;X;e1;0;");
    VOrdCollect *sy = v.UnpackSymbols(0, 3);
    ASSERT_EQ(sy->count(), 1);
    EXPECT_EQ(at<ApdSymbol>(sy, 0)->for_type(), 3);
    drop(sy);

    // String lists: empty items skipped; the joined form sized exactly.
    v.set_buffer("ab;;cde;fghi;0;");
    int count = 0;
    char *joined = v.UnpackStrings(";", &count);
    EXPECT_STREQ(joined, "ab;cde;fghi;");
    EXPECT_EQ(count, 3);
    free(joined);
}

TEST_F(LinkReader, MessagesOfEveryKind)
{
    const std::string call = "5a;6b;f1;draw;2a;3;101;102;0;";
    VOrdCollect *m = v.UnpackMessages(inl("msg;" + call + "ret;101;2a;3;102;0;vizoout;103;1;2a;000002;hi;"
                                          "expanded_data;104;0;2a;1;0;int;x;000001;5;0;0;"),
                                      0);
    ASSERT_EQ(m->count(), 4);
    EXPECT_NE(at<ApdCallMessage>(m, 0), nullptr);
    EXPECT_NE(at<ApdReturnMessage>(m, 1), nullptr);
    EXPECT_NE(at<ApdAdhocMessage>(m, 2), nullptr);
    ApdDataMessage *d = at<ApdDataMessage>(m, 3);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->elements()->count(), 1);
    drop(m);
    // The same call with live and replay kinds: handle types follow.
    for (long k : {long(APD_CALL), long(APD_REPLAY_CALL)}) {
        VOrdCollect *c = v.UnpackCallMessages(inl(call + "0;"), k);
        ASSERT_EQ(c->count(), 1);
        ApdCallMessage *cm = at<ApdCallMessage>(c, 0);
        EXPECT_EQ(cm->thread().type(), k == APD_CALL ? APD_THREAD : APD_REPLAY_THREAD);
        EXPECT_EQ(cm->sender().type(), k == APD_CALL ? APD_OBJECT : APD_REPLAY_OBJECT);
        EXPECT_EQ(cm->ret().type(), k == APD_CALL ? APD_RETURN : APD_REPLAY_RETURN);
        EXPECT_EQ(cm->ret().id(), 102);
        drop(c);
    }
    // A stack list carries the stack id first and no return id.
    VOrdCollect *st = v.UnpackCallMessages(inl("5e;5a;6b;f1;draw;2a;3;101;0;0;"), APD_STACK_CALL);
    ASSERT_EQ(st->count(), 1);
    EXPECT_EQ(at<ApdCallMessage>(st, 0)->stackid(), 0x5e);
    drop(st);
    EXPECT_EQ(v.GivenDeleteMessage(inl("77;")), 77);
}

TEST_F(LinkReader, SignalsHiddenItemsWizardClusters)
{
    ApplicationSignals *s = v.UnpackSignals(inl("3;SIGINT;1;1;0;SIGSEGV;1;0;x;SIGHUP;0;0;1;0;"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count(), 3);
    ASSERT_NE(s->signal(0), nullptr);
    EXPECT_STREQ(s->signal(0)->nameD, "SIGINT");
    EXPECT_EQ(s->signal(1), nullptr);   // damaged and every later record dropped
    EXPECT_EQ(s->signal(2), nullptr);
    delete s;
    // Hidden lists end at the empty rest of the payload; an empty payload
    // (nothing hidden, as the engine answers then) is an empty list. Neither
    // is a fault.
    HiddenObjects *h = v.UnpackHiddenObjects(inl("Cls;obj;2;1;"), 1);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->count(), 1);
    EXPECT_STREQ(h->at(0)->object_nameD, "obj");
    EXPECT_EQ(h->at(0)->branchD, 1);
    delete h;
    EXPECT_EQ(v.UnpackHiddenClasses(inl("0;"), 0), nullptr);
    EXPECT_EQ(v.UnpackHiddenClasses(inl(""), 0), nullptr);
    EXPECT_EQ(v.UnpackHiddenObjects(inl(""), 2), nullptr);
    HiddenClasses *hc = v.UnpackHiddenClasses(inl("A;B;"), 1);
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(hc->count(), 2);
    delete hc;
    EXPECT_FALSE(dir.faulted("separator not found")) << dir.faults();

    WizMessage *w = v.GivenWizardMessage(inl("9a;000004;rule;000003;a;b;000000;;"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ruleD, 0x9a);
    EXPECT_STREQ(w->firstD->text(), "a;b");
    EXPECT_EQ(v.get_client()->held, 1);
    delete w;
    v.get_client()->held = 0;
    EXPECT_EQ(v.GivenWizardMessage(inl("0;")), nullptr);
    EXPECT_EQ(v.get_client()->held, 0);

    int kind = -1;
    char *rest = v.ExcludeWhat(inl("1;c1;c2;0;"), &kind);
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(rest, "c1;c2;0;");
    // The rest is handed back inside the payload; through the transfer
    // file there is none to hand back, and it is said so.
    kind = -1;
    EXPECT_EQ(v.ExcludeWhat(bulk("1;c1;c2;0;"), &kind), nullptr);
    EXPECT_EQ(kind, -1);
    EXPECT_TRUE(dir.faulted("exclusion through the transfer file not read"));
}

// Loading a program, the modules it ignores and the signal settings:
// payloads against hand-written bytes; and a transfer file that cannot be
// made stops a search over files before anything is sent.
TEST_F(LinkReader, LoadIgnoreSignalsAndAFailedTransferFile)
{
    EXPECT_EQ(v.LoadExe("prog", nullptr, "1234", nullptr), 0);   // no engine: failure value
    EXPECT_STREQ(v.get_message(), "load_attach");
    EXPECT_EQ(payloadOf(v), "prog;1234");
    VOrdCollect args;
    args.add(new VString("-a"));
    args.add(new VString("b c"));
    v.LoadExe("prog", nullptr, nullptr, &args);
    EXPECT_STREQ(v.get_message(), "load");
    EXPECT_EQ(payloadOf(v), "prog -a b c ");
    v.LoadExe("prog", "core.1", nullptr, nullptr);
    EXPECT_STREQ(v.get_message(), "load_core");
    EXPECT_EQ(payloadOf(v), "core.1 prog ");

    // Library modules ("lib@module") are ignored by their own request.
    VOrdCollect mods;
    mods.add(new VString("libc@printf.o"));
    EXPECT_EQ(v.IgnoreExeModules("prog", &mods), 1);
    EXPECT_STREQ(v.get_message(), "load_core");   // nothing composed
    mods.add(new VString("main.o"));
    EXPECT_EQ(v.IgnoreExeModules("prog", &mods), 0);
    EXPECT_STREQ(v.get_message(), "ignore_modules");
    EXPECT_EQ(payloadOf(v), "prog;main.o;");
    args.freeContents();
    mods.freeContents();

    ApplicationSignals none(0);
    v.SetSignals(&none);
    EXPECT_STREQ(v.get_message(), "set_signals");
    EXPECT_EQ(payloadOf(v), "");

    // The transfer file's path is taken by a directory: 10 files' ids
    // (33 bytes each) cannot be written, nothing is sent.
    std::string path = v.transfer_file();
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ApdFiles files(10);
    for (int i = 0; i < 10; ++i)
        files.set(Sp<ApdFile>(0x10 + i, APD_FILE), i);
    v.set_buffer("untouched");
    VOrdCollect *hits = v.FetchGrepFiles("x", &files);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->count(), 0);
    delete hits;
    EXPECT_TRUE(dir.faulted("cannot write 330 bytes to " + path)) << dir.faults();
    EXPECT_STREQ(v.get_message(), "set_signals");   // no request composed
    EXPECT_EQ(payloadOf(v), "untouched");
    rmdir(path.c_str());
}

// Payloads as the requests compose them, against hand-written bytes.
TEST_F(LinkReader, RequestPayloads)
{
    // A stop point whose 12-byte condition holds ";": counted, sent whole.
    GString *cond = new GString("x>1;y==\"ab;\"");
    ApdSource src(0x1f, "a.cpp", 12, cond, 1, 0, 3, nullptr, 0x77);
    EXPECT_EQ(v.SourceBreakPoint(&src, 1), nullptr);   // no engine: failure value
    EXPECT_STREQ(v.get_message(), "set_sl_bp");
    EXPECT_EQ(payloadOf(v), "1f;12;1;000012;x>1;y==\"ab;\";1;0;3;");
    ApdSource empty(0x1f, "a.cpp", 12, 0x78);
    v.SourceBreakPoint(&empty, 0);
    EXPECT_EQ(payloadOf(v), "1f;12;0;000000;;1;0;1;");

    GString name("Loop"), second(""), third("x;y");
    v.FilterWizardInit(&name, &second, &third, 1, 0, 5, 10);
    EXPECT_STREQ(v.get_message(), "wiz_init");
    EXPECT_EQ(payloadOf(v), "000004;Loop;1;0;000000;;000003;x;y;5;10;");

    ApplicationConfig config;
    v.SetConfig(&config);
    EXPECT_STREQ(v.get_message(), "configure");
    EXPECT_EQ(payloadOf(v), "[HiddenArguments,off,StringArgExpand,off,AggrExpand,off,BaseExpand,off,ExOAG,on,"
                            "ExOB,on,ExFC,off,ExFD,off,ExFM,off,ExFG,off,ExOH,off,ExOA,off,ExOS,off,ExOT,off,"
                            "ObjectPtrValidation,off,BreakOnInvalid,off,BreakOnDWC,off,BreakOnDWA,off,SO_ASI,off,"
                            "SO_SIX,on,SO_ANI,on,LRef,on,MovRefOnDel,on,RefLevel,1,ShowStructs,on]");

    v.HideObject(0, "obj", "Cls", 2, 1);
    EXPECT_EQ(payloadOf(v), "reference_view;Cls;obj;2;1;");
    v.HideObject(7, "obj", "Cls", 2, 1);
    EXPECT_EQ(payloadOf(v), "Cls;obj;2;1;");
    EXPECT_TRUE(dir.faulted("Invalid view for hide object"));

    int found = 5, second_n = 5;
    EXPECT_EQ(v.MsgViewFind(0xab, 1, 5, "abc", 1, 0, 1, 1, 1, &found, &second_n), 0);
    EXPECT_EQ(payloadOf(v), "ab;1;5;3;abc;1;0;1;1;1;");
    EXPECT_EQ(found, 0);

    v.KS_Parsing(1, 0, 1, "4", 0);
    EXPECT_EQ(payloadOf(v), "1;0;1;4;0;");
    char *none[] = {nullptr};
    v.KS_IncludePaths(none);
    EXPECT_EQ(payloadOf(v), ";");
    char *xs[] = {const_cast<char *>("c"), const_cast<char *>("cc"), nullptr};
    v.KS_CLinkageExtentions(0, xs);
    EXPECT_EQ(payloadOf(v), ";");
    delete v.FetchModules("a;b");
    EXPECT_EQ(payloadOf(v), "3;a;b;");
    delete v.FetchSymbols(Sp<ApdFile>(0x12, APD_FILE), 2, "*");
    EXPECT_EQ(payloadOf(v), "12;2;1;*;");
    EXPECT_EQ(v.MsgViewQueryCreate("level;==;all;"), 0);
    EXPECT_EQ(payloadOf(v), "level;==;all;;");
    VOrdCollect threads;
    threads.add(new ApdThread("main", 1, 1, APD_THREAD));
    threads.add(new ApdThread("worker", 2, 1, APD_THREAD));
    v.IncludeExcludeThreads(&threads, 1);
    EXPECT_EQ(payloadOf(v), "main;worker;0");
    threads.freeContents();

    char *q = VizoInterface::BuildQueryLevelEquals(0);
    EXPECT_STREQ(q, "level;==;all;");
    free(q);
    q = VizoInterface::BuildQueryCollapse(12, 0);
    EXPECT_STREQ(q, "collapse;12;0;");
    free(q);
    q = VizoInterface::BuildQueryThreads(nullptr);
    EXPECT_STREQ(q, "thread;==;all;");
    free(q);

    EXPECT_EQ(v.run(0, 5), 0);
    EXPECT_TRUE(dir.faulted("invalid run message 5"));
}

}  // namespace
