// The navigator's application object: sets up the language, the signal
// and error handlers, the X error handler, the string tables and the
// application database in their order, opens and closes source projects,
// and offers the data model to an embedding program.
#pragma once

#include <cstdarg>

class GString;
class ApiFiles;
class ApiClasses;
class ApiModules;
class ApiFunctions;

// What the programming interface asks of the application database. The
// application database's library registers them (the model library sits
// below it and cannot call it directly).
struct ApiDatabaseHooks {
    void (*create)(const char *title, int message_logging, int delay, int delay_on_halt, int engine_setting4) = nullptr;
    void (*destroy)() = nullptr;
    // StartMonitor for a source project (kind 3); non-zero when started.
    int (*start_monitor)(const char *project, const char *engine_directory) = nullptr;
    int (*load_directories)(char **directories, char **include_paths, char **macros, char **source_extensions,
                            int build_call_tree, int verbose, int cache_headers, char *cache_header_memory,
                            int check_macro_changes, int clinkage, char **clinkage_extensions) = nullptr;
    int (*unload_directories)() = nullptr;
    int (*project_is_open)() = nullptr;
    // Registers a call-back of the data-model triggers.
    void (*register_trigger)(int trigger, int (*callback)(void *, va_list), void *data) = nullptr;
};
void set_api_database_hooks(const ApiDatabaseHooks &hooks);
const ApiDatabaseHooks &api_database_hooks();

class API {
public:
    API(const char *title, const char *language, int language_differs, const char *language_directory,
        int catch_user, int catch_crashes, int catch_deadpipe, int catch_interrupt, int catch_termination,
        void (*exit_callback)(), void (*crash_callback)());
    API(const char *title, const char *language_directory, void (*exit_callback)(), void (*crash_callback)());
    ~API();
    API(const API &) = delete;
    API &operator=(const API &) = delete;

    int ApiInitialise(const char *title, int message_logging, int delay, int delay_on_halt, int engine_setting4,
                      int catch_user, int catch_crashes, int catch_deadpipe, int catch_interrupt,
                      int catch_termination, void (*exit_callback)(), void (*message_box)(const GString *, const GString *),
                      void (*console_message)(const GString *));
    int ApiInitialise(const char *title, void (*exit_callback)(), void (*message_box)(const GString *, const GString *),
                      void (*console_message)(const GString *));
    int ApiInitialise(const char *title, void (*exit_callback)(), void (*message_box)(const char *, const char *),
                      void (*console_message)(const char *));

    int OpenProject(const char *project, const char *engine_directory, char **directories, char **include_paths,
                    char **macros, char **source_extensions, int build_call_tree, int verbose, int cache_headers,
                    char *cache_header_memory, int check_macro_changes, int clinkage, char **clinkage_extensions,
                    void (*on_opened)());
    int ProjectIsOpen();
    void CloseProject();

    void EventLoop();
    ApiFiles *GetFiles();
    ApiClasses *GetClasses();
    ApiModules *GetModules();
    ApiFunctions *GetFunctions();

    void (*on_opened)() = nullptr;

private:
    void construct(const char *title, const char *language, int language_differs, const char *language_directory,
                   int catch_user, int catch_crashes, int catch_deadpipe, int catch_interrupt,
                   int catch_termination, void (*exit_callback)(), void (*crash_callback)());
    int initialise_rest(const char *title, int message_logging, int delay, int delay_on_halt, int engine_setting4,
                        int catch_user, int catch_crashes, int catch_deadpipe, int catch_interrupt,
                        int catch_termination);
};

extern API *Api;

// Trigger 18's call-back: runs the stored project-opened call-back and
// stays registered.
int ApiProjectOpened(void *data, va_list arguments);
