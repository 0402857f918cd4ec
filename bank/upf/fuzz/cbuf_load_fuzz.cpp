// Fuzz target: the attributes and the properties file of the send-buffer
// composition as any bytes (the input is the attributes text, a 0x00 byte,
// then the properties text), loaded by "compbuf_init"; when they load,
// every key of the attributes text is composed for three types, internal
// and external, from fields named as the properties text names them.
#include "upf_fuzz.h"

upf_service upf_services[] = {
    {"", "compbuf_init", compbuf_init},
    {"", "compbuf", compbuf},
    {nullptr, nullptr, nullptr},
};
const char *ups_version(void) { return "fuzz"; }

namespace {

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  upffuzz::start();
  std::string attrs, props;
  if (!upffuzz::split(data, size, attrs, props)) return 0;
  if (upffuzz::call({"compbuf_init", upffuzz::file(0, attrs), upffuzz::file(1, props)}) != 0) return 0;
  static const char *values[] = {"-1.5", "12/05", "", "  ", "a&b-c", "+007", "1234567890123456789"};
  upflocal::Items fields;
  int k = 0;
  for (const std::string &l : lines(props)) {
    std::string name = l.size() >= 6 ? l.substr(2, 4) : "";
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (!name.empty()) fields.push_back({name, values[k++ % 7]});
  }
  const std::string input = upflocal::image(fields);
  for (const std::string &l : lines(attrs)) {
    if (l.size() < 10) continue;
    const std::string key = l.substr(4, 6);
    for (const char *type : {"1", "2", "9"}) {
      upffuzz::call({"compbuf", key, type, input});
      upffuzz::call({"compbuf", key, type, input, "ext"});
    }
  }
  return 0;
}
