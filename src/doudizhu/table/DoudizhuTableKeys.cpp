/*
 * Translates one key press and its modifiers into the name of a table command, or into an empty
 * result when the key has no use here. It reads nothing but its arguments, so whether a command
 * fits the moment is for the receiver to decide.
 */
#include "doudizhu/table/DoudizhuTable.h"

namespace SorrelDesktop {

std::optional<std::string> DoudizhuTable::KeyCommand(std::int32_t key, bool control, bool shift,
                                                     bool alt) {
    // With Alt the digits and D ask about the seats and the bottom cards;
    // Ctrl and Shift do not change that.
    if (alt) {
        // Each branch returns, so with Alt held no key reaches the plain bindings below: Alt+P
        // gives no command instead of "pass".
        switch (key) {
            case TableKey::Num1:
            case TableKey::Keypad1:
                return "player0";
            case TableKey::Num2:
            case TableKey::Keypad2:
                return "player1";
            case TableKey::Num3:
            case TableKey::Keypad3:
                return "player2";
            case TableKey::D:
                return "bottom";
            default:
                return std::nullopt;
        }
    }
    switch (key) {
        case TableKey::Backspace:
            return "exit";
        case TableKey::Return:
        case TableKey::KeypadEnter:
            // Ctrl turns either Enter key from playing into passing.
            return control ? "pass" : "confirm";
        case TableKey::P:
        case TableKey::F3:
            return "pass";
        case TableKey::Escape:
        case TableKey::Application:
        case TableKey::Menu:
            return "menu";
        case TableKey::Space:
            return "turn";
        case TableKey::E:
            return "effects";
        case TableKey::H:
        case TableKey::F1:
            return "help";
        case TableKey::M:
            return "music";
        case TableKey::S:
            return "status";
        case TableKey::C:
            // Letter codes are the same with or without Shift, so the flag alone tells the two
            // commands apart.
            return shift ? "played" : "count";
        case TableKey::Tab:
            return "hint";
        case TableKey::T:
            return "autoplay";
        case TableKey::V:
            return "visual";
        case TableKey::Up:
            // Ctrl changes Up only; Ctrl+Down is still a plain "down".
            return control ? "group" : "up";
        case TableKey::Down:
            return "down";
        case TableKey::Right:
            return "right";
        case TableKey::Left:
            return "left";
        case TableKey::Home:
            return "home";
        case TableKey::End:
            return "end";
        case TableKey::F2:
            return "lastplay";
        case TableKey::F10:
            // Shift+F10 doubles for the context-menu key, while F10 alone yields no command.
            if (shift) {
                return "menu";
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace SorrelDesktop
