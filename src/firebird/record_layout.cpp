#include "firebird/record_layout.h"

#include <algorithm>

namespace {

// Bytes of the null-flag area in front of a server's record image: 4 for every
// started group of 32 columns.
uint64_t NullFlagBytes(size_t columns) { return 4 * ((columns + 31) / 32); }

}  // namespace

uint32_t EncodedSize(const ColumnType& column) {
  switch (column.kind) {
    case ColumnKind::kVarChar: return kLengthWord + uint32_t{column.size} * column.per_char;
    case ColumnKind::kTimestamp: return kLengthWord + kTimestampTextSize;
    case ColumnKind::kInt16:
    case ColumnKind::kBoolean: return 2;
    case ColumnKind::kInt32:
    case ColumnKind::kInteger:
    case ColumnKind::kDate:
    case ColumnKind::kMemoLength: return 4;
    case ColumnKind::kInt64:
    case ColumnKind::kBigInt:
    case ColumnKind::kCurrency:
    case ColumnKind::kDouble:
    case ColumnKind::kDoubleText:
    case ColumnKind::kTimestampBinary: return 8;
    case ColumnKind::kFlags: return column.size;
    case ColumnKind::kNone: break;
  }
  return 0;
}

// Where the server places a column: a number at a multiple of its size (a
// TIMESTAMP, two 32-bit halves, at 8 like the 64-bit numbers), text at its
// length word's 2, the flag bytes anywhere.
uint16_t Alignment(const ColumnType& column) {
  switch (column.kind) {
    case ColumnKind::kVarChar:
    case ColumnKind::kTimestamp: return 2;
    case ColumnKind::kFlags: return 1;
    default: return static_cast<uint16_t>(EncodedSize(column));
  }
}

namespace {

// The 866 to Windows-1251 translation as a map: the table itself, so that
// MapBytes takes its fast forms.
std::shared_ptr<const std::array<uint8_t, 256>> Translation() {
  return std::shared_ptr<const std::array<uint8_t, 256>>(&kCp866ToWin1251, [](const std::array<uint8_t, 256>*) {});
}

}  // namespace

TextEncoding EncodingOf(CodePage source, std::optional<CodePage> permanent) {
  TextEncoding e;
  e.source = source;
  e.staging = source == CodePage::k866 ? CodePage::k1251 : source;
  e.permanent = permanent.value_or(e.staging);
  const bool translated = source == CodePage::k866;
  const bool own = source == CodePage::k866 || source == CodePage::k1251;
  e.repair = NeedsRepair(e.staging);
  if (InfoOf(e.staging).upper == nullptr) return e;  // multi-byte text is copied
  if (own && e.permanent == e.staging) {
    if (translated) e.map = Translation();
    return e;
  }
  auto map = std::make_shared<std::array<uint8_t, 256>>();
  bool identity = true;
  for (int b = 0; b < 256; ++b) {
    const uint8_t staged = translated ? kCp866ToWin1251[b] : static_cast<uint8_t>(b);
    const int32_t cp = CharacterOf(e.staging, staged);
    const bool kept = cp != 0xFFFF && CanWrite(e.permanent, static_cast<uint32_t>(cp));
    (*map)[b] = kept ? staged : static_cast<uint8_t>('?');
    identity = identity && (*map)[b] == b;
  }
  // A map that changes nothing, or is the translation itself (866 text for a
  // UTF8 table), is no map, or the translation's fast one.
  if (*map == kCp866ToWin1251) {
    e.map = Translation();
  } else if (!identity) {
    e.map = map;
  }
  return e;
}

const TextEncoding& DefaultEncoding() {
  static const TextEncoding encoding = EncodingOf(CodePage::k866);
  return encoding;
}

ColumnType ColumnOf(const DbfField& field, Layout layout) {
  const uint8_t width = field.Width();
  const FieldKind kind = KindOf(field);
  if (layout == Layout::kPacked) {
    switch (kind) {
      case FieldKind::kLogical: return {ColumnKind::kNone, 0};
      case FieldKind::kNumber: return {width <= 4 ? ColumnKind::kInt16 : ColumnKind::kInt32, 0};
      default: return {ColumnKind::kVarChar, width};  // binary types too, copied untranslated
    }
  }
  // The aligned and load layouts declare every field but a system column.
  const bool load = layout == Layout::kLoad;
  switch (kind) {
    case FieldKind::kSystem: return {ColumnKind::kNone, 0};
    case FieldKind::kMemo:
    case FieldKind::kBinaryMemo:
      // A load brings the memo itself; the aligned layout its block number.
      if (load) return {ColumnKind::kMemoLength, 0, kind == FieldKind::kBinaryMemo};
      if (width == 4) return {ColumnKind::kInteger, 0};
      break;
    case FieldKind::kNumber:
    case FieldKind::kFloat:
      // The server's NUMERIC takes 1 to 18 digits with no more decimals than
      // digits; any other number is text, or a double for a load.
      if (width >= 1 && width <= 18 && field.Decimals() <= width) {
        return {width <= 4 ? ColumnKind::kInt16 : width <= 9 ? ColumnKind::kInt32 : ColumnKind::kInt64, 0};
      }
      if (load) return {ColumnKind::kDoubleText, 0};
      break;
    case FieldKind::kDate:
      if (load && width == 8) return {ColumnKind::kDate, 0};
      break;
    case FieldKind::kLogical:
      if (load) return {ColumnKind::kBoolean, 0};
      break;
    case FieldKind::kInteger: return {ColumnKind::kInteger, 0};
    case FieldKind::kBigInt: return {ColumnKind::kBigInt, 0};
    case FieldKind::kCurrency: return {ColumnKind::kCurrency, 0};
    case FieldKind::kDouble: return {ColumnKind::kDouble, 0};
    case FieldKind::kTimestamp:
      return load ? ColumnType{ColumnKind::kTimestampBinary, 0} : ColumnType{ColumnKind::kTimestamp, kTimestampTextSize};
    default: break;
  }
  return {ColumnKind::kVarChar, std::max<uint16_t>(width, 1), !IsText(field)};  // VarChar(0) can't be declared
}

std::vector<Column> Columns(const FieldList& fields, Layout layout, uint8_t per_char) {
  std::vector<Column> columns;
  for (size_t i = 0; i < fields.size(); ++i) {
    ColumnType type = ColumnOf(fields[i], layout);
    if (type.kind == ColumnKind::kVarChar && !type.octets && layout != Layout::kPacked) type.per_char = per_char;
    if (type.kind != ColumnKind::kNone) columns.push_back({i, type});
  }
  if (layout == Layout::kLoad) {
    columns.push_back({kNoField, {ColumnKind::kFlags, static_cast<uint16_t>(columns.size() + 1)}});
  }
  return columns;
}

RecordPlan::RecordPlan(const FieldList& fields, uint16_t record_length, Layout layout, const TextEncoding& text)
    : record_length_(record_length), map_(text.map), repair_(text.repair), repair_page_(text.staging) {
  if (map_) {
    for (int b = 0; b < 256; ++b) lossy_[b] = (*map_)[b] == '?' && b != '?';
    lossy_any_ = std::find(lossy_.begin(), lossy_.end(), true) != lossy_.end();
  }
  const std::vector<Column> columns = Columns(fields, layout, InfoOf(text.staging).max_bytes);
  uint64_t image_pos = layout != Layout::kPacked ? NullFlagBytes(columns.size()) : 0;
  // Where each field starts in the record: the deletion flag comes first.
  std::vector<uint64_t> starts(fields.size() + 1, 1);
  for (size_t i = 0; i < fields.size(); ++i) starts[i + 1] = starts[i] + fields[i].Width();
  auto clamp = [&](uint64_t at) { return static_cast<uint32_t>(std::min<uint64_t>(at, record_length)); };
  // Visual FoxPro's _NullFlags: a V or Q field has a bit that says its length
  // is in its last byte, then a nullable field a bit that says NULL, in field
  // order from bit 0 of the first byte. Only the load reads NULL.
  std::vector<int16_t> length_bits(fields.size(), -1), null_bits(fields.size(), -1);
  int16_t bit = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldKind kind = KindOf(fields[i]);
    if (kind == FieldKind::kSystem) {
      if (null_flags_bytes_ == 0 && fields[i].Type() == '0') {
        null_flags_offset_ = clamp(starts[i]);
        null_flags_bytes_ = static_cast<uint16_t>(clamp(starts[i + 1]) - null_flags_offset_);
      }
      continue;
    }
    if (kind == FieldKind::kVarText || kind == FieldKind::kVarBinary) length_bits[i] = bit++;
    if (IsNullable(fields[i])) null_bits[i] = bit++;
  }
  for (const Column& column : columns) {
    FieldPlan plan{};
    plan.length_bit = -1;
    plan.null_bit = -1;
    plan.kind = column.type.kind;
    plan.text_size = static_cast<uint16_t>(column.type.size * column.type.per_char);
    plan.binary = column.type.octets;
    if (column.field != kNoField) {
      const DbfField& field = fields[column.field];
      plan.decimals = field.Decimals();
      plan.width = field.Width();
      plan.offset = clamp(starts[column.field]);
      plan.present = static_cast<uint16_t>(std::min<uint64_t>(record_length - plan.offset, plan.width));
      plan.scaled = layout != Layout::kPacked && plan.kind >= ColumnKind::kInt16 && plan.kind <= ColumnKind::kInt64;
      plan.flag = layout == Layout::kLoad ? static_cast<uint16_t>(fields_.size() + 1) : 0;
      plan.length_bit = length_bits[column.field];
      if (layout == Layout::kLoad) plan.null_bit = null_bits[column.field];
      ++field_columns_;
    } else {
      has_flags_ = true;
    }
    Place(plan, column.type, layout, &image_pos);
  }
  image_bytes_ = image_pos;
  if (map_) {
    // Everything but the binary fields is mapped.
    uint32_t pos = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (IsText(fields[i])) continue;
      const uint32_t begin = clamp(starts[i]);
      if (begin > pos) spans_.push_back({pos, begin});
      pos = std::max(pos, clamp(starts[i + 1]));
    }
    if (pos < record_length) spans_.push_back({pos, record_length});
  }
}

void RecordPlan::Place(FieldPlan plan, const ColumnType& column, Layout layout, uint64_t* image_pos) {
  if (layout != Layout::kPacked) {
    const uint16_t align = Alignment(column);
    const uint64_t placed = (*image_pos + align - 1) / align * align;
    // The file holds the image from the first column on.
    plan.gap = fields_.empty() ? 0 : static_cast<uint16_t>(placed - *image_pos);
    *image_pos = placed + EncodedSize(column);
  }
  plan.out_bytes = plan.gap + EncodedSize(column);
  record_bytes_ += plan.out_bytes;
  max_field_bytes_ = std::max<size_t>(max_field_bytes_, plan.out_bytes);
  fields_.push_back(plan);
}
