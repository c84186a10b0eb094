// The two editions' texts: their lengths and indentation, their characters, and their fit on
// the row where each is printed.
#include "texts/message_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The 18 texts of a table in the order of the role list below.
std::vector<std::string_view> textsByRole(const MessageTable& table) {
    std::vector<std::string_view> texts = {table.titleLine};
    texts.insert(texts.end(), std::begin(table.descriptionLines), std::end(table.descriptionLines));
    texts.insert(texts.end(), std::begin(table.keyLines), std::end(table.keyLines));
    texts.insert(texts.end(), {table.defaultsLine, table.creditsLine, table.keyPrompt,
                               table.ringPointsPrompt, table.tracePointsPrompt, table.alphaPrompt});
    return texts;
}

struct Role {
    const char* name;
    int column;  // where the text is printed
    int englishLength, englishLeadingSpaces;
    int dutchLength, dutchLeadingSpaces;
};

// Length and leading spaces of each edition's text; -1 where the edition leaves them free.
const Role roles[] = {
    {"title line", 1, 37, 30, 46, 29},
    {"description line 1", 1, 67, 3, 66, 3},
    {"description line 2", 1, 55, 3, 56, 3},
    {"description line 3", 1, 60, 3, 57, 3},
    {"description line 4", 1, 66, 3, 68, 3},
    {"ESC line", 1, 20, 5, 20, 5},
    {"ENTER line", 1, 33, 5, 41, 5},
    {"SPACE line", 1, 65, 5, 61, 5},
    {"F1 line", 1, 53, 5, 50, 5},
    {"F2 line", 1, 54, 5, 53, 5},
    {"F3 line", 1, 51, 5, 49, 5},
    {"F4 line", 1, 53, 5, 50, 5},
    {"default-parameters line", 1, 64, 5, 62, 5},
    {"credits line", 27, -1, -1, -1, -1},
    {"key prompt", 28, 16, 0, 20, 0},
    {"ring-points prompt", 1, 51, 0, 49, 0},
    {"trace-points prompt", 1, 55, 0, 50, 0},
    {"alpha prompt", 1, 55, 0, 59, 0},
};

int leadingSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? int(text.size()) : int(first);
}

}  // namespace

TEST(MessageTable, EveryTextOfBothEditionsAsTheTablesStateIt) {
    const struct {
        const char* name;
        const MessageTable& table;
        bool english;
    } editions[] = {{"English", englishMessages, true}, {"Dutch", dutchMessages, false}};
    for (const auto& edition : editions) {
        const std::vector<std::string_view> texts = textsByRole(edition.table);
        ASSERT_EQ(texts.size(), std::size(roles));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Role& role = roles[i];
            const std::string_view text = texts[i];
            SCOPED_TRACE(std::string(edition.name) + " " + role.name + ": \"" + std::string(text) +
                         "\"");
            const int length = edition.english ? role.englishLength : role.dutchLength;
            const int leading =
                edition.english ? role.englishLeadingSpaces : role.dutchLeadingSpaces;
            if (length >= 0) {
                EXPECT_EQ(int(text.size()), length);
            }
            if (leading >= 0) {
                EXPECT_EQ(leadingSpaces(text), leading);
            }
            EXPECT_FALSE(text.empty());
            for (const char c : text)
                EXPECT_TRUE(c >= 32 && c <= 126) << "character code " << int(c);
            EXPECT_LE(role.column + int(text.size()) - 1, 80) << "runs past column 80";
        }
    }
}

TEST(MessageTable, PaddingThatIsEasyToLose) {
    for (const MessageTable* table : {&englishMessages, &dutchMessages}) {
        SCOPED_TRACE(table->titleLine);
        // The key names are padded so that every "=" stands in the same column.
        for (const std::string_view line : table->keyLines)
            EXPECT_EQ(line.find('='), 15u) << line;
        EXPECT_EQ(table->defaultsLine.substr(0, 17), "     -> Default =");
        // The answer follows one space after each prompt's colon.
        EXPECT_TRUE(table->ringPointsPrompt.ends_with("): "));
        EXPECT_TRUE(table->tracePointsPrompt.ends_with("): "));
        EXPECT_TRUE(table->alphaPrompt.ends_with(") : "));
    }
    EXPECT_NE(dutchMessages.alphaPrompt.find("alfa  ("), std::string_view::npos);
}

TEST(MessageTable, CreditsAndTheEscLineAreTheSameInBothEditions) {
    EXPECT_EQ(englishMessages.creditsLine, dutchMessages.creditsLine);
    EXPECT_EQ(englishMessages.keyLines[0], dutchMessages.keyLines[0]);
}

TEST(MessageTable, ProgramHoldsItsOwnEdition) {
#if defined(VELMORA_PROFILE_strict)
    EXPECT_EQ(&messages(), &englishMessages);
#else
    EXPECT_EQ(&messages(), &dutchMessages);
#endif
}
