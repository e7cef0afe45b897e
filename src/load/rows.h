// A direct load's rows and memos: the load layout's records, as the encoder
// writes them, sent to the server through a prepared INSERT a row a call
// (embedded), or through a server a batch of rows a call through a prepared
// EXECUTE BLOCK that inserts them all (the rows that do not fill a batch a
// row a call); or staged in files that the embedded engine reads as external
// tables. The memos are written as BLOBs in the load's transaction.
//
// Contract:
// - RowInserter takes the records whole or cut anywhere (WriteAll); a record
//   whose flag byte 0 is set (deleted) sends nothing.
// - Each value RowInserter sends is the load record's (load_record.h), as the
//   load script takes it: NULL by the load's rule (NullWhenFlagged); text with
//   the length its record gives it; a logical as BOOLEAN; a memo as the next
//   BLOB the BlobSink wrote, the BLOBs being written in record and column
//   order before their records arrive.
// - Every value's length is checked against its parameter's before it is
//   copied: one that does not fit is a failure, never a write over the next
//   value.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "convert/encoder.h"
#include "convert/load_record.h"
#include "convert/memo_pieces_writer.h"
#include "fbclient/client.h"
#include "firebird/record_plan.h"
#include "platform/files.h"

// The ids of BLOBs written and not yet sent, oldest first.
using BlobIds = std::deque<std::array<uint8_t, 8>>;

class RowInserter : public OutputFile {
 public:
  // `batch`, when given, takes `batch_rows` rows a call (the single-row
  // INSERT's parameters repeated): through a server each call is a round
  // trip. The rows of a batch that does not fill go one by one in Finish.
  RowInserter(PreparedStatement& insert, const RecordPlan& plan, BlobIds& blobs, PreparedStatement* batch = nullptr,
              size_t batch_rows = 0);
  void WriteAll(const void* buf, size_t n) override;
  // Sends the rows held for a batch; the rows are all sent once it returns.
  void Finish();
  uint64_t Rows() const { return rows_; }

 private:
  void Take(const uint8_t* record);
  // Fills the parameters of one row, from `first` on, of a message laid out by `layout`.
  void Fill(const uint8_t* record, const MessageLayout& layout, size_t first, uint8_t* message);
  // One value that is not NULL, checked against its parameter's `room` bytes.
  void CopyValue(ColumnKind kind, const LoadValueBytes& value, unsigned room, uint8_t* out);
  PreparedStatement& insert_;
  const RecordPlan& plan_;
  LoadRecordReader reader_;
  BlobIds& blobs_;
  PreparedStatement* batch_;
  size_t batch_rows_, held_ = 0;
  std::vector<uint8_t> partial_, message_, batch_message_, held_records_;
  uint64_t rows_ = 0;
};

// A direct load through files that the embedded engine reads as external
// tables: the load layout's records (whole or cut anywhere) go into the
// files in turn, `chunk_rows` records a file (the last file takes the rest).
// A file is closed and handed to `load`, with the records it holds and which
// of the record's flag bytes are set in some record of it, as soon as it is
// full; the last one, and any left empty, in Finish. `load` runs on a thread
// of its own, one chunk at a time, while the next chunk is written: a chunk
// waits for the one before it, whose failure it throws; the destructor waits
// for a load that is still running.
class StagedRows : public OutputFile {
 public:
  using LoadChunk = std::function<void(size_t chunk, uint64_t rows, const std::vector<bool>& flags_set)>;
  StagedRows(std::vector<std::unique_ptr<ScratchFile>>& files, const RecordPlan& plan, uint64_t chunk_rows,
             LoadChunk load);
  ~StagedRows() override;
  void WriteAll(const void* buf, size_t n) override;
  void Finish();
  uint64_t Rows() const { return rows_; }

 private:
  void NoteFlags(const uint8_t* p, size_t n);
  void WaitForLoad();
  void EndChunk();
  std::vector<std::unique_ptr<ScratchFile>>& files_;
  uint64_t record_bytes_, chunk_bytes_, flags_at_;
  LoadChunk load_;
  std::future<void> loading_;  // the chunk the engine is reading
  size_t chunk_ = 0;
  uint64_t in_chunk_ = 0;  // bytes written into the chunk's file
  std::vector<bool> flags_set_;
  uint64_t rows_ = 0;
};

// Memos into BLOBs of the transaction, their ids queued for the rows.
class BlobSink : public MemoSink {
 public:
  BlobSink(Transaction& transaction, InputFile& memo, MemoFormat format, uint8_t version, const TextTranslator& text,
           BlobIds& blobs)
      : transaction_(transaction), reader_(memo, format, version, text), blobs_(blobs) {}
  MemoValue Memo(uint64_t record, uint16_t column, bool text, const uint8_t* pointer, size_t width,
                 uint32_t* length) override;
  uint64_t Replaced() const override { return reader_.Replaced(); }

 private:
  Transaction& transaction_;
  MemoReader reader_;
  BlobIds& blobs_;
};
