// The browser edition in headless Chromium against the native program on the virtual machine:
// the intro, the images, the keys, the sound, the CPU of a waiting page, the key strip of a
// touch screen, and the page opened again without a network.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {after, before, describe, it} from 'node:test';
import * as h from './harness.mjs';

let server;
let browser;
let base;

before(async () => {
  server = await h.serve();
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await h.launch();
});
after(async () => {
  await browser.close();
  server.close();
});

// Finds the time of day in [from, to] at which the native program, after the steps so far,
// draws exactly this screen; returns the steps with that time, or fails.
function matchImage(program, steps, screen, from, to, what) {
  const times = h.timesIn(from, to);
  const lines = times.map((t) => `${steps} @${t} image`.trim());
  const screens = h.nativeScreens(program, 'screen', lines);
  const differences = screens.map((s) => h.difference(s, screen));
  const found = differences.findIndex((d) => d === null);
  const nearest = Math.min(...differences.map((d) => (d === null ? 0 : d.count)));
  if (found === -1 && process.env.VELMORA_DUMP) {
    fs.writeFileSync(`${process.env.VELMORA_DUMP}/page.raw`, screen);
    fs.writeFileSync(`${process.env.VELMORA_DUMP}/native.raw`, screens[differences.findIndex((d) => d.count === nearest)]);
  }
  assert.notEqual(found, -1, `${what}: no time of day from ${from.toFixed(3)} to ${to.toFixed(3)} ` +
                  `gives the page's image natively (the nearest differs in ${nearest} pixels) after "${steps}"`);
  return lines[found];
}

// The number of frames presented once nothing new has come for a while.
async function settledFrame(page, quietMs = 600) {
  let count = await h.frameCount(page);
  for (let waited = 0; ; waited += quietMs) {
    assert.ok(waited < 15000, 'the page never stopped presenting new frames');
    await h.sleep(quietMs);
    const now = await h.frameCount(page);
    if (now === count) break;
    count = now;
  }
  return count;
}

// The keyboard's keys, or the strip's keys tapped.
const keyboard = (page) => (key) => page.keyboard.press(key);
const strip = (page) => (key) => h.tapKey(page, key);

// "x" leaves the intro; "w", once the first image is shown, ends its wait of a second and
// switches the wait on, so that the second image stays. Returns the frames from the intro's last.
async function leaveIntroAndWait(page, press = keyboard(page), [leave, wait] = ['x', 'w']) {
  const before = await h.frameCount(page);
  await press(leave);
  await page.waitForFunction((n) => velmoraTest.frames.length > n, {timeout: 5000}, before);
  await h.sleep(200);
  await press(wait);
  await settledFrame(page, 1500);
  return h.framesSince(page, before - 1);
}

async function pressAndSettle(page, key, press = keyboard(page)) {
  const before = await h.frameCount(page);
  await press(key);
  const count = await settledFrame(page);
  const frames = await h.framesSince(page, before - 1);
  return {frames, count};
}

// Each frame of the intro against the native screens within 0.1 s of its moment after the
// first frame; returns the different screens seen.
function matchIntro(program, frames) {
  const seen = new Set();
  for (const frame of frames) {
    const moment = frame.at - frames[0].at;
    const times = [];
    for (let t = Math.max(0, moment - 0.1); t <= moment + 0.1; t += 0.01) times.push(t.toFixed(3));
    const screens = h.nativeScreens(program, 'intro', times);
    assert.ok(screens.some((s) => h.difference(s, frame.pixels) === null),
              `${program}: the frame at ${moment.toFixed(3)} s is no native intro screen near then`);
    seen.add(frame.pixels.toString('base64'));
  }
  return seen;
}

describe('the intro', () => {
  for (const program of ['velmora', 'velmora-nl', 'velmora-lenient', 'velmora-lenient-nl']) {
    it(`${program}: texts, colours, dots and the blinking prompt as the native intro shows them`, async () => {
      await h.withProgram(browser, base, program, async (page) => {
      await h.startProgram(page);
      await h.sleep(2300);
      const frames = await h.framesSince(page);
      assert.ok(frames.length >= 3, `only ${frames.length} frames in 2.3 s`);
      const seen = matchIntro(program, frames);
      // The prompt blinks: at least the two colours of the prompt.
      assert.ok(seen.size >= 2, 'the intro never changed');
      const canvases = await page.evaluate(() => document.querySelectorAll('canvas').length);
      assert.equal(canvases, 1);
      assert.deepEqual(page.errors, []);
      });
    });
  }
});

describe('the images', () => {
  for (const program of ['velmora', 'velmora-lenient']) {
    it(`${program}: default, chase paths, a retrace pair and new parameters as natively drawn`, async () => {
      await h.withProgram(browser, base, program, async (page) => {
      await h.startProgram(page);
      await h.sleep(1500);
      let frames = await leaveIntroAndWait(page);
      // The frames: the intro's last, image 1, image 2 (which stays).
      assert.equal(frames.length, 3);
      const [intro, first, second] = frames;
      let steps = matchImage(program, '', first.pixels, intro.at, first.at, 'the first default image');
      steps = matchImage(program, `${steps} key:w`, second.pixels, first.at, second.at,
                         'the image after a letter');
      const stays = await h.canvasNow(page);
      assert.equal(h.difference(stays, second.pixels), null, 'the waiting image changed');

      // F2: chase paths; F2 again and F4: a retrace pair, the second after any key.
      const keyed = async (key, stepKey, what) => {
        const result = await pressAndSettle(page, key);
        const [previous, image] = result.frames.slice(-2);
        steps = matchImage(program, `${steps} key:${stepKey}`, image.pixels, previous.at, image.at, what);
        return image;
      };
      await keyed('F2', 'F2', 'the chase paths after F2');
      await keyed('F2', 'F2', 'the rings again after F2');
      const ring = await keyed('F4', 'F4', 'the first of a retrace pair');
      const retrace = await keyed('k', 'k', 'the retrace');
      assert.notEqual(h.difference(ring.pixels, retrace.pixels), null);

      // ENTER and three answers: 5 points, 100 trace points, alpha 0.9.
      const before = await h.frameCount(page);
      await page.keyboard.press('Enter');
      for (const answer of ['5', '100', '0.9']) {
        await h.sleep(300);
        await page.keyboard.type(answer);
        await page.keyboard.press('Enter');
      }
      const count = await settledFrame(page);
      frames = await h.framesSince(page, before - 1);
      const [previous, image] = frames.slice(-2);
      const typed = '5 ENTER 1 0 0 ENTER 0 . 9 ENTER'.split(' ').map((k) => `type:${k}`).join(' ');
      matchImage(program, `${steps} ${typed} key:ENTER`, image.pixels, previous.at, image.at,
                 'the image after new parameters');
      assert.ok(count > 0);
      assert.deepEqual(page.errors, []);
      });
    });
  }
});

describe('the keys', () => {
  it('ESC at the intro ends the program, and the page offers to start again', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
    await h.startProgram(page);
    await h.sleep(1200);
    const card = () => page.evaluate(() => ({
      hidden: document.getElementById('card').hidden,
      text: document.getElementById('card-text').textContent,
      again: !document.getElementById('card-button').hidden,
    }));
    assert.equal((await card()).hidden, true);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('card').hidden, {timeout: 1000});
    assert.deepEqual(await card(), {hidden: false, text: 'The program has ended.', again: true});
    // Start again: a fresh program, from its intro.
    const framesBefore = await h.frameCount(page);
    await page.click('#card-button');
    await page.waitForFunction((n) => velmoraTest.frames.length > n, {timeout: 5000}, framesBefore);
    assert.equal((await card()).hidden, true);
    });
  });

  // ENTER, then an answer that is not one number: the screen as the native program leaves it,
  // but for the blinking cursor's cell.
  const answers = [
    {program: 'velmora', typed: 'abc', what: 'Redo from start'},
    {program: 'velmora-lenient', typed: '12abc', what: 'the next question (12 taken)'},
  ];
  for (const {program, typed, what} of answers) {
    it(`${program}: ENTER, "${typed}", ENTER gives ${what}`, async () => {
      await h.withProgram(browser, base, program, async (page) => {
      await h.startProgram(page);
      await h.sleep(1500);
      await leaveIntroAndWait(page);
      await page.keyboard.press('Enter');
      await h.sleep(300);
      await page.keyboard.type(typed);
      await page.keyboard.press('Enter');
      await h.sleep(700);  // the cursor blinks: the frames never settle at a prompt
      const screen = await h.canvasNow(page);
      const keys = [...typed].map((k) => `type:${k}`).join(' ');
      // After an image, as on the page: the text colour is the one the image loop sets.
      const [native] = h.nativeScreens(program, 'screen', [`@43200 image ${keys} type:ENTER key:ENTER`]);
      const box = h.difference(native, screen);
      assert.ok(box === null || (box.right - box.left < 8 && box.bottom - box.top < 16),
                `the page's prompt differs from the native one in ${JSON.stringify(box)}`);
      const blank = h.nativeScreens(program, 'screen', ['@43200 image key:ENTER'])[0];
      assert.notEqual(h.difference(blank, native), null, 'the answer changed nothing natively');
      });
    });
  }

  it('keys the program uses never reach the browser', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
    await h.startProgram(page);
    const seen = await page.evaluate(() => {
      const keys = ['F1', 'Backspace', 'ArrowDown', 'Tab', ' ', 'a', 'Escape'];
      const prevented = [];
      addEventListener('keydown', (e) => prevented.push([e.key, e.defaultPrevented]));
      for (const key of keys) dispatchEvent(new KeyboardEvent('keydown', {key, cancelable: true}));
      return prevented;
    });
    for (const [key, prevented] of seen) assert.equal(prevented, true, `${key} reached the browser`);
    });
  });
});

// Where the canvas is, how it is drawn, and whether the strip shows.
const screenLayout = (page) => page.evaluate(() => {
  const canvas = document.querySelector('canvas');
  const r = canvas.getBoundingClientRect();
  return {left: r.left, top: r.top, width: r.width, height: r.height, backing: [canvas.width, canvas.height],
          rendering: getComputedStyle(canvas).imageRendering,
          strip: getComputedStyle(document.getElementById('strip')).display !== 'none'};
});

describe('the screen', () => {
  it('without touch: no strip; the largest whole scale that fits, sharp and centred, or smoothly smaller', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
      const sizes = [[640, 480, 1], [1000, 700, 1], [1280, 1024, 2], [1400, 1000, 2], [1920, 1080, 2],
                     [2000, 1500, 3], [600, 400, 400 / 480]];
      for (const [width, height, scale] of sizes) {
        await page.setViewport({width, height});
        await h.sleep(200);  // the resize event
        const layout = await screenLayout(page);
        // Layout rounds to 1/64 of a pixel.
        for (const [what, expected] of [['left', (width - 640 * scale) / 2], ['top', (height - 480 * scale) / 2],
                                        ['width', 640 * scale], ['height', 480 * scale]])
          assert.ok(Math.abs(layout[what] - expected) < 1 / 32, `${width} × ${height}: ${what} ${layout[what]}, not ${expected}`);
        assert.deepEqual([layout.backing, layout.rendering, layout.strip],
                         [[640, 480], scale >= 1 ? 'pixelated' : 'auto', false], `${width} × ${height}`);
      }
    });
  });

  it('Alt+Enter toggles full screen and never reaches the program', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
      await h.startProgram(page);
      await h.sleep(1500);
      await leaveIntroAndWait(page);
      await page.evaluate(() => {
        window.fullScreenRequests = 0;
        Element.prototype.requestFullscreen = function () {
          ++window.fullScreenRequests;
          return Promise.resolve();
        };
      });
      const before = await h.frameCount(page);
      await page.keyboard.down('Alt');
      await page.keyboard.press('Enter');
      await page.keyboard.up('Alt');
      await h.sleep(1500);
      assert.equal(await page.evaluate(() => window.fullScreenRequests), 1);
      // Alt alone is a press, which ends the wait: one new image. An ENTER that reached the
      // program would then start the parameter entry, whose prompt and cursor are more frames.
      const after = await h.frameCount(page);
      assert.ok(after - before <= 1, `${after - before} new frames after Alt+Enter`);
    });
  });
});

describe('a touch screen', () => {
  // The strip's keys and their labels; the ones that are words are the edition's.
  const symbols = ['F1', 'F2', 'F3', 'F4', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '-'];
  const wordKeys = ['Escape', 'Enter', ' ', 'Backspace'];
  // The same keys in both: "1" leaves the intro and switches the wait on; F2; new parameters,
  // three points; then ENTER alone at two of the prompts. One key is held for 1.5 s: it gives
  // one key string, as a tap does. The first tap, on the screen or on the strip, starts.
  const layouts = [
    {program: 'velmora', viewport: h.portrait, placed: 'below', held: 'F2', startOn: '#screen',
     words: ['Esc', 'Enter', 'Space', 'Backspace'], start: 'Tap to start'},
    {program: 'velmora-nl', viewport: h.landscape, placed: 'beside', held: '3', startOn: '#strip',
     words: ['Esc', 'Enter', 'Spatie', 'Wissen'], start: 'Tik om te beginnen'},
  ];
  for (const {program, viewport, placed, held, startOn, words, start} of layouts) {
    const {width, height} = viewport;
    it(`${program} at ${width} × ${height}: the strip ${placed} the screen scaled down smoothly; ` +
       `taps give the real keys' images and answers, a held ${held} one key`, async () => {
      await h.withProgram(browser, base, program, async (page) => {
        const layout = await screenLayout(page);
        // Upright the screen takes the width, on its side the height.
        const scale = placed === 'below' ? width / 640 : height / 480;
        assert.ok(Math.abs(layout.width - 640 * scale) < 1 / 32 && Math.abs(layout.height - 480 * scale) < 1 / 32,
                  `the canvas is ${layout.width} × ${layout.height}`);
        assert.deepEqual([layout.rendering, layout.strip], ['auto', true]);
        const keys = await page.evaluate(() => [...document.querySelectorAll('#strip button')].map((b) => {
          const r = b.getBoundingClientRect();
          return {key: b.dataset.key, label: b.textContent, left: r.left, top: r.top, right: r.right, bottom: r.bottom};
        }));
        assert.deepEqual(keys.map((k) => k.key).sort(), [...symbols, ...wordKeys].sort());
        const canvas = {left: layout.left, top: layout.top, right: layout.left + layout.width, bottom: layout.top + layout.height};
        for (const k of keys) {
          const where = `the key ${JSON.stringify(k.key)} at ${JSON.stringify(k)}`;
          assert.equal(k.label, wordKeys.includes(k.key) ? words[wordKeys.indexOf(k.key)] : k.key);
          assert.ok(k.right - k.left >= 44 && k.bottom - k.top >= 44, `${where}: smaller than 44 × 44`);
          assert.ok(k.left >= 0 && k.top >= 0 && k.right <= width && k.bottom <= height, `${where}: off the page`);
          const overlaps = k.left < canvas.right && k.right > canvas.left && k.top < canvas.bottom && k.bottom > canvas.top;
          assert.ok(!overlaps, `${where}: over the screen at ${JSON.stringify(canvas)}`);
          assert.ok(placed === 'below' ? k.top >= canvas.bottom : k.left >= canvas.right, `${where}: not ${placed} the screen`);
        }
        assert.equal(await page.evaluate(() => document.getElementById('card-text').textContent), start);

        await h.startProgramByTap(page, startOn);
        await h.sleep(1500);
        const tap = (key) => h.tapKey(page, key, key === held ? 1500 : 0);
        const frames = await leaveIntroAndWait(page, tap, ['1', '1']);
        assert.equal(frames.length, 3);
        const [intro, first, second] = frames;
        let steps = matchImage(program, '', first.pixels, intro.at, first.at, 'the first default image');
        steps = matchImage(program, `${steps} key:1`, second.pixels, first.at, second.at, 'the image after "1"');

        // One tap (or one hold) of F2 ends the wait once: one new image, the chase paths.
        const f2 = await pressAndSettle(page, 'F2', tap);
        assert.equal(f2.frames.length, 2, `${f2.frames.length - 1} images after one F2`);
        steps = matchImage(program, `${steps} key:F2`, f2.frames[1].pixels, f2.frames[0].at, f2.frames[1].at,
                           'the chase paths after F2');

        const answer = async (answers, what) => {
          const before = await h.frameCount(page);
          await tap('Enter');
          for (const text of answers) {
            await h.sleep(300);
            for (const key of text) await tap(key);
            await tap('Enter');
          }
          await settledFrame(page);
          const [previous, image] = (await h.framesSince(page, before - 1)).slice(-2);
          const typed = answers.map((a) => [...a, 'ENTER'].map((k) => `type:${k}`).join(' ')).join(' ');
          steps = matchImage(program, `${steps} ${typed} key:ENTER`, image.pixels, previous.at, image.at, what);
        };
        await answer(['3', '1000', '0.9'], 'the three-point image');
        await answer(['', '200', ''], 'the image of ENTER alone at the first and last prompts');
        assert.deepEqual(page.errors, []);
      }, {viewport});
    });
  }

  it('a tap on the screen asks for full screen; a hardware key hides the strip, a touch shows it again', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
      await h.startProgramByTap(page);
      await page.evaluate(() => {
        window.fullScreenRequests = 0;
        Element.prototype.requestFullscreen = function () {
          ++window.fullScreenRequests;
          return Promise.resolve();
        };
      });
      const box = await h.boxOf(page, '#screen');
      await page.touchscreen.tap(box.left + box.width / 2, box.top + box.height / 2);
      await h.sleep(200);
      assert.equal(await page.evaluate(() => window.fullScreenRequests), 1);
      await page.keyboard.press('x');
      await h.sleep(200);
      assert.equal((await screenLayout(page)).strip, false, 'the strip stayed after a hardware key');
      await page.touchscreen.tap(box.left + box.width / 2, box.top + box.height / 2);
      await h.sleep(200);
      assert.equal((await screenLayout(page)).strip, true, 'the strip stayed away after a touch');
    }, {viewport: h.portrait});
  });
});

describe('installed and offline', () => {
  const waitForWorker = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                                       {timeout: 10000});

  it('each program is an app of its own, whose manifest and worker pass Chromium\'s installability check', async () => {
    const names = {'velmora': 'Velmora', 'velmora-nl': 'Velmora (Nederlands)',
                   'velmora-lenient': 'Velmora (lenient)', 'velmora-lenient-nl': 'Velmora (Nederlands, soepel)'};
    for (const [program, name] of Object.entries(names)) {
      await h.withProgram(browser, base, program, async (page) => {
        await waitForWorker(page);
        const session = await page.createCDPSession();
        const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, [], program);
        const manifest = await session.send('Page.getAppManifest');
        assert.deepEqual(manifest.errors, [], program);
        const data = JSON.parse(manifest.data);
        assert.deepEqual([new URL(manifest.url).pathname, data.name, data.start_url, data.scope, data.display],
                         [`/${program}/manifest.webmanifest`, name, './', './', 'standalone']);
      });
    }
  });

  it('a page opened once opens again with the network off, and its program runs', async () => {
    // A server of its own, closed after the first visit: nothing can come from it any more.
    const server = await h.serve();
    const page = await h.openProgram(browser, `http://127.0.0.1:${server.address().port}`, 'velmora');
    try {
      await waitForWorker(page);
      server.close();
      server.closeAllConnections();
      const session = await page.createCDPSession();
      await session.send('Network.enable');
      await session.send('Network.emulateNetworkConditions',
                         {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
      await page.reload();
      await page.waitForFunction(() => !document.getElementById('card').hidden &&
                                 window.velmoraFigures.loadToCardMs !== undefined, {timeout: 5000});
      await h.startProgram(page);
      await h.sleep(1200);
      const frames = await h.framesSince(page);
      assert.ok(frames.length >= 2, `only ${frames.length} frames in 1.2 s`);
      matchIntro('velmora', frames);
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
      server.close();
    }
  });

  it('a new build replaces the kept files on the next visit with a network', async () => {
    // The new build: another worker (its cache's name) and another page (its start card's text).
    let newBuild = false;
    const server = await h.serve((name, text) => {
      if (!newBuild) return null;
      if (name === 'velmora/service-worker.js') return text.replace(/(var cacheName = prefix \+ '[0-9a-f]+)'/, "$1-new'");
      if (name === 'velmora/index.html') return text.replace('data-start="Press a key or click to start"', 'data-start="New build"');
      return null;
    });
    const page = await h.openProgram(browser, `http://127.0.0.1:${server.address().port}`, 'velmora');
    try {
      await waitForWorker(page);
      const [kept] = await page.evaluate(() => caches.keys());
      newBuild = true;
      await page.reload();
      // The page comes from the kept files, finds the new worker, which takes over, and reloads.
      await page.waitForFunction(() => document.getElementById('card-text').textContent === 'New build',
                                 {timeout: 10000});
      assert.deepEqual(await page.evaluate(() => caches.keys()), [`${kept}-new`]);
      await h.startProgram(page);
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
      server.close();
    }
  });
});

describe('the sound', () => {
  // Tone changes on the audio graph, as [seconds, hz] with 0 Hz for a stop.
  const scheduled = (audio) => audio.map((e) => e.what === 'stop' ? [e.args[0], 0, e]
                                        : e.what === 'frequency' ? [e.args[1], e.args[0], e] : null)
                                   .filter((e) => e !== null);
  const compare = (page, native, what) => {
    assert.equal(page.length, native.length, `${what}: ${page.length} tone changes, natively ${native.length}`);
    for (let i = 0; i < native.length; ++i) {
      const ticks = (page[i][0] - page[0][0]) / h.tickSeconds;
      const nativeTicks = native[i].tick - native[0].tick;
      const made = page[i][2];
      assert.ok(Math.abs(ticks - nativeTicks) <= 1,
                `${what}: change ${i} at tick ${ticks.toFixed(2)}, natively ${nativeTicks} (made at ` +
                `${(made.pageMs - page[0][2].pageMs).toFixed(1)} ms on the page's clock, ` +
                `${((made.audioSeconds - page[0][2].audioSeconds) * 1000).toFixed(1)} ms on the audio clock)`);
      assert.ok(Math.abs(page[i][1] - native[i].hz) <= 1e-6 * native[i].hz,
                `${what}: change ${i} at ${page[i][1]} Hz, natively ${native[i].hz}`);
    }
  };

  it('the opening tune and the beep are scheduled as the native tone log plays them', async () => {
    const native = h.nativeTuneLog('velmora');
    // A browser of its own: its audio output starts with this page alone.
    const own = await h.launch();
    try {
      await h.withProgram(own, base, 'velmora', async (page) => {
        await h.startProgram(page);
        await h.sleep(300);
        assert.equal(await page.evaluate(() => velmoraTest.context.state), 'running');
        // Once the tune has played the context rests; the beep below wakes it again.
        await h.sleep(1200);
        assert.equal(await page.evaluate(() => velmoraTest.context.state), 'suspended');
        const opening = scheduled(await page.evaluate(() => velmoraTest.audio));
        compare(opening, native.opening, 'the opening tune');

        const before = await page.evaluate(() => velmoraTest.audio.length);
        await leaveIntroAndWait(page);
        const beep = scheduled(await page.evaluate((n) => velmoraTest.audio.slice(n), before));
        compare(beep, native.beep, 'the beep');
      });
    } finally {
      await own.close();
    }
  });
});

describe('the CPU', () => {
  // The anchor: a page with the same canvas that only blinks a cursor cell as often as the
  // program's prompt does (every 4 clock ticks), with a timer; its cost is the browser's.
  const blinkingCanvas = `<!DOCTYPE html><body style="margin:0;background:#000">
    <canvas id="c" width="640" height="480"></canvas><script>
      const context = document.getElementById('c').getContext('2d', {alpha: false, desynchronized: true});
      const cell = context.createImageData(8, 16);
      let on = false;
      setInterval(() => {
        on = !on;
        new Uint32Array(cell.data.buffer).fill(on ? 0xFFAAAAAA : 0xFF000000);
        requestAnimationFrame(() => context.putImageData(cell, 392, 16));
      }, 4 * 65536 / 1193182 * 1000);
    </script></body>`;

  // Renderer CPU over ten seconds, % of a core, in a browser of its own (the process metrics are
  // per process); the other processes are printed beside it.
  async function rendererShare(reach, what) {
    const own = await h.launch();
    try {
      const page = await reach(own);
      const session = await own.target().createCDPSession();
      const cpu = async () => {
        const {processInfo} = await session.send('SystemInfo.getProcessInfo');
        return new Map(processInfo.map((p) => [`${p.type} ${p.id}`, p.cpuTime]));
      };
      const first = await cpu();
      const start = performance.now();
      await h.sleep(10000);
      const second = await cpu();
      const seconds = (performance.now() - start) / 1000;
      const shares = [...second].map(([k, v]) => [k, ((v - (first.get(k) || 0)) / seconds) * 100]);
      console.log(`CPU ${what}, % of a core: ${shares.map(([k, v]) => `${k}: ${v.toFixed(2)}`).join(', ')}`);
      await page.close();
      return shares.filter(([k]) => k.startsWith('renderer')).reduce((s, [, v]) => s + v, 0);
    } finally {
      await own.close();
    }
  }

  it('a page waiting at a prompt costs little more than a canvas blinking as often', async () => {
    const program = await rendererShare(async (browser) => {
      const page = await h.openProgram(browser, base, 'velmora', {keepFrames: false});
      await h.startProgram(page);
      await h.sleep(1500);
      await leaveIntroAndWait(page);
      await page.keyboard.press('Enter');
      await h.sleep(1000);
      return page;
    }, 'at the prompt');
    const anchor = await rendererShare(async (browser) => {
      const page = await browser.newPage();
      await page.setViewport({width: h.width, height: h.height});
      await page.setContent(blinkingCanvas);
      await h.sleep(1000);
      return page;
    }, 'of the blinking canvas');
    // The logic's waits, its cursor and the frame's comparison on top of the browser's own cost
    // of showing the blink; a busy wait or a polling timer costs far more.
    assert.ok(program < anchor + 1, `the page's renderer used ${program.toFixed(2)} %, the anchor's ${anchor.toFixed(2)} %`);
    assert.ok(program < 5, `the page's renderer used ${program.toFixed(2)} %`);
  });
});
