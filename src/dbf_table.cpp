#include "dbf_table.h"

#include <algorithm>

std::string DbfField::Name() const {
  const uint8_t* begin = bytes + kFieldName;
  const uint8_t* end = std::find(begin, begin + kFieldNameSize, 0);
  return std::string(begin, end);
}

DbfHeader ReadTableHeader(InputFile& table) {
  DbfHeader header;
  table.ReadAt(0, header.bytes, kHeaderSize);
  return header;
}

bool ReadFieldDescriptors(InputFile& table, FieldList* fields, uint64_t* data_offset) {
  uint64_t offset = kHeaderSize;
  for (;; offset += kFieldSize) {
    DbfField field;
    const size_t got = table.ReadAt(offset, field.bytes, kFieldSize);
    // The terminator block may be cut short by the end of the file: only its
    // first byte counts. Any other short block means the file ends inside the
    // descriptor array, and such a file is answered as not a table.
    if (got > 0 && field.bytes[0] == kDescriptorsEnd) break;
    if (got < kFieldSize) return false;
    fields->push_back(field);
  }
  *data_offset = offset + 1;
  return true;
}

DataArea::DataArea(InputFile& table, const DbfHeader& header, uint64_t data_offset)
    : table_(table),
      position_(data_offset),
      record_length_(header.RecordLength()),
      // The count is an unsigned field read as signed: a count of 2^31 or more
      // converts no records. Kept so, because stored data files were made so.
      records_left_(static_cast<int32_t>(header.RecordCount())) {
  const uint64_t size = table_.Size();
  remaining_ = size > data_offset ? size - data_offset : 0;
  chunk_size_ = std::min<uint64_t>(uint64_t{record_length_} * kRecordsPerChunk, remaining_);
  if (chunk_size_ > 0) chunk_.reset(new uint8_t[chunk_size_]);
}

bool DataArea::NextChunk(uint8_t** records, size_t* count) {
  if (done_) return false;
  done_ = remaining_ <= chunk_size_;  // this is the last chunk
  const size_t n = chunk_size_ > 0 ? table_.ReadAt(position_, chunk_.get(), chunk_size_) : 0;
  if (n == 0) {
    done_ = true;
    return false;
  }
  position_ += n;
  remaining_ -= std::min<uint64_t>(n, remaining_);
  // The header's record count may lie either way: only whole records that are
  // present are handed out, and none past the count. The bytes after the last
  // whole record, the end-of-file marker or a record cut short, are read and
  // left alone.
  const size_t whole = n / record_length_;
  *count = records_left_ > 0 ? std::min<size_t>(whole, static_cast<size_t>(records_left_)) : 0;
  records_left_ -= static_cast<int32_t>(*count);
  *records = chunk_.get();
  return true;
}
