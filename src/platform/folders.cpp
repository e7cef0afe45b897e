#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/library.h"

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

std::vector<std::string> TablesInFolder(const std::string& folder) {
  std::vector<std::string> tables;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= 4) continue;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::error_code file_ec;
    if (ext == ".dbf" && entry.is_regular_file(file_ec)) tables.push_back(entry.path().string());
  }
  std::sort(tables.begin(), tables.end());
  return tables;
}
