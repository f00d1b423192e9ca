// Requests on modules, files, positions, functions, classes, the class
// hierarchy, clusters, data members and source-line stop points.
#include "link/vizo.h"
#include "request.h"

#include <appstate/appstate.h>
#include <model/apdclass.h>
#include <model/apdclust.h>
#include <model/apdfile.h>
#include <model/apdfposn.h>
#include <model/apdfunc.h>
#include <model/apdmemb.h>
#include <model/apdmod.h>
#include <model/apdsrc.h>
#include <navbase/fault.h>
#include <navbase/gstring.h>
#include <navbase/gtables.h>
#include <navbase/stringkeys.h>
#include <views/vcollect.h>
#include <views/vstring.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using linkreq::only_one;
using linkreq::Payload;

// Without an ApplBase the answer is 3. The record readers below take 3 as the sign that a reply
// carries extra fields, so the value has to agree with what the engine sends.
int VizoInterface::kind() const
{
    return ApplBase ? ApplBase->application_kind() : 3;
}

// The payload is copied into the message buffer, where replies are read as well, so a request
// overwrites the reply before it. One byte is kept for the terminator: with room for 100 bytes
// beyond the name field, a payload of 99 goes through, while one of 100 is reported and returns 0
// unsent.
int VizoInterface::request(const char *name, const char *reply, const char *alternative, const std::string &payload,
                           bool counted)
{
    if (!xdata->has_buffer())
        return 0;
    if (payload.size() + 1 > size_t(xdata->capacity() - XData::kNameField)) {
        report_fault("vizo", __LINE__, "request %s of %zu bytes does not fit the message buffer", name,
                     payload.size());
        return 0;
    }
    char *b = get_buffer();
    memcpy(b, payload.data(), payload.size());
    b[payload.size()] = 0;
    // Only a counted payload passes on its length, since it may hold zero bytes. Other payloads
    // pass 0 and end at the terminator written above.
    int length = counted ? int(payload.size()) : 0;
    // A null reply name means that no reply is named to send; request_nowait relies on this
    // branch.
    if (!reply)
        return send(name, length);
    return send(name, reply, alternative, length);
}

int VizoInterface::request_nowait(const char *name, const std::string &payload)
{
    return request(name, nullptr, nullptr, payload);
}

// The reader is called once per record. It must consume exactly one record and add to the list
// only when that record is good. Its return value is not looked at here; in.more() alone decides
// when the loop ends.
VOrdCollect *VizoInterface::read_list(RecordReader reader, char *payload)
{
    VOrdCollect *c = new VOrdCollect;
    ReplyReader in(client, payload);
    while (in.more()) {
        (this->*reader)(in, c);
        in.resetposn();
    }
    return c;
}

// A failed request gives an empty list and never null, so callers can walk the result at once but
// cannot tell failure from nothing found.
VOrdCollect *VizoInterface::list_request(const char *name, const char *reply, const std::string &payload,
                                         RecordReader reader)
{
    if (!request(name, reply, nullptr, payload))
        return new VOrdCollect;
    return read_list(reader, get_buffer());
}

namespace {

// Lets bulk_ids walk lists of different types through one plain function pointer. data must really
// point to a C, and it is used without a null test, so a null list has to come with a count of 0.
template <class C>
tid id_of(void *data, int i)
{
    return static_cast<C *>(data)->element(i).id();
}
}  // namespace

// Writes the ids into the transfer file and sends "@" and its path; the
// write is reported (33 bytes a record) when the file cannot be made.
int VizoInterface::bulk_ids(long count, tid (*id_at)(void *, int), void *data)
{
    const char *path = transfer_file();
    if (!path) {
        write_failed("", 33 * count);
        return 0;
    }
    // O_TRUNC drops what an earlier request left in the file. O_NOFOLLOW makes the open fail when
    // the last part of the path is a symbolic link, and 0600 keeps a newly made file to its owner.
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE *f = fd >= 0 ? fdopen(fd, "w+") : nullptr;
    if (!f) {
        // When fdopen fails the descriptor is still open and has to be closed here. After a
        // success, fclose closes it together with the stream.
        if (fd >= 0)
            close(fd);
        write_failed(path, 33 * count);
        return 0;
    }
    for (long i = 0; i < count; ++i) {
        char b[64];
        tidtostr(b, id_at(data, int(i)), 16);
        fprintf(f, "%s;", b);
    }
    // Output is buffered, so a full disk may show up only when fclose flushes it. For 3 records
    // the report then gives 33 * 3 = 99 bytes.
    if (fclose(f) != 0) {
        write_failed(path, 33 * count);
        return 0;
    }
    return 1;
}

// Both names are built from what: "modules" gives "include_modules" and "modules_included" when
// include is set, and "exclude_modules" and "modules_excluded" when it is not. The ids have to be
// in the file before the request goes out, because the message carries only the path.
int VizoInterface::include_records(const char *what, long count, tid (*id_at)(void *, int), void *data,
                                   int include, const char *title_key)
{
    std::string req = std::string(include ? "include_" : "exclude_") + what;
    std::string reply = std::string(what) + (include ? "_included" : "_excluded");
    if (!bulk_ids(count, id_at, data))
        return 0;
    if (!request(req.c_str(), reply.c_str(), "broken_REs_are", "@" + std::string(transfer_file())))
        return 0;
    // If the tables have no text for the key, the key itself becomes the title.
    const GString *t = GStringTables::GetGString(0, title_key);
    GString title(t ? t->text() : title_key);
    return DoIncludeExclude(include, reply.c_str(), &title);
}

// The leading "$" marks a pattern, where include_records sends "@" and a path. The transfer file
// is not used and DoIncludeExclude is not called, so the result is simply that of the request.
int VizoInterface::include_pattern(const char *what, const char *pattern, int include)
{
    std::string req = std::string(include ? "include_" : "exclude_") + what;
    std::string reply = std::string(what) + (include ? "_included" : "_excluded");
    return request(req.c_str(), reply.c_str(), nullptr, Payload().raw("$").text(pattern).s);
}

// ---------------------------------------------------------------- modules

int VizoInterface::read_modules(ReplyReader &in, VOrdCollect *c)
{
    // The fields are read first and the status is tested once after the last of them, so a fault
    // in one field keeps the whole record out of the list. The other readers work in the same way.
    tid id = in.unpack_long(__LINE__);
    char *name = in.unpack_char(__LINE__);
    int included = in.unpack_int(__LINE__);
    if (in.status == 1)
        c->add(new ApdModule(name, included, id));
    return in.status;
}

VOrdCollect *VizoInterface::FetchModules(const char *pattern)
{
    return list_request("list_modules", "modules_list", Payload().pattern(pattern).s, &VizoInterface::read_modules);
}

VOrdCollect *VizoInterface::FetchExcludedModules()
{
    return list_request("list_excluded_modules", "excluded_modules_list", "1", &VizoInterface::read_modules);
}

VOrdCollect *VizoInterface::FetchExcludedModuleREs()
{
    if (!request("list_module_REs", "module_REs_list", nullptr, ""))
        return new VOrdCollect;
    // The total is needed only for the call and is not used afterwards. UnpackStrings drops empty
    // strings, so each entry has at least one character.
    int total;
    return UnpackStrings(&total);
}

// A null list counts as 0, so id_of is not run on it, but the file is still written, empty, and
// the request still sent. The functions and classes versions do the same.
int VizoInterface::IncludeModules(ApdModules *modules, int include)
{
    return include_records("modules", modules ? modules->count() : 0, id_of<ApdModules>, modules, include,
                           INCLUDING_MODULE_TITLE);
}

int VizoInterface::IncludeModulesRE(const char *pattern, int include)
{
    return include_pattern("modules", pattern, include);
}

// ---------------------------------------------------------------- files and positions

int VizoInterface::SourceOff()
{
    return request("source", "source_off", nullptr, "off");
}

// The reply to "on" already carries the current position and two ids. If the request fails, first
// and second are left untouched.
ApdFilePosn *VizoInterface::SourceOn(tid *first, tid *second)
{
    if (!request("source", "source_on", nullptr, "on"))
        return nullptr;
    return GivenSourceLine(get_buffer(), first, second);
}

int VizoInterface::read_files(ReplyReader &in, VOrdCollect *c)
{
    tid id = in.unpack_long(__LINE__);
    char *name = in.unpack_char(__LINE__);
    if (in.status == 1)
        c->add(new ApdFile(name, id));
    return in.status;
}

// Differs from read_files in passing the reply's name to both name arguments of ApdFile. It serves
// the request for a single file.
int VizoInterface::read_full_files(ReplyReader &in, VOrdCollect *c)
{
    tid id = in.unpack_long(__LINE__);
    char *name = in.unpack_char(__LINE__);
    if (in.status == 1)
        c->add(new ApdFile(name, name, id));
    return in.status;
}

// The text belongs to the new position when the record is good and is deleted here when it is not.
int VizoInterface::read_fif(ReplyReader &in, VOrdCollect *c)
{
    tid hit = in.unpack_long(__LINE__);
    tid file = in.unpack_long(__LINE__);
    int line = in.unpack_int(__LINE__);
    GString *text = in.unpack_length_and_char(__LINE__);
    if (in.status == 1)
        c->add(new ApdFIFPosn(hit, file, line, text));
    else
        delete text;
    return in.status;
}

ApdFile *VizoInterface::FetchFile(tid id)
{
    if (!request("get_file", "file_is", nullptr, Payload().id(id).s))
        return nullptr;
    return only_one<ApdFile>(read_list(&VizoInterface::read_full_files, get_buffer()), "files");
}

VOrdCollect *VizoInterface::FetchFiles(const char *pattern)
{
    return list_request("list_files", "files_list", Payload().pattern(pattern).s, &VizoInterface::read_files);
}

VOrdCollect *VizoInterface::FetchFiles(const char *pattern, Sp<ApdModule> module)
{
    return list_request("list_module_files", "module_files_list", Payload().pattern(pattern).id(module.id()).s, &VizoInterface::read_files);
}

// The transfer file holds the whole search, the pattern first and then the file ids, so the size
// of the message buffer does not limit the number of files. If the file cannot be written, the
// failure is reported and an empty list returned. Null is kept for a request that fails.
VOrdCollect *VizoInterface::FetchGrepFiles(const char *pattern, ApdFiles *files)
{
    VOrdCollect *c = new VOrdCollect;
    int n = files ? files->count() : 0;
    const char *path = transfer_file();
    int fd = path ? open(path, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    FILE *f = fd >= 0 ? fdopen(fd, "w+") : nullptr;
    if (!f) {
        if (fd >= 0)
            close(fd);
        write_failed(path ? path : "", 33L * n);
        return c;
    }
    Payload p;
    p.pattern(pattern);
    for (int i = 0; i < n; ++i)
        p.id(files->element(i).id());
    // The outcome of fwrite is stored first and fclose stands first in the test, so the file is
    // closed even after a short write.
    bool written = fwrite(p.s.data(), 1, p.s.size(), f) == p.s.size();
    if (fclose(f) != 0 || !written) {
        write_failed(path, 33L * n);
        return c;
    }
    // A pattern the engine refuses (it says why, as an error) is no search
    // that found nothing: null.
    delete c;
    if (!request("grep_files", "files_grepped", nullptr, "@" + std::string(path)))
        return nullptr;
    return read_list(&VizoInterface::read_fif, get_buffer());
}

ApdFilePosn *VizoInterface::UnpackFilePosn(char *payload, tid own_id)
{
    ReplyReader in(client, payload);
    tid file = in.unpack_long(__LINE__);
    // For kinds other than 3 a text stands between file and line. It is dropped, but must be read
    // to reach the line.
    if (kind() != 3)
        in.unpack_char(__LINE__);
    int line = in.unpack_int(__LINE__);
    ApdFilePosn *p = nullptr;
    if (in.status == 1)
        p = new ApdFilePosn(own_id >= 0 ? own_id : file, line, file);
    return p;
}

ApdFilePosn *VizoInterface::UnpackFilePosn(tid own_id)
{
    return UnpackFilePosn(get_buffer(), own_id);
}

// The two ids follow the position in the payload, so they are read after it. They are stored
// whether or not a position could be made, and either pointer may be null.
ApdFilePosn *VizoInterface::GivenSourceLine(char *payload, tid *first, tid *second)
{
    ReplyReader in(client, payload);
    tid file = in.unpack_long(__LINE__);
    if (kind() != 3)
        in.unpack_char(__LINE__);
    int line = in.unpack_int(__LINE__);
    ApdFilePosn *p = in.status == 1 ? new ApdFilePosn(file, line, file) : nullptr;
    tid a = in.unpack_long(__LINE__);
    tid b = in.unpack_long(__LINE__);
    if (first)
        *first = a;
    if (second)
        *second = b;
    return p;
}

// Holds what the position lookups below share: each sends one id and differs in its names and in
// own. Passing -1 as own lets the file's id stand in. As a plain function it can use only public
// members of VizoInterface.
static ApdFilePosn *position_request(VizoInterface *v, const char *req, const char *reply, tid id, tid own)
{
    if (!v->request(req, reply, nullptr, Payload().id(id).s))
        return nullptr;
    return v->UnpackFilePosn(own);
}

// The function's id is also given to the position as its own id, whereas the class and object
// lookups leave that to the file's id.
ApdFilePosn *VizoInterface::FetchFile(Sp<ApdFunction> function)
{
    return position_request(this, "function_start_sourceline", "function_start_sourceline_is", function.id(),
                            function.id());
}

ApdFilePosn *VizoInterface::FetchFile(Sp<ApdClass> cls)
{
    return position_request(this, "find_class_source", "class_source_is", cls.id(), -1);
}

ApdFilePosn *VizoInterface::FetchDefn(Sp<ApdClass> cls)
{
    return position_request(this, "find_class_defn", "found_class", cls.id(), -1);
}

ApdFilePosn *VizoInterface::FetchWhereCreated(Sp<ApdObject> object)
{
    return position_request(this, "created_where", "created_in", object.id(), -1);
}

ApdFilePosn *VizoInterface::FetchWhereDeleted(Sp<ApdObject> object)
{
    return position_request(this, "deleted_where", "deleted_in", object.id(), -1);
}

ApdFilePosn *VizoInterface::FetchFilePosn(tid id)
{
    return position_request(this, "get_source_position", "source_position_is", id, id);
}

// ---------------------------------------------------------------- functions

int VizoInterface::read_functions(ReplyReader &in, VOrdCollect *c)
{
    // Kind 3 adds three fields: the arguments after the name, and the position and declared flag
    // at the end. For other kinds they must not be read, since that would take the fields that
    // follow; null, -1 and 0 are used instead.
    bool k3 = kind() == 3;
    tid id = in.unpack_long(__LINE__);
    char *qualifier = in.unpack_char(__LINE__);
    char *name = in.unpack_char(__LINE__);
    char *args = k3 ? in.unpack_char(__LINE__) : nullptr;
    int protection = in.unpack_int(__LINE__);
    int included = in.unpack_int(__LINE__);
    int entry = in.unpack_int(__LINE__);
    int exit = in.unpack_int(__LINE__);
    int copy = in.unpack_int(__LINE__);
    int real = in.unpack_int(__LINE__);
    tid cls = in.unpack_long(__LINE__);
    tid posn = k3 ? in.unpack_long(__LINE__) : -1;
    int declared = k3 ? in.unpack_int(__LINE__) : 0;
    if (in.status == 1)
        c->add(new ApdFunction(qualifier, name, args, protection, included, entry, exit, copy, real, cls, posn, id,
                               declared));
    return in.status;
}

ApdFunction *VizoInterface::FetchFunction(tid id)
{
    if (!request("get_function", "function_is", nullptr, Payload().id(id).s))
        return nullptr;
    return only_one<ApdFunction>(read_list(&VizoInterface::read_functions, get_buffer()), "functions");
}

VOrdCollect *VizoInterface::FetchFunctions(const char *pattern)
{
    return list_request("list_functions", "functions_list", Payload().pattern(pattern).s, &VizoInterface::read_functions);
}

VOrdCollect *VizoInterface::FetchFunctions(const char *pattern, Sp<ApdClass> cls, int full)
{
    // The pattern comes first and the class id second, as in the other scoped lists. full is
    // reduced to 1 or 0, so a value such as 5 is sent as 1.
    return list_request("list_member_functions", "member_functions_list", Payload().pattern(pattern).id(cls.id()).num(full ? 1 : 0).s, &VizoInterface::read_functions);
}

VOrdCollect *VizoInterface::FetchFunctions(const char *pattern, Sp<ApdModule> module)
{
    return list_request("list_module_functions", "module_functions_list", Payload().pattern(pattern).id(module.id()).s, &VizoInterface::read_functions);
}

VOrdCollect *VizoInterface::FetchFunctions(const char *pattern, Sp<ApdFile> file)
{
    return list_request("list_file_functions", "file_functions_list", Payload().pattern(pattern).id(file.id()).s, &VizoInterface::read_functions);
}

VOrdCollect *VizoInterface::FetchExcludedFunctions()
{
    return list_request("list_excluded_functions", "excluded_functions_list", "1", &VizoInterface::read_functions);
}

VOrdCollect *VizoInterface::FetchExcludedFunctionREs()
{
    if (!request("list_function_REs", "function_REs_list", nullptr, ""))
        return new VOrdCollect;
    int total;
    return UnpackStrings(&total);
}

VOrdCollect *VizoInterface::FetchFunctionsWithBreakPoints()
{
    return list_request("list_function_bps", "function_bps_list", "", &VizoInterface::read_functions);
}

VOrdCollect *VizoInterface::FetchFunctionsWithBreakPoints(Sp<ApdFile> file)
{
    return list_request("list_file_function_bps", "file_function_bps_list", Payload().id(file.id()).s, &VizoInterface::read_functions);
}

VContainer *VizoInterface::FetchFunctionCalls(const char *pattern, Sp<ApdFunction> function)
{
    if (!request("list_function_calls", "function_calls_list", nullptr,
                 Payload().pattern(pattern).id(function.id()).s))
        return new VContainer(65);
    return UnpackIds(get_buffer());
}

VContainer *VizoInterface::FetchFunctionCallers(const char *pattern, Sp<ApdFunction> function)
{
    if (!request("list_function_callers", "function_callers_list", nullptr,
                 Payload().pattern(pattern).id(function.id()).s))
        return new VContainer(65);
    return UnpackIds(get_buffer());
}

// Failure is -1, because 0 is a proper count when nothing matches the pattern.
int VizoInterface::FetchFunctionCount(const char *pattern)
{
    if (!request("functions_count", "functions_count_is", nullptr, Payload().pattern(pattern).s))
        return -1;
    ReplyReader in(client, get_buffer());
    int n = in.unpack_single_int(__LINE__);
    return in.status == 1 ? n : -1;
}

VContainer *VizoInterface::GivenFunctions(char *payload)
{
    return UnpackIds(payload);
}

int VizoInterface::IncludeFunctions(ApdFunctions *functions, int include)
{
    return include_records("functions", functions ? functions->count() : 0, id_of<ApdFunctions>, functions, include,
                           INCLUDING_FUNCTION_TITLE);
}

int VizoInterface::IncludeFunctionsRE(const char *pattern, int include)
{
    return include_pattern("functions", pattern, include);
}

// Sends one request per function and stops at the first failure. If the third of five fails, the
// first two stay changed, the last two are not asked for, and the result is 0. An empty or null
// list returns 1.
static int function_bps(VizoInterface *v, ApdFunctions *functions, int entry, int set)
{
    int n = functions ? functions->count() : 0;
    for (int i = 0; i < n; ++i)
        if (!v->request("set_function_bp", "function_bp_set", nullptr,
                        Payload().id(functions->element(i).id()).num(entry).num(set).s))
            return 0;
    return 1;
}

int VizoInterface::EntryBreakPoint(ApdFunctions *functions, int set)
{
    return function_bps(this, functions, 1, set);
}

int VizoInterface::ExitBreakPoint(ApdFunctions *functions, int set)
{
    return function_bps(this, functions, 0, set);
}

// ---------------------------------------------------------------- classes

int VizoInterface::read_classes(ReplyReader &in, VOrdCollect *c)
{
    // Kind 3 adds the definition and the anonymous flag at the end. The level and the count of
    // excluded functions are not in this reply and are set to 0; only read_hierarchy reads them.
    bool k3 = kind() == 3;
    tid id = in.unpack_long(__LINE__);
    char *name = in.unpack_char(__LINE__);
    tid cluster = in.unpack_long(__LINE__);
    int included = in.unpack_int(__LINE__);
    tid defn = k3 ? class_definition(in.unpack_long(__LINE__)) : ApdClass::kDefnUnknown;
    int anonymous = k3 ? in.unpack_int(__LINE__) : 0;
    if (in.status == 1)
        c->add(new ApdClass(name, cluster, 0, included, 0, defn, id, anonymous));
    return in.status;
}

// The engine writes all ones for the pseudo-class and placeholders: no
// definition, so that no position is ever fetched for them.
tid VizoInterface::class_definition(tid defn)
{
    // A definition of 0x7fffffff comes back as kNoDefn, while 0x1234 comes back as it is. kNoDefn
    // says that the engine gave no definition; kDefnUnknown, which the callers use for kinds other
    // than 3, says that the reply did not tell.
    return defn == 0xffffffffLL || tid_lower(defn) == 0xffffffffUL || defn == 0x7fffffffLL ? ApdClass::kNoDefn : defn;
}

VOrdCollect *VizoInterface::read_hierarchy(char *payload)
{
    VOrdCollect *result = new VOrdCollect;
    ReplyReader in(client, payload);
    // A payload that starts with '0' stands for an empty hierarchy and has no opening bracket to
    // skip.
    if (!in.getitem() || payload[0] == '0') {
        return result;
    }
    bool k3 = kind() == 3;
    in.skip('[', __LINE__);
    while (in.getitem()) {
        tid id = in.unpack_long(__LINE__);
        char *name = in.unpack_char(__LINE__);
        tid cluster = in.unpack_long(__LINE__);
        int included = in.unpack_int(__LINE__);
        int level = in.unpack_int(__LINE__);
        int excluded_mfs = in.unpack_int(__LINE__);
        tid defn = k3 ? class_definition(in.unpack_long(__LINE__)) : ApdClass::kDefnUnknown;
        int anonymous = k3 ? in.unpack_int(__LINE__) : 0;
        ApdClass *current = nullptr;
        if (in.status == 1) {
            current = new ApdClass(name, cluster, level, included, excluded_mfs, defn, id,
                                   anonymous);
            result->add(current);
        }
        in.resetposn();
        VOrdCollect bases;
        // The base classes follow the class's own fields as pairs of id and protection, up to ']'.
        // They are read even when the class itself was faulty, so that the reader reaches the next
        // class.
        while (in.getitem() && in.getitem()[0] != ']') {
            tid base = in.unpack_long(__LINE__);
            int protection = in.unpack_int(__LINE__);
            if (in.status == 1)
                bases.add(new ApdBaseClass(protection, base));
            in.resetposn();
        }
        in.skip(']', __LINE__);
        // The base class records move into an array sized by their count, and reset then lets the
        // local list go without freeing them. In the other branch no class takes them over, so
        // freeContents destroys them. A class without bases gets no array.
        if (current && bases.count() > 0) {
            ApdBaseClasses *b = new ApdBaseClasses(bases.count());
            for (int i = 0; i < bases.count(); ++i)
                b->initialise(static_cast<ApdBaseClass *>(bases.idAt(i)), i);
            current->set_baseclasses(b);
            bases.reset();
        } else {
            bases.freeContents();
        }
        in.skip('[', __LINE__);
        // The '[' skipped above opens the next class. If the status is not good at this point the
        // walk ends, and the classes read so far are still returned.
        if (in.status != 1)
            break;
    }
    return result;
}

VOrdCollect *VizoInterface::FetchClassHierarchy()
{
    if (!request("list_class_hierarchy", "class_hierarchy", nullptr, ""))
        return new VOrdCollect;
    return read_hierarchy(get_buffer());
}

// The name is sent as it stands, without Payload's fields, and null is sent as an empty string.
VOrdCollect *VizoInterface::FetchClassHierarchy(const char *name)
{
    if (!request("list_class_lhierarchy", "class_lhierarchy", nullptr, name ? name : ""))
        return new VOrdCollect;
    return read_hierarchy(get_buffer());
}

ApdClass *VizoInterface::FetchClass(tid id)
{
    if (!request("get_class", "class_is", nullptr, Payload().id(id).s))
        return nullptr;
    return only_one<ApdClass>(read_list(&VizoInterface::read_classes, get_buffer()), "classes");
}

VOrdCollect *VizoInterface::FetchClasses(const char *pattern)
{
    return list_request("list_classes", "class_list", Payload().pattern(pattern).s, &VizoInterface::read_classes);
}

VOrdCollect *VizoInterface::FetchExcludedClasses()
{
    return list_request("list_excluded_classes", "excluded_classes_list", "1", &VizoInterface::read_classes);
}

VOrdCollect *VizoInterface::FetchExcludedClassREs()
{
    if (!request("list_class_REs", "class_REs_list", nullptr, ""))
        return new VOrdCollect;
    int total;
    return UnpackStrings(&total);
}

VContainer *VizoInterface::GivenClasses(char *payload)
{
    return UnpackIds(payload);
}

int VizoInterface::IncludeClasses(ApdClasses *classes, int include)
{
    return include_records("classes", classes ? classes->count() : 0, id_of<ApdClasses>, classes, include,
                           INCLUDING_CLASS_TITLE);
}

int VizoInterface::IncludeClassesRE(const char *pattern, int include)
{
    return include_pattern("classes", pattern, include);
}

// Only the first character of the reply is looked at. A failed request returns 0, the same as a
// class with nothing excluded.
int VizoInterface::HasExcludedMfs(Sp<ApdClass> cls)
{
    if (!request("has_class_excluded_mfs", "class_has_excluded_mfs", nullptr, Payload().id(cls.id()).s))
        return 0;
    return get_buffer()[0] == '1' ? 1 : 0;
}

int VizoInterface::read_clusters(ReplyReader &in, VOrdCollect *c)
{
    tid id = in.unpack_long(__LINE__);
    char *name = in.unpack_char(__LINE__);
    int active = in.unpack_int(__LINE__);
    if (in.status == 1)
        c->add(new ApdCluster(name, active, id));
    return in.status;
}

ApdCluster *VizoInterface::FetchCluster(tid id)
{
    if (!request("get_cluster", "cluster_is", nullptr, Payload().id(id).s))
        return nullptr;
    return only_one<ApdCluster>(read_list(&VizoInterface::read_clusters, get_buffer()), "clusters");
}

VOrdCollect *VizoInterface::FetchClusters()
{
    return list_request("clusters_list", "clusters_listed", "", &VizoInterface::read_clusters);
}

VContainer *VizoInterface::FetchClasses(Sp<ApdCluster> cluster)
{
    if (!request("cluster_list_classes", "cluster_classes_listed", nullptr, Payload().id(cluster.id()).s))
        return new VContainer(65);
    return UnpackIds(get_buffer());
}

// The engine has no request for these: they answer at once.
VOrdCollect *VizoInterface::FetchClusters(const char *)
{
    return new VOrdCollect;
}

VOrdCollect *VizoInterface::FetchExcludedClusters()
{
    return new VOrdCollect;
}

VOrdCollect *VizoInterface::FetchExcludedClusterREs()
{
    return new VOrdCollect;
}

// Returns 1 without sending anything, so callers see a success although nothing changes.
int VizoInterface::IncludeClusters(VOrdCollect *, int)
{
    return 1;
}

int VizoInterface::read_members(ReplyReader &in, VOrdCollect *c)
{
    tid id = in.unpack_long(__LINE__);
    char *decl = in.unpack_char(__LINE__);
    int protection = in.unpack_int(__LINE__);
    // Only kind 3 sends a position for a member; for other kinds it is set to -1.
    tid posn = kind() == 3 ? in.unpack_long(__LINE__) : -1;
    if (in.status == 1)
        c->add(new ApdMember(decl, protection, posn, id));
    return in.status;
}

VOrdCollect *VizoInterface::FetchMembers(const char *pattern, Sp<ApdClass> cls, int full)
{
    return list_request("list_data_members", "data_members_list", Payload().pattern(pattern).id(cls.id()).num(full ? 1 : 0).s, &VizoInterface::read_members);
}

// ---------------------------------------------------------------- source-line stop points

int VizoInterface::read_sources(ReplyReader &in, VOrdCollect *c)
{
    tid id = in.unpack_long(__LINE__);
    tid file = in.unpack_long(__LINE__);
    char *name = in.unpack_char(__LINE__);
    int line = in.unpack_int(__LINE__);
    // The test works because the fields after the line are optional in a bulk reply alone.
    // Elsewhere a record that ends here goes on to the unpack calls below. The early return also
    // comes before the condition is allocated, so there is nothing to free.
    if (in.status == 1 && in.bulk() && !in.getitem()) {
        // A bulk list cut before the condition: the stop point's defaults.
        c->add(new ApdSource(file, name, line, id));
        return in.status;
    }
    GString *condition = in.unpack_length_and_char(__LINE__);
    int brk = in.unpack_int(__LINE__);
    int log = in.unpack_int(__LINE__);
    int count = in.unpack_int(__LINE__);
    if (in.status == 1)
        c->add(new ApdSource(file, name, line, condition, brk, log, count, nullptr, id));
    else
        delete condition;
    return in.status;
}

VOrdCollect *VizoInterface::FetchSourceBreakPoints()
{
    return list_request("list_sl_bps", "sl_bps_list", "", &VizoInterface::read_sources);
}

VOrdCollect *VizoInterface::FetchSourceBreakPoints(Sp<ApdFile> file)
{
    return list_request("list_file_sl_bps", "sl_bps_list", Payload().id(file.id()).s, &VizoInterface::read_sources);
}

// Sends one stop point and returns the ids from the reply in a container that the caller must
// delete. Null means a null source or a failed request. The request is counted because the
// condition is sent as raw bytes and may contain zeros.
VContainer *VizoInterface::SourceBreakPoint(ApdSource *source, int on)
{
    if (!source)
        return nullptr;
    const GString *cond = source->condition();
    const char *bytes = cond ? static_cast<const char *>(cond->data()) : "";
    int n = cond ? cond->bytes() : 0;
    Payload p;
    p.id(source->fileid()).num(source->line()).num(on).counted(bytes, size_t(n));
    // The three settings follow the condition as decimal text with a ';' on both sides. A break
    // flag of 1, a display flag of 0 and a count of 5 add ";1;0;5;".
    p.raw(";").raw(std::to_string(source->break_flag()).c_str());
    p.raw(";").raw(std::to_string(source->display_flag()).c_str());
    p.raw(";").raw(std::to_string(source->break_count()).c_str()).raw(";");
    if (!request("set_sl_bp", "sl_bp_set", nullptr, p.s, true))
        return nullptr;
    return UnpackIds(get_buffer());
}

// Sends the stop points one at a time and goes on after a failure. Only the container of the last
// one is returned, and the earlier ones are deleted on the way. If the second of three fails, the
// caller still gets the third's ids; if the third fails, or the list is empty, it gets null.
VContainer *VizoInterface::SourceBreakPoint(ApdSources *sources, int on)
{
    VContainer *last = nullptr;
    int n = sources ? sources->count() : 0;
    for (int i = 0; i < n; ++i) {
        delete last;
        // The handle stays in a local variable for as long as the raw pointer taken from it is in
        // use.
        Sp<ApdSource> h = sources->element(i);
        last = SourceBreakPoint(h.operator->(), on);
    }
    return last;
}
