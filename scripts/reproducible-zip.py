#!/usr/bin/env python3
"""Packs a folder into a zip whose bytes depend on the files' contents only.

    reproducible-zip.py <zip> <parent folder> <folder name> <epoch seconds>

Every file under <parent folder>/<folder name>, in byte order of its path, stored under that
path with the given time (UTC) and the permissions 0755 (executables) or 0644; no folder
entries, no extra fields (no access or change times), deflated.
"""
import os
import sys
import time
import zipfile


def main() -> int:
    target, parent, name, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    # A zip cannot hold a time before 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    paths = []
    for folder, _dirs, files in os.walk(os.path.join(parent, name)):
        for f in files:
            full = os.path.join(folder, f)
            paths.append(os.path.relpath(full, parent).replace(os.sep, "/"))
    paths.sort(key=lambda p: p.encode("utf-8"))
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for path in paths:
            full = os.path.join(parent, path)
            info = zipfile.ZipInfo(path, date_time=stamp)
            info.create_system = 3  # Unix, so the permissions below mean what they say
            mode = 0o755 if os.access(full, os.X_OK) else 0o644
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(full, "rb") as data:
                z.writestr(info, data.read(), compresslevel=9)
    return 0


if __name__ == "__main__":
    sys.exit(main())
