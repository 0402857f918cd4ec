// The command stack: a command's parameters in push order, then its results
// behind them; and the command's memory, released wholesale before the next
// command. Sizes are 16-bit quantities: a pushed text has at most 32,731
// characters and a piece of memory at most 32,755 bytes. A longer one is
// refused with communication error 121, sub-code 1021, never cut.
#include <cstring>
#include <new>

#include "dd.h"

void ddst_free() {
  dd_context &c = dd_ctx();
  c.st_mem.clear();
  c.st_mem_size.clear();
}

void ddst_init() {
  dd_context &c = dd_ctx();
  c.st_nodes.clear();
  c.st_param = 0;
  c.st_read = 0;
  c.st_result_start = -1;
}

void *ddst_malloc(std::size_t size) {
  dd_context &c = dd_ctx();
  if (size > DD_ST_PIECE_MAX) {
    ddcommerror(DD_C1_TOO_LONG, DD_C2_TOO_LONG);
    return nullptr;
  }
  char *p = new (std::nothrow) char[size + 1];
  if (!p) throw dd_out_of_memory{};
  std::memset(p, 0, size + 1);
  c.st_mem.emplace_back(p);
  c.st_mem_size.push_back(size);
  return p;
}

void *ddst_realloc(void *piece, std::size_t size) {
  dd_context &c = dd_ctx();
  std::size_t old = 0;
  for (std::size_t i = 0; i < c.st_mem.size(); ++i)
    if (c.st_mem[i].get() == piece) old = c.st_mem_size[i];
  void *n = ddst_malloc(size);
  if (n && piece) std::memcpy(n, piece, old < size ? old : size);
  return n;
}

void ddst_push(const std::string &text) {
  dd_context &c = dd_ctx();
  if (text.size() > DD_ST_TEXT_MAX) {
    ddcommerror(DD_C1_TOO_LONG, DD_C2_TOO_LONG);
    return;
  }
  if (c.st_nodes.size() >= 0x7fff) {
    ddcommerror(DD_C1_TOO_LONG, DD_C2_TOO_LONG);
    return;
  }
  c.st_nodes.push_back(ddst_node{text});
  // The parameters of the command also go to the transaction log as words
  // of the command line.
  if (c.st_result_start < 0) ddos_write_log(1, text.c_str());
}

void ddst_push(const char *text) { ddst_push(std::string(text ? text : "")); }

void ddst_push_int(int number) { ddst_push(std::to_string(static_cast<int16_t>(number))); }

void ddst_push3(const char *a, const char *b, const char *c) {
  for (const char *t : {a, b, c}) {
    if (dd_ctx().e.err) return;
    ddst_push(t);
  }
}

void ddst_mreturn() {
  dd_context &c = dd_ctx();
  c.st_result_start = static_cast<int32_t>(c.st_nodes.size());
  c.st_read = c.st_nodes.size();
}

const char *ddst_get() {
  dd_context &c = dd_ctx();
  const std::size_t end = c.st_result_start < 0 ? c.st_nodes.size() : static_cast<std::size_t>(c.st_result_start);
  if (c.st_param >= end) return nullptr;
  return c.st_nodes[c.st_param++].text.c_str();
}

const char *ddst_get_result() {
  dd_context &c = dd_ctx();
  if (c.st_result_start < 0 || c.st_read >= c.st_nodes.size()) return nullptr;
  return c.st_nodes[c.st_read++].text.c_str();
}

const char *ddst_join() {
  dd_context &c = dd_ctx();
  std::string all;
  if (c.st_result_start >= 0)
    for (std::size_t i = c.st_read; i < c.st_nodes.size(); ++i) all += c.st_nodes[i].text;
  // The results it was made of count as taken; the joined text is a node of
  // its own (appended, so that texts handed out earlier stay valid).
  c.st_nodes.push_back(ddst_node{all});
  c.st_read = c.st_nodes.size();
  return c.st_nodes.back().text.c_str();
}
