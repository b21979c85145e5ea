#include "platform/FreedMemory.h"

#include <windows.h>

namespace platform {

void ReturnFreedMemory() {
    // Coalesces the free blocks of the process heap and decommits what it can.
    HeapCompact(GetProcessHeap(), 0);
}

} // namespace platform
