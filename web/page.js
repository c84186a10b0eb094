// The page around one program: loading its module (velmora.js and velmora.wasm) and saying what
// failed, the start card, the screen's scale and full screen, the page's buttons (keys, mute,
// full screen), the key strip of a touch screen, the service worker that keeps its files, and
// starting the program on the first key, click or tap, the gesture a browser wants before sound.
(function () {
  'use strict';
  var texts = document.body.dataset;
  var canvas = document.getElementById('screen');
  var view = document.getElementById('view');
  var strip = document.getElementById('strip');
  var bar = document.getElementById('bar');
  var card = document.getElementById('card');
  var cardText = document.getElementById('card-text');
  var cardDetail = document.getElementById('card-detail');
  var cardButton = document.getElementById('card-button');
  var keyTable = document.getElementById('key-table');
  var keysButton = document.getElementById('keys-button');
  var muteButton = document.getElementById('mute-button');
  var fullScreenButton = document.getElementById('full-screen');
  var notice = document.getElementById('notice');
  var audioContext = null;
  var audioOutput = null;  // the page's own node before the speakers: its mute
  var muted = false;
  var compiled = null;  // the module's wasm compiling, a promise
  var made = null;  // the program's module being made
  var module = null;
  var state = 'loading';  // then ready, starting, running, ended; failed when the load failed
  // A new build's service worker took over from the one this page's program came from.
  var replaced = false;
  // Figures of the page, for whoever measures it.
  var figures = window.velmoraFigures = {};
  var startedAt = 0;

  // The page's buttons keep this far from the edges and from the screen.
  var barMargin = 8;

  // The files are asked for before the page's set-up below, which then runs while they come.
  load(false).then(keepFiles);

  function touchShown() {
    return document.body.classList.contains('touch');
  }

  function fullScreenElement() {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  }

  // The screen's size in CSS pixels in an area of the page, and whether it is drawn sharp.
  // In a desktop window the scale is a whole number of device pixels, so that every pixel of the
  // screen is the same square of them. In full screen the screen fills the area, 4 : 3, each
  // pixel a block of device pixels whose widths differ by one at most (nearest neighbour). On a
  // touch screen it takes the area's width or height, smoothly scaled, as a phone's is too
  // small in device pixels for a whole scale that is not a third of it. Below one device pixel
  // per pixel no whole number fits, and it is scaled down to the area, smoothly.
  function screenSize(width, height, ratio, full) {
    var fit = Math.min(width / 640, height / 480);
    if (touchShown()) {
      var scale = fit >= 1 ? Math.floor(fit) : fit;
      return {width: 640 * scale, height: 480 * scale, sharp: scale >= 1};
    }
    var deviceFit = fit * ratio;
    if (full && deviceFit >= 1)
      return {width: Math.floor(640 * deviceFit) / ratio, height: Math.floor(480 * deviceFit) / ratio,
              sharp: true};
    if (deviceFit >= 1) {
      var whole = Math.floor(deviceFit);
      return {width: 640 * whole / ratio, height: 480 * whole / ratio, sharp: true};
    }
    return {width: 640 * fit, height: 480 * fit, sharp: false};
  }

  // Places the screen and the page's buttons: the buttons never lie over the screen. They go
  // into the room the screen leaves on the right or below; where it leaves none, the screen
  // gives up the room for them, or in full screen they are not shown.
  function fitScreen() {
    var ratio = window.devicePixelRatio || 1;
    var full = fullScreenElement() !== null;
    document.body.classList.toggle('full', full);
    var width = view.clientWidth;
    var height = view.clientHeight;
    var barShown = !touchShown();
    bar.hidden = !barShown;  // shown while it is measured
    var thickness = barShown ? Math.min(bar.offsetWidth, bar.offsetHeight) + 2 * barMargin : 0;
    var places = [{width: width, height: height, side: null}];
    if (barShown && !full)
      places.push({width: width - thickness, height: height, side: 'right'},
                  {width: width, height: height - thickness, side: 'below'});
    var best = null;
    places.forEach(function (place) {
      var size = screenSize(place.width, place.height, ratio, full);
      // Whole device pixels from the area's corner, so that no row or column is blended.
      size.left = Math.floor((place.width * ratio - size.width * ratio) / 2 + 1e-6) / ratio;
      size.top = Math.floor((place.height * ratio - size.height * ratio) / 2 + 1e-6) / ratio;
      size.side = place.side;
      if (place.side === null && barShown) {
        if (width - size.left - size.width >= thickness) size.side = 'right';
        else if (height - size.top - size.height >= thickness) size.side = 'below';
        else if (!full) return;
      }
      if (best === null || size.width > best.width + 1e-6) best = size;
    });
    canvas.style.left = best.left + 'px';
    canvas.style.top = best.top + 'px';
    canvas.style.width = best.width + 'px';
    canvas.style.height = best.height + 'px';
    canvas.classList.toggle('smooth', !best.sharp);
    if (barShown) {
      bar.hidden = best.side === null;
      bar.classList.toggle('row', best.side === 'below');
    }
  }

  // The strip shows on a touch screen, until a hardware key is pressed and again on a touch. The
  // keys and mute buttons are keys of the strip there; beside a keyboard they are the bar's.
  function showStrip(shown) {
    if (touchShown() === shown) return;
    document.body.classList.toggle('touch', shown);
    var home = shown ? strip : bar;
    home.insertBefore(muteButton, shown ? null : fullScreenButton);
    home.insertBefore(keysButton, muteButton);
    fitScreen();
    if (state === 'ready') cardText.textContent = touchShown() ? texts.startTouch : texts.start;
  }

  // A tap enters as the keydown of the real key, through the program's own key path.
  function tapKey(button) {
    dispatchEvent(new KeyboardEvent('keydown', {key: button.dataset.key, code: button.dataset.code,
                                                bubbles: true, cancelable: true}));
  }

  function toggleFullScreen() {
    var page = document.documentElement;
    if (fullScreenElement() !== null) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    var request = page.requestFullscreen || page.webkitRequestFullscreen;
    if (!request) return;
    var asked = request.call(page);
    if (asked && asked.catch) asked.catch(function () {});
  }

  function showCard(text, detail, buttonText) {
    cardText.textContent = text;
    cardDetail.textContent = detail || '';
    cardDetail.hidden = !detail;
    cardButton.hidden = !buttonText;
    cardButton.textContent = buttonText || '';
    card.hidden = false;
    if (buttonText) cardButton.focus();
  }

  var noticeTimer = 0;
  function showNotice(text) {
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { notice.hidden = true; }, 8000);
  }

  // What failed in a load, as the card says it: the file, and the status or the reason.
  function Failure(file, template, reason) {
    this.text = template.replace('{file}', file).replace('{reason}', reason);
  }

  function fetchFile(file, pastCache, read) {
    return fetch(file, {cache: pastCache ? 'reload' : 'default'}).then(function (response) {
      if (!response.ok)
        throw new Failure(file, texts.failedStatus, (response.status + ' ' + response.statusText).trim());
      return response[read]().catch(function (error) {
        throw new Failure(file, texts.failedNetwork, error.message);
      });
    }, function (error) {
      throw new Failure(file, texts.failedNetwork, error.message);
    });
  }

  function runScript(text) {
    var failure = null;
    var caught = function (event) { failure = event.message || String(event.error); };
    window.createVelmora = undefined;
    addEventListener('error', caught);
    var script = document.createElement('script');
    script.text = text;
    document.head.appendChild(script);
    removeEventListener('error', caught);
    document.head.removeChild(script);
    if (failure !== null || typeof window.createVelmora !== 'function')
      throw new Failure('velmora.js', texts.failedScript, failure || 'createVelmora');
  }

  function compile(bytes) {
    if (typeof WebAssembly !== 'object') throw new Failure('velmora.wasm', texts.failedScript, 'WebAssembly');
    return WebAssembly.compile(bytes).catch(function (error) {
      throw new Failure('velmora.wasm', texts.failedCompile, String(error));
    });
  }

  // The module's two files and its script run, its wasm compiling (once: `compiled` holds the
  // promise); pastCache fetches them past the browser's cache, for a try again.
  function loadFiles(pastCache) {
    if (compiled !== null && !pastCache) return Promise.resolve();
    return Promise.all([fetchFile('velmora.js', pastCache, 'text'),
                        fetchFile('velmora.wasm', pastCache, 'arrayBuffer')]).then(function (files) {
      runScript(files[0]);
      compiled = compile(files[1]);
    });
  }

  // The program's runtime on its compiled wasm.
  function makeModule(wasm) {
    return new Promise(function (resolve, reject) {
      window.createVelmora({
        canvas: canvas,
        instantiateWasm: function (imports, receive) {
          WebAssembly.instantiate(wasm, imports).then(function (instance) {
            receive(instance, wasm);
          }, function (error) {
            reject(new Failure('velmora.wasm', texts.failedStart, String(error)));
          });
          return {};
        },
        toggleFullScreen: toggleFullScreen,
        keyForProgram: keyForProgram,
        onBusy: function (ms) {
          // The longest stretches the logic ran without a wait: the images' drawing.
          var busy = figures.busyMs || (figures.busyMs = []);
          busy.push(ms);
          if (busy.length > 50) busy.shift();
        },
        onFrame: function () {
          if (figures.clickToFirstFrameMs === undefined)
            figures.clickToFirstFrameMs = performance.now() - startedAt;
        },
        onEnd: function (status, message) {
          state = 'ended';
          module = null;
          if (status === 0) showCard(texts.ended, '', texts.again);
          else showCard(texts.failed, message, texts.again);
        },
      }).then(resolve, function (error) {
        reject(new Failure('velmora.wasm', texts.failedStart, String(error)));
      });
    });
  }

  // The start card shows once the files have come: the wasm compiles and the runtime starts
  // meanwhile (WebKit takes longer for them than for the rest of the load), and a start waits
  // for them. `made` settles once they are done or have failed, and the card then says why.
  function load(pastCache) {
    state = 'loading';
    showCard(texts.loading, '', '');
    made = loadFiles(pastCache).then(function () {
      state = 'ready';
      if (figures.loadToCardMs === undefined) figures.loadToCardMs = performance.now();
      showCard(touchShown() ? texts.startTouch : texts.start, '', '');
      return compiled.then(makeModule);
    }).then(function (loaded) {
      module = loaded;
    }, function (error) {
      state = 'failed';
      compiled = null;
      showCard(texts.loadFailed, error instanceof Failure ? error.text : String(error), texts.tryAgain);
    });
    return made;
  }

  // The audio context is made within the gesture, and the program starts once it runs, so
  // that the opening tune is heard whole. A browser without sound, or one that does not start
  // it in time, gets a silent program with the same timing, and the page says so.
  var audioStartLimitMs = 3000;
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!audioContext && Context) {
      try {
        // Larger output buffers than 'interactive': the notes are scheduled ahead anyway, and on
        // two busy cores Chromium's smaller ones ran dry in the middle of a note.
        audioContext = new Context({latencyHint: 'playback'});
        audioOutput = audioContext.createGain();
        audioOutput.gain.value = muted ? 0 : 1;
        audioOutput.connect(audioContext.destination);
      } catch (error) {
        audioContext = null;
      }
    }
    if (!audioContext) return Promise.resolve(false);
    var context = audioContext;
    return new Promise(function (resolve) {
      var finish = function () {
        if (context.state !== 'running' && timer !== 0) return;
        clearTimeout(timer);
        context.removeEventListener('statechange', finish);
        resolve(context.state === 'running');
      };
      var timer = setTimeout(function () {
        timer = 0;
        finish();
      }, audioStartLimitMs);
      context.addEventListener('statechange', finish);
      context.resume().then(finish, function () {});
      finish();
    });
  }

  function start() {
    if (state !== 'ready') return;
    state = 'starting';
    startedAt = performance.now();
    delete figures.clickToFirstFrameMs;
    showCard(texts.startingSound, '', '');
    var sound = startAudio().then(function (runs) {
      figures.audioStartMs = performance.now() - startedAt;
      return runs;
    });
    Promise.all([sound, made]).then(function (done) {
      if (state !== 'starting') return;  // the load failed meanwhile, and the card says why
      if (!done[0]) showNotice(texts.noSound);
      card.hidden = true;
      state = 'running';
      module.audioContext = audioContext;
      module.audioOutput = audioOutput;
      module.callMain([]);
    });
  }

  // The keys that start the program: those it takes, but none with Ctrl, Alt or Meta (the
  // browser's shortcuts), no modifier alone, no F5 to F12 (reload, address bar, full screen,
  // developer tools) and no ESC or Tab, which browsers do not count as leave to play sound.
  var startKeys = /^(Enter|Backspace|F[1-4]|Arrow(Up|Down|Left|Right)|Home|End|PageUp|PageDown|Insert|Delete)$/;
  function startsProgram(event) {
    if (event.ctrlKey || event.altKey || event.metaKey || event.repeat) return false;
    return event.key.length === 1 || startKeys.test(event.key);
  }

  // A key is the program's unless the key table is open or one of the page's buttons has the
  // focus (Tab, Enter and Space move through them and press them).
  function keyForProgram(event) {
    return keyTable.hidden && !(event.target instanceof HTMLButtonElement);
  }

  function showKeyTable(shown) {
    keyTable.hidden = !shown;
    if (shown) document.getElementById('key-table-close').focus();
    else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  }

  function setMuted(value) {
    muted = value;
    muteButton.classList.toggle('muted', muted);
    muteButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
    muteButton.title = muted ? texts.unmute : texts.mute;
    if (audioOutput !== null) audioOutput.gain.value = muted ? 0 : 1;
  }

  // A button pressed with the mouse gives the focus back, so that the next key is the
  // program's; pressed from the keyboard it keeps it.
  function onButton(button, action) {
    button.addEventListener('click', function (event) {
      event.stopPropagation();
      if (event.detail > 0) button.blur();
      action(event);
    });
  }

  addEventListener('resize', fitScreen);
  // A new device pixel ratio (another screen, or zoom) needs no resize of the page.
  (function watchRatio() {
    var query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function () {
      query.removeEventListener('change', changed);
      fitScreen();
      watchRatio();
    };
    query.addEventListener('change', changed);
  }());
  document.addEventListener('fullscreenchange', fitScreen);
  document.addEventListener('webkitfullscreenchange', fitScreen);
  showStrip(matchMedia('(pointer: coarse)').matches);
  fitScreen();
  addEventListener('keydown', function (event) {
    // Only the keys a keyboard has hide the strip; a volume rocker's or a remote's do not.
    if (event.isTrusted && (event.key.length === 1 || /^(Escape|Enter|Backspace|Tab|F\d)/.test(event.key)))
      showStrip(false);
    if (!keyTable.hidden) {
      if (/^(Escape|Enter| )$/.test(event.key)) {
        event.preventDefault();
        showKeyTable(false);
      }
      return;
    }
    // The key that starts the program is not one for the program.
    if (state === 'ready' && keyForProgram(event) && startsProgram(event)) {
      event.preventDefault();
      start();
    }
  });
  addEventListener('touchstart', function () { showStrip(true); }, {capture: true, passive: true});
  card.addEventListener('click', function (event) {
    if (state !== 'ready') return;
    event.preventDefault();
    start();
  });
  onButton(cardButton, function () {
    // The module must come with its own build's files: the new build's page has them.
    if (replaced) location.reload();
    else if (state === 'failed') load(true).then(keepFiles);
    else if (state === 'ended') load(false).then(start);
  });
  onButton(keysButton, function () { showKeyTable(keyTable.hidden); });
  onButton(document.getElementById('key-table-close'), function () { showKeyTable(false); });
  keyTable.addEventListener('click', function () { showKeyTable(false); });
  onButton(muteButton, function () { setMuted(!muted); });
  onButton(fullScreenButton, toggleFullScreen);
  canvas.addEventListener('pointerup', function (event) {
    if (event.pointerType !== 'mouse' && state === 'running' && fullScreenElement() === null)
      toggleFullScreen();
  });

  // A key of the strip acts on the press, as a real key; one tap is one key string, however
  // long the finger stays. Nothing takes the focus, selects text or clicks after it.
  strip.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    var button = event.target.closest('button');
    if (button === null || event.button !== 0 || !button.dataset.key) return;
    button.classList.add('pressed');
    // Until the program runs the start card lies over the strip and takes the tap.
    if (state === 'running') tapKey(button);
  });
  var release = function (event) {
    var button = event.target.closest && event.target.closest('button');
    if (button) button.classList.remove('pressed');
  };
  ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
    strip.addEventListener(type, release, true);
  });
  strip.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // A page opened once opens again without a network. On the next visit with one, a new
  // build's worker takes over; a page not yet started reloads to get the new build's files.
  // The worker is registered whether the load worked or not: it keeps only whole files.
  var workerUrl = new URL('service-worker.js', location.href).href;
  var hadWorker = 'serviceWorker' in navigator && navigator.serviceWorker.controller !== null &&
                  navigator.serviceWorker.controller.scriptURL === workerUrl;
  function keepFiles() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('service-worker.js').catch(function (error) {
      console.warn('The page will not open without a network: ' + error.message);
    });
  }
  if ('serviceWorker' in navigator)
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (!hadWorker) return;
      replaced = true;
      if (state === 'loading' || state === 'ready' || state === 'failed') location.reload();
    });
}());
