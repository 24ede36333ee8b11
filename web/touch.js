// Touch controls of the page, for phones and tablets: beside or below the
// picture (never over it), drawn like the game's own panels in its palette
// and its font, read from the game's data files. They press keys through the
// same queue as the keyboard (webPage.events, src/platform/web.js): the
// screen the game shows (web.cpp tells it, platform.h TouchScreen) decides
// which controls show and which keys they press; in a match they are each
// side's own keys, so a match played by touch records and plays back like
// any other.
//
// On on a device with touch, or with #touch in the address (#notouch turns
// them off; either is kept). On a phone one person plays, against the
// computer unless the settings say otherwise; on a tablet in landscape both
// players' controls stand at their own sides.
(function() {
  'use strict';

  function stored(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }
  function store(key, value) {
    try { localStorage.setItem(key, value); } catch (e) {}
  }
  if (location.hash === '#touch') store('brummelikasto.touch', 'on');
  if (location.hash === '#notouch') store('brummelikasto.touch', 'off');
  var choice = stored('brummelikasto.touch');
  var hasTouch = navigator.maxTouchPoints > 0 || (window.matchMedia && matchMedia('(pointer: coarse)').matches);
  var on = choice === 'on' || (choice !== 'off' && hasTouch);
  var phone = Math.min(screen.width, screen.height) < 600;

  // The screens (platform.h TouchScreen).
  var OTHER = 0, MENU = 1, ANY_KEY = 2, CONFIRM_KEY = 3, NAME_ENTRY = 4, BROWSE = 5, MATCH = 6, CODE_ENTRY = 7,
      KEY_TO_BIND = 8;

  var touch = {
    on: on,
    phone: phone,
    kind: OTHER,
    menuShown: null,  // the menu on show: its items' place and the selected one
    players: {},      // by player: person, keys (code names), colour
    controls: [],     // the controls on show: their kind, element and rectangle
    // The settings file of a first visit: on a phone player 2 is the computer,
    // at the level that keeps the match close.
    firstSettings: function() { return on && phone ? '[players]\nplayer2 = "kone:sopiva"\n' : null; },
    screen: function() {},
    menu: function() {},
    player: function() {},
    language: function() {},
    texts: 'fi',      // the language of the game's texts: the labels follow it
  };
  window.brummelikastoTouch = touch;
  if (!on) return;

  var canvas = document.getElementById('screen');
  var layer = document.createElement('div');
  layer.id = 'touch';
  document.body.appendChild(layer);
  document.body.classList.add('touch');

  // --- The game's colours and font, from its data files ---

  var art = null;
  function loadArt() {
    if (art) return art;
    if (typeof FS === 'undefined') return null;
    try {
      var picture = FS.readFile('/data/kauppa.pcx');
      var font = FS.readFile('/data/FONTIT.JEE');
      var palette = [];
      for (var i = 0, at = picture.length - 768; i < 256; ++i, at += 3)
        palette.push([0, 1, 2].map(function(c) { return Math.floor(((picture[at + c] >> 2) * 255 + 31) / 63); }));
      art = { palette: palette, font: font };
    } catch (e) {
      return null;
    }
    return art;
  }
  var FILL = 12, LIGHT = 14, DARK = 8, OUTER_LIGHT = 248, OUTER_DARK = 0, INK = 248, HEADING = 47, WHITE = 15;
  // The font's glyphs in order; each is 6 x 8 cells, 0 for ink.
  var glyphOrder = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c5\u00c4\u00d61234567890,.!?=/()-:_@';

  // A small picture in palette colours, shown enlarged on a canvas.
  function Picture(width, height) {
    this.w = width;
    this.h = height;
    this.px = new Uint8Array(width * height);
  }
  Picture.prototype.set = function(x, y, c) {
    x = Math.round(x);
    y = Math.round(y);
    if (x >= 0 && y >= 0 && x < this.w && y < this.h) this.px[y * this.w + x] = c;
  };
  Picture.prototype.fill = function(x1, y1, x2, y2, c) {
    for (var y = y1; y <= y2; ++y)
      for (var x = x1; x <= x2; ++x) this.set(x, y, c);
  };
  // The game's bevelled panel (src/dialogs/dialogs.cpp) with its fill from
  // x1, y1 to x2, y2; pressed, the menu bar's grain instead of the fill.
  Picture.prototype.panel = function(x1, y1, x2, y2, pressed) {
    for (var y = y1; y <= y2; ++y)
      for (var x = x1; x <= x2; ++x) this.set(x, y, pressed ? 212 + Math.floor(Math.random() * 3) : FILL);
    for (x = x1 - 1; x <= x2; ++x) {
      this.set(x, y1 - 1, LIGHT);
      this.set(x, y2 + 1, DARK);
    }
    for (x = x1 - 2; x <= x2 + 1; ++x) {
      this.set(x, y1 - 2, OUTER_LIGHT);
      this.set(x, y2 + 2, OUTER_DARK);
    }
    for (y = y1 - 2; y <= y2 + 1; ++y) {
      this.set(x1 - 2, y, OUTER_LIGHT);
      this.set(x2 + 2, y + 1, OUTER_DARK);
    }
    for (y = y1; y <= y2; ++y) {
      this.set(x1 - 1, y, LIGHT);
      this.set(x2 + 1, y + 1, DARK);
    }
  };
  function glyphOf(ch) { return glyphOrder.indexOf(ch); }
  function glyphWidth(font, glyph) {
    var right = 0;
    for (var r = 0; r < 8; ++r)
      for (var c = 0; c < 6; ++c) if (font[48 * glyph + 6 * r + c] === 0) right = Math.max(right, c + 1);
    return Math.max(right, 2);
  }
  function textWidth(text) {
    var a = loadArt(), width = 0;
    for (var i = 0; i < text.length; ++i) {
      var glyph = glyphOf(text[i]);
      width += glyph < 0 ? 4 : glyphWidth(a.font, glyph) + 1;
    }
    return width;
  }
  // Text in the game's font, zoom times as large, with its dark copy one
  // step right and down like the game's headings.
  Picture.prototype.text = function(x, y, text, colour, zoom) {
    var font = loadArt().font;
    var self = this;
    function ink(dx, c) {
      var pen = 0;
      for (var i = 0; i < text.length; ++i) {
        var glyph = glyphOf(text[i]);
        if (glyph < 0) {
          pen += 4;
          continue;
        }
        for (var r = 0; r < 8; ++r)
          for (var k = 0; k < 6; ++k)
            if (font[48 * glyph + 6 * r + k] === 0)
              self.fill(x + dx + (pen + k) * zoom, y + dx + r * zoom, x + dx + (pen + k + 1) * zoom - 1,
                        y + dx + (r + 1) * zoom - 1, c);
        pen += glyphWidth(font, glyph) + 1;
      }
    }
    ink(zoom, OUTER_DARK);
    ink(0, colour);
  };
  Picture.prototype.centredText = function(cx, cy, text, colour, maxZoom) {
    var width = textWidth(text);
    var zoom = Math.max(1, Math.min(maxZoom || 3, Math.floor((this.w - 8) / width), Math.floor((this.h - 6) / 10)));
    this.text(Math.round(cx - width * zoom / 2), Math.round(cy - 4 * zoom), text, colour, zoom);
  };
  // A filled triangle pointing towards dx, dy (one of them 0), size pixels.
  Picture.prototype.arrow = function(cx, cy, dx, dy, size, colour) {
    for (var k = 0; k <= size; ++k)
      for (var j = -k; j <= k; ++j) {
        var along = size / 2 - k;
        this.set(cx + dx * along + dy * j, cy + dy * along + dx * j, colour);
      }
  };
  Picture.prototype.ring = function(cx, cy, r, colour) {
    for (var a = 0; a < 64; ++a) this.set(cx + r * Math.cos(a * Math.PI / 32), cy + r * Math.sin(a * Math.PI / 32), colour);
  };
  Picture.prototype.disc = function(cx, cy, r, colour) {
    for (var y = -r; y <= r; ++y)
      for (var x = -r; x <= r; ++x) if (x * x + y * y <= r * r) this.set(cx + x, cy + y, colour);
  };
  Picture.prototype.show = function(element) {
    var a = loadArt();
    element.width = this.w;
    element.height = this.h;
    var context = element.getContext('2d');
    var image = context.createImageData(this.w, this.h);
    for (var i = 0; i < this.px.length; ++i) {
      var rgb = a.palette[this.px[i]];
      image.data[4 * i] = rgb[0];
      image.data[4 * i + 1] = rgb[1];
      image.data[4 * i + 2] = rgb[2];
      image.data[4 * i + 3] = 255;
    }
    context.putImageData(image, 0, 0);
  };

  // --- Keys ---

  // How often each key is held by the controls: a key goes down with the
  // first control that holds it and up with the last. A tap holds its keys at
  // least this long, so the game's polling sees it even during its waits;
  // but when the game shows another screen, the keys pressed before go up at
  // once: the press has done its work, and held on it would work the next
  // screen too (the Enter that accepts a name would choose in the menu after).
  var shortestHoldMs = 120;
  var held = {};
  var holds = [];  // the releases of the holds not yet let go
  function sendKey(kind, code) {
    var webPage = window.Module && Module.webPage;
    if (code && webPage && webPage.running) webPage.events.push([kind, code]);
  }
  // Presses the keys; returns the function that lets them go.
  function hold(codes) {
    var since = Date.now();
    codes.forEach(function(code) {
      held[code] = (held[code] || 0) + 1;
      if (held[code] === 1) sendKey(1, code);
    });
    var done = false;
    function letGo() {
      if (done) return;
      done = true;
      holds.splice(holds.indexOf(letGo), 1);
      codes.forEach(function(code) {
        if (--held[code] === 0) sendKey(2, code);
      });
    }
    holds.push(letGo);
    return function() {
      if (!done) setTimeout(letGo, Math.max(0, shortestHoldMs - (Date.now() - since)));
    };
  }
  function letGoOfAll() {
    holds.slice().forEach(function(letGo) { letGo(); });
  }
  function startSound() {
    var webPage = window.Module && Module.webPage;
    if (webPage && webPage.startSound) webPage.startSound();
  }

  // --- Pointers: each finger on a control is followed until it lifts ---

  var fingers = {};  // by pointer id: { move(event), up() }
  window.addEventListener('pointermove', function(event) {
    var finger = fingers[event.pointerId];
    if (finger && finger.move) finger.move(event);
  }, true);
  function lift(event) {
    var finger = fingers[event.pointerId];
    delete fingers[event.pointerId];
    if (finger) finger.up(event);
  }
  window.addEventListener('pointerup', lift, true);
  window.addEventListener('pointercancel', lift, true);
  document.addEventListener('contextmenu', function(event) { event.preventDefault(); });

  function follow(element, start) {
    element.addEventListener('pointerdown', function(event) {
      event.preventDefault();
      startSound();
      var finger = start(event);
      if (finger) fingers[event.pointerId] = finger;
    });
  }

  // --- Controls ---

  // Every control is a canvas at a rectangle of the window (CSS pixels),
  // drawn in pixels of scale CSS pixels each.
  var scale = 2;
  function place(kind, rect, draw) {
    var element = document.createElement('canvas');
    element.className = 'control ' + kind;
    element.style.left = rect.x + 'px';
    element.style.top = rect.y + 'px';
    element.style.width = rect.w + 'px';
    element.style.height = rect.h + 'px';
    layer.appendChild(element);
    var control = { kind: kind, element: element, rect: rect, pressed: false };
    control.redraw = function() {
      var picture = new Picture(Math.max(8, Math.round(rect.w / scale)), Math.max(8, Math.round(rect.h / scale)));
      draw(picture, control);
      picture.show(element);
    };
    control.redraw();
    touch.controls.push(control);
    return control;
  }

  // The labels in English, when the game's texts are.
  var inEnglish = { 'PELAAJA': 'PLAYER', 'LIS\u00c4\u00c4': 'MORE', 'VALITSE': 'CHOOSE', 'PERU': 'BACK',
                    'JATKA': 'GO ON', 'KOPPI': 'CATCH', 'TAUKO': 'PAUSE', 'KOKO': 'FULL' };
  function shown(label) { return (touch.texts === 'en' && inEnglish[label]) || label; }

  // A button: its keys are held while a finger is on it. label: a text, or
  // a function that draws on the button's picture.
  function button(kind, rect, label, codes, onUp) {
    var control = place(kind, rect, function(p, c) {
      p.panel(3, 3, p.w - 4, p.h - 4, c.pressed);
      if (typeof label === 'function') label(p);
      else p.centredText(p.w / 2, p.h / 2, shown(label), INK);
    });
    follow(control.element, function() {
      var release = hold(codes());
      control.pressed = true;
      control.redraw();
      return {
        up: function() {
          release();
          control.pressed = false;
          control.redraw();
          if (onUp) onUp();
        },
      };
    });
    return control;
  }
  function arrowLabel(dx, dy) {
    return function(p) { p.arrow(p.w / 2, p.h / 2, dx, dy, Math.min(p.w, p.h) / 4, INK); };
  }

  // The direction control: the finger's first touch is the middle; dragging
  // it from there presses one of eight directions (a diagonal holds two).
  function directionControl(rect, player) {
    var origin = null, thumb = null, pressed = [];
    var releases = {};
    var keys = function() { return touch.players[player].keys; };
    var control = place('direction', rect, function(p) {
      p.panel(3, 3, p.w - 4, p.h - 4, false);
      var r = Math.min(p.w, p.h) / 6;
      var at = origin ? { x: (origin.x - rect.x) / scale, y: (origin.y - rect.y) / scale } : { x: p.w / 2, y: p.h / 2 };
      var lit = function(code) { return pressed.indexOf(code) >= 0 ? HEADING : (origin ? INK : DARK); };
      var k = keys();
      p.arrow(at.x, at.y - 1.6 * r, 0, -1, r / 1.5, lit(k[0]));
      p.arrow(at.x, at.y + 1.6 * r, 0, 1, r / 1.5, lit(k[1]));
      p.arrow(at.x - 1.6 * r, at.y, -1, 0, r / 1.5, lit(k[2]));
      p.arrow(at.x + 1.6 * r, at.y, 1, 0, r / 1.5, lit(k[3]));
      p.ring(at.x, at.y, r, origin ? LIGHT : DARK);
      if (thumb) p.disc((thumb.x - rect.x) / scale, (thumb.y - rect.y) / scale, Math.max(2, r / 2), HEADING);
    });
    var dead = Math.max(10, Math.min(rect.w, rect.h) * 0.08);
    function steer(x, y) {
      var k = keys(), want = [];
      thumb = { x: x, y: y };
      var dx = x - origin.x, dy = y - origin.y;
      if (dx * dx + dy * dy >= dead * dead) {
        // 0 right, 2 down, 4 left, 6 up; the odd ones between.
        var sector = (Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) + 8) % 8;
        if (sector === 7 || sector <= 1) want.push(k[3]);
        if (sector >= 1 && sector <= 3) want.push(k[1]);
        if (sector >= 3 && sector <= 5) want.push(k[2]);
        if (sector >= 5 && sector <= 7) want.push(k[0]);
      }
      pressed.forEach(function(code) {
        if (want.indexOf(code) < 0) {
          releases[code]();
          delete releases[code];
        }
      });
      want.forEach(function(code) {
        if (!releases[code]) releases[code] = hold([code]);
      });
      pressed = want;
      control.redraw();
    }
    follow(control.element, function(event) {
      if (origin) return null;  // one finger steers
      origin = { x: event.clientX, y: event.clientY };
      steer(event.clientX, event.clientY);
      return {
        move: function(e) { steer(e.clientX, e.clientY); },
        up: function() {
          for (var code in releases) releases[code]();
          releases = {};
          pressed = [];
          origin = thumb = null;
          control.redraw();
        },
      };
    });
    return control;
  }

  // A side's label in its paddle's colour.
  function playerLabel(rect, player) {
    return place('label', rect, function(p) {
      p.centredText(p.w / 2, p.h / 2, shown('PELAAJA') + ' ' + player, touch.players[player].colour || WHITE, 2);
    });
  }

  // --- Where the picture and the controls go ---

  function inset(r, by) { return { x: r.x + by, y: r.y + by, w: r.w - 2 * by, h: r.h - 2 * by }; }
  // The largest box of at most maxW x maxH in r, centred across, at r's
  // foot (align 1), middle (0.5) or top (0).
  function within(r, maxW, maxH, align) {
    var w = Math.min(r.w, maxW), h = Math.min(r.h, maxH);
    return { x: Math.round(r.x + (r.w - w) / 2), y: Math.round(r.y + (r.h - h) * align), w: Math.round(w), h: Math.round(h) };
  }
  // r cut into rows of the given shares of its height.
  function rows(r, shares) {
    var total = shares.reduce(function(a, b) { return a + b; }, 0), y = r.y;
    return shares.map(function(share) {
      var h = r.h * share / total, row = { x: r.x, y: Math.round(y), w: r.w, h: Math.round(h) };
      y += h;
      return row;
    });
  }
  function columns(r, count) {
    var out = [];
    for (var k = 0; k < count; ++k) out.push({ x: Math.round(r.x + r.w * k / count), y: r.y, w: Math.round(r.w / count), h: r.h });
    return out;
  }
  function grid(r, cols, count) {
    var lines = Math.ceil(count / cols), out = [];
    for (var k = 0; k < count; ++k) {
      var col = k % cols, line = Math.floor(k / cols);
      out.push(inset({ x: Math.round(r.x + r.w * col / cols), y: Math.round(r.y + r.h * line / lines),
                       w: Math.round(r.w / cols), h: Math.round(r.h / lines) }, 2));
    }
    return out;
  }

  // The picture as large as fits beside (landscape) or above (portrait)
  // room for the controls; two zones for controls, left and right, each with
  // a strip at its top for the small corner buttons.
  // The corner buttons (TAUKO, KOKO) are 48 CSS px high, as a thumb needs.
  var stripHeight = 56;
  function frame() {
    var W = window.innerWidth, H = window.innerHeight, picture, left, right, strip;
    if (W > H) {
      var side = Math.max(140, Math.min(260, W * 0.19));
      var width = Math.floor(Math.min(W - 2 * side, H * 4 / 3));
      side = Math.floor((W - width) / 2);
      picture = { x: side, y: Math.floor((H - width * 3 / 4) / 2), w: width, h: Math.floor(width * 3 / 4) };
      left = { x: 0, y: stripHeight, w: side, h: H - stripHeight };
      right = { x: side + width, y: stripHeight, w: W - side - width, h: H - stripHeight };
      strip = [{ x: 0, y: 0, w: side, h: stripHeight }, { x: side + width, y: 0, w: W - side - width, h: stripHeight }];
    } else {
      var w = Math.floor(Math.min(W, H * 0.55 * 4 / 3));
      picture = { x: Math.floor((W - w) / 2), y: 0, w: w, h: Math.floor(w * 3 / 4) };
      var top = picture.h + stripHeight, halves = columns({ x: 0, y: top, w: W, h: H - top }, 2);
      left = halves[0];
      right = halves[1];
      strip = columns({ x: 0, y: picture.h, w: W, h: stripHeight }, 2);
    }
    return { picture: picture, left: inset(left, 6), right: inset(right, 6), strip: strip, landscape: W > H };
  }

  var shown = null;  // the frame of the controls on show
  function build() {
    touch.controls = [];
    layer.textContent = '';
    var f = frame();
    shown = f;
    canvas.style.left = f.picture.x + 'px';
    canvas.style.top = f.picture.y + 'px';
    canvas.style.width = f.picture.w + 'px';
    canvas.style.height = f.picture.h + 'px';
    scale = Math.max(2, Math.min(4, Math.round(Math.min(f.left.w, f.left.h) / 80)));
    if (!loadArt()) return;
    var L = f.left, R = f.right, kind = touch.kind;
    var big = Math.min(L.w, 240);
    // Where thumbs rest: the middle of a side, the lower part below the picture.
    var rest = f.landscape ? 0.5 : 0.85;
    if (kind === MENU) {
      var menu = touch.menuShown || {};
      var keys = [['up', 'ArrowUp', arrowLabel(0, -1)], ['down', 'ArrowDown', arrowLabel(0, 1)]];
      var parts = rows(within(L, big, big * 1.6, rest), menu.extraKey ? [1, 1, 1] : [1, 1]);
      keys.forEach(function(k, i) { button('key ' + k[0], inset(parts[i], 4), k[2], function() { return [k[1]]; }); });
      if (menu.extraKey)
        button('key extra', inset(parts[2], 4), 'LIS\u00c4\u00c4', function() { return [menu.extraKey]; });
      button('key choose', within(R, big, big * 0.8, rest), 'VALITSE', function() { return ['Enter']; });
    } else if (kind === KEY_TO_BIND) {
      // A key is bound from the keyboard only: by touch the way back, which
      // leaves the key as it was.
      button('key back', within(R, big, big * 0.8, rest), 'PERU', function() { return ['Escape']; });
    } else if (kind === ANY_KEY || kind === CONFIRM_KEY) {
      var go = function() { return [kind === ANY_KEY ? 'KeyJ' : 'Enter']; };
      button('key go', within(L, big, big, rest), 'JATKA', go);
      button('key go', within(R, big, big, rest), 'JATKA', go);
    } else if (kind === NAME_ENTRY || kind === CODE_ENTRY) {
      var letters = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split('').map(function(ch) { return ['letter-' + ch, ch, 'Key' + ch]; });
      // A room code has the digits 2 to 9 besides the letters.
      if (kind === CODE_ENTRY)
        letters = letters.concat('23456789'.split('').map(function(ch) { return ['digit-' + ch, ch, 'Digit' + ch]; }));
      letters.push(['backspace', function(p) {
        p.arrow(p.w / 2 - 3, p.h / 2, -1, 0, Math.min(p.w, p.h) / 4, INK);
        p.fill(Math.round(p.w / 2 - 2), Math.round(p.h / 2 - 1), Math.round(p.w / 2 + 5), Math.round(p.h / 2), INK);
      }, 'Backspace']);
      letters.push(['enter', 'OK', 'Enter']);
      // Name entry is left with the name as it was.
      if (kind === NAME_ENTRY) letters.push(['back', 'PERU', 'Escape']);
      var pad = function(zone, keys) {
        var cols = Math.max(2, Math.round(Math.sqrt(keys.length * zone.w / zone.h)));
        grid(zone, cols, keys.length).forEach(function(r, i) {
          button('key ' + keys[i][0], r, keys[i][1], function() { return [keys[i][2]]; });
        });
      };
      if (f.landscape) {
        var half = Math.ceil(letters.length / 2);
        pad(L, letters.slice(0, half));
        pad(R, letters.slice(half));
      } else {
        pad({ x: L.x, y: L.y, w: R.x + R.w - L.x, h: L.h }, letters);
      }
    } else if (kind === BROWSE) {
      var arrows = columns(within(L, big, big / 2, rest), 2);
      button('key left', inset(arrows[0], 4), arrowLabel(-1, 0), function() { return ['ArrowLeft']; });
      button('key right', inset(arrows[1], 4), arrowLabel(1, 0), function() { return ['ArrowRight']; });
      button('key choose', within(R, big, big * 0.8, rest), 'VALITSE', function() { return ['Enter']; });
    } else if (kind === MATCH) {
      var persons = [1, 2].filter(function(p) { return touch.players[p] && touch.players[p].person; });
      var catchKey = function(p) { return function() { return [touch.players[p].keys[4]]; }; };
      if (persons.length === 1 && !f.landscape) {
        // Upright, all the room below the picture: the direction control
        // (a thumb drags from wherever it lands) over the left three
        // fifths, the catch button over the rest, both the whole height.
        var p = persons[0], below = { x: L.x, y: L.y, w: R.x + R.w - L.x, h: L.h };
        var split = Math.floor(below.w * 0.6);
        directionControl({ x: below.x, y: below.y, w: split - 4, h: below.h }, p);
        button('catch', { x: below.x + split + 4, y: below.y, w: below.w - split - 4, h: below.h }, 'KOPPI', catchKey(p));
      } else if (persons.length === 1) {
        var p = persons[0];
        directionControl(within(L, L.w, L.w, 0.6), p);
        button('catch', within(R, R.w * 0.8, R.w * 0.8, 0.6), 'KOPPI', catchKey(p));
      } else if (persons.length === 2) {
        [[1, L], [2, R]].forEach(function(side) {
          var parts = rows(side[1], [0.5, 2, 3]);
          playerLabel(parts[0], side[0]);
          button('catch', within(parts[1], side[1].w * 0.8, parts[1].h, 0.5), 'KOPPI', catchKey(side[0]));
          directionControl(within(parts[2], side[1].w, side[1].w, 1), side[0]);
        });
      }
      // The pause key: the players' own, or Esc watching a replay.
      button('key pause', inset(within(f.strip[0], 128, stripHeight, 0), 4), 'TAUKO', function() {
        var keys = persons.map(function(p) { return touch.players[p].keys[5]; });
        return keys.length ? keys : ['Escape'];
      });
    }
    if (!document.fullscreenElement && !(window.matchMedia && matchMedia('(display-mode: fullscreen)').matches) &&
        document.documentElement.requestFullscreen)
      button('key fullscreen', inset(within(f.strip[1], 128, stripHeight, 0), 4), 'KOKO', function() { return []; },
             function() {
               document.documentElement.requestFullscreen().then(function() {
                 if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
               }).catch(function() {}).then(build);
             });
  }

  // --- Taps on the picture ---

  // The spot of the 320 x 200 picture under a finger.
  function spotOf(event) {
    var box = canvas.getBoundingClientRect();
    return { x: (event.clientX - box.left) * 320 / box.width, y: (event.clientY - box.top) * 200 / box.height };
  }
  follow(canvas, function(event) {
    var release = null;
    if (touch.kind === MENU && touch.menuShown) {
      // The first tap moves the bar to an item, a tap on the bar chooses it.
      var m = touch.menuShown, at = spotOf(event);
      var item = Math.floor((at.y - m.y) / m.itemHeight) + 1;
      if (at.x < m.x || at.x >= m.x + m.width || at.y < m.y || item < 1 || item > m.count) return null;
      if (item === m.selected) release = hold(['Enter']);
      else sendKey(4, String(item));
    } else if (touch.kind === ANY_KEY || touch.kind === CONFIRM_KEY) {
      release = hold([touch.kind === ANY_KEY ? 'KeyJ' : 'Enter']);
    }
    return release ? { up: release } : null;
  });

  // --- What the game tells (src/platform/web.js) ---

  touch.screen = function(kind) {
    if (kind === touch.kind && kind !== MENU) return;
    letGoOfAll();
    touch.kind = kind;
    if (kind !== MENU) touch.menuShown = null;
    build();
  };
  touch.menu = function(menu) {
    var before = touch.menuShown;
    touch.menuShown = menu;
    // Only a new menu changes the controls; the bar's moves do not.
    if (touch.kind !== MENU || !before || before.extraKey !== menu.extraKey) {
      if (touch.kind !== MENU) letGoOfAll();
      touch.kind = MENU;
      build();
    }
  };
  touch.language = function(code) {
    if (code === touch.texts) return;
    touch.texts = code;
    build();
  };
  touch.player = function(player, side) {
    touch.players[player] = side;
    side.colour = side.colour || WHITE;
  };
  // The controls on show and the picture's place, for the page's tests.
  touch.state = function() {
    return {
      kind: touch.kind,
      picture: canvas.getBoundingClientRect().toJSON(),
      controls: touch.controls.map(function(c) { return { kind: c.kind, rect: c.element.getBoundingClientRect().toJSON() }; }),
      held: Object.keys(held).filter(function(code) { return held[code] > 0; }),
    };
  };

  window.addEventListener('resize', build);
  document.addEventListener('fullscreenchange', build);
  build();
})();
