// The link of an online match in the browser (net/link.h): WebRTC data
// channels opened through the signalling service, all of it in the page's
// web/net.js (window.brummelikastoNet). These calls only ask the page and
// copy what it hands over; none of them sleeps, so none of them can be
// caught in a stack unwind through a function pointer.
// What the page hands over came from the other player: sizes and channels
// are checked again here before anything is copied or counted.
#include <emscripten.h>

#include <algorithm>
#include <climits>

#include "net/link.h"

namespace {

constexpr int textCapacity = 512;  // bytes of an error, a room code or a page address

// The page's answers are -1 (nothing waits) or -2 (a datagram too large for
// the buffer, dropped); anything else is a size.
constexpr int receivedNothing = -1;
constexpr int receivedTooLarge = -2;

struct WebLink {
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t dropped = 0;  // here; the page counts what it dropped itself
};

WebLink webLink;

}  // namespace

// clang-format off
EM_JS(int, webNetHost, (const char* signalling, const char* iceServers, int timeoutMs), {
    var net = window.brummelikastoNet;
    if (!net) return 0;
    return net.host({ signalling: UTF8ToString(signalling), iceServers: UTF8ToString(iceServers),
                      timeoutMs: timeoutMs }) ? 1 : 0;
});

EM_JS(int, webNetJoin, (const char* code, const char* signalling, const char* iceServers, int timeoutMs), {
    var net = window.brummelikastoNet;
    if (!net) return 0;
    return net.join(UTF8ToString(code), { signalling: UTF8ToString(signalling), iceServers: UTF8ToString(iceServers),
                                          timeoutMs: timeoutMs }) ? 1 : 0;
});

EM_JS(void, webNetService, (), {
    var net = window.brummelikastoNet;
    if (net) net.service();
});

EM_JS(int, webNetState, (), {
    var net = window.brummelikastoNet;
    return net ? net.state() | 0 : 0;
});

// Which text: 0 the error, 1 the room code, 2 the room's page address,
// 3 the room code of this page's own address. Written as UTF-8, cut to
// capacity bytes with the terminating zero.
EM_JS(void, webNetText, (int which, char* out, int capacity), {
    var net = window.brummelikastoNet;
    var text = "";
    if (net) {
        if (which === 0) text = net.error();
        else if (which === 1) text = net.roomCode();
        else if (which === 2) text = net.shareAddress();
        else if (which === 3) text = net.roomFromAddress();
    } else if (which === 0) {
        text = "the page has no online play (net.js is missing)";
    }
    stringToUTF8(String(text), out, capacity);
});

EM_JS(int, webNetSend, (int channel, const uint8_t* data, int size), {
    var net = window.brummelikastoNet;
    return net && net.send(channel, HEAPU8.slice(data, data + size)) ? 1 : 0;
});

EM_JS(int, webNetReceive, (uint8_t* buffer, int capacity, int* channel), {
    var net = window.brummelikastoNet;
    var datagram = net ? net.receive() : null;
    if (!datagram) return -1;
    var data = datagram.data;
    if (!(data instanceof Uint8Array) || data.length > capacity) return -2;
    HEAPU8.set(data, buffer);
    HEAP32[channel >> 2] = datagram.channel;
    return data.length;
});

EM_JS(int, webNetFailure, (), {
    var net = window.brummelikastoNet;
    return net && net.failure ? net.failure() | 0 : 0;
});

EM_JS(int, webNetRoundTrip, (), {
    var net = window.brummelikastoNet;
    return net ? Math.max(0, Math.min(net.rtt() | 0, 600000)) : 0;
});

EM_JS(double, webNetDropped, (), {
    var net = window.brummelikastoNet;
    return net ? Math.max(0, Number(net.dropped()) || 0) : 0;
});

EM_JS(void, webNetClose, (), {
    var net = window.brummelikastoNet;
    if (net) net.close();
});
// clang-format on

namespace {

std::string pageText(int which) {
    char text[textCapacity] = {};
    webNetText(which, text, textCapacity);
    text[textCapacity - 1] = '\0';
    return text;
}

int timeoutOf(const LinkSettings& settings) {
    return static_cast<int>(std::min<uint32_t>(settings.timeoutMs, INT_MAX));
}

bool begun(bool asked, std::string& error) {
    webLink = WebLink{};
    if (asked) return true;
    error = pageText(0);
    if (error.empty()) error = "online play could not begin";
    return false;
}

}  // namespace

bool linkHost(uint16_t, const LinkSettings& settings, std::string& error) {
    return begun(webNetHost(settings.signalling.c_str(), settings.iceServers.c_str(), timeoutOf(settings)) != 0,
                 error);
}

bool linkJoin(const std::string& where, const LinkSettings& settings, std::string& error) {
    return begun(webNetJoin(where.c_str(), settings.signalling.c_str(), settings.iceServers.c_str(),
                            timeoutOf(settings)) != 0,
                 error);
}

void linkService() { webNetService(); }

LinkState linkState() {
    int state = webNetState();
    if (state < static_cast<int>(LinkState::Closed) || state > static_cast<int>(LinkState::Failed))
        return LinkState::Failed;
    return static_cast<LinkState>(state);
}

std::string linkError() { return pageText(0); }

LinkFailure linkFailure() {
    const int failure = webNetFailure();
    if (failure < 0 || failure > static_cast<int>(LinkFailure::Expired)) return LinkFailure::None;
    return static_cast<LinkFailure>(failure);
}

bool linkUsesRooms() { return true; }

std::string linkRoomCode() { return pageText(1); }

std::string linkShareAddress() { return pageText(2); }

std::string linkRoomFromAddress() { return pageText(3); }

bool linkSend(LinkChannel channel, const uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0 || size > linkMaxDatagram) return false;
    if (webNetSend(static_cast<int>(channel), data, static_cast<int>(size)) == 0) return false;
    webLink.bytesSent += size;
    return true;
}

int linkReceive(LinkChannel& channel, uint8_t* buffer, std::size_t capacity) {
    if (buffer == nullptr) return -1;
    int room = static_cast<int>(std::min<std::size_t>(capacity, linkMaxDatagram));
    // Each pass takes one datagram from the page, so this ends.
    for (;;) {
        int from = -1;
        int size = webNetReceive(buffer, room, &from);
        if (size == receivedNothing) return -1;
        if (size == receivedTooLarge || size < 0 || size > room || (from != 0 && from != 1)) {
            ++webLink.dropped;
            continue;
        }
        channel = static_cast<LinkChannel>(from);
        webLink.bytesReceived += static_cast<uint64_t>(size);
        return size;
    }
}

uint32_t linkRoundTripMs() { return static_cast<uint32_t>(webNetRoundTrip()); }

uint64_t linkBytesSent() { return webLink.bytesSent; }

uint64_t linkBytesReceived() { return webLink.bytesReceived; }

uint64_t linkDropped() { return webLink.dropped + static_cast<uint64_t>(webNetDropped()); }

void linkClose() { webNetClose(); }
