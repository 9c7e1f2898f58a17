// The index table in memory and the index file VANTOLIX.IND in the download folder.
#pragma once
#include "records/index_lines.h"

struct Console;
struct FileFaults;
struct ProgramState;
struct IndexState;

// Loads the index file into the table, sorted.
void importIndex(Console& c, IndexState& index);
void sortIndex(IndexState& index);
// The download just saved (its entries, serials and file kind) into the table.
void addToIndex(ProgramState& ps);
// A record into the table in place of the one with its module serial, or added.
void putInIndex(Console& c, IndexState& index, const IndexRecord& record);
void saveIndex(Console& c, IndexState& index, FileFaults& faults);
// A download file's hours into the fleet's; a sum past the largest number (a damaged
// file) adds nothing, so the fleet's figures stay finite.
void addFleetHours(IndexState& index, double flameHours, double totalHours);
// VANTOLIX.IND could not be written (`status` "INDEX FULL" or "INDEX MISSING", `reason`
// the error number): the alert, why, and a key, once for each folder. Printed in the
// caller's window, or in the work window when the caller's is the status line.
void tellIndexNotSaved(Console& c, IndexState& index, const char* status, int reason);
// The index is in place, but the folder could not be synced: told once per folder.
void tellIndexUnconfirmed(Console& c, IndexState& index, int reason);
void freeIndex(IndexState& index);
// Module serials equal in their first 8 characters, letter case ignored; a serial that
// ends before its 8th character equals only one that ends at the same place.
bool sameModuleSerial(const char* a, const char* b);
