// Pipes of other hosts: the node table, the shared secret, and the
// handshake between a client and the pipe gateway (veqpiped) of a host.
//
// A node-form pipe name, "\node\N\rest" or "\\N\PIPE\rest", names the pipe
// "\PIPE\rest" on host N. pipe_open (pipe.h) reaches it through the gateway
// of N: a TCP connection to the address the node table gives for N, a
// challenge and response that proves on both sides that the peer knows the
// shared secret (the secret itself never travels), and then the same framed
// messages as on a local pipe. Everything is off unless configured.
//
// Settings:
//   VEQ_PIPED_NODES        the node table: entries "NAME=host:port" separated
//                          by ',', ';' or blanks; an IPv6 host is written
//                          "[::1]"; names are compared without case.
//   VEQ_PIPED_SECRET_FILE  a file holding the shared secret (trailing line
//                          ends dropped); refused when group or others may
//                          read it. Takes precedence over:
//   VEQ_PIPED_SECRET       the shared secret itself.
//   A secret has at least 16 bytes.
//   VEQ_PIPED_LISTEN       (veqpiped only) "host:port" to listen on.
//
// Bytes on the TCP connection (numbers big-endian):
//   hello, gateway to client, 40 bytes:
//     0 "VEQG"  4 version 1  5..7 zero  8..39 gateway nonce Ng (random)
//   request, client to gateway, 76 + L bytes:
//     0 "VEQG"  4 version 1  5 zero  6 L (16 bits, 1..255)
//     8 busy wait in ms (32 bits; 0xffffffff waits without limit)
//     12..43 client nonce Nc (random)  44..75 client proof Pc
//     76 the pipe name on that host, L bytes ("rest" of the node form)
//   answer, gateway to client, 36 bytes:
//     0 status (0 connected, 1 no such pipe, 2 busy, 3 refused, 4 bad name,
//       5 other failure)  1..3 zero  4..35 gateway proof Pg (zero when the
//       client's proof was wrong)
//   Pc = HMAC-SHA256(secret, "VEQG client" 0x00 Ng Nc wait L name)
//   Pg = HMAC-SHA256(secret, "VEQG gateway" 0x00 Ng Nc status name)
//   After status 0 both directions carry pipe messages: a 4-byte length and
//   that many bytes, exactly as on a local pipe (pipe.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "veq/kernel/base.h"

namespace veq::kernel {

// SHA-256 of n bytes, and HMAC-SHA256 (RFC 2104) with it.
VEQ_API void sha256(const void *data, std::size_t n, uint8_t out[32]);
VEQ_API void hmac_sha256(std::string_view key, const void *data, std::size_t n,
                         uint8_t out[32]);

// Splits a node-form name into its node and the pipe's name on that node
// ("\node\N\a\b" and "\\N\PIPE\a\b" both give N and "a\b"). invalid when the
// name is node-form but malformed (no '\' after the node, an empty node or
// rest, characters other than letters, digits, '.', '_', '-' in the node, a
// node over 63 or a rest over 255 characters); not_found when it is not a
// node-form name at all.
VEQ_API err pipe_node_split(std::string_view name, std::string &node, std::string &rest);

// The address of `node` in VEQ_PIPED_NODES: unreachable when the node is not
// in the table, invalid when its entry is malformed.
VEQ_API err pipe_node_address(std::string_view node, std::string &host, uint16_t &port);

// The shared secret from the settings; unreachable when none is set,
// denied when the file may be read by others, invalid when too short.
VEQ_API err pipe_gateway_secret(std::string &secret);

// The gateway's side of the handshake on a connected socket `fd`, bounded
// by `timeout` of real time.
struct gateway_request {
  std::string pipe;  // the local name: "\PIPE\" + rest
  nanos busy_wait = forever;
  uint8_t ng[32] = {};
  uint8_t nc[32] = {};
  std::string rest;
};
// Sends the hello and reads the request. ok: the client proved the secret.
// denied: wrong proof (the refusal is answered already). invalid: not a
// request (garbage or a bad name length). closed or timeout.
VEQ_API err gateway_accept(int fd, std::string_view secret, gateway_request &req,
                           nanos timeout);
// Answers an accepted request with the outcome of opening the local pipe.
VEQ_API err gateway_answer(int fd, std::string_view secret, const gateway_request &req,
                           err result);

}  // namespace veq::kernel
