#pragma once

#include <functional>

class OrvaDialogs;
class TFrmOrvaMain;

// How a run of the program may be watched: the end-to-end driver runs the
// same program with scripted dialogs and steps of its own.
struct OrvaProgramHooks {
    OrvaDialogs* dialogs = nullptr; // Qt's own dialogs when not given
    // Called once the flipcharts are loaded, just before the message loop.
    std::function<void(TFrmOrvaMain&)> running;
};

// The whole program: single instance, application title, the four windows
// that live for the whole run, the message loop. Returns the exit status.
int runOrvaProgram(int& argc, char** argv, const OrvaProgramHooks& hooks = {});
