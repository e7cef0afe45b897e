// A direct load's rows and memos: the load layout's records, as the encoder
// writes them, sent to the server through one prepared INSERT a row, and the
// memos written as BLOBs in the load's transaction.
//
// Contract:
// - RowInserter takes the records whole or cut anywhere (WriteAll); a record
//   whose flag byte 0 is set (deleted) sends nothing.
// - Each value is what the load script makes of it: NULL where its flag
//   byte is set (text and binary numbers only where Visual FoxPro's
//   _NullFlags say NULL); text without its trailing blanks (not V and Q
//   values, nor binary text); a logical as BOOLEAN; a memo as the next BLOB the
//   BlobSink wrote, the BLOBs being written in record and column order
//   before their records arrive.
// - Every value's length is checked against its parameter's before it is
//   copied: one that does not fit is a failure, never a write over the next
//   value.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "convert/encoder.h"
#include "convert/memo_pieces_writer.h"
#include "firebird/client.h"
#include "firebird/record_plan.h"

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
  void CopyValue(const FieldPlan& f, const uint8_t* value, unsigned room, uint8_t* out);
  PreparedStatement& insert_;
  const RecordPlan& plan_;
  BlobIds& blobs_;
  PreparedStatement* batch_;
  size_t batch_rows_, held_ = 0, columns_ = 0;
  std::vector<uint32_t> at_;  // each column's value in the record
  uint32_t flags_at_ = 0;
  std::vector<uint8_t> partial_, message_, batch_message_, held_records_;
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
