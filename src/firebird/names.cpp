#include "firebird/names.h"

#include <set>

#include "base/trim.h"
#include "firebird/limits.h"
#include "firebird/sql.h"

namespace {

// A load's external table: the permanent table's name and this suffix, so
// the name has at most 27 characters. The memo pieces' table's suffix is as
// long.
constexpr char kExternalSuffix[] = "_EXT";
constexpr char kPiecesSuffix[] = "_MEM";
constexpr size_t kMaxLoadTableName = kMaxServerName - (sizeof kExternalSuffix - 1);

// A field's name in code page 866; false when the table's code page has a
// character there that code page 866 lacks.
bool NameIn866(const std::string& name, CodePage source, std::string* out) {
  if (source == CodePage::k866) {
    *out = name;
    return true;
  }
  if (source == CodePage::k1251) return Cp866FromWin1251(name, out);
  // Through Unicode: a name code page 866 cannot write is FIELD_n.
  std::string utf8;
  const bool written = Utf8FromCodePage(source, name, &utf8) && Cp866FromUtf8Strictly(utf8, out);
  if (!written) *out = Cp866FromUtf8(utf8);
  return written;
}

// The server refuses two columns of one name: the second and later get the
// first suffix _2, _3, ... that no other column has (FIELD_n's, should the
// name with a suffix be too long).
template <class Fits>
void MakeUnique(std::vector<std::string>& names, const std::vector<size_t>& positions, Fits fits) {
  std::set<std::string> taken(names.begin(), names.end());
  std::set<std::string> seen;
  for (size_t k = 0; k < names.size(); ++k) {
    std::string& name = names[k];
    if (seen.insert(name).second) continue;
    std::string base = name;
    std::string renamed;
    for (int n = 2;; ++n) {
      renamed = base + "_" + std::to_string(n);
      if (!fits(renamed)) {
        base = "FIELD_" + std::to_string(positions[k] + 1);
        renamed = base;
      }
      if (taken.count(renamed) == 0) break;
    }
    taken.insert(renamed);
    seen.insert(renamed);
    name = renamed;
  }
}

}  // namespace

std::vector<std::string> ColumnNames(const FieldList& fields, const std::vector<size_t>& stored, Layout layout,
                                     CodePage source) {
  // The server reads the script in code page 866 and keeps names of at most
  // 31 bytes in UTF-8; a layout for it names a column it could not take by
  // its field's position, FIELD_n.
  const bool server = layout != Layout::kPacked;
  auto fits = [&](const std::string& name) { return !server || (!name.empty() && Utf8Size(name) <= kMaxServerName); };
  std::vector<std::string> names;
  for (size_t i : stored) {
    std::string name;
    const bool written = NameIn866(Trim(fields[i].Name()), source, &name);
    if (!fits(name) || (server && !written)) name = "FIELD_" + std::to_string(i + 1);
    names.push_back(name);
  }
  MakeUnique(names, stored, fits);
  return names;
}

bool IsLoadTableName(const std::string& name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.empty() || name.size() > kMaxLoadTableName || !letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') return false;
  return true;
}

LoadTableNames LoadNamesOf(const std::string& name) {
  const std::string upper = StoredName(name);
  return {upper, upper + kExternalSuffix, upper + kPiecesSuffix};
}
