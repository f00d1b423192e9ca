// Which of the file dialog's extra buttons ended it, for the shared-library
// and file selections: the dialog sets a flag, the selection reads and
// clears it. They live for the whole program.
#pragma once

// The user asked for the shared-library selection ("DLLs").
void VizoAppDllsRequired(int flag);
int VizoAppDllsAreRequired();
// The user asked for one more library ("Add DLL"): the load lists window
// opens the dialog again while the flag is found set.
void VizoAppAddDllsPressed(int flag);
int VizoAppAddDllsWasPressed();
