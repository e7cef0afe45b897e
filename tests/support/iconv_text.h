// Text in another code page by the system's converter (glibc's iconv): an
// independent conversion for the tests to build fixtures with and check
// against.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>

// `text` from code page `from` in code page `to` (iconv's names: "CP866",
// "UTF-8", "KOI8-R"...), or nullopt when iconv cannot convert it all.
inline std::optional<std::string> Iconv(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = text, out(text.size() * 4 + 4, '\0');
  char* pin = &in[0];
  char* pout = &out[0];
  size_t nin = in.size(), nout = out.size();
  const bool ok = iconv(cd, &pin, &nin, &pout, &nout) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - nout);
  return out;
}
