/*
 * Asks std::filesystem about folders through an error_code: a path whose check fails is not a
 * folder, and a folder that cannot be opened lists no entries.
 */
#include "platform/folders.h"

#include <filesystem>

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

std::vector<std::string> EntriesInFolder(const std::string& folder) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder), ec))
    entries.push_back(entry.path().string());
  return entries;
}
