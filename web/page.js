// The page around one program: the start card, the screen's scale, full screen, the key strip
// of a touch screen, the service worker that keeps its files, and starting the module
// (velmora.js) on the first key, click or tap, the gesture a browser wants before sound.
(function () {
  'use strict';
  var texts = document.body.dataset;
  var canvas = document.getElementById('screen');
  var view = document.getElementById('view');
  var strip = document.getElementById('strip');
  var card = document.getElementById('card');
  var cardText = document.getElementById('card-text');
  var cardDetail = document.getElementById('card-detail');
  var cardButton = document.getElementById('card-button');
  var fullScreenButton = document.getElementById('full-screen');
  var audioContext = null;
  var module = null;
  var state = 'loading';  // then ready, starting, running, ended
  // A new build's service worker took over from the one this page's program came from.
  var replaced = false;
  // Figures of the page, for whoever measures it.
  var figures = window.velmoraFigures = {};
  var startedAt = 0;

  // The largest whole scale that fits the screen's area keeps the pixels sharp; below one pixel
  // per pixel none fits, and the screen is scaled down to the area, smoothly.
  function fitScreen() {
    var fit = Math.min(view.clientWidth / 640, view.clientHeight / 480);
    var scale = fit >= 1 ? Math.floor(fit) : fit;
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = 480 * scale + 'px';
    canvas.classList.toggle('smooth', scale < 1);
  }

  function touchShown() {
    return document.body.classList.contains('touch');
  }

  // The strip shows on a touch screen, until a hardware key is pressed and again on a touch.
  function showStrip(shown) {
    if (touchShown() === shown) return;
    document.body.classList.toggle('touch', shown);
    fitScreen();
    if (state === 'ready') cardText.textContent = touchShown() ? texts.startTouch : texts.start;
  }

  // A tap enters as the keydown of the real key, through the program's own key path.
  function tapKey(button) {
    dispatchEvent(new KeyboardEvent('keydown', {key: button.dataset.key, code: button.dataset.code,
                                                bubbles: true, cancelable: true}));
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch(function () {});
  }

  function showCard(text, detail, offerAgain) {
    cardText.textContent = text;
    cardDetail.textContent = detail || '';
    cardDetail.hidden = !detail;
    cardButton.hidden = !offerAgain;
    card.hidden = false;
    if (offerAgain) cardButton.focus();
  }

  function load() {
    state = 'loading';
    return createVelmora({
      canvas: canvas,
      toggleFullScreen: toggleFullScreen,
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
        if (status === 0) showCard(texts.ended, '', true);
        else showCard(texts.failed, message, true);
      },
    }).then(function (loaded) {
      module = loaded;
      state = 'ready';
    });
  }

  // The audio context is made (or woken) within the gesture; a browser without sound, or one
  // that does not start it within half a second, gets a silent program with the same timing.
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!audioContext && Context) {
      try {
        audioContext = new Context({latencyHint: 'interactive'});
      } catch (error) {
        audioContext = null;
      }
    }
    if (!audioContext) return Promise.resolve();
    var resumed = audioContext.state === 'running' ? Promise.resolve() : audioContext.resume();
    var timeout = new Promise(function (resolve) { setTimeout(resolve, 500); });
    return Promise.race([resumed.catch(function () {}), timeout]);
  }

  function start() {
    if (state !== 'ready') return;
    state = 'starting';
    startedAt = performance.now();
    delete figures.clickToFirstFrameMs;
    card.hidden = true;
    startAudio().then(function () {
      state = 'running';
      module.audioContext = audioContext;
      module.callMain([]);
    });
  }

  function startFromGesture(event) {
    if (state !== 'ready') return;
    event.preventDefault();
    start();
  }

  addEventListener('resize', fitScreen);
  document.addEventListener('fullscreenchange', fitScreen);
  showStrip(matchMedia('(pointer: coarse)').matches);
  fitScreen();
  addEventListener('keydown', function (event) {
    // Only the keys a keyboard has hide the strip; a volume rocker's or a remote's do not.
    if (event.isTrusted && (event.key.length === 1 || /^(Escape|Enter|Backspace|Tab|F\d)/.test(event.key)))
      showStrip(false);
    // The key that starts the program is not one for the program.
    if (state === 'ready' && !event.repeat) startFromGesture(event);
  });
  addEventListener('touchstart', function () { showStrip(true); }, {capture: true, passive: true});
  card.addEventListener('click', function (event) {
    if (state === 'ready') startFromGesture(event);
  });
  cardButton.addEventListener('click', function (event) {
    event.stopPropagation();
    if (state !== 'ended') return;
    // The module must come with its own build's files: the new build's page has them.
    if (replaced) location.reload();
    else load().then(start);
  });
  fullScreenButton.addEventListener('click', function (event) {
    event.stopPropagation();
    fullScreenButton.blur();
    toggleFullScreen();
  });
  canvas.addEventListener('pointerup', function (event) {
    if (event.pointerType !== 'mouse' && state === 'running' && !document.fullscreenElement)
      toggleFullScreen();
  });

  // A key of the strip acts on the press, as a real key; one tap is one key string, however
  // long the finger stays. Nothing takes the focus, selects text or clicks after it.
  strip.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    var button = event.target.closest('button');
    if (button === null || event.button !== 0) return;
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
  ['click', 'contextmenu'].forEach(function (type) {
    strip.addEventListener(type, function (event) { event.preventDefault(); });
  });

  // A page opened once opens again without a network. On the next visit with one, a new
  // build's worker takes over; a page not yet started reloads to get the new build's files.
  function keepFiles() {
    if (!('serviceWorker' in navigator)) return;
    var hadWorker = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (!hadWorker) return;
      replaced = true;
      if (state === 'loading' || state === 'ready') location.reload();
    });
    navigator.serviceWorker.register('service-worker.js').catch(function (error) {
      console.warn('The page will not open without a network: ' + error.message);
    });
  }

  load().then(function () {
    figures.loadToCardMs = performance.now();
    showCard(touchShown() ? texts.startTouch : texts.start, '', false);
    keepFiles();
  });
}());
