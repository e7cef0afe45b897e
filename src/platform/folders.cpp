#include "platform/folders.h"

#include <filesystem>

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

std::vector<std::string> FilesInFolder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder), ec)) {
    std::error_code file_ec;
    if (entry.is_regular_file(file_ec)) files.push_back(entry.path().string());
  }
  return files;
}
