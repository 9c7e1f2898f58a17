// The batch options: --print, --index, --export, --summary and --report do their work
// without the screen (no terminal is needed, curses is never started), write to `out`
// and tell every file that could not be done on `err`, one line each, naming it and why.
#pragma once
#include <cstdio>

#include "app/command_line.h"

constexpr int BatchDone = 0;
constexpr int BatchFailed = 1;  // some file or folder could not be done (the others were)

int runBatch(const CommandLine& commandLine, std::FILE* out, std::FILE* err);
