#!/usr/bin/env python3
"""Builds assets/data/cie10_common.json, the ICD-10 (CIE-10) catalogue the app searches.

The codes a Peruvian primary-care or small specialist practice records most come first, so that
the six results of a short query are the useful ones; the rest of the classification follows in
code order. Every code and description is taken from the source as it is: a listed code that the
source lacks stops the script.

    python3 scripts/generate_cie10_common.py [SOURCE] [OUTPUT]

SOURCE defaults to ../shared/data/cie10-es.json beside the repository, OUTPUT to
assets/data/cie10_common.json. Python 3 standard library only.
"""

import json
import os
import sys

# Most used first, grouped by kind of consultation; within a group the commonest first.
COMMON = [
    # Acute respiratory infections and other respiratory complaints
    "J00", "J02.9", "J03.9", "J06.9", "J01.9", "J04.0", "J20.9", "J18.9", "J21.9", "J11.1",
    "J30.4", "J31.0", "J32.9", "J35.0", "J40", "J45.9", "J44.9", "R05", "R06.0",
    # Infectious and parasitic
    "A09.9", "A09.0", "A08.4", "A06.9", "A07.1", "B82.9", "B77.9", "B79", "B80",
    "A90", "A91", "A15.0", "B34.9", "B01.9", "B02.9", "B00.1", "B07", "B86", "B85.0",
    "B35.0", "B35.1", "B35.3", "B35.4", "B36.0", "B37.0", "B37.3", "A59.0",
    # Digestive
    "K29.7", "K29.5", "K29.1", "K21.9", "K21.0", "K30", "K27.9", "K58.9", "K58.0", "K59.0",
    "K52.9", "K80.2", "K81.1", "K76.0", "K40.9", "K35.9", "I84.9", "R10.4", "R11",
    # Urinary and gynaecological
    "N39.0", "N30.0", "N30.9", "N10", "N20.0", "N40", "N76.0", "N76.1", "N72", "N73.9",
    "N94.6", "N92.0", "N91.2", "N95.1", "N83.2", "N64.4",
    # Pregnancy, contraception and check-ups
    "Z34.0", "Z34.8", "Z34.9", "Z35.9", "Z32.1", "Z32.0", "Z39.2", "O20.0", "O21.0", "O23.4",
    "Z30.0", "Z30.4", "Z00.0", "Z00.1", "Z01.4", "Z12.4", "Z02.1", "Z02.7", "Z71.3", "Z76.0",
    # Cardiovascular and metabolic
    "I10", "I20.9", "I25.9", "I50.9", "I83.9", "E11.9", "E11.2", "E11.4", "E11.5",
    "E11.6", "E10.9", "E14.9", "R73.0", "R73.9", "E78.0", "E78.1", "E78.2", "E78.5", "E66.9",
    "E66.0", "E03.9", "E05.9", "E04.9", "E55.9", "E46", "E44.1", "M10.9",
    "D50.9", "D50.0", "D64.9",
    # Musculoskeletal and injuries
    "M54.5", "M54.4", "M54.2", "M54.9", "M79.1", "M25.5", "M17.9", "M19.9", "M15.9", "M06.9",
    "M75.1", "M77.1", "G56.0", "M81.9", "S93.4", "T14.0", "T14.1",
    # Neurological and mental health
    "R51", "G44.2", "G43.9", "G43.0", "R42", "H81.1", "G47.0", "F51.0", "F41.1", "F41.9",
    "F41.2", "F41.0", "F32.9", "F32.0", "F32.1", "F43.2", "G40.9", "R55",
    # Skin
    "L30.9", "L20.9", "L21.9", "L22", "L23.9", "L24.9", "L25.9", "L29.9", "L50.9", "L01.0",
    "L02.9", "L03.9", "L70.0", "L40.9", "L60.0", "L81.1", "T78.4",
    # Eye and ear
    "H10.9", "H10.3", "H10.1", "H00.0", "H66.9", "H65.9", "H60.9", "H61.2", "H92.0",
    # General symptoms
    "R50.9", "R53", "R52.9", "R63.4", "R21", "R07.4", "R00.2",
]


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    source = argv[1] if len(argv) > 1 else os.path.join(root, "..", "shared", "data", "cie10-es.json")
    output = argv[2] if len(argv) > 2 else os.path.join(root, "assets", "data", "cie10_common.json")

    if not os.path.isfile(source):
        sys.exit(f"source not found: {source} (give its path as the first argument)")
    with open(source, encoding="utf-8") as f:
        entries = json.load(f)
    descriptions = {}
    for e in entries:
        code, desc = e["code"].strip(), e["desc"].strip()
        if code and code not in descriptions:
            descriptions[code] = desc

    seen = set()
    missing = []
    for code in COMMON:
        if code in seen:
            sys.exit("listed twice: " + code)
        seen.add(code)
        if code not in descriptions:
            missing.append(code)
    if missing:
        sys.exit("not in the source: " + ", ".join(missing))

    catalogue = [(code, descriptions[code]) for code in COMMON]
    catalogue += [(code, desc) for code, desc in descriptions.items() if code not in seen]

    # One entry a line: readable diffs when the list changes.
    lines = [json.dumps({"code": c, "desc": d}, ensure_ascii=False) for c, d in catalogue]
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write("[\n" + ",\n".join(lines) + "\n]\n")
    print(f"{output}: {len(COMMON)} common codes first, {len(catalogue)} in all")


if __name__ == "__main__":
    main(sys.argv)
