#include "convert/convert.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "text/codepage.h"
#include "base/coding.h"
#include "convert/encoder.h"
#include "base/messages.h"
#include "platform/out_buffer.h"
#include "firebird/script.h"

std::variant<ReadTable, Refusal> ReadTable::Open(InputFile& table, ConversionOptions options) {
  const DbfHeader header = ReadTableHeader(table);
  // The aligned and load layouts read every version laid out as version 3
  // is; the packed layout's readers take version 3 only.
  const bool accepted = options.layout != Layout::kPacked ? IsVersion3Layout(header.Version())
                                                          : header.Version() == kVersionDbase3;
  if (!accepted) return Refusal{std::nullopt, header.Version() == kVersionDbase4 ? msg::kNotSupported : msg::kNotDbf};
  FieldList fields;
  uint64_t data_offset = 0;
  if (!ReadFieldDescriptors(table, header, &fields, &data_offset)) return Refusal{std::nullopt, msg::kNotDbf};
  DataArea area(table, header, data_offset, options.records_past_count);
  // What the server could not declare is refused before any output is made.
  if (options.layout != Layout::kPacked) {
    const RecordPlan plan(fields, header.RecordLength(), options.layout);
    if (plan.FieldColumns() == 0) return Refusal{std::nullopt, msg::kNoColumns};
    if (plan.ImageBytes() > kMaxServerRecord) return Refusal{std::nullopt, msg::kRecordTooLong};
  }
  return ReadTable(std::move(options), header, std::move(fields), std::move(area));
}

CodePage ReadTable::TextCodePage() const {
  if (options_.codepage) return *options_.codepage;
  // Windows programs that write Russian tables mark them with language driver
  // 0xC9; their text is Windows-1251 already and is copied as it is. The
  // packed layout's readers take no other code page.
  if (options_.layout == Layout::kPacked)
    return header_.LanguageDriver() == kLanguageDriverWin1251 ? CodePage::k1251 : CodePage::k866;
  return CodePageOfDriver(header_.LanguageDriver()).value_or(CodePage::k866);
}

std::string ReadTable::TextSample(size_t max_bytes) const {
  std::vector<std::pair<size_t, size_t>> text;  // offset and width of each text field
  size_t offset = 1;
  for (const DbfField& f : fields_) {
    const FieldKind kind = KindOf(f);
    if ((kind == FieldKind::kCharacter || kind == FieldKind::kVarText || kind == FieldKind::kOther) && IsText(f))
      text.push_back({offset, f.Width()});
    offset += f.Width();
  }
  std::string sample;
  const size_t length = area_.RecordLength();
  if (text.empty() || length == 0 || offset > length) return sample;
  std::vector<uint8_t> records(std::min<size_t>(kRecordsPerChunk, max_bytes / length + 1) * length);
  for (uint64_t first = 0; first < area_.Records() && sample.size() < max_bytes;) {
    const size_t got = area_.ReadRecords(first, records.size() / length, records.data());
    if (got == 0) break;
    for (size_t r = 0; r < got && sample.size() < max_bytes; ++r)
      for (const auto& [at, width] : text) {
        sample.append(reinterpret_cast<const char*>(records.data() + r * length + at), width);
        sample += ' ';
      }
    first += got;
  }
  return sample;
}

bool ReadTable::ReadsMemos() const {
  if (options_.layout != Layout::kLoad) return false;
  for (const Column& column : Columns(fields_, options_.layout))
    if (column.type.kind == ColumnKind::kMemoLength) return true;
  return false;
}

namespace {

// A worker's chunk: about this many bytes of records (read or encoded), at
// most 1000 records, so that memory stays near threads x 1 MiB even for
// records of 65,535 bytes.
constexpr uint64_t kWorkerChunkBytes = uint64_t{1} << 20;
// Fewer chunks than this are not worth a thread.
constexpr uint64_t kMinParallelChunks = 4;

// Records marked deleted among `count` records of `length` bytes.
uint64_t CountDeleted(const uint8_t* records, size_t count, size_t length) {
  uint64_t deleted = 0;
  for (size_t i = 0; i < count; ++i) deleted += records[i * length] == kRecordDeleted;
  return deleted;
}

// `chunk` records a chunk; each worker converts whole chunks. Returns the
// records marked deleted (when `count_deleted`); the values not read go to
// `log` (when given).
uint64_t WriteInParallel(const DataArea& area, const RecordPlan& plan, uint64_t chunk, OutputFile& data,
                         unsigned threads, bool count_deleted, ValueLog* log) {
  const uint64_t records = area.Records();
  const uint64_t record_bytes = plan.RecordBytes();
  const uint64_t chunks = (records + chunk - 1) / chunk;

  // Every worker's buffers first: without memory for them nothing starts.
  struct Buffers {
    std::vector<uint8_t> in, out;
    ValueLog log;
  };
  std::vector<Buffers> buffers(threads, Buffers{{}, {}, ValueLog(log != nullptr && log->KeepsAll())});
  for (Buffers& b : buffers) {
    b.in.resize(static_cast<size_t>(chunk * area.RecordLength()));
    b.out.resize(static_cast<size_t>(chunk * record_bytes));
  }

  std::atomic<uint64_t> next{0};
  std::atomic<uint64_t> deleted{0};
  std::atomic<uint64_t> stop_seen{chunks};  // no chunk from here on is started
  std::mutex mutex;
  uint64_t stop = chunks;  // under mutex: the first chunk that failed or came short,
  uint64_t keep = 0;       //   the records before it that stay,
  std::exception_ptr failure;  // and its failure (none when the table got shorter)
  auto stop_at = [&](uint64_t c, uint64_t records_kept, std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (c >= stop) return;
    stop = c;
    keep = records_kept;
    failure = e;
    stop_seen = c;
  };
  auto work = [&](Buffers& b) {
    for (uint64_t c; (c = next++) < chunks && c < stop_seen;) {
      const uint64_t first = c * chunk;
      const size_t want = static_cast<size_t>(std::min(chunk, records - first));
      try {
        const size_t got = area.ReadRecords(first, want, b.in.data());
        if (count_deleted) deleted += CountDeleted(b.in.data(), got, area.RecordLength());
        EncodeRecords(b.in.data(), got, plan, b.out.data(), first + 1, log != nullptr ? &b.log : nullptr);
        data.WriteAt(first * record_bytes, b.out.data(), got * record_bytes);
        // A table that got shorter ends here; the caller finds the change.
        if (got != want) stop_at(c, first + got, nullptr);
      } catch (...) {
        stop_at(c, first, std::current_exception());
      }
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < threads; ++i) {
    try {
      workers.emplace_back(work, std::ref(buffers[i]));
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running do the work
    }
  }
  work(buffers[0]);
  for (std::thread& t : workers) t.join();
  if (log != nullptr)
    for (Buffers& b : buffers) log->Merge(std::move(b.log));
  if (stop == chunks) return deleted;
  // Chunks after the one that stopped may be written already: the output
  // keeps exactly the records before it.
  data.CutTo(keep * record_bytes);
  if (failure) std::rethrow_exception(failure);
  return deleted;  // the table got shorter: the caller finds the change
}

// The memos of a load: read from the memo file, translated like the record's
// text, and written to the pieces file as its layout says.
class PiecesWriter : public MemoSink {
 public:
  PiecesWriter(const MemoFiles& files, uint8_t version, const TextEncoding& text)
      : memo_(files.memo, files.format, version),
        out_(files.pieces),
        map_(text.map),
        repair_(text.repair),
        page_(text.staging) {
    for (int b = 0; map_ && b < 256; ++b) lossy_ = lossy_ || ((*map_)[b] == '?' && b != '?');
  }

  MemoValue Memo(uint64_t record, uint16_t column, bool text, const uint8_t* pointer, size_t width,
                 uint32_t* length) override {
    uint64_t block = 0;
    const MemoResult at = MemoBlockOf(pointer, width, &block);
    if (at == MemoResult::kNone) return MemoValue::kNull;
    bool picture = false;
    if (at == MemoResult::kDamaged || memo_.Read(block, &bytes_, &picture) != MemoResult::kRead)
      return MemoValue::kDamaged;
    if (bytes_.size() > static_cast<uint64_t>(INT32_MAX)) return MemoValue::kDamaged;  // more than the column holds
    // A picture or object in a text memo field is copied untouched too.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&bytes_[0]);
    if (text && !picture && map_) {
      if (lossy_)
        for (size_t i = 0; i < bytes_.size(); ++i) replaced_ += (*map_)[bytes[i]] == '?' && bytes[i] != '?';
      MapBytes(*map_, bytes, bytes_.size());
    }
    if (text && !picture && repair_) replaced_ += RepairText(page_, bytes, bytes_.size());
    for (size_t done = 0; done < bytes_.size(); done += kMemoPieceBytes) {
      const size_t n = std::min<size_t>(kMemoPieceBytes, bytes_.size() - done);
      uint8_t* p = out_.Reserve(kPieceRecordBytes);
      PutU64(p + kPieceRecordAt, record);
      PutU16(p + kPieceColumnAt, column);
      PutU16(p + kPieceLengthAt, static_cast<uint16_t>(n));
      std::memcpy(p + kPieceBytesAt, bytes_.data() + done, n);
      std::memset(p + kPieceBytesAt + n, 0, kMemoPieceBytes - n);
      out_.Commit(p + kPieceRecordBytes);
    }
    *length = static_cast<uint32_t>(bytes_.size());
    return MemoValue::kMemo;
  }
  void Flush() { out_.Flush(); }
  // Characters of text memos written as '?'.
  uint64_t Replaced() const { return replaced_; }

 private:
  MemoFile memo_;
  OutBuffer out_;
  std::shared_ptr<const std::array<uint8_t, 256>> map_;  // the text's map, when there is one
  bool repair_;
  CodePage page_;
  std::string bytes_;
  bool lossy_ = false;  // the map writes some byte as a '?' it was not
  uint64_t replaced_ = 0;
};

}  // namespace

ConvertedTable ReadTable::WriteData(OutputFile& data, unsigned threads, const MemoFiles* memos) && {
  // The area and its chunk buffer go when this returns or throws.
  DataArea area = std::move(area_);
  const TextEncoding text = Encoding();
  const RecordPlan plan(fields_, area.RecordLength(), options_.layout, text);
  const uint64_t per_record = std::max<uint64_t>({area.RecordLength(), plan.RecordBytes(), 1});
  const uint64_t chunk = std::clamp<uint64_t>(kWorkerChunkBytes / per_record, 1, kRecordsPerChunk);
  // Only a load leaves deleted records out, and counts them.
  const bool count_deleted = options_.layout == Layout::kLoad;
  uint64_t deleted = 0;
  // The packed layout reads no value it could fail on in a way to report.
  ValueLog log(options_.log_every_value);
  ValueLog* values = options_.layout != Layout::kPacked ? &log : nullptr;
  const bool memo_pieces = memos != nullptr && ReadsMemos();
  std::unique_ptr<PiecesWriter> pieces;
  if (memo_pieces) pieces = std::make_unique<PiecesWriter>(*memos, header_.Version(), text);
  if (!pieces && threads > 1 && data.Positioned() && plan.RecordBytes() > 0 &&
      area.Records() >= kMinParallelChunks * chunk) {
    deleted = WriteInParallel(area, plan, chunk, data, threads, count_deleted, values);
  } else {
    OutBuffer out(data, std::max(plan.MaxFieldBytes(), kOutBufferSize));
    uint8_t* records = nullptr;
    size_t count = 0;
    uint64_t first = 1;
    while (area.NextChunk(&records, &count)) {
      if (count_deleted) deleted += CountDeleted(records, count, area.RecordLength());
      EncodeRecords(records, count, plan, out, first, values, pieces.get());
      first += count;
    }
    out.Flush();
    if (pieces) {
      pieces->Flush();
      log.AddReplaced(pieces->Replaced());
    }
  }
  const uint64_t records = area.Records();
  return ConvertedTable(std::move(options_), std::move(fields_), records, records - deleted, text,
                        std::move(log), area.RecordsPastCount(), memo_pieces);
}

std::string ConvertedTable::Script(const std::string& data_name) const {
  if (options_.layout == Layout::kLoad) {
    const std::string pieces = memo_pieces_ ? data_name + kMemoPiecesSuffix : "";
    return LoadScript(fields_, data_name, options_.load_table, kept_records_, text_, pieces);
  }
  return TableScript(fields_, data_name, options_.layout, text_);
}

void ConvertedTable::WriteScript(OutputFile& script, const std::string& data_name) const {
  const std::string text = Script(data_name);
  script.WriteAll(text.data(), text.size());
}
