/*
 * Keeps two process-wide integer flags, both starting at 0, that callers set and read back through
 * plain functions.
 */
#include "appstate/appsel_flags.h"

namespace {
int vizoappdlls_required = 0;
int vizoappadddlls_pressed = 0;
}  // namespace

void VizoAppDllsRequired(int flag) { vizoappdlls_required = flag; }
int VizoAppDllsAreRequired() { return vizoappdlls_required; }
void VizoAppAddDllsPressed(int flag) { vizoappadddlls_pressed = flag; }
int VizoAppAddDllsWasPressed() { return vizoappadddlls_pressed; }
