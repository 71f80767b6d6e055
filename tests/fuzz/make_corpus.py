#!/usr/bin/env python3
"""Writes the stored-state fuzzer's seed corpus into tests/fuzz/corpus/.

Each seed is a small variation on the state a default instance saves: the "VC2!"
magic, a 32-bit little-endian length of the XML text, the single-line XML, a zero
byte. Run it again after changing the seeds; the fuzzer's own discoveries are not
kept here (scripts/fuzz.sh works on a copy).

    python3 tests/fuzz/make_corpus.py
"""

import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'

def parameter_ids():
    """The parameter IDs from the product's one table, and the host meter's ID."""
    header = os.path.join(HERE, "..", "..", "source", "product", "PlovexParameters.h")
    text = open(header, encoding="utf-8").read()
    table = re.search(r"IDS\[count\]\s*=\s*\{(.*?)\};", text, re.S).group(1)
    meter = re.search(r'gainReductionId\s*=\s*"([^"]*)"', text).group(1)
    return re.findall(r'"([^"]*)"', table), meter


# Each engine parameter's default as a save writes it, in parameter index order.
DEFAULT_TEXTS = ["1.0", "1.0", "0.0", "0.0", "1.0", "1.0",
                 "0.5550000071525574", "0.5550000071525574", "0.5", "0.5", "0.0", "1.0"]


def defaults():
    """The defaults in the order a default instance saves them: sorted by ID."""
    ids, meter = parameter_ids()
    return sorted(list(zip(ids, DEFAULT_TEXTS)) + [(meter, "0.0")])


DEFAULTS = defaults()


def xml(params, root="OK"):
    children = "".join(
        f'<PARAM id="{pid}"/>' if value is None else f'<PARAM id="{pid}" value="{value}"/>'
        for pid, value in params)
    return f"{DECLARATION} <{root}>{children}</{root}>"


def envelope(text, length=None, magic=b"VC2!"):
    body = text if isinstance(text, bytes) else text.encode("utf-8")
    if length is None:
        length = len(body)
    return magic + struct.pack("<i", length) + body + b"\0"


def replaced(**changes):
    """The defaults with some values changed; keys use _ for spaces."""
    changes = {k.replace("_", " "): v for k, v in changes.items()}
    return [(pid, changes.get(pid, value)) for pid, value in DEFAULTS]


def seeds():
    default = envelope(xml(DEFAULTS))
    yield "default", default
    yield "changed-values", envelope(xml(replaced(
        Attack="0.25", Auto_Fast="1.0", External_Sidechain="1.0", Input_gain="0.9",
        Link="0.0", Meter_Mode="2.0", Mix="0.3", Output_Gain="0.584226", Power="0.0",
        Ratio="5.0", Release="0.875", Sidechain_Highpass="0.6")))
    yield "extra-entry", envelope(xml(DEFAULTS + [("Future Knob", "3")]))
    yield "non-ascii-entry", envelope(xml(DEFAULTS + [("Fenêtre ✓ 音量", "0.5")]))
    yield "missing-entry", envelope(xml([p for p in DEFAULTS if p[0] != "Attack"]))
    yield "no-value", envelope(xml([(pid, None if pid in ("Mix", "Ratio") else v)
                                    for pid, v in DEFAULTS]))
    yield "reordered", envelope(xml(list(reversed(replaced(Input_gain="0.2", Output_Gain="0.8")))))
    yield "out-of-range", envelope(xml(replaced(
        Attack="7", Mix="-3", Input_gain="1e30", Ratio="2.5", Meter_Mode="-1", Power="9")))
    yield "lower-case-root", envelope(xml(replaced(Mix="0.25"), root="ok"))
    yield "other-root", envelope(xml(replaced(Mix="0.25"), root="STATE"))
    yield "nested", envelope(
        f'{DECLARATION} <OK><PARAM id="Mix" value="0.5"><PARAM id="Attack" value="0.1"/></PARAM>'
        '<!-- note --><OTHER id="Ratio" value="3"/><PARAM value="0.2"/>'
        '<PARAM id="Release" value="0.7" extra="&amp;&lt;&#x41;"/>text</OK>')
    yield "truncated", default[:len(default) // 2]
    yield "wrong-magic", envelope(xml(DEFAULTS), magic=b"VC1!")
    yield "huge-length", envelope(xml(replaced(Mix="0.25")), length=0x7FFFFFFF)
    yield "negative-length", envelope(xml(replaced(Mix="0.25")), length=-20)
    yield "eight-bytes", default[:8]
    yield "non-xml", envelope("this is not XML { \"Mix\": 0.25 }")
    yield "bare-xml", xml(replaced(Mix="0.25")).encode("utf-8")
    # Regression: a lead byte (E2) with its continuation bytes missing at the end of
    # the text made JUCE's XML parser read past its buffer; now refused unparsed.
    yield "malformed-utf8", envelope(b"<P>\xe2")
    # Regression: an attribute given twice was restored from its first occurrence
    # and saved from its last, so the next save no longer described the live state.
    yield "repeated-value", envelope(
        f'{DECLARATION} <OK><PARAM id="Mix" value="0.25" value="0.75"/></OK>')
    yield "repeated-id", envelope(xml(replaced(Mix="0.25")).replace(
        '<PARAM id="Attack"', '<PARAM id="Input gain" id="Attack"'))
    # Regression: a processing instruction followed by text inside an element made
    # JUCE's XML parser loop forever; now refused unparsed.
    yield "instruction-then-text", envelope(
        f'{DECLARATION} <OK><PARAM id="Mix" value="0.25"/><?x?>y</OK>')
    yield "declaration-then-text", envelope('<OK><PARAM id="Mix" value="0.25"/><?xml version="1.0"?>y</OK>')
    # Regression: a hexadecimal character reference cut off at the end of the text
    # made JUCE's XML parser read past its buffer; now refused unparsed.
    yield "hex-reference-at-end", envelope(f'{DECLARATION} <OK><PARAM id="Mix" value="0.25"/>&#x')
    # Regression: an overlong UTF-8 form in an unknown element's name changed from
    # one save to the next; now refused unparsed.
    yield "overlong-utf8-name", envelope(
        f'{DECLARATION} <OK><PARAM id="Mix" value="0.25"/><P'.encode("utf-8") + b"\xc1\xadA/></OK>")
    # Regression: an exponent of ten or more digits overflowed JUCE's number reader
    # (undefined behaviour); now read as an exponent of 999.
    yield "huge-exponent", envelope(xml(replaced(Mix="1e3080000000", Attack="5e-40000000000")))
    # Regression: a value of "nan" gave its parameter a NaN value that reached the
    # engine; the parameter now keeps its value, as for a missing entry.
    yield "nan-value", envelope(xml(replaced(Input_gain="nan", Ratio="NaN", Mix="-nan")))
    # The other settings slot: whole, and with damaged entries.
    slot = "".join(f'<PARAM id="{pid}" value="{value}"/>' for pid, value in replaced(Mix="0.25", Ratio="5.0"))
    yield "compare-slot", envelope(xml(DEFAULTS).replace(
        "</OK>", f'<COMPARE active="B"><SLOT name="A">{slot}</SLOT></COMPARE></OK>'))
    yield "compare-damaged", envelope(xml(DEFAULTS).replace(
        "</OK>", '<COMPARE active="X"><SLOT name="B"><PARAM id="Mix" value="nan"/><PARAM id="Attack"/>'
                 '<PARAM id="Ratio" value="1e999"/></SLOT><SLOT name="B"/></COMPARE><COMPARE/></OK>'))
    yield "malformed-utf8-in-state", envelope(xml(replaced(Mix="0.25")).encode("utf-8")[:-5] + b"\xf0\x9f")


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name in os.listdir(CORPUS):
        os.remove(os.path.join(CORPUS, name))
    for name, data in seeds():
        with open(os.path.join(CORPUS, name + ".state"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
