/*
 * Writes the error-name file of the Tcl bindings (host/resource/tcl/
 * zpxerrdb.tcl) from the client library's error-name map, so that the two
 * never disagree: one element of the global array zpxError per code,
 * indexed "0x" and the code in lower-case hexadecimal.
 *
 * Only tool-exchange codes (0x10000 and above) are named: smaller numbers
 * reach scripts mostly as operating-system error numbers that a handler
 * passed on, which the bindings word with the system's own text; naming
 * them after the RPC status codes of the same value would mislead.
 */
#include <cstdio>

#include "zpxapi.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s output.tcl\n", argv[0]);
        return 2;
    }
    FILE *fp = fopen(argv[1], "w");
    if (fp == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fprintf(fp, "# Names of the tool-exchange error codes, read by the Tcl bindings.\n"
                "# Generated from the client library's error map; do not edit.\n");
    for (int i = 0; i < zpxErrNameTableSize; i++)
        if (zpxErrNameTable[i].code >= ZPX_ERR_BASE && zpxErrNameTable[i].name != nullptr)
            fprintf(fp, "set zpxError(0x%x) %s\n", zpxErrNameTable[i].code, zpxErrNameTable[i].name);
    if (fclose(fp) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
