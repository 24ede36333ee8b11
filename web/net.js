// Online play in the page: the link to the other player's page as a pair of
// WebRTC data channels, opened through the signalling service
// (web/signalling.py). The game reaches it through net_web.cpp:
//
//   brummelikastoNet.host(settings)        asks the service for a room
//   brummelikastoNet.join(code, settings)  joins the room of that code
//   .state()     0 closed, 1 waiting, 2 connecting, 3 open, 4 lost, 5 failed
//   .error()     why the link failed or was lost, in English for the console
//   .failure()   which of the failures the game tells apart (Failure below)
//   .roomCode()  the host's room code once known, else ''
//   .send(channel, bytes)   0 "frames" (unordered, no resends), 1 "messages"
//   .receive()   the next datagram {channel, data: Uint8Array} or null
//   .rtt()       the round trip in milliseconds, 0 while unknown; after a
//                lost link the last one measured
//   .service()   the link's timers: keep-alives, time-outs, the round trip
//   .close()
//   .roomFromAddress()  the code of a page opened as ...#room=CODE, else ''
//   .path()      the last open link's way: {local, remote} candidate types
//                ('host', 'srflx', 'prflx' or 'relay') once measured, and
//                connectMs from the guest's arrival (host) or its asking to
//                join (guest) to both channels open
//   .shareAddress()     the host's page address with #room=CODE, else ''
//
// settings: {signalling: 'ws://host:port/' or '' for the page's own host on
// its port + 1, iceServers: 'stun:host:port turn:user:password@host:port'
// or '' for the STUN and TURN servers the signalling service names with the
// room, timeoutMs}, or the same as JSON text.
// A page that is closed or reloaded closes its link at once (pagehide), so
// the other page hears of it within its next moments, not after a time-out.
// Whatever comes from the other page or the service is checked before use:
// datagrams are binary, at most 1200 bytes, at most 4096 waiting; empty
// datagrams are the link's own keep-alives and are never handed up.
(function() {
  'use strict';
  var State = { closed: 0, waiting: 1, connecting: 2, open: 3, lost: 4, failed: 5 };
  // As net/link.h LinkFailure.
  var Failure = { none: 0, unreachable: 1, unknownRoom: 2, roomFull: 3, noPath: 4, otherLeft: 5, silent: 6,
                  busy: 7, expired: 8 };
  var maxIceServers = 8;
  var maxDatagram = 1200;
  var maxWaiting = 4096;
  var maxSignal = 64 * 1024;       // characters of one message from the service
  var maxEarlyCandidates = 64;     // candidates that came before the offer or answer
  var connectLimitMs = 30000;      // from the guest's arrival to both channels open
  var keepAliveMs = 250;
  var framesBacklog = 256 * 1024;  // bytes: frames beyond this are dropped, as a lossy network would
  var messagesBacklog = 1024 * 1024;
  var closingMs = 250;             // a closing link's messages get this long to go out
  var codeAlphabet = '23456789ABCDEFGHJKMNPQRSTVWXYZ';

  var link = null;
  var lastPath = null;
  var dropped = 0;  // datagrams dropped for their size or kind, over every link
  var ticker = 0;

  function now() { return performance.now(); }

  // A typed room code as the service writes it (ABCDE-FGHJK), or ''.
  function normalizeCode(text) {
    if (typeof text !== 'string' || text.length > 32) return '';
    var symbols = text.toUpperCase().replace(/[\s-]/g, '');
    if (symbols.length !== 10) return '';
    for (var i = 0; i < symbols.length; ++i)
      if (codeAlphabet.indexOf(symbols[i]) < 0) return '';
    return symbols.slice(0, 5) + '-' + symbols.slice(5);
  }

  // "stun:host:port" and "turn:user:password@host:port" (also stuns:, turns:,
  // a ?transport= suffix; user and password percent-encoded if need be).
  function parseIceServers(text) {
    var servers = [];
    text.split(/\s+/).filter(Boolean).forEach(function(entry, index) {
      var stun = /^stuns?:[^\s@]+$/.exec(entry);
      var turn = /^(turns?):([^:@\s]+):([^@\s]+)@([^\s@]+)$/.exec(entry);
      if (stun) {
        servers.push({ urls: entry });
      } else if (turn) {
        servers.push({ urls: turn[1] + ':' + turn[4], username: decodeURIComponent(turn[2]),
                       credential: decodeURIComponent(turn[3]) });
      } else {
        // Not the entry itself: it may hold a password.
        throw new Error('ICE server ' + (index + 1) + ' is not stun:host:port or turn:user:password@host:port');
      }
    });
    return servers;
  }

  function defaultSignalling() {
    var secure = location.protocol === 'https:';
    var port = Number(location.port || (secure ? 443 : 80)) + 1;
    return (secure ? 'wss://' : 'ws://') + (location.hostname || '127.0.0.1') + ':' + port + '/';
  }

  function readSettings(settings) {
    if (typeof settings === 'string') settings = settings ? JSON.parse(settings) : {};
    settings = settings || {};
    var signalling = typeof settings.signalling === 'string' && settings.signalling ? settings.signalling
                                                                                     : defaultSignalling();
    if (!/^wss?:\/\//.test(signalling)) throw new Error('the signalling address must begin ws:// or wss://');
    var timeoutMs = Number(settings.timeoutMs);
    if (!(timeoutMs >= 100 && timeoutMs <= 600000)) timeoutMs = 5000;
    return {
      signalling: signalling,
      iceServers: parseIceServers(typeof settings.iceServers === 'string' ? settings.iceServers : ''),
      timeoutMs: timeoutMs,
    };
  }

  // --- The link's life ---

  function begin(role, settings) {
    close();
    var record = {
      role: role, state: role === 'host' ? State.waiting : State.connecting, error: '', code: '',
      settings: settings, socket: null, peer: null, channels: [null, null], waiting: [],
      remoteSet: false, early: [], work: Promise.resolve(), deadline: 0, heardAt: 0, sentAt: 0,
      rttMs: 0, statsAt: 0, socketOpened: false, failure: Failure.none, served: [], begunAt: now(),
    };
    link = record;
    if (!ticker) ticker = setInterval(service, 100);
    try {
      record.socket = new WebSocket(settings.signalling);
    } catch (error) {
      fail(record, 'cannot reach the signalling service', Failure.unreachable);
      return record;
    }
    record.socket.onopen = function() {
      record.socketOpened = true;
      if (role === 'host') signal(record, { type: 'host' });
      else signal(record, { type: 'join', code: record.code });
    };
    record.socket.onmessage = function(event) { fromService(record, event.data); };
    record.socket.onclose = function(event) { serviceGone(record, event.reason); };
    return record;
  }

  function signal(record, message) {
    if (record.socket && record.socket.readyState === WebSocket.OPEN) record.socket.send(JSON.stringify(message));
  }

  // Ends a link that did not open (Failed) or stopped (Lost); its state and
  // reason stay for the game to read.
  function stop(record, state, reason, failure) {
    if (record.state === State.closed || record.state === State.lost || record.state === State.failed) return;
    record.state = state;
    record.error = reason;
    record.failure = failure || Failure.none;
    dropLink(record);
  }
  function fail(record, reason, failure) { stop(record, State.failed, reason, failure); }
  function lose(record, reason, failure) { stop(record, State.lost, reason, failure); }

  // No path to the other page: the other page is told through the service
  // (the room is still open until both links are), so both say so at once.
  function noPath(record, reason) {
    signal(record, { type: 'unreachable' });
    fail(record, reason, Failure.noPath);
  }

  function dropLink(record) {
    if (record.socket) {
      record.socket.onclose = record.socket.onmessage = null;
      try { record.socket.close(); } catch (e) {}
      record.socket = null;
    }
    if (record.peer) {
      record.peer.onicecandidate = record.peer.onconnectionstatechange = null;
      record.channels.forEach(function(channel) {
        if (channel) channel.onopen = channel.onclose = channel.onmessage = null;
      });
      record.peer.close();
      record.peer = null;
    }
    showInvite('');
  }

  // The signalling socket closed. Once the peer connection has what it needs
  // the service closing is no loss; before that the link cannot open.
  // The other player leaving before the link opened always ends it.
  function serviceGone(record, why) {
    record.socket = null;
    if (record.state === State.connecting && why === 'the other player left')
      fail(record, 'the other player left before the link opened', Failure.otherLeft);
    else if (record.state === State.waiting || (record.state === State.connecting && !record.remoteSet)) {
      if (!record.socketOpened) fail(record, 'cannot reach the signalling service', Failure.unreachable);
      else fail(record, 'the signalling service closed the room');
    }
  }

  // The STUN and TURN servers the service named with the room: plain
  // RTCIceServer records of stun: and turn: addresses, or nothing.
  function servedIceServers(list) {
    if (!Array.isArray(list)) return [];
    var text = function(v) { return typeof v === 'string' && v.length > 0 && v.length <= 512; };
    return list.slice(0, maxIceServers).filter(function(server) {
      if (!server || typeof server !== 'object' || !Array.isArray(server.urls) || server.urls.length > 4) return false;
      if (!server.urls.every(function(url) { return text(url) && /^(stuns?|turns?):[^\s]+$/.test(url); }))
        return false;
      return server.username === undefined || (text(server.username) && text(server.credential));
    }).map(function(server) {
      var kept = { urls: server.urls.slice() };
      if (server.username !== undefined) {
        kept.username = server.username;
        kept.credential = server.credential;
      }
      return kept;
    });
  }

  // One message from the service; what does not fit the moment is ignored.
  function fromService(record, raw) {
    if (record !== link || typeof raw !== 'string' || raw.length > maxSignal) return;
    var message;
    try { message = JSON.parse(raw); } catch (e) { return; }
    if (!message || typeof message !== 'object') return;
    var host = record.role === 'host';
    switch (message.type) {
    case 'room':
      if (host && !record.code && record.state === State.waiting && normalizeCode(message.code) === message.code) {
        record.code = message.code;
        record.served = servedIceServers(message.iceServers);
        showInvite(shareAddress());
      }
      break;
    case 'joined':
      if (!host && !record.peer) record.served = servedIceServers(message.iceServers);
      break;
    case 'guest':
      if (host && record.state === State.waiting && record.code) {
        record.state = State.connecting;
        record.begunAt = now();
        showInvite('');
        openPeer(record);
        queue(record, function() {
          return record.peer.createOffer().then(function(offer) {
            return record.peer.setLocalDescription(offer);
          }).then(function() { signal(record, { type: 'offer', sdp: record.peer.localDescription.sdp }); });
        });
      }
      break;
    case 'offer':
      if (!host && !record.peer && typeof message.sdp === 'string') {
        openPeer(record);
        queue(record, function() {
          return record.peer.setRemoteDescription({ type: 'offer', sdp: message.sdp }).then(function() {
            remoteKnown(record);
            return record.peer.createAnswer();
          }).then(function(answer) {
            return record.peer.setLocalDescription(answer);
          }).then(function() { signal(record, { type: 'answer', sdp: record.peer.localDescription.sdp }); });
        });
      }
      break;
    case 'answer':
      if (host && record.peer && !record.remoteSet && typeof message.sdp === 'string') {
        queue(record, function() {
          return record.peer.setRemoteDescription({ type: 'answer', sdp: message.sdp }).then(function() {
            remoteKnown(record);
          });
        });
      }
      break;
    case 'candidate':
      if (record.peer && typeof message.candidate === 'string' && message.candidate) {
        var candidate = {
          candidate: message.candidate,
          sdpMid: typeof message.sdpMid === 'string' ? message.sdpMid : null,
          sdpMLineIndex: typeof message.sdpMLineIndex === 'number' ? message.sdpMLineIndex : null,
        };
        if (record.remoteSet) addCandidate(record, candidate);
        else if (record.early.length < maxEarlyCandidates) record.early.push(candidate);
      }
      break;
    case 'error':
      if (record.state === State.open) break;
      if (message.reason === 'unknown-room') fail(record, 'unknown or expired room code', Failure.unknownRoom);
      else if (message.reason === 'room-full') fail(record, 'the room already has its guest', Failure.roomFull);
      else if (message.reason === 'expired')
        fail(record, 'the room expired before anyone joined', Failure.expired);
      else if (message.reason === 'busy') fail(record, 'the signalling service is busy', Failure.busy);
      else if (message.reason === 'slow-down')
        fail(record, 'too many rooms or codes from this address: wait a minute', Failure.busy);
      else if (message.reason === 'left')
        fail(record, 'the other player left before the link opened', Failure.otherLeft);
      else if (message.reason === 'unreachable')
        fail(record, 'the other player could not reach this one', Failure.noPath);
      break;
    }
  }

  // The peer connection's steps, one after another, in the order they came.
  function queue(record, step) {
    record.work = record.work.then(function() {
      if (record.peer) return step();
    }).catch(function() {
      fail(record, 'the connection could not be negotiated');
    });
  }

  function remoteKnown(record) {
    record.remoteSet = true;
    record.early.splice(0).forEach(function(candidate) { addCandidate(record, candidate); });
  }

  function addCandidate(record, candidate) {
    // A candidate that does not parse is only one path fewer.
    if (record.peer) record.peer.addIceCandidate(candidate).catch(function() {});
  }

  function openPeer(record) {
    // The settings' own servers, if any, else those the service named.
    var servers = record.settings.iceServers.length ? record.settings.iceServers : record.served;
    var peer = new RTCPeerConnection({ iceServers: servers });
    record.peer = peer;
    record.deadline = now() + connectLimitMs;
    // Both pages make the same two channels (negotiated, fixed ids): no
    // channel is announced by the other side, so none but these exist.
    record.channels = [
      peer.createDataChannel('frames', { ordered: false, maxRetransmits: 0, negotiated: true, id: 0 }),
      peer.createDataChannel('messages', { ordered: true, negotiated: true, id: 1 }),
    ];
    record.channels.forEach(function(channel, index) {
      channel.binaryType = 'arraybuffer';
      channel.onopen = function() { channelOpened(record); };
      channel.onclose = function() {
        if (record.state === State.open) lose(record, 'the other player closed the link', Failure.otherLeft);
        else fail(record, 'could not connect to the other player');
      };
      channel.onmessage = function(event) { take(record, index, event.data); };
    });
    peer.onicecandidate = function(event) {
      if (event.candidate && event.candidate.candidate) {
        signal(record, { type: 'candidate', candidate: event.candidate.candidate, sdpMid: event.candidate.sdpMid,
                         sdpMLineIndex: event.candidate.sdpMLineIndex });
      }
    };
    peer.onconnectionstatechange = function() {
      if (peer.connectionState !== 'failed' && peer.connectionState !== 'closed') return;
      if (record.state === State.open) lose(record, 'the connection to the other player broke');
      else if (peer.connectionState === 'failed') noPath(record, 'no path to the other player');
      else fail(record, 'could not connect to the other player');
    };
  }

  function channelOpened(record) {
    if (record.state !== State.connecting) return;
    if (record.channels.some(function(channel) { return channel.readyState !== 'open'; })) return;
    record.state = State.open;
    record.heardAt = record.sentAt = now();
    lastPath = { local: '', remote: '', connectMs: Math.round(record.heardAt - record.begunAt) };
    record.path = lastPath;
    measureRoundTrip(record);
    // The service forgets the room once both have said so.
    signal(record, { type: 'done' });
  }

  function take(record, channel, data) {
    if (record !== link || record.state !== State.open) return;
    record.heardAt = now();
    if (!(data instanceof ArrayBuffer) || data.byteLength > maxDatagram || record.waiting.length >= maxWaiting) {
      ++dropped;
      return;
    }
    if (data.byteLength === 0) return;  // a keep-alive
    record.waiting.push({ channel: channel, data: new Uint8Array(data) });
  }

  function service() {
    var record = link;
    if (!record) return;
    var t = now();
    if (record.state === State.connecting && record.peer && t > record.deadline) {
      noPath(record, 'no path to the other player (timed out)');
    } else if (record.state === State.open) {
      if (t - record.heardAt > record.settings.timeoutMs) {
        lose(record, 'the other player went silent', Failure.silent);
        return;
      }
      if (t - record.sentAt >= keepAliveMs) {
        try { record.channels[0].send(new ArrayBuffer(0)); } catch (e) {}
        record.sentAt = t;
      }
      if (t - record.statsAt >= 1000) {
        record.statsAt = t;
        measureRoundTrip(record);
      }
    }
  }

  // The round trip of the candidate pair in use, from the connection's own
  // statistics (its ICE checks measure it), and the kinds of its two ends.
  function measureRoundTrip(record) {
    record.peer.getStats().then(function(report) {
      var pairId = null;
      report.forEach(function(entry) {
        if (entry.type === 'transport' && entry.selectedCandidatePairId) pairId = entry.selectedCandidatePairId;
      });
      report.forEach(function(entry) {
        var chosen = pairId ? entry.id === pairId : entry.nominated && entry.state === 'succeeded';
        if (entry.type !== 'candidate-pair' || !chosen) return;
        if (typeof entry.currentRoundTripTime === 'number')
          record.rttMs = Math.max(1, Math.round(entry.currentRoundTripTime * 1000));
        var local = report.get(entry.localCandidateId), remote = report.get(entry.remoteCandidateId);
        if (record.path && local && remote) {
          record.path.local = String(local.candidateType);
          record.path.remote = String(remote.candidateType);
        }
      });
    }).catch(function() {});
  }

  // --- The page's invitation under the picture ---

  var invite = null;
  function showInvite(address) {
    var bar = document.getElementById('bar');
    if (!bar) return;
    if (!invite) {
      invite = document.createElement('p');
      invite.id = 'online';
      invite.hidden = true;
      invite.innerHTML = 'Kutsulinkki toiselle pelaajalle: <input id="online-link" readonly size="36"> ' +
        '<button id="online-copy" type="button">Kopioi</button>' +
        '<br><span class="en">Invite link for the other player · room code <b id="online-code"></b></span>';
      bar.appendChild(invite);
      invite.querySelector('#online-copy').addEventListener('click', copyInvite);
    }
    invite.hidden = !address;
    invite.querySelector('#online-link').value = address;
    invite.querySelector('#online-code').textContent = address ? roomCode() : '';
    invite.querySelector('#online-copy').textContent = 'Kopioi';
  }

  function copyInvite() {
    var field = invite.querySelector('#online-link');
    var button = invite.querySelector('#online-copy');
    var copied = function() { button.textContent = 'Kopioitu!'; };
    var byHand = function() {
      field.select();
      try { if (document.execCommand('copy')) copied(); } catch (e) {}
    };
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(field.value).then(copied, byHand);
    else byHand();
    var canvas = document.getElementById('screen');
    if (canvas) canvas.focus();
  }

  // --- What the game calls ---

  function host(settings) {
    var read;
    try {
      read = readSettings(settings);
    } catch (error) {
      close();
      link = { state: State.failed, error: error.message, waiting: [], code: '', failure: Failure.none };
      return false;
    }
    begin('host', read);
    return true;
  }

  function join(code, settings) {
    var read;
    try {
      read = readSettings(settings);
      if (!normalizeCode(code)) throw new Error('a room code has ten letters and digits, like ABCDE-FGHJK');
    } catch (error) {
      close();
      link = { state: State.failed, error: error.message, waiting: [], code: '', failure: Failure.none };
      return false;
    }
    var record = begin('guest', read);
    record.code = normalizeCode(code);
    return true;
  }

  function state() { return link ? link.state : State.closed; }
  function error() { return link ? link.error : ''; }
  function roomCode() { return link && link.role === 'host' ? link.code : ''; }
  function failure() { return link ? link.failure : Failure.none; }
  function rtt() { return link && (link.state === State.open || link.state === State.lost) ? link.rttMs : 0; }
  function receive() { return link && link.waiting.length ? link.waiting.shift() : null; }

  function send(channel, bytes) {
    var record = link;
    if (!record || record.state !== State.open || (channel !== 0 && channel !== 1)) return false;
    if (!(bytes instanceof Uint8Array) || bytes.length === 0 || bytes.length > maxDatagram) return false;
    var target = record.channels[channel];
    if (target.readyState !== 'open') return false;
    if (channel === 0 && target.bufferedAmount > framesBacklog) return true;
    if (channel === 1 && target.bufferedAmount > messagesBacklog) return false;
    try {
      target.send(bytes);
    } catch (e) {
      return false;
    }
    record.sentAt = now();
    return true;
  }

  // Closes at once for the game; the messages channel is closed first, and
  // the connection itself when what it had queued went out or after
  // closingMs. The other page sees its channels close.
  function close() {
    var record = link;
    link = null;
    if (ticker) {
      clearInterval(ticker);
      ticker = 0;
    }
    if (!record || !record.settings) return;
    // From here on nothing of the old link changes its state.
    record.state = State.closed;
    var peer = record.peer, messages = record.channels[1];
    record.peer = null;
    dropLink(record);
    if (!peer) return;
    try { messages.close(); } catch (e) {}
    var until = now() + closingMs;
    (function finish() {
      if (messages && messages.bufferedAmount > 0 && now() < until) setTimeout(finish, 10);
      else peer.close();
    })();
  }

  // A page closed or reloaded (or put away in the back-forward cache) closes
  // its link now: the other page's channels close at once. Timers do not
  // run any more, so nothing waits for what was queued.
  window.addEventListener('pagehide', function() {
    var peer = link && link.peer;
    close();
    if (peer) peer.close();
  });

  // A settings file dropped onto the page (say one with only an [online]
  // section naming the servers) merged into the kept settings text: each of
  // its "key = value" lines replaces the same key of the same section, or
  // joins that section, the others stay. Both are the game's flat TOML.
  function mergeSettings(kept, dropped) {
    var sections = [], bySection = {};
    var sectionOf = function(name) {
      if (!bySection[name]) {
        bySection[name] = { name: name, lines: [] };
        sections.push(bySection[name]);
      }
      return bySection[name];
    };
    var read = function(text, merging) {
      var section = sectionOf('');
      text.split(/\r?\n/).forEach(function(line) {
        var header = /^\s*\[([A-Za-z0-9_.-]+)\]\s*(#.*)?$/.exec(line);
        if (header) {
          section = sectionOf(header[1]);
          if (!merging) section.header = line;
          return;
        }
        var key = /^\s*([A-Za-z0-9_-]+)\s*=/.exec(line);
        if (merging && !key) return;
        if (key) {
          for (var i = 0; i < section.lines.length; ++i) {
            var old = /^\s*([A-Za-z0-9_-]+)\s*=/.exec(section.lines[i]);
            if (old && old[1] === key[1]) {
              if (merging) section.lines[i] = line;
              return;
            }
          }
        }
        section.lines.push(line);
      });
    };
    read(kept || '', false);
    read(dropped, true);
    var out = [];
    sections.forEach(function(section) {
      while (section.lines.length && section.lines[section.lines.length - 1].trim() === '') section.lines.pop();
      if (section.name) out.push(section.header || '[' + section.name + ']');
      out.push.apply(out, section.lines);
      if (section.lines.length || section.name) out.push('');
    });
    return out.join('\n').replace(/^\n+/, '');
  }

  function roomFromAddress() {
    var found = /(?:^#|&)room=([^&]*)/.exec(location.hash);
    if (!found) return '';
    try { return normalizeCode(decodeURIComponent(found[1])); } catch (e) { return ''; }
  }

  function shareAddress() {
    var code = roomCode();
    if (!code) return '';
    return location.href.replace(/#.*$/, '') + '#room=' + code;
  }

  window.brummelikastoNet = {
    host: host, join: join, state: state, error: error, failure: failure, roomCode: roomCode, send: send,
    receive: receive,
    rtt: rtt, service: service, close: close, roomFromAddress: roomFromAddress, shareAddress: shareAddress,
    dropped: function() { return dropped; }, mergeSettings: mergeSettings,
    path: function() { return lastPath ? { local: lastPath.local, remote: lastPath.remote,
                                           connectMs: lastPath.connectMs } : null; },
  };
})();
