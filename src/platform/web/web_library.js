// The browser's side of the web machine, linked into each program by emscripten. The page hands
// the module its canvas, its audio context (created on the starting gesture) with the node to
// play into, keyForProgram (whether a keydown is the program's or the page's) and onEnd.
mergeInto(LibraryManager.library, {
  $velmora__deps: ['$callUserCallback'],
  $velmora: {
    // The sound runs this far ahead of the logic's timeline, so that every tone change is
    // scheduled on the audio clock before it is due, whatever the browser's timer jitter.
    leadSeconds: 0.1,
    // How often the sound clock looks for due player ticks while the logic waits for something
    // else; well inside the lead.
    clockIntervalMs: 40,
    startMs: 0,
    wokeAt: 0,
    wake: null,
    wakeOnKey: false,
    // The wait's end on performance.now()'s clock (-1: none) and the one timer that ends waits,
    // armed for timerAt (-1: none). A wait that ends earlier leaves the timer armed: a timer
    // costs more than a wake in Firefox (it saves the script's stack), and the image loop's
    // waits each end on a key long before their second. The timer re-arms itself when it fires
    // before the wait then running is due.
    deadline: -1,
    timerAt: -1,
    timeout: 0,
    halted: false,
    presentPending: false,
    // A key's name and code for the logic, in one place of the module's memory for all keys
    // rather than on its stack for each. Each is cut at a whole character to fit: every name the
    // logic tells apart is far shorter, and a longer name is none of them, cut or not.
    keyText: 0,
    keyTextBytes: 64,
    // A frame is presented at the display's next refresh, or after this at the latest: WebKit
    // gives a page its first animation frame only 0.25 to 0.5 s after it asks.
    presentLatestMs: 34,
    presentFrame: 0,
    presentTimer: 0,
    context: null,
    audio: null,  // {context, output, oscillator}
    clockTimer: 0,
    // While the player rests longer than this the audio context is suspended: a running one
    // renders silence all the time, a few per cent of a core in the page and the browser's
    // audio service. Waking it takes 4 ms in Chromium, up to 2 s in Firefox, so short rests
    // (a beep after each image, the prompts' beeps) keep it running.
    restLimitMs: 5000,
    suspendTimer: 0,
    // A suspended context, or one that has not started yet, is woken by the next note; the
    // tone changes wait for it this long at most, then the player goes on silently.
    wakeLimitMs: 3000,
    asleep: false,
    waking: false,
    waitingTones: [],
    wakeTimer: 0,
    // Seconds added to every tone change of the player's current run, so that a note that
    // waited for the context, or that the page placed too late, keeps its own length.
    lateness: 0,
    newRun: true,
    // Where the last tone change went on the audio clock: a new run never starts before it.
    lastChangeAt: 0,
    // How far ahead of the audio clock a late tone change is placed.
    marginSeconds: 0.05,
    // The sound clock: the audio context's while it runs, else the page's, going on from
    // where the other one stopped so that it never jumps back.
    soundBase: 0,
    soundLast: 0,
    soundOnAudio: false,

    audioRuns: function() {
      var a = velmora.audio;
      return a !== null && a.context.state === 'running' && !velmora.asleep;
    },
    soundSeconds: function() {
      var onAudio = velmora.audioRuns();
      var now = onAudio ? velmora.audio.context.currentTime : performance.now() / 1000;
      if (onAudio !== velmora.soundOnAudio) {
        velmora.soundBase = now - velmora.soundLast;
        velmora.soundOnAudio = onAudio;
      }
      velmora.soundLast = Math.max(velmora.soundLast, now - velmora.soundBase);
      return velmora.soundLast;
    },
    // Puts a tone change of the player tick due atSeconds on the audio clock, a lead ahead.
    placeTone: function(hz, atSeconds) {
      var a = velmora.audio;
      var natural = velmora.soundBase + atSeconds + velmora.leadSeconds;
      if (velmora.newRun) {
        velmora.newRun = false;
        velmora.lateness = Math.max(0, velmora.lastChangeAt - natural);
      }
      var earliest = a.context.currentTime + velmora.marginSeconds;
      if (natural + velmora.lateness < earliest) velmora.lateness = earliest - natural;
      var at = natural + velmora.lateness;
      velmora.lastChangeAt = at;
      if (hz === 0) {
        if (a.oscillator !== null) a.oscillator.stop(at);
        a.oscillator = null;
      } else if (a.oscillator === null) {
        // A note from silence starts a fresh wave with its rising edge, as on the desktop; the
        // browser's square wave is band-limited.
        a.oscillator = a.context.createOscillator();
        a.oscillator.type = 'square';
        a.oscillator.frequency.setValueAtTime(hz, at);
        a.oscillator.connect(a.output);
        a.oscillator.start(at);
      } else {
        a.oscillator.frequency.setValueAtTime(hz, at);
      }
    },
    // Wakes the context for the notes to come; their tone changes wait until it runs.
    wakeAudio: function() {
      var a = velmora.audio;
      if (a === null || velmora.waking || velmora.audioRuns()) return;
      velmora.waking = true;
      var done = function(runs) {
        if (!velmora.waking || velmora.audio !== a) return;
        velmora.waking = false;
        clearTimeout(velmora.wakeTimer);
        var tones = velmora.waitingTones;
        velmora.waitingTones = [];
        if (!runs) return;  // the browser did not start it: these notes stay silent
        velmora.asleep = false;
        velmora.soundSeconds();  // back on the audio clock before the waiting tones are placed
        for (var i = 0; i < tones.length; ++i) velmora.placeTone(tones[i][0], tones[i][1]);
      };
      velmora.wakeTimer = setTimeout(function() { done(false); }, velmora.wakeLimitMs);
      // Also while a suspension is still under way: resume waits for it.
      a.context.resume().then(function() {
        done(a.context.state === 'running');
      }, function() { done(false); });
    },
    restAudio: function() {
      var a = velmora.audio;
      velmora.suspendTimer = 0;
      if (!velmora.audioRuns()) return;
      // The notes scheduled ahead play first.
      var ahead = velmora.lastChangeAt - a.context.currentTime;
      if (ahead > 0) {
        velmora.suspendTimer = setTimeout(velmora.restAudio, ahead * 1000 + 50);
        return;
      }
      velmora.soundSeconds();
      velmora.asleep = true;
      velmora.soundSeconds();  // onto the page's clock before the audio clock stops
      a.context.suspend().catch(function() {});
    },
    resume: function() {
      var wake = velmora.wake;
      if (wake === null) return;
      velmora.wake = null;
      velmora.deadline = -1;
      // A program that ends on the way throws out of the logic: its end, not an error.
      callUserCallback(wake);
    },
    armTimer: function() {
      if (velmora.timerAt >= 0 && velmora.timerAt <= velmora.deadline) return;
      clearTimeout(velmora.timeout);
      velmora.timerAt = velmora.deadline;
      velmora.timeout = setTimeout(velmora.timerFired, velmora.deadline - performance.now());
    },
    timerFired: function() {
      var firedFor = velmora.timerAt;
      velmora.timerAt = -1;
      if (velmora.deadline < 0) return;
      if (firedFor === velmora.deadline) velmora.resume();
      else velmora.armTimer();
    },
    // Converts and puts only the box of 4-pixel columns and rows that changed since the last
    // frame: a blinking cursor is one cell, not the whole screen, for the page and the compositor.
    present: function() {
      if (!velmora.presentPending) return;
      velmora.presentPending = false;
      cancelAnimationFrame(velmora.presentFrame);
      clearTimeout(velmora.presentTimer);
      if (velmora.context === null) return;
      var frame = _velmora_frame();
      var pixels = HEAPU8.subarray(frame, frame + 640 * 480);
      var words = HEAPU32.subarray(frame >> 2, (frame >> 2) + 640 * 480 / 4);
      var shown = velmora.shown;
      var top = 480, bottom = -1, left = 160, right = -1;
      for (var y = 0; y < 480; ++y) {
        var row = y * 160;
        var x = 0;
        while (x < 160 && words[row + x] === shown[row + x]) ++x;
        if (x === 160) continue;
        var end = 159;
        while (words[row + end] === shown[row + end]) --end;
        if (y < top) top = y;
        bottom = y;
        if (x < left) left = x;
        if (end > right) right = end;
      }
      // The first frame is put whole: a canvas made without alpha need not start black in
      // every engine (WebKit's reads back transparent).
      if (velmora.framesShown === 0) {
        top = left = 0;
        bottom = 479;
        right = 159;
      }
      if (bottom < 0) return;
      var colours = HEAPU32.subarray(_velmora_canvas_colours() >> 2,
                                     (_velmora_canvas_colours() >> 2) + 16);
      var out = velmora.imageWords;
      for (var y2 = top; y2 <= bottom; ++y2) {
        for (var i = y2 * 640 + left * 4, stop = y2 * 640 + right * 4 + 4; i < stop; ++i)
          out[i] = colours[pixels[i] & 15];
        shown.set(words.subarray(y2 * 160 + left, y2 * 160 + right + 1), y2 * 160 + left);
      }
      velmora.context.putImageData(velmora.image, 0, 0, left * 4, top, (right - left + 1) * 4,
                                   bottom - top + 1);
      ++velmora.framesShown;
      if (Module['onFrame']) Module['onFrame']();
    },
    keyDown: function(event) {
      if (velmora.halted) return;
      if (Module['keyForProgram'] && !Module['keyForProgram'](event)) return;
      // A key is a gesture: a context the browser would not start yet may start now.
      var a = velmora.audio;
      if (a !== null && a.context.state !== 'running' && !velmora.asleep && !velmora.waking)
        a.context.resume().catch(function() {});
      var modifiers = (event.ctrlKey ? 1 : 0) | (event.altKey ? 2 : 0) |
                      (event.getModifierState('AltGraph') ? 4 : 0) | (event.metaKey ? 8 : 0);
      var text = velmora.keyText, bytes = velmora.keyTextBytes;
      stringToUTF8(event.key || '', text, bytes);
      stringToUTF8(event.code || '', text + bytes, bytes);
      var verdict = _velmora_key_down(text, text + bytes, modifiers);
      if (verdict & 1) event.preventDefault();
      if ((verdict & 2) && Module['toggleFullScreen']) Module['toggleFullScreen']();
      if ((verdict & 4) && velmora.wakeOnKey) velmora.resume();
    },
    startSound: function() {
      var context = Module['audioContext'];
      if (!context) return;
      var output = context.createGain();
      // The level of the desktop program's square wave: 5000 of 32768.
      output.gain.value = 5000 / 32768;
      // The page's own node (its mute) or the speakers.
      output.connect(Module['audioOutput'] || context.destination);
      velmora.audio = {context: context, output: output, oscillator: null};
    },
    stopSound: function() {
      var a = velmora.audio;
      // The page's context may serve the next program: nothing of this one touches it later.
      clearTimeout(velmora.suspendTimer);
      clearTimeout(velmora.wakeTimer);
      velmora.waking = false;
      if (a === null) return;
      if (a.oscillator !== null) a.oscillator.stop();
      a.output.disconnect();
      velmora.audio = null;
    },
  },

  velmora_wait__deps: ['$velmora', '$Asyncify'],
  velmora_wait: function(milliseconds, wakeOnKey) {
    // How long the logic ran since it last woke, for the page's figures (an image's drawing):
    // once a wait, not again when the resumed logic comes back to this call.
    if (Module['onBusy'] && velmora.wokeAt > 0 && Asyncify.state === Asyncify.State.Normal)
      Module['onBusy'](performance.now() - velmora.wokeAt);
    Asyncify.handleSleep(function(wakeUp) {
      velmora.wake = function() {
        velmora.wokeAt = performance.now();
        wakeUp();
      };
      velmora.wakeOnKey = wakeOnKey !== 0;
      if (milliseconds >= 0) {
        velmora.deadline = performance.now() + milliseconds;
        velmora.armTimer();
      }
    });
  },

  velmora_halt__deps: ['$velmora'],
  velmora_halt: function(status, message) {
    var text = UTF8ToString(message);
    // The logic stops here, and the page lets the module go. Throwing out of it needs no
    // instrumentation of the many routines that can end the program, as a wait would; whoever
    // called into the logic (callMain, resume, the sound clock) takes 'unwind' as its end.
    velmora.halted = true;
    velmora.wake = null;
    velmora.deadline = -1;
    clearTimeout(velmora.timeout);
    clearInterval(velmora.clockTimer);
    velmora.stopSound();
    removeEventListener('keydown', velmora.keyDown, true);
    if (velmora.presentPending) velmora.present();
    if (Module['onEnd']) Module['onEnd'](status, text);
    throw 'unwind';
  },

  velmora_show_display__deps: ['$velmora'],
  velmora_show_display: function() {
    var canvas = Module['canvas'];
    velmora.context = canvas.getContext('2d', {alpha: false, desynchronized: true});
    velmora.image = velmora.context.createImageData(640, 480);
    velmora.imageWords = new Uint32Array(velmora.image.data.buffer);
    velmora.shown = new Uint32Array(640 * 480 / 4);
    velmora.framesShown = 0;
  },

  velmora_request_present__deps: ['$velmora'],
  velmora_request_present: function() {
    if (velmora.presentPending) return;
    velmora.presentPending = true;
    velmora.presentFrame = requestAnimationFrame(velmora.present);
    velmora.presentTimer = setTimeout(velmora.present, velmora.presentLatestMs);
  },

  velmora_elapsed_ms__deps: ['$velmora'],
  velmora_elapsed_ms: function() {
    return performance.now() - velmora.startMs;
  },

  velmora_sound_seconds__deps: ['$velmora'],
  velmora_sound_seconds: function() {
    return velmora.soundSeconds();
  },

  velmora_local_ms: function() {
    var now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
           now.getMilliseconds();
  },

  velmora_set_tone__deps: ['$velmora'],
  velmora_set_tone: function(hz, atSeconds) {
    if (velmora.waking) velmora.waitingTones.push([hz, atSeconds]);
    else if (velmora.audioRuns()) velmora.placeTone(hz, atSeconds);
  },

  velmora_start__deps: ['$velmora', 'malloc'],
  velmora_start: function() {
    velmora.keyText = _malloc(2 * velmora.keyTextBytes);
    velmora.startMs = performance.now();
    velmora.startSound();
    velmora.soundOnAudio = velmora.audioRuns();
    velmora.soundBase = velmora.soundOnAudio ? velmora.audio.context.currentTime
                                             : performance.now() / 1000;
    velmora.soundLast = 0;
    addEventListener('keydown', velmora.keyDown, true);
  },

  velmora_sound_clock_needed__deps: ['$velmora'],
  velmora_sound_clock_needed: function() {
    if (velmora.halted) return;
    clearTimeout(velmora.suspendTimer);
    velmora.suspendTimer = 0;
    velmora.newRun = true;
    velmora.wakeAudio();
    if (velmora.clockTimer !== 0) return;
    velmora.clockTimer = setInterval(function() {
      var busy = true;
      callUserCallback(function() { busy = _velmora_sound_clock() !== 0; });
      if (velmora.halted || busy) return;
      clearInterval(velmora.clockTimer);  // resting: the next note starts the timer again
      velmora.clockTimer = 0;
      velmora.suspendTimer = setTimeout(velmora.restAudio, velmora.restLimitMs);
    }, velmora.clockIntervalMs);
  },
});
