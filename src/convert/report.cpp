#include "convert/report.h"

#include <cstdio>

#include "base/messages.h"
#include "base/trim.h"
#include "text/codepage.h"
#include "text/utf8.h"

namespace {

// A column of the report: its name and field, and what stands instead of a
// value that could not be read.
struct ColumnInfo {
  std::string name;  // UTF-8
  const DbfField* field;
  const char* instead;
};

std::vector<ColumnInfo> ColumnsOf(const ConvertedTable& t) {
  std::vector<ColumnInfo> out;
  const TableSchema& schema = t.Schema();
  for (const SchemaColumn& column : schema.Columns()) {
    if (column.field == kNoField) continue;
    const char* instead = schema.TableLayout() == Layout::kLoad       ? "NULL"
                          : column.type.kind == ColumnKind::kTimestamp ? msg::Text(msg::kReportEmptyString)
                                                                       : "-1";
    out.push_back({Utf8FromCp866(column.name), &schema.FieldOf(column), instead});
  }
  return out;
}

// Bytes in hex, two capital digits a byte.
std::string Hex(const std::string& bytes) {
  std::string out;
  char digits[3];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", c);
    out += digits;
  }
  return out;
}

// A value as the report shows it: the text (the encoder had it in the data
// file's code page, `page`) or, for a binary field, its bytes in hex.
std::string Shown(const DbfField& field, const std::string& bytes, CodePage page, bool* hex) {
  *hex = !IsText(field);
  if (*hex) return Hex(bytes);
  if (page == CodePage::k1251) {
    std::string cp866;
    Cp866FromWin1251(bytes, &cp866);
    return Utf8FromCp866(cp866);
  }
  std::string utf8;
  if (Utf8FromCodePage(page, bytes, &utf8)) return utf8;
  std::string shown = bytes;  // a byte that is no character: '?'
  for (char& c : shown)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return shown;
}

// The length of the well-formed UTF-8 character at `at`, 0 when the byte
// there starts none.
size_t CharacterAt(const std::string& text, size_t at) {
  uint32_t cp = 0;
  return Utf8DecodeStrict(reinterpret_cast<const uint8_t*>(text.data()) + at, text.size() - at, &cp);
}

bool WellFormed(const std::string& text) {
  for (size_t at = 0, len = 0; at < text.size(); at += len)
    if ((len = CharacterAt(text, at)) == 0) return false;
  return true;
}

// A JSON string of UTF-8 text; a byte that is not part of well-formed UTF-8
// (overlong forms and surrogates included) is written as \uFFFD, so that
// every string in the file is UTF-8 a reader can decode.
std::string Json(const std::string& utf8) {
  std::string out = "\"";
  for (size_t at = 0, len = 0; at < utf8.size(); at += len) {
    len = CharacterAt(utf8, at);
    const unsigned char c = static_cast<unsigned char>(utf8[at]);
    if (len == 0) {
      out += "\\uFFFD";
      len = 1;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
      out += escaped;
    } else {
      out.append(utf8, at, len);
    }
  }
  return out + "\"";
}

}  // namespace

std::vector<std::string> ReportLines(const ConvertedTable& t) {
  std::vector<std::string> lines;
  const std::string missing = msg::Text(msg::kReportMissing) + std::to_string(t.RecordsMissing());
  if (t.TableLayout() == Layout::kPacked) {
    if (t.RecordsMissing() > 0) lines = {msg::Text(msg::kReportTitle), missing};
    return lines;
  }
  const std::vector<ColumnInfo> columns = ColumnsOf(t);
  const std::vector<NotRead> kept = t.NotRead().Kept();
  for (const auto& [column, count] : t.NotRead().Counts()) {
    const ColumnInfo& c = columns[column];
    std::string line = msg::Text(msg::kReportColumn) + c.name + msg::Text(msg::kReportNotRead) + std::to_string(count) +
                       msg::Text(msg::kReportInstead) + c.instead + msg::Text(msg::kReportRecords);
    size_t shown = 0;
    for (const NotRead& v : kept) {
      if (v.column != column || shown == CarryLog::kFirstFew) continue;
      bool hex = false;
      const std::string value = Shown(*c.field, IsText(*c.field) ? Trim(v.bytes) : v.bytes, t.Schema().Text().staging, &hex);
      line += (shown++ ? ", " : "") + std::to_string(v.record) + (hex ? " 0x" + value : " \"" + value + "\"");
    }
    if (count > shown) line += ", ...";
    lines.push_back(line);
  }
  if (t.RecordsMissing() > 0) lines.push_back(missing);
  if (t.RecordsPastCount() > 0 && !t.PastCountConverted())
    lines.push_back(msg::Text(msg::kReportPastCount) + std::to_string(t.RecordsPastCount()) +
                    msg::Text(msg::kReportPastCountLeft) + msg::Text(msg::kPastCountOption));
  if (t.Deleted() > 0)
    lines.push_back(msg::Text(msg::kReportDeleted) + std::to_string(t.Deleted()));
  if (t.NotRead().Replaced() > 0)
    lines.push_back(msg::Text(msg::kReportReplaced) + std::to_string(t.NotRead().Replaced()));
  if (!lines.empty()) lines.insert(lines.begin(), msg::Text(msg::kReportTitle));
  return lines;
}

std::string ReportJson(const ConvertedTable& t, const std::string& table_name) {
  const std::vector<ColumnInfo> columns = ColumnsOf(t);
  std::string json = "{\n  \"table\": " + Json(table_name) + ",\n";
  // A name that is not UTF-8 (a POSIX name in another code page's bytes): its
  // bytes as they are, beside the name the reader can decode.
  if (!WellFormed(table_name)) json += "  \"table_bytes_hex\": \"" + Hex(table_name) + "\",\n";
  json += std::string("  \"layout\": ") +
          (t.TableLayout() == Layout::kLoad ? "\"load\"" : t.TableLayout() == Layout::kAligned ? "\"aligned\"" : "\"packed\"") +
          ",\n";
  json += "  \"records\": " + std::to_string(t.Records()) + ",\n";
  json += "  \"records_past_count\": " + std::to_string(t.RecordsPastCount()) + ",\n";
  json += std::string("  \"records_past_count_converted\": ") + (t.PastCountConverted() ? "true" : "false") + ",\n";
  // The field is there only for a table cut short, where it is not 0.
  if (t.RecordsMissing() > 0) json += "  \"records_missing\": " + std::to_string(t.RecordsMissing()) + ",\n";
  json += "  \"deleted_records_left_out\": " + std::to_string(t.Deleted()) + ",\n";
  json += "  \"characters_replaced\": " + std::to_string(t.NotRead().Replaced()) + ",\n";
  json += "  \"columns_not_read\": [";
  bool first = true;
  for (const auto& [column, count] : t.NotRead().Counts()) {
    const ColumnInfo& c = columns[column];
    json += std::string(first ? "\n" : ",\n") + "    {\"column\": " + Json(c.name) + ", \"type\": " +
            Json(std::string(1, static_cast<char>(c.field->Type()))) + ", \"not_read\": " + std::to_string(count) +
            ", \"instead\": " + Json(c.instead) + "}";
    first = false;
  }
  json += first ? "],\n" : "\n  ],\n";
  json += "  \"values_not_read\": [";
  first = true;
  for (const NotRead& v : t.NotRead().Kept()) {
    bool hex = false;
    const std::string value = Shown(*columns[v.column].field, v.bytes, t.Schema().Text().staging, &hex);
    json += std::string(first ? "\n" : ",\n") + "    {\"record\": " + std::to_string(v.record) + ", \"column\": " +
            Json(columns[v.column].name) + ", " + (hex ? "\"hex\": " : "\"text\": ") + Json(value) + "}";
    first = false;
  }
  json += first ? "]\n}\n" : "\n  ]\n}\n";
  return json;
}

std::optional<std::string> StrictRefusal(const ConvertedTable& t) {
  const std::vector<NotRead> kept = t.NotRead().Kept();
  if (!kept.empty()) {
    const NotRead& v = kept.front();
    const ColumnInfo c = ColumnsOf(t)[v.column];
    bool hex = false;
    const std::string value = Shown(*c.field, IsText(*c.field) ? Trim(v.bytes) : v.bytes, t.Schema().Text().staging, &hex);
    return msg::Text(msg::kStrictValue) + std::to_string(v.record) + msg::Text(msg::kStrictField) + c.name + ": " +
           (hex ? "0x" + value : "\"" + value + "\"");
  }
  if (t.RecordsMissing() > 0) return msg::Text(msg::kStrictMissing) + std::to_string(t.RecordsMissing());
  if (t.RecordsPastCount() > 0 && !t.PastCountConverted())
    return msg::Text(msg::kStrictPastCount) + std::to_string(t.RecordsPastCount()) + msg::Text(msg::kPastCountOption);
  if (t.NotRead().Replaced() > 0) return msg::Text(msg::kStrictReplaced) + std::to_string(t.NotRead().Replaced());
  return std::nullopt;
}
