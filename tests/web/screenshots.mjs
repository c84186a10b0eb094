// The docs' pictures of a program's page, after `bash scripts/web.sh --build`:
//   node tests/web/screenshots.mjs
// on a phone, upright and on its side, each at an image drawn after taps on the strip
// (Chromium); and the velmora page at its intro in Chromium, Firefox and WebKit, the picture
// the browser tests compare with the native one.
import fs from 'node:fs';
import path from 'node:path';
import * as h from './harness.mjs';

const phones = [
  {program: 'velmora', viewport: h.portrait, file: 'web-phone-portrait.png'},
  {program: 'velmora-nl', viewport: h.landscape, file: 'web-phone-landscape.png'},
];

const server = await h.serve();
try {
  const chromium = await h.launch('chromium');
  try {
    for (const {program, viewport, file} of phones) {
      const page = await h.openProgram(chromium, server.base, program, {viewport, query: {frames: 0}});
      await h.startProgramByTap(page);
      await h.sleep(1500);
      // Leave the intro, then switch the wait on, so that the image stays.
      for (const key of ['1', '1']) {
        await h.tapKey(page, key);
        await h.sleep(300);
      }
      await h.sleep(1500);
      fs.writeFileSync(path.join(h.root, 'docs', file), await page.screenshot());
      console.log(`docs/${file}: ${program} at ${viewport.width} × ${viewport.height}`);
      await page.close();
    }
  } finally {
    await chromium.close();
  }
  for (const engine of h.engines) {
    const browser = await h.launch(engine);
    try {
      const page = await h.openProgram(browser, server.base, 'velmora', {viewport: {width: 800, height: 600}});
      const {png} = await h.introScreenshot(page);
      const file = `browser-${engine}.png`;
      fs.writeFileSync(path.join(h.root, 'docs', file), png);
      console.log(`docs/${file}: velmora in ${engine} at 800 × 600`);
      await page.close();
    } finally {
      await browser.close();
    }
  }
} finally {
  h.shut(server);
}
