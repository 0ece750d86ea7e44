#!/usr/bin/env python3
"""Writes a vCard 3.0 file with python3-vobject, as another program would."""

import sys

import vobject

card = vobject.vCard()
card.add("n").value = vobject.vcard.Name(family="Curie", given="Marie")
card.add("fn").value = "Marie Curie"
card.add("org").value = ["Sorbonne", "Physics"]
for number, kind in (("+33 1 0000 0001", "WORK"), ("+33 1 0000 0002", "HOME"),
                     ("+33 6 0000 0003", "CELL"), ("+33 1 0000 0004", "FAX")):
    tel = card.add("tel")
    tel.value = number
    tel.type_param = kind
card.add("adr").value = vobject.vcard.Address(street="36 quai de Béthune", city="Paris",
                                              code="75004", country="France")
card.add("email").value = "marie@example.fr"
card.add("url").value = "https://example.fr/curie"
card.add("note").value = "Nobel prizes: 1903, 1911;\nphysics and chemistry"
card.add("categories").value = ["Science"]
card.add("title").value = "Professor"
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    f.write(card.serialize())
