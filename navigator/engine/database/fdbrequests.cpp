// The filter database file: the saved exclusions and stop points. The
// program database writes and reads its own sections (modules, classes,
// functions, function stop points); the run-time model's sections (source
// stop points, hidden classes, hidden objects) go through the hooks it
// installs, in the file's order. A save goes to a temporary beside the file
// and is renamed into place only when every byte is written, so a failed
// save leaves the old file whole and is answered "error" naming the path.
#include "dbrequests.h"

#include "engine.h"
#include "progrecords.h"
#include "replytable.h"

#include "navbase/fault.h"
#include "navbase/gstring.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

using namespace dbreq;

// Text of the error reply for a filter database that cannot be written.
const char MM_FilterDatabaseNotSaved[] = "MM_FilterDatabaseNotSaved";

namespace {
const char kSource[] = "fdb";

// Passes over the lines up to the end marker once the start marker has
// been read: a section whose owner has not installed a reader.
void skipSection(FILE *file, const char *start, const char *end)
{
    std::string line;
    bool in = false;
    while (read_fdb_line(file, &line)) {
        if (!in) {
            in = line == start;
            continue;
        }
        if (line == end)
            return;
    }
}

FdbRuntimeSection makeSection(const char *start, const char *end)
{
    FdbRuntimeSection s;
    s.start = start;
    s.end = end;
    s.store = [start, end](FILE *f) { fprintf(f, "%s\n%s\n", start, end); };
    s.retrieve = [start, end](FILE *f) { skipSection(f, start, end); };
    s.clean = [] {};
    return s;
}

std::string payloadText()
{
    return std::string(xdp->request, strnlen(xdp->request, xdp->request_length));
}

void setPath(const std::string &path)
{
    free(control->filter_database);
    control->filter_database = strdup(path.c_str());
}

// Every filter setting goes: exclusions (placeholders with them),
// patterns, function marks and the run-time model's sections.
void fdbClean()
{
    module_lookup->clean();
    classes->clean();
    function_lookup->clean();
    function_lookup->de_ignore();
    function_lookup->walk([](Function *f) { f->flags &= ~uint32_t(FN_STOP1 | FN_STOP2); });
    for (int i = 0; i < 3; ++i)
        fdb_runtime_section(i).clean();
}

// Writes the file at `path`; false (errno kept) when any step fails.
bool store(const std::string &path)
{
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    FILE *file = fdopen(fd, "w");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    module_lookup->store(file);
    classes->store(file);
    function_lookup->store(file);
    function_lookup->store_stoppoints(file);
    for (int i = 0; i < 3; ++i)
        fdb_runtime_section(i).store(file);
    bool ok = fflush(file) == 0 && !ferror(file) && fsync(fileno(file)) == 0;
    int saved = errno;
    ok = fclose(file) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok) {
        saved = errno ? errno : saved;
        unlink(temp.c_str());
        errno = saved;
    }
    return ok;
}

// Stores at the current path; an error reply naming the path when it
// cannot be written.
bool storeOrFail()
{
    if (!control->filter_database)
        return true;
    std::string path = control->filter_database;
    if (store(path))
        return true;
    report_fault(kSource, __LINE__, "Failed to open %s: %s", path.c_str(), strerror(errno));
    fail(MM_FilterDatabaseNotSaved, path.c_str(), strerror(errno));
    return false;
}

void retrieve(FILE *file)
{
    module_lookup->retrieve(file);
    classes->retrieve(file);
    function_lookup->retrieve(file);
    function_lookup->retrieve_stoppoints(file);
    for (int i = 0; i < 3; ++i)
        fdb_runtime_section(i).retrieve(file);
}

void done(int reply)
{
    memset(xdp->payload, 0, 16);
    xdp->payload_length = 0;
    answer(reply);
}

// Empties the filter state, has the stop points reloaded and answers.
void startAfresh(int reply)
{
    control->send_flag = 1;
    fdbClean();
    change_bps();
    done(reply);
}
}  // namespace

FdbRuntimeSection &fdb_runtime_section(int which)
{
    static FdbRuntimeSection sections[3] = {makeSection("#SourceStopStart", "#SourceStopEnd"),
                                            makeSection("#HiddenClassesStart", "#HiddenClassesEnd"),
                                            makeSection("#HiddenObjectsStart", "#HiddenObjectsEnd")};
    return sections[which < 0 || which > 2 ? 0 : which];
}

void database_requests::fdb_new()
{
    ensure_tables();
    setPath(payloadText());
    startAfresh(reply_number("fdb_newed"));
}

// The file is opened first: a path that cannot be read leaves the filter
// state as it was.
void database_requests::fdb_open()
{
    ensure_tables();
    control->send_flag = 1;
    std::string path = payloadText();
    setPath(path);
    // Only a regular file counts as opened: a directory or a pipe named by
    // mistake must not empty the filter state.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
    }
    FILE *file = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!file) {
        if (fd >= 0)
            close(fd);
        report_fault(kSource, __LINE__, "Failed to open %s", path.c_str());
        done(reply_number("fdb_opened"));
        return;
    }
    fdbClean();
    retrieve(file);
    fclose(file);
    change_bps();
    done(reply_number("fdb_opened"));
}

void database_requests::fdb_save()
{
    ensure_tables();
    if (storeOrFail())
        done(reply_number("fdb_saved"));
}

void database_requests::fdb_save_as()
{
    ensure_tables();
    setPath(payloadText());
    if (storeOrFail())
        done(reply_number("fdb_saved_as"));
}

void database_requests::fdb_close()
{
    ensure_tables();
    free(control->filter_database);
    control->filter_database = nullptr;
    startAfresh(reply_number("fdb_closed"));
}

void database_requests::fdb_clear()
{
    ensure_tables();
    startAfresh(reply_number("fdb_cleared"));
}

void database_requests::fdb_name()
{
    xdata_build_app_message(xdp, "%s", control->filter_database ? control->filter_database : "0");
    xdp->payload_length = 0;
    answer(reply_number("fdb_name_is"));
}
