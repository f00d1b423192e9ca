// The relocation routine that the 680x0 and x86 a.out relocators share.
#pragma once

#include "objaout.h"

extern "C" int m68kaout_x86SegReloc(uint32_t relocBytes, SEG_INFO *seg, TGT_ADDR_T segAddr,
                                    TGT_ADDR_T *symValues, void *entries, int swap);
