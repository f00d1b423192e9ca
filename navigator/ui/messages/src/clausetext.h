// The application database's clause builders hand out malloc'd text; the
// list model keeps its clauses as strings.
#pragma once

#include <cstdlib>
#include <string>

inline std::string taken(char *clause)
{
    std::string s = clause ? clause : "";
    free(clause);
    return s;
}
