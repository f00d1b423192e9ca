// Memory that survives exhaustion: when an allocation fails the user is
// asked (through a hook the navigator sets) whether to retry.
#pragma once

#include <cstddef>

class VMemory {
public:
    // realloc/malloc with the retry question; size 0 frees the block and
    // answers null. On a final "no" answers null and leaves `block` as it was.
    static void *memory(void *block, long size);
};

namespace views {

// Installs the kit's new-handler: a failed operator new asks the allocation
// failure hook; a non-zero answer retries, zero runs the exit hook and throws
// std::bad_alloc, so operator new never returns null.
void installNewHandler();

}  // namespace views
