// qxweb in a real browser: headless Chromium, driven through its DevTools
// protocol, opens the page of a qxweb serving a demo installation and
// works the payroll office with keystrokes. Started by run_browser_test.sh,
// which says where everything is:
//   QXWEB_BIN_DIR   the build's bin directory (qxweb, qxkit, the system)
//   QXWEB_WEB_DIR   the build's web directory (its node_modules has puppeteer-core)
//   QXWEB_CHROMIUM  the browser
//   QXWEB_SCREENSHOT  optional: where to save a picture of the menu page
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const binDir = process.env.QXWEB_BIN_DIR;
const webDir = process.env.QXWEB_WEB_DIR;
const require = createRequire(path.join(webDir, 'package.json'));
const puppeteer = require('puppeteer-core');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qxweb-test-'));
const installation = path.join(work, 'office');
let browser;

// A qxweb of its own for a test: its address, and what it logs (one line
// for each station started and ended, each wrong password).
async function startServer(env = {}) {
  const server = spawn(path.join(binDir, 'qxweb'),
    ['--installation', installation, '--port', '0'],
    { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let log = '';
  server.stdout.on('data', (d) => { out += d; });
  server.stderr.on('data', (d) => { log += d; });
  const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve(code ?? signal)));
  const url = await until(() => {
    const m = out.match(/is at (http:\/\/127\.0\.0\.1:\d+\/)/);
    return m && m[1];
  }, 10000, () => 'qxweb did not start: ' + out + log);
  return {
    url,
    pid: server.pid,
    log: () => log,
    // Stops it as an operator does; what it ends with: 0 after SIGTERM.
    async stop() {
      if (server.exitCode === null && server.signalCode === null) server.kill('SIGTERM');
      return exited;
    },
    async stopCleanly() {
      assert.equal(await this.stop(), 0, 'qxweb ends with 0 after SIGTERM:\n' + log);
    },
  };
}

async function until(probe, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out: ' + (typeof what === 'function' ? what() : what));
    await new Promise((r) => setTimeout(r, 100));
  }
}

const screenOf = (page) => page.evaluate(() => (window.qxweb && window.qxweb.screenText ? window.qxweb.screenText() : ''));

async function waitScreen(page, pattern, ms = 15000) {
  let last = '';
  await until(async () => pattern.test(last = await screenOf(page)), ms,
    () => `${pattern} on the screen:\n${last}`);
  return last;
}

// What went wrong in a page: script errors, and what the browser refused
// (a blocked script or connection is logged as an error).
const pageErrors = new Map();

async function newPage() {
  const page = await browser.newPage();
  const errors = [];
  pageErrors.set(page, errors);
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  return page;
}

async function openStation(url) {
  const page = await newPage();
  await page.setViewport({ width: 1100, height: 720 });
  await page.goto(url);
  await until(() => page.evaluate(() => window.qxweb.station), 15000, 'a station for the tab');
  const station = await page.evaluate(() => ({ station: window.qxweb.station, terminal: window.qxweb.terminal }));
  return { page, ...station };
}

// The processes qxweb has started and not yet seen end.
function childrenOf(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
  } catch {
    return [];
  }
}

const endedCount = (log) => (log.match(/station \d+ ended/g) || []).length;

before(async () => {
  // The demo office of the kit: the same installation `./qx demo` makes.
  const made = spawnSync(path.join(binDir, 'qxkit'), ['demo', installation], { encoding: 'utf8' });
  assert.equal(made.status, 0, 'qxkit demo: ' + made.stdout + made.stderr);
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-proxy-server'];
  // Chromium's sandbox does not run as root (as CI runs the tests).
  if (process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({
    executablePath: process.env.QXWEB_CHROMIUM,
    headless: true,
    args,
    userDataDir: path.join(work, 'browser-profile'),
  });
});

after(async () => {
  if (browser) await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

test('the payroll menu appears in the page, Employee History opens from it, and the station is left', async () => {
  const server = await startServer();
  try {
    const { page, station, terminal } = await openStation(server.url);
    assert.equal(terminal, station - 1);
    const menu = await waitScreen(page, /Select- Program 1 to 4, Esc to leave:/);
    assert.match(menu, /Payroll Menu/);
    assert.match(menu, /1 +Employee History/);
    // The station record of an xterm draws its frames in UTF-8.
    assert.match(menu, /┌─+ Programs ─+┐/);
    assert.match(await page.$eval('#security', (e) => e.textContent), /not encrypted/);
    if (process.env.QXWEB_SCREENSHOT) await page.screenshot({ path: process.env.QXWEB_SCREENSHOT });

    // A smaller window: the screen stays 80 x 25, smaller, whole and centred.
    for (const [width, height] of [[700, 420], [1400, 500]]) {
      await page.setViewport({ width, height });
      await until(async () => {
        const box = await page.$eval('.xterm-screen', (e) => e.getBoundingClientRect().toJSON());
        const room = await page.$eval('#screen', (e) => e.getBoundingClientRect().toJSON());
        return box.right <= width && box.bottom <= height && box.width > width / 2 &&
          Math.abs(box.left - (width - box.right)) <= 2 &&
          Math.abs((box.top - room.top) - (room.bottom - box.bottom)) <= 2;
      }, 5000, `the screen whole and centred in ${width} x ${height}`);
      assert.deepEqual(await page.evaluate(() => window.qxweb.size()), { columns: 80, rows: 25 });
    }

    // The function keys reach the station, not the browser: F1 is the
    // menu's help, and any key puts the menu back.
    await page.keyboard.press('F1');
    await waitScreen(page, /Touch any key to continue/);
    await page.keyboard.press('Space');
    await waitScreen(page, /1 +Employee History +dated/);

    await page.keyboard.type('1');
    const history = await waitScreen(page, /Select- Quit,Add,Change,Delete,View,Print/);
    assert.match(history.split('\n')[0], /Employee History/);

    await page.keyboard.type('Q');
    await page.keyboard.press('Enter');
    await waitScreen(page, /Select- Program 1 to 4, Esc to leave:/);
    await page.keyboard.press('Escape');
    await until(() => page.evaluate(() => window.qxweb.ended), 10000, 'the station to end');
    assert.deepEqual(pageErrors.get(page), []);
    await until(() => new RegExp(`station ${station} ended \\(exit status 0\\)`).test(server.log()), 10000,
      () => 'the end of the station in the log:\n' + server.log());
    await page.close();
    await server.stopCleanly();
  } finally {
    await server.stop();
  }
});

test('two tabs at once are two stations on the same files, and a closed tab hangs its station up', async () => {
  const server = await startServer();
  try {
    const first = await openStation(server.url);
    const second = await openStation(server.url);
    assert.notEqual(first.station, second.station);
    assert.notEqual(first.terminal, second.terminal);
    for (const tab of [first, second]) {
      await waitScreen(tab.page, /Select- Program 1 to 4/);
      await tab.page.bringToFront();
      await tab.page.keyboard.type('1');
    }
    // Both have the employee and history files of the company open.
    for (const tab of [first, second]) {
      const screen = await waitScreen(tab.page, /Select- Quit,Add,Change,Delete,View,Print/);
      assert.match(screen.split('\n')[1], /01-/);
    }
    assert.equal(childrenOf(server.pid).length, 2);

    await second.page.close();
    // The hang-up ends the program as a terminal hang-up does.
    await until(() => new RegExp(`station ${second.station} ended \\(exit status 255\\)`).test(server.log()),
      10000, () => 'the hang-up of the closed tab in the log:\n' + server.log());
    assert.doesNotMatch(server.log(), /did not end after its hang-up/);
    // The other station goes on.
    await first.page.bringToFront();
    await first.page.keyboard.type('Q');
    await first.page.keyboard.press('Enter');
    await waitScreen(first.page, /Select- Program 1 to 4/);
    // The freed number is the lowest free again: a new tab gets it.
    const third = await openStation(server.url);
    assert.equal(third.station, second.station);
    await third.page.close();
    await first.page.close();
    await server.stopCleanly();
  } finally {
    await server.stop();
  }
});

test('thirty-two stations at most: the 33rd connection and a new tab are refused', async () => {
  const server = await startServer();
  try {
    const page = await newPage();
    await page.goto(server.url);
    await until(() => page.evaluate(() => window.qxweb.station), 15000, 'the page\'s own station');
    // 31 more connections from the page, then one too many.
    const answers = await page.evaluate(async () => {
      const open = (n) => new Promise((resolve) => {
        const ws = new WebSocket('ws://' + location.host + '/station');
        ws.onmessage = (event) => {
          if (typeof event.data === 'string') resolve({ notice: JSON.parse(event.data), ws });
        };
        ws.onclose = () => resolve({ notice: { type: 'closed' }, ws });
      });
      window.more = [];
      const notices = [];
      for (let i = 0; i < 32; i++) {
        const { notice, ws } = await open();
        window.more.push(ws);
        notices.push(notice);
      }
      return notices;
    });
    const stations = answers.slice(0, 31).map((n) => n.station);
    const ownStation = await page.evaluate(() => window.qxweb.station);
    assert.deepEqual([ownStation, ...stations].sort((a, b) => a - b), Array.from({ length: 32 }, (_, i) => i + 1));
    assert.ok(answers.slice(0, 31).every((n) => n.type === 'station' && n.terminal === n.station - 1));
    assert.deepEqual(answers[31], { type: 'full' });

    const refused = await newPage();
    const response = await refused.goto(server.url);
    assert.equal(response.status(), 503);
    assert.match(await refused.content(), /All 32 stations of the payroll office are in use/);
    await refused.close();

    await page.evaluate(() => window.more.forEach((ws) => ws.close()));
    await page.close();
    await until(() => endedCount(server.log()) === 32, 30000,
      () => 'all 32 stations to end:\n' + server.log());
    assert.deepEqual(childrenOf(server.pid), []);
    await server.stopCleanly();
  } finally {
    await server.stop();
  }
});

test('with a password, a wrong one starts nothing and the right one opens a station', async () => {
  const server = await startServer({ QXWEB_PASSWORD: 'pay day 1996' });
  try {
    const page = await newPage();
    await page.goto(server.url);
    await page.waitForSelector('#password:not([hidden])');
    await page.type('#password-text', 'pay day 1995');
    const asked = Date.now();
    await page.click('#password button');
    await page.waitForFunction(() => document.getElementById('password-answer').textContent === 'The password is not right.');
    assert.ok(Date.now() - asked >= 1500, 'a wrong password is answered after a delay');
    assert.match(server.log(), /a wrong password from 127\.0\.0\.1/);
    assert.doesNotMatch(server.log(), /started/);
    assert.deepEqual(childrenOf(server.pid), []);
    assert.equal(await page.evaluate(() => window.qxweb.station), 0);

    await page.click('#password-text', { clickCount: 3 });
    await page.type('#password-text', 'pay day 1996');
    await page.click('#password button');
    await until(() => page.evaluate(() => window.qxweb.station), 10000, 'a station after the right password');
    await waitScreen(page, /Select- Program 1 to 4/);
    // Stopping the server with the station open hangs it up first.
    await server.stopCleanly();
    assert.match(server.log(), /station 1 ended \(exit status 255\)/);
    await page.close();
  } finally {
    await server.stop();
  }
});

test('without a password it refuses to listen on another address than this computer\'s', () => {
  const env = { ...process.env };
  delete env.QXWEB_PASSWORD;
  const run = spawnSync(path.join(binDir, 'qxweb'),
    ['--installation', installation, '--listen', '0.0.0.0', '--port', '0'],
    { env, encoding: 'utf8', timeout: 10000 });
  assert.equal(run.status, 2);
  assert.match(run.stderr, /set a password first/);
  assert.doesNotMatch(run.stdout, /is at/);
});

// A WebSocket handshake made by hand: the status of the answer, and the
// socket when it was accepted.
function handshake(port, headers) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1', port, path: '/station',
      headers: {
        Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==', ...headers,
      },
    });
    request.on('response', (response) => { response.resume(); resolve({ status: response.statusCode }); });
    request.on('upgrade', (response, socket) => resolve({ status: response.statusCode, socket }));
    request.on('error', reject);
    request.end();
  });
}

test('a dropped connection hangs its station up', async () => {
  const server = await startServer();
  try {
    const { status, socket } = await handshake(new URL(server.url).port, {});
    assert.equal(status, 101);
    await until(() => /station 1 started/.test(server.log()), 10000, 'the station to start');
    // The connection goes without a closing handshake, as a pulled cable
    // or a crashed browser leaves it.
    socket.destroy();
    await until(() => /station 1 ended \(exit status 255\)/.test(server.log()), 10000,
      () => 'the hang-up in the log:\n' + server.log());
    assert.doesNotMatch(server.log(), /did not end after its hang-up/);
    await server.stopCleanly();
  } finally {
    await server.stop();
  }
});

test('a page of another site cannot open a station', async () => {
  const server = await startServer();
  try {
    const port = new URL(server.url).port;
    // Another site's page, and a site whose name was made to point here.
    for (const headers of [{ Origin: 'http://elsewhere.example' },
      { Host: 'elsewhere.example', Origin: 'http://elsewhere.example' }]) {
      const { status, socket } = await handshake(port, headers);
      if (socket) socket.destroy();
      assert.equal(status, 403, JSON.stringify(headers));
    }
    assert.doesNotMatch(server.log(), /started/);
    await server.stopCleanly();
  } finally {
    await server.stop();
  }
});
