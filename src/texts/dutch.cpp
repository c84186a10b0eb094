#include "texts/message_table.h"

namespace texts {

// Every space counts: the indentation and the prompts' final space are part of the texts.
const MessageTable dutch = {
    .editionName = "Dutch",
    .titleLine = "                             Velmora Zwierkorf",
    .descriptionLines =
        {
            "   Beginkring van N punten. Ieder punt zit zijn opvolger achterna.",
            "   Opeenvolgende kringposities door constante Zwierkorf.",
            "   Elk punt beschrijft zelf een spiraalbaan. Het is alsof",
            "   N honden elkaar achterna zitten in proportioneel krimpende banen.",
        },
    .keyLines =
        {
            "     -> ESCAPE = END",
            "     -> ENTER  = Nieuwe parameters kiezen",
            "     -> SPATIE = Wachten On/Off (On: druk toets na elk beeld)",
            "     -> F1     = Beginkring wel-of-niet tonen vlag",
            "     -> F2     = Krimpkringen-of-Jaagbanen tonen vlag",
            "     -> F3     = Eindkring wel-of-niet tonen vlag",
            "     -> F4     = Jagende kring volgen-of-niet vlag",
        },
    .defaultsLine = "     -> Default = 10 beginpunten, 1000 tekenpunten, krimp 0.95",
    .creditsLine = creditsText,
    .keyPrompt = "-> Druk een toets...",
    .ringPointsPrompt = "Kies aantal beginpunten (3 tot 100, Default=10): ",
    .tracePointsPrompt = "Kies aantal punten (100 tot 10000, Default=1000): ",
    .alphaPrompt = "Kies Zwierkorffactor alfa  (tussen 0 en 1, Default=0.95) : ",
};

}  // namespace texts
