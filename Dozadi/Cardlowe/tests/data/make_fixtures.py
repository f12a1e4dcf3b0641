#!/usr/bin/env python3
"""Writes the native hand-record fixtures of the tests from the file layout
alone (independently of the C++ writer): little-endian 16-bit numbers, texts as
counted strings (16-bit length, then one Windows-1252 byte a character)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def i16(n):
    return struct.pack("<h", n)


def cs(text):
    b = text.encode("cp1252")
    return i16(len(b)) + b


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


SIG = b"BridgeHands"

DEAL1 = {"N": "Q953;85;J532;T42", "E": "2;Q7642;A8;AK763", "S": "AKJ4;KT9;K76;J98", "W": "T876;AJ3;QT94;Q5"}
DEAL2 = {"N": "T865;Q653;AJ64;2", "E": "72;K97;T9;KQ9874", "S": "AK3;T2;KQ875;A65", "W": "QJ94;AJ84;32;JT3"}
DEAL3 = {"N": "J843;A85;AQJ84;2", "E": "KQ9;T963;97;T965", "S": "752;KJ72;K5;AQJ4", "W": "AT6;Q4;T632;K873"}
DEAL4 = {"N": "7;AJ65;Q43;AJT32", "E": "Q42;3;KJ82;KQ985", "S": "AJ63;KT74;A976;4", "W": "KT985;Q982;T5;76"}


def record(board, session, box, n, s, third, with_box=True):
    out = i16(board) + i16(session)
    if with_box:
        out += i16(box)
    return out + cs(n) + cs(s) + cs(third)


# Version 4, East computed: boards 1 and 2 of box 0 session 1, board 4 of
# session 2 with North alone, board 1 of box A. (An empty board 3 is not written.)
golden = SIG + i16(4) + i16(0)
golden += record(1, 1, 0, DEAL1["N"], DEAL1["S"], DEAL1["W"])
golden += record(2, 1, 0, DEAL2["N"], DEAL2["S"], DEAL2["W"])
golden += record(4, 2, 0, DEAL4["N"], "", "")
golden += record(1, 1, 1, DEAL3["N"], DEAL3["S"], DEAL3["W"])
golden += i16(0)
write("golden-v4.hands", golden)

# Version 3, West computed (flag -1), no box numbers; holdings written loosely
# (tens as "10", voids as "-", lower case, ranks out of order).
v3 = SIG + i16(3) + i16(-1)
v3 += record(1, 1, 0, "q953;85;j532;1042", "AKJ4;K109;K76;J98", "2;Q7642;A8;AK763", with_box=False)
v3 += record(7, 2, 0, "2345678910JQKA;-;-;-", "", "", with_box=False)
v3 += i16(0)
write("v3-west.hands", v3)

# Version 2, West computed: a count, then records of three texts alone.
v2 = SIG + i16(2) + i16(-1) + i16(2)
v2 += cs(DEAL1["N"]) + cs(DEAL1["S"]) + cs(DEAL1["E"])
v2 += cs(DEAL2["N"]) + cs(DEAL2["S"]) + cs(DEAL2["E"])
write("v2-west.hands", v2)

# Version 1: no flag (East computed), a count of three boards.
v1 = SIG + i16(1) + i16(3)
for d in (DEAL1, DEAL2, DEAL3):
    v1 += cs(d["N"]) + cs(d["S"]) + cs(d["W"])
write("v1.hands", v1)

# Boards counted 0.
write("v1-empty.hands", SIG + i16(1) + i16(0))
write("v2-empty.hands", SIG + i16(2) + i16(-1) + i16(0))

# Duplimate: two 156-byte records (North spades, East hearts, South diamonds;
# then deal 1 by card numbers) and 40 further bytes.
RANKS = "AKQJT98765432"


def card_numbers(holding):
    nums = []
    for suit, ranks in enumerate(holding.split(";")):
        for r in ranks:
            nums.append(13 * suit + RANKS.index(r) + 1)
    return "".join("%02d" % n for n in nums)


rec1 = "".join("%02d" % n for n in range(1, 40))
rec2 = card_numbers(DEAL1["N"]) + card_numbers(DEAL1["E"]) + card_numbers(DEAL1["S"])
dup = b""
for r in (rec1, rec2):
    body = r.encode("ascii")
    dup += body + b"\x00" * (156 - len(body))
dup += b"\x01" * 40
write("two-boards.dup", dup)
