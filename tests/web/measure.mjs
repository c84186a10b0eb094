// The browser edition's figures: each page's files compressed, load to start card, click to the
// intro's first frame, a default image's drawing in the page, and the CPU of a page waiting at
// the parameter prompt. Run after `bash scripts/web.sh --build`:
//   node tests/web/measure.mjs [runs]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import * as h from './harness.mjs';

const runs = Number(process.argv[2] || 3);
const programs = ['velmora', 'velmora-nl', 'velmora-lenient', 'velmora-lenient-nl'];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;

for (const program of programs) {
  const files = ['index.html', 'velmora.js', 'velmora.wasm'].map((f) => path.join(h.site, program, f))
    .concat(['page.js', 'page.css'].map((f) => path.join(h.site, f)));
  const raw = files.reduce((s, f) => s + fs.statSync(f).size, 0);
  const packed = files.reduce((s, f) => s + gzipped(f), 0);
  console.log(`${program}: ${(raw / 1024).toFixed(1)} KiB, ${(packed / 1024).toFixed(1)} KiB gzip -9 ` +
              `(wasm ${(gzipped(files[2]) / 1024).toFixed(1)} KiB)`);
}

const server = await h.serve();
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await h.launch();
const loads = [];
const firsts = [];
const draws = [];
const cpus = [];
try {
  for (let run = 0; run < runs; ++run) {
    const page = await h.openProgram(browser, base, 'velmora', {keepFrames: false});
    loads.push(await page.evaluate(() => velmoraFigures.loadToCardMs));
    await h.startProgram(page);
    await page.waitForFunction(() => velmoraFigures.clickToFirstFrameMs !== undefined);
    firsts.push(await page.evaluate(() => velmoraFigures.clickToFirstFrameMs));
    await h.sleep(1500);
    await page.keyboard.press('x');
    await h.sleep(6000);  // about five default images, each after a wait of a second
    const busy = await page.evaluate(() => velmoraFigures.busyMs);
    // The stretches in which an image was drawn are the long ones; the rest are wake-ups.
    draws.push(...busy.filter((ms) => ms > 0.05).sort((a, b) => b - a).slice(0, 5));
    await page.keyboard.press('w');
    await h.sleep(2000);
    await page.keyboard.press('Enter');
    await h.sleep(1000);
    const session = await browser.target().createCDPSession();
    const cpu = async () => new Map((await session.send('SystemInfo.getProcessInfo')).processInfo
      .map((p) => [`${p.type} ${p.id}`, p.cpuTime]));
    const a = await cpu();
    const t = performance.now();
    await h.sleep(10000);
    const b = await cpu();
    const seconds = (performance.now() - t) / 1000;
    const share = (type) => [...b].filter(([k]) => k.startsWith(type))
      .reduce((s, [k, v]) => s + (v - (a.get(k) || 0)), 0) / seconds * 100;
    cpus.push({renderer: share('renderer'), audio: share('audio'), gpu: share('GPU'), browser: share('browser')});
    await session.detach();
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
console.log(`load to start card: median ${median(loads).toFixed(0)} ms of ${runs}`);
console.log(`click to the intro's first frame: median ${median(firsts).toFixed(0)} ms`);
console.log(`a default image drawn in the page: median ${median(draws).toFixed(3)} ms of ${draws.length}`);
for (const key of ['renderer', 'audio', 'gpu', 'browser'])
  console.log(`CPU at the parameter prompt, ${key}: median ${median(cpus.map((c) => c[key])).toFixed(2)} % of a core`);
