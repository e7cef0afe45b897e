#include "convert/convert.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "convert/encoder.h"
#include "firebird/memo_pieces.h"
#include "firebird/record_plan.h"
#include "firebird/script.h"
#include "platform/out_buffer.h"

namespace {

// The code page of the table's text: the one given, or the one its header's
// language driver names, code page 866 when it names none.
CodePage TextCodePageOf(const DbfHeader& header, const ConversionOptions& options) {
  if (options.codepage) return *options.codepage;
  // Windows programs that write Russian tables mark them with language driver
  // 0xC9; their text is Windows-1251 already and is copied as it is. The
  // packed layout's readers take no other code page.
  if (options.layout == Layout::kPacked)
    return header.LanguageDriver() == kLanguageDriverWin1251 ? CodePage::k1251 : CodePage::k866;
  return CodePageOfDriver(header.LanguageDriver()).value_or(CodePage::k866);
}

}  // namespace

std::variant<OpenedTable, Refusal> OpenedTable::Open(InputFile& table, ConversionOptions options) {
  const DbfHeader header = ReadTableHeader(table);
  // The aligned and load layouts read every version laid out as version 3
  // is; the packed layout's readers take version 3 only.
  const bool accepted = options.layout != Layout::kPacked ? IsVersion3Layout(header.Version())
                                                          : header.Version() == kVersionDbase3;
  if (!accepted && options.layout != Layout::kPacked && IsDbase7(header.Version()))
    return Refusal{std::nullopt, msg::Text(msg::kDbase7)};
  if (!accepted)
    return Refusal{std::nullopt, msg::Text(header.Version() == kVersionDbase4 ? msg::kNotSupported : msg::kNotDbf)};
  FieldList fields;
  uint64_t data_offset = 0;
  if (!ReadFieldDescriptors(table, header, &fields, &data_offset))
    return Refusal{std::nullopt, msg::Text(msg::kNotDbf)};
  DataArea area(table, header, data_offset, options.records_past_count);
  TableSchema schema(std::move(fields), options.layout, EncodingOf(TextCodePageOf(header, options), options.charset),
                     options.layout == Layout::kLoad ? options.record_number : "");
  RecordPlan plan(schema, header.RecordLength());
  // What the server could not declare is refused before any output is made:
  // its record image holds room for the text's widest character.
  if (options.layout != Layout::kPacked) {
    if (schema.FieldColumns() == 0) return Refusal{std::nullopt, msg::Text(msg::kNoColumns)};
    if (plan.ImageBytes() > kMaxServerRecord) return Refusal{std::nullopt, msg::Text(msg::kRecordTooLong)};
  }
  return OpenedTable(std::move(options), header, std::move(schema), std::move(plan), std::move(area));
}

std::string OpenedTable::TextSample(size_t max_bytes) const {
  std::vector<std::pair<size_t, size_t>> text;  // offset and width of each text field
  size_t offset = 1;
  for (const DbfField& f : schema_.Fields()) {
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

namespace {

// A worker's chunk: about this many bytes of records (read or encoded), at
// most 1000 records, so that memory stays near threads x 1 MiB even for
// records of 65,535 bytes.
constexpr uint64_t kWorkerChunkBytes = uint64_t{1} << 20;
// Fewer chunks than this are not worth a thread.
constexpr uint64_t kMinParallelChunks = 4;

// The places of a run's chunks in the output, and the first chunk that
// stopped the run (it failed, or the table came short there) with the bytes
// before it that stay. A layout that writes every record places chunk c at
// c * chunk_bytes at once; one that leaves records out places each chunk
// after the rows of the chunks before it, and waits for them (chunks are
// taken in order, so with two workers the wait is short).
class ChunkPlaces {
 public:
  ChunkPlaces(uint64_t chunks, uint64_t chunk_bytes, bool in_order)
      : chunks_(chunks), chunk_bytes_(chunk_bytes), in_order_(in_order), stop_seen_(chunks), stop_(chunks) {}

  // Whether chunk c is to be started: no chunk before it stopped the run.
  bool ToStart(uint64_t c) const { return c < stop_seen_; }
  // Where chunk c's `bytes` go; false when a chunk before it stopped the run
  // (its output is cut off anyway).
  bool Place(uint64_t c, uint64_t bytes, uint64_t* at) {
    if (!in_order_) {
      *at = c * chunk_bytes_;
      return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    placed_cv_.wait(lock, [&] { return placed_ == c || stop_ < c; });
    if (placed_ != c) return false;
    *at = placed_end_;
    placed_end_ += bytes;
    ++placed_;
    placed_cv_.notify_all();
    return true;
  }
  // Chunk c stops the run, the output keeping its first `kept` bytes; of
  // several stops, the first chunk's counts.
  void Stop(uint64_t c, uint64_t kept, std::exception_ptr failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (c >= stop_) return;
    stop_ = c;
    kept_ = kept;
    failure_ = failure;
    stop_seen_ = c;
    placed_cv_.notify_all();
  }
  // After the workers: whether a chunk stopped the run, what stays, and why.
  bool Stopped() const { return stop_ != chunks_; }
  uint64_t Kept() const { return kept_; }
  std::exception_ptr Failure() const { return failure_; }

 private:
  const uint64_t chunks_, chunk_bytes_;
  const bool in_order_;
  std::atomic<uint64_t> stop_seen_;  // no chunk from here on is started
  std::mutex mutex_;
  std::condition_variable placed_cv_;
  uint64_t placed_ = 0;      // under mutex_: the chunks placed,
  uint64_t placed_end_ = 0;  //   and the bytes they take
  uint64_t stop_;            // under mutex_: the first chunk that stopped the run,
  uint64_t kept_ = 0;        //   the bytes before it that stay,
  std::exception_ptr failure_;  // and its failure (none when the table got shorter)
};

// `chunk` records a chunk; each worker converts whole chunks, each written
// at its place (ChunkPlaces). Returns the records left out (the load
// layout's deleted records); the values not read go to `log` (when given).
uint64_t WriteInParallel(const DataArea& area, const RecordPlan& plan, uint64_t chunk, OutputFile& data,
                         unsigned threads, CarryLog* log, const Progress& progress) {
  const uint64_t records = area.Records();
  const uint64_t record_bytes = plan.RecordBytes();
  const uint64_t chunks = (records + chunk - 1) / chunk;

  // Every worker's buffers first: without memory for them nothing starts.
  struct Buffers {
    std::vector<uint8_t> in, out;
    CarryLog log;
  };
  std::vector<Buffers> buffers(threads, Buffers{{}, {}, CarryLog(log != nullptr && log->KeepsAll())});
  for (Buffers& b : buffers) {
    b.in.resize(static_cast<size_t>(chunk * area.RecordLength()));
    b.out.resize(static_cast<size_t>(chunk * record_bytes));
  }

  std::atomic<uint64_t> next{0};
  std::atomic<uint64_t> left_out{0};
  ChunkPlaces places(chunks, chunk * record_bytes, plan.HasFlags());
  std::mutex progress_mutex;
  uint64_t done = 0;  // under progress_mutex: the records written
  auto work = [&](Buffers& b) {
    for (uint64_t c; (c = next++) < chunks && places.ToStart(c);) {
      const uint64_t first = c * chunk;
      const size_t want = static_cast<size_t>(std::min(chunk, records - first));
      uint64_t at = 0;
      bool placed = false;
      try {
        const size_t got = area.ReadRecords(first, want, b.in.data());
        const size_t rows =
            EncodeRecords(b.in.data(), got, plan, b.out.data(), first + 1, log != nullptr ? &b.log : nullptr);
        left_out += got - rows;
        placed = places.Place(c, rows * record_bytes, &at);
        if (!placed) return;
        data.WriteAt(at, b.out.data(), rows * record_bytes);
        if (progress) {
          std::lock_guard<std::mutex> lock(progress_mutex);
          progress(done += got, records);
        }
        // A table that got shorter ends here; the caller finds the change.
        if (got != want) places.Stop(c, at + rows * record_bytes, nullptr);
      } catch (...) {
        // A chunk that failed before its place was given takes none, so
        // that the chunks after it do not wait for it.
        if (!placed && !places.Place(c, 0, &at)) return;
        places.Stop(c, at, std::current_exception());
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
  if (!places.Stopped()) return left_out;
  // Chunks after the one that stopped may be written already: the output
  // keeps exactly the records before it.
  data.CutTo(places.Kept());
  if (places.Failure()) std::rethrow_exception(places.Failure());
  return left_out;  // the table got shorter: the caller finds the change
}

// Every record in order on this thread, memos through `memos` when given;
// returns the records left out (a load's deleted ones).
uint64_t WriteInOrder(DataArea& area, const RecordPlan& plan, OutputFile& data, CarryLog* log, MemoSink* memos,
                      const Progress& progress) {
  OutBuffer out(data, std::max(plan.MaxFieldBytes(), kOutBufferSize));
  const uint64_t records = area.Records();
  uint64_t left_out = 0;
  uint8_t* chunk_records = nullptr;
  size_t count = 0;
  uint64_t first = 1;
  while (area.NextChunk(&chunk_records, &count)) {
    left_out += count - EncodeRecords(chunk_records, count, plan, out, first, log, memos);
    first += count;
    if (progress) progress(first - 1, records);
  }
  out.Flush();
  if (memos != nullptr) memos->Flush();
  return left_out;
}

}  // namespace

ConvertedTable OpenedTable::WriteData(OutputFile& data, unsigned threads, const MemoFiles* memos,
                                    const Progress& progress) && {
  // The area and its chunk buffer go when this returns or throws.
  DataArea area = std::move(area_);
  const RecordPlan& plan = plan_;
  const uint64_t per_record = std::max<uint64_t>({area.RecordLength(), plan.RecordBytes(), 1});
  const uint64_t chunk = std::clamp<uint64_t>(kWorkerChunkBytes / per_record, 1, kRecordsPerChunk);
  // Only a load leaves deleted records out: the records not written.
  uint64_t deleted = 0;
  // The packed layout reads no value it could fail on in a way to report.
  CarryLog log(options_.log_every_value);
  CarryLog* values = options_.layout != Layout::kPacked ? &log : nullptr;
  const bool memo_pieces = memos != nullptr && ReadsMemos();
  std::unique_ptr<PiecesWriter> pieces;
  if (memo_pieces) pieces = std::make_unique<PiecesWriter>(*memos, header_.Version(), plan.Translator());
  const uint64_t records = area.Records();
  if (!pieces && threads > 1 && data.Positioned() && plan.RecordBytes() > 0 && records >= kMinParallelChunks * chunk) {
    deleted = WriteInParallel(area, plan, chunk, data, threads, values, progress);
  } else {
    deleted = WriteInOrder(area, plan, data, values, pieces.get(), progress);
    if (pieces) log.AddReplaced(pieces->Replaced());
  }
  return ConvertedTable(options_, std::move(schema_), records, records - deleted, std::move(log),
                        area, memo_pieces);
}

ConvertedTable OpenedTable::WriteRecords(OutputFile& rows, const MemoSinkMaker& make_memos,
                                         const Progress& progress) && {
  DataArea area = std::move(area_);
  const RecordPlan& plan = plan_;
  CarryLog log(options_.log_every_value);
  std::unique_ptr<MemoSink> memos = make_memos ? make_memos(header_.Version(), plan.Translator()) : nullptr;
  const uint64_t deleted = WriteInOrder(area, plan, rows, &log, memos.get(), progress);
  if (memos) log.AddReplaced(memos->Replaced());
  const uint64_t records = area.Records();
  return ConvertedTable(options_, std::move(schema_), records, records - deleted, std::move(log),
                        area, false);
}

std::string ConvertedTable::Script(const std::string& data_name) const {
  if (schema_.TableLayout() == Layout::kLoad) {
    const std::string pieces = memo_pieces_ ? data_name + kMemoPiecesSuffix : "";
    return LoadScript(schema_, data_name, load_table_, kept_records_, pieces, log_.EmptyFlags());
  }
  return TableScript(schema_, data_name);
}

void ConvertedTable::WriteScript(OutputFile& script, const std::string& data_name) const {
  const std::string text = Script(data_name);
  script.WriteAll(text.data(), text.size());
}
