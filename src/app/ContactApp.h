#pragma once

// The application: runs the main window until it ends.
class CContactApp {
public:
    // The whole life of the program; returns the process's exit code.
    int InitInstance();

    // How long a second start waits for the running program to answer.
    static constexpr int kHandoverWaitMs = 5000;
};
