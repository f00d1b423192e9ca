// Helpers shared by the library's own sources.
#pragma once

#include <string>

// The directory that holds libjvapi itself.
std::string jvLibraryDir();
// A run-time file under host/resource of ZORVAN_BASE, or of the tree that
// holds the library when ZORVAN_BASE is not set.
std::string jvResourcePath(const std::string &rel);
// Makes sure the library's Tcl stub table is set for this process.
void jvTclStubsEnsure(struct Tcl_Interp *interp);
// A new interpreter (the library may be used without one).
struct Tcl_Interp *jvTclInterpNew();

#include <memory>
#include <mutex>
#include <tcl.h>
#include <vector>

class CContext;
class JVEventBase;

// The commands of an interpreter's event bases' contexts, made when a
// script first calls one (see ctxcommands.cpp).
class JvContextCommands : public std::enable_shared_from_this<JvContextCommands> {
public:
    // The interpreter's, its handler of unknown commands put in place: on
    // the interpreter's thread.
    static std::shared_ptr<JvContextCommands> of(Tcl_Interp *interp);
    ~JvContextCommands();
    // The contexts eb has now get commands named name, a full stop and the
    // context's name (any thread); allow adds one made since.
    void add(const std::string &name, JVEventBase *eb);
    void allow(const std::string &name, JVEventBase *eb, const CContext *ctx);
    // Forgets eb's names and deletes the commands made under them: on the
    // interpreter's thread.
    void drop(JVEventBase *eb);
    // False once the interpreter is deleted.
    bool alive() const;

private:
    struct Entry;
    struct Made;
    explicit JvContextCommands(Tcl_Interp *interp);
    void install(Tcl_Interp *interp);
    static void interpGone(void *cd, Tcl_Interp *interp);
    static int unknown(void *cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]);
    static int invoke(void *cd, Tcl_Interp *interp, int argc, const char *argv[]);
    static void deleted(void *cd);
    // Makes the command of the context the fully qualified name (without
    // its leading "::") names, when it is one not made yet: true when made.
    bool make(Tcl_Interp *interp, const std::string &name);
    mutable std::mutex m_;
    Tcl_Interp *interp_;
    Tcl_Obj *previous_ = nullptr;    // the handler of unknown commands before
    std::vector<std::unique_ptr<Entry>> entries_;
};
