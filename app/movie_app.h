// The application: start-up and the choice of mode.
#pragma once
#include "framework/framework.h"

class CMovieApp : public CWinApp {
public:
    CMovieApp() = default;
    // Runs the one mode the command line asks for; always FALSE, so the
    // process ends when that mode's modal loop ends.
    BOOL InitInstance() override;
    // Frees the settings path.
    int ExitInstance() override;

private:
    void InstallSettingsPath();
    DECLARE_MESSAGE_MAP()
};
