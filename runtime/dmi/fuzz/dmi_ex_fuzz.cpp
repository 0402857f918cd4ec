// Fuzz target: the external-program step's builders with texts as a model
// may hold them: the redirection text, the environment text and the
// parameters of another runtime (the input's three parts, split at NUL
// bytes). Each result must stay within what the texts hold.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "veq/dmi_ex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) parts.emplace_back();
    else parts.back().push_back(static_cast<char>(data[i]));
  }
  parts.resize(std::max<size_t>(parts.size(), 3));
  const std::string &re = parts[0], &ev = parts[1];
  for (const dmi::ExRedir &r : dmi::exRedirections(re)) {
    if (r.file.empty() || r.file.size() > re.size() || (r.fd != 0 && r.fd != 1 && r.fd != 2)) std::abort();
  }
  const std::vector<std::string> own{"PATH=/bin", "VEQ_MODE=x", "NOEQ"};
  const auto env = dmi::exEnvironment(size % 2 == 0, ev, own);
  if (env.size() < 2 || env.size() > 2 + ev.size() + own.size()) std::abort();
  std::vector<std::string> params(parts.begin() + 2, parts.end());
  std::vector<std::string> argv;
  const auto words = dmi::exWords(params);
  for (const std::string &w : words)
    if (w.empty() || w.find(' ') != std::string::npos) std::abort();
  dmi::exRuntimeArgs(words, &argv);
  if (argv.size() < 5 || argv.back() != "-end") std::abort();
  return 0;
}
