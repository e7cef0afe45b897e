#include "convert/memo_pieces_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/coding.h"
#include "firebird/memo_pieces.h"

MemoReader::MemoReader(InputFile& memo, MemoFormat format, uint8_t version, const TextTranslator& text)
    : memo_(memo, format, version, INT32_MAX), text_(text) {}

MemoValue MemoReader::Read(bool text, const uint8_t* pointer, size_t width, const std::string** bytes) {
  uint64_t block = 0;
  const MemoResult at = MemoBlockOf(pointer, width, &block);
  if (at == MemoResult::kNone) return MemoValue::kNull;
  // A memo longer than the column's INTEGER length holds is damaged, found so
  // before it is read.
  if (at == MemoResult::kDamaged || memo_.Read(block, &bytes_) != MemoResult::kRead) return MemoValue::kDamaged;
  // A text memo field's BLOB is text in the column's character set, whatever
  // its block's type: a FoxPro picture or object block in it goes the whole
  // road of text too (mapped, counted, repaired), as the map is what keeps
  // bytes that are no character of a single-byte page, or that a load's
  // character set lacks, from the server, and the repair broken multi-byte
  // text.
  if (text) replaced_ += text_.Translate(reinterpret_cast<uint8_t*>(&bytes_[0]), bytes_.size());
  *bytes = &bytes_;
  return MemoValue::kMemo;
}

PiecesWriter::PiecesWriter(const MemoFiles& files, uint8_t version, const TextTranslator& text)
    : reader_(files.memo, files.format, version, text), out_(files.pieces) {}

MemoValue PiecesWriter::Memo(uint64_t record, uint16_t column, bool text, const uint8_t* pointer, size_t width,
                             uint32_t* length) {
  const std::string* bytes = nullptr;
  const MemoValue value = reader_.Read(text, pointer, width, &bytes);
  if (value != MemoValue::kMemo) return value;
  for (size_t done = 0; done < bytes->size(); done += kMemoPieceBytes) {
    const size_t n = std::min<size_t>(kMemoPieceBytes, bytes->size() - done);
    uint8_t* p = out_.Reserve(kPieceRecordBytes);
    PutU64(p + kPieceRecordAt, record);
    PutU16(p + kPieceColumnAt, column);
    PutU16(p + kPieceLengthAt, static_cast<uint16_t>(n));
    std::memcpy(p + kPieceBytesAt, bytes->data() + done, n);
    std::memset(p + kPieceBytesAt + n, 0, kMemoPieceBytes - n);
    out_.Commit(p + kPieceRecordBytes);
  }
  *length = static_cast<uint32_t>(bytes->size());
  return MemoValue::kMemo;
}
