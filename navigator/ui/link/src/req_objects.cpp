// Requests on objects and references, id lists, threads, symbols, source
// lookups, data views, messages and stacks.
#include "link/vizo.h"
#include "request.h"

#include <appstate/appstate.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apddata.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmod.h>
#include <model/apdmsg.h>
#include <model/apdobj.h>
#include <model/apdref.h>
#include <model/apdsymb.h>
#include <model/apdthrd.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <views/vcollect.h>
#include <views/vstring.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using linkreq::only_one;
using linkreq::Payload;

namespace {

// Makes the handle array for one id list of an object record, in the list's order. An empty list
// gives null, not an array of length zero, and the null goes on to the ApdObject constructor.
ApdObjects *object_handles(const std::vector<tid> &ids, long type)
{
    if (ids.empty())
        return nullptr;
    ApdObjects *o = new ApdObjects(int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        o->set(Sp<ApdObject>(ids[i], type), int(i));
    return o;
}
}  // namespace

// ---------------------------------------------------------------- objects and ids

VOrdCollect *VizoInterface::UnpackObjects(char *payload, long type)
{
    // Each turn of the loop reads one object record in the fixed order below. The caller's type
    // goes on the new object and on the handles to its parents and children, so objects unpacked
    // for a replay lead to other replay objects.
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, payload);
    while (in.more()) {
        tid id = in.unpack_long(__LINE__);
        char *n = in.unpack_char(__LINE__);
        std::string name = n ? n : "";
        // A null name is kept apart from an empty one: the constructor gets null for the first and
        // "" for the second.
        bool has_name = n != nullptr;
        tid cls = in.unpack_long(__LINE__);
        int instance = in.unpack_int(__LINE__);
        int memory = in.unpack_int(__LINE__);
        int constructor = in.unpack_int(__LINE__);
        tid cparent = in.unpack_long(__LINE__);
        // The value is not kept, here or after rparent, but it has to be read, or the next unpack
        // call would take the wrong field.
        in.unpack_int(__LINE__);
        tid rparent = in.unpack_long(__LINE__);
        in.unpack_int(__LINE__);
        int state = in.unpack_int(__LINE__);
        std::vector<tid> lists[2];
        // The lists stand in the record as [...];[...]; with lists[0] first. Pass 0 skips the
        // opening bracket and gathers ids up to ']' without consuming it. Pass 1 therefore skips
        // that ']' and the ';' before it opens its own list. The second closing "];" is left for
        // the skips after the object is built.
        for (int l = 0; l < 2; ++l) {
            if (l == 1) {
                in.skip(']', __LINE__);
                in.skip(';', __LINE__);
            }
            in.skip('[', __LINE__);
            while (in.getitem() && in.getitem()[0] != ']') {
                tid child = in.unpack_long(__LINE__);
                lists[l].push_back(child);
            }
        }
        // The arrays are made only while the status is good, since a faulty record gets no
        // ApdObject to hand them to.
        ApdObjects *creation = in.status == 1 ? object_handles(lists[0], type) : nullptr;
        ApdObjects *reference = in.status == 1 ? object_handles(lists[1], type) : nullptr;
        if (in.status == 1)
            c->add(new ApdObject(Sp<ApdClass>(cls, APD_CLASS), has_name ? name.c_str() : nullptr, instance, memory,
                                 constructor, state, Sp<ApdObject>(cparent, type), Sp<ApdObject>(rparent, type),
                                 creation, reference, id, type));
        in.skip(']', __LINE__);
        in.skip(';', __LINE__);
        in.resetposn();
    }
    return c;
}

// Gathers ids as text in slots of 65 bytes, the size callers also give the empty container they
// return after a failed request. The end test looks at the first character alone, so an item that
// merely begins with '0' ends the list too. For the items 0, 5, 0 a leading of 1 yields the ids 0
// and 5, while a leading of 0 yields nothing.
VContainer *VizoInterface::UnpackIds(char *payload, int leading)
{
    VContainer *c = new VContainer(65);
    ReplyReader in(client, payload);
    // The list ends at an item "0"; the first `leading` items are read
    // whatever they hold (a query's id is 0 for the view of all threads).
    for (int n = 0; in.getitem() && (n < leading || in.getitem()[0] != '0'); ++n) {
        tid id = in.unpack_long(__LINE__);
        if (in.status == 1) {
            char slot[65];
            memset(slot, ' ', sizeof slot);
            // This n is the length of the text. It hides the loop's n, which goes on counting the
            // items read.
            int n = tidtostr(slot, id, 16);
            slot[n] = 0;
            c->add(slot);
        }
        in.resetposn();
    }
    return c;
}

// A record holds the reference's own id and the id of the object at the other end. The object
// asked about is not in the reply, so the caller passes it in, together with the direction.
VOrdCollect *VizoInterface::UnpackReferences(char *payload, tid object, int from)
{
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, payload);
    while (in.more()) {
        tid ref = in.unpack_long(__LINE__);
        tid other = in.unpack_long(__LINE__);
        if (in.status == 1)
            c->add(new ApdReference(Sp<ApdObject>(object, APD_OBJECT), Sp<ApdObject>(other, APD_OBJECT), from, ref));
        in.resetposn();
    }
    return c;
}

// The reply has the same layout as a list of objects, so it is unpacked as one and only_one takes
// the object out.
ApdObject *VizoInterface::FetchObject(tid id)
{
    if (!request("get_object", "object_is", nullptr, Payload().id(id).s))
        return nullptr;
    return only_one<ApdObject>(UnpackObjects(get_buffer(), APD_OBJECT), "objects");
}

// The payload carries 0 in the place where the class overload sends its class id. A failed request
// gives an empty list, not null.
VOrdCollect *VizoInterface::FetchObjects()
{
    if (!request("list_objects", "object_list", nullptr, Payload().id(0).s))
        return new VOrdCollect;
    return UnpackObjects(get_buffer(), APD_OBJECT);
}

VOrdCollect *VizoInterface::FetchObjects(Sp<ApdClass> cls)
{
    tid id = cls->id();
    if (!request("list_objects", "object_list", nullptr, Payload().id(id).s))
        return new VOrdCollect;
    return UnpackObjects(get_buffer(), APD_OBJECT);
}

// The reply that confirms the start of the replay also carries its objects, so no second request
// is needed.
VOrdCollect *VizoInterface::FetchReplayObjects(int first, int last)
{
    if (!request("replay_start", "replay_started", nullptr, Payload().num(first).num(last).s))
        return new VOrdCollect;
    return UnpackObjects(get_buffer(), APD_REPLAY_OBJECT);
}

VOrdCollect *VizoInterface::GivenObjects(char *payload, long type)
{
    return UnpackObjects(payload, type);
}

tid VizoInterface::GivenId(char *payload)
{
    ReplyReader in(client, payload);
    tid id = in.unpack_long(__LINE__);
    return id;
}

VContainer *VizoInterface::GivenIds(char *payload)
{
    return UnpackIds(payload);
}

VOrdCollect *VizoInterface::FetchReferences(Sp<ApdObject> object, int from)
{
    tid id = object->id();
    if (!request(from ? "object_refs_from" : "object_refs_to", from ? "object_refs_from_are" : "object_refs_to_are",
                 nullptr, Payload().id(id).s))
        return new VOrdCollect;
    return UnpackReferences(get_buffer(), id, from);
}

// Fills in an existing reference. Nothing is set until the whole reply has been read with a good
// status, so a faulty reply leaves the reference as it was and returns 0.
int VizoInterface::WhatIsReference(Sp<ApdReference> ref)
{
    ApdReference *r = ref.operator->();
    if (!r || !request("what_is_ref", "ref_is", nullptr, Payload().id(r->id()).s))
        return 0;
    ReplyReader in(client, get_buffer());
    char *o = in.unpack_char(__LINE__);
    std::string object = o ? o : "";
    char *t = in.unpack_char(__LINE__);
    std::string type = t ? t : "";
    char *m = in.unpack_char(__LINE__);
    std::string member = m ? m : "";
    GString *value = in.unpack_length_and_char(__LINE__);
    if (in.status != 1) {
        // The value is a heap string that no record has taken over yet, so this exit has to delete
        // it.
        delete value;
        return 0;
    }
    r->set_object(object.c_str());
    r->set_reftype(type.c_str());
    r->set_member(member.c_str());
    r->set_value(value);
    return 1;
}

// ---------------------------------------------------------------- threads, symbols, lookups

VOrdCollect *VizoInterface::UnpackThreads(long type)
{
    // The reply holds only an id and an included flag for each thread; the name is made here from
    // the id.
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, get_buffer());
    while (in.more()) {
        tid id = in.unpack_long(__LINE__);
        int included = in.unpack_int(__LINE__);
        if (in.status == 1) {
            char name[64];
            thread_name(name, id);
            ApdThread *t = new ApdThread(name, id, 0, type);
            t->set_included(included);
            c->add(t);
        }
        in.resetposn();
    }
    return c;
}

ApdThread *VizoInterface::FetchCurrentThread()
{
    if (!request("current_thread", "current_thread_is", nullptr, ""))
        return nullptr;
    return only_one<ApdThread>(UnpackThreads(APD_THREAD), "threads");
}

VOrdCollect *VizoInterface::FetchThreads()
{
    if (!request("list_threads", "threads_list", nullptr, ""))
        return new VOrdCollect;
    return UnpackThreads(APD_THREAD);
}

VOrdCollect *VizoInterface::FetchReplayThreads()
{
    if (!request("replay_list_threads", "replay_threads_list", nullptr, ""))
        return new VOrdCollect;
    return UnpackThreads(APD_REPLAY_THREAD);
}

// The symbol kind and scope are not in the records. They come from the request and are stamped on
// each symbol. The name string goes to the symbol of a good record and is deleted for a faulty
// one.
VOrdCollect *VizoInterface::UnpackSymbols(int kind_of_symbol, int scope)
{
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, get_buffer());
    while (in.more()) {
        tid id = in.unpack_long(__LINE__);
        GString *name = in.unpack_length_and_char(__LINE__);
        tid posn = in.unpack_long(__LINE__);
        if (in.status == 1)
            c->add(new ApdSymbol(name, kind_of_symbol, scope, posn, id));
        else
            delete name;
        in.resetposn();
    }
    return c;
}

// Serves the three FetchSymbols overloads, whose scope kinds are 0 for a class, 2 for a module and
// 3 for a file. req must start with a four-character prefix, since that much is cut off to form
// the reply name: "get_file_symbols" becomes "file_symbols_are".
VOrdCollect *VizoInterface::symbols(const char *req, tid scope, int scope_kind, int kind_of_symbol,
                                    const char *pattern)
{
    std::string reply = std::string(req + 4) + "_are";   // "get_x_symbols" answers "x_symbols_are"
    if (!request(req, reply.c_str(), nullptr, Payload().id(scope).num(kind_of_symbol).pattern(pattern).s))
        return new VOrdCollect;
    return UnpackSymbols(kind_of_symbol, scope_kind);
}

VOrdCollect *VizoInterface::FetchSymbols(Sp<ApdClass> scope, int k, const char *pattern)
{
    return symbols("get_class_symbols", scope.id(), 0, k, pattern);
}

VOrdCollect *VizoInterface::FetchSymbols(Sp<ApdModule> scope, int k, const char *pattern)
{
    return symbols("get_module_symbols", scope.id(), 2, k, pattern);
}

VOrdCollect *VizoInterface::FetchSymbols(Sp<ApdFile> scope, int k, const char *pattern)
{
    return symbols("get_file_symbols", scope.id(), 3, k, pattern);
}

// The result points into the message buffer and is not a copy. The next request writes its payload
// there, so a caller that wants to keep the name has to copy it first.
char *VizoInterface::FetchFullFileName(Sp<ApdFile> file)
{
    if (!request("file_full_name", "file_full_name_is", nullptr, Payload().id(file->id()).s))
        return nullptr;
    return get_buffer();
}

// A failed request returns 0, as does a reply of 0, so the caller cannot tell the two apart.
int VizoInterface::FetchSourceLineHasCode(tid file, int line)
{
    if (!request("source_line_code", "source_line_has_code", nullptr, Payload().id(file).num(line).s))
        return 0;
    ReplyReader in(client, get_buffer());
    int n = in.unpack_single_int(__LINE__);
    return n;
}

tid VizoInterface::FetchFunctionSourceLine(tid file, int line)
{
    if (!request("sourceline_function", "sourceline_function_is", nullptr, Payload().id(file).num(line).s))
        return 0;
    ReplyReader in(client, get_buffer());
    tid id = in.unpack_single_long(__LINE__);
    return id;
}

// The stack id is sent even when it is 0, whereas FetchAutoData gives up in that case. The
// position takes the call's id as its own and the file and line from the reply.
ApdFilePosn *VizoInterface::FetchActiveMethod(Sp<ApdCallMessage> call)
{
    tid stack = ApplBase ? ApplBase->onstack(call) : 0;
    tid callid = call->id();
    if (!request("find_active_method", "found_method", nullptr, Payload().id(stack).s))
        return nullptr;
    ReplyReader in(client, get_buffer());
    tid file = in.unpack_long(__LINE__);
    in.unpack_char(__LINE__);
    int line = in.unpack_int(__LINE__);
    return new ApdFilePosn(callid, line, file);
}

// Empty strings are left out of both the list and the total, and the total leaves out terminators:
// "ab", "" and "cde" give two entries and a total of 5. A null total is allowed.
VOrdCollect *VizoInterface::UnpackStrings(int *total)
{
    if (total)
        *total = 0;
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, get_buffer());
    while (in.more()) {
        char *t = in.unpack_char(__LINE__);
        if (in.status == 1 && t && *t) {
            c->add(new VString(t));
            if (total)
                *total += int(strlen(t));
        }
        in.resetposn();
    }
    return c;
}

// Joins the strings into one malloc'd block, which the caller must release with free. The
// separator follows each string, the last included. For "ab" and "cde" with the separator "," the
// block takes 5 + 2 * 1 + 1 = 8 bytes and holds "ab,cde," and its terminator. With no strings the
// result is "".
char *VizoInterface::UnpackStrings(const char *separator, int *count)
{
    int total = 0;
    VOrdCollect *c = UnpackStrings(&total);
    size_t sep = separator ? strlen(separator) : 0;
    if (count)
        *count = c->count();
    char *out = static_cast<char *>(malloc(size_t(total) + size_t(c->count()) * sep + 1));
    char *p = out;
    for (int i = 0; i < c->count(); ++i) {
        const char *t = static_cast<VString *>(c->idAt(i))->gets();
        size_t n = strlen(t);
        memcpy(p, t, n);
        p += n;
        // For a null separator sep is 0, and "" gives memcpy a valid pointer even though no bytes
        // are copied.
        memcpy(p, separator ? separator : "", sep);
        p += sep;
    }
    *p = 0;
    c->freeContents();
    delete c;
    return out;
}

// ---------------------------------------------------------------- data views

// The reply's view id, then its elements with leading numbers.
VOrdCollect *VizoInterface::data_reply(int record_kind, void *subject, bool object)
{
    // subject must point to an Sp<ApdObject> when object is true and to an Sp<ApdCallMessage>
    // otherwise. The void pointer hides this from the compiler, so a wrong flag would read the
    // handle as the wrong type. The returned list holds a single record, which carries the view id
    // and the elements.
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, get_buffer());
    tid view = in.unpack_long(__LINE__);
    VOrdCollect *elements = in.unpack_data_elements(1, __LINE__);
    if (object)
        c->add(new ApdObjectData(*static_cast<Sp<ApdObject> *>(subject), record_kind, elements, view));
    else
        c->add(new ApdAutoData(*static_cast<Sp<ApdCallMessage> *>(subject), record_kind, elements, view));
    return c;
}

// report decides how an engine error is met. When it is zero, "error" is named as an alternative
// reply; request can then succeed with that reply, which is why got_alternative is tested as well.
// A call that is not on the stack gives null with no request sent.
VOrdCollect *VizoInterface::FetchEvaluatedExpression(Sp<ApdCallMessage> call, GString *expression, int report)
{
    tid stack = ApplBase ? ApplBase->onstack(call) : 0;
    if (stack == 0)
        return nullptr;
    // The expression goes out with its byte count, so a zero byte inside it does not cut it short.
    // A null expression is sent as a count of 0.
    const char *bytes = expression ? static_cast<const char *>(expression->data()) : "";
    int n = expression ? expression->bytes() : 0;
    Payload p;
    p.id(stack).counted(bytes, size_t(n)).raw(";");
    if (!request("evaluate", "evaluated", report ? nullptr : "error", p.s, true) || client->got_alternative)
        return nullptr;
    return data_reply(3, &call, false);
}

// Null means that the call is not on the stack; an empty list means that the request failed.
VOrdCollect *VizoInterface::FetchAutoData(Sp<ApdCallMessage> call)
{
    tid stack = ApplBase ? ApplBase->onstack(call) : 0;
    if (stack == 0)
        return nullptr;
    if (!request("list_autos", "autos_list", nullptr, Payload().id(stack).s))
        return new VOrdCollect;
    return data_reply(1, &call, false);
}

// Shared by the two overloads that expand one item by id. The record kind follows the subject: 0
// for an object, 3 for a call.
VOrdCollect *VizoInterface::expand(void *subject, bool object, tid id, int k, const char *name, const char *cast)
{
    if (!request("expand", "expanded_data", nullptr, Payload().num(k).id(id).text(name).text(cast).s))
        return new VOrdCollect;
    return data_reply(object ? 0 : 3, subject, object);
}

VOrdCollect *VizoInterface::FetchAutoData(Sp<ApdCallMessage> call, tid id, int k, const char *name, const char *cast)
{
    tid stack = ApplBase ? ApplBase->onstack(call) : 0;
    if (stack == 0)
        return nullptr;
    return expand(&call, false, id, k, name, cast);
}

// The global object is not expanded by id but has a request of its own, with no payload. Both
// replies are read by data_reply with record kind 0.
VOrdCollect *VizoInterface::FetchObjectData(Sp<ApdObject> object)
{
    if (ApplBase && ApplBase->is_global_object_id(object)) {
        if (!request("list_globals", "globals_list", nullptr, ""))
            return new VOrdCollect;
        return data_reply(0, &object, true);
    }
    ApdObject *o = object.operator->();
    // The handle may yield no record. The name is then sent empty and the id is taken from the
    // handle itself, so the request can still be made.
    std::string name = o && o->name() ? o->name() : "";
    tid id = o ? o->id() : object.id();
    if (!request("expand", "expanded_data", nullptr, Payload().num(2).id(id).text(name.c_str()).text("").s))
        return new VOrdCollect;
    return data_reply(0, &object, true);
}

VOrdCollect *VizoInterface::FetchObjectData(Sp<ApdObject> object, tid id, int k, const char *name, const char *cast)
{
    return expand(&object, true, id, k, name, cast);
}

void VizoInterface::ExpandQueryResponse(tid expansion, int first, int last)
{
    request("expand_query_response", "expanded_data", nullptr, Payload().id(expansion).num(first).num(last).s);
}

void VizoInterface::FreeData(tid view)
{
    request("free_dataview", "dataview_free", nullptr, Payload().id(view).s);
}

// Returns the bare elements, without the record that data_reply puts round them. The view id leads
// the reply and has to be read past. A failed request gives null.
VOrdCollect *VizoInterface::UpdateData(tid view)
{
    if (!request("update_dataview", "dataview_updated", nullptr, Payload().id(view).s))
        return nullptr;
    ReplyReader in(client, get_buffer());
    in.unpack_long(__LINE__);
    return in.unpack_data_elements(1, __LINE__);
}

// The call serves only as a test: once it has left the stack, the view is not refreshed and null
// is returned.
VOrdCollect *VizoInterface::UpdateData(tid view, Sp<ApdCallMessage> call)
{
    if (!ApplBase || ApplBase->onstack(call) == 0)
        return nullptr;
    return UpdateData(view);
}

tid VizoInterface::FetchDataXRef(tid view, const char *name)
{
    if (!request("find_data_xref", "data_xref", nullptr, Payload().id(view).text(name).s))
        return 0;
    ReplyReader in(client, get_buffer());
    tid id = in.unpack_long(__LINE__);
    return id;
}

GString *VizoInterface::FetchReplaceValue(int k, tid view, const char *name, GString *value)
{
    char *text = value ? value->chstr() : nullptr;
    int n = value ? value->gstrlen() : 0;
    Payload p;
    p.num(k).id(view).text(name).counted(text ? text : "", size_t(n)).raw(";");
    // chstr gave an array that this method has to delete. The payload holds its own copy of the
    // text by now.
    delete[] text;
    if (!request("replace_value", "value_replaced", nullptr, p.s, true))
        return nullptr;
    ReplyReader in(client, get_buffer());
    GString *g = in.unpack_length_and_char(__LINE__);
    return g;
}

// ---------------------------------------------------------------- messages and stacks

namespace {
// The kinds for the handles inside a message, live or replay. The two functions below fill the
// fields by position, so their order cannot change on its own. Functions have no entry because
// their handles are APD_FUNCTION in both cases.
struct Types {
    long thread, object, call, ret;
};
Types live_types()
{
    return {APD_THREAD, APD_OBJECT, APD_CALL, APD_RETURN};
}
Types replay_types()
{
    return {APD_REPLAY_THREAD, APD_REPLAY_OBJECT, APD_REPLAY_CALL, APD_REPLAY_RETURN};
}
}  // namespace

namespace {
// A call: [stack id], sender, receiver, function, name, thread, depth, id,
// [return id], arguments. A stack list carries the stack id and no return
// id. Null, the arguments dropped, once the reply is faulty.
VObject *read_call_record(ReplyReader &in, const Types &t, bool stack_list, long type)
{
    // Each field is read in a statement of its own. C++ leaves the order of constructor arguments
    // open, so unpack calls written there could take each other's fields.
    tid stack = stack_list ? in.unpack_long(__LINE__) : 0;
    tid sender = in.unpack_long(__LINE__);
    tid receiver = in.unpack_long(__LINE__);
    tid function = in.unpack_long(__LINE__);
    char *n = in.unpack_char(__LINE__);
    std::string name = n ? n : "";
    tid thread = in.unpack_long(__LINE__);
    int depth = in.unpack_int(__LINE__);
    tid id = in.unpack_long_int(__LINE__);
    tid ret = stack_list ? 0 : in.unpack_long_int(__LINE__);
    VOrdCollect *args = in.unpack_data_elements(0, __LINE__);
    if (in.status != 1) {
        args->freeContents();
        delete args;
        return nullptr;
    }
    return new ApdCallMessage(Sp<ApdThread>(thread, t.thread), depth, stack, Sp<ApdObject>(sender, t.object),
                              Sp<ApdObject>(receiver, t.object), Sp<ApdFunction>(function, APD_FUNCTION),
                              Sp<ApdReturnMessage>(ret, t.ret), name.c_str(), args, id, type);
}

// A return: call id, thread, depth, id, value.
VObject *read_return_record(ReplyReader &in, long thread_type, long call_type, long type)
{
    // Message ids are read with unpack_long_int, here and in the other message readers, while
    // thread and object ids use unpack_long.
    tid call = in.unpack_long_int(__LINE__);
    tid thread = in.unpack_long(__LINE__);
    int depth = in.unpack_int(__LINE__);
    tid id = in.unpack_long_int(__LINE__);
    VOrdCollect *value = in.unpack_data_elements(0, __LINE__);
    if (in.status != 1) {
        value->freeContents();
        delete value;
        return nullptr;
    }
    return new ApdReturnMessage(Sp<ApdThread>(thread, thread_type), depth, Sp<ApdCallMessage>(call, call_type), value,
                                id, type);
}
}  // namespace

// Messages of any kind, each led by its kind word. Calls and returns keep
// the live record kinds in a replay as well; their handles are the replay's.
VOrdCollect *VizoInterface::UnpackMessages(char *payload, int replay)
{
    Types t = replay ? replay_types() : live_types();
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, payload);
    while (in.more()) {
        char *k = in.unpack_char(__LINE__);
        std::string kindword = k ? k : "";
        // A word other than msg, ret or vizoout is read as a data message. A reader returns null
        // for a faulty record, which is then left out of the list.
        VObject *r;
        if (kindword == "msg")
            r = read_call_record(in, t, false, APD_CALL);
        else if (kindword == "ret")
            r = read_return_record(in, t.thread, t.call, APD_RETURN);
        else if (kindword == "vizoout")
            r = read_adhoc_record(in, __LINE__, t.thread);
        else
            r = read_data_record(in, __LINE__, t.thread);
        if (r)
            c->add(r);
        in.resetposn();
    }
    return c;
}

VOrdCollect *VizoInterface::UnpackCallMessages(char *payload, long k)
{
    Types t = k == APD_REPLAY_CALL ? replay_types() : live_types();
    // k is the kind given to the new records and also the key to their layout. A kind such as
    // APD_STACK_CALL is read with a leading stack id and no return id.
    bool stack_lists = k != APD_CALL && k != APD_REPLAY_CALL;
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, payload);
    while (in.more()) {
        if (VObject *r = read_call_record(in, t, stack_lists, k))
            c->add(r);
        in.resetposn();
    }
    return c;
}

VOrdCollect *VizoInterface::UnpackReturnMessages(char *payload, long k)
{
    // k sets the kinds of the handles and of the record itself, so a replay's returns become
    // APD_REPLAY_RETURN here, while UnpackMessages leaves them as APD_RETURN.
    long call_type = k == APD_REPLAY_RETURN ? APD_REPLAY_CALL : APD_CALL;
    long thread_type = k == APD_REPLAY_RETURN ? APD_REPLAY_THREAD : APD_THREAD;
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, payload);
    while (in.more()) {
        if (VObject *r = read_return_record(in, thread_type, call_type, k))
            c->add(r);
        in.resetposn();
    }
    return c;
}

// A data message: id, depth, thread, elements with leading numbers.
VObject *VizoInterface::read_data_record(ReplyReader &in, int place, long thread_type)
{
    // place is the __LINE__ of the calling method, so the unpack calls carry the line where the
    // record was asked for.
    tid id = in.unpack_long_int(place);
    int depth = in.unpack_int(place);
    tid thread = in.unpack_long(place);
    VOrdCollect *elements = in.unpack_data_elements(1, place);
    if (in.status == 1)
        return new ApdDataMessage(Sp<ApdThread>(thread, thread_type), depth, elements, id);
    // No message takes the elements of a faulty record, so both they and their list are freed
    // here.
    elements->freeContents();
    delete elements;
    return nullptr;
}

// A free-text message: id, depth, thread, counted text.
VObject *VizoInterface::read_adhoc_record(ReplyReader &in, int place, long thread_type)
{
    tid id = in.unpack_long_int(place);
    int depth = in.unpack_int(place);
    tid thread = in.unpack_long(place);
    GString *text = in.unpack_length_and_char(place);
    if (in.status == 1)
        return new ApdAdhocMessage(Sp<ApdThread>(thread, thread_type), depth, text, id);
    delete text;
    return nullptr;
}

VOrdCollect *VizoInterface::UnpackDataMessages(char *payload)
{
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, payload);
    while (in.more()) {
        if (VObject *r = read_data_record(in, __LINE__, APD_THREAD))
            c->add(r);
        in.resetposn();
    }
    return c;
}

VOrdCollect *VizoInterface::UnpackAdhocMessages(char *payload)
{
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, payload);
    while (in.more()) {
        if (VObject *r = read_adhoc_record(in, __LINE__, APD_THREAD))
            c->add(r);
        in.resetposn();
    }
    return c;
}

VOrdCollect *VizoInterface::GivenCallMessages(char *payload, long k)
{
    return UnpackCallMessages(payload, k);
}

VOrdCollect *VizoInterface::GivenReturnMessages(char *payload, long k)
{
    return UnpackReturnMessages(payload, k);
}

VOrdCollect *VizoInterface::GivenDataMessages(char *payload)
{
    return UnpackDataMessages(payload);
}

VOrdCollect *VizoInterface::GivenAdhocMessages(char *payload)
{
    return UnpackAdhocMessages(payload);
}

tid VizoInterface::GivenDeleteMessage(char *payload)
{
    ReplyReader in(client, payload);
    tid id = in.unpack_long_int(__LINE__);
    return id;
}

// replay only selects the kinds of the handles; the request is the same either way. Message ids
// are sent with a second argument of 10, which the query id in FetchMessages does not get.
ApdMessage *VizoInterface::FetchMessage(tid id, int replay)
{
    if (!request("get_message", "message_is", nullptr, Payload().id(id, 10).s))
        return nullptr;
    return only_one<ApdMessage>(UnpackMessages(get_buffer(), replay), "messages");
}

VOrdCollect *VizoInterface::FetchMessages(tid query, tid first, tid last)
{
    if (!request("list_messages", "message_list", nullptr, Payload().id(query).id(first, 10).id(last, 10).s))
        return new VOrdCollect;
    return UnpackMessages(get_buffer(), 0);
}

// k reaches UnpackCallMessages, where it also decides the record layout, so callers must pass one
// of the stack kinds. A failed request looks like an empty stack.
VOrdCollect *VizoInterface::stack(const char *req, const char *reply, Sp<ApdThread> thread, long k)
{
    if (!request(req, reply, nullptr, Payload().id(thread.id()).s))
        return new VOrdCollect;
    return UnpackCallMessages(get_buffer(), k);
}

VOrdCollect *VizoInterface::FetchFullStack(Sp<ApdThread> thread)
{
    return stack("list_full_stack", "full_stack", thread, APD_STACK_CALL);
}

VOrdCollect *VizoInterface::FetchFilteredStack(Sp<ApdThread> thread)
{
    return stack("list_stack", "stack", thread, APD_STACK_CALL);
}

VOrdCollect *VizoInterface::FetchReplayStack(Sp<ApdThread> thread)
{
    return stack("replay_list_stack", "replay_stack", thread, APD_REPLAY_STACK_CALL);
}
