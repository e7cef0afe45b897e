/*
 * Turns a byte stream of load records into server rows in one of two ways. RowInserter cuts the
 * stream into records, drops deleted ones, and executes the insert a row at a time, or batch_rows
 * records per call of the batch statement. Its memo columns consume 8-byte ids from the front of
 * blobs_; BlobSink::Memo pushes one id for each memo it writes as a BLOB. StagedRows instead
 * writes the stream into chunk files and runs load_ on each full chunk on another thread while the
 * next one is being written. Both need Finish to send what is left.
 */
#include "load/rows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/coding.h"
#include "base/failure.h"
#include "base/messages.h"

// A batch of one row is no batch: batch_ stays null and every row goes through insert_.
RowInserter::RowInserter(PreparedStatement& insert, const RecordPlan& plan, BlobIds& blobs, PreparedStatement* batch,
                         size_t batch_rows)
    : insert_(insert),
      plan_(plan),
      reader_(plan),
      blobs_(blobs),
      batch_(batch_rows > 1 ? batch : nullptr),
      batch_rows_(batch_rows),
      message_(insert.Layout().length) {
  partial_.reserve(static_cast<size_t>(plan_.RecordBytes()));
  if (batch_ != nullptr) {
    batch_message_.resize(batch_->Layout().length);
    held_records_.resize(static_cast<size_t>(plan_.RecordBytes()) * batch_rows_);
  }
}

// Calls may split records anywhere, and partial_ carries a record's head to the next call. For
// example, with 100-byte records and 30 bytes held, a call of 250 bytes completes that record with
// 70, takes one whole record, and keeps the last 80.
void RowInserter::WriteAll(const void* buf, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  const size_t record = static_cast<size_t>(plan_.RecordBytes());
  if (!partial_.empty()) {
    const size_t take = std::min(n, record - partial_.size());
    partial_.insert(partial_.end(), p, p + take);
    p += take;
    n -= take;
    if (partial_.size() < record) return;
    Take(partial_.data());
    partial_.clear();
  }
  for (; n >= record; p += record, n -= record) Take(p);
  partial_.assign(p, p + n);
}

// A record not deleted: sent, or held until a batch fills.
void RowInserter::Take(const uint8_t* record) {
  // Deleted records are dropped before they are counted in rows_.
  if (reader_.Deleted(record)) return;
  if (batch_ == nullptr) {
    Fill(record, insert_.Layout(), 0, message_.data());
    insert_.Execute(message_.data());
    ++rows_;
    return;
  }
  const size_t bytes = static_cast<size_t>(plan_.RecordBytes());
  // The record is copied because it points into the caller's buffer or into partial_, both reused
  // once WriteAll returns, while the batch is sent later.
  std::memcpy(held_records_.data() + held_ * bytes, record, bytes);
  if (++held_ < batch_rows_) return;
  for (size_t r = 0; r < batch_rows_; ++r)
    Fill(held_records_.data() + r * bytes, batch_->Layout(), r * reader_.Columns(), batch_message_.data());
  batch_->Execute(batch_message_.data());
  rows_ += batch_rows_;
  held_ = 0;
}

// The rows left over, fewer than a full batch, go one at a time through insert_.
void RowInserter::Finish() {
  const size_t bytes = static_cast<size_t>(plan_.RecordBytes());
  for (size_t r = 0; r < held_; ++r) {
    Fill(held_records_.data() + r * bytes, insert_.Layout(), 0, message_.data());
    insert_.Execute(message_.data());
    ++rows_;
  }
  held_ = 0;
}

// Each value as the load record holds it: NULL by the load's rule, text
// with the length its record gives it.
void RowInserter::Fill(const uint8_t* record, const MessageLayout& layout, size_t first, uint8_t* msg) {
  for (size_t i = 0; i < reader_.Columns(); ++i) {
    const LoadValueBytes value = reader_.Value(record, i);
    const size_t param = first + i;
    // An indicator of -1 makes the parameter NULL; its value bytes are then left untouched.
    const int16_t indicator = value.null ? -1 : 0;
    std::memcpy(msg + layout.null_offsets[param], &indicator, sizeof indicator);
    if (!value.null) CopyValue(reader_.Field(i).kind, value, layout.lengths[param], msg + layout.offsets[param]);
  }
}

void RowInserter::CopyValue(ColumnKind kind, const LoadValueBytes& value, unsigned room, uint8_t* out) {
  switch (kind) {
    case ColumnKind::kVarChar: {
      // A value longer than its slot fails the row instead of being cut.
      if (value.length > room) throw Failure(msg::Text(msg::kValueTooLong));
      const uint16_t length = static_cast<uint16_t>(value.length);
      std::memcpy(out, &length, sizeof length);
      std::memcpy(out + kLengthWord, value.bytes, length);
      break;
    }
    case ColumnKind::kBoolean: *out = value.bytes[0] != 0 ? 1 : 0; break;
    case ColumnKind::kMemoLength:
      // Each memo column takes the next queued BLOB id, so ids must be pushed in the order records
      // are filled.
      if (blobs_.empty() || room < 8) throw Failure(msg::Text(msg::kValueTooLong));
      std::memcpy(out, blobs_.front().data(), 8);
      blobs_.pop_front();
      break;
    default:
      if (value.length > room) throw Failure(msg::Text(msg::kValueTooLong));
      std::memcpy(out, value.bytes, value.length);
  }
}

// flags_set_ has one entry for each byte from FlagsOffset to the end of a record.
StagedRows::StagedRows(std::vector<std::unique_ptr<ScratchFile>>& files, const RecordPlan& plan,
                       uint64_t chunk_rows, LoadChunk load)
    : files_(files),
      record_bytes_(plan.RecordBytes()),
      chunk_bytes_(chunk_rows * plan.RecordBytes()),
      flags_at_(plan.FlagsOffset()),
      load_(std::move(load)),
      flags_set_(static_cast<size_t>(record_bytes_ - flags_at_), false) {}

void StagedRows::WriteAll(const void* buf, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    if (chunk_ == files_.size()) throw std::logic_error("staged records past the last chunk");
    const bool last = chunk_ + 1 == files_.size();
    // The last chunk takes everything that is left; the others stop at chunk_rows records.
    const size_t take = last ? n : static_cast<size_t>(std::min<uint64_t>(n, chunk_bytes_ - in_chunk_));
    NoteFlags(p, take);
    files_[chunk_]->WriteAll(p, take);
    in_chunk_ += take;
    p += take;
    n -= take;
    if (!last && in_chunk_ == chunk_bytes_) EndChunk();
  }
}

// The flag bytes among n bytes that follow the chunk's in_chunk_ bytes.
void StagedRows::NoteFlags(const uint8_t* p, size_t n) {
  // at is the offset inside the current record, and the loop walks one record piece at a time. For
  // example, with 10-byte records, flags at 8, in_chunk_ 25 and n 10: offsets 5 to 9 are checked
  // at 8 and 9, then offsets 0 to 4 are checked at none.
  uint64_t at = in_chunk_ % record_bytes_;
  for (size_t i = 0; i < n;) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(n - i, record_bytes_ - at));
    for (uint64_t k = std::max(at, flags_at_); k < at + take; ++k)
      if (p[i + k - at] == kFlagSet) flags_set_[static_cast<size_t>(k - flags_at_)] = true;
    i += take;
    at = (at + take) % record_bytes_;
  }
}

StagedRows::~StagedRows() {
  // wait, unlike get, does not rethrow the load's failure; it only keeps the thread from outliving
  // the object.
  if (loading_.valid()) loading_.wait();
}

void StagedRows::WaitForLoad() {
  // get rethrows the exception the chunk's load threw.
  if (loading_.valid()) loading_.get();
}

void StagedRows::EndChunk() {
  if (in_chunk_ % record_bytes_ != 0) throw std::logic_error("a staged chunk ends inside a record");
  files_[chunk_]->Close();
  const uint64_t rows = in_chunk_ / record_bytes_;
  // Only one chunk loads at a time. std::async copies flags_set_, so it can be cleared below. An
  // empty chunk starts no load.
  WaitForLoad();
  if (rows > 0) loading_ = std::async(std::launch::async, load_, chunk_, rows, flags_set_);
  rows_ += rows;
  ++chunk_;
  in_chunk_ = 0;
  flags_set_.assign(flags_set_.size(), false);
}

void StagedRows::Finish() {
  while (chunk_ < files_.size()) EndChunk();
  WaitForLoad();
}

MemoValue BlobSink::Memo(uint64_t, uint16_t, bool text, const uint8_t* pointer, size_t width, uint32_t* length) {
  const std::string* bytes = nullptr;
  const MemoValue value = reader_.Read(text, pointer, width, &bytes);
  // Results other than a memo are returned as Read gave them, and no BLOB is made.
  if (value != MemoValue::kMemo) return value;
  BlobWriter blob(transaction_);
  blob.Write(bytes->data(), bytes->size());
  blob.Close();
  std::array<uint8_t, 8> id;
  std::memcpy(id.data(), blob.Id(), 8);
  blobs_.push_back(id);
  *length = static_cast<uint32_t>(bytes->size());
  return MemoValue::kMemo;
}
