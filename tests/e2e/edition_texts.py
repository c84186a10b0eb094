"""The texts of the two editions as the programs must show them, every space included."""

ENGLISH = {
    "title": "                              Velmora",
    "descriptions": [
        "   Initial ring of N points, each point chasing its next neighbour.",
        "   Successive ring shapes through constant and Velmora.",
        "   Each point follows a spiral path. It's rather like N dogs",
        "   hunting each other along proportionally shrinking trajectories.",
    ],
    "key_lines": [
        "     -> ESCAPE = END",
        "     -> ENTER  = Choose new parms",
        "     -> SPACE  = Wait On/Off (when On: push key after each image)",
        "     -> F1     = Flag for showing initial ring or not",
        "     -> F2     = Flag for showing rings or chase paths",
        "     -> F3     = Flag for showing final ring or not",
        "     -> F4     = Flag for retracing chase ring or not",
    ],
    "defaults": "     -> Default = 10 ring points, 1000 trace points, shrink 0.95",
    "key_prompt": "-> Push a key...",
    "prompts": [
        "Number of chasing points (3 thru 100, Default=10): ",
        "Number of trace points (100 thru 10000, Default=1000): ",
        "Velmora factor alpha (between 0 and 1, Default=0.95) : ",
    ],
}

DUTCH = {
    "title": "                             Velmora Zwierkorf",
    "descriptions": [
        "   Beginkring van N punten. Ieder punt zit zijn opvolger achterna.",
        "   Opeenvolgende kringposities door constante Zwierkorf.",
        "   Elk punt beschrijft zelf een spiraalbaan. Het is alsof",
        "   N honden elkaar achterna zitten in proportioneel krimpende banen.",
    ],
    "key_lines": [
        "     -> ESCAPE = END",
        "     -> ENTER  = Nieuwe parameters kiezen",
        "     -> SPATIE = Wachten On/Off (On: druk toets na elk beeld)",
        "     -> F1     = Beginkring wel-of-niet tonen vlag",
        "     -> F2     = Krimpkringen-of-Jaagbanen tonen vlag",
        "     -> F3     = Eindkring wel-of-niet tonen vlag",
        "     -> F4     = Jagende kring volgen-of-niet vlag",
    ],
    "defaults": "     -> Default = 10 beginpunten, 1000 tekenpunten, krimp 0.95",
    "key_prompt": "-> Druk een toets...",
    "prompts": [
        "Kies aantal beginpunten (3 tot 100, Default=10): ",
        "Kies aantal punten (100 tot 10000, Default=1000): ",
        "Kies Zwierkorffactor alfa  (tussen 0 en 1, Default=0.95) : ",
    ],
}


def all_texts(edition):
    return ([edition["title"]] + edition["descriptions"] + edition["key_lines"]
            + [edition["defaults"], edition["key_prompt"]] + edition["prompts"])
