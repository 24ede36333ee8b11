// One match on the screen, from kick-off to the end.
#pragma once

#include <cstdint>

enum class MatchOutcome : uint8_t { TimeUp, Quit };

MatchOutcome runMatch();
