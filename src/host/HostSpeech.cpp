/*
 * Forwards table requests to the host activity as calls by name, each with at most one argument: a
 * text or a flag. Nothing is queued or remembered here, so calls go out in the order the caller
 * makes them. The name strings are matched only at run time, so a misspelt one still compiles.
 */
#include "host/HostSpeech.h"

namespace SorrelDesktop {

void HostSpeech::Connect() {
    host.Call("onTableReady", {});
}

void HostSpeech::Speak(const std::string& text) {
    host.Call("speakTable", {text});
}

void HostSpeech::Note(const std::string& text) {
    host.Call("noteTable", {text});
}

void HostSpeech::Narrate(const std::string& text) {
    host.Call("narrateXiangqi", {text});
}

void HostSpeech::Engine(const std::string& request) {
    host.Call("requestXiangqiEngine", {request});
}

void HostSpeech::Analyse(const std::string& request) {
    host.Call("requestXiangqiAnalysis", {request});
}

void HostSpeech::CancelEngine() {
    host.Call("cancelXiangqiEngine", {});
}

void HostSpeech::Menu() {
    host.Call("showTableMenu", {});
}

void HostSpeech::Coins(const std::string& request) {
    host.Call("requestTableCoins", {request});
}

void HostSpeech::VisualMode(bool enabled) {
    host.Call("setTableVisualMode", {enabled});
}

void HostSpeech::CardBrowsing(bool enabled) {
    host.Call("setTableCardBrowsing", {enabled});
}

void HostSpeech::Stop() {
    host.Call("stopTableSpeech", {});
}

void HostSpeech::HelpMode(bool enabled) {
    host.Call("setTableHelpMode", {enabled});
}

void HostSpeech::Exit() {
    host.Call("leaveTable", {});
}

void HostSpeech::Dispose() {
    // Sends the same host call as Stop, so disposing twice just repeats it.
    Stop();
}

}  // namespace SorrelDesktop
