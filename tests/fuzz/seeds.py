#!/usr/bin/env python3
"""Writes the seed corpora (corpus/<target>/seed-*) from the cases of the project's own tests.

Each input is laid out as the target reads it with libFuzzer's FuzzedDataProvider: texts from
the front, each ended by a backslash and one other byte (a backslash in a text doubled), numbers
and flags from the back, the last byte first. Run it again after changing a case or a target's
input layout; files that campaigns or findings added (not named seed-*) are left alone.
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"
INT32_MIN = -(2**31)
INT64_MIN = -(2**63)


class Input:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order they are taken

    def text(self, value):
        value = value.encode("latin-1") if isinstance(value, str) else value
        self.front += value.replace(b"\\", b"\\\\") + b"\\~"
        return self

    def rest(self, value):
        self.front += value.encode("latin-1") if isinstance(value, str) else value
        return self

    def number(self, value, low, high, size):
        """A number in [low, high] of a C++ type of `size` bytes, as ConsumeIntegralInRange."""
        span = high - low
        count = 0
        while count < size and (span >> (8 * count)) > 0:
            count += 1
        offset = value - low
        for i in reversed(range(count)):
            self.back.append((offset >> (8 * i)) & 0xFF)
        return self

    def flag(self, value):
        self.back.append(1 if value else 0)
        return self

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def write(target, name, data):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / f"seed-{name}").write_bytes(data.bytes() if isinstance(data, Input) else data)


def clear_seeds():
    for path in ROOT.glob("*/seed-*"):
        path.unlink()


# ---- protocol (tests/link/ProtocolTest.cpp) ----
def protocol():
    frames = ["", "Status?", "[Status?", "Status?]", "[Led+13]", "Led+13", "[", "]", " Led+13",
              "a]b", "led+13", "#", "A\0B", "[]", "[[x]]"]
    for i, text in enumerate(frames):
        write("protocol", f"frame-{i}", Input().text(text).text("").rest(""))
    replies = [("[Ready]", "Ready"), ("[Ready to go]", "Ready"), ("[Ready]\r\n", "Ready"),
               ("[]", "Ready"), ("[Rea]", "Ready"), ("[ready]", "Ready"), ("[Ready", "Ready"),
               ("Ready]", "Ready"), ("[Firmware=1.05]", "Firmware="),
               ("[Firmware=1.05]", "SerialNo="), ("[Ready][Ready]", "Ready"),
               ("[Re\0dy]", "Ready"), ("[Firmware=]", "Firmware="),
               ("[Firmware=1.05]]", "Firmware="), ("[Firmware=1.05][X]", "Firmware="),
               ("", "Firmware="), ("[Firmware=1\0" "5]", "Firmware="), ("[Ready]", "Ready]")]
    for i, (reply, word) in enumerate(replies):
        write("protocol", f"reply-{i}", Input().text("Led+13").text(word).rest(reply))


# ---- number-rule (tests/platform/SysUtilsTest.cpp, tests/app/DeviceSearchTest.cpp,
#      tests/platform/PortMapTest.cpp) ----
def number_rule():
    texts = ["1", "10", "256", "05", " 5", "   42", "+7", "-1", " -12", "0", "-0", "$1F", "$1f",
             "x1F", "X1F", "0x1F", "0X1f", " $FF", "2147483647", "-2147483648", "$7FFFFFFF",
             "1A", "A0", "5 ", "", "   ", "+", "-", "$", "x", "0x", "$G", "- 5", "1 2", "\t5",
             "-$1F", "+0x1", "1.0", "00x1", "2147483648", "-2147483649", "$80000000",
             "99999999999999999999", "1\0"]
    for i in range(0, len(texts), 8):
        data = Input()
        for text in texts[i:i + 8]:
            data.text(text)
        write("number-rule", f"numbers-{i // 8}", data)
    ports = [["COM1", "COM10", "COM256", "COM1000", "XYZ7", "COM0", "COM-1", "COM257"],
             ["COM05", "COM 5", "COM+7", "COM$1F", "com3", "COM", "CNCA0", "COM5 "],
             ["COM1A", "", "COM3", "com3", "COM2", "COM10"],
             ["com1", "COM1", "Com12", "cOm7", "com256", "com99", "com0", "com257"],
             ["com01", "com", "com1a", "com-1", "com 1", "xcom1", "com1000", "ttyS0", "cnc1"]]
    for i, names in enumerate(ports):
        data = Input()
        for name in names:
            data.text(name)
        write("number-rule", f"ports-{i}", data)


# ---- registry-walk (tests/ports/CommPortListCases.cpp, CommPortListMemoryTest.cpp) ----
MAP, ENUM, CLASS, ROOT_KEY = 0, 1, 2, 3
NAMES = {"Class": 0, "Driver": 1, "PortName": 2, "PortSubClass": 3, "": 4}
SZ, EXPAND, BINARY, DWORD = 1, 2, 3, 4
NT, WIN98 = 0, 1


def registry(version, operations, change=None, before=None):
    data = Input().number(version, 0, 8, 8)
    data.flag(before is not None)
    if before is not None:
        data.text(before)
    at, kind, kind_type, kind_data = change or (0, 0, 0, "")
    data.number(0 if change else 1, 0, 3, 4).number(at, 0, 15, 4).number(kind, 0, 2, 4)
    data.number(kind_type, 0, 8, 4).text(kind_data)
    for operation in operations:
        code, base, rest = operation[0], operation[1], operation[2]
        data.number(code, 0, 5, 4).number(base, 0, 3, 8).text(rest)
        if code in (1, 2, 3, 4):
            name = operation[3]
            data.number(NAMES.get(name, 5), 0, 5, 8)
            if name not in NAMES:
                data.text(name)
        if code in (1, 2, 3):
            data.number(operation[4], 0, 8, 4).text(operation[5])
    return data


def device(key, port, driver="KxrTestPorts\\0000", class_name="Ports"):
    return [(1, ENUM, key, "Class", SZ, class_name + "\0"),
            (1, ENUM, key, "Driver", SZ, driver + "\0"),
            (1, ENUM, key, "PortName", SZ, port + "\0")]


def subclass(type_, data, driver="KxrTestPorts\\0000"):
    return [(1, CLASS, driver, "PortSubClass", type_, data)]


def registry_walk():
    seeds = {
        "map-string-and-expand": registry(NT, [(1, MAP, "", "\\Device\\Serial0", SZ, "COM1\0"),
                                               (1, MAP, "", "\\Device\\Serial1", EXPAND, "COM2\0")]),
        "map-dword-binary": registry(NT, [(1, MAP, "", "a", DWORD, "\1\0\0\0"),
                                          (1, MAP, "", "b", BINARY, "COM5"),
                                          (1, MAP, "", "c", SZ, "COM6\0")]),
        "map-second-spelling": registry(NT, [(1, MAP, "", "\\Device\\Serial0", SZ, "COM3\0"),
                                             (1, MAP, "", "\\Device\\Serial1", SZ, "com3\0")],
                                        before="COM1"),
        "map-empty-and-cut": registry(NT, [(1, MAP, "", "a", SZ, ""), (1, MAP, "", "b", SZ, "\0"),
                                           (1, MAP, "", "c", SZ, "COM7\0junk\0")]),
        "map-empty-key": registry(NT, [(0, MAP, "")]),
        "map-failing-read": registry(NT, [(1, MAP, "", "\\Device\\Serial0", SZ, "COM1\0"),
                                          (1, MAP, "", "\\Device\\Serial1", SZ, "COM2\0"),
                                          (4, MAP, "", "\\Device\\Serial1")]),
        "map-undescribable": registry(NT, [(1, MAP, "", "\\Device\\Serial0", SZ, "COM1\0"),
                                           (5, MAP, "")]),
        "map-turns-dword": registry(NT, [(1, MAP, "", "\\Device\\Serial0", SZ, "COM1\0"),
                                         (1, MAP, "", "\\Device\\Serial1", SZ, "COM2\0")],
                                    change=(1, 1, DWORD, "\0\0\0\0")),
        "map-removed": registry(NT, [(1, MAP, "", "\\Device\\Serial0", SZ, "COM1\0")],
                                change=(0, 0, 0, "")),
        "tree-port": registry(WIN98, device("Serial\\0", "COM1") + subclass(BINARY, "\1")),
        "tree-upper-class": registry(WIN98, device("Serial\\0", "COM1", class_name="PORTS")
                                     + subclass(BINARY, "\1")),
        "tree-modem": registry(WIN98, device("Serial\\0", "COM1", class_name="Modem")
                               + subclass(BINARY, "\1")),
        "tree-subclass-zero": registry(WIN98, device("Serial\\0", "COM1")
                                       + subclass(BINARY, "\0")),
        "tree-subclass-none-type": registry(WIN98, device("Serial\\0", "COM1")
                                            + subclass(0, "\1")),
        "tree-subclass-two-bytes": registry(WIN98, device("Serial\\0", "COM1")
                                            + subclass(BINARY, "\1\0")),
        "tree-subclass-dword": registry(WIN98, device("Serial\\0", "COM1")
                                        + subclass(DWORD, "\1\0\0\0")),
        "tree-missing-class-key": registry(WIN98, device("A", "COM1", "KxrTestPorts\\Missing")
                                           + device("B", "COM2") + subclass(BINARY, "\1")),
        "tree-depth-first": registry(WIN98, device("D", "COM2") + device("A\\B\\C", "COM9")
                                     + device("A\\Z", "COM5") + subclass(BINARY, "\1")),
        "tree-duplicates": registry(WIN98, device("A", "COM3") + device("B", "com3")
                                    + device("C", "com4") + subclass(BINARY, "\1"),
                                    before="COM4"),
        "tree-error-keeps-earlier": registry(
            WIN98, device("A", "COM1") + device("B", "COM2", "KxrTestPorts\\0001")
            + device("C", "COM3") + subclass(BINARY, "\1")
            + subclass(DWORD, "\1\0\0\0", "KxrTestPorts\\0001")),
        "tree-subclass-turns-string": registry(WIN98, device("A", "COM1") + subclass(BINARY, "\1"),
                                               change=(3, 1, SZ, "\1")),
        "tree-failing-portname": registry(WIN98, device("A", "COM1") + subclass(BINARY, "\1")
                                          + [(4, ENUM, "A", "PortName")]),
    }
    for version in range(9):
        seeds[f"version-{version}"] = registry(version, [
            (1, MAP, "", "\\Device\\Serial0", SZ, "COM1\0")] + device("Serial\\0", "COM7")
            + subclass(BINARY, "\1"))
    for name, data in seeds.items():
        write("registry-walk", name, data)


# ---- port-map (tests/platform/PortMapTest.cpp) ----
TO_DEVICE, DANGLING, TO_FILE, TO_DIR, TO_ENTRY, PLAIN_FILE, FOLDER = range(7)


def port_map(others_may_write, entries, detected):
    data = Input().number(1 if others_may_write else 0, 0, 7, 4).number(len(entries), 0, 16, 4)
    for index, (form, number, text, kind, extra) in enumerate(entries):
        data.number(form, 0, 4, 4).number(number, -1, 300, 4)
        if form >= 3:
            data.text(text)
        data.number(kind, 0, 6, 4)
        if kind == TO_DEVICE:
            data.number(extra, 0, 2, 4)
        if kind == TO_ENTRY and index > 0:
            data.number(extra, 0, index - 1, 8)
    data.number(len(detected), 0, 8, 4)
    for form, number, text in detected:
        data.number(form, 0, 6, 4).number(number, 0, 20, 4)
        if form >= 5:
            data.text(text)
    return data


def port_map_seeds():
    seeds = {
        "one-link": port_map(False, [(0, 1, "", TO_DEVICE, 0)], []),
        "links-and-detected": port_map(False, [(0, 2, "", TO_DEVICE, 0), (0, 3, "", DANGLING, 0)],
                                       [(2, 0, ""), (3, 0, ""), (4, 0, ""), (0, 1, "")]),
        "same-number-two-spellings": port_map(False, [(1, 1, "", DANGLING, 0),
                                                      (0, 1, "", TO_DEVICE, 1)], [(2, 1, "")]),
        "leading-zero-and-range": port_map(False, [(2, 1, "", TO_DEVICE, 0),
                                                   (0, 0, "", TO_DEVICE, 0),
                                                   (0, 257, "", TO_DEVICE, 0),
                                                   (0, 256, "", TO_DEVICE, 2)], [(2, 5, "")]),
        "link-to-detected": port_map(False, [(0, 4, "", TO_DEVICE, 1)], [(1, 0, ""), (0, 1, "")]),
        "chain-and-loop": port_map(False, [(0, 1, "", TO_DEVICE, 0), (0, 2, "", TO_ENTRY, 0),
                                           (0, 3, "", TO_ENTRY, 0), (0, 5, "", PLAIN_FILE, 0),
                                           (0, 6, "", FOLDER, 0), (0, 7, "", TO_DIR, 0),
                                           (0, 8, "", TO_FILE, 0)], [(3, 2, ""), (3, 10, "")]),
        "others-may-write": port_map(True, [(0, 1, "", TO_DEVICE, 0)], [(2, 0, "")]),
        "odd-names": port_map(False, [(3, 0, "com1\n", TO_DEVICE, 0), (3, 0, "cOm7", TO_DEVICE, 1),
                                      (3, 0, "\xe7om2", TO_DEVICE, 0)],
                              [(5, 0, "/dev/ttyS1"), (6, 0, "relative"), (5, 0, "")]),
        "detected-order": port_map(False, [], [(4, 0, ""), (3, 10, ""), (3, 2, ""), (2, 0, ""),
                                               (5, 0, "/dev/pts/3"), (2, 0, "")]),
    }
    for name, data in seeds.items():
        write("port-map", name, data)


# ---- markers (tests/platform/CodePageTest.cpp, tests/check/JsonWriterTest.cpp) ----
def markers():
    write("markers", "every-byte", bytes(range(256)))
    for i, text in enumerate([b"[Ok]", b"[\0]", b"[Ok]\r\n", b"\x1b\x7f", b"\x80\x81\xe9",
                              b"[Ready\x00\x01\x07\x1b]", b"\x81\x8d\x8f\x90\x9d", b"\t"]):
        write("markers", f"text-{i}", text)


# ---- frame-reader (tests/tools/FrameReaderTest.cpp) ----
def frames(pieces):
    data = Input().number(len(pieces) - 1, 0, 16, 8)
    for piece in pieces[:-1]:
        data.number(len(piece), 0, 65535, 2)
    return data.rest(b"".join(p.encode("latin-1") for p in pieces))


def frame_reader():
    cases = {
        "one-whole": ["[Status?]"], "byte-by-byte": list("[Led+13]"),
        "two-pieces": ["[Firm", "ware?]"],
        "several": ["[LedDelayed][Led+13][Led/45][LedUpdate]"],
        "ends-inside-next": ["[Buzzer+][Buz", "zer-]"], "unfinished": ["[Status?][Led+1"],
        "garbage-between": ["xx[Status?]\r\n[Model?]zz"], "stray-close": ["]][Date?]"],
        "restart": ["[Led+[Status?]"], "restart-across": ["[Led", "+1[Status?]"],
        "empty-frame": ["[]"], "opens-only": ["[[["], "nul-inside": ["[Led\0+13]"],
        "crlf-between": ["[Status?]\r\n", "\r\n[Status?]"], "nothing": [""],
        "overlong": ["[" + "x" * 4106 + "]", "[Status?]"],
        "longest": ["[" + "y" * 4096 + "]"],
    }
    for name, pieces in cases.items():
        write("frame-reader", name, frames(pieces))


# ---- options (tests/check/CheckOptionsTest.cpp) ----
def options():
    cases = [
        [], ["Led+Al", "[Buzzer-]", "Led/#"], ["Led+#", "--key", "87", "Led-#"],
        ["--key=45", "a#b#"], ["--port", "3", "--wait=2000", "--quiet", "--json"],
        ["--port", "256", "--wait", "1", "-q"], ["--record", "line 3.csv"],
        ["--expect", "firmware=1.00", "--expect=serial=A=1", "--expect", "date="],
        ["Led+Al", "--reply", "Led+Al=[Ok]", "--reply", "[Led+Al]=[Ok]"],
        ["--reply", "Led+#=[Ok]", "Led+#", "--key", "14"], ["--", "--json", "-x"], ["-"],
        ["x" * 2046], ["--help"], ["-h"], ["--version"], ["--fast"], ["-x"], ["--port"],
        ["--port", "0"], ["--port", "257"], ["--port", "COM3"], ["--port", "+3"],
        ["--port", " 3"], ["--port="], ["--key", "12"], ["--key", "013"],
        ["--wait", "60001"], ["--wait", "99999999999"], ["--expect", "firmware"],
        ["--expect", "=1.00"], ["--expect", "Firmware=1.00"], ["--reply", "[Ok]"],
        ["--reply", "Led+Al=[Ok]"], ["Led+#", "--reply", "Led+13=[Ok]", "--key", "14"],
        ["--record", ""], ["--json=yes"], [""], ["Led+Al", "x" * 2047],
        ["--transcript", "run 1.txt", "Led+Al"], ["--transcript="], ["--doctor", "--transcript", "t"],
    ]
    for i, args in enumerate(cases):
        write("options", f"args-{i}", "".join(arg + "\0" for arg in args).encode("latin-1"))


# ---- plan (tests/check/PlanReaderTest.cpp, CheckPlanTest.cpp, docs/kxr-check.md) ----
def plans():
    whole = """name = "KXR end of line"
[expect]
firmware = "2.10"
[match]
serial = '^A\\d{4}$'
[[step]]
name = "every LED on"
send = "Led+Al"
reply = "[Ok]"
timeout_ms = 500
retries = 1
[[step]]
send = "Led+#"
keys = "all"
reply = "[Ok]"
[[step]]
send = "Led-#"
keys = [13, 14, 87]
match = '^\\[(Ok|Done)\\]$'
[[step]]
send = "Buzzer+"
confirm = "Did the buzzer sound?"
[[step]]
send = "Date?"
match = '^\\[Date=.*\\]$'
min = 2024.0
max = 2030.0
"""
    name = "name = 'p'\n"
    cases = {
        "whole": whole, "name-only": name, "syntax": name + "[[step]]\nsend = \"Led+Al\nreply = 1\n",
        "unknown-key": name + "[[step]]\nsend = 'Led+Al'\ntiemout_ms = 5\n",
        "no-name": "[[step]]\nsend = 'Led+Al'\n",
        "key-not-on-keyboard": name + "[[step]]\nsend = 'Led+#'\nkeys = [13, 20]\n",
        "bad-regex": name + "[[step]]\nsend = 'Date?'\nmatch = '^[Date'\n",
        "back-reference": name + "[match]\nserial = '(A)\\\\1'\n",
        "large-regex": name + "[match]\nserial = '(?:a?){5000}'\n",
        "min-above-max": name + "[[step]]\nsend = 'Date?'\nmin = 2030\nmax = 2024\n",
        "reply-and-match": name + "[[step]]\nsend = 'Led+Al'\nreply = '[Ok]'\nmatch = 'Ok'\n",
        "inline-tables": name + "step = [{send = 'Led+Al'}, {send = 'Led/#', keys = [45]}]\n",
        "dotted": name + "expect.firmware = '1.00'\n[[step]]\nsend = 'Buzzer+'\n",
        "inf-limits": name + "[[step]]\nsend = 'A'\nmin = -inf\nmax = inf\n",
    }
    for case, text in cases.items():
        write("plan", case, text.encode("utf-8"))


# ---- json and csv (tests/check/CheckReportTest.cpp, CsvRecordTest.cpp, docs/kxr-check.md) ----
def result(port=0, identity=(None,) * 4, commands=(), checks=(), wait=500, not_found=None,
           lost=None):
    data = Input().number(port, 0, 256, 4)
    for shown in identity:
        data.flag(shown is not None).flag(shown is not None)
        if shown is not None:
            data.text(shown)
    data.number(len(commands), 0, 4, 8)
    for frame, reply, complete, line_lost, ms in commands:
        data.text(frame).text(reply).flag(complete).flag(line_lost)
        data.number(ms, INT32_MIN, 2**31 - 1, 4)
    data.number(len(checks), 0, 4, 8)
    for field, frame, index, expected, actual, ok in checks:
        data.flag(field is not None)
        if field is not None:
            data.number(["model", "firmware", "date", "serial"].index(field), 0, 3, 8)
        else:
            data.text(frame).number(index, -1, len(commands) - 1, 4)
        data.text(expected).flag(actual is not None)
        if actual is not None:
            data.text(actual)
        data.flag(ok)
    data.number(wait, 1, 60000, 4)
    data.flag(not_found is not None)
    if not_found is not None:
        data.text(not_found)
    data.flag(lost is not None)
    if lost is not None:
        data.text(lost)
    return data


def results():
    identity = ("KXR38", "1.00", "2026-01-15", "SIM00001")
    return {
        "found": result(3, identity, [("[Buzzer+]", "[Ok]", True, False, 1)],
                        [("serial", None, -1, "A0042", "SIM00001", False)]),
        "not-found": result(0, not_found="KXR Virtual Com not found!\r\nIf the keyboard"
                                         " is configured as a HID Joystick\r\n\r\nCOM2: in use"),
        "lost": result(4, ("KXR38", None, None, None), [("[Led+Al]", "[O", False, True, 200)],
                       lost="KXR lost on COM4"),
        "control-bytes": result(12, ("KXR38", "1,00", None, "S\x1b\"1"),
                                [("[Led+Al]", "[Ok\0\x01\x07\x1b]", True, False, 3),
                                 ("[A\"B\\C]", "\x80\x81\xe9\x7f", False, False, 500)],
                                [(None, "[Led+Al]", 0, "[Ok]", "[Ok\0\x01\x07\x1b]", False),
                                 (None, "[X]", -1, "[Ok]", None, False),
                                 ("firmware", None, -1, "1.00", "1,00", False)]),
        "replies-passed": result(1, identity, [("[Led+Al]", "[Ok]", True, False, 0),
                                               ("[Led-Al]", "[Ok]", True, False, 12)],
                                 [(None, "[Led+Al]", 0, "[Ok]", "[Ok]", True)]),
        "line-breaks": result(7, ("a,b", "say \"hi\"", "a\nb", "a\rb"),
                              [("[\r\n]", "\t\r\n", True, False, -5)]),
    }


def json_and_csv():
    times = [0, 1768465800 * 10**9, 1709251199 * 10**9 + 999_000_000, 2147483648 * 10**9,
             INT64_MIN, 2**63 - 1, -1]
    for i, (name, data) in enumerate(results().items()):
        write("json", name, data)
        csv = Input().number(times[i % len(times)], INT64_MIN, 2**63 - 1, 8)
        csv.text(["", "A,1", "say \"hi\"", "a\nb", "a\rb", "[Ok]"][i % 6])
        csv.front += data.front
        csv.back += data.back
        write("csv", name, csv)


# ---- transcript (tests/link/TrafficRecordTest.cpp, tests/app/SavedTrafficTest.cpp) ----
def transcript(budget, wall_start_ms, entries):
    """entries: (sent, port, nanoseconds after the one before, bytes)."""
    data = Input().flag(budget is not None)
    if budget is not None:
        data.number(budget, 1, 4096, 8)
    data.number(wall_start_ms, 0, 4102444800000, 8)
    for sent, port, delta, block in entries:
        data.flag(sent).number(port, 1, 256, 4).number(delta, 0, 100_000_000_000, 8)
        data.text(block)
    return data


def transcripts():
    ms = 1_000_000
    session = [(True, 1, 100 * ms, b"[Status?]"), (True, 3, 200 * ms, b"[Status?]"),
               (False, 3, 12 * ms, b"[Ready]"), (True, 3, 3000 * ms, b"[Led+Al]"),
               (False, 3, 9 * ms, b"[Ok]"), (True, 3, 1500 * ms, b"[Firmware?]"),
               (False, 3, 11 * ms, b"[Firm"), (False, 3, 1 * ms, b"ware=1.05]"),
               (True, 3, 700 * ms, b"[Buzzer+]"), (False, 3, 10 * ms, b"[Ok\0\x1b\r\n\x81\xe9]"),
               (True, 5, 1200 * ms, b"[Status?]"), (False, 5, 13 * ms, b"[Ready]")]
    write("transcript", "session", transcript(None, 1797398400000, session))
    write("transcript", "budget-drops",
          transcript(120, 1797398400000, [(i % 2 == 0, 3, 5 * ms, b"[Led+%02d]" % i)
                                         for i in range(20)]))
    write("transcript", "every-byte",
          transcript(None, 0, [(False, 256, 0, bytes(range(256)))]))
    write("transcript", "empty-blocks",
          transcript(64, 1797398400999, [(False, 3, 1, b""), (True, 3, 999_999, b"[Ready]"),
                                         (False, 3, 1, b"")]))
    write("transcript", "one-larger-than-budget",
          transcript(40, 1797398400000, [(True, 3, 0, b"[Ok]"), (False, 3, 0, b"x" * 100)]))
    write("transcript", "long-session",
          transcript(None, 1798761599500, [(True, 7, 100_000_000_000, b"[Status?]")] * 40))


if __name__ == "__main__":
    clear_seeds()
    protocol()
    number_rule()
    registry_walk()
    port_map_seeds()
    markers()
    frame_reader()
    options()
    plans()
    json_and_csv()
    transcripts()
