// The record layouts the tool writes; the limits of the server that declares
// them are in limits.h.
//
// - kPacked (the default): C and every type but N and L as a 16-bit width and
//   the width's bytes; N up to width 4 as 16 bits, wider as 32 bits; L:
//   nothing. Columns follow each other with no gaps.
// - kAligned: every field a column (not Visual FoxPro's system column), at
//   the offset the server's in-memory record image gives it.
// - kLoad: the aligned layout made for a load into a typed table: every value
//   in the server's own type and a column of flag bytes that says which values
//   are empty and whether the record is deleted.
#pragma once

#include "firebird/limits.h"

enum class Layout { kPacked, kAligned, kLoad };
