// A load's staged files: the embedded engine reads a table's rows from files
// that the tool writes, each declared as an external table (a staging table)
// that only the load's attachment may read. An INSERT ... SELECT from them
// costs the engine half of what an INSERT a row does.
//
// Contract:
// - StagingFolder gives the folder where the engine may read the files (the
//   database's own), or nothing when the engine cannot take its path: then
//   rows go a row a call.
// - Staging::Make makes the files and their staging tables together, the
//   tables committed; it drops first any staging table a killed run left, and
//   reads the first table once, so that an engine that may not read the files
//   fails there, before any row. The destructor drops the tables, then the
//   files go (the engine holds a table's file open until it is dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fbclient/client.h"
#include "firebird/schema.h"
#include "platform/files.h"

std::string StagingFolder(const std::string& database);

class Staging {
 public:
  static std::unique_ptr<Staging> Make(Attachment& attachment, const std::string& folder, const TableSchema& schema,
                                       uint64_t chunk_rows, size_t chunks);
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  std::vector<std::unique_ptr<ScratchFile>>& Files() { return files_; }
  uint64_t ChunkRows() const { return chunk_rows_; }

 private:
  Staging(Attachment& attachment, uint64_t chunk_rows) : attachment_(attachment), chunk_rows_(chunk_rows) {}
  static void DropAll(Attachment& attachment);
  Attachment& attachment_;
  uint64_t chunk_rows_;
  std::vector<std::unique_ptr<ScratchFile>> files_;
};
