// Choosing, creating and entering the download folder.
#pragma once
#include <string>

struct ConfigState;
struct Console;
struct ProgramState;


void promptDownloadFolder(ProgramState& ps);
// The folder step of a download: the folder question until the answer is a folder that
// can be entered and where a file can be made (or one still to be created), each
// refusal told with its reason; then enterDownloadFolder. Nothing after an Esc.
void chooseDownloadFolder(ProgramState& ps);
void enterDownloadFolder(ProgramState& ps);
void promptIndexFolder(ProgramState& ps);
// The download folder made current at start-up or after ALT-C; when it cannot be entered,
// the folder in use stays.
void enterFolder(Console& c, ConfigState& settings, const std::string& startFolder);
// Makes `path` the download folder when it fits downloadFolder; a longer one is told,
// naming it, and the folder stays as it was: a cut path would be another folder.
bool takeDownloadFolder(Console& c, ConfigState& settings, const std::string& path);
// ALT-C at the serial prompt: another folder, its index rebuilt and loaded.
void changeIndexFolder(ProgramState& ps);
// The text after the last "/" of a folder path.
std::string indexNameOf(const std::string& folder);
