// The browser edition in one engine (VELMORA_ENGINE: chromium, firefox or webkit) against the
// native program on the virtual machine: the intro, the images, the keys, the screen's scale and
// full screen, the page's buttons, a failed load, the page opened again without a network, the
// sound, scheduled and recorded, the CPU of a waiting page and, in Chromium, the key strip of a
// touch screen and the installability of each program.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {after, before, describe, it} from 'node:test';
import * as h from './harness.mjs';

const engine = h.engine;
const inEngines = (...names) => names.includes(engine);

let server;
let browser;
let base;

before(async () => {
  server = await h.serve();
  base = server.base;
  browser = await h.launch();
});
after(async () => {
  await browser.close();
  h.shut(server);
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

const {settledFrame, newFrame, leaveIntroAndWait, pressAndSettle} = h;

// Each frame of the intro against the native screens within 0.1 s of its moment after the
// program's start; returns the different screens seen. The start is the first frame's moment, or
// up to 0.6 s before it: a browser may present the very first frame late (WebKit on its first page).
function matchIntro(program, frames) {
  const last = frames[frames.length - 1].at - frames[0].at;
  const times = [];
  for (let t = 0; t <= last + 0.7; t += 0.01) times.push(t);
  const screens = h.nativeScreens(program, 'intro', times.map((t) => t.toFixed(3)));
  const matches = frames.map((frame) => times.filter((t, i) => h.difference(screens[i], frame.pixels) === null));
  const fits = (late) => frames.every((frame, i) => matches[i].some((t) => Math.abs(t - (frame.at - frames[0].at + late)) <= 0.1));
  let late = 0;
  while (late <= 0.6 && !fits(late)) late += 0.01;
  assert.ok(late <= 0.6, `${program}: no start of the program within 0.6 s before the first frame fits every frame ` +
            `to a native intro screen near its moment: ${frames.map((f, i) => `${(f.at - frames[0].at).toFixed(3)} s: ` +
            `${matches[i].length ? `${matches[i][0].toFixed(2)}..${matches[i][matches[i].length - 1].toFixed(2)}` : 'none'}`).join(', ')}`);
  return new Set(frames.map((frame) => frame.pixels.toString('base64')));
}

const titles = {'velmora': 'Velmora', 'velmora-nl': 'Velmora (Nederlands)',
                'velmora-lenient': 'Velmora (lenient)', 'velmora-lenient-nl': 'Velmora (Nederlands, lenient)'};

describe('the intro', () => {
  for (const program of h.programs) {
    it(`${program}: texts, colours, dots and the blinking prompt as the native intro shows them; the title "${titles[program]}"`, async () => {
      await h.withProgram(browser, base, program, async (page) => {
        assert.equal(await page.evaluate(() => document.title), titles[program]);
        await h.startProgram(page);
        await h.sleep(2300);
        const frames = await h.framesSince(page);
        assert.ok(frames.length >= 3, `only ${frames.length} frames in 2.3 s`);
        const seen = matchIntro(program, frames);
        // The prompt blinks: at least the two colours of the prompt.
        assert.ok(seen.size >= 2, 'the intro never changed');
        assert.equal(await page.evaluate(() => document.title), titles[program], 'the title changed');
        assert.equal(await page.evaluate(() => document.querySelectorAll('canvas').length), 1);
        assert.deepEqual(await h.pageErrors(page), []);
      });
    });
  }
});

describe('the images', () => {
  for (const program of ['velmora', 'velmora-lenient']) {
    it(`${program}: default, F1 to F4 from the keyboard, a retrace pair and new parameters as natively drawn`, async () => {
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

        // F2: chase paths, F2 again, F1 and F3 the initial and final ring, F4 and any key: a
        // retrace pair.
        const keyed = async (key, stepKey, what) => {
          const result = await pressAndSettle(page, key);
          const image = result.frames[result.frames.length - 1];
          steps = matchImage(program, `${steps} key:${stepKey}`, image.pixels, result.pressedAt, image.at, what);
          return image;
        };
        await keyed('F2', 'F2', 'the chase paths after F2');
        await keyed('F2', 'F2', 'the rings again after F2');
        await keyed('F1', 'F1', 'the image after F1');
        await keyed('F3', 'F3', 'the image after F3');
        const ring = await keyed('F4', 'F4', 'the first of a retrace pair');
        const retrace = await keyed('k', 'k', 'the retrace');
        assert.notEqual(h.difference(ring.pixels, retrace.pixels), null);

        // ENTER and three answers: 5 points, 100 trace points, alpha 0.9.
        const before = await h.frameCount(page);
        await page.press('Enter');
        for (const answer of ['5', '100', '0.9']) {
          await h.sleep(300);
          await page.type(answer);
          await page.press('Enter');
        }
        const count = await settledFrame(page);
        frames = await h.framesSince(page, before - 1);
        const [previous, image] = frames.slice(-2);
        const typed = '5 ENTER 1 0 0 ENTER 0 . 9 ENTER'.split(' ').map((k) => `type:${k}`).join(' ');
        matchImage(program, `${steps} ${typed} key:ENTER`, image.pixels, previous.at, image.at,
                   'the image after new parameters');
        assert.ok(count > 0);
        assert.deepEqual(await h.pageErrors(page), []);
      });
    });
  }
});

// A wait ended early by a key leaves its timer armed for the waits after it: each of those still
// ends on its own time, a later one (the next image's second) and an earlier one (the prompt's
// blinking cursor, every 4 clock ticks).
describe('the waits', () => {
  it('after a key ends an image\'s wait early, the next image waits its whole second and a prompt\'s cursor blinks at once', async () => {
    await h.withProgram(browser, base, 'velmora-lenient', async (page) => {
      await h.startProgram(page);
      await page.waitFor(() => velmoraFigures.clickToFirstFrameMs !== undefined, {what: 'the intro'});
      const frames = async (from, count, what) => {
        await page.waitFor((n) => velmoraTest.frames.length >= n, {what, timeout: 5000}, from + count);
        return (await page.evaluate((from) => velmoraTest.frames.slice(from).map((f) => f.at), from)).slice(0, count);
      };
      // Shift alone is a key press that switches no waiting on. The key is timed in the page
      // from a moment on the page's clock: under load the test may see a frame long after it.
      const pressAt = (seconds, key, code) => page.evaluate((seconds, key, code) => new Promise((resolve) => setTimeout(() => {
        dispatchEvent(new KeyboardEvent('keydown', {key, code, bubbles: true, cancelable: true}));
        resolve(velmoraTest.secondsOfDay());
      }, Math.max(0, (seconds - velmoraTest.secondsOfDay()) * 1000))), seconds, key, code);
      const secondsNow = () => page.evaluate(() => velmoraTest.secondsOfDay());

      let count = await h.frameCount(page);
      await page.press('x');
      const [first] = await frames(count, 1, 'the first image');
      const shiftAt = await pressAt(first + 0.4, 'Shift', 'ShiftLeft');
      assert.ok(shiftAt - first < 0.8, `the key came ${(shiftAt - first).toFixed(3)} s after the first image, not within its wait`);
      const [next, after] = await frames(count + 1, 2, 'the image the key started and the one a second after it');
      assert.ok(next - shiftAt < 0.4, `the key started the next image ${(next - shiftAt).toFixed(3)} s after it`);
      assert.ok(after - next >= 0.85 && after - next < 1.5,
                `the image after it came ${(after - next).toFixed(3)} s later, not a second`);

      count = await h.frameCount(page);
      await pressAt(await secondsNow() + 0.1, 'Enter', 'Enter');
      const shown = await frames(count, 4, 'the parameter prompt and three blinks of its cursor');
      const gaps = shown.slice(1).map((at, i) => at - shown[i]);
      assert.ok(gaps.every((gap) => gap < 0.6), `the cursor blinked after ${gaps.map((g) => g.toFixed(3)).join(', ')} s`);
      assert.deepEqual(await h.pageErrors(page), []);
    });
  });
});

// Synthetic keydowns (automation's real ones never reach a browser's own shortcuts): whether
// the page kept each from the browser.
const keptFromBrowser = (page, keys) => page.evaluate((keys) => keys.map(([key, code, modifiers]) => {
  const event = new KeyboardEvent('keydown', {key, code, bubbles: true, cancelable: true,
                                              ctrlKey: modifiers.includes('ctrl'), altKey: modifiers.includes('alt')});
  document.body.dispatchEvent(event);
  return [`${modifiers.map((m) => `${m}+`).join('')}${key}`, event.defaultPrevented];
}), keys);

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
      await page.press('Escape');
      await page.waitFor(() => !document.getElementById('card').hidden, {what: 'the card after ESC', timeout: 2000});
      assert.deepEqual(await card(), {hidden: false, text: 'The program has ended.', again: true});
      // Start again: a fresh program, from its intro.
      const framesBefore = await h.frameCount(page);
      const button = await h.boxOf(page, '#card-button');
      await page.click(button.left + button.width / 2, button.top + button.height / 2);
      await newFrame(page, framesBefore, 'a frame after "Start again"');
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
        await page.press('Enter');
        await h.sleep(300);
        await page.type(typed);
        await page.press('Enter');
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

  it('the start card leaves the browser its keys and starts on a key the program takes', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
      const browsers = [['F5', 'F5', []], ['r', 'KeyR', ['ctrl']], ['Control', 'ControlLeft', ['ctrl']],
                        ['Alt', 'AltLeft', ['alt']], ['Tab', 'Tab', ['alt']], ['t', 'KeyT', ['ctrl']],
                        ['l', 'KeyL', ['ctrl']], ['F11', 'F11', []], ['F12', 'F12', []],
                        ['Escape', 'Escape', []], ['Tab', 'Tab', []]];
      for (const [key, prevented] of await keptFromBrowser(page, browsers))
        assert.equal(prevented, false, `${key} was kept from the browser on the start card`);
      await h.sleep(300);
      assert.equal(await page.evaluate(() => document.getElementById('card').hidden), false,
                   'a browser key started the program');
      assert.equal(await h.frameCount(page), 0);
      const [[, prevented]] = await keptFromBrowser(page, [['x', 'KeyX', []]]);
      assert.equal(prevented, true, 'the key that starts the program reached the browser');
      await newFrame(page, 0, 'the intro after "x"');
    });
  });

  it('while the program runs the page keeps only the keys whose browser action would hurt it', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
      await h.startProgram(page);
      const kept = [['F1', 'F1', []], ['F2', 'F2', []], ['F3', 'F3', []], ['F4', 'F4', []],
                    ['Backspace', 'Backspace', []], ['ArrowLeft', 'ArrowLeft', []], ['ArrowUp', 'ArrowUp', []],
                    ['ArrowRight', 'ArrowRight', []], ['ArrowDown', 'ArrowDown', []], [' ', 'Space', []],
                    ['Enter', 'Enter', []], ['Tab', 'Tab', []], ['F10', 'F10', []], ['/', 'Slash', []]];
      const browsers = [['l', 'KeyL', ['ctrl']], ['t', 'KeyT', ['ctrl']], ['r', 'KeyR', ['ctrl']],
                        ['w', 'KeyW', ['ctrl']], ['f', 'KeyF', ['ctrl']], ['p', 'KeyP', ['ctrl']],
                        ['s', 'KeyS', ['ctrl']], ['d', 'KeyD', ['ctrl']], ['PageDown', 'PageDown', ['ctrl']],
                        ['ArrowLeft', 'ArrowLeft', ['alt']], ['Home', 'Home', ['alt']],
                        ['F5', 'F5', []], ['F6', 'F6', []], ['F11', 'F11', []], ['F12', 'F12', []],
                        ['Control', 'ControlLeft', ['ctrl']], ['Alt', 'AltLeft', ['alt']]];
      for (const [key, prevented] of await keptFromBrowser(page, kept))
        assert.equal(prevented, true, `${key} reached the browser`);
      for (const [key, prevented] of await keptFromBrowser(page, browsers))
        assert.equal(prevented, false, `${key} was kept from the browser`);
      // On one of the page's buttons Tab and Enter are the button's.
      const onButton = await page.evaluate(() => ['Tab', 'Enter'].map((key) => {
        const event = new KeyboardEvent('keydown', {key, code: key, bubbles: true, cancelable: true});
        document.getElementById('mute-button').dispatchEvent(event);
        return event.defaultPrevented;
      }));
      assert.deepEqual(onButton, [false, false], 'Tab or Enter on a button went to the program');
    });
  });
});

// Where the canvas and the page's buttons are, how the canvas is drawn, whether the strip shows.
const screenLayout = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const r = canvas.getBoundingClientRect();
  const bar = document.getElementById('bar');
  const b = bar.getBoundingClientRect();
  return {left: r.left, top: r.top, width: r.width, height: r.height, backing: [canvas.width, canvas.height],
          rendering: getComputedStyle(canvas).imageRendering, cursor: getComputedStyle(canvas).cursor,
          ratio: devicePixelRatio, viewport: [innerWidth, innerHeight],
          bar: bar.hidden ? null : {left: b.left, top: b.top, right: b.right, bottom: b.bottom},
          strip: getComputedStyle(document.getElementById('strip')).display !== 'none'};
});

function assertBarBeside(layout, what) {
  const {bar} = layout;
  if (bar === null) return;
  const overlaps = bar.left < layout.left + layout.width && bar.right > layout.left &&
                   bar.top < layout.top + layout.height && bar.bottom > layout.top;
  assert.ok(!overlaps, `${what}: the page's buttons at ${JSON.stringify(bar)} lie over the screen at ` +
            `${JSON.stringify(layout)}`);
  assert.ok(bar.left >= 0 && bar.top >= 0 && bar.right <= layout.viewport[0] && bar.bottom <= layout.viewport[1],
            `${what}: the page's buttons are off the page`);
}

// A pattern in which every pixel differs from its neighbours, drawn over the program's canvas
// with the start card out of the way: colour (x + 2y) mod 16.
const drawPattern = (page) => page.evaluate(() => {
  document.getElementById('card').hidden = true;
  const context = document.getElementById('screen').getContext('2d');
  const image = context.createImageData(640, 480);
  const palette = window.velmoraTestPalette;
  for (let y = 0; y < 480; ++y)
    for (let x = 0; x < 640; ++x) image.data.set([...palette[(x + 2 * y) % 16], 255], 4 * (y * 640 + x));
  context.putImageData(image, 0, 0);
});

// On a screenshot, the screen's box in device pixels shows the pattern sharp: every device pixel
// one of its colours, each of its pixels one block, the blocks' widths (and heights) of at most
// two sizes a pixel apart. Returns the sizes.
function patternBlocks(png, layout) {
  const r = layout.ratio;
  const box = {left: Math.round(layout.left * r), top: Math.round(layout.top * r),
               width: Math.round(layout.width * r), height: Math.round(layout.height * r)};
  // The runs of one colour along a row and down a column: the blocks' edges.
  const runs = (length, colourAt) => {
    const found = [];
    for (let i = 0; i < length; ++i) {
      const colour = colourAt(i);
      if (found.length > 0 && found[found.length - 1].colour === colour) found[found.length - 1].size += 1;
      else found.push({colour, size: 1, from: i});
    }
    return found;
  };
  const columns = runs(box.width, (i) => png.colourAt(box.left + i, box.top));
  const rows = runs(box.height, (i) => png.colourAt(box.left, box.top + i));
  const where = `the screen at ${JSON.stringify(box)} on a ${png.width} × ${png.height} screenshot`;
  assert.equal(columns.length, 640, `${where}: ${columns.length} blocks across`);
  assert.equal(rows.length, 480, `${where}: ${rows.length} blocks down`);
  const sizes = (list) => [...new Set(list.map((b) => b.size))].sort((a, b) => a - b);
  const across = sizes(columns);
  const down = sizes(rows);
  assert.ok(across[across.length - 1] - across[0] <= 1 && down[down.length - 1] - down[0] <= 1,
            `${where}: blocks ${across.join(', ')} wide and ${down.join(', ')} high`);
  const columnOf = new Int32Array(box.width);
  columns.forEach((b, x) => columnOf.fill(x, b.from, b.from + b.size));
  for (const [y, b] of rows.entries())
    for (let dy = 0; dy < b.size; ++dy)
      for (let i = 0; i < box.width; ++i) {
        const expected = (columnOf[i] + 2 * y) % 16;
        const got = png.colourAt(box.left + i, box.top + b.from + dy);
        if (got !== expected)
          assert.fail(`${where}: device pixel (${box.left + i}, ${box.top + b.from + dy}) is ${got}, ` +
                      `not the colour ${expected} of pixel (${columnOf[i]}, ${y})`);
      }
  return {across, down};
}

async function withPalette(page) {
  await page.evaluate((palette) => { window.velmoraTestPalette = palette; }, h.palette);
}

async function enterFullScreen(page) {
  const button = await h.boxOf(page, '#full-screen');
  await page.click(button.left + button.width / 2, button.top + button.height / 2);
  await page.waitFor(() => document.body.classList.contains('full'), {what: 'full screen'});
}

describe('the screen', () => {
  it('in a window: the largest whole scale that leaves room for the page\'s buttons, sharp, or smoothly smaller', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
      // At 640 × 480 and 2000 × 1500 the buttons take a strip on the right, at 1280 × 1024 one
      // below; elsewhere they fit beside the screen.
      const sizes = [[640, 480, 588 / 640], [1000, 700, 1], [1280, 1024, 2], [1400, 1000, 2], [1920, 1080, 2],
                     [2000, 1500, 3], [600, 400, 400 / 480]];
      for (const [width, height, scale] of sizes) {
        await page.setViewport({width, height});
        await h.sleep(200);  // the resize event
        const layout = await screenLayout(page);
        const what = `${width} × ${height}`;
        // Layout rounds to 1/64 of a pixel.
        assert.ok(Math.abs(layout.width - 640 * scale) < 1 / 32 && Math.abs(layout.height - 480 * scale) < 1 / 32,
                  `${what}: the screen is ${layout.width} × ${layout.height}, not at scale ${scale}`);
        assert.deepEqual([layout.backing, layout.rendering, layout.strip],
                         [[640, 480], scale >= 1 ? 'pixelated' : 'auto', false], what);
        assertBarBeside(layout, what);
        assert.notEqual(layout.bar, null, `${what}: no buttons`);
      }
    });
  });

  if (inEngines('chromium', 'firefox'))
    it('at device pixel ratios 1, 1.25, 1.5 and 2 every pixel is the same square of device pixels', async () => {
      // 1280 × 800 CSS pixels: 1, 2, 2 and 3 device pixels a pixel.
      for (const [ratio, whole] of [[1, 1], [1.25, 2], [1.5, 2], [2, 3]]) {
        await h.withProgram(browser, base, 'velmora', async (page) => {
          await withPalette(page);
          const layout = await screenLayout(page);
          assert.equal(layout.ratio, ratio);
          for (const [what, value] of [['width', layout.width / 640 * ratio], ['left', layout.left * ratio],
                                       ['top', layout.top * ratio]])
            assert.ok(Math.abs(value - Math.round(value)) < 0.02, `ratio ${ratio}: ${what} ${value} device pixels`);
          assert.equal(Math.round(layout.width / 640 * ratio), whole, `ratio ${ratio}`);
          await drawPattern(page);
          const blocks = patternBlocks(h.decodePng(await page.screenshot()), layout);
          assert.deepEqual(blocks, {across: [whole], down: [whole]}, `ratio ${ratio}`);
        }, {viewport: {width: 1280, height: 800, deviceScaleFactor: ratio}});
      }
    });

  it('full screen fills the height 4 : 3 and sharp, the pointer hidden and the buttons beside the picture', async () => {
    for (const [width, height] of [[1366, 768], [1920, 1080]]) {
      // Headless Firefox's full screen is its screen's size, set when it starts.
      const own = engine === 'firefox' && width !== 1366 ? await h.launch(engine, {screen: [width, height]}) : browser;
      await h.withProgram(own, base, 'velmora', async (page) => {
        await withPalette(page);
        await page.setWindow(width, height);
        await enterFullScreen(page);
        await page.waitFor((w, h) => innerWidth === w && innerHeight === h,
                           {what: `a full screen of ${width} × ${height}`}, width, height);
        await h.sleep(200);
        const layout = await screenLayout(page);
        const what = `full screen at ${width} × ${height}`;
        assert.ok(Math.abs(layout.height - height) < 1 && Math.abs(layout.width - height * 4 / 3) < 1,
                  `${what}: the picture is ${layout.width} × ${layout.height}`);
        console.log(`${what}: the picture ${layout.width} × ${layout.height}, ` +
                    `${(100 * layout.width * layout.height / (width * height)).toFixed(0)} % of the screen`);
        assert.equal(layout.cursor, 'none', `${what}: the pointer shows over the picture`);
        assert.notEqual(layout.bar, null, `${what}: no buttons beside the picture`);
        assertBarBeside(layout, what);
        await drawPattern(page);
        const blocks = patternBlocks(h.decodePng(await page.screenshot()), layout);
        const scale = height / 480;
        assert.deepEqual(blocks.down, [...new Set([Math.floor(scale), Math.ceil(scale)])], what);
      }).finally(() => own === browser ? null : own.close());
    }
  });

  it('Alt+Enter toggles full screen and never reaches the program', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
      await h.startProgram(page);
      await h.sleep(1500);
      await leaveIntroAndWait(page);
      await page.evaluate(() => {
        window.fullScreenRequests = 0;
        Element.prototype.requestFullscreen = Element.prototype.webkitRequestFullscreen = function () {
          ++window.fullScreenRequests;
          return Promise.resolve();
        };
      });
      const before = await h.frameCount(page);
      await page.down('Alt');
      await page.press('Enter');
      await page.up('Alt');
      await h.sleep(1500);
      assert.equal(await page.evaluate(() => window.fullScreenRequests), 1);
      // Alt alone is a press, which ends the wait: one new image. An ENTER that reached the
      // program would then start the parameter entry, whose prompt and cursor are more frames.
      const after = await h.frameCount(page);
      assert.ok(after - before <= 1, `${after - before} new frames after Alt+Enter`);
    });
  });

  it('the keys button shows the key table in the edition\'s language, and F1 stays the program\'s', async () => {
    await h.withProgram(browser, base, 'velmora-nl', async (page) => {
      await h.startProgram(page);
      await h.sleep(1500);
      const keys = await h.boxOf(page, '#keys-button');
      await page.click(keys.left + keys.width / 2, keys.top + keys.height / 2);
      const table = await page.evaluate(() => ({
        shown: !document.getElementById('key-table').hidden,
        title: document.getElementById('key-table-title').textContent,
        rows: [...document.querySelectorAll('#key-table tr')].map((row) => [...row.cells].map((c) => c.textContent)),
      }));
      assert.equal(table.shown, true);
      assert.equal(table.title, 'Toetsen');
      for (const row of [['ESC', 'beëindigt het programma'], ['F2', 'toont de krimpkringen of de jaagbanen'],
                         ['Spatie', 'zet het wachten na elk beeld aan of uit'],
                         ['elke andere toets', 'zet het wachten aan']])
        assert.ok(table.rows.some((r) => r.join() === row.join()), `the key table lacks ${row}: ${JSON.stringify(table.rows)}`);
      // ESC closes the table; the program goes on.
      await page.press('Escape');
      await page.waitFor(() => document.getElementById('key-table').hidden, {what: 'the key table to close'});
      assert.equal(await page.evaluate(() => document.getElementById('card').hidden), true, 'ESC ended the program');
      // F1 leaves the intro: the first image.
      const before = await h.frameCount(page);
      await page.press('F1');
      await newFrame(page, before, 'an image after F1');
      // The mute button, and again.
      const mute = await h.boxOf(page, '#mute-button');
      const pressed = [];
      for (let i = 0; i < 2; ++i) {
        await page.click(mute.left + mute.width / 2, mute.top + mute.height / 2);
        pressed.push(await page.evaluate(() => [document.getElementById('mute-button').getAttribute('aria-pressed'),
                                                document.getElementById('mute-button').title]));
      }
      assert.deepEqual(pressed, [['true', 'Geluid aan'], ['false', 'Geluid uit']]);
      assert.deepEqual(await h.pageErrors(page), []);
    });
  });
});

if (inEngines('chromium'))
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
          assert.deepEqual([layout.rendering, layout.strip, layout.bar], ['auto', true, null]);
          const keys = await page.evaluate(() => [...document.querySelectorAll('#strip button')].map((b) => {
            const r = b.getBoundingClientRect();
            return {key: b.dataset.key, id: b.id, label: b.textContent, left: r.left, top: r.top, right: r.right, bottom: r.bottom};
          }));
          assert.deepEqual(keys.filter((k) => k.key).map((k) => k.key).sort(), [...symbols, ...wordKeys].sort());
          // The page's keys and mute buttons are keys of the strip here.
          assert.deepEqual(keys.filter((k) => !k.key).map((k) => k.id), ['keys-button', 'mute-button']);
          const canvas = {left: layout.left, top: layout.top, right: layout.left + layout.width, bottom: layout.top + layout.height};
          for (const k of keys) {
            const where = `the key ${JSON.stringify(k.key || k.id)} at ${JSON.stringify(k)}`;
            if (k.key) assert.equal(k.label, wordKeys.includes(k.key) ? words[wordKeys.indexOf(k.key)] : k.key);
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
          steps = matchImage(program, `${steps} key:F2`, f2.frames[1].pixels, f2.pressedAt, f2.frames[1].at,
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
          assert.deepEqual(await h.pageErrors(page), []);
        }, {viewport});
      });
    }

    it('a 390 × 844 phone at a device pixel ratio of 3 keeps the screen as wide as itself', async () => {
      await h.withProgram(browser, base, 'velmora', async (page) => {
        const layout = await screenLayout(page);
        assert.equal(layout.ratio, 3);
        assert.ok(Math.abs(layout.width - 390) <= 1 && Math.abs(layout.left) <= 1,
                  `the screen is ${layout.width} wide at ${layout.left}`);
      }, {viewport: {...h.portrait, deviceScaleFactor: 3}});
    });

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
        await page.raw.touchscreen.tap(box.left + box.width / 2, box.top + box.height / 2);
        await h.sleep(200);
        assert.equal(await page.evaluate(() => window.fullScreenRequests), 1);
        await page.press('x');
        await h.sleep(200);
        const layout = await screenLayout(page);
        assert.equal(layout.strip, false, 'the strip stayed after a hardware key');
        assert.notEqual(layout.bar, null, 'no buttons beside the screen without the strip');
        await page.raw.touchscreen.tap(box.left + box.width / 2, box.top + box.height / 2);
        await h.sleep(200);
        assert.equal((await screenLayout(page)).strip, true, 'the strip stayed away after a touch');
      }, {viewport: h.portrait});
    });
  });

const controlledBy = (page, worker) => page.waitFor((worker) => {
  const controller = navigator.serviceWorker.controller;
  return controller !== null && new URL(controller.scriptURL).pathname === worker;
}, {what: `the page controlled by ${worker}`, timeout: 15000}, worker);

// Has the page's worker look for a new build, after the page's own request, and waits until
// the install, if any, has ended: the state of the newest worker, 'redundant' when it failed.
const installSettled = (page) => page.evaluate(async () => {
  const settled = async (worker) => {
    while (worker.state === 'installing' || worker.state === 'installed' || worker.state === 'activating')
      await new Promise((resolve) => worker.addEventListener('statechange', resolve, {once: true}));
    return worker.state;
  };
  let registration = await navigator.serviceWorker.getRegistration();
  if (registration && registration.installing) return settled(registration.installing);
  // A registration whose install failed has no worker left to update: it is asked for anew.
  const updated = registration ? await registration.update().then(() => true, () => false) : false;
  if (!updated) registration = await navigator.serviceWorker.register('service-worker.js');
  return settled(registration.installing || registration.waiting || registration.active);
});

// The size of every velmora.wasm the page's caches hold.
const keptWasmSizes = (page) => page.evaluate(async () => {
  const sizes = [];
  for (const name of await caches.keys())
    for (const request of await (await caches.open(name)).keys())
      if (request.url.endsWith('/velmora.wasm'))
        sizes.push((await (await (await caches.open(name)).match(request)).arrayBuffer()).byteLength);
  return sizes;
});

describe('a failed load', () => {
  const wasmSize = fs.statSync(`${h.site}/velmora/velmora.wasm`).size;
  const cases = [
    {what: 'a missing velmora.wasm', fault: (f) => f.missing.add('velmora/velmora.wasm'),
     detail: /^velmora\.wasm: the server answered 404 Not Found$/},
    // Kept an hour in the browser's cache: "try again" must fetch past it.
    {what: 'a velmora.wasm cut short', fault: (f) => {
      f.truncated.set('velmora/velmora.wasm', 20000);
      f.cached.add('velmora/velmora.wasm');
    }, detail: /^velmora\.wasm cannot be compiled: CompileError/},
    {what: 'a missing velmora.js', fault: (f) => f.missing.add('velmora/velmora.js'),
     detail: /^velmora\.js: the server answered 404 Not Found$/},
  ];
  for (const {what, fault, detail} of cases) {
    it(`${what}: the card says so and offers to try again, which starts the program once the file is back`, async () => {
      const own = await h.serve();
      fault(own.faults);
      const page = await browser.newPage();
      try {
        await page.goto(`${own.base}/velmora/`);
        await page.waitFor(() => !document.getElementById('card-button').hidden, {what: 'the error card'});
        const card = await page.evaluate(() => [document.getElementById('card-text').textContent,
                                                document.getElementById('card-detail').textContent,
                                                document.getElementById('card-button').textContent]);
        assert.equal(card[0], 'The program could not be loaded.');
        assert.match(card[1], detail);
        assert.equal(card[2], 'Try again');
        // The worker was asked for, and keeps no broken file.
        assert.equal(await installSettled(page), 'redundant', 'the worker was installed with a broken file');
        for (const size of await keptWasmSizes(page)) assert.equal(size, wasmSize, 'a kept velmora.wasm is not the build\'s');

        own.faults.missing.clear();
        own.faults.truncated.clear();
        const button = await h.boxOf(page, '#card-button');
        await page.click(button.left + button.width / 2, button.top + button.height / 2);
        await page.waitFor(() => document.getElementById('card-text').textContent === 'Press a key or click to start',
                           {what: 'the start card after "Try again"'});
        await h.startProgram(page);
        // Now the worker keeps the whole files, and the page opens from them alone.
        await controlledBy(page, '/velmora/service-worker.js');
        assert.deepEqual(await keptWasmSizes(page), [wasmSize]);
        h.shut(own);
        await page.reload();
        await page.waitFor(h.cardShown, {what: 'the start card from the kept files, the server gone'});
        await h.startProgram(page);
      } finally {
        await page.close();
        h.shut(own);
      }
    });
  }
});

describe('installed and offline', () => {
  if (inEngines('chromium'))
    it('each program is an app of its own, whose manifest and worker pass Chromium\'s installability check', async () => {
      // The apps' names in their pages' languages.
      const names = {...titles, 'velmora-lenient-nl': 'Velmora (Nederlands, soepel)'};
      for (const [program, name] of Object.entries(names)) {
        await h.withProgram(browser, base, program, async (page) => {
          await controlledBy(page, `/${program}/service-worker.js`);
          const session = await page.raw.createCDPSession();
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

  it('a page opened once opens again with its server gone, and its program runs', async () => {
    // A server of its own, closed after the first visit: nothing can come from it any more.
    const own = await h.serve();
    const page = await h.openProgram(browser, own.base, 'velmora');
    try {
      await controlledBy(page, '/velmora/service-worker.js');
      h.shut(own);
      await page.reload();
      await page.waitFor(h.cardShown, {what: 'the start card without a server'});
      await h.startProgram(page);
      await h.sleep(1200);
      const frames = await h.framesSince(page);
      assert.ok(frames.length >= 2, `only ${frames.length} frames in 1.2 s`);
      matchIntro('velmora', frames);
      assert.deepEqual(await h.pageErrors(page), []);
    } finally {
      await page.close();
      h.shut(own);
    }
  });

  it('two copies of the site at two paths of one origin, each visited, both open with the server gone', async () => {
    // Two builds, as two projects' sites next to each other on one host: another start text.
    const other = (name, text) => name === 'velmora/index.html'
      ? text.replace('data-start="Press a key or click to start"', 'data-start="The other site"') : null;
    const own = await h.serve({sites: {one: null, two: other}});
    const page = await browser.newPage();
    // An index page, or a program's page with its start card's text.
    const visit = async (where, text = null) => {
      await page.goto(`${own.base}${where}`);
      await page.waitFor((text) => text === null ? document.querySelectorAll('a[href="velmora/"]').length === 1
                                                 : document.getElementById('card-text').textContent === text,
                         {what: `${where} shown`, timeout: 5000}, text);
    };
    try {
      const start = 'Press a key or click to start';
      await visit('/one/');
      await controlledBy(page, '/one/service-worker.js');
      // Caches of the naming before: velmora's worker deletes its own, not another program's.
      await page.evaluate(() => Promise.all(['velmora/0123456789abcdef', 'velmora-nl/0123456789abcdef'].map((n) => caches.open(n))));
      for (const [where, text] of [['one', start], ['two', 'The other site']]) {
        await visit(`/${where}/velmora/`, text);
        await controlledBy(page, `/${where}/velmora/service-worker.js`);
      }
      const names = (await page.evaluate(() => caches.keys())).map((n) => n.replace(own.base, '')).sort();
      assert.deepEqual(names.map((n) => n.replace(/ [0-9a-f]{16}$/, ' HASH')),
                       ['velmora /one/ HASH', 'velmora /one/velmora/ HASH', 'velmora /two/velmora/ HASH',
                        'velmora-nl/0123456789abcdef']);
      h.shut(own);
      await visit('/two/velmora/', 'The other site');
      await visit('/one/velmora/', start);
      await visit('/one/velmora/index.html', start);
      await visit('/one/');
      await visit('/one/velmora/', start);
      await h.startProgram(page);
    } finally {
      await page.close();
      h.shut(own);
    }
  });

  it('a new build replaces the kept files on the next visit, but not while one of its files is broken', async () => {
    // The new build: another worker (its cache's name) and another page (its start card's text).
    let newBuild = false;
    const own = await h.serve({sites: {'': (name, text) => {
      if (!newBuild) return null;
      if (name === 'velmora/service-worker.js') return text.replace(/(var cacheName = prefix \+ '[0-9a-f]+)'/, "$1-new'");
      if (name === 'velmora/index.html') return text.replace('data-start="Press a key or click to start"', 'data-start="New build"');
      return null;
    }}});
    const page = await h.openProgram(browser, own.base, 'velmora');
    try {
      await controlledBy(page, '/velmora/service-worker.js');
      const [kept] = await page.evaluate(() => caches.keys());
      assert.match(kept, /^velmora http:\/\/127\.0\.0\.1:\d+\/velmora\/ [0-9a-f]{16}$/);
      // The new build's wasm arrives cut short: its worker is refused, the old one stays.
      newBuild = true;
      own.faults.truncated.set('velmora/velmora.wasm', 20000);
      await page.reload();
      await page.waitFor(h.cardShown, {what: 'the start card from the kept files'});
      assert.equal(await installSettled(page), 'redundant', 'the new build\'s worker was installed with a broken file');
      assert.equal(await page.evaluate(() => document.getElementById('card-text').textContent),
                   'Press a key or click to start');
      assert.equal(await page.evaluate((kept) => caches.has(kept), kept), true, 'the kept files were deleted');
      for (const size of await keptWasmSizes(page))
        assert.equal(size, fs.statSync(`${h.site}/velmora/velmora.wasm`).size, 'the broken velmora.wasm was kept');
      // Whole again: the page comes from the kept files, finds the new worker, which takes
      // over, and reloads.
      own.faults.truncated.clear();
      await page.reload();
      await page.waitFor(() => document.getElementById('card-text').textContent === 'New build',
                         {what: 'the new build\'s start card', timeout: 15000});
      assert.deepEqual(await page.evaluate(() => caches.keys()), [`${kept}-new`]);
      await h.startProgram(page);
      assert.deepEqual(await h.pageErrors(page), []);
    } finally {
      await page.close();
      h.shut(own);
    }
  });
});

// Tone changes on the audio graph, as [seconds, hz] with 0 Hz for a stop.
const scheduled = (audio) => audio.map((e) => e.what === 'stop' ? [e.args[0], 0, e]
                                      : e.what === 'frequency' ? [e.args[1], e.args[0], e] : null)
                                 .filter((e) => e !== null);
// How far ahead of the audio clock the page puts a tone change it is late for (the library's
// marginSeconds; the audio clock read for the record may be a render quantum on); from such a
// change on, the rest of the run sounds that much later.
const lateMarginSeconds = 0.05;
function compareTones(page, native, what) {
  assert.equal(page.length, native.length, `${what}: ${page.length} tone changes, natively ${native.length}`);
  let shift = 0;  // seconds by which late placing has moved the run so far
  for (let i = 0; i < native.length; ++i) {
    const nativeTicks = native[i].tick - native[0].tick;
    const made = page[i][2];
    const describe = (ticks) =>
      `${what}: change ${i} at tick ${ticks.toFixed(2)}, natively ${nativeTicks} (made at ` +
      `${(made.pageMs - page[0][2].pageMs).toFixed(1)} ms on the page's clock, ` +
      `${((made.audioSeconds - page[0][2].audioSeconds) * 1000).toFixed(1)} ms on the audio clock, ` +
      `the run moved ${(shift * 1000).toFixed(1)} ms by late placing before it)`;
    const unshifted = (page[i][0] - page[0][0]) / h.tickSeconds;
    if ((unshifted - shift / h.tickSeconds) - nativeTicks > 1) {
      // Later than its tick: only allowed where the page came too late to place it in time and
      // put it as soon as it could; the notes after it keep their lengths from there.
      assert.ok(Math.abs(page[i][0] - (made.audioSeconds + lateMarginSeconds)) < 0.003,
                `${describe(unshifted)}: late, though it was placed ` +
                `${((page[i][0] - made.audioSeconds) * 1000).toFixed(1)} ms ahead of the audio clock`);
      shift = (unshifted - nativeTicks) * h.tickSeconds;
    }
    assert.ok(Math.abs(unshifted - shift / h.tickSeconds - nativeTicks) <= 1, describe(unshifted));
    assert.ok(Math.abs(page[i][1] - native[i].hz) <= 1e-6 * native[i].hz,
              `${what}: change ${i} at ${page[i][1]} Hz, natively ${native[i].hz}`);
  }
}
const audioState = (page) => page.evaluate(() => velmoraTest.context.state);

describe('the sound', () => {
  it('the opening tune and the beeps are scheduled as the native tone log plays them; the context rests after 5 s', async () => {
    const native = h.nativeTuneLog('velmora');
    await h.withProgram(browser, base, 'velmora', async (page) => {
      await h.startProgram(page);
      await h.sleep(1500);
      assert.equal(await audioState(page), 'running');
      compareTones(scheduled(await page.evaluate(() => velmoraTest.audio)), native.opening, 'the opening tune');
      // A beep soon after the tune, with the context still running; one after it rested.
      let before = await page.evaluate(() => velmoraTest.audio.length);
      await leaveIntroAndWait(page);
      compareTones(scheduled(await page.evaluate((n) => velmoraTest.audio.slice(n), before)), native.beep, 'the beep');
      await page.waitFor(() => velmoraTest.context.state === 'suspended',
                         {what: 'the context to rest 5 s after the beep', timeout: 8000});
      before = await page.evaluate(() => velmoraTest.audio.length);
      await pressAndSettle(page, 'b');
      compareTones(scheduled(await page.evaluate((n) => velmoraTest.audio.slice(n), before)), native.beep,
                   'the beep after a rest');
      assert.equal(await audioState(page), 'running');
    });
  });

  it('a context that does not run within 3 s: the card waits for it, then the program starts silent and the page says so', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
      await h.clickCard(page);
      assert.equal(await page.evaluate(() => document.getElementById('card-text').textContent), 'Starting the sound…');
      await page.waitFor(() => velmoraTest.frames.length > 0, {what: 'the intro after the wait'});
      const started = await page.evaluate(() => ({
        waited: velmoraFigures.audioStartMs, card: document.getElementById('card').hidden,
        notice: document.getElementById('notice').hidden ? null : document.getElementById('notice').textContent,
      }));
      assert.ok(started.waited >= 3000 && started.waited < 4000, `started after ${started.waited} ms`);
      assert.deepEqual([started.card, started.notice],
                       [true, 'No sound: the browser did not start it. The program runs silent.']);
    }, {query: {resume: 10000}});
  });

  if (inEngines('chromium', 'firefox'))
    it('recorded: the opening tune\'s nine notes and five beeps, each after a rest, at their pitches and lengths; none while muted', async () => {
      const native = h.nativeTuneLog('velmora');
      const lengths = (log) => log.filter((c) => c.hz > 0).map((c) => {
        const end = log.find((d) => d.tick > c.tick && d.hz !== c.hz);
        return {hz: c.hz, seconds: (end.tick - c.tick) * h.tickSeconds};
      });
      const rests = [2500, 1000, 1000, 'rested', 'rested'];
      // Firefox starts or resumes its audio context in 0.6 to 2 s on some systems (in 30 ms
      // here): every resume is made 0.7 s slower, so that the notes have to wait for it.
      const heard = await h.recordTuneAndBeeps(engine, base, rests, {resumeDelayMs: 700, then: async (page, placed) => {
        // Muted, a beep is scheduled as ever and not heard.
        const mute = await h.boxOf(page, '#mute-button');
        await page.click(mute.left + mute.width / 2, mute.top + mute.height / 2);
        const before = await page.evaluate(() => velmoraTest.audio.length);
        await page.press('b');
        await placed(before);
        compareTones(scheduled(await page.evaluate((n) => velmoraTest.audio.slice(n), before)), native.beep,
                     'the beep while muted');
      }});
      const wanted = [...lengths(native.opening), ...rests.map(() => lengths(native.beep)[0])];
      const described = h.describeSounds(heard);
      console.log(`recorded in ${engine}: ${described}`);
      assert.equal(heard.length, wanted.length, `${heard.length} sounds recorded, not ${wanted.length}: ${described}`);
      wanted.forEach((w, i) => {
        const what = i < 9 ? `note ${i + 1} of the tune` : `beep ${i - 8}`;
        assert.ok(Math.abs(heard[i].hz - w.hz) < 0.01 * w.hz, `${what}: ${heard[i].hz.toFixed(1)} Hz, not ${w.hz.toFixed(1)}`);
        assert.ok(Math.abs(heard[i].seconds - w.seconds) < 0.005,
                  `${what}: ${(heard[i].seconds * 1000).toFixed(1)} ms, not ${(w.seconds * 1000).toFixed(1)}`);
      });
    });
});

if (inEngines('chromium', 'firefox'))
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

    // The CPU of all the browser's processes over ten seconds, % of a core, in a browser of its
    // own (one page in it).
    async function browserShare(reach, what) {
      const own = await h.launch(engine);
      try {
        const page = await reach(own);
        const processes = own.processes();
        const first = h.cpuSeconds(processes);
        const start = performance.now();
        await h.sleep(10000);
        const share = (h.cpuSeconds(processes) - first) / ((performance.now() - start) / 1000) * 100;
        console.log(`CPU ${what} in ${engine}: ${share.toFixed(2)} % of a core (${processes.length} processes)`);
        await page.close();
        return share;
      } finally {
        await own.close();
      }
    }

    it('a page waiting at a prompt costs little more than a canvas blinking as often', async () => {
      const program = await browserShare(async (own) => {
        const page = await h.openProgram(own, base, 'velmora', {query: {frames: 0}});
        await h.startProgram(page);
        await h.sleep(1500);
        await leaveIntroAndWait(page);
        await page.press('Enter');
        // At the prompt once the sound rests (the prompt's beep keeps it for 5 s).
        await page.waitFor(() => velmoraTest.context.state === 'suspended',
                           {what: 'the audio context to rest', timeout: 8000});
        return page;
      }, 'at the prompt');
      const anchor = await browserShare(async (own) => {
        const page = await own.newPage();
        await page.goto(`data:text/html,${encodeURIComponent(blinkingCanvas)}`);
        await h.sleep(1000);
        return page;
      }, 'of the blinking canvas');
      // The logic's waits, its cursor and the frame's comparison on top of the browser's own cost
      // of showing the blink; a busy wait or a polling timer costs far more.
      assert.ok(program < anchor + 1, `the page's browser used ${program.toFixed(2)} %, the anchor's ${anchor.toFixed(2)} %`);
    });
  });

describe('a screenshot', () => {
  it('of the page shows the native intro, pixel for pixel', async () => {
    await h.withProgram(browser, base, 'velmora', async (page) => {
      const {picture, frames} = await h.introScreenshot(page);
      // The frame on the screen then: the last one presented, or the one before it when the
      // next came while the screenshot was taken.
      const shown = frames.slice(-2).filter((f) => h.difference(f.pixels, picture) === null);
      assert.ok(shown.length > 0, `the screenshot differs from the last frames in ` +
                `${JSON.stringify(h.difference(frames[frames.length - 1].pixels, picture))}`);
      matchIntro('velmora', [frames[0], shown[shown.length - 1]]);
    }, {viewport: {width: 800, height: 600}});
  });
});
