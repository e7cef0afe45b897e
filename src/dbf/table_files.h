// The table files a folder holds: the files a folder argument stands for.
//
// Contract: a table file is an entry of the folder, of any kind, whose name
// is longer than its extension and ends in ".dbf" in any letter case
// ("PEOPLE.DBF", "t.Dbf"): one that is no file to read (a link to nothing, a
// pipe, a folder) is listed too, so that its load names it as not loaded;
// the list is sorted by path, byte by byte, so that a run takes a folder's
// tables in the same order on every system.
#pragma once

#include <string>
#include <vector>

// Whether a file's name is a table file's.
bool IsTableFileName(const std::string& name);

// The table files of a folder, each as the folder's path joined with its name.
std::vector<std::string> TablesInFolder(const std::string& folder);
