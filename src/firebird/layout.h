// The record layouts the tool writes, and the limits of the server that
// declares them.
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

#include <cstddef>
#include <cstdint>

enum class Layout { kPacked, kAligned, kLoad };

// The largest record image the server declares, the longest external file
// name it stores, and the longest name it gives a table or column (bytes, in
// UTF-8).
constexpr uint64_t kMaxServerRecord = 65535;
constexpr size_t kMaxExternalFileName = 255;
constexpr size_t kMaxServerName = 31;
