// The run's outputs: created under the names given, never over a file the run
// still needs, and committed when complete.
//
// Contract: an output name that is empty after trimming fails with its
// missing-name message; a name that leads to one of the kept files (the
// table, or for the script the data file) fails with that file's message,
// both before anything is created and once more just before the commit.
// Failures are Failures (InOutError for the file system's), never a partial
// output: an uncommitted OutputTarget removes its temporary file.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files.h"

// Files an output must not be, each with the message that refuses it.
using KeptFiles = std::vector<std::pair<FileId, const char*>>;

std::unique_ptr<OutputTarget> CreateOutput(const std::string& name, const char* missing_message,
                                           const KeptFiles& keep);

// Gives a finished output its name.
void CommitOutput(OutputTarget& output, const std::string& name, const KeptFiles& keep);

// Whether the name leads to what standard output writes to.
bool IsStandardOutput(const std::string& name);
