#pragma once

#include "platform/SettingsStore.h"

#include <string>

// The message of the StoreError that the action throws, or "no StoreError".
template <typename Action> std::string StoreErrorOf(Action action) {
    try {
        action();
    } catch (const platform::StoreError& error) {
        return error.what();
    }
    return "no StoreError";
}
