// Names the user types or chooses for a project: the project file's name
// and the directories of its lists.
#pragma once

// The directories a project list refuses: project_directory_problem.
#include <prefs/projectfile.h>

#include <string>

// A typed path with "~", "~user" or "$NAME" at its front expanded from the
// password database or the environment, never by a shell; an unknown user
// or an unset variable leaves the text as typed.
std::string expand_directory_string(const std::string &text);

// The project file for a chosen name: a trailing ".prj" in any case is
// the extension already, anything else gets ".PRJ" appended (a ".prj"
// inside the name, as in "src/a.prj.old/b", is part of the name).
std::string project_file_name(const std::string &chosen);
