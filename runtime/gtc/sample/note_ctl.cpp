// A sample plug-in control: a note text that the control keeps, changes on
// request and packs as its contents. Built as gtcnotep2 (entry points
// exported by name); with GTC_NOTE_UNDERSCORE only under names with a
// leading '_', with GTC_NOTE_NO_ERROR without ctlError.
#include <cstdint>
#include <cstring>
#include <string>

#include "veq/gtc.h"
#include "veq/sdp.h"

namespace {

struct Note {
  std::string text;
  intptr_t lastEvent = 0;
};

Note *note(GTC_CTL h) { return reinterpret_cast<Note *>(h); }

void readPacket(Note *n, SDP_ADM *packet) {
  if (!packet) return;
  if (SDP_ITEM *first = sdp_first(packet))
    n->text.assign(reinterpret_cast<const char *>(sdp_data(first)), sdp_dlength(first));
}

}  // namespace

#ifdef GTC_NOTE_UNDERSCORE
#define NOTE_ENTRY(name) _##name
#else
#define NOTE_ENTRY(name) name
#endif

extern "C" {

__attribute__((visibility("default"))) GTC_CTL NOTE_ENTRY(ctlInit)(const char *current, uint32_t, uint32_t,
                                                                     GTC_HOST, GTC_CB *, const char *, long, long,
                                                                     long, long, const char *) {
  if (current && std::strcmp(current, "refuse") == 0) return 0;
  auto *n = new Note;
  n->text = current ? current : "";
  return reinterpret_cast<GTC_CTL>(n);
}

// "click": the click notification's answer; "fail": -1; else 0.
__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlExecute)(GTC_CTL h, GTC_HOST host, GTC_CB *cb,
                                                                        SDP_ADM *contents, intptr_t) {
  Note *n = note(h);
  readPacket(n, contents);
  if (n->text == "click") return cb->click(host);
  if (n->text == "fail") return -1;
  return 0;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlEvent)(GTC_CTL h, intptr_t event) {
  note(h)->lastEvent = event;
  return event + 1;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlExit)(GTC_CTL h) {
  delete note(h);
  return 0;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlPack)(GTC_CTL h, SDP_ADM *packet) {
  const std::string &t = note(h)->text;
  return sdp_append(packet, 0, 0, 1, 7, 1, static_cast<uint32_t>(t.size()), t.data()) ? 0 : 1;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlUnpack)(GTC_CTL h, SDP_ADM *packet) {
  readPacket(note(h), packet);
  return 0;
}

__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlCurrent)(GTC_CTL h) {
  return static_cast<intptr_t>(note(h)->text.size());
}

// "noobj": the control keeps no application objects.
__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlObjectType)(GTC_CTL h) {
  return note(h)->text == "noobj" ? 2 : 'X';
}

#ifndef GTC_NOTE_NO_ERROR
__attribute__((visibility("default"))) intptr_t NOTE_ENTRY(ctlError)(GTC_CTL) { return 17; }
#endif

// A procedure for gtc_op: sets the note's text, answers its length.
__attribute__((visibility("default"))) intptr_t noteSet(GTC_CTL h, intptr_t text, intptr_t, intptr_t) {
  note(h)->text = reinterpret_cast<const char *>(text);
  return static_cast<intptr_t>(note(h)->text.size());
}

}  // extern "C"
