#include "convert/encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "text/codepage.h"
#include "base/coding.h"
#include "dbf/values.h"

namespace {

constexpr uint8_t kBlank = 0x20;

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

// Whether a field holds nothing: blanks or zero bytes only. Such a value is
// empty, not unreadable.
bool Blank(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] != kBlank && bytes[i] != 0) return false;
  return true;
}

// One record whose text is translated already, record number `record_number`.
// `flags` has room for the load layout's flag bytes; values that cannot be
// read go to `log`, when there is one.
template <class Sink>
void EncodeRecord(const uint8_t* record, uint64_t record_number, const RecordPlan& plan, uint8_t* flags, Sink& out,
                  ValueLog* log, MemoSink* memos) {
  uint8_t scratch[256];
  if (plan.HasFlags()) flags[0] = record[0] == kRecordDeleted ? kFlagSet : kFlagClear;
  uint32_t column = 0;
  for (const FieldPlan& f : plan.Fields()) {
    uint8_t* p = out.Reserve(f.out_bytes);
    if (f.gap != 0) {
      memset(p, 0, f.gap);
      p += f.gap;
    }
    const uint8_t* src = record + f.offset;
    bool empty = false;   // load layout: the value is empty or invalid
    bool unread = false;  // the value could not be read (or is empty)
    bool quiet = false;   // an empty value that the table says is empty: not for the log
    bool damaged = false;  // a memo that cannot be read: for the log, whatever its bytes
    int64_t number = 0;
    switch (f.kind) {
      case ColumnKind::kVarChar: {
        if (plan.NullFlag(record, f.length_bit)) {
          // Visual FoxPro's V and Q: the length in the field's last byte.
          const uint16_t length = f.width > 0 ? std::min<uint16_t>(src[f.width - 1], f.width - 1) : 0;
          const uint16_t present = std::min(length, f.present);
          PutU16(p, length);
          memcpy(p + kLengthWord, src, present);
          memset(p + kLengthWord + present, 0, f.text_size - present);
          p += kLengthWord + f.text_size;
          break;
        }
        PutU16(p, f.width);
        p += kLengthWord;
        memcpy(p, src, f.present);
        if (f.present != f.width) memset(p + f.present, kBlank, f.width - f.present);
        if (f.text_size != f.width) memset(p + f.width, 0, f.text_size - f.width);
        if (plan.Repair() && !f.binary) {
          const size_t repaired = RepairText(plan.RepairPage(), p, f.width);
          if (repaired != 0 && log != nullptr) log->AddReplaced(repaired);
        }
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
        unread = !any;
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
      case ColumnKind::kMemoLength: {
        uint32_t length = 0;
        MemoValue memo = MemoValue::kNull;
        if (memos != nullptr && record[0] != kRecordDeleted && !plan.NullFlag(record, f.null_bit) &&
            f.present == f.width) {
          memo = memos->Memo(record_number, static_cast<uint16_t>(column + 1), !f.binary, src, f.width,
                             &length);
        }
        empty = memo != MemoValue::kMemo;
        damaged = memo == MemoValue::kDamaged;
        quiet = !damaged;
        PutU32(p, length);
        p += 4;
        break;
      }
      case ColumnKind::kFlags:
        memcpy(p, flags, f.text_size);
        p += f.text_size;
        break;
      case ColumnKind::kNone:
        break;
    }
    if (plan.NullFlag(record, f.null_bit)) {
      empty = true;
      quiet = true;
    }
    if (f.flag != 0) flags[f.flag] = empty ? kFlagSet : kFlagClear;
    unread = (unread || empty || damaged) && !quiet;
    // An empty value, or a value that a field holds and the tool could not
    // read: only the second goes to the log.
    if (unread && log != nullptr && (damaged || !Blank(src, f.present))) {
      const bool logical_unknown = f.kind == ColumnKind::kBoolean && src[0] == '?';
      if (!logical_unknown) log->Add(record_number, column, src, f.present);
    }
    ++column;
    out.Commit(p);
  }
}

template <class Sink>
void EncodeAll(uint8_t* records, size_t count, const RecordPlan& plan, Sink& sink, uint64_t first, ValueLog* log,
               MemoSink* memos) {
  const size_t length = plan.RecordLength();
  // Numbers read the same from translated bytes: translation changes only
  // bytes from 0x80 up, into bytes from 0x80 up, which no number holds.
  const auto& spans = plan.TranslatedSpans();
  // Bytes the map writes as '?' are counted first, when there can be any.
  if (plan.Lossy() && log != nullptr) {
    uint64_t lossy = 0;
    for (size_t i = 0; i < count; ++i)
      for (const RecordPlan::Span& span : spans)
        for (uint32_t k = span.begin; k < span.end; ++k) lossy += plan.LossyByte(records[i * length + k]);
    log->AddReplaced(lossy);
  }
  if (spans.size() == 1 && spans[0].begin == 0 && spans[0].end == length) {
    MapBytes(*plan.Map(), records, count * length);  // the whole chunk at once
  } else if (!spans.empty()) {
    for (size_t i = 0; i < count; ++i)
      for (const RecordPlan::Span& span : spans)
        MapBytes(*plan.Map(), records + i * length + span.begin, span.end - span.begin);
  }
  std::vector<uint8_t> flags(plan.Fields().size() + 1);
  for (size_t i = 0; i < count; ++i) {
    sink.BeginRecord();
    EncodeRecord(records + i * length, first + i, plan, flags.data(), sink, log, memos);
    sink.EndRecord();
  }
}

}  // namespace

void EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, OutBuffer& out, uint64_t first,
                   ValueLog* log, MemoSink* memos) {
  if (plan.RecordBytes() <= out.Capacity()) {
    RecordSink sink{out, static_cast<size_t>(plan.RecordBytes())};
    EncodeAll(records, count, plan, sink, first, log, memos);
  } else {
    BufferSink sink{out};  // a record larger than the buffer: field by field
    EncodeAll(records, count, plan, sink, first, log, memos);
  }
}

void EncodeRecords(uint8_t* records, size_t count, const RecordPlan& plan, uint8_t* out, uint64_t first,
                   ValueLog* log) {
  MemorySink sink{out};
  EncodeAll(records, count, plan, sink, first, log, nullptr);
}
