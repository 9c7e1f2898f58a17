// The fleet database beside the download folder: the COM port question's screen tells
// where downloads go, and each download's saved files are imported right after they are
// saved. An import that fails is told on the status line; the download stays as it is,
// and the next `vantolix --import FOLDER` catches up.
#pragma once
struct Console;
struct ViewerState;

// " Fleet database: TARGET" (a PostgreSQL target without its password), or that the
// import after each download is off.
void showFleetDatabase(Console& c);

// The files the download just saved (lastFileName with its kind's extensions, in the
// download folder) into the fleet database, unless that is turned off.
void importSavedDownload(Console& c, const ViewerState& view);
