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

void RegisterTemporary(const std::string& path);
void UnregisterTemporary(const std::string& path);
void RemoveTemporaries();
