#include "convert/encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "base/coding.h"
#include "convert/few_bytes.h"
#include "convert/load_record.h"
#include "dbf/values.h"

namespace {

// What became of one value: `empty` (load layout: flagged empty or invalid),
// `unread` (it could not be read), `quiet` (empty as the table says: not for
// the log), `damaged` (a memo that cannot be read: for the log, whatever its
// bytes).
struct Outcome {
  bool empty = false, unread = false, quiet = false, damaged = false;
};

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

// Whether a field holds nothing: blanks or zero bytes only. Such a value is
// empty, not unreadable.
bool Blank(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] != kBlank && bytes[i] != 0) return false;
  return true;
}

// The readers, a column kind each: the value from the field's bytes `src` to
// `p`; each returns where its encoding ends.

// Visual FoxPro's V and Q, whose length is in the field's last byte when
// their _NullFlags bit says so. That byte is no text: it is read first, and
// only the value's bytes of a V field are counted, mapped and repaired (the
// record's spans leave V out); Q is binary.
uint8_t* VarText(const FieldPlan& f, const RecordPlan& plan, const uint8_t* record, const uint8_t* src, uint8_t* p,
                 CarryLog* log) {
  uint16_t length = f.width;
  if (plan.NullFlag(record, f.length_bit)) {
    length = f.width > 0 ? std::min<uint16_t>(src[f.width - 1], f.width - 1) : 0;
    const uint16_t present = std::min(length, f.present);
    memcpy(p + kLengthWord, src, present);
    memset(p + kLengthWord + present, 0, f.text_size - present);
  } else {
    memcpy(p + kLengthWord, src, f.present);
    memset(p + kLengthWord + f.present, kBlank, f.width - f.present);
    memset(p + kLengthWord + f.width, 0, f.text_size - f.width);
  }
  PutU16(p, length);
  if (!f.binary) {
    const uint64_t replaced = plan.Translator().Translate(p + kLengthWord, length);
    if (replaced != 0 && log != nullptr) log->AddReplaced(replaced);
  }
  return p + kLengthWord + f.text_size;
}

// A text field: its length word (TextLength), then its bytes.
inline uint8_t* Text(const FieldPlan& f, const RecordPlan& plan, const uint8_t* record, const uint8_t* src, uint8_t* p,
                     CarryLog* log) {
  if (f.length_bit >= 0) return VarText(f, plan, record, src, p, log);
  uint8_t* text = p + kLengthWord;
  memcpy(text, src, f.present);
  if (f.present != f.width) memset(text + f.present, kBlank, f.width - f.present);
  if (f.text_size != f.width) memset(text + f.width, 0, f.text_size - f.width);
  if (plan.Translator().Repairs() && !f.binary) {
    const size_t repaired = plan.Translator().Repair(text, f.width);
    if (repaired != 0 && log != nullptr) log->AddReplaced(repaired);
  }
  PutU16(p, TextLength(f, text));
  return text + f.text_size;
}

template <class Word>
inline uint8_t* Number(const FieldPlan& f, const uint8_t* src, uint8_t* p, Outcome* o) {
  using Signed = std::make_signed_t<Word>;
  int64_t number = 0;
  o->empty = !NumberOf(f, src, std::numeric_limits<Signed>::min(), std::numeric_limits<Signed>::max(), &number);
  const Word value = static_cast<Word>(o->empty && f.flag ? 0 : number);
  if constexpr (sizeof(Word) == 2) PutU16(p, value);
  else if constexpr (sizeof(Word) == 4) PutU32(p, value);
  else PutU64(p, value);
  return p + sizeof(Word);
}

// Already the server's little-endian form: copied. A load takes no infinity
// or NaN (the server would fail on it), only a number.
inline uint8_t* Binary(const FieldPlan& f, const uint8_t* src, uint8_t* p, Outcome* o) {
  uint8_t scratch[256];
  const uint8_t* bytes = Padded(f, src, scratch);
  if (f.kind == ColumnKind::kDouble) {
    double value;
    memcpy(&value, bytes, 8);
    o->empty = f.flag != 0 && !std::isfinite(value);
    if (o->empty) {
      memset(p, 0, 8);
      return p + 8;
    }
  }
  memcpy(p, bytes, f.width);
  return p + f.width;
}

inline uint8_t* TimestampAsText(const FieldPlan& f, const uint8_t* src, uint8_t* p, Outcome* o) {
  uint8_t scratch[256];
  const bool any = TimestampText(Padded(f, src, scratch), reinterpret_cast<char*>(p + kLengthWord));
  o->unread = !any;
  if (!any) memset(p + kLengthWord, 0, kTimestampTextSize);
  PutU16(p, any ? kTimestampTextSize : 0);
  return p + kLengthWord + kTimestampTextSize;
}

inline uint8_t* DoubleFromText(const FieldPlan& f, const uint8_t* src, uint8_t* p, Outcome* o) {
  double value = 0;
  o->empty = !DoubleNumber(src, f.present, &value);
  uint64_t bits = 0;
  if (!o->empty) memcpy(&bits, &value, 8);
  PutU64(p, bits);
  return p + 8;
}

inline uint8_t* Date(const FieldPlan& f, const uint8_t* src, uint8_t* p, Outcome* o) {
  int32_t day = 0;
  o->empty = !DateValue(src, f.present, &day);
  PutU32(p, static_cast<uint32_t>(day));
  return p + 4;
}

inline uint8_t* Boolean(const FieldPlan& f, const uint8_t* src, uint8_t* p, Outcome* o) {
  const uint8_t c = f.present > 0 ? src[0] : kBlank;
  const bool yes = c == 'T' || c == 't' || c == 'Y' || c == 'y';
  const bool no = c == 'F' || c == 'f' || c == 'N' || c == 'n';
  o->empty = !yes && !no;
  *p = yes ? 1 : 0;
  return p + 1;
}

inline uint8_t* TimestampBinary(const FieldPlan& f, const uint8_t* src, uint8_t* p, Outcome* o) {
  uint8_t scratch[256];
  int32_t day = 0;
  uint32_t time = 0;
  o->empty = !TimestampValue(Padded(f, src, scratch), &day, &time);
  PutU32(p, static_cast<uint32_t>(day));
  PutU32(p + 4, time);
  return p + 8;
}

inline uint8_t* Memo(const FieldPlan& f, const RecordPlan& plan, const uint8_t* record, uint32_t column,
                     const uint8_t* src, uint8_t* p, MemoSink* memos, Outcome* o) {
  uint32_t length = 0;
  MemoValue memo = MemoValue::kNull;
  if (memos != nullptr && record[0] != kRecordDeleted && !plan.NullFlag(record, f.null_bit) && f.present == f.width)
    memo = memos->Memo(memos->rows + 1, static_cast<uint16_t>(column + 1), !f.binary, src, f.width, &length);
  o->empty = memo != MemoValue::kMemo;
  o->damaged = memo == MemoValue::kDamaged;
  o->quiet = !o->damaged;
  PutU32(p, length);
  return p + 4;
}

// An empty value, or a value that a field holds and the tool could not read:
// only the second goes to the log.
inline void Log(const FieldPlan& f, const uint8_t* src, uint64_t record_number, uint32_t column, const Outcome& o,
                CarryLog* log) {
  const bool unread = (o.unread || o.empty || o.damaged) && !o.quiet;
  if (!unread || log == nullptr || (!o.damaged && Blank(src, f.present))) return;
  const bool logical_unknown = f.kind == ColumnKind::kBoolean && src[0] == '?';
  if (!logical_unknown) log->Add(record_number, column, src, f.present);
}

// One field of a record whose text is translated already, record number
// `record_number`, column `column`, at `p`; returns where its encoding ends.
// `flags` has room for the load layout's flag bytes; values that cannot be
// read go to `log`, when there is one.
inline uint8_t* EncodeField(const FieldPlan& f, const uint8_t* record, uint64_t record_number, uint32_t column,
                            const RecordPlan& plan, uint8_t* flags, uint8_t* p, CarryLog* log, MemoSink* memos) {
  if (f.gap != 0) {
    memset(p, 0, f.gap);
    p += f.gap;
  }
  const uint8_t* src = record + f.offset;
  Outcome o;
  switch (f.kind) {
    case ColumnKind::kVarChar: p = Text(f, plan, record, src, p, log); break;
    case ColumnKind::kInt16: p = Number<uint16_t>(f, src, p, &o); break;
    case ColumnKind::kInt32: p = Number<uint32_t>(f, src, p, &o); break;
    case ColumnKind::kInt64: p = Number<uint64_t>(f, src, p, &o); break;
    case ColumnKind::kInteger:
    case ColumnKind::kBigInt:
    case ColumnKind::kCurrency:
    case ColumnKind::kDouble: p = Binary(f, src, p, &o); break;
    case ColumnKind::kTimestamp: p = TimestampAsText(f, src, p, &o); break;
    case ColumnKind::kDoubleText: p = DoubleFromText(f, src, p, &o); break;
    case ColumnKind::kDate: p = Date(f, src, p, &o); break;
    case ColumnKind::kBoolean: p = Boolean(f, src, p, &o); break;
    case ColumnKind::kTimestampBinary: p = TimestampBinary(f, src, p, &o); break;
    case ColumnKind::kMemoLength: p = Memo(f, plan, record, column, src, p, memos, &o); break;
    case ColumnKind::kRecordNumber:
      PutU32(p, static_cast<uint32_t>(record_number));
      p += 4;
      break;
    case ColumnKind::kFlags:
      memcpy(p, flags, f.text_size);
      p += f.text_size;
      break;
    case ColumnKind::kNone: break;
  }
  if (plan.NullFlag(record, f.null_bit)) o.empty = o.quiet = true;
  MarkValue(f, flags, o.empty);
  Log(f, src, record_number, column, o, log);
  return p;
}

// One record, field by field.
template <class Sink>
void EncodeRecord(const uint8_t* record, uint64_t record_number, const RecordPlan& plan, uint8_t* flags, Sink& out,
                  CarryLog* log, MemoSink* memos) {
  if (plan.HasFlags()) MarkRecord(flags, record[0] == kRecordDeleted);
  uint32_t column = 0;
  for (const FieldPlan& f : plan.Fields()) {
    out.Commit(EncodeField(f, record, record_number, column++, plan, flags, out.Reserve(f.out_bytes), log, memos));
  }
}

// A number of the aligned layout as numeric fields almost always hold it:
// blanks, an optional minus, digits with at most one dot and at most
// `decimals` digits after it, blanks; 18 digits at most, the missing decimals
// counted. Its value in units of 10^-decimals, in [lo, hi]; false for any
// other text, which ScaledNumber reads (it gives the same value for this
// shape, and decides every other).
inline bool PlainScaledNumber(const uint8_t* p, const uint8_t* end, uint8_t decimals, int64_t lo, int64_t hi,
                              int64_t* value) {
  while (p < end && *p == ' ') ++p;
  const bool negative = p < end && *p == '-';
  p += negative;
  uint64_t magnitude = 0;
  unsigned digit;
  const uint8_t* digits = p;
  while (p < end && (digit = static_cast<unsigned>(*p) - '0') <= 9) magnitude = magnitude * 10 + digit, ++p;
  size_t count = static_cast<size_t>(p - digits);
  size_t fraction = 0;
  if (p < end && *p == '.') {
    digits = ++p;
    while (p < end && (digit = static_cast<unsigned>(*p) - '0') <= 9) magnitude = magnitude * 10 + digit, ++p;
    fraction = static_cast<size_t>(p - digits);
    count += fraction;
  }
  while (p < end && *p == ' ') ++p;
  if (p != end || count == 0 || fraction > decimals || count + (decimals - fraction) > 18) return false;
  for (; fraction < decimals; ++fraction) magnitude *= 10;
  const uint64_t limit = negative ? static_cast<uint64_t>(-(lo + 1)) + 1 : static_cast<uint64_t>(hi);
  if (magnitude > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// The record plan compiled for one table: a step a field, the commonest
// fields of the packed and aligned layouts in steps of their own that do
// only what their field needs (a text field whole in the record, with no
// repair: its width and bytes; a packed number: its value), every other
// field by EncodeField. The output of a step is the same as EncodeField's.
struct Step {
  // kLoadText: the load layout's text, its length without the trailing
  // blanks and its flag byte cleared.
  enum Op : uint8_t { kText, kLoadText, kPacked16, kPacked32, kScaled16, kScaled32, kScaled64, kField } op;
  uint8_t decimals;
  uint16_t width;
  uint16_t gap;
  uint16_t flag;  // the load layout's flag byte, cleared by a step that reads its value
  uint32_t src;
  const FieldPlan* field;
};

std::vector<Step> CompiledSteps(const RecordPlan& plan) {
  std::vector<Step> steps;
  const bool repairs = plan.Translator().Repairs();
  for (const FieldPlan& f : plan.Fields()) {
    Step step{Step::kField, f.decimals, f.width, f.gap, f.flag, f.offset, &f};
    const bool whole = f.present == f.width && f.null_bit < 0;
    if (whole && f.kind == ColumnKind::kVarChar && f.length_bit < 0 && f.text_size == f.width && (f.binary || !repairs))
      step.op = f.flag == 0 ? Step::kText : f.binary ? Step::kField : Step::kLoadText;
    if (whole && !f.scaled && f.kind == ColumnKind::kInt16) step.op = Step::kPacked16;
    if (whole && !f.scaled && f.kind == ColumnKind::kInt32) step.op = Step::kPacked32;
    if (whole && f.scaled && f.kind == ColumnKind::kInt16) step.op = Step::kScaled16;
    if (whole && f.scaled && f.kind == ColumnKind::kInt32) step.op = Step::kScaled32;
    if (whole && f.scaled && f.kind == ColumnKind::kInt64) step.op = Step::kScaled64;
    steps.push_back(step);
  }
  return steps;
}

// A number of the aligned and load layouts in its plain shape and in range,
// at `p`: returns where it ends, or null (nothing written) for any other
// text, which the field's own reader then takes.
inline uint8_t* ScaledStep(const Step& s, const uint8_t* src, uint8_t* p, uint8_t* flags) {
  const int bytes = s.op == Step::kScaled16 ? 2 : s.op == Step::kScaled32 ? 4 : 8;
  const int64_t hi = bytes == 8 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (8 * bytes - 1)) - 1;
  int64_t number;
  if (!PlainScaledNumber(src, src + s.width, s.decimals, -hi - 1, hi, &number)) return nullptr;
  ZeroFew(p, s.gap);
  p += s.gap;
  if (bytes == 2) PutU16(p, static_cast<uint16_t>(number));
  else if (bytes == 4) PutU32(p, static_cast<uint32_t>(number));
  else PutU64(p, static_cast<uint64_t>(number));
  flags[s.flag] = kFlagClear;
  return p + bytes;
}

// One record by the compiled steps, at `p`; returns where it ends.
inline uint8_t* EncodeBySteps(const std::vector<Step>& steps, const uint8_t* record, uint64_t record_number,
                              const RecordPlan& plan, uint8_t* flags, uint8_t* p, CarryLog* log) {
  uint32_t column = 0;
  for (const Step& s : steps) {
    const uint8_t* src = record + s.src;
    // The steps up to kPacked32 write their gap first; the others write it
    // with their value.
    if (s.op <= Step::kPacked32) {
      ZeroFew(p, s.gap);
      p += s.gap;
    }
    switch (s.op) {
      case Step::kText:
        PutU16(p, s.width);
        CopyFew(p + kLengthWord, src, s.width);
        p += kLengthWord + s.width;
        break;
      case Step::kLoadText:
        CopyFew(p + kLengthWord, src, s.width);
        PutU16(p, TrimmedLength(src, s.width));  // the bytes as copied: no repair here
        p += kLengthWord + s.width;
        flags[s.flag] = kFlagClear;
        break;
      case Step::kPacked16:
        PutU16(p, static_cast<uint16_t>(PackedNumber(src, s.width, s.decimals)));
        p += 2;
        break;
      case Step::kPacked32:
        PutU32(p, static_cast<uint32_t>(PackedNumber(src, s.width, s.decimals)));
        p += 4;
        break;
      case Step::kScaled16:
      case Step::kScaled32:
      case Step::kScaled64: {
        uint8_t* end = ScaledStep(s, src, p, flags);
        p = end != nullptr ? end : EncodeField(*s.field, record, record_number, column, plan, flags, p, log, nullptr);
        break;
      }
      case Step::kField: p = EncodeField(*s.field, record, record_number, column, plan, flags, p, log, nullptr); break;
    }
    ++column;
  }
  return p;
}

// Where encoded fields go: the output buffer (room asked for field by field,
// so that a buffer of fixed size takes records of any size), or memory that
// holds the whole chunk.
struct BufferSink {
  static constexpr bool kWholeRecord = false;
  OutBuffer& out;
  void BeginRecord() {}
  uint8_t* Reserve(size_t n) { return out.Reserve(n); }
  void Commit(uint8_t* p) { out.Commit(p); }
  void EndRecord() {}
};
// The output buffer with room for a whole record asked for once a record.
struct RecordSink {
  static constexpr bool kWholeRecord = true;
  OutBuffer& out;
  size_t record_bytes;
  uint8_t* pos = nullptr;
  void BeginRecord() { pos = out.Reserve(record_bytes); }
  uint8_t* Reserve(size_t) { return pos; }
  void Commit(uint8_t* p) { pos = p; }
  void EndRecord() { out.Commit(pos); }
};
struct MemorySink {
  static constexpr bool kWholeRecord = true;
  uint8_t* pos;
  void BeginRecord() {}
  uint8_t* Reserve(size_t) { return pos; }
  void Commit(uint8_t* p) { pos = p; }
  void EndRecord() {}
};

// The text of `count` records through the plan's translator, in place: the
// bytes it writes as '?' counted first (when there can be any and a log to
// count them in), then mapped. Numbers read the same from translated bytes:
// translation changes only bytes from 0x80 up, into bytes from 0x80 up, which
// no number holds.
void TranslateRecords(uint8_t* records, size_t count, const RecordPlan& plan, CarryLog* log) {
  const size_t length = plan.RecordLength();
  const TextTranslator& text = plan.Translator();
  const auto& spans = plan.TranslatedSpans();
  if (text.Lossy() && log != nullptr) {
    uint64_t lossy = 0;
    for (size_t i = 0; i < count; ++i)
      for (const RecordPlan::Span& span : spans)
        lossy += text.CountLossy(records + i * length + span.begin, span.end - span.begin);
    log->AddReplaced(lossy);
  }
  if (spans.size() == 1 && spans[0].begin == 0 && spans[0].end == length) {
    text.MapInPlace(records, count * length);  // the whole chunk at once
  } else if (!spans.empty()) {
    for (size_t i = 0; i < count; ++i)
      for (const RecordPlan::Span& span : spans)
        text.MapInPlace(records + i * length + span.begin, span.end - span.begin);
  }
}

// Encodes `count` records into `sink`; returns the records written. The load
// layout leaves the records marked deleted out: each is encoded all the same
// (its values not read go to the log) into scratch memory. The flag bytes set
// in the records written go to the log.
template <class Sink>
size_t EncodeAll(uint8_t* records, size_t count, const RecordPlan& plan, Sink& sink, uint64_t first, CarryLog* log,
                 MemoSink* memos) {
  TranslateRecords(records, count, plan, log);
  const size_t length = plan.RecordLength();
  const bool leaves_deleted = plan.HasFlags();
  std::vector<uint8_t> flags(plan.Fields().size() + 1);
  std::vector<uint8_t> set(leaves_deleted ? flags.size() : 0);
  std::vector<uint8_t> scratch;
  size_t written = 0;
  // Records whole in memory, and no memos: by the steps compiled for the
  // table (the load layout's deleted records, to leave out, field by field).
  const std::vector<Step> steps = Sink::kWholeRecord && memos == nullptr ? CompiledSteps(plan) : std::vector<Step>();
  if (Sink::kWholeRecord && !leaves_deleted && memos == nullptr) {
    for (size_t i = 0; i < count; ++i) {
      sink.BeginRecord();
      sink.Commit(EncodeBySteps(steps, records + i * length, first + i, plan, flags.data(), sink.Reserve(0), log));
      sink.EndRecord();
    }
    return count;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = records + i * length;
    if (leaves_deleted && record[0] == kRecordDeleted) {
      scratch.resize(static_cast<size_t>(plan.RecordBytes()));
      MemorySink away{scratch.data()};
      EncodeRecord(record, first + i, plan, flags.data(), away, log, memos);
      continue;
    }
    sink.BeginRecord();
    if (Sink::kWholeRecord && memos == nullptr) {
      MarkRecord(flags.data(), false);
      sink.Commit(EncodeBySteps(steps, record, first + i, plan, flags.data(), sink.Reserve(0), log));
    } else {
      EncodeRecord(record, first + i, plan, flags.data(), sink, log, memos);
    }
    sink.EndRecord();
    ++written;
    if (memos != nullptr) ++memos->rows;
    for (size_t k = 0; k < set.size(); ++k) set[k] |= flags[k];
  }
  if (log != nullptr && leaves_deleted) log->AddEmptyFlags(set);
  return written;
}

}  // namespace

size_t EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, OutBuffer& out, uint64_t first,
                     CarryLog* log, MemoSink* memos) {
  if (plan.RecordBytes() <= out.Capacity()) {
    RecordSink sink{out, static_cast<size_t>(plan.RecordBytes())};
    return EncodeAll(records, count, plan, sink, first, log, memos);
  }
  BufferSink sink{out};  // a record larger than the buffer: field by field
  return EncodeAll(records, count, plan, sink, first, log, memos);
}

size_t EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, uint8_t* out, uint64_t first,
                     CarryLog* log) {
  MemorySink sink{out};
  return EncodeAll(records, count, plan, sink, first, log, nullptr);
}
