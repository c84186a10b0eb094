// The two editions' texts: their fit on the row where each is printed, their indentation and
// characters, the spacing that lines them up, and the figures they name.
#include "texts/message_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "chase/parameters.h"

namespace {

// The 18 texts of a table in the order of the role list below.
std::vector<std::string_view> textsByRole(const texts::MessageTable& table) {
    std::vector<std::string_view> texts = {table.titleLine};
    texts.insert(texts.end(), std::begin(table.descriptionLines), std::end(table.descriptionLines));
    texts.insert(texts.end(), std::begin(table.keyLines), std::end(table.keyLines));
    texts.insert(texts.end(), {table.defaultsLine, table.creditsLine, table.keyPrompt,
                               table.ringPointsPrompt, table.tracePointsPrompt, table.alphaPrompt});
    return texts;
}

struct Role {
    const char* name;
    int column;                                    // where the text is printed
    int englishLeadingSpaces, dutchLeadingSpaces;  // its indentation; -1 where it is free
};

// clang-format off
const Role roles[] = {
    {"title line",              1, 30, 29},  // the titles begin at columns 31 and 30
    {"description line 1",      1,  3,  3},
    {"description line 2",      1,  3,  3},
    {"description line 3",      1,  3,  3},
    {"description line 4",      1,  3,  3},
    {"ESC line",                1,  5,  5},
    {"ENTER line",              1,  5,  5},
    {"SPACE line",              1,  5,  5},
    {"F1 line",                 1,  5,  5},
    {"F2 line",                 1,  5,  5},
    {"F3 line",                 1,  5,  5},
    {"F4 line",                 1,  5,  5},
    {"default-parameters line", 1,  5,  5},
    {"credits line",           27, -1, -1},
    {"key prompt",             28,  0,  0},
    {"ring-points prompt",      1,  0,  0},
    {"trace-points prompt",     1,  0,  0},
    {"alpha prompt",            1,  0,  0},
};
// clang-format on

int leadingSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? int(text.size()) : int(first);
}

}  // namespace

// Each text stands on the row where it is printed, indented as its role wants, in printable
// characters only.
TEST(MessageTable, EveryTextOfBothEditionsFitsItsRow) {
    const struct {
        const char* name;
        const texts::MessageTable& table;
        bool english;
    } editions[] = {{"English", texts::english, true}, {"Dutch", texts::dutch, false}};
    for (const auto& edition : editions) {
        const std::vector<std::string_view> texts = textsByRole(edition.table);
        ASSERT_EQ(texts.size(), std::size(roles));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const Role& role = roles[i];
            const std::string_view text = texts[i];
            SCOPED_TRACE(std::string(edition.name) + " " + role.name + ": \"" + std::string(text) +
                         "\"");
            const int leading =
                edition.english ? role.englishLeadingSpaces : role.dutchLeadingSpaces;
            if (leading >= 0) {
                EXPECT_EQ(leadingSpaces(text), leading);
            }
            EXPECT_GT(int(text.size()), leadingSpaces(text)) << "no text after the indentation";
            for (const char c : text)
                EXPECT_TRUE(c >= 32 && c <= 126) << "character code " << int(c);
            EXPECT_LE(role.column + int(text.size()) - 1, 80) << "runs past column 80";
        }
    }
}

TEST(MessageTable, PaddingThatIsEasyToLose) {
    for (const texts::MessageTable* table : {&texts::english, &texts::dutch}) {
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
    EXPECT_NE(texts::dutch.alphaPrompt.find("alfa  ("), std::string_view::npos);
}

TEST(MessageTable, CreditsAndTheEscLineAreTheSameInBothEditions) {
    EXPECT_EQ(texts::english.creditsLine, texts::dutch.creditsLine);
    EXPECT_EQ(texts::english.keyLines[0], texts::dutch.keyLines[0]);
}

std::string figure(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// The figure stands in the text as a number of its own, after the given offset.
std::size_t findFigure(std::string_view text, float value, std::size_t from) {
    const std::string wanted = figure(value);
    for (std::size_t at = text.find(wanted, from); at != std::string_view::npos;
         at = text.find(wanted, at + 1)) {
        const std::size_t end = at + wanted.size();
        const bool digitBefore = at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]));
        const bool digitAfter =
            end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]));
        if (!digitBefore && !digitAfter) return at;
    }
    return std::string_view::npos;
}

// The intro's defaults line and the prompts name the defaults and ranges the program uses.
TEST(MessageTable, TheDefaultsLineAndThePromptsNameTheParameterRules) {
    const chase::ParameterRule* rules[] = {&chase::ringPointsRule, &chase::tracePointsRule,
                                           &chase::alphaRule};
    for (const texts::MessageTable* table : {&texts::english, &texts::dutch}) {
        std::size_t at = 0;
        for (const chase::ParameterRule* rule : rules) {
            at = findFigure(table->defaultsLine, rule->defaultValue, at);
            ASSERT_NE(at, std::string_view::npos)
                << figure(rule->defaultValue) << " in " << table->defaultsLine;
        }
        const std::string_view prompts[] = {table->ringPointsPrompt, table->tracePointsPrompt,
                                            table->alphaPrompt};
        for (int i = 0; i < 3; ++i) {
            const std::size_t low = findFigure(prompts[i], rules[i]->lowest, 0);
            const std::size_t high = findFigure(prompts[i], rules[i]->highest, low);
            const std::size_t fallback =
                prompts[i].find("Default=" + figure(rules[i]->defaultValue));
            EXPECT_NE(low, std::string_view::npos) << prompts[i];
            EXPECT_NE(high, std::string_view::npos) << prompts[i];
            EXPECT_NE(fallback, std::string_view::npos) << prompts[i];
        }
    }
}
