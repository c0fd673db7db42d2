#pragma once

namespace SorrelDesktop {

// The desktop host's own speech keys, the same at every table, named in
// each table's help for the keyboard.
inline constexpr const char* kSpeechKeysHelp =
    "左方括号和右方括号回顾上一句和下一句播报，Shift加方括号到最早和最新一句，反斜杠重复桌上最后一"
    "句，"
    "Shift加反斜杠在终端列出全部记录；Ctrl加Alt加上下光标调整语速。";

}  // namespace SorrelDesktop
