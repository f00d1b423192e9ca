// What the records need of the application database: the record cache with
// its lookups (find, add), fetching a single record from the engine
// (fetch), the clearing points, and the queries behind the records' lazy
// lists: the data model's view of the one application database (ApplBase),
// which derives from ApdStore and registers itself with set_apd_store();
// handles and records reach it through apd_store() (tests of the model
// register a store of their own). Keeping this interface in the model lets the
// libraries link model <- link <- application database without a cycle.
//
// Every query answers a new collection that the caller owns, or null when
// the application state gives no list (nothing loaded); the records put
// into it belong to the record cache.
#pragma once

#include "model/pio.h"

#include <cstdio>

class PioTables;
class ApdClass;
class ApdClasses;
class ApdBaseClass;
class ApdCluster;
class ApdFile;
class ApdFiles;
class ApdFilePosn;
class ApdFunction;
class ApdFunctions;
class ApdMembers;
class ApdMessages;
class ApdModule;
class ApdModules;
class ApdObject;
class ApdObjects;
class ApdSymbols;
class ApdThread;
class ApplicationCluster;

class ApdStore {
public:
    // Makes the record cache (PioTables) that the store owns.
    ApdStore();
    // Clears and deletes the record cache.
    virtual ~ApdStore();
    ApdStore(const ApdStore &) = delete;
    ApdStore &operator=(const ApdStore &) = delete;

    PioTables *pio_tables() const { return tablesD; }

    // --- lookups ---
    // Appends a new cache record to the table of its type.
    void add(Pio *pio, long type);
    // The first cache record of (id, type), or null.
    Pio *find(long long id, long type);
    // Gets the record from the engine and caches it; always answers a cache
    // record. The base form caches a placeholder made by `make` (a record
    // of the asking handle's own kind carrying only id and type) after the
    // fault "No pio for apd %d with id %llx"; the application database asks
    // the engine first and falls back to it.
    virtual Pio *fetch(long long id, long type, ApdMaker make);
    Pio *fetch_placeholder(long long id, long type, ApdMaker make);
    long long find_class(const char *name);
    long long find_object(const char *class_name, int instance);
    // 1 target executable, 2 native executable, 3 source project, 0 none.
    virtual int application_kind() const { return 0; }

    // --- clearing points (the base forms clear the record cache only) ---
    virtual void clear_all();
    virtual void clear_transient();
    virtual void clear_messages();
    virtual void clear_replay();
    virtual void clear_object(long long id);
    virtual void clear_call_and_return(long long call_id, long long return_id);
    virtual void reset_file_fullnames();
    virtual void updateClasses(ApdClasses *classes);
    virtual void clear_all_filtering();

    // --- the queries behind the lazy lists (null: no list) ---
    virtual ApdMembers *ApdGetMembers(const char *pattern, Sp<ApdClass> cls, int inherited);
    virtual ApdFunctions *ApdGetFunctions(const char *pattern);
    virtual ApdFunctions *ApdGetFunctions(const char *pattern, Sp<ApdClass> cls, int inherited);
    virtual ApdFunctions *ApdGetFunctions(const char *pattern, Sp<ApdModule> module);
    virtual ApdFunctions *ApdGetFunctions(const char *pattern, Sp<ApdFile> file);
    virtual ApdFunctions *ApdGetFunctionCalls(const char *pattern, Sp<ApdFunction> fn);
    virtual ApdFunctions *ApdGetFunctionCallers(const char *pattern, Sp<ApdFunction> fn);
    virtual ApdObjects *ApdGetObjects(Sp<ApdClass> cls);
    virtual ApdClasses *ApdGetClasses(Sp<ApdCluster> cluster);
    virtual ApdClasses *ApdGetClassHierarchy();
    virtual ApdModules *ApdGetModules(const char *pattern);
    virtual ApdFiles *ApdGetFiles(const char *pattern);
    virtual ApdFiles *ApdGetFiles(const char *pattern, Sp<ApdModule> module);
    // The full path (valid until the next engine message), or null.
    virtual const char *ApdGetFullFileName(Sp<ApdFile> file);
    // Positions: the record is in the record cache, or null.
    virtual ApdFilePosn *ApdGetFile(Sp<ApdClass> cls);
    virtual ApdFilePosn *ApdGetFile(Sp<ApdFunction> fn);
    virtual ApdFilePosn *ApdGetDefn(Sp<ApdClass> cls);
    virtual ApdFilePosn *ApdGetWhereCreated(Sp<ApdObject> obj);
    virtual ApdFilePosn *ApdGetWhereDeleted(Sp<ApdObject> obj);
    virtual ApdMessages *ApdGetFullStack(Sp<ApdThread> thread);
    virtual ApdMessages *ApdGetFilteredStack(Sp<ApdThread> thread);
    virtual ApdMessages *ApdGetReplayStack(Sp<ApdThread> thread);
    // kind: 0 enumerations, 1 constants, 2 macros.
    virtual ApdSymbols *ApdGetSymbols(Sp<ApdClass> owner, int kind, const char *pattern);
    virtual ApdSymbols *ApdGetSymbols(Sp<ApdModule> owner, int kind, const char *pattern);
    virtual ApdSymbols *ApdGetSymbols(Sp<ApdFile> owner, int kind, const char *pattern);

    // A cluster record's dump of its navigator-side settings; the base
    // writes "\tclusterD = 0\n" when there are none.
    virtual void dump_cluster_settings(ApplicationCluster *settings, FILE *f);

private:
    PioTables *tablesD;
};

// The application database's store, or null before it exists.
ApdStore *apd_store();
void set_apd_store(ApdStore *store);
