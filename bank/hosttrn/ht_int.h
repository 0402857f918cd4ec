// Inside of HOSTTRN, the host transaction server: the transaction kept
// between requests, the two code tables, the segment pieces (escapes,
// decoding, reply interpretation) and the handlers, for the server, the
// tests, fuzzers and benchmarks that call them in their own process.
#pragma once

#include <cstdint>
#include <string>

#include "veq/upf.h"

namespace hts {

// EBCDIC to workstation and workstation to EBCDIC.
extern const unsigned char kEbcToWs[256];
extern const unsigned char kWsToEbc[256];

// The transaction in progress (one per process).
struct state {
  std::string filest, filmen;   // message files
  int cod_trn = 0, ntr_trn = 0;
  bool traducir = true;
  bool first_chain = true;
  bool last = false;
  int segno = 0;
  int contrl = 0;
  bool tar_off = false;
  std::string header;           // received header (13 bytes once known)
  int last_dest = -1;           // last destination of the previous block walk
  std::string dump;             // the dump area, kept between dumps
};
state &st();
void reset();

// Workstation bytes to the host's form, escapes added.
std::string pack_bytes(const std::string &ws);
// Escapes undone (1F 1F, 1F FF).
std::string unescape(const std::string &wire);
// Decodes one received segment by the transaction state (TRADUCIR).
std::string decode(const std::string &wire);
// The segment handling of a decoded segment; snd_trn the sent text.
void rec_hand(const std::string &seg, const std::string &snd_trn);
// The reply interpretation of a segment's data (after the prefix).
void rpta000(const std::string &data, const std::string &msg_type);
// Amount editing: sign position, digits; 16 characters (more when the
// amount has more than 12 digits).
std::string fmtimp(const std::string &text);
// Packed decimal of 8 bytes: 15 digits and a sign nibble, two decimals.
std::string packed_amount(const unsigned char *p);
// A message text of FILEST (main key "FILEST") or FILMEN.
std::string message(bool filest, int number);
// Trace dump at level 5; ebcdic shows the characters through the table.
void dump_buf(const char *label, const std::string &data, bool ebcdic);

int16_t hosttrn_init(int argc, char **argv, int pargc, char **pargv);
int16_t hosttrn_format(int argc, char **argv, int pargc, char **pargv);
int16_t hosttrn_unformat(int argc, char **argv, int pargc, char **pargv);

}  // namespace hts
