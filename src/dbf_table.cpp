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

FieldKind KindOf(const DbfField& field) {
  const uint8_t width = field.Width();
  switch (field.Type()) {
    case 'C': return FieldKind::kCharacter;
    case 'N': return FieldKind::kNumber;
    case 'F': return FieldKind::kFloat;
    case 'L': return FieldKind::kLogical;
    case 'D': return FieldKind::kDate;
    case 'I':
    case '+': return width == 4 ? FieldKind::kInteger : FieldKind::kOther;
    case '^': return width == 8 ? FieldKind::kBigInt : FieldKind::kOther;
    case 'Y': return width == 8 ? FieldKind::kCurrency : FieldKind::kOther;
    case 'B': return width == 8 ? FieldKind::kDouble : FieldKind::kOther;
    case 'T':
    case '@':
    case '=': return width == 8 ? FieldKind::kTimestamp : FieldKind::kOther;
    default: return FieldKind::kOther;
  }
}

bool ReadFieldDescriptors(InputFile& table, const DbfHeader& header, FieldList* fields, uint64_t* data_offset) {
  for (uint64_t offset = kHeaderSize;; offset += kFieldSize) {
    DbfField field;
    const size_t got = table.ReadAt(offset, field.bytes, kFieldSize);
    // The terminator block may be cut short by the end of the file: only its
    // first byte counts. Any other short block means the file ends inside the
    // descriptor array, and such a file is answered as not a table. Older
    // writers end the array with a line feed instead of 0x0D.
    if (got > 0 && (field.bytes[0] == kDescriptorsEnd || field.bytes[0] == kDescriptorsEndLineFeed)) break;
    if (got < kFieldSize) return false;
    fields->push_back(field);
  }
  *data_offset = DataOffset(header, fields->size(), table.Size());
  return true;
}

uint64_t DataOffset(const DbfHeader& header, size_t fields, uint64_t file_size) {
  const uint64_t after_terminator = kHeaderSize + kFieldSize * uint64_t{fields} + 1;
  // Clipper, Harbour and FoxPro leave bytes between the terminator and the
  // first record (a 0x00, or FoxPro's 263-byte block) and say so in the header
  // length. A header length that would cut into the descriptors or lies past
  // the end of the file is a damaged field: the records then follow the
  // terminator byte.
  const uint64_t stated = header.HeaderLength();
  return stated >= after_terminator && stated <= file_size ? stated : after_terminator;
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
