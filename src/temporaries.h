// The temporary output files of the run, which a signal or a console event
// must not leave behind.
//
// Contract: RemoveTemporaries is safe inside a signal handler (and a Windows
// console-control handler): it removes every registered file without taking
// locks or memory. Register and Unregister are called from the main thread
// only, never from a handler. A run has at most two temporaries; a path that
// does not fit a slot is not registered.
#pragma once

#include <string>

// A temporary file's name: .dbfext-<pid>-<unique>, so that a later run can
// tell the files of runs that are gone (killed before they could remove
// them) from those of runs still going.
std::string TemporaryName(const std::string& unique);
// Removes the temporary files in `folder` (a path that ends with its
// separator) of runs that are no longer alive; never one of a run still
// going, nor one whose run cannot be told.
void RemoveLeftovers(const std::string& folder);

void RegisterTemporary(const std::string& path);
void UnregisterTemporary(const std::string& path);
void RemoveTemporaries();
