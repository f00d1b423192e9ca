/*
 * Enumerations of the tool-exchange Tcl commands: how request words such as
 * CONTEXT_TYPE or LOAD_FLAG are read by name and how reply values are
 * printed by name.
 */
#ifndef ZPXENUM_H
#define ZPXENUM_H

#include <tcl.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The value of `word` in the enumeration named `type` (0 to 0xffffffff),
 * or -1 with a message in the interpreter result. A word that begins with
 * a digit is an integer; a bit-mask enumeration takes names joined by "|". */
long enumFromString(Tcl_Interp *interp, const char *type, const char *word);

/* Appends the name(s) of `value` to the interpreter result: a plain
 * enumeration's name as a list element ("%d?" when none has it), a bit
 * mask's names joined by "|" as raw text; "???" for an unknown type. */
void enumToString(Tcl_Interp *interp, const char *type, unsigned long value);

/* Creates zpxEnumToString, zpxEnumFromString, zpxEnumList, zpxEnumInfo. */
int enumCommandsAdd(Tcl_Interp *interp);

#ifdef __cplusplus
}
#endif

#endif /* ZPXENUM_H */
