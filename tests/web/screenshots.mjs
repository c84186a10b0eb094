// The README's pictures of a program's page on a phone, upright and on its side, each at an
// image drawn after taps on the strip. Run after `bash scripts/web.sh --build`:
//   node tests/web/screenshots.mjs
import path from 'node:path';
import * as h from './harness.mjs';

const shots = [
  {program: 'velmora', viewport: h.portrait, file: 'web-phone-portrait.png'},
  {program: 'velmora-nl', viewport: h.landscape, file: 'web-phone-landscape.png'},
];

const server = await h.serve();
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await h.launch();
try {
  for (const {program, viewport, file} of shots) {
    const page = await h.openProgram(browser, base, program, {keepFrames: false, viewport});
    await h.startProgramByTap(page);
    await h.sleep(1500);
    // Leave the intro, then switch the wait on, so that the image stays.
    for (const key of ['1', '1']) {
      await h.tapKey(page, key);
      await h.sleep(300);
    }
    await h.sleep(1500);
    await page.screenshot({path: path.join(h.root, 'docs', file)});
    console.log(`docs/${file}: ${program} at ${viewport.width} × ${viewport.height}`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
