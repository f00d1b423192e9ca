// Commands on the function of a traced call, shared by the windows that
// show calls (message views, call-message windows).
#pragma once

#include <model/pio.h>

#include <string>

class ApdFunction;
class ApplicationDatabase;

// Switches one attribute of a function: its tracing or a stop point on
// entry or exit (the settings kind of ApdSetFunctions); `now` reads the
// attribute's value before.
void toggle_function_setting(ApplicationDatabase *db, Sp<ApdFunction> fn, int kind, int (ApdFunction::*now)() const);
// The function's first source line: its file's name and the line; false
// when the engine knows no place.
bool function_source_place(Sp<ApdFunction> fn, std::string *file, int *line);
