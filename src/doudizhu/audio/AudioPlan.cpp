/*
 * Turns one game event into a list of cues, each starting a voice and an effect together. Voices
 * come first, the multiplier and spring sounds follow, and a win or lose effect comes last.
 */
#include "doudizhu/audio/AudioPlan.h"

namespace SorrelDesktop {

namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The move's own sound rides on the clip that names it.
std::string voiceEffect(const std::string& voice) {
    // The slash is part of the suffix, so only a clip whose whole last name matches gets the
    // sound.
    if (endsWith(voice, "/zhadan") || endsWith(voice, "/wangzha"))
        return "bomb";
    if (endsWith(voice, "/shunzi"))
        return "straight";
    if (endsWith(voice, "/liandui"))
        return "pair_run";
    if (endsWith(voice, "/feiji"))
        return "plane";
    return "";
}

}  // namespace

std::vector<AudioCue> AudioPlan::Create(const std::string& effect,
                                        const std::vector<std::string>& voices,
                                        bool multiplierIncreased, bool spring,
                                        int /*winningType: its sound rides on its own clip*/) {
    std::vector<AudioCue> cues;
    // A deal ignores the flags: its voices are spoken without effects, then "deal" and "start"
    // follow one after the other.
    if (effect == "deal") {
        for (const auto& voice : voices)
            cues.emplace_back(voice, "");
        cues.emplace_back("", "deal");
        cues.emplace_back("", "start");
        return cues;
    }
    const bool result = effect == "win" || effect == "lose";
    std::string lead = result ? "play" : effect;
    // These sounds come from the clip's name through voiceEffect, so the lead falls back to "play"
    // to avoid doubling them. A "bomb" with one voice ending in "/zhadan" gives that voice with
    // "bomb", then "multiply" if the multiplier rose.
    if (lead == "plane" || lead == "pair_run" || lead == "bomb")
        lead = "play";

    for (std::size_t i = 0; i < voices.size(); ++i) {
        std::string cueEffect = voiceEffect(voices[i]);
        if (cueEffect.empty() && i == 0)
            cueEffect = lead;
        cues.emplace_back(voices[i], cueEffect);
    }
    if (voices.empty() && !lead.empty())
        cues.emplace_back("", lead);
    if (multiplierIncreased)
        cues.emplace_back("", "multiply");
    if (result && spring)
        cues.emplace_back("", "spring");
    if (result)
        cues.emplace_back("", effect);
    return cues;
}

}  // namespace SorrelDesktop
