#!/ usr / bin / env python3
"""Reads a vCard file with python3-vobject and prints what it understood as JSON:
one object per card, the values as vobject gives them."""

import base64
import json
import sys

import vobject


def types(prop):
    found = []
    for value in prop.params.get("TYPE", []):
        found += [part.strip().lower() for part in value.split(",") if part.strip()]
    return sorted(found)


def photo(card):
    if "photo" not in card.contents:
        return None
    value = card.photo.value
    if isinstance(value, str) and value.startswith("data:"):
        if "," not in value:
#vobject parses as 3.0 and cuts a 4.0 data URI at its comma.
            return "cut:" + value
        value = base64.b64decode(value.split(",", 1)[1])
    return base64.b64encode(value).decode()


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as f:
        text = f.read()
    cards = []
    for card in vobject.readComponents(text):
        n = card.n.value
        adr = card.adr.value if "adr" in card.contents else None
        cards.append({
            "version": card.version.value,
            "fn": card.fn.value,
            "n": [n.family, n.given],
            "org": card.org.value if "org" in card.contents else None,
            "tel": [[t.value, types(t)] for t in card.contents.get("tel", [])],
            "adr": [adr.street, adr.city, adr.region, adr.code, adr.country] if adr else None,
            "email": card.email.value if "email" in card.contents else None,
            "url": card.url.value if "url" in card.contents else None,
            "note": card.note.value if "note" in card.contents else None,
            "categories": card.categories.value if "categories" in card.contents else None,
            "uid": card.uid.value,
            "photo": photo(card),
            "props": sorted("%s:%s" % (name.upper(), ",".join(types(p)) + "=" + str(p.value))
                            for name, props in card.contents.items()
                            for p in props
                            if name.upper() in ("BDAY", "TITLE", "NICKNAME", "EMAIL", "TEL")),
        })
    json.dump(cards, sys.stdout)


main()
