#include "texts/message_table.h"

namespace texts {

// Every space counts: the indentation and the prompts' final space are part of the texts.
const MessageTable english = {
    .editionName = "English",
    .titleLine = "                              Velmora",
    .descriptionLines =
        {
            "   Initial ring of N points, each point chasing its next neighbour.",
            "   Successive ring shapes through constant and Velmora.",
            "   Each point follows a spiral path. It's rather like N dogs",
            "   hunting each other along proportionally shrinking trajectories.",
        },
    .keyLines =
        {
            "     -> ESCAPE = END",
            "     -> ENTER  = Choose new parms",
            "     -> SPACE  = Wait On/Off (when On: push key after each image)",
            "     -> F1     = Flag for showing initial ring or not",
            "     -> F2     = Flag for showing rings or chase paths",
            "     -> F3     = Flag for showing final ring or not",
            "     -> F4     = Flag for retracing chase ring or not",
        },
    .defaultsLine = "     -> Default = 10 ring points, 1000 trace points, shrink 0.95",
    .creditsLine = creditsText,
    .keyPrompt = "-> Push a key...",
    .ringPointsPrompt = "Number of chasing points (3 thru 100, Default=10): ",
    .tracePointsPrompt = "Number of trace points (100 thru 10000, Default=1000): ",
    .alphaPrompt = "Velmora factor alpha (between 0 and 1, Default=0.95) : ",
};

}  // namespace texts
