// Fuzz target: the whole conversion of one table held in memory, in every
// layout, through the same steps the tool runs on files.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "convert/convert.h"
#include "convert/report.h"
#include "declared_layout.h"
#include "firebird/memo_pieces.h"
#include "firebird/record_plan.h"
#include "memory_files.h"
#include "text/codepage_guess.h"

namespace {

// Keeps only the count of what is written: tables can legally produce far
// more data than they take.
class CountingOutput : public OutputFile {
 public:
  void WriteAll(const void*, size_t n) override { bytes += n; }
  uint64_t bytes = 0;
};

void Check(bool ok) {
  if (!ok) abort();
}

// `memo`: for a load of a table with memo fields, the input itself read as a
// memo file of that format too.
void ConvertOnce(const std::string& table, Layout layout, MemoFormat memo_format = MemoFormat::kDbt) {
  MemoryInput in(table);
  MemoryInput memo(table);
  auto read = OpenedTable::Open(in, {layout, std::nullopt, "T"});
  if (!std::holds_alternative<OpenedTable>(read)) return;
  OpenedTable& read_table = std::get<OpenedTable>(read);
  const FieldList fields = read_table.Fields();
  const RecordPlan& plan = read_table.Plan();
  // The code page guess reads the first records' text: any bytes at all.
  if (layout != Layout::kPacked) BetterCodePage(read_table.TextSample(1 << 14), read_table.TextCodePage());
  CountingOutput data, pieces;
  MemoryOutput script;
  const MemoFiles memos{memo, memo_format, pieces};
  const ConvertedTable converted = std::move(read_table).WriteData(data, 1, &memos);
  converted.WriteScript(script, "o'data.dat");
  Check(pieces.bytes % kPieceRecordBytes == 0);
  Check(converted.WroteMemoPieces() || pieces.bytes == 0);
  // The report of what was not carried, in all three forms: one JSON object,
  // lines only when something was not carried, a refusal exactly then too.
  const std::vector<std::string> lines = ReportLines(converted);
  const std::string json = ReportJson(converted, "t.dbf");
  Check(json.rfind("{\n", 0) == 0 && json.size() >= 3 && json.compare(json.size() - 2, 2, "}\n") == 0);
  const bool anything = !converted.NotRead().Empty() || converted.NotRead().Replaced() > 0 ||
                        (converted.RecordsPastCount() > 0 && !converted.PastCountConverted()) ||
                        converted.RecordsMissing() > 0;
  if (layout != Layout::kPacked) Check(lines.empty() == !(anything || converted.Deleted() > 0));
  Check(StrictRefusal(converted).has_value() == anything);

  Check(plan.RecordBytes() == 0 ? data.bytes == 0 : data.bytes % plan.RecordBytes() == 0);
  const std::string& text = script.bytes;
  if (layout == Layout::kLoad) {
    Check(text.rfind("SET AUTODDL OFF;\r\n", 0) == 0);
    Check(text.find("Create table \"T_EXT\"\r\nExternal File 'o''data.dat' (\r\n") != std::string::npos);
    // The pieces' staging table only with pieces; the drop of both at the end.
    Check((text.find("\"T_MEM\"\r\nExternal File") != std::string::npos) == converted.WroteMemoPieces());
    const std::string end = "    EXECUTE STATEMENT 'DROP TABLE \"T_MEM\"';\r\nEND^\r\nSET TERM ; ^\r\nCOMMIT;\r\n";
    Check(text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0);
  } else {
    Check(text.rfind("Create table et\r\nExternal File 'o''data.dat' (\r\n", 0) == 0);
    Check(text.size() >= 6 && text.compare(text.size() - 6, 6, "\r\n);\r\n") == 0);
  }
  // The script, read back on its own, declares records of exactly the size
  // written. Quotes (or the statement's own end, ");") in names would need a
  // real parser: such tables are left to the checks above.
  bool plain_names = true;
  for (const DbfField& f : fields)
    if (f.Name().find('"') != std::string::npos || f.Name().find(");") != std::string::npos) plain_names = false;
  if (plain_names) Check(Place(Declared(text, layout), layout).record_bytes == plan.RecordBytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string table(reinterpret_cast<const char*>(data), size);
  ConvertOnce(table, Layout::kPacked);
  ConvertOnce(table, Layout::kAligned);
  ConvertOnce(table, Layout::kLoad);
  ConvertOnce(table, Layout::kLoad, MemoFormat::kFpt);
  return 0;
}
