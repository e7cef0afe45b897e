// Files: the inputs (the table, its memo file), read only, and the outputs,
// written only (files.cpp, and
// files_posix.cpp or files_windows.cpp for each system).
//
// Contract:
// - InputFile reads at a position and never writes; ReadOnlyFile is the real
//   file behind it, opened read-only (no input is ever written). Tests and
//   the fuzzer put bytes in memory behind the same interface.
// - OutputFile writes whole buffers: WriteAll writes every byte or throws (a
//   write that takes nothing is "Disk full"). OutputTarget is the real file:
//   a regular file is written to a new temporary file beside its final target
//   and takes its name only in Commit(); until then whatever stood under the
//   name stays as it was, and an output destroyed uncommitted removes its
//   temporary file. Devices and FIFOs are written directly.
// - Each file object owns its handle: the destructor closes it and ignores
//   errors (that only happens after an earlier failure); Close() reports a
//   failed close. Every failure is an InOutError naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os_handle.h"

// Where the tool reads a table from.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to n bytes from `pos`; fewer only at the end of the file. Safe
  // from several threads at once: the conversion's workers read their chunks
  // through one InputFile.
  virtual size_t ReadAt(uint64_t pos, void* buf, size_t n) = 0;
  virtual uint64_t Size() = 0;
};

// Where the tool writes an output: in order, and for an output that says it
// is Positioned() also at any position, from several threads at once.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void WriteAll(const void* buf, size_t n) = 0;
  virtual bool Positioned() const { return false; }
  // Positioned outputs only: writes all n bytes at `pos`; cuts the output to `size` bytes.
  virtual void WriteAt(uint64_t pos, const void* buf, size_t n);
  virtual void CutTo(uint64_t size);
};

// Identity of a file on its device, to tell when two names lead to one file.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool regular = false;
  bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
};

// The identity of the file a path names, if it exists.
bool LookupFile(const std::string& path, FileId* id);
// The identity of what standard output writes to.
FileId StandardOutputId();

// Whether users other than a regular file's owner and group may read it: the
// file readable by others and its folder searchable by them. True for
// anything that is not a regular file, and on Windows, where access lists
// decide.
bool OthersCanRead(const std::string& path);

class ReadOnlyFile : public InputFile {
 public:
  // Opens an existing regular file for reading. Anything else (a folder, a
  // FIFO, a device) is refused as "File access denied" without blocking.
  static std::unique_ptr<ReadOnlyFile> Open(const std::string& path);
  ~ReadOnlyFile() override;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  size_t ReadAt(uint64_t pos, void* buf, size_t n) override;
  uint64_t Size() override;
  FileId Id() const;
  // What tells whether the file changed: its size, its modification time,
  // its change time (the inode's on POSIX systems, ChangeTime on Windows:
  // every write and every setting of the modification time moves it, and no
  // user can set it back) and the identity of the file its name leads to now
  // (none when it leads nowhere), which a file renamed over it changes.
  struct Stamp {
    uint64_t size = 0;
    int64_t modified = 0;  // in the system's finest unit
    int64_t changed = 0;   // in the system's finest unit
    FileId named;
    bool operator==(const Stamp& o) const {
      return size == o.size && modified == o.modified && changed == o.changed && named == o.named;
    }
  };
  Stamp CurrentStamp() const;
  void Close();

 private:
  ReadOnlyFile(OsHandle h, std::string path) : handle_(h), path_(std::move(path)) {}
  OsHandle handle_;
  bool open_ = true;
  std::string path_;
};

class OutputTarget : public OutputFile {
 public:
  // Opens the output named `path`. A name that does not exist yet, or leads
  // to a regular file (through symbolic links, as the system follows them:
  // the link stays, the file it leads to is replaced), gets a new temporary
  // file in the folder of that file. Anything else (a device, a FIFO) is
  // opened for writing as it is.
  static std::unique_ptr<OutputTarget> Open(const std::string& path);
  ~OutputTarget() override;
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  void WriteAll(const void* buf, size_t n) override;
  // A temporary file is written at positions too; a device is not.
  bool Positioned() const override { return place_ != nullptr; }
  void WriteAt(uint64_t pos, const void* buf, size_t n) override;
  void CutTo(uint64_t size) override;
  // The name as given.
  const std::string& Name() const { return path_; }
  // The identity of what is written: the temporary file, or the device.
  FileId Id() const;
  // Whether two outputs end in one file: the same name in the same folder, or
  // the same device (the null device, which any number may write, aside).
  bool SameTargetAs(const OutputTarget& other) const;
  // The same for an output named `name` that is not made (nothing is
  // created): whether it would end in this output's file, its name followed
  // as Open follows it.
  bool SameTargetAs(const std::string& name) const;
  // Whether the output's final name now leads to `file` (itself, not through
  // a link).
  bool TargetIs(const FileId& file) const;

  // Closes the output; a temporary file gets the owner, group and permission
  // bits of the file it replaces (as far as the process may give them).
  void Complete();
  // Completes the output and gives the temporary file the final name. The
  // previous file is kept aside until Finish, so that Revert can put it back.
  void Commit();
  void Revert();
  void Finish();

 private:
  friend class CommitTurn;
  struct Place;  // where a replaced output goes, per system
  OutputTarget(OsHandle h, std::string path);
  OsHandle handle_;
  bool open_ = true;
  std::string path_;  // the name as given, for messages
  std::unique_ptr<Place> place_;
};

// A named temporary file for another reader that opens it by its name (the
// embedded engine reading a load's rows): made new in a folder under a
// temporary file's name, so that a signal that ends the run removes it and a
// later run removes it when this one was killed; written in order; removed by
// its destructor.
class ScratchFile : public OutputFile {
 public:
  // A new file in `folder` (a folder's path, not empty); it throws an
  // InOutError when the file cannot be made.
  static std::unique_ptr<ScratchFile> Create(const std::string& folder);
  ~ScratchFile() override;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  void WriteAll(const void* buf, size_t n) override;
  // Closes the file, reporting a failed close, so that the reader sees all of it.
  void Close();
  const std::string& Path() const { return path_; }

 private:
  ScratchFile(OsHandle h, std::string path) : handle_(h), path_(std::move(path)) {}
  OsHandle handle_;
  bool open_ = true;
  std::string path_;
};

// The folder as another program's check of a path sees it: absolute, with no
// "." or ".." part (on POSIX systems its links resolved too); empty when it
// cannot be found.
std::string CanonicalFolder(const std::string& folder);

// Held while outputs are committed (per system): runs that commit into the
// same folders take turns (a lock on each folder), and signals that would end
// the run wait until it is released.
class CommitTurn {
 public:
  explicit CommitTurn(const std::vector<OutputTarget*>& outputs);
  ~CommitTurn();
  CommitTurn(const CommitTurn&) = delete;
  CommitTurn& operator=(const CommitTurn&) = delete;

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

// Commits the outputs as one: each takes its name, or, should any commit fail
// (`check` throws, a rename fails), none does and each name keeps its
// previous file. Runs committing into the same folders take turns (a lock on
// each folder), and signals that end the run wait until the names are given.
void CommitTogether(const std::vector<OutputTarget*>& outputs, const std::function<void(const OutputTarget&)>& check);
