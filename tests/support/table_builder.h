// Builds dBASE tables and their memo files in memory for the tests, the
// fuzzer's seeds and the benchmark, and damages them. The layouts come from
// the reader's constants.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/coding.h"
#include "dbf/dbf_table.h"
#include "dbf/memo_file.h"
#include "text/codepage.h"

struct FieldDef {
  std::string name;  // name bytes as given (up to 11; shorter names are NUL-padded)
  char type;
  uint8_t width;
  uint8_t decimals = 0;
  uint8_t flags = 0;  // Visual FoxPro's field flags
};

// One 32-byte field descriptor.
inline std::string Descriptor(const FieldDef& f) {
  std::string d(kFieldSize, '\0');
  d.replace(kFieldName, std::min(f.name.size(), kFieldNameSize), f.name.substr(0, kFieldNameSize));
  d[kFieldType] = f.type;
  d[kFieldWidth] = static_cast<char>(f.width);
  d[kFieldDecimals] = static_cast<char>(f.decimals);
  d[kFieldFlags] = static_cast<char>(f.flags);
  return d;
}

// The 32-byte header.
inline std::string Header(uint8_t version, uint32_t records, uint16_t header_length, uint16_t record_length) {
  std::string h(kHeaderSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(&h[0]);
  p[kHeaderVersion] = version;
  p[kHeaderDate] = 126;  // 2026-12-11
  p[kHeaderDate + 1] = 12;
  p[kHeaderDate + 2] = 11;
  PutU32(p + kHeaderRecordCount, records);
  PutU16(p + kHeaderLength, header_length);
  PutU16(p + kHeaderRecordLength, record_length);
  return h;
}

// One record: the deletion flag, then one value a field, blank-padded and cut
// to the width (N fields right-aligned, others left-aligned).
inline std::string RecordBytes(const std::vector<FieldDef>& fields, const std::vector<std::string>& values,
                               char flag = ' ') {
  std::string rec(1, flag);
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string v = i < values.size() ? values[i] : "";
    const size_t w = fields[i].width;
    if (v.size() > w) v.resize(w);
    std::string pad(w - v.size(), ' ');
    rec += fields[i].type == 'N' ? pad + v : v + pad;
  }
  return rec;
}

class TableBuilder {
 public:
  TableBuilder& Version(uint8_t v) { version_ = v; return *this; }
  TableBuilder& Field(const std::string& name, char type, uint8_t width, uint8_t decimals = 0, uint8_t flags = 0) {
    fields_.push_back({name, type, width, decimals, flags});
    return *this;
  }
  // One value a field, in code page 866 bytes.
  TableBuilder& Record(const std::vector<std::string>& values, char flag = ' ') {
    records_.push_back(RecordBytes(fields_, values, flag));
    return *this;
  }
  TableBuilder& RawRecord(const std::string& bytes) { records_.push_back(bytes); return *this; }
  TableBuilder& RecordCount(uint32_t n) { count_ = n; return *this; }
  TableBuilder& RecordLength(uint16_t n) { length_ = n; return *this; }
  TableBuilder& HeaderLength(uint16_t n) { header_length_ = n; return *this; }
  TableBuilder& ExtraHeaderBytes(const std::string& b) { extra_ = b; return *this; }
  TableBuilder& EofMarker(bool on) { eof_marker_ = on; return *this; }

  uint16_t NaturalRecordLength() const {
    unsigned n = 1;
    for (const auto& f : fields_) n += f.width;
    return static_cast<uint16_t>(n);
  }
  size_t DataOffset() const { return kHeaderSize + kFieldSize * fields_.size() + 1; }

  std::string Build() const {
    std::string out = Header(version_, count_ ? *count_ : static_cast<uint32_t>(records_.size()),
                             header_length_ ? *header_length_ : static_cast<uint16_t>(DataOffset() + extra_.size()),
                             length_ ? *length_ : NaturalRecordLength());
    for (const auto& f : fields_) out += Descriptor(f);
    out += static_cast<char>(kDescriptorsEnd);
    out += extra_;
    for (const auto& r : records_) out += r;
    if (eof_marker_) out += static_cast<char>(kEndOfFile);
    return out;
  }

 private:
  uint8_t version_ = kVersionDbase3;
  std::vector<FieldDef> fields_;
  std::vector<std::string> records_;
  std::optional<uint32_t> count_;
  std::optional<uint16_t> length_;
  std::optional<uint16_t> header_length_;
  std::string extra_;
  bool eof_marker_ = true;
};

inline std::string SetByte(std::string s, size_t pos, uint8_t value) {
  s.at(pos) = static_cast<char>(value);
  return s;
}

inline std::string Cut(std::string s, size_t size) {
  s.resize(std::min(s.size(), size));
  return s;
}

// One field descriptor, as ReadFieldDescriptors would give it.
inline DbfField MakeField(const std::string& name, char type, uint8_t width, uint8_t decimals = 0,
                          uint8_t flags = 0, uint8_t version = kVersionDbase3) {
  DbfField f;
  const std::string d = Descriptor({name, type, width, decimals, flags});
  std::copy(d.begin(), d.end(), f.bytes);
  f.version = version;
  return f;
}

// Code page 866 text from readable UTF-8.
inline std::string Dos(const std::string& utf8) { return Cp866FromUtf8(utf8); }

// Little-endian numbers as bytes, for expected data files.
inline std::string U16(uint16_t v) {
  std::string s(2, '\0');
  PutU16(reinterpret_cast<uint8_t*>(&s[0]), v);
  return s;
}
inline std::string U32(uint32_t v) {
  std::string s(4, '\0');
  PutU32(reinterpret_cast<uint8_t*>(&s[0]), v);
  return s;
}
inline std::string U64(uint64_t v) {
  std::string s(8, '\0');
  PutU64(reinterpret_cast<uint8_t*>(&s[0]), v);
  return s;
}

// Visual FoxPro's 263 bytes between the descriptors and the records.
constexpr size_t kVisualFoxProBacklink = 263;

// A memo's block number as a memo field of `width` holds it: 10 digits of
// text, right-aligned, or 4 bytes little-endian.
inline std::string MemoPointer(uint64_t block, uint8_t width = 10) {
  if (width == 4) {
    std::string s(4, '\0');
    PutU32(reinterpret_cast<uint8_t*>(&s[0]), static_cast<uint32_t>(block));
    return s;
  }
  const std::string digits = std::to_string(block);
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

// A memo file: dBASE III .dbt (memos end with 0x1A 0x1A), dBASE IV .dbt
// (`dbase4`: the block header and length) or FoxPro .fpt, with memos added
// in order, each from a new block.
class MemoBuilder {
 public:
  explicit MemoBuilder(MemoFormat format, uint32_t block_size = kDbtBlockSize, bool dbase4 = false)
      : format_(format), block_size_(block_size), dbase4_(dbase4) {
    bytes_.assign(format == MemoFormat::kFpt ? kFptHeaderSize : block_size, '\0');
    if (format == MemoFormat::kFpt) {
      bytes_[kFptBlockSizeAt] = static_cast<char>(block_size >> 8);
      bytes_[kFptBlockSizeAt + 1] = static_cast<char>(block_size);
    } else if (dbase4) {
      PutU16(reinterpret_cast<uint8_t*>(&bytes_[kDbtBlockSizeAt]), static_cast<uint16_t>(block_size));
    }
  }
  // Appends a memo; returns its block number.
  uint64_t Add(const std::string& memo, uint32_t fpt_type = kFptText) {
    const uint64_t block = bytes_.size() / block_size_;
    if (format_ == MemoFormat::kFpt) {
      std::string head(kFptBlockHeader, '\0');
      for (int i = 0; i < 4; ++i) {
        head[i] = static_cast<char>(fpt_type >> (24 - 8 * i));
        head[4 + i] = static_cast<char>(static_cast<uint32_t>(memo.size()) >> (24 - 8 * i));
      }
      bytes_ += head + memo;
    } else if (dbase4_) {
      std::string head(reinterpret_cast<const char*>(kDbt4BlockMark), 4);
      bytes_ += head + U32(static_cast<uint32_t>(memo.size() + kDbt4BlockHeader)) + memo;
    } else {
      bytes_ += memo + std::string(2, static_cast<char>(kMemoEnd));
    }
    bytes_.resize((bytes_.size() + block_size_ - 1) / block_size_ * block_size_, '\0');
    return block;
  }
  std::string Build() const {
    std::string out = bytes_;
    const uint32_t next = static_cast<uint32_t>(out.size() / block_size_);
    if (format_ == MemoFormat::kFpt) {
      for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(next >> (24 - 8 * i));
    } else {
      PutU32(reinterpret_cast<uint8_t*>(&out[0]), next);
    }
    return out;
  }

 private:
  MemoFormat format_;
  uint32_t block_size_;
  bool dbase4_;
  std::string bytes_;
};
