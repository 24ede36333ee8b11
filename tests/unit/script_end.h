// Screens run in-process over a key script: the script's end stops the
// screen with ScriptEnded, so a screen that fails to return fails its test
// at once instead of waiting for keys forever.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/headless.h"
#include "platform/platform.h"

struct ScriptEnded {
    uint64_t atMs;
};

inline void throwAtScriptEnd() { throw ScriptEnded{headlessNowMs()}; }

// Runs the screen over the loaded script; false (and a failure) when the
// script ended first.
template <class Screen>
bool runUntilScriptEnd(const char* what, Screen&& screen) {
    headlessEndAtScriptEnd();
    platformSetQuitHandler(throwAtScriptEnd);
    bool returned = true;
    try {
        screen();
    } catch (const ScriptEnded& ended) {
        ADD_FAILURE() << what << " still waited for keys when the script ended at " << ended.atMs << " ms";
        returned = false;
    }
    platformSetQuitHandler(nullptr);
    return returned;
}
