// Prints the arguments after response-file expansion, one per line in
// brackets, so tests can see blanks and empty arguments.
#include "respfile.h"

#include <cstdio>

extern "C" {
const char* program_name = "probe";
}

int main(int, char** argv)
{
    char** v = expand_file_list(argv + 1);
    for (char** a = v; *a; a++)
        printf("[%s]\n", *a);
    // Arguments that were not expanded are the caller's own strings.
    for (int i = 1; argv[i]; i++)
        if (argv[i][0] != '@')
            for (char** a = v; *a; a++)
                if (*a == argv[i])
                    printf("shared %d\n", i);
    return 0;
}
