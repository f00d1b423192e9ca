// C-string helpers shared by the navigator and its engine.
#pragma once

#include <cstddef>
#include <cstdio>

char *sstrncpy(char *dst, const char *src, size_t n);
void strip_whitespace(const char *src, char *dst);
char *skip_over_whitespace(char *p);
char *skip_to_whitespace(char *p);
// Copies src without leading/trailing blanks, tabs and newlines; dst may be src.
void top_n_tail_whitespace(const char *src, char *dst);
const char *tabs(int n);
// Formats into a 2048-byte scratch and answers a new lmalloc'ed copy.
char *bundle(const char *format, ...) __attribute__((format(printf, 1, 2)));
void convert_to_upper(char *s);
void convert_to_lower(char *s);
char *str_toupper(const char *s);       // new[]
void assign(char *&p, const char *s);   // lmalloc'ed copy
int next_file_item(FILE *stream, char *buffer, int size);
int get_array_index(const char *name, int *index);
const char *fmember_name_function_part(const char *name);
void extract(const char *text, char *before, const char *separator, char *name);
// The same for outputs of `size` bytes each: what does not fit is cut.
void extract(const char *text, char *before, const char *separator, char *name, size_t size);
