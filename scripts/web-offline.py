#!/usr/bin/env python3
"""Writes a web build's service worker: SITE/sw.js from the page's template, with the build's files and
a hash of their contents, so that any changed file makes a new worker and the browser replaces the
cached build with the new one on the next visit.

    scripts/web-offline.py SITE [--template platform/backend/web/page/sw.js]

The web build runs it after each link (cmake/web_page.cmake); tests/web/browser_test.mjs runs it over a
changed copy of the site to play an update.
"""
import argparse
import hashlib
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# What the page loads, in the order it asks for them; "./" is the folder's own address (index.html).
FILES = ["index.html", "page.js", "page.css", "manifest.webmanifest", "icon-192.png", "icon-512.png",
         "flipcrowd-data.js", "flipcrowd.js", "flipcrowd.wasm", "flipcrowd.data"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site")
    parser.add_argument("--template", default=os.path.join(ROOT, "platform", "backend", "web", "page", "sw.js"))
    args = parser.parse_args()
    digest = hashlib.sha256()
    for name in FILES:
        path = os.path.join(args.site, name)
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            sys.exit(f"web-offline: {path}: {e.strerror}")
        digest.update(name.encode() + b"\0" + hashlib.sha256(data).digest())
    try:
        with open(args.template, encoding="utf-8") as f:
            template = f.read()
    except OSError as e:
        sys.exit(f"web-offline: {args.template}: {e.strerror}")
    if "@BUILD@" not in template or "@FILES@" not in template:
        sys.exit(f"web-offline: {args.template} lacks @BUILD@ or @FILES@")
    worker = template.replace("@BUILD@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(["./"] + FILES))
    out = os.path.join(args.site, "sw.js")
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write(worker)
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
