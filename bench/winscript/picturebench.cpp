// Decodes one picture file (BMP, GIF or PCX) with the library's readers and
// prints its size; the exit code says whether it loaded.
#include "winscript.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: picturebench file\n");
        return 2;
    }
    CDib *d = CDib::Load(argv[1]);
    if (!d) {
        fprintf(stderr, "picturebench: %s did not load\n", argv[1]);
        return 1;
    }
    printf("%ldx%ld\n", d->GetWidth(), d->GetHeight());
    delete d;
    return 0;
}
