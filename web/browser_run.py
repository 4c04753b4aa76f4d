#!/usr/bin/env python3
"""Serves the browser build on localhost, and plays scenarios in headless Chromium.

  browser_run.py serve SITE [--port N]
      serves SITE (the browser build's site folder) on 127.0.0.1 and prints the address.
  browser_run.py scenario SITE FILE [--prefs DIR] [--timeout S]
      plays the scenario FILE in headless Chromium and exits with its status (0 passed, 1 a
      step failed, 2 the file or the run was invalid, 3 the game could not start), printing
      the game's lines as the desktop runner does: its output on stdout, its errors on stderr.
      --prefs DIR is the browser's profile: the store kept in it is there for the next run.
  browser_run.py sound SITE
      checks that the page's sound starts on the first click and not before.
  browser_run.py measure SITE [--seconds S] [--scene FILE] [--screenshot PNG]
      loads the page in headless Chromium and prints the time to its first frame and the
      frame rate over S seconds (of the town, with --scene).

Only Python's standard library: Chromium is driven over its DevTools pipe. Chromium is the
one on PATH (chromium, chromium-browser, google-chrome) or the one STOPLINE_CHROMIUM names.
"""
import argparse
import functools
import http.server
import json
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    """The site's files, with the headers that let the game's threads share memory; /run/
    serves the folder the scenario run puts its files in."""

    run_dir = None
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript', '.data': 'application/octet-stream'}

    def translate_path(self, path):
        clean = urllib.parse.urlsplit(path).path
        if clean.startswith('/run/') and self.run_dir:
            name = os.path.basename(urllib.parse.unquote(clean))
            return os.path.join(self.run_dir, name)
        return super().translate_path(path)

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start_server(site, port, run_dir=None):
    handler = functools.partial(Handler, directory=site)
    Handler.run_dir = run_dir
    server = Server(('127.0.0.1', port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def find_chromium():
    named = os.environ.get('STOPLINE_CHROMIUM')
    if named:
        return named if os.path.isfile(named) else shutil.which(named)
    for name in ('chromium', 'chromium-browser', 'google-chrome', 'chrome'):
        found = shutil.which(name)
        if found:
            return found
    return None


class Browser:
    """Headless Chromium over --remote-debugging-pipe: JSON messages ended by a NUL byte,
    commands written to its fd 3, answers and events read from its fd 4."""

    def __init__(self, chromium, profile, extra_flags=()):
        to_chrome_r, self.to_chrome = os.pipe()
        self.from_chrome, from_chrome_w = os.pipe()
        args = [chromium, '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-default-browser-check', '--disable-extensions', '--mute-audio',
                # WebGL 2 on the CPU: SwiftShader through ANGLE.
                '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
                '--user-data-dir=' + profile, '--remote-debugging-pipe', '--window-size=1280,720',
                *extra_flags, 'about:blank']
        if hasattr(os, 'geteuid') and os.geteuid() == 0:
            args.insert(1, '--no-sandbox')  # Chromium will not start as root otherwise

        def child_fds():
            os.dup2(to_chrome_r, 3)
            os.dup2(from_chrome_w, 4)

        self.process = subprocess.Popen(args, preexec_fn=child_fds, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, close_fds=False)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.buffer = b''
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self.to_chrome, json.dumps(message).encode() + b'\0')
        return self.next_id

    def read(self, timeout):
        """The next message, or None when nothing came within timeout seconds."""
        import select
        while b'\0' not in self.buffer:
            ready, _, _ = select.select([self.from_chrome], [], [], timeout)
            if not ready:
                return None
            chunk = os.read(self.from_chrome, 1 << 16)
            if not chunk:
                raise EOFError('Chromium closed its DevTools pipe')
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b'\0', 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        wanted = self.send(method, params, session)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            message = self.read(max(0.0, deadline - time.monotonic()))
            if message is None:
                break
            if message.get('id') == wanted:
                if 'error' in message:
                    raise RuntimeError('%s: %s' % (method, message['error'].get('message')))
                return message.get('result', {})
            self.events.append(message)
        raise TimeoutError('Chromium did not answer ' + method)

    def open_page(self, url):
        target = self.call('Target.createTarget', {'url': 'about:blank'})['targetId']
        session = self.call('Target.attachToTarget', {'targetId': target, 'flatten': True})['sessionId']
        self.call('Runtime.enable', session=session)
        self.call('Page.navigate', {'url': url}, session=session)
        return session

    def close(self):
        try:
            self.send('Browser.close')
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()
        for fd in (self.to_chrome, self.from_chrome):
            try:
                os.close(fd)
            except OSError:
                pass


def console_text(params):
    parts = []
    for a in params.get('args', []):
        parts.append(str(a['value']) if 'value' in a else a.get('description', ''))
    return ' '.join(parts)


def launch(chromium_profile, extra_flags=()):
    chromium = find_chromium()
    if not chromium:
        print('./play --web: no Chromium found (install Debian\'s chromium, or set STOPLINE_CHROMIUM)', file=sys.stderr)
        sys.exit(2)
    return Browser(chromium, chromium_profile, extra_flags)


def block_storage(profile):
    """The profile as a player's who turned site data off: the page gets no IndexedDB."""
    folder = os.path.join(profile, 'Default')
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'Preferences'), 'w') as f:
        json.dump({'profile': {'default_content_setting_values': {'cookies': 2}}}, f)


def play_scenario(site, file, prefs, timeout, no_storage=False, extra_flags=()):
    if not os.path.isfile(file):
        print('%s: cannot read the scenario file (No such file or directory)' % file, file=sys.stderr)
        return 2
    run_dir = tempfile.mkdtemp(prefix='stopline-run-')
    fresh_profile = None
    try:
        if prefs:
            os.makedirs(prefs, exist_ok=True)
            profile = os.path.abspath(prefs)
        else:
            profile = fresh_profile = tempfile.mkdtemp(prefix='stopline-browser-')
        if no_storage:
            block_storage(profile)
        shutil.copyfile(file, os.path.join(run_dir, 'scenario.yaml'))
        # The browser keeps storage per origin, and the port is part of it: a profile is
        # always served on the port it was first served on (written down in the profile).
        port_file = os.path.join(profile, 'stopline-port')
        port = 0
        if os.path.isfile(port_file):
            with open(port_file) as f:
                port = int(f.read().strip() or 0)
        try:
            server = start_server(site, port, run_dir)
        except OSError as e:
            print('./play --web: cannot serve the page on port %d, where this browser profile keeps its storage: %s'
                  % (port, e), file=sys.stderr)
            return 2
        port = server.server_address[1]
        with open(port_file, 'w') as f:
            f.write('%d\n' % port)
        # The game sees the scenario under the path it was given, as the desktop runner does.
        path = os.path.abspath(file)
        url = 'http://127.0.0.1:%d/index.html?%s' % (port, urllib.parse.urlencode(
            {'scenario': 'run/scenario.yaml', 'path': path, 'store': 'kept' if prefs or no_storage else 'temporary'}))
        browser = launch(profile, extra_flags)
        try:
            session = browser.open_page(url)
            deadline = time.monotonic() + timeout
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    print('./play --web: the scenario did not finish within %d s in the browser' % timeout, file=sys.stderr)
                    return 2
                message = browser.events.pop(0) if browser.events else browser.read(min(left, 1.0))
                if message is None or message.get('sessionId') != session:
                    continue
                method = message.get('method')
                params = message.get('params', {})
                if method == 'Runtime.consoleAPICalled':
                    text = console_text(params)
                    if params.get('type') == 'debug' and text.startswith('stopline:exit '):
                        return int(text.split()[1])
                    out = sys.stdout if params.get('type') in ('log', 'info') else sys.stderr
                    print(text, file=out, flush=True)
                elif method == 'Runtime.exceptionThrown':
                    details = params.get('exceptionDetails', {})
                    text = details.get('exception', {}).get('description') or details.get('text', '')
                    print('./play --web: the page failed: %s' % text, file=sys.stderr)
                    return 2
        finally:
            browser.close()
            server.shutdown()
    finally:
        shutil.rmtree(run_dir, ignore_errors=True)
        if fresh_profile:
            shutil.rmtree(fresh_profile, ignore_errors=True)


def measure(site, seconds, scene, screenshot):
    profile = tempfile.mkdtemp(prefix='stopline-browser-')
    run_dir = tempfile.mkdtemp(prefix='stopline-run-')
    query = ''
    if scene:
        shutil.copyfile(scene, os.path.join(run_dir, 'scene.yaml'))
        query = '?' + urllib.parse.urlencode({'scene': 'run/scene.yaml'})
    server = start_server(site, 0, run_dir)
    port = server.server_address[1]
    browser = launch(profile)
    try:
        started = time.monotonic()
        session = browser.open_page('http://127.0.0.1:%d/index.html%s' % (port, query))

        def timing():
            for message in browser.events:  # the page's own lines, on standard error
                if message.get('method') == 'Runtime.consoleAPICalled':
                    print(console_text(message.get('params', {})), file=sys.stderr)
                elif message.get('method') == 'Runtime.exceptionThrown':
                    print(json.dumps(message.get('params', {}).get('exceptionDetails', {}))[:2000], file=sys.stderr)
            browser.events.clear()
            result = browser.call('Runtime.evaluate', {'expression': 'JSON.stringify(window.stoplineTiming || null)',
                                                       'returnByValue': True}, session=session)
            value = result.get('result', {}).get('value')
            return json.loads(value) if value else None

        first = None
        while time.monotonic() - started < 60:
            t = timing()
            if t and t.get('firstFrame') is not None:
                first = t
                break
            time.sleep(0.05)
        if not first:
            print('no frame within 60 s', file=sys.stderr)
            return 1
        load = (time.monotonic() - started)
        print('first frame: %.2f s after the page was asked for (%.2f s by the page\'s clock)' %
              (load, (first['firstFrame']) / 1000.0))
        before = timing()
        time.sleep(seconds)
        after = timing()
        fps = (after['frames'] - before['frames']) / seconds
        print('frame rate: %.1f fps over %d s' % (fps, seconds))
        if screenshot:
            import base64
            shot = browser.call('Page.captureScreenshot', {'format': 'png'}, session=session)
            with open(screenshot, 'wb') as f:
                f.write(base64.b64decode(shot['data']))
        return 0
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(run_dir, ignore_errors=True)


def sound(site):
    """The page's sound waits for the player's first click, as browsers require, and starts
    with it: 0 when the audio context is suspended before the click and running after."""
    profile = tempfile.mkdtemp(prefix='stopline-browser-')
    server = start_server(site, 0)
    browser = launch(profile)
    try:
        session = browser.open_page('http://127.0.0.1:%d/index.html' % server.server_address[1])

        def state():
            result = browser.call('Runtime.evaluate', {
                'expression': 'window.stoplineTiming && stoplineTiming.firstFrame !== null && Module.SDL2 && '
                              'Module.SDL2.audioContext ? Module.SDL2.audioContext.state : null',
                'returnByValue': True}, session=session)
            return result.get('result', {}).get('value')

        deadline = time.monotonic() + 60
        before = None
        while before is None and time.monotonic() < deadline:
            time.sleep(0.1)
            before = state()
        for kind in ('mousePressed', 'mouseReleased'):
            browser.call('Input.dispatchMouseEvent', {'type': kind, 'x': 5, 'y': 5, 'button': 'left', 'clickCount': 1},
                         session=session)
        after = before
        while after != 'running' and time.monotonic() < deadline:
            time.sleep(0.1)
            after = state()
        print('sound before the first click: %s; after it: %s' % (before, after))
        return 0 if before == 'suspended' and after == 'running' else 1
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest='command', required=True)
    s = sub.add_parser('serve')
    s.add_argument('site')
    s.add_argument('--port', type=int, default=8080)
    r = sub.add_parser('scenario')
    r.add_argument('site')
    r.add_argument('file')
    r.add_argument('--prefs')
    r.add_argument('--timeout', type=float, default=900)
    r.add_argument('--no-storage', action='store_true', help='a profile that refuses the page its storage')
    r.add_argument('--browser-flag', action='append', default=[], help='one more Chromium flag (a browser without WebGL...)')
    m = sub.add_parser('measure')
    m.add_argument('site')
    m.add_argument('--seconds', type=int, default=10)
    m.add_argument('--scene')
    m.add_argument('--screenshot')
    o = sub.add_parser('sound')
    o.add_argument('site')
    a = parser.parse_args()
    if a.command == 'serve':
        server = start_server(a.site, a.port)
        print('Stopline is served at http://127.0.0.1:%d/ (Ctrl-C stops it)' % server.server_address[1], flush=True)
        try:
            while True:
                time.sleep(3600)
        except KeyboardInterrupt:
            server.shutdown()
        return 0
    if a.command == 'scenario':
        return play_scenario(a.site, a.file, a.prefs, a.timeout, a.no_storage, a.browser_flag)
    if a.command == 'sound':
        return sound(a.site)
    return measure(a.site, a.seconds, a.scene, a.screenshot)


if __name__ == '__main__':
    sys.exit(main())
