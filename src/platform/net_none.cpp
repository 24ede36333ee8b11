// A build without online play: the link cannot be opened, and says so.
#include "platform/net_link.h"

namespace {
const char* const notInThisBuild = "online play is not in this build";
}

// The reason goes out through error alone: nothing is stored, so linkError stays empty even after
// a refusal.
bool linkHost(uint16_t, const LinkSettings&, std::string& error) {
    error = notInThisBuild;
    return false;
}
bool linkJoin(const std::string&, const LinkSettings&, std::string& error) {
    error = notInThisBuild;
    return false;
}
void linkService() {}
// Stays Closed after a refused open too, since no attempt is ever begun.
LinkState linkState() { return LinkState::Closed; }
std::string linkError() { return {}; }
std::string linkRoomCode() { return {}; }
bool linkSend(LinkChannel, const uint8_t*, std::size_t) { return false; }
// -1 says nothing waits; 0 would pass for an empty datagram, and a loop draining until -1 would
// not end.
int linkReceive(LinkChannel&, uint8_t*, std::size_t) { return -1; }
uint32_t linkRoundTripMs() { return 0; }
uint64_t linkBytesSent() { return 0; }
uint64_t linkBytesReceived() { return 0; }
uint64_t linkDropped() { return 0; }
void linkClose() {}
