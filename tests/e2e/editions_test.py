"""Each of the four built programs holds its own edition's texts and none of the other's:
the bytes of the binaries are searched for every text in which the editions differ."""

import os
import sys

from harness import BUILD

ENGLISH = [
    "                              Velmora",
    "   Initial ring of N points, each point chasing its next neighbour.",
    "   Successive ring shapes through constant and Velmora.",
    "   Each point follows a spiral path. It's rather like N dogs",
    "   hunting each other along proportionally shrinking trajectories.",
    "     -> ENTER  = Choose new parms",
    "     -> SPACE  = Wait On/Off (when On: push key after each image)",
    "     -> F1     = Flag for showing initial ring or not",
    "     -> F2     = Flag for showing rings or chase paths",
    "     -> F3     = Flag for showing final ring or not",
    "     -> F4     = Flag for retracing chase ring or not",
    "     -> Default = 10 ring points, 1000 trace points, shrink 0.95",
    "-> Push a key...",
    "Number of chasing points (3 thru 100, Default=10): ",
    "Number of trace points (100 thru 10000, Default=1000): ",
    "Velmora factor alpha (between 0 and 1, Default=0.95) : ",
]

DUTCH = [
    "                             Velmora Zwierkorf",
    "   Beginkring van N punten. Ieder punt zit zijn opvolger achterna.",
    "   Opeenvolgende kringposities door constante Zwierkorf.",
    "   Elk punt beschrijft zelf een spiraalbaan. Het is alsof",
    "   N honden elkaar achterna zitten in proportioneel krimpende banen.",
    "     -> ENTER  = Nieuwe parameters kiezen",
    "     -> SPATIE = Wachten On/Off (On: druk toets na elk beeld)",
    "     -> F1     = Beginkring wel-of-niet tonen vlag",
    "     -> F2     = Krimpkringen-of-Jaagbanen tonen vlag",
    "     -> F3     = Eindkring wel-of-niet tonen vlag",
    "     -> F4     = Jagende kring volgen-of-niet vlag",
    "     -> Default = 10 beginpunten, 1000 tekenpunten, krimp 0.95",
    "-> Druk een toets...",
    "Kies aantal beginpunten (3 tot 100, Default=10): ",
    "Kies aantal punten (100 tot 10000, Default=1000): ",
    "Kies Zwierkorffactor alfa  (tussen 0 en 1, Default=0.95) : ",
]

# Shared by both editions.
COMMON = ["     -> ESCAPE = END"]

PROGRAMS = {
    "velmora": (ENGLISH, DUTCH),
    "velmora-lenient": (ENGLISH, DUTCH),
    "velmora-nl": (DUTCH, ENGLISH),
    "velmora-lenient-nl": (DUTCH, ENGLISH),
}


def main():
    failures = []
    for name, (own, other) in PROGRAMS.items():
        with open(os.path.join(BUILD, name), "rb") as binary:
            data = binary.read()
        for text in own + COMMON:
            if text.encode("ascii") not in data:
                failures.append(f"{name} lacks {text!r}")
        for text in other:
            if text.encode("ascii") in data:
                failures.append(f"{name} holds the other edition's {text!r}")
    assert not failures, "\n".join(failures)


if __name__ == "__main__":
    main()
    print("1 passed, 0 failed")
