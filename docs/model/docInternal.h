// Declarations shared by the library's own sources (not part of its
// interface to plug-ins).
#ifndef DOCMODEL_DOCINTERNAL_H
#define DOCMODEL_DOCINTERNAL_H

#include "docmodel/docModel.h"

#include <map>

// Registered schemas by name, process-wide.
extern std::map<const char*, DSchema*, COpCmpNames>* pName2DSchema;

// docTclStubs sets the library's Tcl stub table from the interpreter;
// docTclInstall (at the first registration) creates the "pbag" object type;
// docTclCommand creates the docCreate command in the interpreter.
void docTclInstall();
void docTclCommand(Tcl_Interp* interp);
int docTclStubs(Tcl_Interp* interp);

// The block-format scanner and parser.
int yydocparse();
int yydoclex();
void yydocerror(const char* text);
void docScanRestart();
void valueBegin();
// The name of the property whose value the scanner reads next (messages).
void valueProperty(const char* name);
const std::string& getValue();

#endif
