#include "firebird/record_plan.h"

#include <algorithm>

namespace {

// Bytes of the null-flag area in front of a server's record image: 4 for every
// started group of 32 columns.
uint64_t NullFlagBytes(size_t columns) { return 4 * ((columns + 31) / 32); }

bool IsNumberFromText(ColumnKind kind) { return kind >= ColumnKind::kInt16 && kind <= ColumnKind::kInt64; }

// Whether the record-wide mapping takes a field's bytes: a field of text, but
// not V, whose last byte may be its length. The packed layout reads only
// version-3 (dBASE III) tables, where an M field holds its block number as
// text whatever its width (only Visual FoxPro writes a binary one), so there
// an M field is mapped like a C field.
bool Spanned(const DbfField& field, Layout layout) {
  if (layout == Layout::kPacked && field.Type() == 'M') return true;
  return IsText(field) && KindOf(field) != FieldKind::kVarText;
}

}  // namespace

RecordPlan::RecordPlan(const TableSchema& schema, uint16_t record_length)
    : record_length_(record_length), translator_(schema.Text()) {
  const FieldList& fields = schema.Fields();
  const Layout layout = schema.TableLayout();
  uint64_t image_pos = layout != Layout::kPacked ? NullFlagBytes(schema.DeclaredColumns()) : 0;
  // Where each field starts in the record: the deletion flag comes first.
  std::vector<uint64_t> starts(fields.size() + 1, 1);
  for (size_t i = 0; i < fields.size(); ++i) starts[i + 1] = starts[i] + fields[i].Width();
  std::vector<int16_t> length_bits(fields.size(), -1), null_bits(fields.size(), -1);
  FindNullFlags(fields, starts, &length_bits, &null_bits);
  for (const SchemaColumn& column : schema.Columns()) {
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
      plan.offset = static_cast<uint32_t>(std::min<uint64_t>(starts[column.field], record_length));
      plan.present = static_cast<uint16_t>(std::min<uint64_t>(record_length - plan.offset, plan.width));
      plan.scaled = layout != Layout::kPacked && IsNumberFromText(plan.kind);
      plan.flag = layout == Layout::kLoad ? static_cast<uint16_t>(fields_.size() + 1) : 0;
      plan.length_bit = length_bits[column.field];
      if (layout == Layout::kLoad) plan.null_bit = null_bits[column.field];
      plan.null_if_flagged = layout == Layout::kLoad && NullWhenFlagged(plan.kind, IsNullable(field));
    } else {
      has_flags_ = has_flags_ || plan.kind == ColumnKind::kFlags;
    }
    Place(plan, column.type, layout, &image_pos);
  }
  image_bytes_ = image_pos;
  if (translator_.Map() != nullptr) FindTextSpans(fields, starts, layout);
}

// Visual FoxPro's _NullFlags: a V or Q field has a bit that says its length
// is in its last byte, then a nullable field a bit that says NULL, in field
// order from bit 0 of the first byte. Only the load reads NULL.
void RecordPlan::FindNullFlags(const FieldList& fields, const std::vector<uint64_t>& starts,
                               std::vector<int16_t>* length_bits, std::vector<int16_t>* null_bits) {
  auto clamp = [&](uint64_t at) { return static_cast<uint32_t>(std::min<uint64_t>(at, record_length_)); };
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
    if (kind == FieldKind::kVarText || kind == FieldKind::kVarBinary) (*length_bits)[i] = bit++;
    if (IsNullable(fields[i])) (*null_bits)[i] = bit++;
  }
}

// Everything but the binary and V fields is mapped.
void RecordPlan::FindTextSpans(const FieldList& fields, const std::vector<uint64_t>& starts, Layout layout) {
  auto clamp = [&](uint64_t at) { return static_cast<uint32_t>(std::min<uint64_t>(at, record_length_)); };
  uint32_t pos = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (Spanned(fields[i], layout)) continue;
    const uint32_t begin = clamp(starts[i]);
    if (begin > pos) spans_.push_back({pos, begin});
    pos = std::max(pos, clamp(starts[i + 1]));
  }
  if (pos < record_length_) spans_.push_back({pos, record_length_});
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
  if (plan.kind == ColumnKind::kFlags) flags_offset_ = record_bytes_ + plan.gap;
  record_bytes_ += plan.out_bytes;
  max_field_bytes_ = std::max<size_t>(max_field_bytes_, plan.out_bytes);
  fields_.push_back(plan);
}
