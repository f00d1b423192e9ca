// The application object: the two start-up stages, projects, take-down
// and the embedding interface.
#include "model/apdi.h"

#include "model/apdclass.h"
#include "model/apdfile.h"
#include "model/apdfunc.h"
#include "model/apdmod.h"
#include "model/apiclass.h"
#include "model/apifile.h"
#include "model/apifunc.h"
#include "model/apimod.h"

#include "navbase/errhand.h"
#include "navbase/gtables.h"
#include "navbase/language.h"
#include "navbase/signals.h"
#include "navbase/xerrors.h"
#include "views/vnotifier.h"

// Brings the application up in two stages, opens and closes projects, and hands out wrapped lists
// of files, classes, modules and functions. The constructor sets up language and signal handling;
// ApiInitialise then adds error handling, string tables and the database side, and relies on the
// constructor's signal handler. Everything concerning the database goes through a table of hooks,
// which should be installed before the second stage. OpenProject starts loading, and a trigger
// later reports back through the stored callback.
API *Api = nullptr;

namespace {
ApiDatabaseHooks hooks;
constexpr int kTriggerLoaded = 18;   // the application is loaded
}  // namespace

// Copies the whole table, so entries left null in h also replace earlier ones. The create hook
// runs only inside ApiInitialise, so a table installed after that misses it.
void set_api_database_hooks(const ApiDatabaseHooks &h) { hooks = h; }
const ApiDatabaseHooks &api_database_hooks() { return hooks; }

API::API(const char *title, const char *language, int language_differs, const char *language_directory,
         int catch_user, int catch_crashes, int catch_deadpipe, int catch_interrupt, int catch_termination,
         void (*exit_callback)(), void (*crash_callback)()) {
    construct(title, language, language_differs, language_directory, catch_user, catch_crashes, catch_deadpipe,
              catch_interrupt, catch_termination, exit_callback, crash_callback);
}

// Short form for an English start with all five kinds of signal catching switched on.
API::API(const char *title, const char *language_directory, void (*exit_callback)(), void (*crash_callback)()) {
    construct(title, "en", 0, language_directory, 1, 1, 1, 1, 1, exit_callback, crash_callback);
}

void API::construct(const char *title, const char *language, int language_differs, const char *language_directory,
                    int catch_user, int catch_crashes, int catch_deadpipe, int catch_interrupt,
                    int catch_termination, void (*exit_callback)(), void (*crash_callback)()) {
    // A language other than the locale's reads the English files.
    CreateCurrentLanguage(language, language_directory, language_differs);
    // First of two set-up calls on the same handler, marked by the 0; initialise_rest() repeats
    // the call with 1 once the toolkit context exists.
    signal_handler = new SignalHandler(title, exit_callback, crash_callback);
    signal_handler->set_up_signal_handlers(0, catch_user, catch_crashes, catch_deadpipe, catch_interrupt,
                                           catch_termination);
}

int API::ApiInitialise(const char *title, int message_logging, int delay, int delay_on_halt, int engine_setting4,
                       int catch_user, int catch_crashes, int catch_deadpipe, int catch_interrupt,
                       int catch_termination, void (*exit_callback)(),
                       void (*message_box)(const GString *, const GString *), void (*console_message)(const GString *)) {
    // Has to exist before initialise_rest(), which reports a missing string table through it.
    error_handler = new ErrorHandler(title, exit_callback, message_box, console_message);
    return initialise_rest(title, message_logging, delay, delay_on_halt, engine_setting4, catch_user, catch_crashes,
                           catch_deadpipe, catch_interrupt, catch_termination);
}

// Passes 0 for logging and both delays, and 1 for engine_setting4 and every catch flag.
int API::ApiInitialise(const char *title, void (*exit_callback)(), void (*message_box)(const GString *, const GString *),
                       void (*console_message)(const GString *)) {
    return ApiInitialise(title, 0, 0, 0, 1, 1, 1, 1, 1, 1, exit_callback, message_box, console_message);
}

// Cannot forward to the long overload, which accepts only GString callbacks, so it builds the
// error handler itself and passes the same default settings on.
int API::ApiInitialise(const char *title, void (*exit_callback)(), void (*message_box)(const char *, const char *),
                       void (*console_message)(const char *)) {
    error_handler = new ErrorHandler(title, exit_callback, message_box, console_message);
    return initialise_rest(title, 0, 0, 0, 1, 1, 1, 1, 1, 1);
}

// Common end of all ApiInitialise forms. Returns 1 on success and 0 as soon as one of the three
// tables cannot be created; in that case neither the translations nor the create hook is reached.
int API::initialise_rest(const char *title, int message_logging, int delay, int delay_on_halt, int engine_setting4,
                         int catch_user, int catch_crashes, int catch_deadpipe, int catch_interrupt,
                         int catch_termination) {
    // The toolkit's application context needs no display, so the interface
    // starts headless.
    x_error_handler = new QRKXErrorHandler(notifier.appContext());
    signal_handler->set_up_signal_handlers(1, catch_user, catch_crashes, catch_deadpipe, catch_interrupt,
                                           catch_termination);
    GStringTables *tables = GStringTables::CreateGStringTables();
    for (int i = 0; i < 3; ++i)
        if (!tables->create_table(i)) {
            error_handler->cannot_access_file(tables->fullname_of_table(i), 6, 1);
            return 0;
        }
    // Comes after the loop so that all three tables exist when the translations are built.
    tables->create_translations();
    if (hooks.create)
        hooks.create(title, message_logging, delay, delay_on_halt, engine_setting4);
    return 1;
}

// The destroy hook is called whether or not the create hook ever ran, so it has to cope with both.
// The global pointer is cleared only if it refers to this object, which leaves another instance's
// pointer alone.
API::~API() {
    DestroyCurrentLanguage();
    GStringTables::DestroyGStringTables();
    if (hooks.destroy)
        hooks.destroy();
    if (Api == this)
        Api = nullptr;
}

// Returns 0 when the monitor does not start or no start_monitor hook is installed. A return of 1
// means only that the monitor started and loading was requested; completion is reported through
// opened.
int API::OpenProject(const char *project, const char *engine_directory, char **directories, char **include_paths,
                     char **macros, char **source_extensions, int build_call_tree, int verbose, int cache_headers,
                     char *cache_header_memory, int check_macro_changes, int clinkage, char **clinkage_extensions,
                     void (*opened)()) {
    if (!hooks.start_monitor || !hooks.start_monitor(project, engine_directory))
        return 0;
    if (hooks.load_directories)
        hooks.load_directories(directories, include_paths, macros, source_extensions, build_call_tree, verbose,
                               cache_headers, cache_header_memory, check_macro_changes, clinkage,
                               clinkage_extensions);
    if (opened) {
        // Stored before the trigger is registered, so ApiProjectOpened finds it when the trigger
        // fires. The object is passed as a raw pointer and must stay alive as long as that can
        // happen.
        on_opened = opened;
        if (hooks.register_trigger)
            hooks.register_trigger(kTriggerLoaded, ApiProjectOpened, this);
    }
    return 1;
}

// Without a hook the answer is 0, the same as for no open project.
int API::ProjectIsOpen() { return hooks.project_is_open ? hooks.project_is_open() : 0; }

void API::CloseProject() {
    if (hooks.unload_directories)
        hooks.unload_directories();
}

// The data argument is the API object given at registration, which lets this free function reach
// the callback stored there.
int ApiProjectOpened(void *data, va_list) {
    auto *api = static_cast<API *>(data);
    if (api && api->on_opened)
        api->on_opened();
    return 0;
}

void API::EventLoop() { notifier.start(); }

// Always returns a new wrapper that the caller must delete. Without a store it wraps a null list,
// so a non-null result does not show that files were found.
ApiFiles *API::GetFiles() {
    ApdStore *s = apd_store();
    return new ApiFiles(s ? s->ApdGetFiles("*") : nullptr, true);
}

// Asks for the class hierarchy as a whole; the other three getters send the pattern "*".
ApiClasses *API::GetClasses() {
    ApdStore *s = apd_store();
    return new ApiClasses(s ? s->ApdGetClassHierarchy() : nullptr, true);
}

ApiModules *API::GetModules() {
    ApdStore *s = apd_store();
    return new ApiModules(s ? s->ApdGetModules("*") : nullptr, true);
}

ApiFunctions *API::GetFunctions() {
    ApdStore *s = apd_store();
    return new ApiFunctions(s ? s->ApdGetFunctions("*") : nullptr, true);
}
