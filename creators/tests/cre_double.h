// A runtime double for the creator tests and the headless creator driver:
// the callback a creator DLL gets from the runtime, answering as the
// runtime's creator callback does (blocks, their data items and the service
// routine are the runtime's own), with the central dispatch played by the
// double: it keeps named buffers (the dialogue buffer as "dial"), hands a
// scripted key to every receive, and records every request.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "veq/hoi_creator.h"
#include "veq/hoi_pb.h"

namespace cre {

// A key handed to a receive. type 0 is a character (the window handler
// answers it as its code), others a key of that type and value.
struct Key {
  int type = 8, value = 15;
  int rc = 0;          // the receive's return code (key types 3 and 8)
  int extRc = 0;       // ext_rc of the answer
  int row = 0, col = 0;
  int exitNo = 0;      // a field exit (rc 4)
};

// One request of the central dispatch, as the block held it.
struct Request {
  uint16_t mainFun = 0;
  uint32_t subFun = 0;
  int rcIn = 0;  // the block's rc when sent (a window request's code)
  int rc = 0;    // what the double answered
  std::string sec, cfId;
  int row = 0, col = 0, len = 0, width = 0, mlen = 0, exitNo = 0;
  int32_t id = 0;
  int seq = 0;  // sec_seq_no of the block (of a new section: the number it got)
  uint32_t attr = 0;
  std::string text;  // item 0xC715, 0xC407, 0xC706 or 0xC714 of the request
  std::map<std::string, std::string> items;  // item list 0xD401 sent: its texts
  std::map<std::string, std::string> blobs;  // and its named bytes (0xCC00)
};

class Double {
 public:
  Double();
  ~Double();
  Double(const Double &) = delete;
  Double &operator=(const Double &) = delete;

  // The callback to hand to koz_dll_main.
  static HOI_PROCINST callback();
  static Double *current();

  // Named buffers: "dial" the dialogue buffer, "section" the fields of the
  // attached section (written by sends 0x1000, read by receives 0x1001).
  std::map<std::string, std::map<std::string, std::string>> buffers;
  // Named bytes items (0xCC00) of the buffers, kept with their exact data.
  std::map<std::string, std::map<std::string, std::string>> blobs;
  // What the user types into the section's fields at each waiting receive.
  std::map<std::string, std::string> sectionInput;
  // Customizing objects of the creator file by name: attached at placement
  // 18 (0x4007/0x40000001), their items come back from the next receive
  // 0x0004/0x4000 or read 0x0004/0x4001.
  std::map<std::string, std::map<std::string, std::string>> customs;
  std::map<std::string, std::string> env;  // variables of callback codes 8 and 9 (else the process's)
  std::deque<Key> keys;                    // handed to receives in turn
  std::deque<std::string> choices;         // list entries the menu receives (0x204) answer in cf_id
  std::vector<Request> requests;
  std::map<uint16_t, int> fail;            // main function -> return code to answer
  int defaultKeys = 0;                     // receives answered 8/15 once the script is empty
  // The window handler's requests (0x4004 and 0x4005 with sub-function
  // 0x80000000); the default opens numbered lists and windows and answers
  // the key request from keys.
  std::function<int(KOZ_PB *pb, bool receive)> window;
  // Called when a dialogue model is run (0x400A), as the model would
  // change the buffers.
  std::function<void(Double &)> model;
  // Answers a request before the double does (its result, the block's rc),
  // or -1 to leave it to the double.
  std::function<int(uint16_t mainFun, uint32_t subFun, KOZ_PB *pb)> hook;

  // Requests of one main function (and sub-function unless ~0u).
  std::vector<Request> of(uint16_t mainFun, uint32_t subFun = ~0u) const;
  // Window requests with that code.
  std::vector<Request> windowRequests(int code) const;
  int count(uint16_t mainFun, uint32_t subFun = ~0u) const { return int(of(mainFun, subFun).size()); }

  intptr_t dispatch(uint16_t mainFun, uint32_t subFun, KOZ_PB **pb);
  // The next key into the block (key type, value, rc, ext_rc, row, col).
  int nextKey(KOZ_PB *pb, bool windowKey);

 private:
  int defaultWindow(KOZ_PB *pb, bool receive);
  std::string custom_;
  uint16_t seq_ = 0;
  int nextId_ = 1;
};

}  // namespace cre
