// The Tcl package "Jvapi": jvEventBaseLoad and jvCoordsCreate.
#include "jvapi.h"
#include "jvinternal.h"

#include <cstring>
#include <tcl.h>

// Gives Tcl scripts two commands, one that loads an event log into a new event base and one that
// makes a cursor over a loaded base. The first returns a handle, which the second takes to find
// the base again. Each also creates a further Tcl command under a name the script chooses. Errors
// go back as the interpreter's result, and exceptions of type jv_error are turned into such
// results.
std::string jvCoordsRegister(JVCoords *c);

namespace {

// Sets the interpreter's result and passes code through, so that a command can report and return
// in one statement.
int result(Tcl_Interp *interp, const std::string &t, int code)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(t.c_str(), (int)t.size()));
    return code;
}

const char *LOAD_USAGE = "usage: jvEventBaseLoad filename handle ?-v[v]~dump dumpfileName?";

int jvEventBaseLoad(void *, Tcl_Interp *interp, int argc, const char *argv[])
{
    if (argc < 3 || argc > 6)
        return result(interp, LOAD_USAGE, TCL_ERROR);
    JVEventBase *eb;
    try {
        eb = new JVEventBase(interp);
    } catch (const jv_error &e) {
        return result(interp, std::string("Exception whilst creating event base: ") + e.message(), TCL_ERROR);
    }
    int level = 0;
    FILE *dump = nullptr;
    for (int i = 3; i < argc; i++) {
        if (strncmp(argv[i], "-v", 2) == 0) {
            // The level is the number of characters after the dash: "-v" gives 1, "-vv" gives 2.
            level = (int)strlen(argv[i]) - 1;
        } else if (strcmp(argv[i], "-dump") == 0) {
            if (i + 1 >= argc) {
                delete eb;
                return result(interp, LOAD_USAGE, TCL_ERROR);
            }
            if (dump)
                fclose(dump);
            dump = fopen(argv[++i], "w");
            if (!dump) {
                delete eb;
                return result(interp, std::string("Could not open dump file ") + argv[i] + ": " + strerror(errno),
                              TCL_ERROR);
            }
        }
    }
    eb->setVerbosity(level);
    // Failures are collected here instead of returned at once, so that the dump file is closed on
    // either path before the base is given up.
    std::string error;
    try {
        if (eb->load(argv[1], nullptr, nullptr, dump) != 0)
            error = std::string("Error whilst loading event log: ") + argv[1];
    } catch (const jv_error &e) {
        error = std::string("Exception whilst loading event log: ") + e.message();
    }
    if (dump)
        fclose(dump);
    // The command is made only for a base that loaded; if making it fails, the base is deleted
    // below like one that did not load.
    if (error.empty() && eb->tclCmdCreate(interp, argv[2]) != 0)
        error = "Error creating Tcl commands";
    if (!error.empty()) {
        delete eb;
        return result(interp, error, TCL_ERROR);
    }
    // A log that loaded only in part still gives its base; the return
    // options say what was amiss (catch ... res opts; dict get $opts -warning).
    if (!eb->warning().empty()) {
        Tcl_Obj *opts = Tcl_NewDictObj();
        Tcl_DictObjPut(interp, opts, Tcl_NewStringObj("-warning", -1),
                       Tcl_NewStringObj(eb->warning().c_str(), (int)eb->warning().size()));
        Tcl_SetReturnOptions(interp, opts);
    }
    // From here on the base stays alive without a pointer kept here; the script reaches it through
    // this handle or the command made above.
    return result(interp, JVEventBase::handleFromPtr(eb), TCL_OK);
}

// Tcl calls this when the cursor's command is deleted or replaced. It frees the handle text that
// was the command's client data, not the cursor.
void coordsCmdDelete(void *cd)
{
    delete (std::string *)cd;
}

int jvCoordsCreate(void *, Tcl_Interp *interp, int argc, const char *argv[])
{
    if (argc < 4)
        return result(interp, "usage: jvCoordsCreate name handle time ?ctx? ?eventType?", TCL_ERROR);
    JVEventBase *eb = JVEventBase::ptrFromHandle(argv[2]);
    if (!eb)
        return result(interp, "invalid event base handle", TCL_ERROR);
    // A time that is no number, or a context the base does not hold, would
    // give a cursor somewhere else than asked (at the log's start, over
    // every context) without a word; they are refused instead. An empty
    // context word still means any context, so that a type can be given.
    double t = 0.0;
    // Tcl_GetDouble has already left its message in the interpreter, so only the code is returned.
    if (Tcl_GetDouble(interp, argv[3], &t) != TCL_OK)
        return TCL_ERROR;
    JVContext ctx = JVCoords::anyContext();
    // With the words "c h 0 {} 7" the empty context is skipped here and the cursor covers type 7
    // in any context.
    if (argc > 4 && *argv[4]) {
        ctx = eb->ctxFromName(argv[4]);
        if (!ctx)
            return result(interp, std::string("unknown context \"") + argv[4] + "\"", TCL_ERROR);
    }
    unsigned short type = JVCoords::anyEvent();
    if (argc > 5) {
        int n = 0;
        if (Tcl_GetInt(interp, argv[5], &n) != TCL_OK)
            return TCL_ERROR;
        type = (unsigned short)n;
    }
    JVCoords *c;
    try {
        c = new JVCoords(eb, t, ctx, type, 0, 0);
    } catch (const jv_error &e) {
        return result(interp, e.message(), TCL_ERROR);
    }
    std::string h = jvCoordsRegister(c);
    result(interp, h, TCL_OK);
    // The command carries its own copy of the handle, not a pointer to the cursor. The script gets
    // the handle as the result, not the command's name.
    if (!Tcl_CreateCommand(interp, argv[1], &JVCoords::tclCmdHandler, new std::string(h), coordsCmdDelete))
        return TCL_ERROR;
    return TCL_OK;
}

}  // namespace

// Calls Tcl directly, so the stub table must be set before this runs; Jvapi_Init sees to that for
// a loaded package.
int jvCommandsAdd(Tcl_Interp *interp)
{
    if (!Tcl_CreateCommand(interp, "jvEventBaseLoad", jvEventBaseLoad, nullptr, nullptr))
        return TCL_ERROR;
    if (!Tcl_CreateCommand(interp, "jvCoordsCreate", jvCoordsCreate, nullptr, nullptr))
        return TCL_ERROR;
    return TCL_OK;
}

// Tcl's load command looks this function up by name, hence the C linkage.
extern "C" int Jvapi_Init(Tcl_Interp *interp)
{
    // This has to come before any other Tcl call. The 0 accepts later compatible versions too, not
    // just 8.6 itself.
    if (!Tcl_InitStubs(interp, "8.6", 0))
        return TCL_ERROR;
    int r = Tcl_PkgProvide(interp, "Jvapi", "2.0");
    if (r != TCL_OK)
        return r;
    return jvCommandsAdd(interp);
}
