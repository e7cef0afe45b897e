// The primitives that each system provides under files.h and console.h
// (os_posix.cpp, os_windows.cpp). Nothing above the platform layer uses them.
#pragma once

#include <cstddef>
#include <string>

#include "files.h"

// One write call: the bytes it took (0 when it took none); an error throws an
// InOutError about `path`. EINTR and the like are retried inside.
size_t WriteSome(OsHandle h, const void* buf, size_t n, const std::string& path);

// One positioned write call (safe from several threads at once): the bytes it
// took (0 when it took none); an error throws.
size_t WriteSomeAt(OsHandle h, uint64_t pos, const void* buf, size_t n, const std::string& path);

// Cuts the file to `size` bytes.
void CutFile(OsHandle h, uint64_t size, const std::string& path);

// The handle of standard output (1) or standard error (2).
OsHandle StandardHandle(int fd);

// Whether the console behind fd shows UTF-8 (a terminal in a UTF-8 locale, or
// a Windows console set to code page 65001) rather than code page 866.
bool ConsoleWantsUtf8(int fd);

// Temporary output files that a signal must not leave behind: the handler
// that SetUpProcess installs calls RemoveTemporaries, which removes every one
// registered with RemoveFileNow (both safe inside a signal handler). A run has
// at most two.
void RegisterTemporary(const std::string& path);
void UnregisterTemporary(const std::string& path);
void RemoveTemporaries();
void RemoveFileNow(const char* path);
