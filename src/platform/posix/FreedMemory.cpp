#include "platform/FreedMemory.h"

#include <malloc.h>

namespace platform {

void ReturnFreedMemory() {
    // glibc keeps freed chunks for later allocations; this releases every free page it can.
    malloc_trim(0);
}

} // namespace platform
