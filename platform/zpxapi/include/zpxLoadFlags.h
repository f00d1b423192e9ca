/*
 * Object-module load flags (a bit set), as tools send them and as the
 * module-loading library and its loaders read them.
 */
#ifndef ZPX_LOAD_FLAGS_H
#define ZPX_LOAD_FLAGS_H

#define LOAD_NO_SYMBOLS         0x1
#define LOAD_LOCAL_SYMBOLS      0x2
#define LOAD_GLOBAL_SYMBOLS     0x4
#define LOAD_ALL_SYMBOLS        0x6
#define LOAD_HIDDEN_MODULE      0x10
#define LOAD_FULLY_LINKED       0x20
#define LOAD_NO_DOWNLOAD        0x40
#define LOAD_CORE_FILE          0x60
#define LOAD_COMMON_MATCH_NONE  0x100
#define LOAD_COMMON_MATCH_USER  0x200
#define LOAD_COMMON_MATCH_ALL   0x400
#define LOAD_BAL_OPTIM          0x1000
#define LOAD_FILE_OUTPUT        0x10000
#define LOAD_CPLUS_XTOR_AUTO    0x100000
#define LOAD_CPLUS_XTOR_MANUAL  0x200000
#define LOAD_MODULE_INFO_ONLY   0x1000000

/* The flags' names in the order the request log prints a set: a combined
 * value (LOAD_ALL_SYMBOLS) after the bits it combines. */
#define ZPX_LOAD_FLAG_NAMES(X) \
    X(LOAD_NO_SYMBOLS) X(LOAD_LOCAL_SYMBOLS) X(LOAD_GLOBAL_SYMBOLS) X(LOAD_ALL_SYMBOLS) \
    X(LOAD_HIDDEN_MODULE) X(LOAD_FULLY_LINKED) X(LOAD_NO_DOWNLOAD) X(LOAD_COMMON_MATCH_NONE) \
    X(LOAD_COMMON_MATCH_USER) X(LOAD_COMMON_MATCH_ALL) X(LOAD_BAL_OPTIM) X(LOAD_FILE_OUTPUT) \
    X(LOAD_CPLUS_XTOR_AUTO) X(LOAD_CPLUS_XTOR_MANUAL)

#endif /* ZPX_LOAD_FLAGS_H */
