// One table's conversion: from the open table file to the data file and the
// script, on files given by the caller. The tool runs it on real files; the
// fuzzer and the tests run the very same steps on bytes in memory.
//
// Contract:
// - The types make the order: OpenedTable::Open reads the header and the field
//   descriptors, builds the table's schema and its record plan and sets up
//   the data area, giving a OpenedTable or a Refusal; WriteData consumes the
//   OpenedTable (its chunk buffer is freed when it returns or throws; its
//   plan stays) and gives a ConvertedTable, which writes the script.
// - The caller opens and closes every file; the InputFile must outlive the
//   OpenedTable.
// - Refused here, with the line the user sees: a version other than 3 (in the
//   aligned and load layouts, one not laid out as version 3 is), a file that
//   ends inside its descriptors, and in the aligned and load layouts a table
//   the server cannot declare (no columns, a record image over its limit).
// - A load of a table with memo fields reads its memos from the memo file the
//   caller opens (ReadsMemos says whether it must), and writes them to the
//   memo pieces file, on one thread, since the pieces follow record order.
//   Without a memo file every memo is NULL.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/failure.h"
#include "convert/carry_log.h"
#include "convert/memo_pieces_writer.h"
#include "dbf/dbf_table.h"
#include "firebird/record_plan.h"
#include "firebird/schema.h"
#include "platform/files.h"

struct ConversionOptions {
  Layout layout = Layout::kPacked;
  std::optional<CodePage> codepage;  // when given, overrides the table's own marker
  std::string load_table;            // the load layout's permanent table
  bool records_past_count = false;   // convert the records after the header's count too
  bool log_every_value = false;      // keep every value not read, not only the first few
  std::optional<CodePage> charset = std::nullopt;  // a load's permanent table's text, when not the data file's
  std::string record_number = std::string();  // a load's column of record numbers (code page 866), if any
};

// Told once a chunk of records is written: the records done, and all there
// are to do. Called from the thread that wrote the chunk, one call at a time.
using Progress = std::function<void(uint64_t done, uint64_t total)>;

class ConvertedTable;

class OpenedTable {
 public:
  static std::variant<OpenedTable, Refusal> Open(InputFile& table, ConversionOptions options);

  const TableSchema& Schema() const { return schema_; }
  // Where each column sits in a record of the data file, worked out when the
  // table is opened: every writer of the table's records follows it. It
  // lives as long as this OpenedTable, WriteData and WriteRecords included.
  const RecordPlan& Plan() const { return plan_; }
  const FieldList& Fields() const { return schema_.Fields(); }
  uint16_t RecordLength() const { return header_.RecordLength(); }
  // The records the header counts.
  uint32_t HeaderRecords() const { return header_.RecordCount(); }
  // The code page of the table's text: the one given, or the one its header's
  // language driver names (the packed layout: Windows-1251 for 0xC9), code
  // page 866 when it names none.
  CodePage TextCodePage() const { return schema_.Text().source; }
  // Up to `max_bytes` of the text fields' bytes from the first records, as
  // the table holds them, a blank between two values.
  std::string TextSample(size_t max_bytes) const;
  // Whether the layout brings memos, and so needs the memo file: a load of a
  // table with memo fields.
  bool ReadsMemos() const { return schema_.HasMemos(); }
  uint8_t Version() const { return header_.Version(); }
  // The header's language driver byte (0: none named).
  uint8_t LanguageDriver() const { return header_.LanguageDriver(); }

  // Every record of the table into `data`, chunk by chunk. With threads > 1,
  // a positioned output and a table of several chunks, that many workers
  // convert chunks at once, each writing its chunk at its place; after a
  // failure the output holds exactly the records before the first chunk that
  // failed, and that failure is thrown.
  // With `memos`, a load's memos too. `progress`, when given, hears of each chunk.
  ConvertedTable WriteData(OutputFile& data, unsigned threads = 1, const MemoFiles* memos = nullptr,
                           const Progress& progress = nullptr) &&;
  // A load's records, whole and in order, into `rows` on this thread (a
  // direct load's inserter), its memos through the sink `make_memos` makes
  // (none: every memo NULL).
  using MemoSinkMaker = std::function<std::unique_ptr<MemoSink>(uint8_t version, const TextTranslator& text)>;
  ConvertedTable WriteRecords(OutputFile& rows, const MemoSinkMaker& make_memos, const Progress& progress) &&;

 private:
  OpenedTable(ConversionOptions options, const DbfHeader& header, TableSchema schema, RecordPlan plan, DataArea area)
      : options_(std::move(options)),
        header_(header),
        schema_(std::move(schema)),
        plan_(std::move(plan)),
        area_(std::move(area)) {}
  ConversionOptions options_;
  DbfHeader header_;
  TableSchema schema_;
  RecordPlan plan_;
  DataArea area_;
};

// A table whose data file is written: what its script needs, and what the
// run could not carry as the table held it.
class ConvertedTable {
 public:
  const TableSchema& Schema() const { return schema_; }
  Layout TableLayout() const { return schema_.TableLayout(); }
  // Values not read (aligned and load layouts only; in the packed layout a
  // number that is none is -1 by design).
  const CarryLog& NotRead() const { return log_; }
  uint64_t Records() const { return records_; }
  // Load layout: the records marked deleted, which the load leaves out (0 in
  // the other layouts, which carry them).
  uint64_t Deleted() const { return records_ - kept_records_; }
  // Whole records after the header's count, and whether they were converted.
  uint64_t RecordsPastCount() const { return past_count_; }
  bool PastCountConverted() const { return past_count_converted_; }
  // The records the header counts that the file does not hold (it ends
  // early): lost, like a value not read.
  uint64_t RecordsMissing() const { return missing_; }
  // Whether the memo pieces file was written (a load read the memos).
  bool WroteMemoPieces() const { return memo_pieces_; }

  // The script, with the data file under `data_name`: the Create table
  // statement, or for a load the whole load.
  std::string Script(const std::string& data_name) const;
  void WriteScript(OutputFile& script, const std::string& data_name) const;

 private:
  friend class OpenedTable;
  ConvertedTable(const ConversionOptions& options, TableSchema schema, uint64_t records, uint64_t kept_records,
                 CarryLog log, const DataArea& area, bool memo_pieces)
      : schema_(std::move(schema)),
        load_table_(options.load_table),
        past_count_converted_(options.records_past_count),
        records_(records),
        kept_records_(kept_records),
        log_(std::move(log)),
        past_count_(area.RecordsPastCount()),
        missing_(area.RecordsMissing()),
        memo_pieces_(memo_pieces) {}
  TableSchema schema_;
  std::string load_table_;
  bool past_count_converted_;
  uint64_t records_;       // records written
  uint64_t kept_records_;  // of those, not marked deleted
  CarryLog log_;
  uint64_t past_count_;
  uint64_t missing_;
  bool memo_pieces_;
};
