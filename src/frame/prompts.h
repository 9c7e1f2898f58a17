// The yes/no questions shared by many steps, and the main menu's questions.
#pragma once
struct Console;
struct ProgramState;

int askDownloadOrView(Console& c);
// "View this file now": true when the answer is to view it.
bool askViewNow(ProgramState& ps);
bool confirmExit(ProgramState& ps);
// "Abort downloading [Y/N]? <N> ": Y or Esc sets abortRequested, any other key clears it
// (and quitRequested).
void confirmAbortDownload(ProgramState& ps);
// The user's Esc stops the flow in progress; it is no request to end the program.
void stopAtUsersEsc(ProgramState& ps);
// Esc at a question of the download: the abort question decides whether it goes on.
void askAbortAfterEsc(ProgramState& ps);
// "[Esc] >Continue" on the status line, then one key (an extended key taken whole): what
// was printed stays on the screen until the user has seen it. The window and the cursor
// are left where they were.
void waitForContinue(Console& c);
// The advice line for a file that could not be saved, following the reason: space for a
// full disk or quota, rights or another folder for a folder that refuses writing.
const char* adviceForSaveFailure(int reason);
