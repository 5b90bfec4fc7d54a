#!/usr/bin/env python3
"""Writes the files that find_bench.sh searches: one large text file and two folders of
small ones.

usage: make_find_data.py FOLDER MEGABYTES SMALL_FILES MANY_FILES
FOLDER/large.txt has MEGABYTES MiB, in whole lines; FOLDER/small holds SMALL_FILES files and FOLDER/many
MANY_FILES files, each of 1 to 4 KiB. The text is made from a fixed seed, so every run searches
the same bytes. The rare word "Canada" stands in about one line of 2,000; "and" in about every
other line.
"""
import os
import random
import sys

COMMON = ("the of and to in is was for on that with as by at from his her it an are were be "
          "this which or had not but have they one all their been has more when who will there "
          "would so no if out up into its some than them can only other new time about over "
          "also after first two may such these could any most where many then through years").split()


def make_vocabulary(rng):
    words = list(COMMON)
    letters = "abcdefghijklmnopqrstuvwxyz"
    while len(words) < 3000:
        words.append("".join(rng.choice(letters) for _ in range(rng.randint(3, 11))))
    return words


def make_chunk(rng, words, size):
    lines = []
    total = 0
    while total < size:
        count = rng.randint(4, 16)
        line_words = [rng.choice(words) if rng.random() < 0.6 else rng.choice(COMMON)
                      for _ in range(count)]
        if rng.random() < 0.0005:
            line_words.insert(rng.randint(0, count), "Canada")
        line = " ".join(line_words)
        if rng.random() < 0.1:
            line = line.capitalize() + "."
        lines.append(line)
        total += len(line) + 1
    return ("\n".join(lines) + "\n").encode()


def write_small_files(rng, chunk, folder, count):
    """Files of whole lines, 1 to 4 KiB each, with 8.3 names in capitals."""
    os.makedirs(folder, exist_ok=True)
    for index in range(count):
        start = rng.randrange(0, len(chunk) - 8192)
        start = chunk.index(b"\n", start) + 1
        end = chunk.index(b"\n", start + rng.randint(1024, 4000)) + 1
        with open(os.path.join(folder, "F%06d.TXT" % index), "wb") as out:
            out.write(chunk[start:end])


def main():
    folder = sys.argv[1]
    megabytes, small_files, many_files = (int(value) for value in sys.argv[2:5])
    rng = random.Random(1988)
    words = make_vocabulary(rng)
    chunk = make_chunk(rng, words, 4 * 1024 * 1024)
    os.makedirs(folder, exist_ok=True)
    big = os.path.join(folder, "large.txt")
    with open(big + ".part", "wb") as out:
        written = 0
        while written < megabytes * 1024 * 1024:
            out.write(chunk)
            written += len(chunk)
    os.replace(big + ".part", big)
    write_small_files(rng, chunk, os.path.join(folder, "small"), small_files)
    write_small_files(rng, chunk, os.path.join(folder, "many"), many_files)


if __name__ == "__main__":
    main()
