// A path split at its last separator into its folder part and its last name,
// and at its last name's last '.' into its stem and extension, by the
// system's separators: '/' on POSIX systems; '/', '\' and ':' (as after
// a drive: "C:name") on Windows. On POSIX systems also the folder as a name
// of its own, to open.
//
// Contract: FolderPart(p) + LastName(p) == p for every path. The folder part
// keeps its separator ("a/b/" of "a/b/c", "/" of "/c") and is empty for a
// name with no folder; the last name is empty for a path that ends with a
// separator. The extension begins at the last name's last '.' ("a.b/c" has
// none). Nothing is looked up on disk and nothing is made absolute.
#pragma once

#include <cstddef>
#include <string>

#ifdef _WIN32
inline constexpr char kPathSeparators[] = "/\\:";
#else
inline constexpr char kPathSeparators[] = "/";
#endif

// Where the last name begins: just past the last separator, 0 when there is none.
inline size_t LastNameAt(const std::string& path) {
  const size_t cut = path.find_last_of(kPathSeparators);
  return cut == std::string::npos ? 0 : cut + 1;
}

inline std::string FolderPart(const std::string& path) { return path.substr(0, LastNameAt(path)); }

inline std::string LastName(const std::string& path) { return path.substr(LastNameAt(path)); }

// Where the extension begins: the last name's last '.', the path's end when
// the last name has none.
inline size_t ExtensionAt(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  return dot == std::string::npos || dot < LastNameAt(path) ? path.size() : dot;
}

// The path without its extension (and without the '.' before it).
inline std::string WithoutExtension(const std::string& path) { return path.substr(0, ExtensionAt(path)); }

#ifndef _WIN32
// The folder as a name of its own, for the POSIX calls that open or look at
// it: "." for a name with no folder, "/" for one in the root, else the folder
// part without its last separator ("a/" of "a//b").
inline std::string FolderOf(const std::string& path) {
  const std::string folder = FolderPart(path);
  return folder.empty() ? "." : folder.size() == 1 ? folder : folder.substr(0, folder.size() - 1);
}
#endif
