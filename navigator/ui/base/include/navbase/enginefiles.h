// Files of an engine's private run directory (made by the navigator, 0700)
// that both the engine and the navigator name.
#pragma once

namespace navbase {

// The top file the engine is reading, written by the engine as each one's
// parse begins ("<path>\n" at the file's start; a shorter path leaves the
// rest of a longer one after its newline). Its progress texts may wait for
// a later one, so the navigator reads here which file an engine that died
// was reading.
inline constexpr char kEngineReadingFile[] = "reading";

}  // namespace navbase
