// Many files imported in one session as a pipeline: the next files are read and made
// ready while earlier ones are written, by as many writers as the engine lets write at
// once, and each file's result is told in the order of the files given.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "fleet/import_session.h"

using TellImport = std::function<void(std::size_t index, const ImportResult& result)>;

// Imports `paths` in the session (each file as importFileInSession would) and calls
// `tell` once a file, in their order, on the calling thread.
void importFilesInSession(ImportSession& session, const std::vector<std::string>& paths, TextToUtf8 toUtf8,
                          const TellImport& tell);
