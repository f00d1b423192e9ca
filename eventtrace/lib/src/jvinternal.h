// Helpers shared by the library's own sources.
#pragma once

#include <string>

// The directory that holds libjvapi itself.
std::string jvLibraryDir();
// A run-time file under host/resource of ZORVAN_BASE, or of the tree that
// holds the library when ZORVAN_BASE is not set.
std::string jvResourcePath(const std::string &rel);
// Makes sure the library's Tcl stub table is set for this process.
void jvTclStubsEnsure(struct Tcl_Interp *interp);
// A new interpreter (the library may be used without one).
struct Tcl_Interp *jvTclInterpNew();
