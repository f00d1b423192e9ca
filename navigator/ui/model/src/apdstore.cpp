// The base forms of the application database's lookups, clearings and
// queries: the record cache alone, and no lists.
#include "model/apdstore.h"

#include "model/piotabs.h"

#include "navbase/fault.h"

namespace {
// The one store that the records query. It is a plain pointer and owns nothing: replacing it does
// not delete the previous store.
ApdStore *current = nullptr;
}

// May return null when no store is set, so callers such as ApdThread::stack test the result before
// using it.
ApdStore *apd_store() { return current; }
void set_apd_store(ApdStore *store) { current = store; }

ApdStore::ApdStore() : tablesD(new PioTables) {}

ApdStore::~ApdStore() {
    // The tables' records drop handles while they go, so the store stays
    // reachable until they are gone.
    ApdStore *before = current;
    current = this;
    delete tablesD;
    tablesD = nullptr;
    // If this store was the current one, the pointer becomes null so that it does not outlive the
    // store. If another was current, that one is put back.
    current = before == this ? nullptr : before;
}

void ApdStore::add(Pio *pio, long type) { tablesD->add(pio, type); }
Pio *ApdStore::find(long long id, long type) { return tablesD->find(id, type); }

// The base form has nowhere further to look, so it goes straight to a placeholder. It does not
// search the tables itself; that is what find() is for.
Pio *ApdStore::fetch(long long id, long type, ApdMaker make) { return fetch_placeholder(id, type, make); }

Pio *ApdStore::fetch_placeholder(long long id, long type, ApdMaker make) {
    // Each placeholder made is reported as a fault. The id is printed in hexadecimal, so id 255
    // appears as ff in the report.
    report_fault("applbase", __LINE__, "No pio for apd %ld with id %llx", type, (unsigned long long)id);
    // The maker builds a placeholder of the record class that fits the type. Without one a plain
    // ApdThing is used, which carries only the id and type.
    ApdThing *placeholder = make ? make(id, type) : new ApdThing(id, type);
    // The new Pio goes back to the caller and is not entered in the tables here.
    return new Pio(placeholder);
}

long long ApdStore::find_class(const char *name) { return tablesD->find_class(name); }
long long ApdStore::find_object(const char *class_name, int instance) {
    return tablesD->find_object(class_name, instance);
}

void ApdStore::clear_all() { tablesD->clear_all(); }
void ApdStore::clear_transient() { tablesD->clear_transient(); }
void ApdStore::clear_messages() { tablesD->clear_messages(); }
void ApdStore::clear_replay() { tablesD->clear_replay(); }
void ApdStore::clear_object(long long id) { tablesD->clear_object(id); }
// A call and its return are separate entries, so both ids are needed. Nothing here checks that
// they belong together; the caller has to pass a matching pair.
void ApdStore::clear_call_and_return(long long call_id, long long return_id) {
    tablesD->clear_call(call_id);
    tablesD->clear_return(return_id);
}
void ApdStore::reset_file_fullnames() { tablesD->reset_file_fullnames(); }
void ApdStore::updateClasses(ApdClasses *classes) { tablesD->updateClasses(classes); }
void ApdStore::clear_all_filtering() { tablesD->clear_all_filtering(); }

// Null is the answer for "no list" here and in the lookups below, so users must accept it:
// ApdModule::file, for one, treats a null list like an empty one. A list that is returned passes
// to the caller, as ApdThread::stack shows by deleting one it cannot keep.
ApdMembers *ApdStore::ApdGetMembers(const char *, Sp<ApdClass>, int) { return nullptr; }
ApdFunctions *ApdStore::ApdGetFunctions(const char *) { return nullptr; }
ApdFunctions *ApdStore::ApdGetFunctions(const char *, Sp<ApdClass>, int) { return nullptr; }
ApdFunctions *ApdStore::ApdGetFunctions(const char *, Sp<ApdModule>) { return nullptr; }
ApdFunctions *ApdStore::ApdGetFunctions(const char *, Sp<ApdFile>) { return nullptr; }
ApdFunctions *ApdStore::ApdGetFunctionCalls(const char *, Sp<ApdFunction>) { return nullptr; }
ApdFunctions *ApdStore::ApdGetFunctionCallers(const char *, Sp<ApdFunction>) { return nullptr; }
ApdObjects *ApdStore::ApdGetObjects(Sp<ApdClass>) { return nullptr; }
ApdClasses *ApdStore::ApdGetClasses(Sp<ApdCluster>) { return nullptr; }
ApdClasses *ApdStore::ApdGetClassHierarchy() { return nullptr; }
ApdModules *ApdStore::ApdGetModules(const char *) { return nullptr; }
ApdFiles *ApdStore::ApdGetFiles(const char *) { return nullptr; }
ApdFiles *ApdStore::ApdGetFiles(const char *, Sp<ApdModule>) { return nullptr; }
const char *ApdStore::ApdGetFullFileName(Sp<ApdFile>) { return nullptr; }
ApdFilePosn *ApdStore::ApdGetFile(Sp<ApdClass>) { return nullptr; }
ApdFilePosn *ApdStore::ApdGetFile(Sp<ApdFunction>) { return nullptr; }
ApdFilePosn *ApdStore::ApdGetDefn(Sp<ApdClass>) { return nullptr; }
ApdFilePosn *ApdStore::ApdGetWhereCreated(Sp<ApdObject>) { return nullptr; }
ApdFilePosn *ApdStore::ApdGetWhereDeleted(Sp<ApdObject>) { return nullptr; }
// With null from the three stack lookups, ApdThread::stack has nothing to keep and asks again on
// its next call.
ApdMessages *ApdStore::ApdGetFullStack(Sp<ApdThread>) { return nullptr; }
ApdMessages *ApdStore::ApdGetFilteredStack(Sp<ApdThread>) { return nullptr; }
ApdMessages *ApdStore::ApdGetReplayStack(Sp<ApdThread>) { return nullptr; }
ApdSymbols *ApdStore::ApdGetSymbols(Sp<ApdClass>, int, const char *) { return nullptr; }
ApdSymbols *ApdStore::ApdGetSymbols(Sp<ApdModule>, int, const char *) { return nullptr; }
ApdSymbols *ApdStore::ApdGetSymbols(Sp<ApdFile>, int, const char *) { return nullptr; }

// The base form does not look at the cluster and prints the same "= 0" line that other dumps use
// for an absent field.
void ApdStore::dump_cluster_settings(ApplicationCluster *, FILE *f) { fputs("\tclusterD = 0\n", f); }
