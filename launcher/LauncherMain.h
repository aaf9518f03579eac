#pragma once

// The launcher's whole start: application, translation, command line and window.
int launcherMain(int argc, char** argv);

// Registers the compiled-in pictures and translation (they live in a static library).
void initLauncherResources();
