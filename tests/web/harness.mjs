// What the browser tests share: the built site served on 127.0.0.1, Debian's Chromium driven by
// puppeteer-core, a clock faked from outside the page, the page's frames and audio graph as
// they happen, and the native program on the virtual machine (render_native) as the reference.
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const site = process.env.VELMORA_SITE || path.join(root, 'build-web/site');
export const nativeTool = process.env.VELMORA_RENDER_NATIVE || path.join(root, 'build/render_native');
export const width = 640;
export const height = 480;
export const tickSeconds = 2048 / 1193182;

// The 16 colours, read from the one table in the sources.
export const palette = (() => {
  const text = fs.readFileSync(path.join(root, 'src/platform/palette.h'), 'utf8');
  const rows = [...text.matchAll(/\{\s*(\d+),\s*(\d+),\s*(\d+)\}/g)].map((m) => m.slice(1).map(Number));
  if (rows.length !== 16) throw new Error(`palette.h: ${rows.length} colours`);
  return rows;
})();

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm', '.png': 'image/png',
               '.webmanifest': 'application/manifest+json'};

// A plain static server, as any host would be: no special headers. `change`, if given, may
// serve a file's text changed, as a new build of it: change(path from the site, text).
export function serve(change = null) {
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      let file = path.join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
      if (file.endsWith('/')) file = path.join(file, 'index.html');
      if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      const name = path.relative(site, file);
      const changed = change && /\.(html|js)$/.test(file) ? change(name, fs.readFileSync(file, 'utf8')) : null;
      if (changed !== null) response.end(changed);
      else fs.createReadStream(file).pipe(response);
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

export function chromiumPath() {
  const found = spawnSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).stdout.trim();
  return found || '/usr/bin/chromium';
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                          userDataDir: profile});
  browser.on('disconnected', () => {
    try {
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 5});
    } catch {
      // Chromium's last writes may still land; the folder is a temporary one.
    }
  });
  return browser;
}

// Installed before the page's scripts: Date starts at 12:00:00.000 local time and runs with the
// page's monotonic clock, as faketime does for a native run; every presented frame is kept with
// the time of day it was shown at; every tone change scheduled on the audio graph is logged.
function instrument(keepFrames) {
  const RealDate = Date;
  const noon = new RealDate(2026, 5, 1, 12, 0, 0, 0).getTime();
  const origin = performance.now();
  const fakeNow = () => noon + Math.floor(performance.now() - origin);
  class FakeDate extends RealDate {
    constructor(...args) {
      if (args.length === 0) super(fakeNow());
      else super(...args);
    }
    static now() { return fakeNow(); }
  }
  window.Date = FakeDate;
  const secondsOfDay = () => {
    const d = new FakeDate();
    return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
  };
  window.velmoraTest = {frames: [], audio: [], secondsOfDay};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    const at = secondsOfDay();
    const data = keepFrames ? new Uint8Array(this.getImageData(0, 0, 640, 480).data) : null;
    velmoraTest.frames.push({at, data});
    return result;
  };
  // Each change also notes the clocks when it was made, to tell a late page from a stalled
  // audio clock when a note comes late.
  const RealAudioContext = window.AudioContext;
  window.AudioContext = function (...args) {
    velmoraTest.context = new RealAudioContext(...args);
    return velmoraTest.context;
  };
  const log = (what) => function (original) {
    return function (...args) {
      const context = velmoraTest.context;
      velmoraTest.audio.push({what, args, pageMs: performance.now(),
                              audioSeconds: context ? context.currentTime : null});
      return original.apply(this, args);
    };
  };
  AudioParam.prototype.setValueAtTime = log('frequency')(AudioParam.prototype.setValueAtTime);
  AudioScheduledSourceNode.prototype.start = log('start')(AudioScheduledSourceNode.prototype.start);
  AudioScheduledSourceNode.prototype.stop = log('stop')(AudioScheduledSourceNode.prototype.stop);
}

// A phone's viewport, held upright or on its side: a touch screen and no keyboard.
export const portrait = {width: 390, height: 844, isMobile: true, hasTouch: true};
export const landscape = {width: 844, height: 390, isMobile: true, hasTouch: true};

// Without keepFrames the frames are only counted, so that the test costs the page nothing.
export async function openProgram(browser, base, program, {keepFrames = true, viewport = {width, height}} = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.evaluateOnNewDocument(instrument, keepFrames);
  await page.goto(`${base}/${program}/`);
  await page.waitForFunction(() => !document.getElementById('card').hidden &&
                             window.velmoraFigures.loadToCardMs !== undefined);
  page.errors = errors;
  return page;
}

// Opens the program's page, runs the test on it and closes it, whatever the outcome.
export async function withProgram(browser, base, program, test, options = {}) {
  const page = await openProgram(browser, base, program, options);
  try {
    return await test(page);
  } finally {
    await page.close();
  }
}

export async function startProgram(page) {
  await page.mouse.click(width / 2, height / 2);
  await page.waitForFunction(() => velmoraTest.frames.length > 0);
}

// A tap where the screen or the strip (`selector`) is, on the start card over them.
export async function startProgramByTap(page, selector = '#screen') {
  const box = await boxOf(page, selector);
  await page.touchscreen.tap(box.left + box.width / 2, box.top + box.height / 2);
  await page.waitForFunction(() => velmoraTest.frames.length > 0);
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// An element's box on the page, in CSS pixels.
export async function boxOf(page, selector) {
  return page.evaluate((selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
  }, selector);
}

// A tap on the key of the strip that gives the keydown of this key (its `key`), held for
// holdMs if given.
export async function tapKey(page, key, holdMs = 0) {
  const box = await page.evaluate((key) => {
    const button = [...document.querySelectorAll('#strip button')].find((b) => b.dataset.key === key);
    const r = button.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  }, key);
  if (holdMs === 0) {
    await page.touchscreen.tap(box.x, box.y);
    return;
  }
  await page.touchscreen.touchStart(box.x, box.y);
  await sleep(holdMs);
  await page.touchscreen.touchEnd();
}

// The frames presented since index `from`, as palette indices (a colour outside the palette
// is 255) with the time of day each was shown at.
export async function framesSince(page, from = 0) {
  const frames = await page.evaluate((from) => velmoraTest.frames.slice(from).map((f) => {
    if (f.data === null) return {at: f.at, rgba: null};
    let text = '';
    for (let i = 0; i < f.data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, f.data.subarray(i, i + 0x8000));
    return {at: f.at, rgba: btoa(text)};
  }), from);
  return frames.map((f) => ({at: f.at,
                             pixels: f.rgba === null ? null : indicesOf(Buffer.from(f.rgba, 'base64'))}));
}

export async function frameCount(page) {
  return page.evaluate(() => velmoraTest.frames.length);
}

export function indicesOf(rgba) {
  const lookup = new Map(palette.map((c, i) => [(c[0] << 16) | (c[1] << 8) | c[2], i]));
  const out = Buffer.alloc(width * height);
  for (let i = 0; i < out.length; ++i) {
    const key = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
    out[i] = rgba[4 * i + 3] === 255 && lookup.has(key) ? lookup.get(key) : 255;
  }
  return out;
}

// The canvas as it is now, as palette indices.
export async function canvasNow(page) {
  const rgba = await page.evaluate(() => {
    const canvas = document.querySelector('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return indicesOf(Buffer.from(rgba, 'base64'));
}

// Runs the native reference once per line; returns one screen per line.
export function nativeScreens(program, mode, lines) {
  const out = execFileSync(nativeTool, [program, mode], {input: lines.join('\n') + '\n',
                                                         maxBuffer: 1 << 30});
  const screens = [];
  for (let i = 0; i < lines.length; ++i)
    screens.push(out.subarray(i * width * height, (i + 1) * width * height));
  return screens;
}

export function nativeTuneLog(program) {
  const text = execFileSync(nativeTool, [program, 'tune'], {encoding: 'utf8'});
  const logs = {};
  let current = null;
  for (const line of text.trim().split('\n')) {
    const [a, b] = line.split(' ');
    if (b === undefined) logs[current = a] = [];
    else logs[current].push({tick: Number(a), hz: Number(b)});
  }
  return logs;
}

// The times of day to try in a window, every 5 ms: finer than both profiles' clock steps. Each
// lies halfway between two of those steps, never on a boundary of a hundredth (where the virtual
// clock's whole cycles could fall just below it), and the window widens by one step each way.
export function timesIn(from, to) {
  const times = [];
  for (let t = Math.floor(from * 200) / 200 - 0.0025; t <= to + 0.005; t += 0.005) times.push(t.toFixed(4));
  return times;
}

// The box around the pixels in which two screens differ, or null when they are equal.
export function difference(a, b) {
  let box = null;
  for (let i = 0; i < width * height; ++i) {
    if (a[i] === b[i]) continue;
    const x = i % width;
    const y = (i - x) / width;
    if (box === null) box = {left: x, right: x, top: y, bottom: y, count: 0};
    box.left = Math.min(box.left, x);
    box.right = Math.max(box.right, x);
    box.top = Math.min(box.top, y);
    box.bottom = Math.max(box.bottom, y);
    box.count += 1;
  }
  return box;
}
