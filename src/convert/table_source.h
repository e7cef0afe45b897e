// A table's source files: the table file, read up to its data area, and the
// memo file its memos come from. Every run (the file modes and --into) opens
// and checks them here before it converts a record.
//
// Contract:
// - Open takes its steps in order, and the first refusal ends them: the table
//   file is opened and its stamp taken; its header and descriptors are read
//   (OpenedTable::Open); --charset must hold the table's text; the code
//   page's warnings are looked for, and --strict refuses the first of them
//   unless --codepage gave the page; then a load of a table with memo fields
//   opens its memo file (the one named, or the one found beside the table)
//   and takes its stamp, or with --no-memo leaves the memos out.
// - A refusal is the line the file modes print (the argument it names, if
//   any) and the file it is about: the table file, or the memo file looked
//   for. The warnings and whether the memos are left out stay readable after
//   a refusal: a run shows the warnings before the refusal's line.
// - CheckUnchanged fails when the table or its memo file changed since Open:
//   records read from a table that changed under the run may be a mix of two.
// - The source owns the files: the OpenedTable reads through them, and must
//   not outlive it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/failure.h"
#include "convert/code_page_warnings.h"
#include "convert/convert.h"
#include "dbf/memo_file.h"
#include "platform/files.h"

// Makes the reader a run reads its table through, around the table's file.
using TableReader = std::function<std::unique_ptr<InputFile>(InputFile& table)>;

// What a run opens: the files as named, and how the table is read.
struct SourceJob {
  std::string table;          // the table file, as given
  ConversionOptions options;
  std::string memo;           // the memo file, when not the one beside the table
  bool no_memo = false;       // a load leaves the memos out (NULL)
  bool strict = false;        // a doubtful code page refuses the table
  TableReader table_reader;   // when given: the tests' slowed reads
};

// A refusal of the source: as the file modes print it, and the file it is
// about (the table file, or the memo file looked for), which --into names.
struct SourceRefusal {
  Refusal refusal;
  std::string file;
};

class TableSource {
 public:
  // The table read up to its data area (its memo file open, when its memos
  // load), or the first refusal. Called once.
  std::variant<OpenedTable, SourceRefusal> Open(const SourceJob& job);

  // The code page's warnings: none when --strict refused the table for one.
  const CodePageWarnings& Warnings() const { return warnings_; }
  // The table has memo fields, and --no-memo leaves its memos out.
  bool MemosLeftOut() const { return memos_left_out_; }
  // The memo file the memos are read from; none when they are not.
  ReadOnlyFile* Memo() const { return memo_.get(); }
  const std::string& MemoName() const { return memo_name_; }
  MemoFormat MemoFileFormat() const { return memo_format_; }
  // The files the run reads, which none of its outputs may be.
  std::vector<FileId> Inputs() const;
  // Fails (kTableChanged) when a file changed since it was opened.
  void CheckUnchanged() const;
  // Closes the files; a failure to close one is thrown.
  void Close();

 private:
  std::optional<SourceRefusal> CheckText(const SourceJob& job, const OpenedTable& table);
  std::optional<SourceRefusal> OpenMemo(const SourceJob& job, const OpenedTable& table);

  std::unique_ptr<ReadOnlyFile> table_, memo_;
  std::unique_ptr<InputFile> reader_;
  ReadOnlyFile::Stamp stamp_, memo_stamp_;
  std::string memo_name_;
  MemoFormat memo_format_ = MemoFormat::kDbt;
  CodePageWarnings warnings_;
  bool memos_left_out_ = false;
};
