// Shared pieces of the request handlers that answer from the program
// database, and the hooks through which the run-time model takes part in
// them (its filter-database sections and its monitor's configuration).
#pragma once

#include "obuff.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class LUtable;
class Clusters;

namespace dbreq {

// Makes the database tables a request reads when no load has made them.
void ensure_tables();
// Sets the reply number.
void answer(int number);
// An error reply with the key's text and up to two text arguments.
void fail(const char *key, const char *a1 = nullptr, const char *a2 = nullptr);
// The record of that id when it is live and of that kind; otherwise a
// fault line and the error reply with `key`.
void *lookup(unsigned long id, int kind, const char *key, const char *what);
// A list written into the transfer file: the payload is "@" and its path.
void bulk(int reply, const std::function<void(Obuff *)> &write);
// A list written into the reply payload when it fits, else whole into the
// transfer file ("@" and its path); never cut inside a record. `counted`
// sets the payload length to the bytes written plus one.
void inline_list(int reply, const std::function<void(Obuff *)> &write, bool counted = false);
// The item list of a request payload: ";"-ended items, or "@" and the path
// of a file holding them. False when the file cannot be read.
bool input_items(const char *payload, std::vector<std::string> *items);
// The controller's note that the stop points must be reloaded.
void change_bps();
// The engine's clusters.
Clusters &clusters();

}  // namespace dbreq

// The run-time model's part of the filter database: the sections it owns
// in the file (source stop points, hidden classes, hidden objects), in the
// order they are written. Each section's store writes its start marker, its
// lines and its end marker; retrieve reads on from where the file stands;
// clean empties the table. Until the run-time model installs its own, each
// section is written empty and its lines are passed over when read.
struct FdbRuntimeSection {
    const char *start;
    const char *end;
    std::function<void(FILE *)> store;
    std::function<void(FILE *)> retrieve;
    std::function<void()> clean;
};
// 0 source stop points, 1 hidden classes, 2 hidden objects.
FdbRuntimeSection &fdb_runtime_section(int which);

// The run-time monitor's exclusion settings that "configure" sets ("ExFC"
// to "ExOAG"); the run-time model reads them when its monitor applies them.
extern unsigned monitor_exclusion_flags;
// Called by "configure" with the request's keys after the engine's own
// flag words are set, for settings the run-time model keeps elsewhere.
extern void (*configure_runtime_hook)(const LUtable &keys);
// Sets (value "on") or clears (any other value) `bit` of `word` when the
// keys of "configure" hold `key`.
void configure_flag(const LUtable &keys, const char *key, unsigned *word, unsigned bit);

// The handlers of the program database's rows of the request table
// (db_requests.def), each reading the request payload and leaving its
// reply in xdp.
namespace database_requests {
#define DB_HANDLER(decl) void decl;
#include "db_requests.def"
#undef DB_HANDLER
}  // namespace database_requests

// Registers the program database's handlers with the engine core; called
// once by the engine's main, after the core and before the layers above.
void register_database_layer();
