#include "convert/code_page_warnings.h"

#include "base/messages.h"
#include "text/codepage_guess.h"

namespace {

// The bytes of text the code page guess reads, from the first records: enough
// to tell, little enough to cost nothing next to the conversion.
constexpr size_t kTextSample = size_t{64} << 10;

// A code page as the lines name it: its own title, or "code page N".
std::string TitleOf(CodePage page) {
  const CodePageInfo& info = InfoOf(page);
  return info.title != nullptr ? info.title : std::string(msg::Text(msg::kCodePageTitle)) + info.name;
}

// The byte as 0x69.
std::string HexByte(uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

}  // namespace

CodePageWarnings CheckCodePage(const OpenedTable& table, Layout layout, bool given) {
  CodePageWarnings out;
  if (layout == Layout::kPacked) return out;
  const CodePage text = table.TextCodePage();
  const uint8_t driver = table.LanguageDriver();
  if (!given && driver != 0 && !CodePageOfDriver(driver)) out.unknown_driver = driver;
  const CodePageGuess guess = GuessCodePage(table.TextSample(kTextSample), text);
  if (guess.better || guess.reads_badly) out.doubt = CodePageDoubt{text, guess.better};
  return out;
}

std::vector<std::string> CodePageWarnings::Lines() const {
  std::vector<std::string> lines;
  if (unknown_driver) {
    lines.push_back(msg::Text(msg::kUnknownDriverStart) + HexByte(*unknown_driver) +
                    msg::Text(msg::kUnknownDriverEnd));
  }
  if (doubt && doubt->better) {
    const CodePage better = *doubt->better;
    lines.push_back(msg::Text(msg::kGuessStart) + TitleOf(better) + msg::Text(msg::kGuessMiddle) +
                    TitleOf(doubt->in_use) + msg::Text(msg::kGuessOption) + InfoOf(better).name);
  } else if (doubt) {
    lines.push_back(msg::Text(msg::kBadTextStart) + TitleOf(doubt->in_use) + msg::Text(msg::kBadTextEnd));
  }
  return lines;
}
