// Times the code page guess on samples of the size a run reads (64 KB):
// text that reads well in the page in use (one page scored), text in another
// of the pages users meet most (the first round), and random bytes, which no
// page reads well (both rounds). Prints milliseconds a guess, the median of
// RUNS (default 50) guesses each.
//
// Usage: build/guess_time [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "text/codepage.h"
#include "text/codepage_guess.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const std::string words =
      Cp866FromUtf8("Иванов Петр Сергеевич, г. Москва, ул. Садовая, д. 12, кв. 45; Сидорова Анна Ивановна ");
  std::string cp866;
  while (cp866.size() < (size_t{64} << 10)) cp866 += words;
  cp866.resize(size_t{64} << 10);
  std::string win1251 = cp866;
  TranslateCp866ToWin1251(reinterpret_cast<uint8_t*>(&win1251[0]), win1251.size());
  std::string noise(cp866.size(), '\0');
  std::mt19937 rng(3);
  for (char& c : noise) c = static_cast<char>(rng());
  const struct {
    const char* name;
    const std::string* sample;
  } cases[] = {{"866 text read as 866", &cp866}, {"1251 text read as 866", &win1251}, {"random bytes read as 866", &noise}};
  for (const auto& c : cases) {
    std::vector<double> ms;
    bool named = false;
    for (int i = 0; i < runs; ++i) {
      const auto start = std::chrono::steady_clock::now();
      named = BetterCodePage(*c.sample, CodePage::k866).has_value();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("| %s | %.2f | %s |\n", c.name, ms[ms.size() / 2], named ? "yes" : "no");
  }
  return 0;
}
