// Folders: whether a path is one, the files it holds, and a folder of the
// user's own for a library's shared files.
//
// Contract: nothing here throws; a folder that cannot be read holds no
// files, and a folder that cannot be made or is not safe to use is refused
// with false.
#pragma once

#include <string>
#include <vector>

// Whether `path` is a folder.
bool IsFolder(const std::string& path);

// Every entry of a folder, of any kind (files, folders, links, links to
// nothing, pipes), each as the folder's path joined with its name, in no set
// order.
std::vector<std::string> EntriesInFolder(const std::string& folder);

// Whether this user may make and remove files in the folder (on Windows:
// whether it is a folder without the read-only mark; its permissions are not
// looked at).
bool CanWriteIn(const std::string& folder);

// Makes the folder, or takes the one that exists: true only when it is a
// folder and not a link to one; on POSIX systems also only when this user
// owns it and no one else may write to it (a new one gets mode 0700). On
// Windows a new folder takes its parent's permissions.
bool MakeOwnFolder(const std::string& path);
