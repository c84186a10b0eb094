// The browser edition's figures, after `bash scripts/web.sh --build`:
//   node tests/web/measure.mjs [runs] [engine...]
// each page's files (HTML, JS, wasm, page script and style), raw and compressed; in each engine
// (all three unless named), `runs` times: page load to the start card beside a page of the same
// size that only shows a card, in turns, and click to the intro's first frame (the audio
// context's start included); in Chromium and Firefox the CPU of all the browser's processes with
// a page waiting at the parameter prompt, each build's page in turns. Then, in rounds (`runs` of
// them), 100 default images in each engine's page against the same 100 drawn by the native
// program on the virtual machine (render_native, VELMORA_RENDER_NATIVE or build-web/native's),
// the logic's run from one wait to the next on both sides, presenting apart, and the page's
// JavaScript around it, each page's right after the native program's, the pages in an order that
// moves on by one each round. With `--before DIR` (another build's site, main's for example; more
// than one may be named) its files, loads, CPU and images are measured too, in the same turns and
// rounds. Beside each absolute figure, the processor's clock read before and after each run or
// round (clock_ghz, beside render_native): its median and range.
//   node tests/web/measure.mjs images [runs] [engine...] [--before DIR]
// the images alone.
//   node tests/web/measure.mjs sound [engine...]
// records the opening tune and five beeps, each after a rest, in Chromium and Firefox (or the
// engines named), with the audio context's resume as fast as the browser makes it and 0.7 s
// slower, and prints what was heard. VELMORA_SITE may name another build's site to compare.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {fileURLToPath} from 'node:url';

// The native side is the reference that scripts/web.sh builds, unless another is named.
process.env.VELMORA_RENDER_NATIVE ??=
  fileURLToPath(new URL('../../build-web/native/render_native', import.meta.url));
const h = await import('./harness.mjs');
const f = await import('./figures.mjs');

const args = process.argv.slice(2);
const befores = [];
for (let at; (at = args.indexOf('--before')) >= 0;) befores.push(path.resolve(args.splice(at, 2)[1]));
const imagesOnly = args[0] === 'images';
if (imagesOnly) args.shift();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
const server = await h.serve();

if (args[0] === 'sound') {
  const rests = [2500, 1000, 1000, 'rested', 'rested'];
  for (const engine of args.length > 1 ? args.slice(1) : ['chromium', 'firefox'])
    for (const resumeDelayMs of [0, 700]) {
      const heard = await h.recordTuneAndBeeps(engine, server.base, rests, {resumeDelayMs});
      console.log(`${engine}, resume ${resumeDelayMs} ms slower: ${heard.length} sounds (the tune's 9 and ` +
                  `${rests.length} beeps wanted): ${h.describeSounds(heard)}`);
    }
  h.shut(server);
  process.exit(0);
}

const runs = Number(args[0] || 5);
const engines = args.length > 1 ? args.slice(1) : h.engines;
const spread = (values) => `${Math.min(...values).toFixed(2)} to ${Math.max(...values).toFixed(2)}`;
const clock = (readings) => `at ${median(readings).toFixed(2)} GHz (${spread(readings)})`;
const builds = [{label: '', siteDir: h.site}].concat(befores.map((siteDir) => ({label: ` (${path.basename(siteDir)})`, siteDir})));
for (const {label, siteDir} of builds)
  for (const program of h.programs) {
    const files = ['index.html', 'velmora.js', 'velmora.wasm'].map((f) => path.join(siteDir, program, f))
      .concat(['page.js', 'page.css'].map((f) => path.join(siteDir, f)));
    const raw = files.reduce((s, f) => s + fs.statSync(f).size, 0);
    const packed = files.reduce((s, f) => s + gzipped(f), 0);
    console.log(`${program}${label}: ${(raw / 1024).toFixed(1)} KiB, ${(packed / 1024).toFixed(1)} KiB gzip -9 ` +
                `(wasm ${(fs.statSync(files[2]).size / 1024).toFixed(1)} KiB, ${(gzipped(files[2]) / 1024).toFixed(1)} KiB gzip -9)`);
  }

const buildServers = imagesOnly ? [] : await Promise.all(builds.map(({siteDir}) => h.serve({siteDir})));
for (const engine of imagesOnly ? [] : engines) {
  const browser = await h.launch(engine);
  const loads = builds.map(() => ({program: [], cardOnly: [], firsts: []}));
  const cpus = builds.map(() => []);
  const clocks = [f.clockGHz()];
  try {
    for (let run = 0; run < runs; ++run) {
      // The builds in an order that moves on by one each run: a load's place in the run moves
      // its time.
      for (let turn = 0; turn < builds.length; ++turn) {
        const which = (run + turn) % builds.length;
        const {siteDir} = builds[which];
        const firstFrame = async (page) => {
          await h.startProgram(page);
          await page.waitFor(() => velmoraFigures.clickToFirstFrameMs !== undefined, {what: 'the first frame'});
          loads[which].firsts.push(await page.evaluate(() => velmoraFigures.clickToFirstFrameMs));
        };
        const times = await f.loadToCard(browser, 'velmora', {programFirst: (run + which) % 2 === 0, siteDir,
                                                              afterLoad: firstFrame});
        loads[which].program.push(times.program);
        loads[which].cardOnly.push(times.cardOnly);
      }
      clocks.push(f.clockGHz());
      if (engine === 'webkit') continue;
      // Each build's page in turns, the one that goes first moving on each run.
      for (let turn = 0; turn < builds.length; ++turn) {
        const which = (run + turn) % builds.length;
        const page = await f.pageAtImages(browser, buildServers[which].base, 'velmora');
        await page.press('w');
        await h.sleep(2000);
        await page.press('Enter');
        await page.waitFor(() => velmoraTest.context.state === 'suspended', {what: 'the sound to rest', timeout: 8000});
        // Each process's own time, and only of those still there at the end: a page closed just
        // before ends meanwhile, and its time would leave the sum.
        const processes = browser.processes();
        const before = processes.map((pid) => h.cpuSeconds([pid]));
        const start = performance.now();
        await h.sleep(10000);
        const used = processes.reduce((sum, pid, i) =>
          fs.existsSync(`/proc/${pid}`) ? sum + h.cpuSeconds([pid]) - before[i] : sum, 0);
        cpus[which].push(used / ((performance.now() - start) / 1000) * 100);
        await page.close();
      }
    }
  } finally {
    await browser.close();
  }
  for (const [which, {label}] of builds.entries()) {
    const {program, cardOnly, firsts} = loads[which];
    const ratios = program.map((ms, i) => ms / cardOnly[i]);
    console.log(`${engine}${label}: load to start card, median ${median(program).toFixed(0)} ms of ${runs}, the card-only page ` +
                `${median(cardOnly).toFixed(0)} ms: ${median(ratios).toFixed(2)} × (${spread(ratios)}); ` +
                `click to the intro's first frame ${median(firsts).toFixed(0)} ms (${Math.min(...firsts).toFixed(0)} to ` +
                `${Math.max(...firsts).toFixed(0)})` +
                (cpus[which].length ? `; at the parameter prompt the browser's processes ${median(cpus[which]).toFixed(2)} % of a core` : '') +
                `; ${clock(clocks)}`);
  }
}

for (const other of buildServers) h.shut(other);

// A warm-up round first, untimed: both sides' code is at its steady speed. Each build's pages in
// a browser of their own; Firefox's clock in 20 µs steps.
const imagesPerRound = 100;
const native = new f.NativeImages();
const sides = [];
const servers = [];
try {
  for (const [which, {label, siteDir}] of builds.entries()) {
    const base = which === 0 ? server.base : (servers[servers.length] = await h.serve({siteDir})).base;
    for (const engine of engines) {
      const browser = await h.launch(engine, {preciseClock: true});
      sides.push({engine, name: engine + label, browser, page: await f.pageAtImages(browser, base), ratios: [], ms: [], logicMs: []});
    }
  }
  const nativeMs = [];
  const clocks = [f.clockGHz()];
  for (let round = 0; round <= runs; ++round) {
    const times = f.imageTimes(imagesPerRound, 43210 + imagesPerRound * round);
    // Each round the next side goes first: a side's place in the round moves its time. The
    // native program draws the same images just before each side.
    const first = round % sides.length;
    for (const side of sides.slice(first).concat(sides.slice(0, first))) {
      const ms = await native.time(times);
      if (round > 0) nativeMs.push(ms);
      const timed = await f.timePageImages(side.page, times);
      await f.checkLastImage(side.page, times, timed);
      if (round === 0) continue;
      side.ms.push(timed.ms);
      side.logicMs.push(timed.logicMs / side.page.reportsPerWake);
      side.ratios.push(timed.ms / ms);
    }
    clocks.push(f.clockGHz());
  }
  const perImage = (ms) => (median(ms) / imagesPerRound).toFixed(3);
  console.log(`native: a default image ${perImage(nativeMs)} ms (${runs} rounds of ${imagesPerRound} images), ${clock(clocks)}`);
  for (const side of sides) {
    // Another build's against this one's, round by round.
    const own = sides.find((other) => other.engine === side.engine);
    const paired = side.ms.map((ms, i) => ms / own.ms[i]);
    console.log(`${side.name}: a default image ${perImage(side.ms)} ms, ${median(side.ratios).toFixed(2)} × native ` +
                `(${spread(side.ratios)})` + (own === side ? '' : `, ${median(paired).toFixed(2)} × this build's (${spread(paired)})`) +
                `; the logic's run ${perImage(side.logicMs)} ms, the page's JavaScript around it ` +
                `${perImage(side.ms.map((ms, i) => ms - side.logicMs[i]))} ms, ${clock(clocks)}`);
  }
} finally {
  native.close();
  for (const side of sides) await side.browser.close();
  for (const other of servers) h.shut(other);
}
h.shut(server);
