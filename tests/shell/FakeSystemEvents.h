#pragma once

#include "platform/NetworkWatch.h"
#include "platform/QuietTime.h"
#include "platform/ResumeWatch.h"

// The desktop's quiet time as a test sets it. A desktop that says when it changes (Linux) calls
// OnChange; one that does not (Windows) leaves the program to ask again.
class FakeQuietTime : public platform::QuietTime {
public:
    bool UserIsBusy() override {
        ++asked;
        return busy;
    }
    void Set(bool nowBusy, bool sayIt = true) {
        busy = nowBusy;
        if (sayIt && OnChange)
            OnChange();
    }
    bool busy = false;
    int asked = 0;
};

class FakeResumeWatch : public platform::ResumeWatch {
public:
    void Resume() {
        if (OnResumed)
            OnResumed();
    }
};

class FakeNetworkWatch : public platform::NetworkWatch {
public:
    void Return() {
        if (OnNetworkReturned)
            OnNetworkReturned();
    }
};
