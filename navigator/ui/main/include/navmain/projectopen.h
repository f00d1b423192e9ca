// A project kept in its project file, opened on the engine: the file's
// directories, include paths and parser settings go out in the engine's
// order (include paths, macros, parsing, source and C-linkage extensions,
// each awaited), then the load of the directories.
#pragma once

#include <string>
#include <vector>

class API;

// `project_file` must be open in the profile store. Directories that
// cannot be sent (gone, or holding ";") are left out, each with its
// reason in *problems. The result is API::OpenProject's: 0 when the
// engine did not start.
int open_project_file(API &api, const char *project_file, const char *engine_directory, void (*on_opened)(),
                      std::vector<std::string> *problems);
