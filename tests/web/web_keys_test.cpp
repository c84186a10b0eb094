// The browser's keydown events as PC key strings: the same strings as the SDL window gives, and
// which of them the page keeps from the browser: those whose browser action would hurt it.
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/key_strings.h"

namespace {

using web_keys::altGraphHeld;
using web_keys::altHeld;
using web_keys::ctrlHeld;
using web_keys::metaHeld;

struct KeyCase {
    const char* key;
    const char* code;
    int modifiers;
    std::string keyString;
    bool counts;
    bool kept;
};

// clang-format off
const KeyCase keyCases[] = {
    // What the browser would do with these hurts the program: they stay the page's.
    {"Escape",     "Escape",      0,            std::string(keys::escape),    true,  true},
    {"Enter",      "NumpadEnter", 0,            std::string(keys::enter),     true,  true},
    {"Backspace",  "Backspace",   0,            std::string(keys::backspace), true,  true},
    {"Tab",        "Tab",         0,            std::string(keys::tab),       true,  true},
    {" ",          "Space",       0,            std::string(keys::space),     true,  true},
    {"F1",         "F1",          0,            std::string(keys::f1),        true,  true},
    {"F4",         "F4",          0,            std::string(keys::f4),        true,  true},
    {"F10",        "F10",         0,            std::string(keys::f10),       true,  true},
    {"ArrowUp",    "ArrowUp",     0,            std::string(keys::up),        true,  true},
    {"ArrowLeft",  "Numpad4",     0,            std::string(keys::left),      true,  true},
    {"a",          "KeyA",        0,            "a",                          true,  true},
    {"Q",          "KeyQ",        0,            "Q",                          true,  true},
    {"1",          "Digit1",      0,            "1",                          true,  true},
    {"~",          "Backquote",   0,            "~",                          true,  true},
    {"/",          "Slash",       0,            "/",                          true,  true},   // a search of the page
    {"@",          "KeyQ",        altGraphHeld | ctrlHeld | altHeld, "@",     true,  true},   // AltGr types, as Ctrl+Alt on some systems
    {"é",          "Digit2",      0,            "",                           true,  true},
    {"Dead",       "BracketLeft", 0,            "",                           true,  true},
    // The browser's own keys: the program sees them, the browser acts on them.
    {"F5",         "F5",          0,            std::string(keys::f5),        true,  false},  // reload
    {"F6",         "F6",          0,            std::string(keys::f6),        true,  false},  // address bar
    {"F11",        "F11",         0,            std::string(keys::f11),       true,  false},  // full screen
    {"F12",        "F12",         0,            std::string(keys::f12),       true,  false},  // developer tools
    {"PageDown",   "PageDown",    0,            std::string(keys::pageDown),  true,  false},
    {"Delete",     "Delete",      0,            std::string(keys::del),       true,  false},
    {"PageDown",   "PageDown",    ctrlHeld,     std::string(keys::pageDown),  true,  false},  // next tab
    {"Tab",        "Tab",         ctrlHeld,     std::string(keys::tab),       true,  false},
    {"ArrowLeft",  "ArrowLeft",   altHeld,      std::string(keys::left),      true,  false},  // back
    {"Home",       "Home",        altHeld,      std::string(keys::home),      true,  false},  // home page
    {"a",          "KeyQ",        ctrlHeld,     keys::ctrlLetter('a'),        true,  false},  // AZERTY: the layout's letter
    {"l",          "KeyL",        ctrlHeld,     keys::ctrlLetter('l'),        true,  false},  // address bar
    {"t",          "KeyT",        ctrlHeld,     keys::ctrlLetter('t'),        true,  false},  // new tab
    {"x",          "KeyX",        altHeld,      keys::altLetter('x'),         true,  false},
    {"å",          "KeyA",        altHeld,      keys::altLetter('a'),         true,  false},  // a layout's Alt character: the key's place
    {"Shift",      "ShiftLeft",   0,            "",                           true,  false},
    {"Control",    "ControlLeft", ctrlHeld,     "",                           true,  false},
    {"Alt",        "AltLeft",     altHeld,      "",                           true,  false},
    {"CapsLock",   "CapsLock",    0,            "",                           true,  false},
    {"+",          "Equal",       ctrlHeld,     "",                           true,  false},  // zoom
    {"c",          "KeyC",        metaHeld,     "",                           true,  false},
    {"AudioVolumeUp", "AudioVolumeUp", 0,       "",                           true,  false},
};
// clang-format on

TEST(WebKeys, GiveTheKeyStringsOfThePC) {
    for (const KeyCase& c : keyCases) {
        const web_keys::KeyDown down = web_keys::translateKeyDown(c.key, c.code, c.modifiers);
        SCOPED_TRACE(std::string(c.key) + " " + c.code);
        EXPECT_EQ(down.keyString, c.keyString);
        EXPECT_EQ(down.counts, c.counts);
        EXPECT_EQ(down.keptFromBrowser, c.kept);
        EXPECT_FALSE(down.isBreak);
        EXPECT_FALSE(down.togglesFullScreen);
    }
}

TEST(WebKeys, CtrlBreakAndAltEnterAreTheMachinesOwn) {
    for (const char* key : {"Pause", "Cancel"}) {
        const web_keys::KeyDown down = web_keys::translateKeyDown(key, "Pause", ctrlHeld);
        EXPECT_TRUE(down.isBreak) << key;
        EXPECT_FALSE(down.counts) << key;
        EXPECT_TRUE(down.keptFromBrowser) << key;
    }
    const web_keys::KeyDown pause = web_keys::translateKeyDown("Pause", "Pause", 0);
    EXPECT_FALSE(pause.isBreak);
    EXPECT_TRUE(pause.counts);

    const web_keys::KeyDown altEnter = web_keys::translateKeyDown("Enter", "Enter", altHeld);
    EXPECT_TRUE(altEnter.togglesFullScreen);
    EXPECT_FALSE(altEnter.counts);
    EXPECT_TRUE(altEnter.keptFromBrowser);
}

}  // namespace
