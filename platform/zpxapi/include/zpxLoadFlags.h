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

#endif /* ZPX_LOAD_FLAGS_H */
