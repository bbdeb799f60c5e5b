// What the browser tests share: the site served by a plain static file server on 127.0.0.1,
// and Debian's chromium, headless, driven by puppeteer-core.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import puppeteer from 'puppeteer-core';

export const chromiumPath = process.env.TARNWICK_CHROMIUM ?? '/usr/bin/chromium';

// Serves `directory` with python3's http.server on a free port of 127.0.0.1; resolves with the
// site's URL and a function that stops the server.
export async function serveSite(directory) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', directory], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  server.stdout.setEncoding('utf8');
  const port = await new Promise((resolve, reject) => {
    server.stdout.on('data', (text) => {
      output += text;
      const found = /port (\d+)/.exec(output);
      if (found) resolve(Number(found[1]));
    });
    server.on('exit', (code) => reject(new Error(`http.server ended (${code}): ${output}`)));
  });
  server.stderr.resume(); // its request log
  return {
    url: `http://127.0.0.1:${port}/`,
    async close() {
      server.kill();
      if (server.exitCode === null) await once(server, 'exit');
    },
  };
}

// Headless chromium. As root it must run without its sandbox.
export function launchChromium() {
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath, headless: true, args });
}

// Opens a page that records what must not happen: a script error, a console error, a request
// to another host than `siteUrl`'s, a failed request.
export async function watchedPage(browser, siteUrl) {
  const page = await browser.newPage();
  const faults = [];
  const host = new URL(siteUrl).host;
  page.on('pageerror', (error) => faults.push(`script error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') faults.push(`console error: ${message.text()}`);
  });
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.protocol !== 'data:' && url.host !== host) faults.push(`request to another host: ${request.url()}`);
  });
  page.on('requestfailed', (request) => faults.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) faults.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  return { page, faults };
}
