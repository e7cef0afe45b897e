/*
 * Runs one table's conversion as a fixed sequence of steps tracked in step_: Read, then WriteData,
 * then ReleaseChunkBuffer, then WriteScript. A step run twice, skipped or early throws
 * std::logic_error. Undeclarable and TextCodePage read the header and fields that Read stored.
 */
#include "convert.h"

#include <stdexcept>

#include "messages.h"
#include "out_buffer.h"
#include "script.h"

void TableConversion::Advance(Step from, Step to) {
  // The step must be exactly `from`, so calling WriteData a second time finds kDataWritten rather
  // than kRead and throws.
  if (step_ != from) throw std::logic_error("table conversion steps called out of order");
  step_ = to;
}

TableConversion::Verdict TableConversion::Read(InputFile& table) {
  if (step_ != Step::kStart) throw std::logic_error("table conversion steps called out of order");
  header_ = ReadTableHeader(table);
  // Version 4 is refused as unsupported and any other version but 3 as not a table; step_ stays
  // kStart, so every later step throws.
  if (header_.Version() == kVersionDbase4) return Verdict::kUnsupportedVersion;
  if (header_.Version() != kVersionDbase3) return Verdict::kNotATable;
  uint64_t data_offset = 0;
  // Also gives data_offset, where the records start, for the data area.
  if (!ReadFieldDescriptors(table, header_, &fields_, &data_offset)) return Verdict::kNotATable;
  area_.emplace(table, header_, data_offset);
  step_ = Step::kRead;
  return Verdict::kTable;
}

void TableConversion::WriteData(OutputFile& data) {
  Advance(Step::kRead, Step::kDataWritten);
  const RecordPlan plan(fields_, area_->RecordLength(), layout_, TextCodePage());
  // The buffer is never smaller than the widest field's encoded bytes, so any single field fits in
  // it.
  OutBuffer out(data, std::max(plan.MaxFieldBytes(), kOutBufferSize));
  uint8_t* records = nullptr;
  size_t count = 0;
  while (area_->NextChunk(&records, &count)) EncodeRecords(records, count, plan, out);
  out.Flush();
}

const char* TableConversion::Undeclarable() const {
  if (step_ == Step::kStart) throw std::logic_error("table conversion steps called out of order");
  // The packed layout is never refused here.
  if (layout_ == Layout::kPacked) return nullptr;
  const RecordPlan plan(fields_, header_.RecordLength(), layout_);
  if (plan.Columns() == 0) return msg::kNoColumns;
  if (plan.ImageBytes() > kMaxServerRecord) return msg::kRecordTooLong;
  return nullptr;
}

CodePage TableConversion::TextCodePage() const {
  if (forced_codepage_) return *forced_codepage_;
  // Windows programs that write Russian tables mark them with language driver
  // 0xC9; their text is Windows-1251 already and is copied as it is.
  return header_.LanguageDriver() == kLanguageDriverWin1251 ? CodePage::k1251 : CodePage::k866;
}

void TableConversion::ReleaseChunkBuffer() {
  Advance(Step::kDataWritten, Step::kReleased);
  area_->Release();
}

void TableConversion::WriteScript(OutputFile& script, const std::string& data_name) {
  Advance(Step::kReleased, Step::kScriptWritten);
  // The load layout builds the whole load as text and writes it in one call; the other layouts
  // write the table statement directly.
  if (layout_ == Layout::kLoad) {
    const std::string text = LoadScript(fields_, data_name, load_table_);
    script.WriteAll(text.data(), text.size());
  } else {
    WriteTableScript(script, fields_, data_name, layout_);
  }
}
