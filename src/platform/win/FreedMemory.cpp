#include "platform/FreedMemory.h"

#include <windows.h>
#include <malloc.h>

namespace platform {

void ReturnFreedMemory() {
    // malloc's heap is the C runtime's own (msvcrt keeps one apart from the process heap):
    // both coalesce their free blocks and decommit what they can.
    _heapmin();
    HeapCompact(GetProcessHeap(), 0);
}

} // namespace platform
