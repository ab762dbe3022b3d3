#!/usr/bin/env python3
"""Writes a fixed tree of empty files for the search benchmark.

Usage: search_tree.py DIR [FILES] [FOLDERS] [SEED]   (defaults 200000, 20000, 1998)

Names mix letter cases and suffixes (pictures in both cases among sound, music, video and
other files); no name starts with a dot and there are no links, so every tool compared
sees the same files. The same arguments always give the same tree.
"""
import os
import random
import sys

SUFFIXES = ["jpg", "JPG", "Jpg", "gif", "GIF", "bmp", "dib", "wmf", "EMF", "ico", "cur",
            "wav", "WAV", "mid", "rmi", "avi", "mov", "MPG", "txt", "doc", "png", "mp3", "jpeg"]
WORDS = ["Holiday", "beach", "Scan", "img", "DSC", "photo", "Track", "song", "clip", "Notes",
         "report", "Cat", "dog", "Sunset", "party", "Family", "work", "Mix", "draft", "Final"]


def main():
    root = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
    folders = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1998)

    # Each new folder goes under an earlier one chosen at random: a tree some twenty levels
    # deep at most, with a few wide folders near the top, as grown collections are.
    paths = [root]
    os.makedirs(root, exist_ok=True)
    for index in range(1, folders):
        parent = rng.choice(paths)
        name = "%s_%d" % (rng.choice(WORDS), index)
        path = os.path.join(parent, name)
        os.mkdir(path)
        paths.append(path)
    for index in range(files):
        folder = rng.choice(paths)
        name = "%s %05d.%s" % (rng.choice(WORDS), index, rng.choice(SUFFIXES))
        with open(os.path.join(folder, name), "wb"):
            pass


if __name__ == "__main__":
    main()
