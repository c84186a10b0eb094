// The page around one program: the start card, the screen's scale, full screen, and starting
// the module (velmora.js) on the first key or click, the gesture a browser wants before sound.
(function () {
  'use strict';
  var texts = document.body.dataset;
  var canvas = document.getElementById('screen');
  var card = document.getElementById('card');
  var cardText = document.getElementById('card-text');
  var cardDetail = document.getElementById('card-detail');
  var cardButton = document.getElementById('card-button');
  var fullScreenButton = document.getElementById('full-screen');
  var audioContext = null;
  var module = null;
  var state = 'loading';  // then ready, starting, running, ended
  // Figures of the page, for whoever measures it.
  var figures = window.velmoraFigures = {};
  var startedAt = 0;

  function fitScreen() {
    var scale = Math.max(1, Math.floor(Math.min(innerWidth / 640, innerHeight / 480)));
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = 480 * scale + 'px';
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
  fitScreen();
  // The key that starts the program is not one for the program.
  addEventListener('keydown', function (event) {
    if (state === 'ready' && !event.repeat) startFromGesture(event);
  });
  card.addEventListener('click', function (event) {
    if (state === 'ready') startFromGesture(event);
  });
  cardButton.addEventListener('click', function (event) {
    event.stopPropagation();
    if (state !== 'ended') return;
    load().then(start);
  });
  fullScreenButton.addEventListener('click', function (event) {
    event.stopPropagation();
    fullScreenButton.blur();
    toggleFullScreen();
  });

  load().then(function () {
    figures.loadToCardMs = performance.now();
    showCard(texts.start, '', false);
  });
}());
