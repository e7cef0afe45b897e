// The run's outputs: created under the names given, never over the table (or
// its memo file) nor two in one file, and committed together when complete.
//
// Contract: an output name that is empty after trimming fails with its
// missing-name message; an output whose target is an input fails with
// kSameAsTable, one whose target is an earlier output's with kSameAsData (both
// compared through the files and folders the run holds open, never by a
// name looked up again). The inputs are checked once more under the commit's
// lock. Failures are Failures (InOutError for the file system's), never a
// partial output: an uncommitted OutputTarget removes its temporary file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

// `others` are the outputs made before (the data file first), and `later` the
// names of outputs the run names but does not make (a script when --strict
// refuses): this one must be none of them.
// `inputs` are the files the run reads: the table, and its memo file.
std::unique_ptr<OutputTarget> CreateOutput(const std::string& name, const char* missing_message,
                                           const std::vector<FileId>& inputs,
                                           const std::vector<const OutputTarget*>& others = {},
                                           const std::vector<std::string>& later = {});

// Gives the outputs their names, all or none.
void CommitOutputs(const std::vector<OutputTarget*>& outputs, const std::vector<FileId>& inputs);

// Whether the name leads to what standard output writes to.
bool IsStandardOutput(const std::string& name);
