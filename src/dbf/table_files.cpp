/*
 * Lists a folder's entries whose names end in ".dbf" in any ASCII case, then sorts them byte by
 * byte so the order is the same on every system.
 */
#include "dbf/table_files.h"

#include <algorithm>

#include "platform/folders.h"
#include "platform/paths.h"

bool IsTableFileName(const std::string& name) {
  static constexpr char kExtension[] = ".dbf";
  constexpr size_t n = sizeof kExtension - 1;
  // A bare ".dbf" is not a table name.
  if (name.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    // Only ASCII letters are folded.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

std::vector<std::string> TablesInFolder(const std::string& folder) {
  std::vector<std::string> tables;
  for (const std::string& file : EntriesInFolder(folder))
    if (IsTableFileName(LastName(file))) tables.push_back(file);
  std::sort(tables.begin(), tables.end());
  return tables;
}
