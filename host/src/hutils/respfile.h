// Response-file arguments: "@file" stands for the lines of file, one
// argument per line. The program that links this provides xmalloc, xexit
// and program_name.
#ifndef RESPFILE_H
#define RESPFILE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct file_list {
    struct file_list* next;
    char* text;
};

char** expand_file_list(char** vector);
struct file_list* get_file_list_from_arg(char* argument);
struct file_list* file_list_create_node(char* text);

#ifdef __cplusplus
}
#endif

#endif
