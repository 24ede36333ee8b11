// The link to the one other machine of an online match. Natively it is an
// ENet connection over UDP (net_enet.cpp); in the browser a WebRTC data
// channel pair opened through the signalling service (net_web.cpp and the
// page's JavaScript). Both give two channels:
//   Frames:   unreliable and unordered, for the frame inputs (a lost datagram
//             is simply superseded by the next one);
//   Messages: reliable and ordered, for the handshake and the few messages
//             of the menus (shop choice, arena, resume, leave).
// Nothing read from the link is trusted here: datagrams are handed up as
// bytes, at most linkMaxDatagram of them, and the game checks them.
// None of the calls blocks; linkService() does the link's work and is called
// from the game's own loops (which go through platformPoll/platformWait).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class LinkChannel : uint8_t { Frames = 0, Messages = 1 };

enum class LinkState : uint8_t {
    Closed,      // nothing opened, or closed by this side
    Waiting,     // hosting: waiting for the other player (browser: the room code is known)
    Connecting,  // joining: the connection is being made
    Open,        // both channels can carry datagrams
    Lost,        // the other side closed the link, or went silent past the time-out
    Failed,      // could not be opened: linkError() tells why
};

// What the player is told of a link that failed or was lost. Natively only
// None: the console line (linkError) tells the rest.
enum class LinkFailure : uint8_t {
    None,         // no failure, or one of no kind below
    Unreachable,  // the signalling service cannot be reached
    UnknownRoom,  // no room of that code, or it expired
    RoomFull,     // the room already has its guest
    NoPath,       // the two machines could not reach each other
    OtherLeft,    // the other player left or closed the page
    Silent,       // the other side went silent past the time-out
    Busy,         // the signalling service refused: too busy, or too many tries from here
    Expired,      // hosting: nobody joined the room in its time
};

constexpr std::size_t linkMaxDatagram = 1200;
constexpr uint16_t linkDefaultPort = 27183;

struct LinkSettings {
    // Browser only: the signalling service's address ("ws://host:port/"),
    // empty for the page's own default; STUN and TURN servers, each as
    // "stun:host:port" or "turn:user:password@host:port", separated by spaces.
    std::string signalling;
    std::string iceServers;
    // How long the other side may stay silent before the link is Lost.
    uint32_t timeoutMs = 5000;
};

// Native: waits for one player on the UDP port of every local address.
// Browser: asks the signalling service for a room; its code is then
// linkRoomCode(). False with the reason when it cannot even begin.
bool linkHost(uint16_t port, const LinkSettings& settings, std::string& error);
// Native: "HOST" or "HOST:PORT" (a name, an IPv4 address); browser: a room code.
bool linkJoin(const std::string& where, const LinkSettings& settings, std::string& error);
// Does the link's pending work: sends what is queued, takes in what came.
void linkService();
LinkState linkState();
// Why the link failed or was lost, in a few English words for the console.
std::string linkError();
// Which kind of failure, told apart on the screen (both sides of a failure
// known to both say the same).
LinkFailure linkFailure();
// Whether players meet by room code (the browser) rather than by address.
bool linkUsesRooms();
// Browser host: the room code once the signalling service gave it; else empty.
std::string linkRoomCode();
// Browser host: the page's address that opens the game in that room
// ("https://.../#room=ABCDE-FGHJK") once the code is known; else empty.
// Natively always empty.
std::string linkShareAddress();
// Browser: the room code of a page opened with "#room=CODE" in its address
// (as the service writes codes), to join at once; else empty. Natively
// always empty.
std::string linkRoomFromAddress();
// Queues one datagram of 1 to linkMaxDatagram bytes; false when the link is
// not open or the datagram is empty or too large (in the browser an empty
// datagram is the link's own keep-alive).
bool linkSend(LinkChannel channel, const uint8_t* data, std::size_t size);
// The next datagram received: copied into buffer (capacity bytes), its size
// returned and its channel set; -1 when none waits. A datagram larger than
// capacity is dropped (and counted in linkDropped).
int linkReceive(LinkChannel& channel, uint8_t* buffer, std::size_t capacity);
// The round trip as the link measures it, in milliseconds; 0 while unknown.
uint32_t linkRoundTripMs();
// Payload bytes sent and received since the link was opened, and datagrams
// dropped for their size.
uint64_t linkBytesSent();
uint64_t linkBytesReceived();
uint64_t linkDropped();
// Tells the other side (when open) and closes; what was queued on Messages
// is sent first, for at most about a quarter of a second.
void linkClose();
