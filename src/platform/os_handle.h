// The system's handle of an open file: a descriptor on POSIX systems, a
// HANDLE on Windows. Whoever holds one says who closes it.
#pragma once

#ifdef _WIN32
using OsHandle = void*;
#else
using OsHandle = int;
#endif
