// Stack growth of the generated parsers. Each parser starts a parse on stacks
// of 500 entries; when they are full they move to storage kept for the
// process, which grows by half its size up to 10,000 entries. Past that the
// parse stops with "yacc stack overflow"; when the storage cannot be had it
// stops with "yyparse: memory exhausted".
#ifndef DOCMODEL_DOCPARSERSTACK_H
#define DOCMODEL_DOCPARSERSTACK_H

#include <cstddef>

#define DOC_PARSER_INITDEPTH 500
#define DOC_PARSER_MAXDEPTH 10000

struct DocParserStack {
    void* states = nullptr;
    void* values = nullptr;
    long capacity = 0;
};

// Moves the stacks in use (*states, *values with the bytes used) to the kept
// storage, grown; leaves *size unchanged (so that the parser stops) after
// reporting through report() when they cannot grow.
void docParserStackGrow(DocParserStack& keep, void** states, long stateBytes, size_t stateSize,
                        void** values, long valueBytes, size_t valueSize, long* size,
                        void (*report)(const char*));

// For a bison grammar:
//   #define yyoverflow(msg, ss, ssb, vs, vsb, size) DOC_YYOVERFLOW(keep, report, msg, ss, ssb, vs, vsb, size)
#define DOC_YYOVERFLOW(keep, report, msg, ss, ssBytes, vs, vsBytes, size)               \
    docParserStackGrow(keep, (void**)(ss), (long)(ssBytes), sizeof(**(ss)),           \
                       (void**)(vs), (long)(vsBytes), sizeof(**(vs)), (long*)(size), report)

#endif
