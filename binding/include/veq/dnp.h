// Pipe layer of the named-pipe transport: owns the pipe ends of this process
// on the kernel's message-mode pipes (veq/kernel/pipe.h).
//
// Pipe names: a port name that does not begin with "\node" becomes "\PIPE"
// followed by the port name; "\node\" node "\" rest names the pipe rest on
// another workstation, which a client opens as "\\" node "\PIPE\" rest. A
// node-form name without the '\' that ends the node (or with an empty node)
// is refused. Names are at most 127 characters.
//
// A server process has at most one listener: a thread that keeps up to 200
// pipe instances, one at a time waiting for a new client. The reader (the
// thread that calls dnp_read without a record) sleeps until a client sent
// data or closed its end; the pipes then post the named event semaphore
// "\SEM32\DNPSYS\" + the process id in upper-case hex (the reader watches
// the pipes itself while it sleeps, which spares each request a hop through
// the pipe semaphore's poll thread); the listener sleeps
// on "\SEM32\DNPMAX\" + pid when every instance exists and is busy, and is
// woken when one becomes free. Both semaphores are made at the first enable
// and kept for the life of the process.
//
// Results: byte counts or 0, or the transport codes -1 (no memory), -41
// (resource error: bad name, lost handle, listener not running), -42 (pipe
// closed or not connected), -59 (listener already enabled), -70 (partner
// gone). Nothing is printed.
#pragma once

#include <cstdint>

extern "C" {

// Room for a pipe name, NUL included.
enum : int { DNP_NAMELEN = 128 };

enum : int32_t { DNP_CLIENT = 0, DNP_SERVER = 1 };
enum : int16_t {
  DNP_FREE = 0,       // server instance: created or back from its last client
  DNP_OPEN = 1,       // client end: open
  DNP_CONNECTED = 2,  // server instance: serving a client
  DNP_DEAD = 5,       // its connect failed, or the listener closed it
};

// Connection record: one per pipe end that this process holds. Client ends
// are allocated by dnp_connect and freed by dnp_disconnect; server instances
// live in the listener's table until dnp_disable.
struct DNP_CONN {
  uint32_t handle;         // 0 once closed
  int32_t kind;            // DNP_SERVER or DNP_CLIENT
  int16_t state;           // DNP_FREE ... DNP_DEAD
  int32_t data_pending;    // 1: the pipe semaphore reported data, not read yet
  int32_t close_pending;   // 1: the pipe semaphore reported that the client closed
  void *end;               // the kernel's pipe end (owned by this layer)
};

// Builds the pipe name of a port name into out (DNP_NAMELEN bytes): the name
// to create when server is 1, to open when 0. 0, or -41 for a missing,
// refused or too long name. A server refuses node-form names: a pipe of
// another workstation cannot be served here.
int dnp_pipename(const char *port, char *out, int server);

int dnp_enable(const char *port, int32_t instances);
int dnp_disable(void);
DNP_CONN *dnp_connect(const char *port);
int dnp_disconnect(DNP_CONN **conn);
// A client's writes wait for a server that does not take the bytes as long
// as a read would wait (below); then the server is of no more use: -42.
// dnp_write waits as a read without an exchange time-out. A server's writes
// never wait: what the client's socket does not take now waits for it
// (written as the client reads, while the server reads from any client);
// when more than 1 MiB would wait, or answers still wait after the exchange
// time-out, the client is dropped (-42 for that write, or reported by the
// server's next read as a client that closed).
int dnp_write(DNP_CONN *conn, const void *bytes, int32_t count);
int dnp_write_tmo(DNP_CONN *conn, const void *bytes, int32_t count, int32_t exchTimeout,
                  int32_t exchRetries);
// Consecutive pieces of one block of bytes: `pieces` pieces of sizes[0],
// sizes[1] ... bytes, each its own pipe message as dnp_write_tmo would send
// it, handed to the pipe together (one gathered write where the socket takes
// it all). The time-out bounds them together. 0, -42 or -41.
int dnp_write_pieces(DNP_CONN *conn, const void *bytes, const int32_t *sizes, int32_t pieces,
                     int32_t exchTimeout, int32_t exchRetries);
// conn null on a server: the next message from any client. *partner is set
// to the record read from (or found closed), or null.
// A server reads only a client whose next piece is all there (or, after
// dnp_whole, its next message), so a client that sends part of one holds
// up no other; it drops a client whose message does not complete, or whose
// piece does not come, within exchTimeout seconds (10 when 0 or less), as
// well as one that sends no whole message within that time of its connect,
// and returns -42 for it as for a client that closed. While every instance
// is busy, a client waiting to connect makes the listener drop the idlest
// client (the one that has sent no whole message for the longest time, one
// that has sent none since its connect first), which the next read
// returns in the same way. A client waits exchTimeout
// seconds for each of its 1 + exchRetries tries (no limit when exchTimeout
// is 0 or less) and then gets -41.
int dnp_read(DNP_CONN *conn, DNP_CONN **partner, void *buf, int32_t count, int32_t exchTimeout,
             int32_t exchRetries);
int dnp_free_mem(void);
// Makes a server's read from any client wait for a client's whole message
// rather than a whole piece: the TLV item that its next piece begins (the
// length in its header), or only its header when that declares more than
// `most` bytes (a reader with a fixed buffer refuses it at once; 0: no
// limit). -1: whole pieces again. 0.
int dnp_whole(int32_t most);

// The listener's figures (for servers and tests): the maximum number of
// instances, the number created so far and the handle last read from or
// found closed; -1 without a listener.
int dnp_instances(int32_t *maximum, uint32_t *current);

}  // extern "C"
