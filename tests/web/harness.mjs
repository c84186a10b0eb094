// What the browser tests share: the built site served on 127.0.0.1 with a script of the tests'
// own in each page, the three engines (Debian's Chromium and Firefox ESR driven by
// puppeteer-core, WebKitGTK's MiniBrowser by WebKitWebDriver) behind one kind of page, a sound
// server of the tests' own, the page's frames and audio graph as they happen, and the native
// program on the virtual machine (render_native) as the reference.
import assert from 'node:assert/strict';
import {execFileSync, spawn, spawnSync} from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';
import {launchWebKit, webkitPage} from './webdriver.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const site = process.env.VELMORA_SITE || path.join(root, 'build-web/site');
export const nativeTool = process.env.VELMORA_RENDER_NATIVE || path.join(root, 'build/render_native');
export const engine = process.env.VELMORA_ENGINE || 'chromium';
export const engines = ['chromium', 'firefox', 'webkit'];
export const width = 640;
export const height = 480;
export const tickSeconds = 2048 / 1193182;
export const programs = ['velmora', 'velmora-nl', 'velmora-lenient', 'velmora-lenient-nl'];

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The 16 colours, read from the one table in the sources.
export const palette = (() => {
  const text = fs.readFileSync(path.join(root, 'src/platform/palette.h'), 'utf8');
  const rows = [...text.matchAll(/\{\s*(\d+),\s*(\d+),\s*(\d+)\}/g)].map((m) => m.slice(1).map(Number));
  if (rows.length !== 16) throw new Error(`palette.h: ${rows.length} colours`);
  return rows;
})();

// Runs in each page before its own scripts, put there by the tests' server, as classic WebDriver
// has no script of its own that runs first. Date starts at 12:00:00.000 local time and runs with
// the page's monotonic clock, as faketime does for a native run; every presented frame is kept
// (or, with ?frames=0, only counted) with the time of day it was shown at; every tone change
// scheduled on the audio graph is logged; errors are collected. ?resume=MS makes the audio
// context start and resume that much later than the browser would, as Firefox's does on some
// systems (0.6 to 2 s).
function instrument() {
  const options = new URLSearchParams(location.search);
  const keepFrames = options.get('frames') !== '0';
  const resumeDelayMs = Number(options.get('resume') || 0);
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
  const test = window.velmoraTest = {frames: [], audio: [], errors: [], secondsOfDay, context: null};
  addEventListener('error', (event) => test.errors.push(String(event.message)));
  addEventListener('unhandledrejection', (event) => test.errors.push(String(event.reason)));
  const consoleError = console.error;
  console.error = (...args) => {
    test.errors.push(args.map(String).join(' '));
    consoleError.apply(console, args);
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    const at = secondsOfDay();
    const data = keepFrames ? new Uint8Array(this.getImageData(0, 0, 640, 480).data) : null;
    test.frames.push({at, data});
    return result;
  };
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  const Made = function (...args) {
    test.context = new Context(...args);
    // Slow to start as well: not running until resumed.
    if (resumeDelayMs > 0) test.context.suspend();
    return test.context;
  };
  Made.prototype = Context.prototype;
  window.AudioContext = Made;
  if (window.webkitAudioContext) window.webkitAudioContext = Made;
  const resume = Context.prototype.resume;
  if (resumeDelayMs > 0)
    Context.prototype.resume = function (...args) {
      return new Promise((resolve) => setTimeout(resolve, resumeDelayMs)).then(() => resume.apply(this, args));
    };
  // Each change also notes the clocks when it was made, to tell a late page from a stalled
  // audio clock when a note comes late.
  const log = (what) => function (original) {
    return function (...args) {
      const context = test.context;
      test.audio.push({what, args, pageMs: performance.now(), audioSeconds: context ? context.currentTime : null});
      return original.apply(this, args);
    };
  };
  AudioParam.prototype.setValueAtTime = log('frequency')(AudioParam.prototype.setValueAtTime);
  AudioScheduledSourceNode.prototype.start = log('start')(AudioScheduledSourceNode.prototype.start);
  AudioScheduledSourceNode.prototype.stop = log('stop')(AudioScheduledSourceNode.prototype.stop);
}
const instrumentScript = `<script>(${instrument})();</script>`;

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm', '.png': 'image/png',
               '.webmanifest': 'application/manifest+json'};
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// A plain static server of the site, as any host would be (no special headers), at one or more
// paths: `sites` maps each path ('' for the root) to a change of its files or null. A change,
// change(path in the site, text), may serve an HTML or script file changed, as another build of
// it, or give null. Each page gets the tests' script. A service worker is served with the hashes
// of the files as they are served, as a build of them would have it. `faults`, which a test may
// change at any time, breaks the delivery: `missing` (404) and `truncated` (a path's first bytes
// only) hold paths in the site, `cached` those sent with an hour's Cache-Control. `siteDir` is the
// built site served (another build of it, for figures beside this one's).
export function serve({sites = {'': null}, faults = {}, siteDir = site} = {}) {
  const fault = {missing: new Set(), truncated: new Map(), cached: new Set(), ...faults};
  // The file as served before any fault, or null when there is none.
  const contentOf = (change, name) => {
    const file = path.join(siteDir, name);
    if (!file.startsWith(siteDir + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) return null;
    let bytes = fs.readFileSync(file);
    if (!/\.(html|js)$/.test(name)) return bytes;
    let text = bytes.toString('utf8');
    if (name.endsWith('.html')) text = text.replace('<head>', `<head>${instrumentScript}`);
    const changed = change ? change(name, text) : null;
    if (changed !== null) text = changed;
    if (path.basename(name) === 'service-worker.js') {
      const folder = path.dirname(name);
      text = text.replace(/'([^']+)': '([0-9a-f]{64})'/g, (whole, url, hash) => {
        const served = contentOf(change, path.normalize(path.join(folder, url === './' ? 'index.html' : url)));
        return `'${url}': '${served === null ? hash : sha256(served)}'`;
      });
    }
    return Buffer.from(text, 'utf8');
  };
  const server = http.createServer((request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const prefix = Object.keys(sites).sort((a, b) => b.length - a.length)
      .find((p) => p === '' || pathname.startsWith(`/${p}/`));
    let name = prefix === undefined ? null : pathname.slice(prefix === '' ? 1 : prefix.length + 2);
    if (name !== null && (name === '' || name.endsWith('/'))) name += 'index.html';
    const body = name === null || fault.missing.has(name) ? null : contentOf(sites[prefix], name);
    if (body === null) {
      response.writeHead(404, {'Content-Type': 'text/plain'});
      response.end('Not found');
      return;
    }
    const headers = {'Content-Type': types[path.extname(name)] || 'application/octet-stream'};
    if (fault.cached.has(name)) headers['Cache-Control'] = 'max-age=3600';
    response.writeHead(200, headers);
    response.end(fault.truncated.has(name) ? body.subarray(0, fault.truncated.get(name)) : body);
  });
  server.faults = fault;
  // A port of its own in this run: an origin that an earlier server had keeps that one's
  // service workers and caches.
  const listen = () => new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return (async () => {
    for (await listen(); usedPorts.has(server.address().port); await listen())
      await new Promise((resolve) => server.close(resolve));
    usedPorts.add(server.address().port);
    server.base = `http://127.0.0.1:${server.address().port}`;
    return server;
  })();
}
const usedPorts = new Set();

// Closes a server at once, its kept-alive connections too: nothing comes from it any more.
export function shut(server) {
  server.close();
  server.closeAllConnections();
}

function commandPath(name, fallback) {
  const found = spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).stdout.trim();
  return found || fallback;
}

// A PulseAudio daemon of the tests' own with a null sink whose monitor a Recording reads, as a
// desktop's sound server (see tests/e2e/pulse_test.py): in a runtime folder of its own, no
// configuration script, and only the modules it needs; as root it runs as a user daemon.
export class PulseServer {
  static async start() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-pulse-'));
    const runtime = path.join(folder, 'runtime');
    fs.mkdirSync(runtime, {mode: 0o700});
    fs.writeFileSync(path.join(folder, 'client.conf'), 'autospawn = no\n');
    const env = {XDG_RUNTIME_DIR: runtime, PULSE_RUNTIME_PATH: path.join(runtime, 'pulse'),
                 PULSE_SERVER: `unix:${path.join(runtime, 'pulse', 'native')}`,
                 PULSE_CLIENTCONFIG: path.join(folder, 'client.conf')};
    const log = fs.openSync(path.join(folder, 'pulseaudio.log'), 'a');
    const daemon = spawn('pulseaudio', ['--daemonize=no', '-n', '--exit-idle-time=-1', '--disallow-exit',
                                        '--use-pid-file=no', '--disable-shm=yes', '--log-target=stderr',
                                        `--load=module-null-sink sink_name=velmora rate=${PulseServer.rate} channels=1 norewinds=1`,
                                        '--load=module-native-protocol-unix'],
                         {env: {...process.env, ...env, HOME: folder}, stdio: ['ignore', log, log]});
    const server = new PulseServer(folder, env, daemon);
    await waitUntil(() => server.pactl('info').status === 0, 10000, 'the PulseAudio server to answer');
    return server;
  }

  constructor(folder, env, daemon) {
    this.folder = folder;
    this.env = env;
    this.daemon = daemon;
  }

  pactl(...args) {
    return spawnSync('pactl', args, {env: {...process.env, ...this.env}, encoding: 'utf8', timeout: 10000});
  }

  // The sink's monitor from now on, as 16-bit mono samples.
  async record() {
    const file = path.join(this.folder, `recording-${Date.now()}.raw`);
    const out = fs.openSync(file, 'w');
    const parec = spawn('parec', ['-d', 'velmora.monitor', `--rate=${PulseServer.rate}`, '--channels=1',
                                  '--format=s16le', '--latency-msec=20', '--raw'],
                        {env: {...process.env, ...this.env}, stdio: ['ignore', out, 'ignore']});
    await waitUntil(() => this.pactl('list', 'short', 'source-outputs').stdout.trim() !== '', 10000,
                    'parec to connect');
    return {
      async stop() {
        parec.kill('SIGINT');
        await new Promise((resolve) => parec.once('exit', resolve));
        fs.closeSync(out);
        const data = fs.readFileSync(file);
        return new Int16Array(data.buffer, data.byteOffset, Math.floor(data.length / 2));
      },
    };
  }

  close() {
    this.daemon.kill();
    fs.rmSync(this.folder, {recursive: true, force: true});
  }
}
PulseServer.rate = 48000;

// The stretches of sound, split at runs of more than `gap` silent samples (1 ms).
export function sounds(samples, gap = 48) {
  const found = [];
  let i = 0;
  while (i < samples.length) {
    if (samples[i] === 0) {
      ++i;
      continue;
    }
    const start = i;
    let last = i;
    while (i < samples.length && i - last <= gap) {
      if (samples[i] !== 0) last = i;
      ++i;
    }
    found.push({start, end: last + 1, seconds: (last + 1 - start) / PulseServer.rate});
    i = last + 1;
  }
  return found;
}

// The frequency of a stretch from the periods between its rising zero crossings, interpolated
// between samples: their median, as a band-limited square wave rings where a note starts and
// stops. A crossing counts only once the wave has been well below zero since the last one.
export function frequency(samples, start, end) {
  let peak = 0;
  for (let k = start; k < end; ++k) peak = Math.max(peak, Math.abs(samples[k]));
  const low = -peak / 4;
  const crossings = [];
  let armed = false;
  for (let k = start + 1; k < end; ++k) {
    const a = samples[k - 1];
    const b = samples[k];
    if (a < low) armed = true;
    if (armed && a < 0 && b >= 0) {
      crossings.push(k - 1 + -a / (b - a));
      armed = false;
    }
  }
  if (crossings.length < 3) return 0;
  const periods = crossings.slice(1).map((c, i) => c - crossings[i]).sort((a, b) => a - b);
  return PulseServer.rate / periods[Math.floor(periods.length / 2)];
}

// CPU seconds of a process and all its descendants so far, from /proc.
export function processTree(rootPid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = fs.readFileSync(`/proc/${entry}/stat`, 'utf8').split(')').pop().trim().split(' ');
      parents.set(Number(entry), Number(fields[1]));
    } catch {
      // The process has gone.
    }
  }
  const tree = new Set([rootPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents)
      if (tree.has(parent) && !tree.has(pid)) {
        tree.add(pid);
        grew = true;
      }
  }
  return [...tree];
}
export function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(')').pop().trim().split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // The process has gone.
    }
  }
  return ticks / 100;
}

export async function waitUntil(condition, timeoutMs, what) {
  const deadline = performance.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (performance.now() > deadline)
      throw new Error(`waited ${timeoutMs} ms for ${typeof what === 'function' ? what() : what}`);
    await sleep(50);
  }
}

// A puppeteer page with the calls the tests make on every engine's page.
function puppeteerPage(raw) {
  return {
    raw,
    goto: (url) => raw.goto(url),
    reload: () => raw.reload(),
    evaluate: (fn, ...args) => raw.evaluate(fn, ...args),
    press: (key) => raw.keyboard.press(key),
    down: (key) => raw.keyboard.down(key),
    up: (key) => raw.keyboard.up(key),
    type: (text) => raw.keyboard.type(text),
    click: (x, y) => raw.mouse.click(x, y),
    setViewport: (viewport) => raw.setViewport(viewport),
    setWindow: (width, height) => raw.setViewport({width, height}),
    screenshot: async () => Buffer.from(await raw.screenshot()),
    close: () => raw.close(),
  };
}

// Waits for fn to be true in the page: a poll, as every engine can. A page that navigates
// meanwhile is asked again.
async function waitFor(page, fn, {what = String(fn), timeout = 10000} = {}, ...args) {
  let failure = null;
  await waitUntil(async () => {
    try {
      return await page.evaluate(fn, ...args);
    } catch (error) {
      failure = error;
      return false;
    }
  }, timeout, () => `${what}${failure ? ` (last: ${failure.message})` : ''}`);
}

// A browser of the engine, with a sound server of its own (a desktop has one; Firefox starts no
// audio context without one). `sound` lets Chromium play into it, which the tests otherwise mute.
// `screen` is headless Firefox's screen, which its full screen fills (WebKit's fills its window,
// Chromium's the page's viewport). `preciseClock` gives Firefox's pages a clock in 20 µs steps
// instead of whole milliseconds, for timing the page.
export async function launch(which = engine, {sound = false, screen = [1366, 768], preciseClock = false} = {}) {
  const pulse = await PulseServer.start();
  const env = {...process.env, ...pulse.env, MOZ_HEADLESS_WIDTH: String(screen[0]),
               MOZ_HEADLESS_HEIGHT: String(screen[1])};
  let browser;
  let newPage;
  let pid;
  let closeBrowser;
  try {
    if (which === 'webkit') {
      const session = await launchWebKit({env: pulse.env});
      const page = webkitPage(session);
      let open = false;
      newPage = async () => {
        if (open) throw new Error('WebKit runs one page at a time in its window');
        open = true;
        const close = page.close;
        return {...page, close: async () => { open = false; await close(); }};
      };
      pid = session.pid;
      closeBrowser = () => session.close();
    } else {
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), `velmora-${which}-`));
      if (which === 'chromium') {
        const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
        if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
        browser = await puppeteer.launch({executablePath: commandPath('chromium', '/usr/bin/chromium'),
                                          headless: true, args, userDataDir: profile, env,
                                          ignoreDefaultArgs: sound ? ['--mute-audio'] : []});
      } else {
        browser = await puppeteer.launch({browser: 'firefox', protocol: 'webDriverBiDi', headless: true,
                                          executablePath: commandPath('firefox-esr', '/usr/bin/firefox-esr'),
                                          userDataDir: profile, env,
                                          extraPrefsFirefox: {'browser.shell.checkDefaultBrowser': false,
                                                              'privacy.reduceTimerPrecision': !preciseClock}});
      }
      newPage = async () => puppeteerPage(await browser.newPage());
      pid = browser.process().pid;
      closeBrowser = async () => {
        await browser.close();
        fs.rmSync(profile, {recursive: true, force: true, maxRetries: 5});
      };
    }
  } catch (error) {
    pulse.close();
    throw error;
  }
  return {
    engine: which,
    puppeteer: browser,
    pulse,
    async newPage(viewport = {width, height}) {
      const page = await newPage();
      page.waitFor = (fn, options, ...args) => waitFor(page, fn, options, ...args);
      await page.setViewport(viewport);
      return page;
    },
    processes: () => processTree(pid),
    async close() {
      try {
        await closeBrowser();
      } finally {
        pulse.close();
      }
    },
  };
}

// A phone's viewport, held upright or on its side: a touch screen and no keyboard.
export const portrait = {width: 390, height: 844, isMobile: true, hasTouch: true};
export const landscape = {width: 844, height: 390, isMobile: true, hasTouch: true};

export const cardShown = () => !document.getElementById('card').hidden &&
  window.velmoraFigures.loadToCardMs !== undefined;

// Opens a program's page at its start card. `query` holds the tests' script's options
// (frames: 0, resume: MS).
export async function openProgram(browser, base, program, {viewport = {width, height}, query = {}} = {}) {
  const page = await browser.newPage(viewport);
  const search = new URLSearchParams(query).toString();
  await page.goto(`${base}/${program}/${search ? `?${search}` : ''}`);
  await page.waitFor(cardShown, {what: `the start card of ${program}`});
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

export async function pageErrors(page) {
  return page.evaluate(() => velmoraTest.errors);
}

export async function clickCard(page) {
  const box = await boxOf(page, '#card');
  await page.click(box.left + box.width / 2, box.top + box.height / 2);
}

export async function startProgram(page) {
  await clickCard(page);
  await page.waitFor(() => velmoraTest.frames.length > 0, {what: 'the first frame after a click'});
}

// A tap where the screen or the strip (`selector`) is, on the start card over them (Chromium).
export async function startProgramByTap(page, selector = '#screen') {
  const box = await boxOf(page, selector);
  await page.raw.touchscreen.tap(box.left + box.width / 2, box.top + box.height / 2);
  await page.waitFor(() => velmoraTest.frames.length > 0, {what: 'the first frame after a tap'});
}

// An element's box on the page, in CSS pixels.
export async function boxOf(page, selector) {
  return page.evaluate((selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
  }, selector);
}

// A tap on the key of the strip that gives the keydown of this key (its `key`), held for
// holdMs if given (Chromium).
export async function tapKey(page, key, holdMs = 0) {
  const box = await page.evaluate((key) => {
    const button = [...document.querySelectorAll('#strip button')].find((b) => b.dataset.key === key);
    const r = button.getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  }, key);
  if (holdMs === 0) {
    await page.raw.touchscreen.tap(box.x, box.y);
    return;
  }
  await page.raw.touchscreen.touchStart(box.x, box.y);
  await sleep(holdMs);
  await page.raw.touchscreen.touchEnd();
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

const colourIndex = new Map(palette.map((c, i) => [(c[0] << 16) | (c[1] << 8) | c[2], i]));

export function indicesOf(rgba) {
  const out = Buffer.alloc(width * height);
  for (let i = 0; i < out.length; ++i) {
    const key = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
    out[i] = rgba[4 * i + 3] === 255 && colourIndex.has(key) ? colourIndex.get(key) : 255;
  }
  return out;
}

// The canvas as it is now, as palette indices.
export async function canvasNow(page) {
  const rgba = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return indicesOf(Buffer.from(rgba, 'base64'));
}

// The number of frames presented once nothing new has come for a while.
export async function settledFrame(page, quietMs = 600) {
  let count = await frameCount(page);
  for (let waited = 0; ; waited += quietMs) {
    assert.ok(waited < 15000, 'the page never stopped presenting new frames');
    await sleep(quietMs);
    const now = await frameCount(page);
    if (now === count) break;
    count = now;
  }
  return count;
}

// The keyboard's keys.
export const keyboard = (page) => (key) => page.press(key);

export async function newFrame(page, before, what) {
  await page.waitFor((n) => velmoraTest.frames.length > n, {what, timeout: 5000}, before);
}

// "x" leaves the intro; "w", once the first image is shown, ends its wait of a second and
// switches the wait on, so that the second image stays. Returns the frames from the intro's last.
export async function leaveIntroAndWait(page, press = keyboard(page), [leave, wait] = ['x', 'w']) {
  const before = await frameCount(page);
  await press(leave);
  await newFrame(page, before, `the first image after "${leave}"`);
  await sleep(200);
  await press(wait);
  await settledFrame(page, 1500);
  return framesSince(page, before - 1);
}

// A key, and the frames from the last one before it once the page has settled; pressedAt is
// the page's time of day just before the key (an image drawn after it was seeded after it).
export async function pressAndSettle(page, key, press = keyboard(page)) {
  const before = await frameCount(page);
  const pressedAt = await page.evaluate(() => velmoraTest.secondsOfDay());
  await press(key);
  const count = await settledFrame(page);
  const frames = await framesSince(page, before - 1);
  return {frames, count, pressedAt};
}

// Plays the opening tune of velmora and then a beep after each rest (ms, or 'rested': until
// the audio context has been suspended; the first beep ends leaving the intro, 2.5 s after
// the tune), in a browser of its own that plays into the tests' sound server, and
// returns the sounds recorded from it ({hz, seconds}). `then(page, placed)` runs on the page
// after the beeps, before the recording ends; placed(n) waits until the tone changes after the
// first n of the page's log have played. resumeDelayMs slows the audio context's every resume.
export async function recordTuneAndBeeps(which, base, rests, {resumeDelayMs = 0, then = null} = {}) {
  const own = await launch(which, {sound: true});
  const recording = await own.pulse.record();
  let samples;
  try {
    await withProgram(own, base, 'velmora', async (page) => {
      // A beep's two tone changes are placed once the context runs, and play soon after.
      const placed = async (before) => {
        await page.waitFor((n) => velmoraTest.audio.length >= n + 2, {what: 'a beep placed on the audio clock'}, before);
        await page.waitFor(() => velmoraTest.context.currentTime > velmoraTest.audio[velmoraTest.audio.length - 1].args[0] + 0.05,
                           {what: 'the beep played'});
      };
      await startProgram(page);
      await sleep(1500);
      let before = await page.evaluate(() => velmoraTest.audio.length);
      await leaveIntroAndWait(page);
      await placed(before);
      for (const rest of rests.slice(1)) {
        if (rest === 'rested')
          await page.waitFor(() => velmoraTest.context.state === 'suspended', {what: 'the context to rest'});
        else await sleep(rest);
        before = await page.evaluate(() => velmoraTest.audio.length);
        await page.press('b');
        await placed(before);
      }
      if (then) await then(page, placed);
    }, {query: {resume: resumeDelayMs}});
  } finally {
    samples = await recording.stop();
    await own.close();
  }
  if (process.env.VELMORA_DUMP) fs.writeFileSync(`${process.env.VELMORA_DUMP}/recorded-${which}.raw`, samples);
  return sounds(samples).map((s) => ({hz: frequency(samples, s.start, s.end), seconds: s.seconds}));
}

export const describeSounds = (heard) => heard.map((s) => `${s.hz.toFixed(1)} Hz ${(s.seconds * 1000).toFixed(1)} ms`).join(', ');

// A PNG (8 bits a channel, RGB or RGBA, not interlaced: what the browsers' screenshots are) as
// {width, height, colourAt(x, y)} with palette indices, 255 for a colour outside the palette.
export function decodePng(png) {
  let at = 8;
  let header = null;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('ascii', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') header = {width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                                   colour: body[9], interlace: body[12]};
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = {2: 3, 6: 4}[header.colour];
  if (header.depth !== 8 || channels === undefined || header.interlace !== 0)
    throw new Error(`a PNG of depth ${header.depth}, colour type ${header.colour}: not read here`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = header.width * channels;
  const pixels = Buffer.alloc(header.height * stride);
  for (let y = 0; y < header.height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? out[i - channels] : 0;
      const b = up[i];
      const c = i >= channels ? up[i - channels] : 0;
      let value = line[i];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[i] = value & 255;
    }
  }
  return {
    width: header.width,
    height: header.height,
    colourAt(x, y) {
      const i = y * stride + x * channels;
      const key = (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
      return colourIndex.has(key) ? colourIndex.get(key) : 255;
    },
    rgbAt(x, y) {
      const i = y * stride + x * channels;
      return [pixels[i], pixels[i + 1], pixels[i + 2]];
    },
  };
}

// A screenshot of the page at the intro, the tune played and the prompt blinking: the PNG, the
// screen's pixels in it (at a scale of 1) and every frame presented up to then.
export async function introScreenshot(page) {
  await startProgram(page);
  await sleep(2000);
  const png = await page.screenshot();
  const frames = await framesSince(page);
  const box = await boxOf(page, '#screen');
  if (box.width !== width || box.height !== height) throw new Error(`the screen is at ${JSON.stringify(box)}, not at scale 1`);
  const shot = decodePng(png);
  const picture = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) picture[y * width + x] = shot.colourAt(box.left + x, box.top + y);
  return {png, picture, frames};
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
