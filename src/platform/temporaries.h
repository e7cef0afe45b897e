// The temporary output files of the run: their names, their creation, the
// ones a signal or a console event must not leave behind, and the leftovers
// of runs that were killed (temporaries.cpp, and temporaries_posix.cpp or
// temporaries_windows.cpp for each system).
//
// Contract: RemoveTemporaries is safe inside a signal handler (and a Windows
// console-control handler): it removes every registered file without taking
// locks or memory. Register and Unregister are called from the main thread
// only, never from a handler. Each Register is a registration of its own, and
// Unregister ends one registration of the path: a path registered twice stays
// registered until it is unregistered twice. A run holds at most
// kTemporarySlots registrations at once (its outputs, one of them while it
// tries a name; or the files of a load's staged chunks); a path that does not
// fit a slot is not registered.
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t kTemporarySlots = 40;

// A temporary file's name: .dbfext-<pid>-<unique>, so that a later run can
// tell the files of runs that are gone (killed before they could remove
// them) from those of runs still going.
std::string TemporaryName(const std::string& unique);
// Removes the temporary files in `folder` (a path that ends with its
// separator) of runs that are no longer alive; never one of a run still
// going, nor one whose run cannot be told.
void RemoveLeftovers(const std::string& folder);

#ifndef _WIN32
// Creates a new file, closed on exec, from a path whose name ends in XXXXXX
// (replaced by a unique part); its descriptor, or -1 with errno set.
int CreateTemporary(std::string* path);
#endif

void RegisterTemporary(const std::string& path);
void UnregisterTemporary(const std::string& path);
void RemoveTemporaries();

// Between temporaries.cpp and the system's part; nothing else uses them.
namespace temporaries_detail {

inline constexpr char kPrefix[] = ".dbfext-";  // what every temporary file's name starts with
// The system's part: this process's id; whether the process `pid` is gone for
// sure; the removal of a file, safe inside a signal or console handler.
unsigned long ProcessId();
bool ProcessGone(unsigned long pid);
void RemoveFileNow(const char* path);
// Whether a name in a folder is a temporary file of a run that is gone.
bool IsLeftover(const std::string& name);

}  // namespace temporaries_detail
