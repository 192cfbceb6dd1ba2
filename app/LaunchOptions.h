#pragma once
// The process-wide start-up record, filled from the command line before the dialog
// exists.
#include "app/VersionTriple.h"

enum RunMode { kRunNormal = 0, kRunRelease = 1, kRunTest = 2, kRunLocal = 4 };

struct LaunchOptions {
    int runMode = 1;
    VersionTriple cmdLineVersion = {0, 0, 0};
    char passArgs[16] = {};        // the launcher's own tokens, joined by blanks, cut to fit
    char connectHost[50] = {};
    int connectPort = 0;
    int repair = 0;                // /verify: check the game files and fetch back damaged ones
};

extern LaunchOptions g_launchOptions;

// The switch that starts a repair run; the run mode switches still apply beside it.
extern const char kRepairSwitch[];   // "/verify"

// Reads the switches /t, /r and /l (with its version token) and /verify from the text
// after the program name. Sets runMode to 0 first. Every token is appended to passArgs, which is
// cut at 15 characters; tokens of any length are handled without overflow.
void ParseCommandLine(LaunchOptions& options, const char* commandLine);

// Whether the run passes over a version tagged TEST_SERVER (fetches and installs
// nothing of it, stores no version): with /r, and with a publisher key in every mode
// but /t, since only the test channel may install the test server's versions.
bool PassesOverTestVersions(const LaunchOptions& options, bool keyed);

// Copies the connect-server address into the record, cutting the host to fit.
void SetConnectServer(LaunchOptions& options, const char* host, int port);
