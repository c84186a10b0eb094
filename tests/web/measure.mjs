// The browser edition's figures, after `bash scripts/web.sh --build`:
//   node tests/web/measure.mjs [runs] [engine...]
// each page's files (HTML, JS, wasm, page script and style) compressed; in each engine (all three unless named) page load to the start
// card, click to the intro's first frame (the audio context's start included) and a default
// image's drawing in the page; in Chromium and Firefox the CPU of all the browser's processes
// with a page waiting at the parameter prompt.
//   node tests/web/measure.mjs sound [engine...]
// records the opening tune and five beeps, each after a rest, in Chromium and Firefox (or the
// engines named), with the audio context's resume as fast as the browser makes it and 0.7 s
// slower, and prints what was heard. VELMORA_SITE may name another build's site to compare.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as h from './harness.mjs';

const args = process.argv.slice(2);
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

const runs = Number(args[0] || 3);
const engines = args.length > 1 ? args.slice(1) : h.engines;
for (const program of h.programs) {
  const files = ['index.html', 'velmora.js', 'velmora.wasm'].map((f) => path.join(h.site, program, f)).concat(['page.js', 'page.css'].map((f) => path.join(h.site, f)));
  const raw = files.reduce((s, f) => s + fs.statSync(f).size, 0);
  const packed = files.reduce((s, f) => s + gzipped(f), 0);
  console.log(`${program}: ${(raw / 1024).toFixed(1)} KiB, ${(packed / 1024).toFixed(1)} KiB gzip -9 ` +
              `(wasm ${(gzipped(files[2]) / 1024).toFixed(1)} KiB)`);
}

for (const engine of engines) {
  const browser = await h.launch(engine);
  const loads = [];
  const firsts = [];
  const draws = [];
  const cpus = [];
  try {
    for (let run = 0; run < runs; ++run) {
      const page = await h.openProgram(browser, server.base, 'velmora', {query: {frames: 0}});
      loads.push(await page.evaluate(() => velmoraFigures.loadToCardMs));
      await h.startProgram(page);
      await page.waitFor(() => velmoraFigures.clickToFirstFrameMs !== undefined, {what: 'the first frame'});
      firsts.push(await page.evaluate(() => velmoraFigures.clickToFirstFrameMs));
      await h.sleep(1500);
      await page.press('x');
      await h.sleep(6000);  // about five default images, each after a wait of a second
      const busy = await page.evaluate(() => velmoraFigures.busyMs);
      // The stretches in which an image was drawn are the long ones; the rest are wake-ups.
      draws.push(...busy.filter((ms) => ms > 0.05).sort((a, b) => b - a).slice(0, 5));
      if (engine !== 'webkit') {
        await page.press('w');
        await h.sleep(2000);
        await page.press('Enter');
        await page.waitFor(() => velmoraTest.context.state === 'suspended', {what: 'the sound to rest', timeout: 8000});
        const processes = browser.processes();
        const before = h.cpuSeconds(processes);
        const start = performance.now();
        await h.sleep(10000);
        cpus.push((h.cpuSeconds(processes) - before) / ((performance.now() - start) / 1000) * 100);
      }
      await page.close();
    }
  } finally {
    await browser.close();
  }
  console.log(`${engine}: load to start card, median ${median(loads).toFixed(0)} ms of ${runs}; ` +
              `click to the intro's first frame ${median(firsts).toFixed(0)} ms; ` +
              `a default image drawn ${median(draws).toFixed(2)} ms of ${draws.length}` +
              (cpus.length ? `; at the parameter prompt the browser's processes ${median(cpus).toFixed(2)} % of a core` : ''));
}
h.shut(server);
