#pragma once

namespace platform {

// Gives memory that the program has freed back to the system, so that a poll's answer, read and
// handed on, does not stay with the program until the next one. Costs about a millisecond.
void ReturnFreedMemory();

} // namespace platform
