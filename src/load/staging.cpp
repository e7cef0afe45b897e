#include "load/staging.h"

#include "base/failure.h"
#include "firebird/limits.h"
#include "load/statements.h"
#include "platform/paths.h"
#include "platform/process.h"

// The database's own folder, as the engine checks a path (the check takes no
// ".."). The engine stores a file's path as text of at most
// kMaxExternalFileName bytes, ASCII only (other bytes come back as '?'), and
// the folder is given in a line of its configuration, where ';' parts a list,
// '#' starts a comment, a double quote is refused and blanks at the end go.
std::string StagingFolder(const std::string& database) {
  const std::string folder = CanonicalFolder(FolderPart(AbsolutePath(database)));
  if (folder.empty() || folder.size() > kMaxStagingFolder || folder.back() == ' ') return "";
  for (char c : folder)
    if (c < 0x20 || c > 0x7E || std::string(";#\"").find(c) != std::string::npos) return "";
  return folder;
}

std::unique_ptr<Staging> Staging::Make(Attachment& attachment, const std::string& folder, const TableSchema& schema,
                                       uint64_t chunk_rows, size_t chunks) {
  std::unique_ptr<Staging> staging(new Staging(attachment, chunk_rows));
  DropAll(attachment);
  Transaction transaction(attachment);
  for (size_t k = 0; k < chunks; ++k) {
    staging->files_.push_back(ScratchFile::Create(folder));
    transaction.Execute(CreateStagingSql(schema, StagingName(k), staging->files_.back()->Path()));
    transaction.Execute(MarkStagingSql(StagingName(k)));
  }
  transaction.Commit();
  // The engine checks whether it may read a file when it first opens it:
  // a file it may not read fails here, before any row, not in the load.
  Transaction probe(attachment);
  probe.QueryNumber(CountRowsSql(StagingName(0)));
  probe.Commit();
  return staging;
}

Staging::~Staging() {
  try {
    DropAll(attachment_);
  } catch (const Failure&) {
    // The load's outcome is told; a staging table left is dropped by the next load.
  }
}

void Staging::DropAll(Attachment& attachment) {
  Transaction transaction(attachment);
  transaction.Execute(DropStagingSql());
  transaction.Commit();
}
