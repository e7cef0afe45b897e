// Included by the programs' main files only. In a build with the address
// sanitizer, its leak checker leaves out the memory that ICU (which
// Firebird's embedded engine loads for --into and never unloads) holds at
// exit, and says nothing about it; every leak of the tool's own is still
// reported.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define DBFEXT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DBFEXT_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef DBFEXT_ADDRESS_SANITIZER
extern "C" const char* __lsan_default_suppressions() { return "leak:libicuuc.so\n"; }
// Standard error is part of the interface: no list of the suppressions used.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
