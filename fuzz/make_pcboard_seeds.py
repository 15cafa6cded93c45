#!/usr/bin/env python3
"""Writes the seeds of the PCBoard fuzz targets: the set-ups the drop-file tests build,
each byte no field names holding a pattern. Usage: fuzz/make_pcboard_seeds.py"""
import os
import struct

SEPARATOR = b"\x1f"  # the part separator of the flow targets


class Image:
    def __init__(self, size, seed=1):
        self.b = bytearray(((i * 37 + seed * 11 + 5) & 0xFF) for i in range(size))

    def text(self, offset, text, width=0, pad=b" "):
        field = text.encode("latin-1") if isinstance(text, str) else text
        if width:
            field = field[:width].ljust(width, pad)
        self.b[offset:offset + len(field)] = field
        return self

    def byte(self, offset, value):
        self.b[offset] = value & 0xFF
        return self

    def int16(self, offset, value):
        self.b[offset:offset + 2] = struct.pack("<h", value)
        return self

    def int32(self, offset, value):
        self.b[offset:offset + 4] = struct.pack("<i", value)
        return self

    def bytes(self):
        # A pattern byte equal to the separator would cut the part short.
        return bytes(self.b).replace(SEPARATOR, b"\x1e")


def pcb_sys(user_record=2, size=146):
    i = Image(size, 7)
    i.text(0, "-1").text(2, " 0").text(4, " 0").text(6, " 0").text(8, " ").text(9, "-1")
    i.text(11, "Y").text(12, "Y").text(13, "38400").text(18, "14400").int16(23, user_record)
    i.text(25, "JOHN", 15).int16(52, 8 * 60 + 30).int16(54, 0).text(56, "08:30")
    i.int16(63, 60).text(80, " .SP").text(84, "John Q Public", 25).int16(109, 60)
    return i.byte(111, 3).text(125, "1")


def user_record(seed):
    i = Image(400, seed)
    i.text(25, "Springfield", 24).text(61, "217-555-0101", 13).text(74, "217-555-0199", 13)
    i.text(87, "931224").text(98, "N").text(99, "Z").text(101, "931220").byte(107, 20)
    i.int16(108, 42).byte(110, 23).int16(111, 5).int16(113, 7)
    return i.text(123, "Likes pictures", 30).text(185, "951231")


def user_file(records=3, caller=2):
    return b"".join(
        (user_record(n) if n == caller else Image(400, n)).bytes() for n in range(1, records + 1))


def pcboard_dat(line29, line78="0", lines=119):
    text = ""
    for n in range(1, lines + 1):
        text += (line29 if n == 29 else line78 if n == 78 else "value %d" % n) + "\r\n"
    return text.encode("latin-1")


def users_sys(version=1500, size=297, header_record=0):
    i = Image(size, 5)
    i.int16(0, version).int32(2, header_record).byte(39, 0)
    i.text(40, "John Q Public", 26, b"\0").text(66, "Shelbyville", 25, b"\0")
    i.text(104, "217-555-0202", 14).text(118, "217-555-0299", 14).text(134, "07:00 ")
    i.byte(140, 1).text(141, "X").int16(145, 30).int16(147, 99).byte(149, 24)
    i.int16(150, -2).int16(152, 9).text(158, "Votes often", 31, b"\0")
    i.int16(220, 100).int16(222, 0).int32(250, 0x0001F000).int32(254, 0x00028001)
    if size >= 285:
        i.text(258, "1").text(259, "Johnny", 26, b"\0")
    return i


def flow(pcb=None, dat=None, users=None, usys=None, control=b""):
    """PCBOARD.SYS, PCBOARD.DAT, the user file, USERS.SYS and the control part."""
    parts = [pcb or b"", dat or b"", users or b"", usys or b"", control]
    return SEPARATOR.join(parts)


def control(level=0, page=0, bits=0):
    return struct.pack("<bbB", level, page, bits)


PCB = pcb_sys().bytes()
DAT = pcboard_dat("USERS")
USERS = user_file()
USYS = users_sys().bytes()

SEEDS = {
    "pcboard_sys": {
        "typical": flow(PCB, DAT, USERS),
        "next_call_line78": flow(pcb_sys(2, 128).bytes(), pcboard_dat("USERS", "-1"), USERS),
        "dos_path_lower_case": flow(PCB, pcboard_dat("C:\\PCB\\MAIN\\USERS"), USERS,
                                    control=control(bits=4 | 1)),
        "pcbdat_level_up": flow(PCB, DAT, USERS, control=control(level=1, bits=2)),
        "level_below_zero": flow(PCB, DAT, USERS, control=control(level=-21)),
        "users_sys_alone": flow(PCB, None, None, users_sys(1500, 297, 7).bytes()),
        "last_record": flow(pcb_sys(3).bytes(), DAT, user_file(3, 3)),
        "caller_gone": flow(pcb_sys().text(18, "     ").bytes(), DAT, USERS),
    },
    "users_sys": {
        "typical": flow(pcb_sys(2, 144).bytes(), pcboard_dat("USERS", "-1"), USERS, USYS),
        "version_1450": flow(PCB, DAT, USERS, users_sys(1450, 258).bytes()),
        "alias_off": flow(PCB, DAT, USERS, users_sys(1500, 285).text(258, "0").bytes(),
                          control(bits=4)),
        "level_300": flow(PCB, DAT, USERS, users_sys().int16(145, 300).bytes()),
        "users_sys_alone": flow(PCB, None, None, users_sys(1500, 297, 0).bytes()),
        "short_1500": flow(PCB, DAT, USERS, users_sys(1500, 284).bytes()),
    },
    "pcboard_records": {
        "pcboard_sys_format1": b"\x00\x00" + PCB,
        "pcboard_sys_format2": b"\x00\x01" + pcb_sys(2, 128).bytes(),
        "user_record_format1": b"\x01\x00" + user_record(2).bytes(),
        "user_record_format2": b"\x01\x01" + user_record(2).text(87, " 9312 ").bytes(),
        "users_sys_1500": b"\x02\x00" + USYS,
        "users_sys_1450": b"\x02\x00" + users_sys(1450, 258).bytes(),
        "dat_next_call": b"\x03 " + pcboard_dat("C:\\PCB\\MAIN\\USERS", "-1"),
        "dat_short": b"\x03N" + pcboard_dat("USERS", "0", 118),
    },
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for target, seeds in SEEDS.items():
        folder = os.path.join(here, "seeds", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
