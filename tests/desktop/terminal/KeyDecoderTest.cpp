/*
 * Feeds KeyDecoder the bytes that terminals send and compares the key presses it produces. Feed
 * appends each press it can settle and keeps an unfinished sequence for the next call; Flush
 * settles what is left, which is how a lone Escape is told from the start of a sequence. Presses
 * are compared as short strings, so a failure shows the key number and modifiers. The last test
 * passes decoded presses on to the key maps of the card and chess tables.
 */
#include "desktop/terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doudizhu/table/DoudizhuTable.h"
#include "platform/Key.h"
#include "tablekit/TableKey.h"
#include "xiangqi/table/XiangqiTable.h"

namespace SorrelDesktop::Desktop {
namespace {

using Platform::KeyPress;

// Gives the key number and then the modifiers in a fixed order, so Alt with "[" reads "91 alt".
// The text of the press is left out; the tests that care about it compare it themselves.
std::string Describe(const KeyPress& press) {
    return std::to_string(press.key) + (press.control ? " ctrl" : "") +
           (press.shift ? " shift" : "") + (press.alt ? " alt" : "");
}

// Decodes one complete input with a fresh decoder. Without the Flush, a lone "\x1b" would stay
// pending and give no press.
std::vector<std::string> Decode(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<KeyPress> presses;
    decoder.Feed(bytes, presses);
    decoder.Flush(presses);
    std::vector<std::string> described;
    for (const KeyPress& press : presses) {
        described.push_back(Describe(press));
    }
    return described;
}

// Builds the expected description from a key name, which has to be one that Platform::KeyFromName
// knows, because the result is dereferenced directly.
std::string Key(const char* name, bool control = false, bool shift = false, bool alt = false) {
    return Describe(KeyPress{*Platform::KeyFromName(name), control, shift, alt, {}});
}

struct Sequence {
    const char* Bytes;
    std::string Press;
};

TEST(KeyDecoderTest, EscapeSequencesOfTheCommonTerminalsGiveTheirKeys) {
    // The xterm modifier parameter is one plus the sum of Shift 1, Alt 2 and Ctrl 4. So "1;5A" is
    // Up with Ctrl, since 5 is 1 + 4, while 2 gives Shift and 3 gives Alt.
    const std::vector<Sequence> sequences = {
        // xterm, VTE, konsole, tmux: normal and application cursor keys.
        {"\x1b[A", Key("Up")},
        {"\x1b[B", Key("Down")},
        {"\x1b[C", Key("Right")},
        {"\x1b[D", Key("Left")},
        {"\x1bOA", Key("Up")},
        {"\x1bOD", Key("Left")},
        {"\x1b[H", Key("Home")},
        {"\x1b[F", Key("End")},
        {"\x1bOH", Key("Home")},
        {"\x1bOF", Key("End")},
        {"\x1b[1~", Key("Home")},
        {"\x1b[4~", Key("End")},
        {"\x1b[7~", Key("Home")},
        {"\x1b[8~", Key("End")},
        {"\x1b[5~", Key("PageUp")},
        {"\x1b[6~", Key("PageDown")},
        {"\x1b[2~", Key("Insert")},
        {"\x1b[3~", Key("Delete")},
        {"\x1bOP", Key("F1")},
        {"\x1bOQ", Key("F2")},
        {"\x1bOR", Key("F3")},
        {"\x1bOS", Key("F4")},
        {"\x1b[11~", Key("F1")},
        {"\x1b[15~", Key("F5")},
        {"\x1b[17~", Key("F6")},
        {"\x1b[21~", Key("F10")},
        {"\x1b[24~", Key("F12")},
        {"\x1b[29~", Key("Application")},
        {"\x1bOM", Key("Keypad Enter")},
        {"\x1bOq", Key("Keypad 1")},
        {"\x1bOs", Key("Keypad 3")},
        // The Linux console's F1 to F5.
        {"\x1b[[A", Key("F1")},
        {"\x1b[[E", Key("F5")},
        // Modifiers: xterm's parameter, rxvt's forms, and Shift+F10 as F20.
        {"\x1b[1;5A", Key("Up", true)},
        {"\x1b[1;2B", Key("Down", false, true)},
        {"\x1b[1;3C", Key("Right", false, false, true)},
        {"\x1b[1;2P", Key("F1", false, true)},
        {"\x1b[21;2~", Key("F10", false, true)},
        {"\x1b[34~", Key("F10", false, true)},
        {"\x1b[5;5~", Key("PageUp", true)},
        {"\x1bOa", Key("Up", true)},
        {"\x1b[a", Key("Up", false, true)},
        {"\x1b[21$", Key("F10", false, true)},
        {"\x1b[11^", Key("F1", true)},
        {"\x1b[Z", Key("Tab", false, true)},
        // Enter with Ctrl, where the terminal tells it apart.
        {"\x1b[13;5u", Key("Return", true)},
        {"\x1b[27;5;13~", Key("Return", true)},
        {"\n", Key("Return", true)},
    };
    for (const Sequence& sequence : sequences) {
        // Requires exactly one press, so leftover characters of a sequence fail too. The message
        // skips the first byte, as printing the Escape would make the terminal showing the results
        // act on the sequence.
        EXPECT_EQ(Decode(sequence.Bytes), std::vector<std::string>{sequence.Press})
            << "bytes: " << sequence.Bytes + 1;
    }
}

TEST(KeyDecoderTest, SingleBytesAreKeysControlCharactersAndAltIsALeadingEscape) {
    // A control byte is its letter minus 0x40, so 0x10 is Ctrl+P; 0x08, 0x09 and 0x0D are taken as
    // Backspace, Tab and Return instead. Where a hex digit follows the Escape, the literal is
    // split, because "\x1b1" would be read as one longer escape.
    const std::vector<Sequence> bytes = {
        {"\r", Key("Return")},
        {"\x7f", Key("Backspace")},
        {"\x08", Key("Backspace")},
        {"\t", Key("Tab")},
        {" ", Key("Space")},
        {"h", Key("H")},
        {"H", Key("H", false, true)},
        {"1", Key("1")},
        {"\x10", Key("P", true)},
        {"\x1b", Key("Escape")},
        {"\x1b"
         "1",
         Key("1", false, false, true)},
        {"\x1b"
         "d",
         Key("D", false, false, true)},
        {"\x1b\r", Key("Return", false, false, true)},
        {"\x1b\x1b", Key("Escape", false, false, true)},
        {"\x1b\x1b[A", Key("Up", false, false, true)},
    };
    for (const Sequence& sequence : bytes) {
        // Prints the first byte as a number, since many of these are control characters.
        EXPECT_EQ(Decode(sequence.Bytes), std::vector<std::string>{sequence.Press})
            << "bytes: " << static_cast<int>(sequence.Bytes[0]);
    }
}

TEST(KeyDecoderTest, AnEscapeWaitsForTheRestOfItsSequenceAcrossReads) {
    KeyDecoder decoder;
    std::vector<KeyPress> presses;
    // A single Escape may be the key itself or the start of a sequence, so no press may come out
    // yet.
    decoder.Feed("\x1b", presses);
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed("[1;", presses);
    EXPECT_TRUE(presses.empty());
    // Completes "ESC [ 1 ; 5 A", which is Ctrl+Up; the "h" behind it is a key of its own.
    decoder.Feed("5Ah", presses);
    EXPECT_FALSE(decoder.Pending());
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(Describe(presses[0]), Key("Up", true));
    EXPECT_EQ(Describe(presses[1]), Key("H"));

    // Cut short by a pause, "ESC [" was Alt with "[", and what follows is typed.
    presses.clear();
    decoder.Feed("\x1b[", presses);
    decoder.Flush(presses);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(Describe(presses[0]), Describe(KeyPress{'[', false, false, true, {}}));
    EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, UnknownSequencesTextAndNoiseGiveNoKeysAndDoNotSpillOver) {
    // An unknown sequence, a mouse report form and a stray byte are no key;
    // an input method's Chinese is text of no key; none leaks characters
    // that would be keys.
    EXPECT_EQ(Decode("\x1b[99~"), std::vector<std::string>{});
    EXPECT_EQ(Decode("\x1b[<0;10;20M"), std::vector<std::string>{});
    // Six bytes give two presses, one for each character, both with key 0.
    EXPECT_EQ(Decode("出牌"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(Decode("\xff"), std::vector<std::string>{});
    // The overlong parameter is swallowed up to its final "~", and decoding starts afresh at the
    // "h". Were it given up halfway, the remaining digits would come out as typed keys.
    EXPECT_EQ(Decode(std::string("\x1b[") + std::string(100, '1') + "~h"),
              std::vector<std::string>{Key("H")});
    // A character cut between reads waits for its last bytes.
    KeyDecoder decoder;
    std::vector<KeyPress> presses;
    // The first two of the three bytes E5 87 BA that make up 出; the last one arrives with the "h"
    // in the next read.
    decoder.Feed("\xe5\x87", presses);
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed("\xbah", presses);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].text, "出");
    EXPECT_EQ(Describe(presses[1]), Key("H"));
}

TEST(KeyDecoderTest, TypedCharactersCarryTheirTextAndKeysWithoutOneDoNot) {
    KeyDecoder decoder;
    std::vector<KeyPress> presses;
    decoder.Feed("aZ!出\x1b[A\r\x7f", presses);
    decoder.Flush(presses);
    std::vector<std::string> texts;
    for (const KeyPress& press : presses) {
        texts.push_back(press.text);
    }
    // The three empty texts belong to Up, Return and Backspace.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "Z", "!", "出", "", "", ""}));
    EXPECT_EQ(Describe(presses[1]), Key("Z", false, true));
    // The character 出 has text but no key, and 0 stands for that.
    EXPECT_EQ(presses[3].key, 0);
}

TEST(KeyDecoderTest, DecodedKeysReachTheWordsOfBothKeyMaps) {
    // An empty word means that the table has no command for the key.
    struct Case {
        const char* Bytes;
        const char* CardWord;
        const char* ChessWord;
    };
    const std::vector<Case> cases = {
        {"\x1b[1;5A", "group", "up"},
        {"\r", "confirm", "confirm"},
        {"\n", "pass", "confirm"},
        {"\x1b[13~", "pass", ""},
        // Most terminals send nothing of their own for Ctrl+Enter: P and F3 pass.
        {"p", "pass", "pieces"},
        {"P", "pass", "pieces"},
        {"\x1bOR", "pass", ""},
        {"\x1b[[C", "pass", ""},
        {"\x1b"
         "1",
         "player0", ""},
        {"\x1b"
         "d",
         "bottom", ""},
        {"\x1b[21;2~", "menu", ""},
        {"\x1b", "menu", "escape"},
        {"\x1b[5~", "", "previous"},
        {"\x1b[6~", "", "next"},
        {"\x1b[15~", "", "new"},
        {"\x7f", "exit", "exit"},
        {" ", "turn", "read"},
        {"R", "", "resign"},
        {"\x1b[29~", "menu", ""},
        {"\x1bOQ", "lastplay", "status"},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        std::vector<KeyPress> presses;
        decoder.Feed(c.Bytes, presses);
        // Needed for the case of a lone Escape, which stays pending until flushed.
        decoder.Flush(presses);
        ASSERT_EQ(presses.size(), 1u) << c.CardWord;
        const KeyPress& press = presses[0];
        // The card table looks at the modifiers, the chess table at the key alone. That is why
        // Ctrl+Up is "group" in one and plain "up" in the other, and why Ctrl+Enter passes at
        // cards but confirms at chess.
        EXPECT_EQ(DoudizhuTable::KeyCommand(press.key, press.control, press.shift, press.alt)
                      .value_or(""),
                  c.CardWord);
        EXPECT_EQ(XiangqiTable::Key(press.key).value_or(""), c.ChessWord) << c.CardWord;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
