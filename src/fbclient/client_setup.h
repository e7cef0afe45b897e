// What the process sets up for Firebird's client library before it loads:
// the character set the library reads names in, and the embedded engine's
// lock folder.
//
// Contract: each changes this process alone (its locale or environment) and
// makes nothing on disk but the user's own lock folder; neither fails: what
// cannot be set up stays as it was, and the library reports what that costs.
#pragma once

// The client library reads a database's name in the character set of the
// process's locale, which is the "C" locale's ASCII for the tool: before the
// library is loaded, the locale's character set becomes UTF-8 (C.UTF-8), the
// set of the names the tool passes. Nothing on Windows, where the library
// reads names in the ANSI code page, as the tool passes them.
void PrepareClientLocale();

// The embedded engine's lock folder for a user who may not use the shared
// one: when FIREBIRD_LOCK is not set and the engine's default folder
// (/tmp/firebird) exists but this user cannot write to it, FIREBIRD_LOCK is
// set to a folder of the user's own (/tmp/firebird-UID, made with mode 0700).
// Nothing on Windows, where the engine keeps its locks in memory (and users
// have no number to name a folder by).
void PrepareEmbeddedLock();
