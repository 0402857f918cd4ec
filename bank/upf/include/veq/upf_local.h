// Replies of the bank server framework outside a server request: the
// framework packs reply items through a sink, by default the reply of the
// current request of the server runtime. A program that runs handlers or
// the host-message engine in its own process (tests, fuzzers, benchmarks)
// installs a memory_reply instead and reads the items from it.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veq::upf {

class reply_sink {
 public:
  virtual ~reply_sink() = default;
  // Appends a text item to the result buffer ("retd", "stat" or a name):
  // 0, 51 no room, 97 the reply is gone.
  virtual int pack(const char *buffer, const char *item, const char *value) = 0;
  // The value of the first item of that name, writable in place (kind 0
  // "retd", 256 "stat", 512 the named buffer); null when missing.
  virtual char *find(int kind, const char *item, const char *buffer) = 0;
};

// Installs a sink (null: the server runtime's reply again).
void set_reply_sink(reply_sink *sink);

// A reply kept in memory: buffers in the order they were first written,
// items in the order they were packed.
class memory_reply final : public reply_sink {
 public:
  struct item {
    std::string name, value;
  };
  struct buffer {
    std::string name;
    std::deque<item> items;
  };

  // Room for names and values of all items together, in bytes; a pack
  // beyond it answers 51 (a reply message has a limited size too).
  std::size_t room = static_cast<std::size_t>(-1);

  int pack(const char *buffer, const char *item, const char *value) override;
  char *find(int kind, const char *item, const char *buffer) override;

  // The first value of an item, none when missing.
  std::optional<std::string> get(const std::string &buffer, const std::string &item) const;
  // "name=value" for every item of a buffer.
  std::vector<std::string> list(const std::string &buffer) const;
  void clear();

 private:
  std::deque<buffer> buffers_;
  std::size_t used_ = 0;
  const buffer *lookup(const std::string &name) const;
};

}  // namespace veq::upf
