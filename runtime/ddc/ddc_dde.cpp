// The DDE client's least form (veq/ddc_dde.h): arguments checked, calls
// recorded, no partner.
#include "veq/ddc_dde.h"

#include <cstdio>
#include <string>

namespace {

std::string g_calls;

bool given(const char *t) { return t != nullptr && t[0] != '\0'; }
std::string text(const char *t) { return t != nullptr ? t : "(null)"; }

void record(const char *op, std::initializer_list<std::string> args) {
  g_calls += op;
  char sep = ' ';
  for (const std::string &a : args) {
    g_calls += sep;
    g_calls += a;
    sep = '|';
  }
  g_calls += '\n';
}

// Every operation after initiate: a channel that no initiate gave out.
int onChannel(const char *channel) { return given(channel) ? 2 : 4; }

}  // namespace

extern "C" {

int ddc_initiate(const char *application, const char *topic, char *channel) {
  record("initiate", {text(application), text(topic)});
  if (!given(application) || !given(topic) || channel == nullptr) return 4;
  return -2;
}

int ddc_request(const char *channel, const char *item, const char *target) {
  record("request", {text(channel), text(item), text(target)});
  if (!given(item) || !given(target)) return 4;
  return onChannel(channel);
}

int ddc_request_struct(const char *channel, const char *item, DDC_LOOKUP lookup, const char *structName,
                       const char *bufName, TLV_ADM *, TLV_ADM *, TLV_ADM *) {
  record("request_struct", {text(channel), text(item), text(structName), text(bufName)});
  if (!given(item) || !given(structName) || lookup == nullptr) return 4;
  return onChannel(channel);
}

int ddc_poke(const char *channel, const char *item, const char *value) {
  record("poke", {text(channel), text(item), text(value)});
  if (!given(item) || value == nullptr) return 4;
  return onChannel(channel);
}

int ddc_poke_struct(const char *channel, const char *item, const void *memory, size_t size) {
  std::string hex;
  const auto *p = static_cast<const unsigned char *>(memory);
  for (size_t i = 0; p != nullptr && i < size; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", p[i]);
    hex += b;
  }
  record("poke_struct", {text(channel), text(item), std::to_string(size), hex});
  if (!given(item) || memory == nullptr || size == 0) return 4;
  return onChannel(channel);
}

int ddc_execute(const char *channel, const char *command) {
  record("execute", {text(channel), text(command)});
  if (!given(command)) return 4;
  return onChannel(channel);
}

int ddc_advise(const char *channel, const char *item, const char *target, const char *subroutine) {
  record("advise", {text(channel), text(item), text(target), text(subroutine)});
  if (!given(item) || (!given(target) && !given(subroutine))) return 4;
  return onChannel(channel);
}

int ddc_advise_struct(const char *channel, const char *item, DDC_LOOKUP lookup, const char *structName,
                      const char *bufName, const char *subroutine) {
  record("advise_struct", {text(channel), text(item), text(structName), text(bufName), text(subroutine)});
  if (!given(item) || !given(structName) || lookup == nullptr) return 4;
  return onChannel(channel);
}

int ddc_unadvise(const char *channel, const char *item) {
  record("unadvise", {text(channel), text(item)});
  if (!given(item)) return 4;
  return onChannel(channel);
}

int ddc_trm(const char *channel) {
  record("terminate", {text(channel)});
  return onChannel(channel);
}

void ddc_exit(void) { record("exit", {}); }

const char *ddc_calls(void) { return g_calls.c_str(); }

void ddc_calls_clear(void) { g_calls.clear(); }

}  // extern "C"
