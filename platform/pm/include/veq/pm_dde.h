// Dynamic data exchange between windows of the user's processes, and the
// atom table those processes share.
//
// A DDE message carries the partner window in mp1 and, in mp2, the number
// of a DDE segment: shared memory that the sender gives to the receiver, so
// that a post to another process still carries plain numbers. The receiver
// frees a segment it received (pm_ddeFree) unless it posts the same segment
// back. Segment layout (little-endian, fixed offsets):
//   offset 0   data length (32 bits)
//   offset 4   status (16 bits, DDE_F*)
//   offset 6   format (16 bits; DDEFMT_TEXT or an atom)
//   offset 8   offset of the item name (16 bits)
//   offset 10  offset of the data (16 bits; 0 when there is none)
//   offset 12  the item name and its NUL, then the data, then one NUL
// WM_DDE_INITIATE and WM_DDE_INITIATEACK carry a segment of the same
// layout whose item is the application name and whose data is the topic
// name with its NUL.
//
// An initiate reaches the top-level windows of every process of the user
// that reads its signal queue (its post port, pm_openPostPort, or osdep's
// registration, which hands the datagrams to pm_deliverDatagram), a frame
// through its client window; the answers (pm_ddeRespond) are dispatched to
// the initiating window before pm_ddeInitiate returns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veq/kernel/clock.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"

extern "C" {

enum : uint32_t {
  WM_DDE_FIRST = 0x00A0,
  WM_DDE_INITIATE = 0x00A0,  // mp1 client window, mp2 initiate segment
  WM_DDE_REQUEST = 0x00A1,
  WM_DDE_ACK = 0x00A2,
  WM_DDE_DATA = 0x00A3,
  WM_DDE_ADVISE = 0x00A4,
  WM_DDE_UNADVISE = 0x00A5,
  WM_DDE_POKE = 0x00A6,
  WM_DDE_EXECUTE = 0x00A7,
  WM_DDE_TERMINATE = 0x00A8,
  WM_DDE_INITIATEACK = 0x00A9,  // mp1 server window, mp2 initiate segment
  WM_DDE_LAST = 0x00AF,
};

// Status bits.
enum : uint16_t {
  DDE_FACK = 0x0001,
  DDE_FBUSY = 0x0002,
  DDE_FNODATA = 0x0004,
  DDE_FACKREQ = 0x0008,
  DDE_FRESPONSE = 0x0010,
  DDE_NOTPROCESSED = 0x0020,
};
inline constexpr uint16_t DDEFMT_TEXT = 1;

typedef uint32_t PM_DDESEG;  // DDE segment number, 0 = none

// A DDE segment read back: item points at its NUL-terminated name, data at
// the data (null when the offset is 0) of which dataSize bytes lie inside
// the segment (cbData is the length the sender wrote, never trusted
// beyond dataSize).
typedef struct {
  uint32_t cbData;
  uint16_t status;
  uint16_t format;
  const char *item;
  const uint8_t *data;
  uint32_t dataSize;
} PM_DDEINFO;

// A new segment: 12 + item length + 1 + len + 1 bytes, item at offset 12
// ("" for null), data (len bytes, when data is given) behind the item's
// NUL. The segment number, 0 on failure.
VEQ_API PM_DDESEG pm_ddeAlloc(const char *item, uint16_t status, uint16_t format,
                              const void *data, uint32_t len);
// Checks a segment's bytes: the item offset and name inside, NUL-terminated;
// the data offset 0 or behind the header and inside. 1 and *out filled
// (pointing into bytes), or 0.
VEQ_API int pm_ddeParse(const uint8_t *bytes, size_t size, PM_DDEINFO *out);
// Maps a segment (kept until pm_ddeFree, or until it is posted on) and
// parses it. 1 or 0 (unknown segment, bad layout).
VEQ_API int pm_ddeRead(PM_DDESEG seg, PM_DDEINFO *out);
// Rewrites the status of a segment. 1 or 0.
VEQ_API int pm_ddeSetStatus(PM_DDESEG seg, uint16_t status);
// Frees a segment (this process's mapping and the segment itself).
VEQ_API void pm_ddeFree(PM_DDESEG seg);
// Posts a DDE message from `from` to `to` with the segment (0 for none,
// e.g. WM_DDE_TERMINATE); on success the segment belongs to the receiver.
// 1 or 0 (the segment then stays the sender's).
VEQ_API int pm_ddePost(PM_HWND to, PM_HWND from, uint32_t msg, PM_DDESEG seg);
// Offers a conversation on application and topic (empty: any) to the
// top-level windows of the user's processes, from window `client` (of the
// calling thread). 1 when it was offered, 0 for a bad window.
VEQ_API int pm_ddeInitiate(PM_HWND client, const char *app, const char *topic);
// Answers an initiate: posts WM_DDE_INITIATEACK to client from server with
// the names. 1 or 0.
VEQ_API int pm_ddeRespond(PM_HWND client, PM_HWND server, const char *app,
                          const char *topic);
// The wait of pm_ddeInitiate for the other processes' answers, in ms
// (default 2,000); returns the previous value. The wait ends as soon as
// every process it reached has answered.
VEQ_API uint32_t pm_ddeSetInitiateWait(uint32_t ms);
// The clock of that wait (the system clock unless a test sets one); null
// restores the system clock.
VEQ_API void pm_ddeSetClock(veq::kernel::clock *c);

// Atoms: one table per user, shared with the registered clipboard formats
// (the same number for the same name in every process). Names compare
// case-sensitively; an atom stays for the life of the table.
VEQ_API PM_ATOM pm_addAtom(const char *name);   // 0 for null or empty
VEQ_API PM_ATOM pm_findAtom(const char *name);  // 0 when unknown
// 1 when the atom is known (it stays in the table), else 0.
VEQ_API int pm_deleteAtom(PM_ATOM atom);
// The name's full length (copied as far as it fits), 0 when unknown.
VEQ_API int32_t pm_queryAtomName(PM_ATOM atom, char *buf, int32_t size);

}  // extern "C"
