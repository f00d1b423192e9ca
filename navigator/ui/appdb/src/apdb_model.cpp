// The application database's life, its project and its clearing points as
// the data model and the programming interface use them.
#include "appdb/apdb_model.h"

#include <link/vizo.h>
#include <model/apdclass.h>
#include <model/apdi.h>
#include <model/apdobj.h>
#include <model/piotabs.h>

namespace {
ModelDatabase *the_database = nullptr;
}

ModelDatabase::ModelDatabase(const char *title, int message_logging, int delay, int delay_on_halt, int)
    : ApplicationDatabase(message_logging, unsigned(delay), unsigned(delay_on_halt)), titleD(title ? title : "QRK") {}

ModelDatabase::~ModelDatabase() {
    clear_all();
    if (the_database == this)
        the_database = nullptr;
}

void ModelDatabase::CreateApplicationDatabase(const char *title, int message_logging, int delay, int delay_on_halt,
                                              int engine_setting4) {
    the_database = new ModelDatabase(title, message_logging, delay, delay_on_halt, engine_setting4);
}

void ModelDatabase::DestroyApplicationDatabase() {
    delete the_database;
    the_database = nullptr;
}

ModelDatabase *ModelDatabase::instance() { return the_database; }

void ModelDatabase::RegisterWithApi() {
    ApiDatabaseHooks h;
    h.create = [](const char *title, int logging, int delay, int on_halt, int setting4) {
        CreateApplicationDatabase(title, logging, delay, on_halt, setting4);
    };
    h.destroy = [] { DestroyApplicationDatabase(); };
    h.start_monitor = [](const char *project, const char *dir) {
        return the_database ? the_database->StartMonitor(3, project, dir) : 0;
    };
    h.load_directories = [](char **dirs, char **includes, char **macros, char **exts, int tree, int verbose,
                            int cache, char *memory, int check, int clinkage, char **clexts) {
        return the_database ? the_database->LoadDirectories(dirs, includes, macros, exts, tree, verbose, cache, memory,
                                                            check, clinkage, clexts)
                            : 0;
    };
    h.unload_directories = [] { return the_database ? the_database->UnLoadDirectories() : 1; };
    h.project_is_open = [] { return the_database ? the_database->project_loaded() : 0; };
    h.register_trigger = [](int trigger, int (*callback)(void *, va_list), void *data) {
        if (the_database)
            the_database->callbacks().Register(trigger, callback, data);
    };
    set_api_database_hooks(h);
}

int ModelDatabase::StartMonitor(int kind, const char *project, const char *engine_directory) {
    set_application_name(project);
    return ApplicationDatabase::StartMonitor(kind, "kstrndb", engine_directory);
}

int ModelDatabase::LoadDirectories(char **directories, char **include_paths, char **macros, char **source_extensions,
                                   int build_call_tree, int verbose, int cache_headers, char *cache_header_memory,
                                   int check_macro_changes, int clinkage_flag, char **clinkage_extensions) {
    ProjectSettings s;
    s.include_paths = include_paths;
    s.macros = macros;
    s.build_call_tree = build_call_tree;
    s.verbose = verbose;
    s.cache_headers = cache_headers;
    if (cache_header_memory)
        s.cache_memory = cache_header_memory;
    s.check_macros = check_macro_changes;
    s.source_extensions = source_extensions;
    s.clinkage = clinkage_flag;
    s.clinkage_extensions = clinkage_extensions;
    last_load_resultD = ApplicationDatabase::LoadDirectories(directories, s);
    return last_load_resultD;
}

int ModelDatabase::UnLoadDirectories() {
    clear_all();
    free_application_info();
    if (!project_loadedD && !abort_requestedD)
        return 1;
    project_loadedD = 0;
    abort_requestedD = 0;
    return vizo()->UnLoadExe(0);
}

void ModelDatabase::free_application_info() {
    application_nameD.clear();
    kind_ = 0;
}

void ModelDatabase::application_loaded() {
    if (kind_ == 3)
        project_loadedD = 1;
    else
        executable_loadedD = 1;
    ApplicationDatabase::application_loaded();
}

void ModelDatabase::application_unloaded(GString *text) {
    project_loadedD = 0;
    executable_loadedD = 0;
    ApplicationDatabase::application_unloaded(text);
}

ApdClasses *ModelDatabase::class_hierarchy() {
    if (class_hierarchy_staleD || !class_hierarchyD) {
        if (class_hierarchyD) {
            class_hierarchyD->clear_class_references();
            delete class_hierarchyD;
        }
        class_hierarchyD = ApdGetClassHierarchy();
        class_hierarchy_staleD = 0;
    }
    return class_hierarchyD;
}

void ModelDatabase::clear_all() {
    class_hierarchy_staleD = 1;
    delete objectsD;
    objectsD = nullptr;
    if (class_hierarchyD) {
        class_hierarchyD->clear_class_references();
        delete class_hierarchyD;
        class_hierarchyD = nullptr;
    }
    ApplicationDatabase::clear_all();
}

void ModelDatabase::clear_transient() {
    delete objectsD;
    objectsD = nullptr;
    ApplicationDatabase::clear_transient();
}
