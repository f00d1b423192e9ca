// Names the user types or chooses for a project: the project file's name
// and the directories of its lists.
#pragma once

#include <string>

// A typed path with "~", "~user" or "$NAME" at its front expanded from the
// password database or the environment, never by a shell; an unknown user
// or an unset variable leaves the text as typed.
std::string expand_directory_string(const std::string &text);

// The project file for a chosen name: a trailing ".prj" in any case is
// the extension already, anything else gets ".PRJ" appended (a ".prj"
// inside the name, as in "src/a.prj.old/b", is part of the name).
std::string project_file_name(const std::string &chosen);

// Why a directory cannot go into a project's list, or "" when it can:
// the engine takes ";" as the end of an item, and a directory that is
// gone would be parsed as nothing.
std::string project_directory_problem(const std::string &directory);
