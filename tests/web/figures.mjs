// The page's timed figures beside their anchors, for measure.mjs and the browser tests: a default
// image drawn in the page against the native program drawing the same images, and the load to
// the start card against a page of the same size that only shows a card. The images are
// velmora-lenient's: its random generator starts afresh from each seed, so that an image depends
// on its time of day alone and both sides draw the same ones (velmora's keeps a byte of the
// images before it).
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import * as h from './harness.mjs';

// Times of day (seconds since midnight) one second apart, each in the middle of a hundredth,
// so that the page's whole milliseconds and the virtual clock read the same seed.
export function imageTimes(count, first = 43210) {
  return Array.from({length: count}, (_, k) => (first + k + 0.005).toFixed(3));
}

// The processor's clock at this moment in GHz, as the benchmarks read it: clock_ghz, built
// beside render_native.
export function clockGHz() {
  return Number(execFileSync(path.join(path.dirname(h.nativeTool), 'clock_ghz'), {encoding: 'utf8'}));
}

// The native program on the virtual machine drawing images as the image loop does between two
// waits (render_native's images mode), one process for the whole run.
export class NativeImages {
  constructor(program = 'velmora-lenient') {
    this.child = spawn(h.nativeTool, [program, 'images'], {stdio: ['pipe', 'pipe', 'inherit']});
    this.lines = readline.createInterface({input: this.child.stdout})[Symbol.asyncIterator]();
  }

  // The milliseconds the images at these times took together.
  async time(times) {
    this.child.stdin.write(times.join(' ') + '\n');
    const {value, done} = await this.lines.next();
    assert.ok(!done, 'render_native ended before it timed the images');
    return Number(value) / 1000;
  }

  close() {
    this.child.stdin.end();
  }
}

// A page of the program at its image loop, default images one a second, nothing kept of its
// frames but their number.
export async function pageAtImages(browser, base, program = 'velmora-lenient') {
  const page = await h.openProgram(browser, base, program, {query: {frames: 0}});
  await h.startProgram(page);
  await page.waitFor(() => velmoraFigures.clickToFirstFrameMs !== undefined, {what: 'the intro'});
  await page.press('x');
  // The intro's tune plays out first: a key that wakes the logic means the loop waits for one.
  await page.waitFor(() => {
    let woken = false;
    velmoraFigures.busyMs = {length: 0, push: () => { woken = true; }, shift() {}};
    dispatchEvent(new KeyboardEvent('keydown', {key: 'Shift', code: 'ShiftLeft', bubbles: true, cancelable: true}));
    velmoraFigures.busyMs = [];
    return woken;
  }, {what: 'the image loop to wait for a key'});
  // How often the page reports the logic's run at each wake: twice in builds that reported it
  // again when the logic came back into its wait (for figures of such a build beside this one).
  page.reportsPerWake = await page.evaluate(() => {
    let reports = 0;
    velmoraFigures.busyMs = {length: 0, push: () => { ++reports; }, shift() {}};
    dispatchEvent(new KeyboardEvent('keydown', {key: 'Shift', code: 'ShiftLeft', bubbles: true, cancelable: true}));
    velmoraFigures.busyMs = [];
    return reports;
  });
  return page;
}

// Draws an image at each time of day in the page, each woken from its wait by a key that is only
// "any other key" (Shift alone), all in one task of the page: no frame is presented between
// them. Each dispatch returns once the logic waits again. Returns the milliseconds they took
// together on the page's clock and the number of frames presented before them. The clock of day
// stays at the last time until checkLastImage has looked at the picture, so that an image the
// page draws meanwhile is that one again.
export async function timePageImages(page, times) {
  const result = await page.evaluate((times) => {
    const FakeDate = window.Date;
    const midnight = new FakeDate(2026, 5, 1, 0, 0, 0, 0).getTime();
    let now = midnight;
    class AtTime extends FakeDate {
      constructor(...args) {
        if (args.length === 0) super(now);
        else super(...args);
      }
      static now() { return now; }
    }
    const woken = [];
    velmoraFigures.busyMs = {length: 0, push: (ms) => woken.push(ms), shift() {}};
    window.Date = AtTime;
    const frames = velmoraTest.frames.length;
    const start = performance.now();
    for (const time of times) {
      now = midnight + Math.round(Number(time) * 1000);
      dispatchEvent(new KeyboardEvent('keydown', {key: 'Shift', code: 'ShiftLeft', bubbles: true, cancelable: true}));
    }
    const ms = performance.now() - start;
    velmoraFigures.busyMs = [];
    window.velmoraSettle = () => { window.Date = FakeDate; };
    return {ms, frames, woken: woken.length, logicMs: woken.reduce((sum, stretch) => sum + stretch, 0)};
  }, times);
  assert.equal(result.woken, times.length * page.reportsPerWake, 'each key woke the logic once and it waited again');
  return result;
}

// The picture presented after timePageImages (`timed`, its result): the native program's image
// at the last time, pixel for pixel; then the page's clock of day runs on.
export async function checkLastImage(page, times, timed, program = 'velmora-lenient') {
  await h.newFrame(page, timed.frames, 'the images presented');
  const shown = await h.canvasNow(page);
  await page.evaluate(() => window.velmoraSettle());
  const [wanted] = h.nativeScreens(program, 'screen', [`@${times[times.length - 1]} image`]);
  assert.equal(h.difference(shown, wanted), null, 'the page drew the native image at the last time');
}

// Serves the site with a page beside each program's that only shows its card: the same HTML and
// style, a script of page.js's size that fetches the same two module files and then says what
// the start card says, at /card-only/PROGRAM/.
export function serveWithCardOnly(siteDir = h.site) {
  const cardOnly = (name, text) => {
    if (name !== 'page.js') return null;
    const script = `(function () {
  var figures = window.velmoraFigures = {};
  Promise.all([fetch('velmora.js').then(function (r) { return r.text(); }),
               fetch('velmora.wasm').then(function (r) { return r.arrayBuffer(); })]).then(function () {
    document.getElementById('card-text').textContent = document.body.dataset.start;
    figures.loadToCardMs = performance.now();
  });
}());
`;
    const padding = Math.max(0, Buffer.byteLength(text) - Buffer.byteLength(script) - 4);
    return `${script}/*${' '.repeat(padding)}*/`;
  };
  return h.serve({sites: {'': null, 'card-only': cardOnly}, siteDir});
}

// Page load to the start card of the program and of its card-only page, each opened once on a
// server of its own (no cache, no service worker), the two in turns: {program, cardOnly} in ms.
export async function loadToCard(browser, program = 'velmora',
                                 {programFirst = true, afterLoad = null, siteDir = h.site} = {}) {
  const server = await serveWithCardOnly(siteDir);
  const times = {};
  try {
    for (const which of programFirst ? ['program', 'cardOnly'] : ['cardOnly', 'program']) {
      const page = await h.openProgram(browser, server.base, which === 'program' ? program : `card-only/${program}`);
      try {
        times[which] = await page.evaluate(() => velmoraFigures.loadToCardMs);
        if (which === 'program' && afterLoad) await afterLoad(page);
      } finally {
        await page.close();
      }
    }
  } finally {
    h.shut(server);
  }
  return times;
}
