// WebKit for the browser tests: WebKitGTK's MiniBrowser under an Xvfb of the tests' own, driven
// by WebKitWebDriver over classic W3C WebDriver (plain HTTP; puppeteer speaks only CDP and
// BiDi). One session is one window: its pages are visited one after the other in it.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// The keys by the names the tests use (puppeteer's), as WebDriver's code points.
const keyCodes = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', Escape: '\uE00C', ' ': '\uE00D', PageUp: '\uE00E', PageDown: '\uE00F',
  End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017', Meta: '\uE03D',
};
for (let n = 1; n <= 12; ++n) keyCodes[`F${n}`] = String.fromCharCode(0xE030 + n);
const keyCode = (name) => keyCodes[name] || name;

function waitForLine(stream, what, timeoutMs) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${what}: nothing within ${timeoutMs} ms`)), timeoutMs);
    stream.on('data', (data) => {
      text += data;
      const line = text.indexOf('\n');
      if (line >= 0) {
        clearTimeout(timer);
        resolve(text.slice(0, line).trim());
      }
    });
  });
}

async function freePort() {
  const net = await import('node:net');
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A display of its own (-displayfd picks a free one), large enough for a 1920 × 1080 page with
// the window's toolbar; then the driver and one session.
export async function launchWebKit({env = {}} = {}) {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '2560x1600x24', '-nolisten', 'tcp'],
                     {stdio: ['ignore', 'pipe', 'ignore']});
  const display = `:${await waitForLine(xvfb.stdout, 'Xvfb', 10000)}`;
  const port = await freePort();
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-webkit-'));
  const driver = spawn('WebKitWebDriver', [`--port=${port}`],
                       {stdio: 'ignore', env: {...process.env, ...env, DISPLAY: display, HOME: home,
                                               XDG_CACHE_HOME: path.join(home, 'cache'),
                                               XDG_DATA_HOME: path.join(home, 'data')}});
  const base = `http://127.0.0.1:${port}`;
  const command = async (method, where, body) => {
    const response = await fetch(base + where, {method, headers: {'Content-Type': 'application/json'},
                                                 body: body === undefined ? undefined : JSON.stringify(body)});
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${where}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  const kill = () => {
    driver.kill();
    xvfb.kill();
    fs.rmSync(home, {recursive: true, force: true});
  };
  let session;
  try {
    for (let tries = 0; ; ++tries) {
      try {
        session = await command('POST', '/session', {capabilities: {alwaysMatch: {
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': {binary: miniBrowser, args: ['--automation']}}}});
        break;
      } catch (error) {
        // The driver is still starting to listen.
        if (tries > 100 || !/fetch failed|ECONNREFUSED/.test(String(error.cause || error))) throw error;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  } catch (error) {
    kill();
    throw error;
  }
  const at = `/session/${session.sessionId}`;
  return {
    engine: 'webkit',
    display,
    pid: driver.pid,
    command: (method, where, body) => command(method, at + where, body),
    async close() {
      await command('DELETE', at).catch(() => {});
      kill();
    },
  };
}

// The page of a session, with the calls the tests make on every engine's page.
export function webkitPage(session) {
  const command = session.command;
  let chrome = null;  // the window's size beyond the page's viewport
  const actions = (list) => command('POST', '/actions', {actions: list});
  const keys = (steps) => actions([{type: 'key', id: 'keyboard', actions: steps}]);
  const page = {
    async goto(url) {
      await command('POST', '/url', {url});
    },
    async reload() {
      await command('POST', '/refresh', {});
    },
    // The function runs in the page with the arguments given (JSON); its promise is awaited.
    async evaluate(fn, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
          .then((value) => done({value: value === undefined ? null : value}), (error) => done({error: String(error && error.stack || error)}));`;
      const result = await command('POST', '/execute/async', {script, args});
      if (result.error !== undefined) throw new Error(`in the page: ${result.error}`);
      return result.value;
    },
    async press(key) {
      await keys([{type: 'keyDown', value: keyCode(key)}, {type: 'keyUp', value: keyCode(key)}]);
    },
    async down(key) {
      await keys([{type: 'keyDown', value: keyCode(key)}]);
    },
    async up(key) {
      await keys([{type: 'keyUp', value: keyCode(key)}]);
    },
    async type(text) {
      await keys([...text].flatMap((c) => [{type: 'keyDown', value: c}, {type: 'keyUp', value: c}]));
    },
    async click(x, y) {
      await actions([{type: 'pointer', id: 'mouse', parameters: {pointerType: 'mouse'}, actions: [
        {type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport'},
        {type: 'pointerDown', button: 0}, {type: 'pointerUp', button: 0}]}]);
    },
    async setViewport({width, height}) {
      if (chrome === null) {
        const rect = await command('GET', '/window/rect');
        const inner = await page.evaluate(() => [innerWidth, innerHeight]);
        chrome = {width: rect.width - inner[0], height: rect.height - inner[1]};
      }
      await command('POST', '/window/rect', {x: 0, y: 0, width: width + chrome.width, height: height + chrome.height});
      for (let waited = 0; ; waited += 50) {
        const inner = await page.evaluate(() => [innerWidth, innerHeight]);
        if (inner[0] === width && inner[1] === height) break;
        if (waited > 5000) throw new Error(`the window's page is ${inner.join(' × ')}, not ${width} × ${height}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    // The window, whose page fills it in full screen: no toolbar there.
    async setWindow(width, height) {
      await command('POST', '/window/rect', {x: 0, y: 0, width, height});
    },
    async screenshot() {
      return Buffer.from(await command('GET', '/screenshot'), 'base64');
    },
    async close() {
      await command('POST', '/url', {url: 'about:blank'}).catch(() => {});
    },
  };
  return page;
}
