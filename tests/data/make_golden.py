#!/usr/bin/env python3
"""Writes the golden data files of the store tests, byte by byte from the file
layout, independently of the program's writer. Run it only to change them on purpose."""

GROUP, NAME_END, TRAILER = b"\x07", b"\x18", b"\x0e"
PART = b"\x05"


def text(s):
    # On disk a line break is CR LF; the store holds CR LF for a break in a note,
    # so a note's break reaches the disk as CR CR LF.
    return s.encode("utf-8").replace(b"\n", b"\r\n")


def record(first="", last="", company="", home="", fax="", pager="", mobile="", work="",
           street="", city="", state="", picture="", zipcode="", country="", email="",
           homepage="", note=""):
    return (text(first) + PART + text(company) + b"\x01"
            + text(last) + b"\x04"
            + text(home) + PART + text(fax) + PART + text(pager) + PART + text(mobile)
            + PART + text(work) + b"\x02"
            + text(street) + b"\x0c"
            + text(city) + b"\x03"
            + text(state) + PART + text(picture) + b"\x11"
            + text(zipcode) + PART + text(country) + b"\x16"
            + text(email) + PART + text(homepage) + b"\x06"
            + text(note) + b"\x13")


PLACEHOLDER = record(first="{ EMPTY }")
DEFAULT_LABELS = ["Company Name:", "First Name:", "Last Name:", "Work:", "Home:", "Fax:",
                  "Pager:", "Mobile:", "Street Address:", "City:", "State:", "Zip Code:",
                  "Country:", "E-Mail Address:", "Homepage:"]


def trailer(scrambled_password, labels, name0, name1):
    out = TRAILER + text(scrambled_password)
    for label in labels + [name0, name1]:
        out += TRAILER + text(label)
    return out


ADA = dict(first="Ada", last="Lovelace", company="Analytical Engines Ltd", home="555-0101",
           fax="555-0102", pager="555-0103", mobile="555-0104", work="555-0105",
           street="12 St James's Square", city="London", state="Middlesex",
           picture="/home/ada/ada.jpg", zipcode="SW1Y 4JH", country="England",
           email="ada@engines.example", homepage="https://engines.example/ada",
           note="Poet of science")
ALAN = dict(first="Alan", last="Turing", company="", home="555-0200")
GRACE = dict(first="Grace", last="Hopper", company="Navy", work="555-0300")
ACME = dict(company="Acme Widgets", work="555-0400")
LINUS = dict(first="Linus", last="Torvalds", homepage="https://kernel.example")
KEN = dict(first="Ken", last="Thompson", city="Murray Hill", state="NJ", zipcode="07974")

files = {
    # What a first start writes: a placeholder in groups 0 and 1, no trailer.
    "starter.dat": PLACEHOLDER + GROUP + PLACEHOLDER,
    # One full entry, group 1 empty, a password ("abc" shifted by 7) and renamed
    # labels and fixed groups.
    "trailer.dat": record(**ADA) + GROUP + PLACEHOLDER
        + trailer("hij", ["Firm:", "Given Name:"] + DEFAULT_LABELS[2:], "Family", "Work"),
    # User groups: one with entries, one empty.
    "usergroups.dat": record(**ALAN) + record(**GRACE) + GROUP + record(**ACME)
        + GROUP + b"Friends" + NAME_END + record(**LINUS) + record(**KEN)
        + GROUP + b"Club" + NAME_END + PLACEHOLDER
        + trailer("", DEFAULT_LABELS, "Personal", "Business"),
    # The same after one load and save: every group's entries in reverse order.
    "usergroups-saved.dat": record(**GRACE) + record(**ALAN) + GROUP + record(**ACME)
        + GROUP + b"Friends" + NAME_END + record(**KEN) + record(**LINUS)
        + GROUP + b"Club" + NAME_END + PLACEHOLDER
        + trailer("", DEFAULT_LABELS, "Personal", "Business"),
    # A note of two lines.
    "note.dat": record(first="Nora", note="Line one\r\nLine two") + GROUP + PLACEHOLDER
        + trailer("", DEFAULT_LABELS, "Personal", "Business"),
}

for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
