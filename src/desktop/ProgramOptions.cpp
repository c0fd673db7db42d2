/*
 * Holds the help text and turns the command line into a ProgramOptions. ParseOptions works in two
 * passes: the first reads the arguments from left to right, fills the fields and notes the name of
 * each option; the second, once the final host, coin and speech choices are known, refuses options
 * that do not go with them. So an option may stand before the one it depends on. What is rejected
 * here raises std::invalid_argument with a message that names the option, and files named by
 * options are not opened.
 */
#include "desktop/ProgramOptions.h"

#include <algorithm>
#include <stdexcept>

#include "base/Integers.h"
#include "desktop/coins/CoinServerAddress.h"
#include "desktop/host/PlayerName.h"
#include "desktop/stdio/StdioRelay.h"

namespace SorrelDesktop::Desktop {

// The ranges and choices in this text are typed by hand, not taken from kMaxScreenSide,
// SoundSettings::Controls or the parser below, so a change there must be repeated here. The pieces
// join into one literal, and each needs its own "\n".
std::string Usage() {
    return "Usage: sorrel [--xiangqi] [options]\n"
           "       sorrel --host stdio [options]\n"
           "\n"
           "Doudizhu (斗地主) and Xiangqi (象棋) for blind and low-vision players, in\n"
           "Chinese. Every sentence of the table is spoken and printed as one line; sound\n"
           "plays on the default audio device. In a window (the default when there is a\n"
           "display, drawn large for low-vision players; the mouse plays too) or at the\n"
           "terminal: Esc opens the menu, F1 the help, Backspace leaves; in the window\n"
           "Ctrl+plus and Ctrl+minus zoom and Ctrl+0 returns to the first size.\n"
           "The card table plays for coins against two computer seats, the coins kept in\n"
           "your data directory; the chess table plays against fairy-stockfish.\n"
           "\n"
           "With --host stdio it runs one table without window or sound for another\n"
           "program: each input line is a command for the table (lines beginning with\n"
           "\"@\" control the run), each thing the table asks of its host is printed as\n"
           "one line.\n"
           "\n"
           "Options:\n"
           "  --host window           the tables drawn in a window, with keys and mouse,\n"
           "                          speech and sound (default when there is a display)\n"
           "  --host terminal         keys, speech and sound at this terminal (default\n"
           "                          without a display)\n"
           "  --host stdio            the table for another program, over standard input\n"
           "                          and output\n"
           "  --xiangqi               the chess table instead of the card table\n"
           "  --position FILE         the chess table, with games from the position text in\n"
           "                          FILE (its first line, as in rnbakabnr/9/... w)\n"
           "  --audio-bundle FILE     the card table's sound archive (default: the one\n"
           "                          installed, or made by the build)\n"
           "  --xiangqi-audio DIR     the folder of the chess sounds (default: the ones\n"
           "                          installed, or made by the build)\n"
           "  --data-dir DIR          where records, coins and settings are kept (default:\n"
           "                          $XDG_DATA_HOME/sorrel and\n"
           "                          $XDG_CONFIG_HOME/sorrel/settings.conf)\n"
           "  --coins URL             coins, rounds and online tables at a coin server\n"
           "                          (sorrel-coin-server): http://HOST:PORT on this machine,\n"
           "                          https://HOST:PORT elsewhere; the account there is kept\n"
           "                          in $XDG_CONFIG_HOME/sorrel/coin-account\n"
           "  --coin-invite CODE      the invitation a coin server's operator gave, for a\n"
           "                          server that registers invited players only\n"
           "  --nickname NAME         the name shown at online tables, kept in the settings\n"
           "                          file for later runs (default: the stored one, else\n"
           "                          the login name); the voice menu changes it too\n"
           "  --seed N                the same deals on every run, from the number N\n"
           "  --engine-path PATH      the chess engine program, started without a shell\n"
           "                          (default: /usr/games/fairy-stockfish)\n"
           "  --version               the version, and end\n"
           "  --help                  this text\n"
           "\n"
           "Window and terminal options:\n"
           "  --speech speechd        speak through speech-dispatcher (default), or with\n"
           "                          espeak-ng when it cannot be reached\n"
           "  --speech espeak         speak with espeak-ng\n"
           "  --speech none           only print the sentences\n"
           "  --speech-voice NAME     the voice that speaks: one of speech-dispatcher's\n"
           "                          (spd-say -L lists them), or with --speech espeak one\n"
           "                          of espeak-ng's (default cmn-latn-pinyin)\n"
           "  --speech-module NAME    speech-dispatcher's output module (spd-say -O lists\n"
           "                          them), such as espeak-ng or rhvoice\n"
           "  --audio device          sound through SDL2_mixer on the default audio device\n"
           "                          (default); silent when there is none\n"
           "  --audio none            no sound; each sound still takes its time\n"
           "  --speech-rate N         speech rate for this run, 1 (slowest) to 7 (default:\n"
           "                          the stored one, else 4); so for volumes from 0 to 100\n"
           "                          in steps of 10 (0 silences that sound only):\n"
           "  --volume-speech N       speech\n"
           "  --volume-voices N       the voice clips of the card table\n"
           "  --volume-effects N      effects\n"
           "  --volume-music N        music\n"
           "\n"
           "Relay options:\n"
           "  --clock manual          virtual time from 0, moved only by @advance (default)\n"
           "  --clock real            real time; frames run at the table's frame rate\n"
           "  --touch                 the touch platform: touch wording, no key map\n"
           "  --screen W H            screen size in pixels, 8192 at most (default 1280 720)\n"
           "  --coins pipe            coin requests printed, replies read as coins: lines\n"
           "                          (default)\n"
           "  --coins embedded        coin requests also answered by the in-process coin\n"
           "                          service; each reply printed as @coins TAB reply\n"
           "                          before it is delivered\n"
           "  --engine pipe           engine requests printed, answers read as answer: lines\n"
           "                          (default)\n"
           "  --engine fairy-stockfish  engine requests also answered by the engine; each\n"
           "                          answer printed as @answer TAB command before it is\n"
           "                          delivered\n"
           "\n"
           "Control lines:\n"
           "  @advance S              move virtual time S seconds (0 to 86400), one frame\n"
           "                          every 1/60 s and one at the end\n"
           "  @frames N               run N frames (0 to 5184000) without moving time\n"
           "  @sync TOKEN             print \"@sync TOKEN\" once the lines before are handled\n"
           "  @pause-app true|false   the application pause notice\n"
           "  @focus true|false       the focus notice\n"
           "  @key NAME [ctrl] [shift] [alt]   a key press (SDL key names: Return, Left, F2,\n"
           "                          A, Keypad Enter, ...); @keyup NAME its release\n"
           "  @screen W H             a new screen size, 8192 at most\n"
           "  @screenshot PATH        draw the table once and write it as a PNG file\n"
           "  @quit                   destroy the table and exit; so does the end of input\n"
           "\n"
           "Input lines that are not UTF-8 are dropped with a warning on standard error.\n"
           "\n"
           "See also the manual page sorrel(1).\n";
}

// When an option is repeated, the last value wins, while a flag once set stays set. --help and
// --version do not end the parse: a mistake elsewhere on the line is still refused.
ProgramOptions ParseOptions(const std::vector<std::string>& arguments) {
    ProgramOptions options;
    // The options as typed, without their values. The second pass needs them because a field
    // cannot tell a default from the same value given by the user: "--clock manual" is refused in
    // a window although manual is the default.
    std::vector<std::string> named;
    // Declared outside the loop because `value` moves it too.
    std::size_t i = 0;
    // The reference points into `arguments`, so it stays good after `i` moves on.
    auto value = [&](const std::string& option) -> const std::string& {
        // Only the end of the list counts as a missing value. The next argument is taken whatever
        // it looks like, so "--seed -5" passes "-5" on to ParseInt64.
        if (i + 1 >= arguments.size()) {
            throw std::invalid_argument(option + " needs a value");
        }
        // Leaves `i` on the value, and the loop's own step then reaches the next option: in
        // "--seed 7 --touch" it goes from 0 to 1 here and to 2 in the loop.
        return arguments[++i];
    };
    // Takes one side per call, so --screen calls it twice; with only one number given, the second
    // call reports the missing value.
    auto screenSide = [&](const std::string& option) {
        const auto side = ParseInt32(value(option));
        if (!side || *side < 1 || *side > kMaxScreenSide) {
            throw std::invalid_argument(option + " takes two whole numbers from 1 to " +
                                        std::to_string(kMaxScreenSide));
        }
        return *side;
    };
    // Option name, range and step all come from the control's table entry, so the message cannot
    // differ from the entry.
    auto level = [&](const SoundControlInfo& info) {
        const auto chosen = ParseInt32(value(info.Option));
        if (!chosen || !SoundSettings::Allowed(info.Control, *chosen)) {
            // The step is mentioned only when it is more than 1: a volume reads "from 0 to 100 in
            // steps of 10", the speech rate just "from 1 to 7".
            throw std::invalid_argument(
                std::string(info.Option) + " takes a whole number from " +
                std::to_string(info.Lowest) + " to " + std::to_string(info.Highest) +
                (info.Step > 1 ? " in steps of " + std::to_string(info.Step) : ""));
        }
        // The control's enum value is the index, so `levels` needs a place for every control in
        // the table.
        options.levels[static_cast<std::size_t>(info.Control)] = *chosen;
    };
    // Gives the entry within the table itself, or null when the argument is no level option.
    auto levelOption = [](const std::string& argument) -> const SoundControlInfo* {
        for (const SoundControlInfo& info : SoundSettings::Controls) {
            if (argument == info.Option) {
                return &info;
            }
        }
        return nullptr;
    };
    for (; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Asked before the fixed names, so a control's option would win over an equal name below.
        if (const SoundControlInfo* info = levelOption(argument)) {
            level(*info);
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--host") {
            const std::string& host = value(argument);
            // The host field alone cannot tell a chosen host from the default one.
            options.hostGiven = true;
            if (host == "stdio") {
                options.host = FrontEnd::Stdio;
            } else if (host == "window") {
                options.host = FrontEnd::Window;
            } else if (host == "terminal") {
                options.host = FrontEnd::Terminal;
            } else {
                throw std::invalid_argument("--host takes stdio, window or terminal");
            }
        } else if (argument == "--xiangqi") {
            options.xiangqi = true;
        } else if (argument == "--position") {
            options.positionFile = value(argument);
            // A position belongs to the chess table, so it implies --xiangqi; nothing here sets
            // the flag back, and the two may come in either order.
            options.xiangqi = true;
        } else if (argument == "--clock") {
            const std::string& mode = value(argument);
            if (mode == "manual") {
                options.clock = Platform::Shared::ClockMode::Manual;
            } else if (mode == "real") {
                options.clock = Platform::Shared::ClockMode::Real;
            } else {
                throw std::invalid_argument("--clock takes manual or real");
            }
        } else if (argument == "--audio-bundle") {
            options.audioBundle = value(argument);
        } else if (argument == "--xiangqi-audio") {
            options.xiangqiAudio = value(argument);
        } else if (argument == "--data-dir") {
            options.dataDirectory = value(argument);
        } else if (argument == "--seed") {
            options.seed = ParseInt64(value(argument));
            // Tests whether there is a number, not its value: a seed of 0 is accepted.
            if (!options.seed) {
                throw std::invalid_argument("--seed takes a whole number");
            }
        } else if (argument == "--nickname") {
            const std::string name = PlayerName::Clean(value(argument));
            // Checked after cleaning, since a name may have nothing left by then.
            if (name.empty()) {
                throw std::invalid_argument("--nickname takes a name that is not blank");
            }
            options.nickname = name;
        } else if (argument == "--touch") {
            options.touch = true;
        } else if (argument == "--screen") {
            // Two statements fix the order, width first; as arguments of one call they could be
            // evaluated in either order.
            options.width = screenSide(argument);
            options.height = screenSide(argument);
        } else if (argument == "--coins") {
            const std::string& choice = value(argument);
            if (choice == "pipe" || choice == "embedded") {
                options.coins = choice == "pipe" ? CoinAnswers::Pipe : CoinAnswers::Embedded;
                // A later pipe or embedded replaces an earlier address. Without this the address
                // would remain and the checks below would still see a server.
                options.coinServer.clear();
            } else {
                try {
                    // Called only for its exception; the address is kept as typed and the parsed
                    // result dropped.
                    CoinServerAddress::Parse(choice);
                } catch (const std::invalid_argument& e) {
                    // A mistyped word such as "embeded" ends here as well, so the message lists
                    // the choices before the parser's reason.
                    throw std::invalid_argument(
                        std::string("--coins takes pipe, embedded or a server address: ") +
                        e.what());
                }
                // Undoes an earlier "--coins embedded", so that a server address never stands
                // beside the embedded service.
                options.coins = CoinAnswers::Pipe;
                options.coinServer = choice;
            }
        } else if (argument == "--coin-invite") {
            // Accepted here even without a server, as --coins may still follow; the check comes
            // after the loop.
            options.coinInvitation = value(argument);
        } else if (argument == "--engine") {
            const std::string& engine = value(argument);
            if (engine == "pipe") {
                options.engine = EngineAnswers::Pipe;
            } else if (engine == "fairy-stockfish") {
                options.engine = EngineAnswers::FairyStockfish;
            } else {
                throw std::invalid_argument("--engine takes pipe or fairy-stockfish");
            }
        } else if (argument == "--engine-path") {
            // Whether the path fits the chosen --engine is also judged only after the loop.
            options.enginePath = value(argument);
        } else if (argument == "--speech") {
            const std::string& speech = value(argument);
            if (speech == "speechd") {
                options.speech = SpeechChoice::SpeechDispatcher;
            } else if (speech == "espeak") {
                options.speech = SpeechChoice::Espeak;
            } else if (speech == "none") {
                options.speech = SpeechChoice::None;
            } else {
                throw std::invalid_argument("--speech takes speechd, espeak or none");
            }
        } else if (argument == "--speech-voice") {
            options.speechVoice = value(argument);
        } else if (argument == "--speech-module") {
            options.speechModule = value(argument);
        } else if (argument == "--audio") {
            const std::string& audio = value(argument);
            // With other words refused here, the comparison below can take anything but "device"
            // as none.
            if (audio != "device" && audio != "none") {
                throw std::invalid_argument("--audio takes device or none");
            }
            options.sound = audio == "device";
        } else {
            // There are no positional arguments, so a stray value ends here too: "--seed 1 2"
            // complains about "2".
            throw std::invalid_argument("unknown option " + argument);
        }
        // `argument` still refers to the option's name, although `value` may have moved `i` past
        // it. Each accepted option must reach this line, or the checks below would miss it.
        named.push_back(argument);
    }
    // Options that only one front end has.
    auto refuse = [&](const std::vector<std::string>& others, const std::string& where) {
        // Goes through the options in the order typed, so the message names the first unfit one on
        // the line: "--screen 800 600 --clock real" in a window complains about --screen.
        for (const std::string& option : named) {
            if (std::find(others.begin(), others.end(), option) != others.end()) {
                throw std::invalid_argument(option + " is for " + where + " only");
            }
        }
    };
    // Holds for every host. It looks at the final choice, so "--coins URL --coin-invite CODE
    // --coins pipe" is refused, the last --coins having cleared the address.
    if (options.coinServer.empty()) {
        refuse({"--coin-invite"}, "a coin server address (--coins URL)");
    }
    // Goes by the host field alone: a host left at its default is judged like one that was named.
    if (options.host == FrontEnd::Terminal || options.host == FrontEnd::Window) {
        // --engine-path is not in this list, so the window and the terminal accept it without
        // --engine.
        refuse({"--clock", "--touch", "--screen", "--engine"}, "--host stdio");
        // A server address works with every host; only the words pipe and embedded are kept to
        // stdio.
        if (options.coinServer.empty()) {
            refuse({"--coins"}, "--host stdio, or with a server address");
        }
    } else {
        std::vector<std::string> frontEndOnly{"--speech", "--speech-voice", "--speech-module",
                                              "--audio"};
        // The level options are added from the table, so a new control is refused under stdio
        // without a change here.
        for (const SoundControlInfo& info : SoundSettings::Controls) {
            frontEndOnly.emplace_back(info.Option);
        }
        refuse(frontEndOnly, "the window and the terminal");
        // The path matters only when the engine is started for the relay, not when requests are
        // just printed. An empty path counts as none given.
        if (!options.enginePath.empty() && options.engine != EngineAnswers::FairyStockfish) {
            throw std::invalid_argument("--engine-path needs --engine fairy-stockfish");
        }
    }
    // Judged by the last --speech given. A voice can be named for either speech program, a module
    // only for speech-dispatcher. Under stdio these options have already been refused above.
    if (options.speech == SpeechChoice::None) {
        refuse({"--speech-voice", "--speech-module"}, "speech (--speech speechd or espeak)");
    } else if (options.speech == SpeechChoice::Espeak) {
        refuse({"--speech-module"}, "speech-dispatcher (--speech speechd)");
    }
    return options;
}

}  // namespace SorrelDesktop::Desktop
