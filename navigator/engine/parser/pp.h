// Preprocessor state shared by the scanner's rules: the conditional stack,
// the macro table and the expansion of one macro call.
#pragma once
#include "symtab.h"

#include <string>


// Conditional stack.
void ifdef_index_push(int value);
void ifdef_index_pop();
void ifdef_index_set_value(int value);
void ifdef_index_toggle();
extern int in_elif;

// Handlers; each returns the start condition the scanner should enter:
// 1 main state, 0 skipping.
int pp_set_lex_state();
int pp_ifdef(const char *text);
int pp_ifndef(const char *text);
int ppif(long value);
int pp_else();
int pp_null_if();
int pp_endif();
void pp_ifdef_resynch(int n);
// Where the scanner stands: the depth of its braces while the last token
// ended a declaration (or none was scanned), -1 inside one. The header
// cache tells by it a conditional block that holds whole declarations.
int scanner_declaration_place();
// "#elif": 0 skip, 1 main, 2 read the expression in the condition state.
int pp_elif();

// Macros.
PPDefine *pp_macro_find(const char *name);
std::string pp_macro_body(const PPDefine *d);  // parts joined by blanks
void pp_define(const char *text, int has_parameters);
void PPD_init(const char *name, int has_parameters);
int PPD_in_args();
void PPD_set_in_args(int flag);
void PPDArgs_add(const char *text);
void PPDParts_add_identifier(const char *text);
void PPDParts_add_char(const char *text);
void PPDParts_add_literal(const char *text);
void PPDParts_new_part();
void PPDParts_add_concat();
// Finishes the definition and enters it in the symbol table and the builder.
void PPD_finish(int line);
// Finishes the definition and hands it over (nothing entered or recorded).
PPDefine *PPD_take();
void pp_undef(const char *text);
// Builds the expansion of d with the given arguments (already split).
std::string PPD_expand(PPDefine *d, const std::vector<std::string> &args);
// The same into `out` (its text replaced), in the room it has.
void PPD_expand_into(PPDefine *d, const std::vector<std::string> &args, std::string &out);
