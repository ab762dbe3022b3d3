#pragma once

// Starts Fennora: the toolkit, the start-up window, the event loop.
int runFennora(int argc, char** argv);

// Everything a running Fennora needs from the toolkit before the first window:
// font, icons, application names. Tests call it too.
void prepareApplication();
