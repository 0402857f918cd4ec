// Host simulator for the tests (the host links do not exist here): the
// host's answer to a formatted message, as the reference buffer that
// desformatea reads. The fixture reply (a function of the message) is cut
// into response segments of a chosen size; inside a segment each '*' goes
// as the pair 0x1F '*' (which the unformatter turns back into '*'), except
// the segment's last character, and each segment is filled up to its size
// with 0x1F pairs (and a lone 0x1F when one byte is left), which the
// unformatter drops at the end of a response.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

using Items = std::vector<std::pair<std::string, std::string>>;

// Raw response segments of `size` bytes (size >= 2) carrying the reply.
inline std::vector<std::string> segments(const std::string &reply, std::size_t size) {
  std::vector<std::string> out;
  std::size_t i = 0;
  do {
    std::string raw;
    bool lastPair = false;
    while (i < reply.size()) {
      const bool star = reply[i] == '*';
      if (raw.size() + (star ? 2 : 1) > size) {
        if (star && raw.size() < size) {  // room for the '*' as itself only
          raw += '*';
          lastPair = false;
          ++i;
        }
        break;
      }
      raw += star ? std::string("\x1F*") : std::string(1, reply[i]);
      lastPair = star;
      ++i;
    }
    if (lastPair) raw.erase(raw.size() - 2, 1);  // a segment's last '*' goes as itself
    while (raw.size() + 2 <= size) raw += "\x1F\x1F";
    if (raw.size() < size) raw += '\x1F';
    out.push_back(raw);
  } while (i < reply.size());
  return out;
}

// The reference buffer's items for the host's answer to `message`.
inline Items answer(const std::string &message, const std::function<std::string(const std::string &)> &fixture,
                    std::size_t size) {
  const auto segs = segments(fixture(message), size);
  Items items = {{"nr_of_segm", std::to_string(segs.size())}};
  for (std::size_t k = 0; k < segs.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    items.emplace_back("len_rsp_" + n, std::to_string(segs[k].size()));
    items.emplace_back("type_rsp_" + n, "RSP");
    items.emplace_back("response_" + n, segs[k]);
  }
  return items;
}

}  // namespace hostsim
