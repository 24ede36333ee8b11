import { chromium } from 'playwright-core';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
const site = path.resolve(process.argv[2]);
const server = http.createServer((req, res) => {
  const p = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  const f = p.endsWith('/') ? p + 'index.html' : p;
  fs.readFile(f, (err, data) => { if (err) { res.writeHead(404); res.end(); return; }
    const types = {'.html':'text/html','.js':'text/javascript','.wasm':'application/wasm'};
    res.writeHead(200, {'Content-Type': types[path.extname(f)] || 'application/octet-stream'}); res.end(data); });
});
await new Promise(r => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/`;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'chr-'));
const ctx = await chromium.launchPersistentContext(dir, { executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox','--disable-gpu','--disable-quic','--no-first-run','--disable-background-networking','--disable-component-update','--disable-sync'], viewport: {width: 960, height: 780}});
const page = ctx.pages()[0] || await ctx.newPage();
page.on('console', m => console.log('console:', m.type(), m.text()));
page.on('pageerror', e => console.log('pageerror:', e.message));
await page.goto(url);
const shot = async (n) => page.screenshot({ path: `/tmp/webshots/${n}.png` });
const tap = async (k, ms=120) => { await page.keyboard.down(k); await page.waitForTimeout(ms); await page.keyboard.up(k); };
await page.waitForTimeout(2000); await shot('1logo');
await tap('Enter'); await page.waitForTimeout(800); await shot('2box1');
await tap('Enter'); await page.waitForTimeout(800); await shot('3box2');
await tap('Enter'); await page.waitForTimeout(1200); await shot('4menu');
await tap('Enter'); await page.waitForTimeout(2500); await shot('5shop');
await tap('Enter'); await page.waitForTimeout(2500); await shot('6shop2');
await tap('Enter'); await page.waitForTimeout(2500); await shot('7arena');
await tap('Enter'); await page.waitForTimeout(3000); await shot('8match');
for (let k=0;k<4;k++){ await page.screenshot({path:`/tmp/webshots/clock${k}.png`, clip:{x:800,y:0,width:160,height:50}}); console.log('t', Date.now()); await page.waitForTimeout(3000);} 
console.log(await page.evaluate(() => JSON.stringify({polls: Module.webPage.polls, presents: Module.webPage.presents})));
await page.waitForTimeout(1000);
console.log(await page.evaluate(() => JSON.stringify({polls: Module.webPage.polls, presents: Module.webPage.presents})));
await ctx.close(); server.close(); fs.rmSync(dir, {recursive: true, force: true});
