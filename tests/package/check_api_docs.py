#!/usr/bin/env python3
"""Builds the API reference (any Doxygen warning fails the build) and reads it as a user does:
no brief description may carry a section banner's text ("---- files ----" becomes "-— files -—"
in Doxygen's Markdown), and no escape meant for Doxygen ("\\<stem>") may show in the text.

    check_api_docs.py <build dir>
"""
import glob
import html
import os
import re
import subprocess
import sys

BRIEF = re.compile(r'class="(?:mdescRight|ttdoc|memdoc)">(.*?)</(?:td|div)>', re.S)
TAG = re.compile(r"<[^>]+>")
BANNER = re.compile(r"-[—–]|[—–]-|-{3,}")


def main():
    build = sys.argv[1]
    r = subprocess.run(["cmake", "--build", build, "--target", "api-docs"], capture_output=True,
                       text=True)
    if r.returncode != 0:
        print(r.stdout[-3000:] + r.stderr[-3000:])
        print("FAILED: the API reference does not build without warnings")
        return 1
    pages = [p for p in glob.glob(os.path.join(build, "docs", "api", "html", "*.html"))
             if not p.endswith("_source.html")]  # the headers' own text is shown as it is
    problems = []
    briefs = 0
    for page in pages:
        with open(page, encoding="utf-8") as f:
            text = f.read()
        for m in BRIEF.finditer(text):
            briefs += 1
            shown = html.unescape(TAG.sub("", m.group(1))).strip()
            if BANNER.search(shown) or "\\<" in shown or "\\&" in shown:
                problems.append(f"{os.path.basename(page)}: {shown[:100]!r}")
    for p in problems[:20]:
        print("FAILED: " + p)
    print(f"{len(pages)} pages, {briefs} descriptions read, {len(problems)} with a glitch")
    return 1 if problems or briefs < 100 else 0


if __name__ == "__main__":
    sys.exit(main())
