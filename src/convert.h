// One table's conversion: everything between the open steps of the run, on
// files given by the caller. The tool runs it on real files; the fuzzer and
// the tests run the very same steps on bytes in memory.
//
// Contract: the caller opens and closes every file; this object owns the field
// list, the data area and its chunk buffer, and runs the chunk loop. The steps
// are called in the order declared: Read() first, and the others only after it
// returned kTable. A step called out of order throws std::logic_error.
#pragma once

#include <optional>
#include <string>

#include "datafile.h"
#include "dbf_table.h"
#include "files.h"

class TableConversion {
 public:
  enum class Verdict { kTable, kUnsupportedVersion, kNotATable };

  // `codepage`, when given, overrides what the table's header says of its text.
  // The load layout needs the permanent table's name, `load_table`.
  explicit TableConversion(Layout layout, std::optional<CodePage> codepage = std::nullopt,
                           std::string load_table = "")
      : layout_(layout), forced_codepage_(codepage), load_table_(std::move(load_table)) {}

  // Header, field descriptors and the set-up of the data area.
  Verdict Read(InputFile& table);
  // Every record of the table into `data`, chunk by chunk. With threads > 1,
  // a positioned output and a table of several chunks, that many workers
  // convert chunks at once, each writing its chunk at its place; after a
  // failure the output holds exactly the records before the first chunk that
  // failed, and that failure is thrown.
  void WriteData(OutputFile& data, unsigned threads = 1);
  void ReleaseChunkBuffer();
  // The script, with the data file under `data_name`: the Create table
  // statement, or for a load the whole load.
  void WriteScript(OutputFile& script, const std::string& data_name);

  const FieldList& Fields() const { return fields_; }
  uint16_t RecordLength() const { return header_.RecordLength(); }
  // Why the server could not declare this table in the aligned layout: the
  // message, or nullptr when it can (always in the packed layout).
  const char* Undeclarable() const;
  // The code page of the table's text: the one given, or the one its header
  // names (Windows-1251 for language driver 0xC9, code page 866 otherwise).
  CodePage TextCodePage() const;

 private:
  enum class Step { kStart, kRead, kDataWritten, kReleased, kScriptWritten };
  void Require(bool in_order) const;  // throws std::logic_error when not
  void Advance(Step from, Step to);
  // `chunk` records a chunk; each worker converts whole chunks.
  void WriteDataInParallel(const RecordPlan& plan, uint64_t chunk, OutputFile& data, unsigned threads);

  Layout layout_;
  std::optional<CodePage> forced_codepage_;
  std::string load_table_;
  Step step_ = Step::kStart;
  DbfHeader header_;
  FieldList fields_;
  std::optional<DataArea> area_;
};
