#pragma once
// The program's whole run, from the application object to the end of the
// event loop: what main() does. A test program runs the same routine with a
// starter that drives the windows; in a normal run the starter is empty.
#include <functional>

// Called once, right after the application object exists (before the
// language, the data folder's lock and the main window).
using TProgramStarter = std::function<void()>;

int RunProgram(int &argc, char **argv, const TProgramStarter &Starter = {});
