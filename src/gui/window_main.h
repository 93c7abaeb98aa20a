// The window branch of the program: the Motif application with its main window.
#pragma once

#include <Xm/Xm.h>

// The top-level shell of window mode ("topLevelShell", title "Pallasite"), parent of the
// notices and questions of a conversion; null in batch mode. Set once by RunPallasiteWindow.
extern Widget appShell;

// Has a conversion in window mode show its notices ("Status", "User Beware") with PostDialog
// and ask its overwrite question with AskUser, both over appShell.
void InstallRunDialogs();

// Opens the display (application class "QUARN"; the toolkit takes its own options, such as
// -display, from what is left of the command line), registers the converters, builds the shell
// and the main window "Pallasite_form" and runs the event loop. The process ends with status 0
// when the shell is destroyed, or from the File menu's Quit; with status 1 (after "Error: Can't open display: "
// and its name on standard error) when the display cannot be opened.
int RunPallasiteWindow(int argc, char **argv);
