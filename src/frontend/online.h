// Online play between two machines: hosting, joining, the handshake, both
// shops at once and the match by rollback.
#pragma once

#include <string>

// The VERKKOPELI screen, reached from the extras screen: host or join.
void runOnlineScreen();
// Hosts (on port, 0 for the kept one) or joins the game at where
// ("HOST[:PORT]", in the browser a room code), then plays it.
void playOnline(bool hosting, int port, const std::string& where);
// From the command line: the online game starts straight after the greeting.
void startOnlineAfterGreeting(bool host, int port, const std::string& address, int inputDelay);
// After the greeting: the online game asked for on the command line, or by
// the page's address.
void runPendingOnline();
// For tests (--test-desync): this side's match world starts apart from the
// other's in a byte the rules never read, so that the checksums differ.
void setOnlineStartApart(bool apart);
