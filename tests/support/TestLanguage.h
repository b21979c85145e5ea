#pragma once

#include <cstdlib>

// The tests meet the program in German, its own language, whatever language the machine's user
// prefers: the program, and the copies of it that tests start, choose their language from these
// variables. A test that wants English sets LANG for the program it starts.
inline void SpeakGermanInTests() {
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C.UTF-8", 1);
}
