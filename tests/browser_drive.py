#!/usr/bin/env python3
"""Drives a zoip-explain page in headless Chromium through the DevTools protocol on a pipe
(python3's standard library only): opens it at #no=K, steps forward and back with the keys and
a button, reads which node and row are highlighted, prints it to PDF and takes a screenshot in
grayscale. Prints one line per check, "ok ..." or "FAIL ..."; exits 1 on any failure.

    browser_drive.py CHROMIUM PAGE.html OUT_PREFIX START_NODE
"""
import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import time

failures = 0


def check(condition, what):
    global failures
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures += 1


class Browser:
    def __init__(self, chromium, profile):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic",
                 "--remote-debugging-pipe", "--user-data-dir=" + profile,
                 "--window-size=1400,1000", "about:blank"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        # The browser reads commands on descriptor 3 and writes replies on 4.
        def child_pipes():
            read_end, write_end = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        self.process = subprocess.Popen([chromium] + flags, preexec_fn=child_pipes,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        close_fds=False)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.buffer = b""
        self.next_id = 0
        self.session = None
        self.events = []
        self.console_errors = []

    def send(self, method, params=None, session=True):
        if self.process.poll() is not None:
            raise RuntimeError(method + ": the browser has ended")
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + 60
        while time.time() < deadline:
            reply = self.receive()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.note(reply)
        raise RuntimeError(method + ": no reply")

    def note(self, event):
        method = event.get("method", "")
        if method == "Runtime.exceptionThrown":
            self.console_errors.append(json.dumps(event["params"])[:300])
        if method == "Runtime.consoleAPICalled" and event["params"].get("type") == "error":
            self.console_errors.append(json.dumps(event["params"])[:300])
        if method == "Log.entryAdded" and event["params"]["entry"].get("level") == "error":
            self.console_errors.append(event["params"]["entry"].get("text", "")[:300])
        self.events.append(method)

    def receive(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def wait_for(self, method, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            event = self.receive()
            self.note(event)
            if event.get("method") == method:
                return event
        raise RuntimeError("no " + method)

    def open_page(self):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)
        attached = self.send("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, session=False)
        self.session = attached["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.send(domain + ".enable")

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})
        self.wait_for("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(expression + ": " + json.dumps(result["exceptionDetails"])[:300])
        return result["result"].get("value")

    def key(self, key, code):
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent",
                      {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode":
                       {"ArrowRight": 39, "ArrowLeft": 37, "End": 35, "Home": 36}[key]})

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# The node highlighted in the tree and the row highlighted in the table, with whether the node
# lies inside the visible part of the tree's box.
STATE = """(function () {
  var g = document.querySelectorAll('g.node.atual'), r = document.querySelectorAll('tr.atual');
  var box = document.getElementById('arvore').getBoundingClientRect();
  var inside = false;
  if (g.length === 1) {
    var b = g[0].getBoundingClientRect();
    inside = b.left >= box.left - 1 && b.right <= box.right + 1 &&
             b.top >= box.top - 1 && b.bottom <= box.bottom + 1;
  }
  return { nodes: Array.prototype.map.call(g, function (x) { return x.id; }),
           rows: Array.prototype.map.call(r, function (x) { return x.id; }),
           inside: inside, hash: location.hash,
           panel: document.getElementById('passo').textContent };
})()"""


def expect_at(browser, number, what):
    state = browser.evaluate(STATE)
    check(state["nodes"] == ["no-%d" % number] and state["rows"] == ["linha-%d" % number],
          "%s: node %d and its row highlighted (tree %s, table %s)"
          % (what, number, state["nodes"], state["rows"]))
    check(state["inside"], "%s: node %d scrolled into the tree's view" % (what, number))
    check(state["hash"] == "#no=%d" % number, "%s: address #no=%d (%s)" % (what, number,
                                                                         state["hash"]))
    check(state["panel"].startswith("no %d " % number), "%s: the panel tells node %d" % (what,
                                                                                      number))


def main():
    chromium, page, prefix, start = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    with tempfile.TemporaryDirectory() as profile:
        browser = Browser(chromium, profile)
        try:
            browser.open_page()
            url = "file://" + os.path.abspath(page)
            browser.navigate(url)
            expect_at_root = browser.evaluate(STATE)
            check(expect_at_root["nodes"] == ["no-1"] and expect_at_root["rows"] == ["linha-1"],
                  "opens at the root (%s)" % expect_at_root["nodes"])
            count = browser.evaluate("document.querySelectorAll('#iteracoes tr[id]').length")

            browser.navigate("about:blank")
            browser.navigate(url + "#no=%d" % start)
            expect_at(browser, start, "#no=%d" % start)
            browser.key("ArrowRight", "ArrowRight")
            expect_at(browser, start + 1, "right arrow")
            browser.key("ArrowRight", "ArrowRight")
            browser.key("ArrowLeft", "ArrowLeft")
            expect_at(browser, start + 1, "right, left")
            browser.evaluate("document.getElementById('anterior').click()")
            expect_at(browser, start, "button 'anterior'")
            browser.key("End", "End")
            expect_at(browser, count, "End")
            browser.key("ArrowRight", "ArrowRight")
            expect_at(browser, count, "right arrow at the last node")
            browser.key("Home", "Home")
            expect_at(browser, 1, "Home")

            # Fitted to the width, the whole tree is in its box's width.
            fitted = browser.evaluate("""(function () {
              zoipPasso.fit();
              var s = document.querySelector('#arvore svg').getBoundingClientRect();
              var b = document.getElementById('arvore').getBoundingClientRect();
              return s.width <= b.width && s.width > 0.5 * b.width - 40;
            })()""")
            check(fitted, "fitted to the width, the tree fills its box's width and no more")

            # Every leaf writes its reason: the words are there without the colours.
            leaves = browser.evaluate("""(function () {
              var words = ['viavel', 'todos pioram', 'sem descendentes', 'inviavel',
                           'sem candidato', 'linhas de melhora', 'reparo de linha',
                           'substituta', 'propagacao', 'provador'];
              var out = [];
              document.querySelectorAll('g.node.tree').forEach(function (g) {
                var fill = g.querySelector('path, polygon').getAttribute('fill');
                var text = g.textContent;
                if (fill === 'none' || fill === '#ffffff') return;
                if (!words.some(function (w) { return text.indexOf(w) >= 0; }))
                  out.push(g.id);
              });
              return out;
            })()""")
            check(leaves == [], "every coloured leaf names its reason in words (%s)" % leaves)

            # Grayscale, opened afresh at the node asked for: the screenshot for a person to
            # look at. A wide tree opens at a size its text can be read at.
            browser.navigate("about:blank")
            browser.navigate(url + "#no=%d" % start)
            scale = browser.evaluate("parseInt(document.getElementById('escala').textContent)")
            check(scale >= 50, "opens at a legible size (%d%%)" % scale)
            browser.evaluate("document.documentElement.style.filter = 'grayscale(1)';"
                             "document.getElementById('secao-arvore').scrollIntoView(); 1")
            time.sleep(0.3)
            shot = browser.send("Page.captureScreenshot", {"format": "png"})
            with open(prefix + "-cinza.png", "wb") as out:
                out.write(base64.b64decode(shot["data"]))
            browser.evaluate("document.documentElement.style.filter = ''; 1")

            # Printed: the tree on a landscape page of its own, whole, and no wrapped cells.
            browser.send("Emulation.setEmulatedMedia", {"media": "print"})
            printed = browser.evaluate("""(function () {
              var cell = document.querySelector('#iteracoes td:last-child');
              return { nowrap: getComputedStyle(cell).whiteSpace === 'nowrap',
                       page: getComputedStyle(document.getElementById('secao-arvore')).page };
            })()""")
            browser.send("Emulation.setEmulatedMedia", {"media": ""})
            check(printed["nowrap"], "printed table cells do not wrap")
            check(printed["page"] == "paisagem", "the tree prints on the landscape page")
            pdf = browser.send("Page.printToPDF", {"preferCSSPageSize": True,
                                                   "printBackground": True})
            data = base64.b64decode(pdf["data"])
            with open(prefix + ".pdf", "wb") as out:
                out.write(data)
            # The tree's section is a landscape page of its own with a break after it: were the
            # tree cut, its rest would fill a second landscape page.
            boxes = re.findall(rb"/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\]", data)
            landscape = [box for box in boxes if float(box[0]) > float(box[1])]
            check(len(boxes) >= 2 and len(landscape) == 1,
                  "the PDF has %d pages, the tree whole on its one landscape page (%d)"
                  % (len(boxes), len(landscape)))
            check(browser.console_errors == [], "no script error (%s)" % browser.console_errors)
        except RuntimeError as error:
            check(False, "driving the page: %s" % error)
        finally:
            browser.close()
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
