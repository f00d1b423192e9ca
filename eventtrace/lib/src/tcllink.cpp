// The library's link to Tcl: every Tcl call made while a log loads goes
// through JvTclLink, and the library's own stub table is set here.
#include "jvcore.h"
#include "jvinternal.h"

#include <cstdlib>
#include <dlfcn.h>
#include <tcl.h>

// Gets the process a Tcl interpreter and wraps the calls made on it. The link's calls reach Tcl
// through the stub table, so that table must be filled from a live interpreter first.
// jvTclInterpNew cannot use the empty table, so it looks its two functions up by name. The link's
// methods share one interpreter and its single result, which the next evaluation overwrites.
void jvTclStubsEnsure(Tcl_Interp *interp)
{
    if (!tclStubsPtr && interp)
        Tcl_InitStubs(interp, "8.6", 0);
}

Tcl_Interp *jvTclInterpNew()
{
    typedef Tcl_Interp *(*CreateFn)();
    typedef void (*FindExeFn)(const char *);
    void *create = dlsym(RTLD_DEFAULT, "Tcl_CreateInterp");
    void *find = dlsym(RTLD_DEFAULT, "Tcl_FindExecutable");
    if (!create) {
        // RTLD_GLOBAL lets a later RTLD_DEFAULT lookup find these symbols, so a second call skips
        // the load.
        void *lib = dlopen("libtcl8.6.so", RTLD_NOW | RTLD_GLOBAL);
        if (!lib)
            return nullptr;
        create = dlsym(lib, "Tcl_CreateInterp");
        find = dlsym(lib, "Tcl_FindExecutable");
        if (!create)
            return nullptr;
    }
    // Tcl expects this before the first interpreter is made, as it sets up the encodings.
    if (find)
        ((FindExeFn)find)(nullptr);
    Tcl_Interp *interp = ((CreateFn)create)();
    jvTclStubsEnsure(interp);
    return interp;
}

std::string jvLibraryDir()
{
    Dl_info info;
    // The function's own address tells dladdr which loaded object holds this code:
    // "/opt/x/lib/a.so" gives "/opt/x/lib", a bare "a.so" gives ".".
    if (dladdr((void *)&jvLibraryDir, &info) && info.dli_fname) {
        std::string p = info.dli_fname;
        size_t slash = p.rfind('/');
        return slash == std::string::npos ? "." : p.substr(0, slash);
    }
    return ".";
}

std::string jvResourcePath(const std::string &rel)
{
    const char *base = getenv("ZORVAN_BASE");
    std::string root;
    // A variable set to nothing counts as unset.
    if (base && *base)
        root = std::string(base) + "/host";
    else
        root = jvLibraryDir() + "/..";    // <root>/host/lib holds the library
    return root + "/resource/" + rel;
}

// ---------------------------------------------------------------------------

bool JvTclLink::arrayGet(const char *array, const char *key, std::string &out)
{
    const char *v = Tcl_GetVar2(interp_, array, key, TCL_GLOBAL_ONLY);
    // When the element is missing, out keeps its old value.
    if (!v)
        return false;
    out = v;
    return true;
}

int JvTclLink::eval(const std::string &script, std::string *result)
{
    int code = Tcl_EvalEx(interp_, script.c_str(), (int)script.size(), TCL_EVAL_GLOBAL);
    if (result)
        *result = Tcl_GetStringResult(interp_);
    return code;
}

// Each string becomes exactly one word: spaces, $ and brackets are not parsed, unlike in eval.
int JvTclLink::evalWords(const std::vector<std::string> &words, std::string *result)
{
    std::vector<Tcl_Obj *> objv;
    for (const std::string &w : words) {
        Tcl_Obj *o = Tcl_NewStringObj(w.c_str(), (int)w.size());
        // New objects have no references; without this one, evaluation could free a word still in
        // use.
        Tcl_IncrRefCount(o);
        objv.push_back(o);
    }
    int code = Tcl_EvalObjv(interp_, (int)objv.size(), objv.data(), TCL_EVAL_GLOBAL);
    for (Tcl_Obj *o : objv)
        Tcl_DecrRefCount(o);
    if (result)
        *result = Tcl_GetStringResult(interp_);
    return code;
}

bool JvTclLink::commandExists(const std::string &name)
{
    Tcl_CmdInfo info;
    return Tcl_GetCommandInfo(interp_, name.c_str(), &info) != 0;
}

bool JvTclLink::commandCreate(const std::string &name, JvCmdProc *proc, void *clientData)
{
    // With no delete callback, clientData stays the caller's to keep alive and release.
    return Tcl_CreateCommand(interp_, name.c_str(), proc, clientData, nullptr) != nullptr;
}

void JvTclLink::commandDelete(const std::string &name)
{
    Tcl_DeleteCommand(interp_, name.c_str());
}

bool JvTclLink::arraySet(const char *array, const char *key, const std::string &value)
{
    return Tcl_SetVar2(interp_, array, key, value.c_str(), TCL_GLOBAL_ONLY) != nullptr;
}

void JvTclLink::varUnset(const char *name)
{
    Tcl_UnsetVar(interp_, name, TCL_GLOBAL_ONLY);
}

std::string JvTclLink::result()
{
    return Tcl_GetStringResult(interp_);
}

void JvTclLink::resultSet(const std::string &text)
{
    Tcl_SetObjResult(interp_, Tcl_NewStringObj(text.c_str(), (int)text.size()));
}
