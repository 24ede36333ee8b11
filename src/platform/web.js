// The browser half of the web backend (web.cpp): the page's canvas, its key
// events and the animation-frame gate. Linked into the page's script with
// --js-library; the game's main line calls these functions between its
// sleeps, so nothing here calls back into the game but the page's sound,
// which takes blocks of the mixer's samples (webSoundMix, which never
// sleeps) for its audio worklet while the main line sleeps.
mergeInto(LibraryManager.library, {
  $webPage: {
    canvas: null,
    context: null,
    // Queued events, oldest first: [kind, code]. Kinds: 1 a key went down,
    // 2 a key went up, 3 the page lost the keyboard (every key goes up).
    events: [],
    listeners: [],
    frameBusy: false,  // a picture went to the canvas in this animation frame
    polls: 0,          // calls from the main line, for the page's tests
    presents: 0,
    running: false,
    // Sound: the audio context starts at the first key press, as browsers
    // allow sound only after a gesture of the user.
    soundWanted: false,
    audio: null,
    soundRate: 0,   // the context's sample rate once it runs
    soundPulls: 0,  // blocks of the mix made for the page's audio, for the tests
    soundHeard: 0,  // of them, blocks that were not silent
    soundPath: '',  // 'worklet' or 'script processor' once the sound runs
    soundLatency: [],  // ms from effects asked for to their first sample played
  },

  // The sound plays in an audio worklet, off the page's main thread, from
  // blocks of the mix the game hands it: a few blocks wait there, and each
  // one played asks for the next. Where the page has no audio worklet (not
  // served from https or localhost) a script processor pulls the mix instead.
  // Each block that starts an effect carries when the game asked for it, and
  // the worklet tells when its first sample is played: soundLatency keeps the
  // times between the two (ms, at most the last 1000) for the page's tests.
  $webPageStartSound__deps: ['$webPage'],
  $webPageStartSound: function() {
    if (!webPage.soundWanted || webPage.audio) return;
    webPage.soundWanted = false;
    var blockFrames = 256, waiting = 4;  // 4 x 256 frames: 21 ms at 48 kHz
    function mixBlock(frames) {
      var at = Module['_webSoundMix'](frames) >> 2;
      var samples = HEAPF32.slice(at, at + frames);
      ++webPage.soundPulls;
      for (var i = 0; i < frames; ++i)
        if (samples[i] !== 0) {
          ++webPage.soundHeard;
          break;
        }
      return samples;
    }
    function noteLatency(audio, heardAt, askedMs) {
      var stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
      var heardMs = stamp && stamp.performanceTime
        ? stamp.performanceTime + (heardAt - stamp.contextTime) * 1000
        : performance.now() + (heardAt - audio.currentTime) * 1000 + (audio.outputLatency || 0) * 1000;
      webPage.soundLatency.push(heardMs - askedMs);
      if (webPage.soundLatency.length > 1000) webPage.soundLatency.shift();
    }
    var processor =
      'class Mix extends AudioWorkletProcessor {' +
      '  constructor() { super(); this.blocks = []; this.at = 0;' +
      '    this.port.onmessage = (event) => this.blocks.push(event.data); }' +
      '  process(inputs, outputs) {' +
      '    const out = outputs[0][0];' +
      '    for (let i = 0; i < out.length && this.blocks.length;) {' +
      '      const block = this.blocks[0];' +
      '      if (this.at === 0 && block.asked >= 0)' +
      '        this.port.postMessage({ heard: (currentFrame + i) / sampleRate, asked: block.asked });' +
      '      const n = Math.min(out.length - i, block.samples.length - this.at);' +
      '      out.set(block.samples.subarray(this.at, this.at + n), i);' +
      '      i += n; this.at += n;' +
      '      if (this.at === block.samples.length) { this.blocks.shift(); this.at = 0; this.port.postMessage({}); }' +
      '    }' +
      '    return true;' +
      '  }' +
      '}' +
      'registerProcessor("brummelikasto-mix", Mix);';
    try {
      var Context = window.AudioContext || window.webkitAudioContext;
      var audio = new Context({ sampleRate: 48000, latencyHint: 'interactive' });
      webPage.audio = audio;
      if (audio.resume) audio.resume();
      var running = function() { webPage.soundRate = audio.sampleRate; };
      if (audio.audioWorklet && window.AudioWorkletNode) {
        var url = URL.createObjectURL(new Blob([processor], { type: 'text/javascript' }));
        audio.audioWorklet.addModule(url).then(function() {
          URL.revokeObjectURL(url);
          var node = new AudioWorkletNode(audio, 'brummelikasto-mix', { numberOfInputs: 0, outputChannelCount: [1] });
          function feed() {
            var samples = mixBlock(blockFrames);
            node.port.postMessage({ samples: samples, asked: Module['_webSoundBlockAskedMs']() }, [samples.buffer]);
          }
          node.port.onmessage = function(event) {
            if (event.data.heard !== undefined) noteLatency(audio, event.data.heard, event.data.asked);
            else feed();
          };
          for (var k = 0; k < waiting; ++k) feed();
          node.connect(audio.destination);
          webPage.soundPath = 'worklet';
          running();
        }).catch(function(error) { console.log('brummelikasto: no sound: ' + error.message); });
      } else {
        var old = audio.createScriptProcessor(1024, 0, 1);
        old.onaudioprocess = function(event) {
          event.outputBuffer.getChannelData(0).set(mixBlock(event.outputBuffer.length));
        };
        old.connect(audio.destination);
        webPage.soundPath = 'script processor';
        running();
      }
    } catch (error) {
      console.log('brummelikasto: no sound: ' + error.message);
    }
  },

  webPageWantSound__deps: ['$webPage'],
  webPageWantSound: function() { webPage.soundWanted = true; },

  webPageSoundRate__deps: ['$webPage'],
  webPageSoundRate: function() { return webPage.soundRate; },

  webPageStart__deps: ['$webPage', '$webPageStartSound'],
  webPageStart: function() {
    var canvas = Module['canvas'] || document.getElementById('screen');
    var context = canvas && canvas.getContext ? canvas.getContext('2d', {alpha: false}) : null;
    if (!context) return 0;
    webPage.canvas = canvas;
    webPage.context = context;
    webPage.events = [];
    webPage.running = true;
    // The touch controls (touch.js) start the sound at the first touch.
    webPage.startSound = webPageStartSound;
    Module['webPage'] = webPage;
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);

    // Keys that would scroll the page, move the focus, go back in the
    // history or start a search while the game has the keyboard.
    var kept = /^(Tab|Enter|NumpadEnter|Space|Backspace|Escape|Arrow(Up|Down|Left|Right)|Page(Up|Down)|Home|End|Numpad[0-9]|Key[A-Z]|Digit[0-9]|Quote|Slash|F1)$/;
    function gameHasKeyboard() {
      var active = document.activeElement;
      return active === canvas || active === document.body || active === null;
    }
    function onKey(event, kind) {
      if (!gameHasKeyboard()) return;
      // Shortcuts of the browser and the desktop stay theirs.
      var shortcut = event.ctrlKey || event.metaKey || (event.altKey && event.code !== 'AltLeft' && event.code !== 'AltRight');
      if (kept.test(event.code) && !shortcut) event.preventDefault();
      if (document.activeElement !== canvas) canvas.focus();
      // Auto-repeat changes nothing: the key is already down.
      if (kind === 1 && event.repeat) return;
      if (kind === 1) webPageStartSound();
      webPage.events.push([kind, event.code]);
    }
    function releaseAll() { webPage.events.push([3, '']); }
    function listen(target, type, handler) {
      target.addEventListener(type, handler, true);
      webPage.listeners.push([target, type, handler]);
    }
    listen(window, 'keydown', function(event) { onKey(event, 1); });
    listen(window, 'keyup', function(event) { onKey(event, 2); });
    listen(window, 'blur', releaseAll);
    listen(canvas, 'blur', releaseAll);
    listen(document, 'visibilitychange', function() {
      if (document.visibilityState === 'hidden') releaseAll();
    });
    canvas.focus();
    return 1;
  },

  webPageStop__deps: ['$webPage'],
  webPageStop: function() {
    webPage.listeners.forEach(function(entry) { entry[0].removeEventListener(entry[1], entry[2], true); });
    webPage.listeners = [];
    webPage.events = [];
    webPage.running = false;
    if (webPage.audio) webPage.audio.close();
    webPage.audio = null;
    webPage.soundRate = 0;
  },

  // The oldest queued event: its kind (0 when none is left), its code name
  // written to the buffer.
  webPageNextEvent__deps: ['$webPage'],
  webPageNextEvent: function(code, size) {
    ++webPage.polls;
    var event = webPage.events.shift();
    if (!event) return 0;
    stringToUTF8(event[1], code, size);
    return event[0];
  },

  // True when nothing was drawn on the canvas since the last animation frame.
  webPageFrameFree__deps: ['$webPage'],
  webPageFrameFree: function() { return webPage.frameBusy ? 0 : 1; },

  // 320 x 200 pixels of red, green, blue and alpha bytes onto the canvas.
  webPageShow__deps: ['$webPage'],
  // Until the game's first picture that is not all black, the page's own
  // stays (its logo while the program loads, or black).
  webPageShow: function(pixels) {
    if (!webPage.context) return;
    ++webPage.presents;
    if (!window.brummelikastoGameShown) {
      var words = new Uint32Array(HEAPU8.buffer, pixels, 320 * 200), lit = false;
      for (var i = 0; i < words.length && !lit; ++i) lit = (words[i] & 0xFFFFFF) !== 0;
      if (!lit) return;
      window.brummelikastoGameShown = true;
    }
    var data = new Uint8ClampedArray(HEAPU8.buffer, pixels, 320 * 200 * 4);
    webPage.context.putImageData(new ImageData(data, 320, 200), 0, 0);
    if (!webPage.frameBusy) {
      webPage.frameBusy = true;
      requestAnimationFrame(function() { webPage.frameBusy = false; });
    }
  },

  // The slot-th gamepad connected (0 the first), through the browser's
  // gamepad support in its standard layout: its D-pad or left stick, south
  // (A), east (B) and Start buttons into out[0..6]. 0 when there is none.
  webPagePad__deps: ['$webPage'],
  webPagePad: function(slot, out) {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    var found = -1, pad = null;
    for (var i = 0; i < pads.length; ++i) {
      if (!pads[i] || !pads[i].connected) continue;
      if (++found === slot) { pad = pads[i]; break; }
    }
    if (!pad) return 0;
    var held = function(k) { return pad.buttons[k] && pad.buttons[k].pressed ? 1 : 0; };
    // The stick presses a direction past 40 % of its travel and lets go below 30 %.
    webPage.sticks = webPage.sticks || [[0, 0], [0, 0]];
    var stick = webPage.sticks[slot];
    for (var axis = 0; axis < 2; ++axis) {
      var v = pad.axes[axis] || 0;
      if (Math.abs(v) > 0.4) stick[axis] = v < 0 ? -1 : 1;
      else if (Math.abs(v) < 0.3) stick[axis] = 0;
    }
    var values = [held(12) || stick[1] < 0, held(13) || stick[1] > 0, held(14) || stick[0] < 0,
                  held(15) || stick[0] > 0, held(0), held(1), held(9)];
    for (var k = 0; k < 7; ++k) HEAP32[(out >> 2) + k] = values[k] ? 1 : 0;
    return 1;
  },

  // The settings file lives in the page's local storage between visits:
  // written back there whenever the game has written it.
  webPageKeepFile: function(path) {
    try {
      localStorage.setItem('brummelikasto.settings', FS.readFile(UTF8ToString(path), { encoding: 'utf8' }));
    } catch (e) {
      console.error('brummelikasto: the settings could not be kept in the page: ' + e);
    }
  },

  // The touch controls of the page (touch.js, when the page has it): the
  // screen the game shows, a menu's items and selection, and each side's
  // keys. Events come back through webPage.events: key presses as from the
  // keyboard, and kind 4, a tap that moves a menu's bar to an item.
  // The language of the game's texts: the touch controls' labels and the
  // page's own lines follow it.
  webPageTextsLanguage: function(code) {
    var language = UTF8ToString(code);
    var touch = window['brummelikastoTouch'];
    if (touch) touch.language(language);
    if (window['brummelikastoLanguage']) window['brummelikastoLanguage'](language);
  },

  webPageTouchScreen: function(screen) {
    var touch = window['brummelikastoTouch'];
    if (touch) touch.screen(screen);
  },

  webPageTouchMenu: function(x, y, width, itemHeight, count, selected, extraKey) {
    var touch = window['brummelikastoTouch'];
    if (touch) touch.menu({ x: x, y: y, width: width, itemHeight: itemHeight, count: count, selected: selected,
                            extraKey: UTF8ToString(extraKey) });
  },

  webPageTouchPlayer: function(player, person, keys, colour) {
    var touch = window['brummelikastoTouch'];
    if (touch) touch.player(player, { person: person !== 0, keys: UTF8ToString(keys).split(' '), colour: colour });
  },

  // The event log (platformLogEvent), only when the page asks for it before
  // the start: with "events" in its address's fragment (#events, or
  // #room=CODE&events) or with window.brummelikastoEvents already an array.
  // Each line is "MS WHAT", MS the milliseconds since the start; the array
  // keeps the newest lines, at most 100000, and brummelikastoEventsDropped
  // counts those let go.
  webPageWantsEvents: function() {
    var asked = /(?:^#|&)events(?:&|$)/.test(location.hash);
    if (!Array.isArray(window['brummelikastoEvents'])) {
      if (!asked) return 0;
      window['brummelikastoEvents'] = [];
    }
    window['brummelikastoEventsDropped'] = window['brummelikastoEventsDropped'] || 0;
    return 1;
  },

  // With "texts" in the fragment too (#events&texts), the event log also
  // notes every text the game draws.
  webPageWantsTexts: function() {
    return /(?:^#|&)texts(?:&|$)/.test(location.hash) ? 1 : 0;
  },

  webPageLogEvent: function(ms, line) {
    var lines = window['brummelikastoEvents'];
    if (!Array.isArray(lines)) return;
    lines.push(Math.floor(ms) + ' ' + UTF8ToString(line));
    // Let go of the oldest in batches: one at a time would move them all.
    if (lines.length > 100000) {
      var over = lines.length - 90000;
      lines.splice(0, over);
      window['brummelikastoEventsDropped'] += over;
    }
  },

  // The text console is not shown on the page: the canvas goes black.
  webPageClear__deps: ['$webPage'],
  webPageClear: function() {
    if (!webPage.context) return;
    webPage.context.fillStyle = '#000';
    webPage.context.fillRect(0, 0, webPage.canvas.width, webPage.canvas.height);
  },
});
