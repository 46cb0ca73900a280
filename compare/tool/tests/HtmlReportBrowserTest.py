#!/usr/bin/env python3
"""Opens velcomp's HTML report in headless Chromium and checks it through
the page's DOM: every difference of the text report is on the page under its
path, the status filter, the search and the A/B flip work, the page reads
with scripts off, and hostile capture texts make no element or script.

usage: HtmlReportBrowserTest.py <velcomp> <work dir>
Exits 77 (skipped) when no Chromium is installed. Leaves the report and a
screenshot of it (html-report.png) in the work dir.
"""

import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import zlib
import struct

BASE = """anari-capture 2

device {
  extensions ANARI_STRING_LIST []
}

calls {
  total 2
  anariRenderFrame 1
  anariSetParameter 1
}

frame@0 {
  camera ANARI_CAMERA camera@0
  world ANARI_WORLD world@0
}

camera@0 "perspective" {
  aspect ANARI_FLOAT32 1
  up ANARI_FLOAT32_VEC3 (0.2, 0.8, 0.2)
}

world@0 {
  surface ANARI_ARRAY1D array1d@0
}

array1d@0 {
  elementType ANARI_SURFACE
  dimensions (2)
  data [
    surface@0
    surface@1
  ]
}

surface@0 {
  id ANARI_UINT32 1
}

surface@1 {
  id ANARI_UINT32 2
}
"""

HOSTILE = ('"\'</style></script><script>window.pwned=1</script>'
           '<img src=x onerror="window.pwned=2"><!--')
# A file name may hold markup too (not a slash).
HOSTILE_NAME = '<img src=x onerror=window.pwned=3>.capture'


def png(width, height, pixel):
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width))
                    for y in range(height))

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0,
                                       0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode('latin-1'))


def make_fixture(root):
    expected, actual = os.path.join(root, 'expected'), os.path.join(root,
                                                                     'actual')
    for side in (expected, actual):
        write(os.path.join(side, 'a_same.capture'), BASE)
    write(os.path.join(expected, 'b_moved.capture'), BASE)
    write(os.path.join(actual, 'b_moved.capture'),
          BASE.replace('aspect ANARI_FLOAT32 1', 'aspect ANARI_FLOAT32 1.5')
          .replace('(0.2, 0.8, 0.2)', '(0.2, 0.7, 0.2)')
          .replace('id ANARI_UINT32 2', 'id ANARI_UINT32 3'))
    write(os.path.join(expected, 'b_moved.png'),
          png(32, 24, lambda x, y: (x * 8, y * 10, 90, 255)))
    write(os.path.join(actual, 'b_moved.png'),
          png(32, 24, lambda x, y: (x * 8, y * 10,
                                    200 if 4 < x < 12 and y < 6 else 90,
                                    255)))
    hostile_value = ''.join('\\x%02x' % ord(c) if c in '"\\' else c
                            for c in HOSTILE)
    write(os.path.join(expected, HOSTILE_NAME), BASE)
    write(os.path.join(actual, HOSTILE_NAME),
          BASE.replace('aspect ANARI_FLOAT32 1',
                       'aspect ANARI_FLOAT32 1\n  n<b>"\x01\xff\'&amp; '
                       'ANARI_STRING "' + hostile_value + '\\x00\xc3\x28"'))
    write(os.path.join(expected, 'd_gone.capture'), BASE)
    return expected, actual


class Browser:
    """Chromium driven through the DevTools protocol on a pipe."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        self.process = subprocess.Popen(
            [chromium, '--headless', '--remote-debugging-pipe', '--no-sandbox',
             '--disable-gpu', '--no-first-run', '--user-data-dir=' + profile],
            preexec_fn=pipes, pass_fds=(3, 4), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b''
        self.next_id = 0
        self.events = []

    def receive(self):
        while b'\0' not in self.buffer:
            ready, _, _ = select.select([self.from_browser], [], [], 60)
            if not ready:
                raise RuntimeError('the browser did not answer in 60 s')
            data = os.read(self.from_browser, 1 << 20)
            if not data:
                raise RuntimeError('the browser closed its pipe')
            self.buffer += data
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if session:
            message['sessionId'] = session
        os.write(self.to_browser, json.dumps(message).encode() + b'\0')
        while True:
            answer = self.receive()
            if answer.get('id') == self.next_id:
                if 'error' in answer:
                    raise RuntimeError(method + ': ' + str(answer['error']))
                return answer['result']
            self.events.append(answer)

    def wait_for(self, method, session):
        while True:
            for i, event in enumerate(self.events):
                if (event.get('method') == method and
                        event.get('sessionId') == session):
                    del self.events[i]
                    return event
            self.events.append(self.receive())

    def open(self, url, scripts=True):
        target = self.call('Target.createTarget', url='about:blank')
        session = self.call('Target.attachToTarget',
                            targetId=target['targetId'],
                            flatten=True)['sessionId']
        self.call('Page.enable', session)
        if not scripts:
            self.call('Emulation.setScriptExecutionDisabled', session,
                      value=True)
        self.call('Emulation.setDeviceMetricsOverride', session, width=1200,
                  height=900, deviceScaleFactor=1, mobile=False)
        self.call('Page.navigate', session, url=url)
        self.wait_for('Page.loadEventFired', session)
        return session

    def evaluate(self, session, expression):
        result = self.call('Runtime.evaluate', session, expression=expression,
                           returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise RuntimeError('page script failed: ' +
                               json.dumps(result['exceptionDetails']))
        return result['result'].get('value')

    def close(self):
        try:
            self.call('Browser.close')
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()


def text_report(velcomp, expected, actual):
    """The difference lines of each capture of the text report."""
    run = subprocess.run([velcomp, '--images', expected, actual],
                         capture_output=True)
    lines = {}
    name = None
    for line in run.stdout.decode('utf-8', 'replace').splitlines():
        if line.startswith('  ') and name is not None:
            lines[name].append(line[2:])
        elif line.endswith(':'):
            name = line[:-1]
            lines[name] = []
        elif ': only in the ' in line:
            # A capture on one side: its note, on its own line.
            name = line[:line.index(': only in the ')]
            lines[name] = [line, None]
            name = None
        else:
            name = None
    # The last line of each part counts the differences.
    return {n: l[:-1] for n, l in lines.items()}


CHECKS = r"""
(() => {
  const out = {};
  const sections = [...document.querySelectorAll('section.capture')];
  out.differences = {};
  out.misplaced = [];
  for (const s of sections) {
    const items = [...s.querySelectorAll('li.difference')];
    out.differences[s.dataset.capture] = items.map(li => li.textContent);
    for (const li of items) {
      const path = li.dataset.path;
      if (!li.textContent.startsWith(path + ': '))
        out.misplaced.push(li.textContent);
      for (let n = li.parentElement; n; n = n.parentElement)
        if (n.dataset && n.dataset.node !== undefined &&
            !(path === n.dataset.node || path.startsWith(n.dataset.node + '.') ||
              path.startsWith(n.dataset.node + '[')))
          out.misplaced.push(path + ' under ' + n.dataset.node);
    }
  }
  out.order = sections.map(s => s.dataset.status);
  out.scripts = document.scripts.length;
  out.pwned = window.pwned === undefined ? null : window.pwned;
  const tags = new Set();
  const handlers = [];
  for (const e of document.querySelectorAll('*')) {
    tags.add(e.tagName.toLowerCase());
    for (const a of e.attributes)
      if (a.name.startsWith('on')) handlers.push(e.tagName + ' ' + a.name);
  }
  out.tags = [...tags].sort();
  out.handlers = handlers;
  out.images = [...document.images].map(i => i.src.slice(0, 22));
  out.marks = [...document.querySelectorAll('mark')].map(m => m.textContent);
  return out;
})()
"""

SHOWN = """[...document.querySelectorAll('section.capture')]
  .filter(s => !s.hidden).map(s => s.dataset.capture)"""

ALLOWED_TAGS = {'a', 'body', 'br', 'button', 'canvas', 'code', 'details',
                'div', 'figcaption', 'figure', 'h1', 'h2', 'h3', 'head',
                'header', 'html', 'img', 'input', 'label', 'li', 'mark',
                'meta', 'option', 'p', 'pre', 'script', 'section', 'select',
                'span', 'style', 'summary', 'table', 'tbody', 'td', 'th',
                'thead', 'title', 'tr', 'ul'}


def main():
    velcomp, work = sys.argv[1], sys.argv[2]
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    if not chromium:
        print('skipped: no Chromium browser (Debian package chromium) is '
              'installed, so the HTML report was not opened')
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    expected, actual = make_fixture(os.path.join(work, 'captures'))
    page = os.path.join(work, 'report.html')
    run = subprocess.run([velcomp, '--images', '--html', page,
                          '--record-command', 'ANARI_CAPTURE_RECORD=1 ctest',
                          expected, actual], capture_output=True)
    if run.returncode != 1 or not os.path.exists(page):
        print('velcomp failed:', run.returncode, run.stderr.decode())
        return 1
    report = text_report(velcomp, expected, actual)
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(chromium, profile)
        try:
            url = 'file://' + os.path.abspath(page)
            session = browser.open(url)
            found = browser.evaluate(session, CHECKS)
            for name, lines in report.items():
                check(sorted(found['differences'].get(name, [])) ==
                      sorted(lines),
                      'the differences of %r on the page: %r, in the text '
                      'report: %r' % (name, found['differences'].get(name),
                                      lines))
            check(not found['misplaced'],
                  'differences not under their path: %r' % found['misplaced'])
            check(found['order'][0] != 'match' and
                  found['order'][-1] == 'match',
                  'the captures are not worst first: %r' % found['order'])
            check(found['scripts'] == 1, 'scripts on the page: %d' %
                  found['scripts'])
            check(found['pwned'] is None,
                  'a capture text ran as script: %r' % found['pwned'])
            check(not found['handlers'],
                  'event handler attributes: %r' % found['handlers'])
            check(set(found['tags']) <= ALLOWED_TAGS,
                  'unexpected elements: %r' % (set(found['tags']) -
                                               ALLOWED_TAGS))
            check(all(src.startswith('data:image/png;base64')
                      for src in found['images']),
                  'pictures not inline: %r' % found['images'])
            check(found['marks'].count('0.8') == 1 and
                  found['marks'].count('0.7') == 1,
                  'the differing component is not marked: %r' %
                  found['marks'])

            # The status filter, then the search.
            shown = browser.evaluate(session, """(() => {
              const f = document.getElementById('status-filter');
              f.value = 'match'; f.dispatchEvent(new Event('change'));
              return %s; })()""" % SHOWN)
            check(shown == ['a_same.capture'],
                  'filtered to matches: %r' % shown)
            shown = browser.evaluate(session, """(() => {
              const f = document.getElementById('status-filter');
              f.value = 'all'; f.dispatchEvent(new Event('change'));
              const s = document.getElementById('name-search');
              s.value = 'GONE'; s.dispatchEvent(new Event('input'));
              return %s; })()""" % SHOWN)
            check(shown == ['d_gone.capture'], 'searched for gone: %r' % shown)
            browser.evaluate(session, """(() => {
              const s = document.getElementById('name-search');
              s.value = ''; s.dispatchEvent(new Event('input')); })()""")

            # The A/B flip shows the actual picture, then the expected one.
            flips = browser.evaluate(session, """(() => {
              const b = document.querySelector('.picture-block');
              const shown = b.querySelector('img.flipped');
              const e = b.querySelector('img.expected').src;
              const a = b.querySelector('img.actual').src;
              const seen = [shown.src === e];
              b.querySelector('button.flip').click();
              seen.push(shown.src === a, shown.dataset.side);
              b.querySelector('button.flip').click();
              seen.push(shown.src === e, shown.dataset.side);
              return seen; })()""")
            check(flips == [True, True, 'actual', True, 'expected'],
                  'A/B flip: %r' % flips)
            # The threshold slider repaints the heat map.
            beyond = browser.evaluate(session, """(() => {
              const b = document.querySelector('.picture-block');
              const s = b.querySelector('input.threshold');
              const seen = [b.querySelector('.beyond').textContent];
              s.value = '200'; s.dispatchEvent(new Event('input'));
              seen.push(b.querySelector('.beyond').textContent);
              return seen; })()""")
            check(beyond == ['42 of 768 pixels beyond 0',
                             '0 of 768 pixels beyond 200'],
                  'threshold slider: %r' % beyond)
            browser.evaluate(session, """(() => {
              const s = document.querySelector('input.threshold');
              s.value = '0'; s.dispatchEvent(new Event('input')); })()""")
            shot = browser.call('Page.captureScreenshot', session,
                                format='png', captureBeyondViewport=True)
            with open(os.path.join(work, 'html-report.png'), 'wb') as f:
                f.write(base64.b64decode(shot['data']))

            # Without scripts every difference is still there to read.
            plain = browser.open(url, scripts=False)
            visible = browser.evaluate(plain, """
              [...document.querySelectorAll('li.difference')]
                .filter(li => li.getClientRects().length > 0).length""")
            total = sum(len(lines) for lines in report.values())
            check(visible == total, 'visible without scripts: %r of %d' %
                  (visible, total))
        finally:
            browser.close()
    for failure in failures:
        print('FAILED:', failure)
    if not failures:
        print('the report of %d captures checked in %s' %
              (len(report), chromium))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
