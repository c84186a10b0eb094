"""Each of the four built programs holds its own edition's texts and none of the other's:
the bytes of the binaries are searched for every text in which the editions differ."""

import os

import pytest

from edition_texts import DUTCH, ENGLISH, all_texts
from harness import BUILD, sanitized

# The binaries' texts, not the code that runs: a sanitizer's build has nothing to add.
pytestmark = pytest.mark.skipif(sanitized(), reason="a sanitizer's build")

# The texts in which the editions differ; the ESC line is the same in both.
COMMON = [line for line in ENGLISH["key_lines"] if line in DUTCH["key_lines"]]
OWN_ENGLISH = [text for text in all_texts(ENGLISH) if text not in COMMON]
OWN_DUTCH = [text for text in all_texts(DUTCH) if text not in COMMON]


@pytest.mark.parametrize("name, own, other", [
    ("velmora", OWN_ENGLISH, OWN_DUTCH),
    ("velmora-lenient", OWN_ENGLISH, OWN_DUTCH),
    ("velmora-nl", OWN_DUTCH, OWN_ENGLISH),
    ("velmora-lenient-nl", OWN_DUTCH, OWN_ENGLISH),
])
def test_program_holds_its_own_edition_only(name, own, other):
    with open(os.path.join(BUILD, name), "rb") as binary:
        data = binary.read()
    lacking = [text for text in own + COMMON if text.encode("ascii") not in data]
    foreign = [text for text in other if text.encode("ascii") in data]
    assert not lacking, f"{name} lacks {lacking}"
    assert not foreign, f"{name} holds the other edition's {foreign}"
