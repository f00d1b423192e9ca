// Option (flag) tables: each row names an option by a long and a short word
// and a routine that parses it into the row's variable.
#include "internal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool sameName(const char *name, const char *word)
{
    return name && strcmp(name, word) == 0;
}

// The row that `word` names; the later of several rows of that name.
// "--help" is the table's "-help": users type it to every program.
FLAG_DESC *findRow(FLAG_DESC *table, int rows, const char *word)
{
    if (strcmp(word, "--help") == 0)
        word = "-help";
    FLAG_DESC *found = nullptr;
    for (int r = 0; r < rows && table[r].longName; r++)
        if (sameName(table[r].longName, word) || sameName(table[r].shortName, word))
            found = &table[r];
    return found;
}

}  // namespace

extern "C" {

int flagBool(int, char **, void *pVar)
{
    if (pVar)
        *(int *)pVar = 1;
    return 0;
}

int flagName(int argc, char **argv, void *pVar)
{
    if (argc < 2 || !argv[1])
        return -1;
    if (pVar)
        *(char **)pVar = argv[1];
    return 1;
}

int flagInt(int argc, char **argv, void *pVar)
{
    if (argc < 2 || !argv[1] || !*argv[1])
        return -1;
    errno = 0;
    char *end = nullptr;
    long long v = strtoll(argv[1], &end, 0);
    // Hexadecimal words up to 0xffffffff are accepted as the int of that bit
    // pattern, as C would take them.
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > (long long)UINT_MAX)
        return -1;
    if (pVar)
        *(int *)pVar = (int)(unsigned)v;
    return 1;
}

int dornVersion(int, char **, void *)
{
    dornLog(DORN_LOG_USAGE, "%s\n", dornVersionString);
    int status = dornStdoutCheck();
    fflush(nullptr);
    _exit(status);
}

STATUS flagParse(FLAG_DESC *table, int rows, int *pArgc, char **argv)
{
    if (!table || !pArgc || !argv) {
        errno = EINVAL;
        return ERROR;
    }
    int argc = *pArgc;
    int kept = 1;   // argv[0] stays
    STATUS status = OK;
    int i = 1;
    while (i < argc) {
        FLAG_DESC *row = findRow(table, rows, argv[i]);
        if (!row || status != OK) {
            argv[kept++] = argv[i++];
            continue;
        }
        int taken = row->parseRtn ? row->parseRtn(argc - i, argv + i, row->pVar) : 0;
        if (taken < 0 || taken > argc - i - 1) {
            dornLogErr("%s: missing or bad argument\n", argv[i]);
            errno = EINVAL;
            status = ERROR;
            continue;   // the words from here on are kept as they are
        }
        i += 1 + taken;
    }
    if (kept < argc)
        argv[kept] = nullptr;
    *pArgc = kept;
    return status;
}

void flagHelp(FLAG_DESC *table, int rows)
{
    for (int r = 0; table && r < rows && table[r].longName; r++)
        if (table[r].helpText)
            dornLog(DORN_LOG_USAGE, "%s\n", table[r].helpText);
}

int flagTableRows(const FLAG_DESC *table)
{
    int n = 0;
    while (table && table[n].longName)
        n++;
    return n;
}

}  // extern "C"
