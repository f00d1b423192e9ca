/*
 * zpxdorn - registry, host-library and small helper commands: which target
 * servers run (and registering services by hand), facts of a target CPU,
 * the tool identifier of a connection, the environment's version and
 * binding list elements to variables.
 */
#include "zpxtclInt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dorn.h"

namespace {

void setResult(Tcl_Interp *interp, const char *text)
{
    Tcl_SetResult(interp, const_cast<char *>(text), TCL_VOLATILE);
}

/* A registry request on a handle of its own, ended on every path. */
struct TempHandle {
    HZPX h = nullptr;
    int held = 0;
    explicit TempHandle(Tcl_Interp *interp) : held(zpxTclAlarmHold(interp))
    {
        if (zpxInitialize(&h) != 0)
            h = nullptr;
    }
    ~TempHandle()
    {
        if (h != nullptr)
            zpxTerminate(h);
        zpxTclAlarmRelease(held);
    }
    TempHandle(const TempHandle &) = delete;
    TempHandle &operator=(const TempHandle &) = delete;
};

/* The library's message for the handle's last error. */
void libraryMessage(Tcl_Interp *interp, HZPX h)
{
    const char *m = zpxErrMsgGet(h);
    setResult(interp, m != nullptr && m[0] != '\0' ? m : zpxTclErrorString(interp, zpxErrGet(h)));
}

int infoQCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc > 4) {
        setResult(interp, "usage: zpxInfoQ [namePat [typePat [keyPat]]]");
        return TCL_ERROR;
    }
    TempHandle t(interp);
    if (t.h == nullptr) {
        setResult(interp, "could not initialize ZPX handle");
        return TCL_ERROR;
    }
    ZPX_SVR_DESC *list = zpxInfoQ(t.h, argc > 1 ? argv[1] : nullptr, argc > 2 ? argv[2] : nullptr,
                                  argc > 3 ? argv[3] : nullptr);
    /* No server matching is an empty answer, not a failure. */
    if (list == nullptr && zpxErrGet(t.h) != 0 &&
        zpxErrGet(t.h) != ZPX_ERR_REGISTRY_NAME_NOT_FOUND) {
        libraryMessage(interp, t.h);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    for (ZPX_SVR_DESC *d = list; d != nullptr; d = d->next) {
        if (d->dornName == nullptr)
            continue;
        Tcl_AppendResult(interp, "{", (char *)nullptr);
        Tcl_AppendElement(interp, d->dornName);
        Tcl_AppendElement(interp, d->dornType ? d->dornType : "");
        Tcl_AppendElement(interp, d->dornKey ? d->dornKey : "");
        Tcl_AppendResult(interp, d->next != nullptr ? "}\n" : "}", (char *)nullptr);
    }
    if (list != nullptr)
        zpxResultFree(t.h, list);
    return TCL_OK;
}

int registerCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 4) {
        setResult(interp, "usage: zpxRegister name type key");
        return TCL_ERROR;
    }
    TempHandle t(interp);
    if (t.h == nullptr) {
        setResult(interp, "could not initialize ZPX handle");
        return TCL_ERROR;
    }
    ZPX_SVR_DESC *d = zpxRegister(t.h, argv[1], argv[2], argv[3]);
    if (d == nullptr) {
        libraryMessage(interp, t.h);
        return TCL_ERROR;
    }
    zpxResultFree(t.h, d);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int unregisterCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc != 2) {
        setResult(interp, "usage: zpxUnregister name");
        return TCL_ERROR;
    }
    TempHandle t(interp);
    if (t.h == nullptr) {
        setResult(interp, "could not initialize ZPX handle");
        return TCL_ERROR;
    }
    if (zpxUnregister(t.h, argv[1]) != 0) {
        libraryMessage(interp, t.h);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

/* A fact of a CPU (1 architecture directory, 2 leading symbol character,
 * 3 demangler, 4 CPU name), or "" when the table has none. */
std::string cpuFact(uint32_t cpu, int type)
{
    char *fact = zpxCpuInfoGet(cpu, type);
    std::string s = fact != nullptr ? fact : "";
    free(fact);
    return s;
}

int cpuInfoGetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    bool want[5] = {false, false, false, false, false};
    bool haveNumber = false;
    unsigned int cpu = 0;
    bool bad = argc < 2 || argc > 6;
    for (int i = 1; i < argc && !bad; i++) {
        if (strcmp(argv[i], "-a") == 0)
            want[1] = true;
        else if (strcmp(argv[i], "-l") == 0)
            want[2] = true;
        else if (strcmp(argv[i], "-d") == 0)
            want[3] = true;
        else if (strcmp(argv[i], "-n") == 0)
            want[4] = true;
        else {
            char extra;
            int v = 0;
            if (haveNumber || sscanf(argv[i], "%i%c", &v, &extra) != 1)
                bad = true;
            cpu = static_cast<unsigned int>(v);
            haveNumber = true;
        }
    }
    if (bad || !haveNumber) {
        Tcl_ResetResult(interp);
        Tcl_AppendResult(interp, "usage: zpxCpuInfoGet [-a] [-d] [-l] [-n] ", "cpuNum\n",
                         "\t-a returns target architecture directory\n",
                         "\t-d returns demangler name\n", "\t-l returns leading symbol character\n",
                         "\t-n returns CPU name", (char *)nullptr);
        return TCL_ERROR;
    }
    int asked = 0;
    for (int t = 1; t <= 4; t++)
        asked += want[t];
    if (asked == 0) {
        for (int t = 1; t <= 4; t++)
            want[t] = true;
        asked = 4;
    }
    Tcl_ResetResult(interp);
    for (int t = 1; t <= 4; t++) {
        if (!want[t])
            continue;
        std::string fact = cpuFact(cpu, t);
        if (!fact.empty() || asked > 1)
            Tcl_AppendElement(interp, fact.c_str());
    }
    return TCL_OK;
}

int toolIdGetCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    HZPX_ENTRY *entry;
    int timeoutMs;
    const char *errVar;
    int taken = zpxTclGenericArgs(interp, argv[0], argc - 1, argv + 1, &entry, &timeoutMs, &errVar);
    if (taken < 0)
        return TCL_ERROR;
    if (argc - 1 - taken > 1) {
        setResult(interp, "usage: zpxToolIdGet");
        return TCL_ERROR;
    }
    if (errVar != nullptr && Tcl_SetVar(interp, errVar, "", TCL_LEAVE_ERR_MSG) == nullptr)
        return TCL_ERROR;
    char buf[32];
    snprintf(buf, sizeof buf, "%#x", zpxTclToolId(entry->conn));
    setResult(interp, buf);
    return TCL_OK;
}

int tsVersionGetCmd(ClientData, Tcl_Interp *interp, int argc, const char **)
{
    if (argc != 1) {
        setResult(interp, "No parameter expected.");
        return TCL_ERROR;
    }
    setResult(interp, dornVersionString);
    return TCL_OK;
}

int bindNamesToListCmd(ClientData, Tcl_Interp *interp, int argc, const char **argv)
{
    if (argc < 3) {
        setResult(interp, "usage: bindNamesToList names values");
        return TCL_ERROR;
    }
    int nNames, nValues;
    const char **names = nullptr;
    const char **values = nullptr;
    if (Tcl_SplitList(interp, argv[1], &nNames, &names) != TCL_OK)
        return TCL_ERROR;
    if (Tcl_SplitList(interp, argv[2], &nValues, &values) != TCL_OK) {
        Tcl_Free(reinterpret_cast<char *>(names));
        return TCL_ERROR;
    }
    int rc = TCL_OK;
    for (int i = 0; i < nNames; i++) {
        if (Tcl_SetVar(interp, names[i], i < nValues ? values[i] : "0", TCL_LEAVE_ERR_MSG) ==
            nullptr) {
            rc = TCL_ERROR;
            break;
        }
    }
    Tcl_Free(reinterpret_cast<char *>(names));
    Tcl_Free(reinterpret_cast<char *>(values));
    if (rc == TCL_OK)
        Tcl_ResetResult(interp);
    return rc;
}

}  // namespace

extern "C" int zpxTclDornCommandsAdd(Tcl_Interp *interp)
{
    static const struct {
        const char *name;
        Tcl_CmdProc *proc;
    } cmds[] = {
        {"zpxCpuInfoGet", cpuInfoGetCmd},     {"zpxInfoQ", infoQCmd},
        {"zpxToolIdGet", toolIdGetCmd},       {"zpxRegister", registerCmd},
        {"zpxUnregister", unregisterCmd},     {"zpxTsVersionGet", tsVersionGetCmd},
        {"bindNamesToList", bindNamesToListCmd},
    };
    for (const auto &c : cmds)
        Tcl_CreateCommand(interp, c.name, c.proc, nullptr, nullptr);
    return enumCommandsAdd(interp);
}
