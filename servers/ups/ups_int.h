// Inside of the server runtime: the request record, the runtime state and
// the globals of the current client and of the server.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "veq/dih.h"
#include "veq/osd.h"
#include "veq/tlv.h"
#include "veq/ups.h"

namespace veq::ups {

// The request record: the control block of one request and its reply, with
// the fields of the server client's UPI_PB as the server keeps them.
struct UPS_RQPB {
  uint16_t fu;
  uint16_t rc;
  uint16_t ui;
  uint16_t gi;
  uint32_t pi;
  char sn[15];
  char nd[31];
  int16_t sr;
  uint8_t lg;
  uint32_t op;
  char tn[21];
  char cd[121];
  int32_t rt;
  uint32_t ut;
  uint32_t st;
  char us[31];
  char gr[31];
  char do_[31];
};

// The runtime state of the process.
struct kozucur {
  UPS_RQPB pb{};                   // request being served
  DIH_CB *cb = nullptr;          // the server's pipe
  // Parameter vector (null-terminated) and what was made for the request.
  uint32_t parCursor = 0;
  uint32_t parCount = 0;
  std::vector<char *> parv;
  std::vector<std::unique_ptr<char[]>> allocs;
  std::vector<std::unique_ptr<std::vector<char *>>> vectors;
  bool replied = false;
  bool timing = false;
  std::string logFile;           // TAM_LOGFILE, empty when unset
  std::string logOn;             // TAM_LOGON, empty when unset
  bool logging = false;          // both were set at start
  // Open result level (veq_pack).
  uint16_t resTag = 0;
  std::string resName;
  TLV_ADM *resLevel = nullptr;
  TLV_ADM *resSub = nullptr;
  OSD_SIGNAL *sig = nullptr;
  std::string prog;              // argv[0]
  int pargc = 0;
  char **pargv = nullptr;
};

// Current client (set per request).
struct client_globals {
  uint32_t uid = 0;
  uint32_t gid = 0;
  int32_t pid = 0;
  char ndname[31] = "";
  char username[31] = "";
  char groupname[31] = "";
  char domainname[31] = "";
  char tty[21] = "";
  char cwd[121] = "";
};

// The server.
struct server_globals {
  char name[17] = "";
  std::string occ, usage, duration, profile;
  bool hasOcc = false, hasUsage = false, hasProfile = false;
  int32_t id = 0;
  std::atomic<int32_t> term{0};  // stop flag, set by the signal reader thread
};

extern kozucur *cur;
extern client_globals client;
extern server_globals server;
extern std::list<UPS_CLNT> clients;  // front = most recent

// The client records, found in constant time by the client (process id and
// node name without case) and by the pipe instance each one last spoke
// over; that pipe stays known after a disconnect request clears the
// record's handle, so that the end of the pipe still removes the record.
std::size_t ups_nclients();
// Forgets every record without calling back (start and exit).
void ups_dropclients();

// Copies at most n - 1 characters of src (null: empty) into dst[n].
void copyText(char *dst, const char *src, std::size_t n);

// Message helpers (kozu_msg.cpp).
int kozu_gcppb(TLV_ADM *msg, UPS_RQPB *pb);
int kozu_pcppb(const UPS_RQPB *pb, TLV_ADM *msg);
int kozu_margs();
void kozu_tidy();
void kozu_ubclose();
void kozu_wlog(const char *text);
// Formats and traces one line.
void wlogf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// dih_receiv, with the stop flag checked before it and the pipe disabled
// under it only (ups_terminate).
int receive(DIH_CB *cb);
void kozu_start();
void kozu_reqh();
int kozu_call();
UPS_CLNT *ups_regclnt(const UPS_RQPB *pb);

}  // namespace veq::ups
