#include "dbf/dbf_table.h"

#include <algorithm>
#include <vector>

std::string DbfField::Name() const {
  const uint8_t* begin = bytes + kFieldName;
  const uint8_t* end = std::find(begin, begin + kFieldNameSize, 0);
  return std::string(begin, end);
}

bool IsVersion3Layout(uint8_t version) {
  for (int v : {0x03, 0x83, 0x8B, 0x43, 0x63, 0xCB, 0xFB, 0xF5})
    if (version == v) return true;
  return IsVisualFoxPro(version);
}

bool IsDbase7(uint8_t version) { return version == 0x04 || version == 0x8C; }

bool IsVisualFoxPro(uint8_t version) { return version >= 0x30 && version <= 0x32; }

bool IsDbase4Memo(uint8_t version) { return version == 0x8B || version == 0xCB; }

DbfHeader ReadTableHeader(InputFile& table) {
  DbfHeader header;
  table.ReadAt(0, header.bytes, kHeaderSize);
  return header;
}

FieldKind KindOf(const DbfField& field) {
  const uint8_t width = field.Width();
  const bool vfp = IsVisualFoxPro(field.version);
  const bool binary = (field.Flags() & kFieldBinary) != 0;
  const bool pointer = width == 10 || width == 4;  // a memo's block number: text, or binary
  if ((field.Flags() & kFieldSystem) != 0) return FieldKind::kSystem;
  switch (field.Type()) {
    case 'M': return !pointer ? FieldKind::kOther : binary ? FieldKind::kBinaryMemo : FieldKind::kMemo;
    case 'G':
    case 'P': return pointer ? FieldKind::kBinaryMemo : FieldKind::kOther;
    case 'W': return width == 4 ? FieldKind::kBinaryMemo : FieldKind::kOther;
    case 'V':
      if (vfp) return binary ? FieldKind::kVarBinary : FieldKind::kVarText;
      return FieldKind::kOther;
    case 'Q': return vfp ? FieldKind::kVarBinary : FieldKind::kOther;
    case 'C': return FieldKind::kCharacter;
    case 'N': return FieldKind::kNumber;
    case 'F': return FieldKind::kFloat;
    case 'L': return FieldKind::kLogical;
    case 'D': return FieldKind::kDate;
    case 'I':
    case '+': return width == 4 ? FieldKind::kInteger : FieldKind::kOther;
    case '^': return width == 8 ? FieldKind::kBigInt : FieldKind::kOther;
    case 'Y': return width == 8 ? FieldKind::kCurrency : FieldKind::kOther;
    case 'B': return width == 8 ? FieldKind::kDouble : width == 10 ? FieldKind::kBinaryMemo : FieldKind::kOther;
    case 'T':
    case '@':
    case '=': return width == 8 ? FieldKind::kTimestamp : FieldKind::kOther;
    default: return FieldKind::kOther;
  }
}

bool IsText(const DbfField& field) {
  const FieldKind kind = KindOf(field);
  if (IsBinary(kind) || kind == FieldKind::kVarBinary || kind == FieldKind::kSystem) return false;
  if (IsMemo(kind) && field.Width() == 4) return false;
  return (field.Flags() & kFieldBinary) == 0;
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
    field.version = header.Version();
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

DataArea::DataArea(InputFile& table, const DbfHeader& header, uint64_t data_offset, bool past_count)
    : table_(table), data_offset_(data_offset), record_length_(header.RecordLength()) {
  // The count is an unsigned field read as signed: a count of 2^31 or more
  // converts no records, as no writer makes a table that large and such a
  // count is a damaged header.
  const int32_t count = static_cast<int32_t>(header.RecordCount());
  const uint64_t size = table_.Size();
  // The header's record count may lie either way: only whole records that are
  // present are converted, and none past the count. The bytes after the last
  // whole record, the end-of-file marker or a record cut short, are left alone.
  const uint64_t present = record_length_ > 0 && size > data_offset ? (size - data_offset) / record_length_ : 0;
  records_ = count > 0 ? std::min<uint64_t>(present, static_cast<uint64_t>(count)) : 0;
  // A file that ends before the count is a table cut short (a copy stopped,
  // a disk full): the records it lacks are lost, and the caller says so.
  missing_ = count > 0 ? static_cast<uint64_t>(count) - records_ : 0;
  // Writers that stopped before they updated the count (or never did) leave
  // whole records after it; the end-of-file mark, where a record would start,
  // ends them. They are counted, and converted when asked for.
  std::vector<uint8_t> block(size_t{1} << 16);  // room for a record of any length
  for (uint64_t at = records_; at < present && past_count_ == at - records_;) {
    const uint64_t want = std::min<uint64_t>(present - at, block.size() / std::max<uint16_t>(record_length_, 1));
    const uint64_t got = table_.ReadAt(data_offset_ + at * record_length_, block.data(),
                                       static_cast<size_t>(want * record_length_)) / std::max<uint16_t>(record_length_, 1);
    for (uint64_t i = 0; i < got && block[i * record_length_] != kEndOfFile; ++i) ++past_count_;
    if (got < want) break;
    at += got;
  }
  if (past_count) records_ += past_count_;
  const uint64_t chunk_records = std::min<uint64_t>(records_, kRecordsPerChunk);
  if (chunk_records > 0) chunk_.reset(new uint8_t[chunk_records * record_length_]);
}

size_t DataArea::ReadRecords(uint64_t first, size_t count, uint8_t* buffer) const {
  const size_t got = table_.ReadAt(data_offset_ + first * record_length_, buffer, count * record_length_);
  return got / record_length_;
}

bool DataArea::NextChunk(uint8_t** records, size_t* count) {
  if (next_ >= records_) return false;
  const size_t want = static_cast<size_t>(std::min<uint64_t>(records_ - next_, kRecordsPerChunk));
  *count = ReadRecords(next_, want, chunk_.get());
  *records = chunk_.get();
  // A file that got shorter ends the area here; the caller finds the change.
  next_ = *count == want ? next_ + want : records_;
  return *count > 0;
}
