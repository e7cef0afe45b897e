#include "datafile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "codepage.h"
#include "trim.h"

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr size_t kLengthWord = 2;

int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An optional sign, then decimal digits, or hex digits after $, x, X, 0x, 0X.
int32_t ParseInt32(const uint8_t* p, const uint8_t* end) {
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  unsigned base = 10;
  if (p < end && (*p == '$' || *p == 'x' || *p == 'X')) {
    base = 16;
    ++p;
  } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (p == end) return -1;
  constexpr uint64_t kMagnitudeLimit = uint64_t{1} << 31;
  uint64_t magnitude = 0;
  if (base == 10) {
    for (; p < end; ++p) {
      const unsigned digit = static_cast<unsigned>(*p) - '0';
      if (digit > 9) return -1;
      magnitude = magnitude * 10 + digit;
      if (magnitude > kMagnitudeLimit) return -1;
    }
  } else {
    for (; p < end; ++p) {
      const int digit = HexDigitValue(*p);
      if (digit < 0) return -1;
      magnitude = magnitude * 16 + static_cast<unsigned>(digit);
      if (magnitude > kMagnitudeLimit) return -1;
    }
  }
  if (negative) return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  return magnitude < kMagnitudeLimit ? static_cast<int32_t>(magnitude) : -1;
}

uint32_t EncodedSize(const ColumnType& column) {
  switch (column.kind) {
    case ColumnKind::kVarChar: return kLengthWord + column.size;
    case ColumnKind::kTimestamp: return kLengthWord + kTimestampTextSize;
    case ColumnKind::kInt16:
    case ColumnKind::kBoolean: return 2;
    case ColumnKind::kInt32:
    case ColumnKind::kInteger:
    case ColumnKind::kDate: return 4;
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

// Where the server places a column: a number at a multiple of its size, text
// at its length word's 2, a timestamp (two 32-bit halves) at 4, the flag bytes
// anywhere.
uint16_t Alignment(const ColumnType& column) {
  switch (column.kind) {
    case ColumnKind::kVarChar:
    case ColumnKind::kTimestamp: return 2;
    case ColumnKind::kTimestampBinary: return 4;
    case ColumnKind::kFlags: return 1;
    default: return static_cast<uint16_t>(EncodedSize(column));
  }
}

// Bytes of the null-flag area in front of a server's record image: 4 for every
// started group of 32 columns.
uint64_t NullFlagBytes(size_t columns) { return 4 * ((columns + 31) / 32); }

}  // namespace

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
  // The aligned and load layouts declare every field.
  const bool load = layout == Layout::kLoad;
  switch (kind) {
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
  return {ColumnKind::kVarChar, std::max<uint16_t>(width, 1)};  // VarChar(0) can't be declared
}

RecordPlan::RecordPlan(const FieldList& fields, uint16_t record_length, Layout layout, CodePage text)
    : record_length_(record_length) {
  size_t columns = 0;
  for (const DbfField& field : fields)
    if (ColumnOf(field, layout).kind != ColumnKind::kNone) ++columns;
  const bool load = layout == Layout::kLoad;
  uint64_t image_pos = layout != Layout::kPacked ? NullFlagBytes(columns + (load ? 1 : 0)) : 0;
  uint64_t start = 1;  // the deletion flag comes first
  std::vector<Span> binary_bytes;  // in record order
  for (const DbfField& field : fields) {
    const ColumnType column = ColumnOf(field, layout);
    const uint64_t field_start = start;
    start += field.Width();
    const bool binary = IsBinary(KindOf(field));
    if (binary) {
      binary_bytes.push_back({static_cast<uint32_t>(std::min<uint64_t>(field_start, record_length)),
                              static_cast<uint32_t>(std::min<uint64_t>(start, record_length))});
    }
    if (column.kind == ColumnKind::kNone) continue;
    FieldPlan plan{};
    plan.kind = column.kind;
    plan.decimals = field.Decimals();
    plan.width = field.Width();
    plan.offset = static_cast<uint32_t>(std::min<uint64_t>(field_start, record_length));
    plan.present = static_cast<uint16_t>(std::min<uint64_t>(record_length - plan.offset, plan.width));
    plan.text_size = column.size;
    plan.scaled = layout != Layout::kPacked && column.kind >= ColumnKind::kInt16 && column.kind <= ColumnKind::kInt64;
    plan.flag = load ? static_cast<uint16_t>(fields_.size() + 1) : 0;
    Place(plan, column, layout, &image_pos);
  }
  if (load) {
    // The flag bytes come last, as one CHAR column.
    FieldPlan flags{};
    const ColumnType column{ColumnKind::kFlags, static_cast<uint16_t>(fields_.size() + 1)};
    flags.kind = column.kind;
    flags.text_size = column.size;
    has_flags_ = true;
    Place(flags, column, layout, &image_pos);
    columns_ = fields_.size() - 1;
  } else {
    columns_ = fields_.size();
  }
  image_bytes_ = image_pos;
  if (text == CodePage::k866) {
    // Everything but the binary fields is translated.
    uint32_t pos = 0;
    for (const Span& hole : binary_bytes) {
      if (hole.begin > pos) spans_.push_back({pos, hole.begin});
      pos = std::max(pos, hole.end);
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

namespace {

// The text as numeric fields almost always hold it: blanks, an optional minus,
// digits with at most one dot (when the field has decimals), blanks. Returns
// false for any other shape, which the general reading below then decides.
inline bool PlainNumber(const uint8_t* p, const uint8_t* end, bool has_decimals, int32_t* value) {
  constexpr uint64_t kLimit = uint64_t{1} << 31;  // the magnitude of INT32_MIN
  while (p < end && *p == ' ') ++p;
  const bool negative = p < end && *p == '-';
  p += negative;
  uint64_t magnitude = 0;
  unsigned digit;
  const uint8_t* digits = p;
  while (p < end && (digit = static_cast<unsigned>(*p) - '0') <= 9) magnitude = magnitude * 10 + digit, ++p;
  size_t count = static_cast<size_t>(p - digits);
  if (has_decimals && p < end && *p == '.') {  // the first dot is dropped
    digits = ++p;
    while (p < end && (digit = static_cast<unsigned>(*p) - '0') <= 9) magnitude = magnitude * 10 + digit, ++p;
    count += static_cast<size_t>(p - digits);
  }
  while (p < end && *p == ' ') ++p;
  // More than 18 digits could overflow the 64-bit sum: the general reading
  // decides those.
  if (p != end || count == 0 || count > 18) return false;
  *value = -1;
  if (negative && magnitude <= kLimit) *value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  if (!negative && magnitude < kLimit) *value = static_cast<int32_t>(magnitude);
  return true;
}

// Every other text: remove the first dot (when the field has decimals), trim,
// then read an integer.
__attribute__((noinline)) int32_t GeneralNumber(const uint8_t* text, size_t n, uint8_t decimals) {
  uint8_t buf[256];
  n = std::min(n, sizeof buf);
  const uint8_t* dot = decimals != 0 ? static_cast<const uint8_t*>(memchr(text, '.', n)) : nullptr;
  const uint8_t* begin = text;
  const uint8_t* end = text + n;
  if (dot != nullptr) {
    size_t before = static_cast<size_t>(dot - text);
    memcpy(buf, text, before);
    memcpy(buf + before, dot + 1, n - before - 1);
    begin = buf;
    end = buf + n - 1;
  }
  TrimBounds(begin, end);
  if (begin == end) return -1;
  return ParseInt32(begin, end);
}

}  // namespace

int32_t PackedNumber(const uint8_t* text, size_t n, uint8_t decimals) {
  int32_t value;
  if (PlainNumber(text, text + n, decimals != 0, &value)) return value;
  return GeneralNumber(text, n, decimals);
}

bool ScaledNumber(const uint8_t* text, size_t n, uint8_t decimals, int64_t lo, int64_t hi,
                  int64_t* value) {
  const uint8_t* p = text;
  const uint8_t* end = text + n;
  TrimBounds(p, end);
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Past this, magnitude * 10 + 9 would not fit in 64 bits; any such value is
  // out of every range anyway.
  constexpr uint64_t kGrowLimit = (std::numeric_limits<uint64_t>::max() - 9) / 10;
  uint64_t magnitude = 0;
  bool any_digit = false;
  bool overflow = false;
  auto push = [&](unsigned digit) {
    if (magnitude > kGrowLimit) overflow = true;
    else magnitude = magnitude * 10 + digit;
  };
  for (; p < end && *p >= '0' && *p <= '9'; ++p, any_digit = true) push(*p - '0');
  unsigned fraction_digits = 0;
  bool round_up = false;
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p, any_digit = true) {
      if (fraction_digits < decimals) push(*p - '0');
      else if (fraction_digits == decimals) round_up = *p >= '5';
      ++fraction_digits;
    }
  }
  if (!any_digit || p != end) return false;
  for (; fraction_digits < decimals; ++fraction_digits) push(0);
  if (round_up) {
    if (magnitude == std::numeric_limits<uint64_t>::max()) overflow = true;
    else ++magnitude;
  }
  if (overflow) return false;
  const uint64_t limit = negative ? static_cast<uint64_t>(-(lo + 1)) + 1 : static_cast<uint64_t>(hi);
  if (magnitude > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

namespace {

// A numeric field's value in its column's range; false (and -1) when the text
// is none.
inline bool NumberOf(const FieldPlan& f, const uint8_t* text, int64_t lo, int64_t hi, int64_t* value) {
  if (!f.scaled) {
    *value = PackedNumber(text, f.present, f.decimals);
    return true;
  }
  if (ScaledNumber(text, f.present, f.decimals, lo, hi, value)) return true;
  *value = -1;
  return false;
}

// The field's bytes, with blanks for those past the record's end.
inline const uint8_t* Padded(const FieldPlan& f, const uint8_t* src, uint8_t* scratch) {
  if (f.present == f.width) return src;
  memcpy(scratch, src, f.present);
  memset(scratch + f.present, kBlank, f.width - f.present);
  return scratch;
}

// Where encoded fields go: the output buffer (room asked for field by field,
// so that a buffer of fixed size takes records of any size), or memory that
// holds the whole chunk.
struct BufferSink {
  OutBuffer& out;
  void BeginRecord() {}
  uint8_t* Reserve(size_t n) { return out.Reserve(n); }
  void Commit(uint8_t* p) { out.Commit(p); }
  void EndRecord() {}
};
// The output buffer with room for a whole record asked for once a record.
struct RecordSink {
  OutBuffer& out;
  size_t record_bytes;
  uint8_t* pos = nullptr;
  void BeginRecord() { pos = out.Reserve(record_bytes); }
  uint8_t* Reserve(size_t) { return pos; }
  void Commit(uint8_t* p) { pos = p; }
  void EndRecord() { out.Commit(pos); }
};
struct MemorySink {
  uint8_t* pos;
  void BeginRecord() {}
  uint8_t* Reserve(size_t) { return pos; }
  void Commit(uint8_t* p) { pos = p; }
  void EndRecord() {}
};

// One record whose text is translated already. `flags` has room for the load
// layout's flag bytes.
template <class Sink>
void EncodeRecord(const uint8_t* record, const RecordPlan& plan, uint8_t* flags, Sink& out) {
  uint8_t scratch[256];
  if (plan.HasFlags()) flags[0] = record[0] == kRecordDeleted ? kFlagSet : kFlagClear;
  for (const FieldPlan& f : plan.Fields()) {
    uint8_t* p = out.Reserve(f.out_bytes);
    if (f.gap != 0) {
      memset(p, 0, f.gap);
      p += f.gap;
    }
    const uint8_t* src = record + f.offset;
    bool empty = false;  // load layout: the value is empty or invalid
    int64_t number = 0;
    switch (f.kind) {
      case ColumnKind::kVarChar: {
        PutU16(p, f.width);
        p += kLengthWord;
        memcpy(p, src, f.present);
        if (f.present != f.width) memset(p + f.present, kBlank, f.width - f.present);
        if (f.text_size != f.width) memset(p + f.width, 0, f.text_size - f.width);
        p += f.text_size;
        break;
      }
      case ColumnKind::kInt16:
        empty = !NumberOf(f, src, INT16_MIN, INT16_MAX, &number);
        PutU16(p, static_cast<uint16_t>(empty && f.flag ? 0 : number));
        p += 2;
        break;
      case ColumnKind::kInt32:
        empty = !NumberOf(f, src, INT32_MIN, INT32_MAX, &number);
        PutU32(p, static_cast<uint32_t>(empty && f.flag ? 0 : number));
        p += 4;
        break;
      case ColumnKind::kInt64:
        empty = !NumberOf(f, src, INT64_MIN, INT64_MAX, &number);
        PutU64(p, static_cast<uint64_t>(empty && f.flag ? 0 : number));
        p += 8;
        break;
      case ColumnKind::kInteger:
      case ColumnKind::kBigInt:
      case ColumnKind::kCurrency:
        // Already the server's little-endian form: copied.
        memcpy(p, Padded(f, src, scratch), f.width);
        p += f.width;
        break;
      case ColumnKind::kDouble: {
        // Copied too; a load takes no infinity or NaN (the server would fail
        // on it), only a number.
        const uint8_t* bytes = Padded(f, src, scratch);
        double value;
        memcpy(&value, bytes, 8);
        empty = f.flag != 0 && !std::isfinite(value);
        if (empty) memset(p, 0, 8);
        else memcpy(p, bytes, 8);
        p += 8;
        break;
      }
      case ColumnKind::kTimestamp: {
        const bool any = TimestampText(Padded(f, src, scratch), reinterpret_cast<char*>(p + kLengthWord));
        if (!any) memset(p + kLengthWord, 0, kTimestampTextSize);
        PutU16(p, any ? kTimestampTextSize : 0);
        p += kLengthWord + kTimestampTextSize;
        break;
      }
      case ColumnKind::kDoubleText: {
        double value = 0;
        empty = !DoubleNumber(src, f.present, &value);
        uint64_t bits = 0;
        if (!empty) memcpy(&bits, &value, 8);
        PutU64(p, bits);
        p += 8;
        break;
      }
      case ColumnKind::kDate: {
        int32_t day = 0;
        empty = !DateValue(src, f.present, &day);
        PutU32(p, static_cast<uint32_t>(day));
        p += 4;
        break;
      }
      case ColumnKind::kBoolean: {
        const uint8_t c = f.present > 0 ? src[0] : kBlank;
        const bool yes = c == 'T' || c == 't' || c == 'Y' || c == 'y';
        const bool no = c == 'F' || c == 'f' || c == 'N' || c == 'n';
        empty = !yes && !no;
        PutU16(p, yes ? 1 : 0);
        p += 2;
        break;
      }
      case ColumnKind::kTimestampBinary: {
        int32_t day = 0;
        uint32_t time = 0;
        empty = !TimestampValue(Padded(f, src, scratch), &day, &time);
        PutU32(p, static_cast<uint32_t>(day));
        PutU32(p + 4, time);
        p += 8;
        break;
      }
      case ColumnKind::kFlags:
        memcpy(p, flags, f.text_size);
        p += f.text_size;
        break;
      case ColumnKind::kNone:
        break;
    }
    if (f.flag != 0) flags[f.flag] = empty ? kFlagSet : kFlagClear;
    out.Commit(p);
  }
}

}  // namespace

namespace {

template <class Sink>
void EncodeAll(uint8_t* records, size_t count, const RecordPlan& plan, Sink& sink) {
  const size_t length = plan.RecordLength();
  // Numbers read the same from translated bytes: translation changes only
  // bytes from 0x80 up, into bytes from 0x80 up, which no number holds.
  const auto& spans = plan.TranslatedSpans();
  if (spans.size() == 1 && spans[0].begin == 0 && spans[0].end == length) {
    TranslateCp866ToWin1251(records, count * length);  // the whole chunk at once
  } else if (!spans.empty()) {
    for (size_t i = 0; i < count; ++i)
      for (const RecordPlan::Span& span : spans)
        TranslateCp866ToWin1251(records + i * length + span.begin, span.end - span.begin);
  }
  std::vector<uint8_t> flags(plan.Fields().size() + 1);
  for (size_t i = 0; i < count; ++i) {
    sink.BeginRecord();
    EncodeRecord(records + i * length, plan, flags.data(), sink);
    sink.EndRecord();
  }
}

}  // namespace

void EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, OutBuffer& out) {
  if (plan.RecordBytes() <= out.Capacity()) {
    RecordSink sink{out, static_cast<size_t>(plan.RecordBytes())};
    EncodeAll(records, count, plan, sink);
  } else {
    BufferSink sink{out};  // a record larger than the buffer: field by field
    EncodeAll(records, count, plan, sink);
  }
}

void EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, uint8_t* out) {
  MemorySink sink{out};
  EncodeAll(records, count, plan, sink);
}

namespace {

constexpr int64_t kFirstDay = 1721426;         // Julian day number of 0001-01-01
constexpr int64_t kLastDay = 5373484;          // of 9999-12-31
constexpr int64_t kServerDayZero = 2400001;    // of 1858-11-17, the server's day 0
constexpr uint32_t kMsPerDay = 86400000;

// The Julian day number and the milliseconds of a timestamp field; false when
// the field is all zero bytes or blanks, or no time of the years 1 to 9999.
bool JulianTimestamp(const uint8_t* bytes, int64_t* day, uint32_t* ms) {
  if (std::all_of(bytes, bytes + 8, [](uint8_t b) { return b == 0 || b == kBlank; })) return false;
  *day = static_cast<int32_t>(GetU32(bytes));
  *ms = GetU32(bytes + 4);
  return *day >= kFirstDay && *day <= kLastDay && *ms < kMsPerDay;
}

// The Julian day number of a date of the Gregorian calendar.
int64_t JulianDay(int64_t y, int64_t m, int64_t d) {
  const int64_t a = (14 - m) / 12;
  const int64_t yy = y + 4800 - a;
  const int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

}  // namespace

bool DateValue(const uint8_t* text, size_t n, int32_t* day) {
  if (n < 8) return false;
  int digits[8];
  for (int i = 0; i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    digits[i] = text[i] - '0';
  }
  for (size_t i = 8; i < n; ++i)
    if (text[i] != kBlank) return false;
  const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
  const int m = digits[4] * 10 + digits[5];
  const int d = digits[6] * 10 + digits[7];
  static const int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDaysIn[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  *day = static_cast<int32_t>(JulianDay(y, m, d) - kServerDayZero);
  return true;
}

bool TimestampValue(const uint8_t* bytes, int32_t* day, uint32_t* time) {
  int64_t julian;
  uint32_t ms;
  if (!JulianTimestamp(bytes, &julian, &ms)) return false;
  *day = static_cast<int32_t>(julian - kServerDayZero);
  *time = ms * 10;
  return true;
}

bool DoubleNumber(const uint8_t* text, size_t n, double* value) {
  const uint8_t* p = text;
  const uint8_t* end = text + n;
  TrimBounds(p, end);
  // Only the shape of a number: strtod alone would take "inf", "nan" and hex.
  char buf[300];
  size_t len = 0;
  bool digits = false;
  const uint8_t* q = p;
  if (q < end && (*q == '+' || *q == '-')) ++q;
  for (; q < end && *q >= '0' && *q <= '9'; ++q) digits = true;
  if (q < end && *q == '.')
    for (++q; q < end && *q >= '0' && *q <= '9'; ++q) digits = true;
  if (!digits) return false;
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    const uint8_t* exponent = q;
    while (q < end && *q >= '0' && *q <= '9') ++q;
    if (q == exponent) return false;
  }
  if (q != end || static_cast<size_t>(end - p) >= sizeof buf) return false;
  len = static_cast<size_t>(end - p);
  memcpy(buf, p, len);
  buf[len] = '\0';
  *value = std::strtod(buf, nullptr);
  return std::isfinite(*value);
}

bool TimestampText(const uint8_t* bytes, char out[kTimestampTextSize]) {
  int64_t day;
  uint32_t ms;
  if (!JulianTimestamp(bytes, &day, &ms)) return false;
  // The Gregorian date of a Julian day number (Fliegel and Van Flandern).
  int64_t l = day + 68569;
  const int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const int64_t j = 80 * l / 2447;
  const int64_t d = l - 2447 * j / 80;
  l = j / 11;
  const int64_t m = j + 2 - 12 * l;
  const int64_t y = 100 * (n - 49) + i + l;
  char text[64];  // room for any int, though the ranges above keep it to 23
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02u:%02u:%02u.%03u", static_cast<int>(y), static_cast<int>(m),
                static_cast<int>(d), ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  memcpy(out, text, kTimestampTextSize);
  return true;
}
