// The download dialogue: date, owner, heater serial, module serial.
#pragma once

struct ProgramState;

void promptDownloadDate(ProgramState& ps);
void promptOwnerName(ProgramState& ps);
void promptHeaterSerial(ProgramState& ps);
void promptModuleSerial(ProgramState& ps);
