/*
 * Builds a new argument vector in which each "@file" word gives way to the lines of that file,
 * gathering the words in a linked list first because their number is unknown until the files are
 * read.
 */
#include "respfile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

extern "C" {
void* xmalloc(size_t size);
void xexit(int status);
extern const char* program_name;
}

namespace {
// One line buffer for the process: the expander is not reentrant.
char lineBuffer[2048];
const int kReadLimit = 2047;
} // namespace

extern "C" struct file_list* file_list_create_node(char* text)
{
    file_list* node = (file_list*)xmalloc(sizeof(file_list));
    node->next = nullptr;
    // Only the pointer is kept, so the text must outlive the node.
    node->text = text;
    return node;
}

extern "C" struct file_list* get_file_list_from_arg(char* argument)
{
    if (argument[0] != '@')
        return file_list_create_node(argument);
    const char* name = argument + 1;
    FILE* f = fopen(name, "r");
    if (!f) {
        fprintf(stderr, "%s : Couldn't expand @ reference - file (%s) doesn't exist.\n", program_name, name);
        xexit(1);
        return nullptr;
    }
    file_list* head = nullptr;
    file_list** tail = &head;
    while (fgets(lineBuffer, kReadLimit, f)) {
        size_t len = strlen(lineBuffer);
        // Trims the newline and other trailing whitespace: "-o x \n" stays one argument, "-o x",
        // and a blank line becomes an empty argument.
        while (len > 0 && isspace((unsigned char)lineBuffer[len - 1]))
            len--;
        // The next read overwrites lineBuffer, so each line needs its own copy.
        char* copy = (char*)xmalloc(len + 1);
        memcpy(copy, lineBuffer, len);
        copy[len] = '\0';
        *tail = file_list_create_node(copy);
        tail = &(*tail)->next;
    }
    fclose(f);
    return head;
}

extern "C" char** expand_file_list(char** vector)
{
    if (!vector)
        return nullptr;
    file_list* head = nullptr;
    file_list** tail = &head;
    size_t count = 0;
    for (char** a = vector; *a; a++) {
        file_list* l = get_file_list_from_arg(*a);
        *tail = l;
        // An empty response file adds no node: tail stays put and the next argument fills the same
        // slot.
        while (*tail) {
            count++;
            tail = &(*tail)->next;
        }
    }
    char** out = (char**)xmalloc((count + 1) * sizeof(char*));
    size_t i = 0;
    for (file_list* n = head; n; n = n->next)
        out[i++] = n->text;
    out[i] = nullptr;
    return out;
}
